/*
 * Cuts paths by their text, with one rule for separators and drives, and leaves absolute and
 * parent paths to std::filesystem. Start finds where the last part begins; NameStart hands that
 * out and FolderPart cuts there. kWindows is a constant, so the text rules for both systems are
 * compiled on each.
 */
#include "platform/PathSyntax.h"

#include <filesystem>

#ifdef _WIN32
#include "platform/WideText.h"
#endif

namespace morbanek {

namespace {

#ifdef _WIN32
constexpr bool kWindows = true;
#else
constexpr bool kWindows = false;
#endif

template <class Char>
bool Separator(Char c) {
    return c == Char('/') || (kWindows && c == Char('\\'));
}

bool Letter(char16_t c) { return (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z'); }

// The length of a drive's "C:" at the start, on Windows.
template <class View>
std::size_t DriveLength(View path) {
    return kWindows && path.size() >= 2 && Letter(static_cast<char16_t>(path[0])) && path[1] == ':' ? 2 : 0;
}

template <class View>
std::size_t Start(View path) {
    // Searches from the end: "a/b" gives 2, and "a/" also gives 2, its last part being empty.
    for (std::size_t i = path.size(); i > 0; --i) {
        if (Separator(path[i - 1])) return i;
    }
    return DriveLength(path);
}

}  // namespace

bool IsPathSeparator(char16_t c) { return Separator(c); }

std::size_t NameStart(std::u16string_view path) { return Start(path); }
std::size_t NameStart(std::string_view path) { return Start(path); }

std::string FolderPart(const std::string& path) {
    const std::size_t start = Start(std::string_view(path));
    if (start == 0) return ".";
    // With drive 0, "/b" has start 1 and keeps "/", while "a/b" has start 2 and gives "a". On
    // Windows "C:\b" has start 3 and drive 2, and gives "C:\".
    const std::size_t drive = DriveLength(std::string_view(path));
    // The root keeps its separator; any other folder loses it.
    if (start == drive) return path.substr(0, drive);
    if (start == drive + 1) return path.substr(0, start);
    return path.substr(0, start - 1);
}

bool IsAbsolutePath(std::u16string_view path) {
    if (!kWindows) return !path.empty() && path[0] == u'/';
    if (!path.empty() && Separator(path[0])) return true;  // a root, UNC, \\?\ and \\.\ too
    return DriveLength(path) == 2 && path.size() >= 3 && Separator(path[2]);
}

std::string AbsolutePath(const std::string& path) {
#ifdef _WIN32
    // Goes through wide text because a narrow std::filesystem::path on Windows is read in the
    // system's code page, not as UTF-8.
    return Utf8FromWide(std::filesystem::absolute(WideFromUtf8(path)).native());
#else
    return std::filesystem::absolute(path).native();
#endif
}

std::string NormalAbsolutePath(const std::string& path) noexcept {
    try {
        std::error_code ignored;
#ifdef _WIN32
        return Utf8FromWide(std::filesystem::absolute(WideFromUtf8(path), ignored).lexically_normal().native());
#else
        // Works on the text alone: "/a/b/../c" becomes "/a/c" even where b is a link to another
        // folder.
        return std::filesystem::absolute(path, ignored).lexically_normal().native();
#endif
    } catch (...) {
        return path;  // no memory for the path: what was given
    }
}

std::string ParentPath(const std::string& path) {
#ifdef _WIN32
    return Utf8FromWide(std::filesystem::path(WideFromUtf8(path)).parent_path().native());
#else
    return std::filesystem::path(path).parent_path().native();
#endif
}

}  // namespace morbanek
