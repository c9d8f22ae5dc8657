// Paths that went through a text field that cannot hold every file name.
// Qt, like most toolkits, shows a file name whose bytes are not UTF-8 with
// U+FFFD for the bytes it cannot decode, and hands that text back; such a
// text names no file, or worse, a different file that really has U+FFFD in
// its name. ResolveDisplayedPath finds the file the user saw.
#pragma once

#include <string>
#include <string_view>

namespace morbanek {

struct [[nodiscard]] DisplayedPath {
    enum class Outcome {
        kFound,      // `path` names the file (unchanged when `shown` held no U+FFFD)
        kNotFound,   // no file shows as `shown`; `path` is `shown`, for the reader to refuse
        kAmbiguous,  // several files show as `shown`: nobody can tell which was meant
    };
    Outcome outcome = Outcome::kFound;
    std::u16string path;  // as PathFromSystem holds it: bytes that are not UTF-8 as U+DC80..U+DCFF
};

// The path of the file that a toolkit shows as `shown`: every part of the
// path that holds U+FFFD is matched against the names in its folder, where
// a run of U+FFFD stands for any run of bytes that are not UTF-8 (or for
// U+FFFD itself). A path without U+FFFD is taken as it stands, untouched.
// Reads folders only; never fails (an unreadable folder finds nothing).
DisplayedPath ResolveDisplayedPath(std::u16string_view shown);

}  // namespace morbanek
