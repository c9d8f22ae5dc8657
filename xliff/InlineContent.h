// The parse of one fragment of XLIFF 1.x inline content such as
// ConvertInlineTags makes, into the shared inline model.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "reader/InlineModel.h"

namespace morbanek {

// The model and its bounds are the merge's, shared by every format
// (reader/InlineModel.h); XLIFF's reading keeps its own name for the result.
using XliffResult = TranslatedResult;

struct [[nodiscard]] ParsedInlineContent {
    XliffResult result;
    InlineContent content;  // empty unless result.Ok()
    ContentLayout layout = ContentLayout::kNoBoundaries;
};

// Parses `xml` as the content between <source> and </source> (what
// ConvertInlineTags returns) by the rules of InlineContent, with the XLIFF
// elements in no namespace. Markup that is not well-formed content, refers
// to an entity other than XML's five, holds an XLIFF element that inline
// content does not allow or nests <g> past 1000 levels fails with line and
// column counted in `xml`; lone surrogates in `xml` read as U+FFFD. The
// layout is the fragment's, a raw line break in `xml` counting as written
// as itself.
[[nodiscard]] ParsedInlineContent ParseInlineContent(std::u16string_view xml);

}  // namespace morbanek
