#include "base/DisplayedPath.h"

#include <vector>

#include "platform/Files.h"
#include "platform/PathSyntax.h"
#include "text/Unicode.h"

namespace morbanek {

namespace {

constexpr char16_t kUnknown = u'\uFFFD';

bool StandsForUnknown(char16_t c) { return c == kUnknown || (c >= 0xDC80 && c <= 0xDCFF); }

// `name` with every run of units that a toolkit may show as U+FFFD made
// one U+FFFD, so that two names compare as the toolkit shows them.
std::u16string Shown(std::u16string_view name) {
    std::u16string out;
    for (std::size_t i = 0; i < name.size(); ++i) {
        if (!StandsForUnknown(name[i])) {
            out.push_back(name[i]);
        } else if (out.empty() || out.back() != kUnknown) {
            out.push_back(kUnknown);
        }
    }
    return out;
}

// The names in `folder` (a system path) that show as `shown`.
std::vector<std::u16string> Matches(const std::string& folder, const std::u16string& shown) {
    std::vector<std::u16string> found;
    for (const std::string& entry : FolderNames(folder)) {
        const std::u16string name = PathFromSystem(entry);
        if (Shown(name) == shown) found.push_back(name);
    }
    return found;
}

}  // namespace

DisplayedPath ResolveDisplayedPath(std::u16string_view shown) {
    DisplayedPath result;
    result.path.assign(shown);
    if (shown.find(kUnknown) == std::u16string_view::npos) return result;

    std::u16string resolved;
    std::size_t start = 0;
    while (start <= shown.size()) {
        std::size_t slash = start;
        while (slash < shown.size() && !IsPathSeparator(shown[slash])) ++slash;
        const std::u16string_view part = shown.substr(start, slash - start);
        if (part.find(kUnknown) == std::u16string_view::npos) {
            resolved += part;
        } else {
            const std::vector<std::u16string> matches = Matches(SystemPath(resolved), Shown(part));
            if (matches.size() != 1) {
                result.outcome = matches.empty() ? DisplayedPath::Outcome::kNotFound : DisplayedPath::Outcome::kAmbiguous;
                return result;
            }
            resolved += matches.front();
        }
        if (slash == shown.size()) break;
        resolved += shown[slash];  // the separator as given
        start = slash + 1;
    }
    result.path = std::move(resolved);
    return result;
}

}  // namespace morbanek
