// The rules that keep an output from harming what it is made from, shared
// by the conversion and the merge.
#pragma once

#include <string>
#include <string_view>

#include "platform/Files.h"

namespace morbanek {

// True when both system paths name one existing file, through a link or
// otherwise; false when either does not exist.
[[nodiscard]] bool SameFile(const std::string& a, const std::string& b);

// Who may read an output made from a source, so that a private document
// never gives an output that others can read.
struct OutputAccess {
    static constexpr FileGroup kAnyGroup = kNoGroup;
    // The read and write bits the output may have: none for a class of users
    // that may not read the source.
    FileMode allowed = 0777;
    // The group that the group bits of `allowed` are for (the source's);
    // an output in another group gets no group bits. kAnyGroup: no such rule.
    FileGroup group = kAnyGroup;
    // True when a replaced output, too, keeps no bits outside `allowed`
    // (normally it keeps its own).
    bool limitsReplaced = false;
};

// The OutputAccess of an output made from `source` (a system path); all
// bits and any group when the source cannot be looked at.
[[nodiscard]] OutputAccess AccessAllowedBy(const std::string& source);

// The kind of a file that an output must never replace, as a noun ("a
// FIFO", "a character device", ...), for the kind of what stands at the
// output path; nullptr for a regular file or a folder (where a rename
// fails by itself) and for nothing there.
[[nodiscard]] const char16_t* IrreplaceableKind(FileKind kind);

// IrreplaceableKind of what the system path `path` names, through links;
// nullptr when nothing is there.
[[nodiscard]] const char16_t* IrreplaceableKindAt(const std::string& path);

// True when `path` ends with `ending` (ASCII letters compared in any case).
[[nodiscard]] bool EndsWithInAnyCase(std::u16string_view path, std::u16string_view ending);

// The length of the last part of `path`, after its last separator ('/';
// on Windows '\' too, or a drive's "C:"; platform/PathSyntax.h).
[[nodiscard]] std::size_t NameLength(std::u16string_view path);

}  // namespace morbanek
