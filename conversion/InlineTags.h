// The inline tags of a segment text, as the conversion finds and pairs
// them; the merge pairs a translated text's tags the same way.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace morbanek {

struct InlineTag {
    enum class Kind : std::uint8_t { kStart, kEnd, kEmpty, kUnpairedStart, kUnpairedEnd };
    static constexpr std::size_t kNoPartner = static_cast<std::size_t>(-1);
    std::size_t open = 0;                // position of '<'
    std::size_t close = 0;               // position of the first '>' after it
    Kind kind = Kind::kStart;
    std::size_t partner = kNoPartner;    // index of the paired end or start tag, for kStart and kEnd
};

// Fills `tags` with the tags of `text` in order: each runs from a '<' to the
// first '>' after it (a '<' without one is text). A tag ending in "/>" is
// empty, else one starting with "</" an end tag, else a start tag; start
// and end tags pair by nesting alone (an end tag closes the latest open
// start tag), and those left over are unpaired. `open` is scratch space a
// caller can keep between calls. Never fails.
void FindInlineTags(std::u16string_view text, std::vector<InlineTag>& tags, std::vector<std::size_t>& open);

// Appends ConvertInlineTags(text) to `out`; `tags` and `open` are scratch
// space that a caller converting many texts can keep between calls.
void AppendInlineTags(std::u16string_view text, std::u16string& out, std::vector<InlineTag>& tags,
                      std::vector<std::size_t>& open);

}  // namespace morbanek
