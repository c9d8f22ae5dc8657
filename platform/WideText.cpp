/*
 * Converts text between UTF-8 and UTF-16 through the system's own conversion calls, and turns
 * Windows error codes into errno values. The two functions that return a string call the system
 * twice, once to learn the size and once to fill a string of that size. The one that writes to a
 * caller's buffer converts in a single call and allocates nothing. They share no state.
 */
#include "platform/WideText.h"

#include <windows.h>

#include <cerrno>
#include <algorithm>
#include <climits>

namespace morbanek {

std::wstring WideFromUtf8(std::string_view text) {
    // The system call treats a length of 0 as an error, so empty text is answered here.
    if (text.empty()) return {};
    // The call takes its length as an int, where a larger size could turn negative, and -1 would
    // mean text that ends at a NUL.
    const int size = static_cast<int>(std::min<std::size_t>(text.size(), INT_MAX));
    const int units = ::MultiByteToWideChar(CP_UTF8, 0, text.data(), size, nullptr, 0);
    std::wstring out(static_cast<std::size_t>(units), L'\0');
    ::MultiByteToWideChar(CP_UTF8, 0, text.data(), size, out.data(), units);
    return out;
}

std::string Utf8FromWide(std::wstring_view text) {
    if (text.empty()) return {};
    const int size = static_cast<int>(std::min<std::size_t>(text.size(), INT_MAX));
    const int bytes = ::WideCharToMultiByte(CP_UTF8, 0, text.data(), size, nullptr, 0, nullptr, nullptr);
    std::string out(static_cast<std::size_t>(bytes), '\0');
    ::WideCharToMultiByte(CP_UTF8, 0, text.data(), size, out.data(), bytes, nullptr, nullptr);
    return out;
}

// The length -1 makes the call read up to the NUL and write that too, so a result above 0 means a
// terminated string in `out`; even an empty `text` gives 1. A buffer too small gives 0, and what
// it then holds is not to be used.
bool WideFromUtf8(const char* text, wchar_t* out, std::size_t size) noexcept {
    const int units = ::MultiByteToWideChar(CP_UTF8, 0, text, -1, out, static_cast<int>(std::min<std::size_t>(size, INT_MAX)));
    return units > 0;
}

// Call it only after a failure: a code not listed becomes EIO, and so does 0, Windows' code for
// success.
int ErrnoOf(unsigned long windowsError) {
    switch (windowsError) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_DRIVE:
    case ERROR_BAD_NETPATH:
    case ERROR_BAD_NET_NAME:
        return ENOENT;
    case ERROR_ACCESS_DENIED:
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION:
    case ERROR_WRITE_PROTECT:
        return EACCES;
    case ERROR_FILE_EXISTS:
    case ERROR_ALREADY_EXISTS:
        return EEXIST;
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL:
        return ENOSPC;
    case ERROR_NOT_SAME_DEVICE:
        return EXDEV;
    case ERROR_DIRECTORY:
        return EISDIR;
    case ERROR_FILENAME_EXCED_RANGE:
        return ENAMETOOLONG;
    case ERROR_INVALID_NAME:
    case ERROR_INVALID_PARAMETER:
        return EINVAL;
    case ERROR_NOT_ENOUGH_MEMORY:
    case ERROR_OUTOFMEMORY:
        return ENOMEM;
    case ERROR_TOO_MANY_OPEN_FILES:
        return EMFILE;
    case ERROR_INVALID_HANDLE:
        return EBADF;
    case ERROR_BROKEN_PIPE:
    case ERROR_NO_DATA:
        return EPIPE;
    case ERROR_DIR_NOT_EMPTY:
        return ENOTEMPTY;
    default:
        return EIO;
    }
}

}  // namespace morbanek
