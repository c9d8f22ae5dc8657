// The rules that keep an output from harming what it is made from, shared
// by the conversion and the merge.
#pragma once

#include <sys/types.h>

#include <string>
#include <string_view>

namespace morbanek {

// True when both system paths name one existing file, through a link or
// otherwise; false when either does not exist.
[[nodiscard]] bool SameFile(const std::string& a, const std::string& b);

// The read and write bits an output made from `source` (a system path) may
// have: none for a class of users that may not read the source, so that a
// private document never gives an output that others can read. All bits
// when the source cannot be looked at.
[[nodiscard]] mode_t PermissionsAllowedBy(const std::string& source);

// True when `path` ends with `ending` (ASCII letters compared in any case).
[[nodiscard]] bool EndsWithInAnyCase(std::u16string_view path, std::u16string_view ending);

// The length of the last part of `path`, after its last '/'.
[[nodiscard]] std::size_t NameLength(std::u16string_view path);

}  // namespace morbanek
