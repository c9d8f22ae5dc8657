// When a translated file's target language is the document's: tools write
// the same language in several ways (fr-FR, fr_FR, FR-fr), a translator
// picks a language without its region (fr for a fr-FR document), and some
// tools write their desktop's locale (C, POSIX) or XML's "undetermined"
// where they know none. Format-neutral: every translated format's language
// is compared by these rules.
#pragma once

#include <string_view>

namespace morbanek {

// True when `language` says no language: empty, C, POSIX or und (in any
// letter case). Never fails.
[[nodiscard]] bool LanguageNotSet(std::u16string_view language);

// True when `a` and `b` can stand for the same language: either is not set,
// or, compared in any ASCII letter case with '_' taken as '-', they are the
// same or one is the other up to a subtag boundary (fr with fr-FR, zh-Hant
// with zh-Hant-TW; never fr with fra). Never fails; safe on any thread.
[[nodiscard]] bool LanguagesAgree(std::u16string_view a, std::u16string_view b);

}  // namespace morbanek
