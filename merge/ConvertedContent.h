// The inline content that the conversion writes for a QVR text, made
// straight from the text's tags, without writing and parsing the XML.
#pragma once

#include <optional>
#include <string_view>

#include "reader/InlineModel.h"

namespace morbanek {

// What ParseInlineContent(ConvertInlineTags(markup)) reads, node for node:
// the text between tags with its references resolved and the characters
// XML does not allow as U+FFFD, and the tags as g, x, bx and ex elements
// whose ids are the tags' inner texts, mended the same way. nullopt where
// that parse fails, which only g elements nested past
// kMaxInlineGDepth levels make it do.
[[nodiscard]] std::optional<InlineContent> ConvertedContent(std::u16string_view markup);

}  // namespace morbanek
