// How paths are written: where a path's parts end and whether it starts
// from a root, on this system. POSIX has '/' alone; Windows takes '\' and
// '/', a drive ("C:", "C:\") and UNC paths ("\\server\share\..."). The
// output names, the folder of a temporary file and the short-name refusal
// all cut paths here. Pure functions of their arguments.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace morbanek {

// True for a character that ends a part of a path.
[[nodiscard]] bool IsPathSeparator(char16_t c);
// Where the last part of `path` starts: after its last separator, or after
// a drive's "C:" on Windows; 0 when it is all one name.
[[nodiscard]] std::size_t NameStart(std::u16string_view path);
[[nodiscard]] std::size_t NameStart(std::string_view path);
// The folder part of a system path as a path to open: "." for a bare name,
// the root for a name in it ("/", "C:\"), "C:" for "C:name".
[[nodiscard]] std::string FolderPart(const std::string& path);
// True when `path` does not start from the current folder: "/..." on
// POSIX; "C:\...", "\\server\..." and "\..." (the current drive's root)
// on Windows, not "C:x".
[[nodiscard]] bool IsAbsolutePath(std::u16string_view path);
// `path` made absolute against the current folder, as std::filesystem::
// absolute does, without resolving links. Throws std::filesystem::
// filesystem_error when the current folder cannot be found.
[[nodiscard]] std::string AbsolutePath(const std::string& path);
// The same with "." and ".." taken out by the text alone
// (lexically_normal); never throws: `path` normalized as it stands when
// the current folder cannot be found.
[[nodiscard]] std::string NormalAbsolutePath(const std::string& path) noexcept;
// The folder part of `path` as parent_path gives it: "" for a bare name.
[[nodiscard]] std::string ParentPath(const std::string& path);

}  // namespace morbanek
