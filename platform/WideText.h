// UTF-8 system paths to the UTF-16 that Windows' calls take, and back.
// Windows only; inside this folder. A name that is not valid UTF-16 (a lone
// surrogate) comes back as U+FFFD; one that is not UTF-8 goes as U+FFFD.
#pragma once

#include <string>
#include <string_view>

namespace morbanek {

[[nodiscard]] std::wstring WideFromUtf8(std::string_view text);
[[nodiscard]] std::string Utf8FromWide(std::wstring_view text);
// The same into a fixed buffer, for the interrupt handler, which must not
// allocate: false when `text` does not fit with its NUL in `size` units.
bool WideFromUtf8(const char* text, wchar_t* out, std::size_t size) noexcept;
// The errno value nearest to a Windows error code (GetLastError).
[[nodiscard]] int ErrnoOf(unsigned long windowsError);

}  // namespace morbanek
