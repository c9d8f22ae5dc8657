/*
 * Compares language tags character by character without allocating: unset languages agree with
 * everything, otherwise the shorter tag must be a prefix of the longer that ends at a subtag
 * boundary.
 */
#include "merge/LanguageTags.h"

#include <array>

namespace morbanek {

namespace {

// One character as the comparison sees it.
char16_t Folded(char16_t c) {
    if (c >= u'A' && c <= u'Z') return static_cast<char16_t>(c + (u'a' - u'A'));
    return c == u'_' ? u'-' : c;
}

// `shorter` is all of `longer`, or `longer` up to a '-' (or '_') after it.
bool PrefixAtBoundary(std::u16string_view shorter, std::u16string_view longer) {
    if (shorter.size() > longer.size()) return false;
    for (std::size_t i = 0; i < shorter.size(); ++i) {
        if (Folded(shorter[i]) != Folded(longer[i])) return false;
    }
    // The size test comes first so that equal lengths never index past the end. For fr and fr_FR,
    // index 2 holds '_', folded to '-', and they agree; for fra it holds 'a', and they don't.
    return shorter.size() == longer.size() || Folded(longer[shorter.size()]) == u'-';
}

}  // namespace

bool LanguageNotSet(std::u16string_view language) {
    static constexpr std::array<std::u16string_view, 3> kNone = {u"c", u"posix", u"und"};
    if (language.empty()) return true;
    for (const std::u16string_view none : kNone) {
        if (none.size() != language.size()) continue;
        bool same = true;
        // Only `language` is folded, so the entries of kNone must be lower case.
        for (std::size_t i = 0; i < none.size() && same; ++i) same = Folded(language[i]) == none[i];
        if (same) return true;
    }
    return false;
}

bool LanguagesAgree(std::u16string_view a, std::u16string_view b) {
    if (LanguageNotSet(a) || LanguageNotSet(b)) return true;
    return a.size() <= b.size() ? PrefixAtBoundary(a, b) : PrefixAtBoundary(b, a);
}

}  // namespace morbanek
