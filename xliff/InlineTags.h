// The inline tags of a segment text, as the conversion finds and pairs
// them; the merge pairs a translated text's tags the same way.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "reader/InlineModel.h"

namespace morbanek {

template <class CharT>
class InlineIds;

// One tag of QVR markup, in the shared inline model's kinds: kPairedStart,
// kPairedEnd, kEmpty, kUnpairedStart or kUnpairedEnd (never text or native
// code).
struct InlineTag {
    using Kind = InlineKind;
    static constexpr std::size_t kNoPartner = static_cast<std::size_t>(-1);
    std::size_t open = 0;                // position of '<'
    std::size_t close = 0;               // position of the first '>' after it
    Kind kind = Kind::kPairedStart;
    std::size_t partner = kNoPartner;    // index of the paired end or start tag, for kPairedStart and kPairedEnd
};

// Fills `tags` with the tags of `text` in order: each runs from a '<' to the
// first '>' after it (a '<' without one is text). A tag ending in "/>" is
// empty, else one starting with "</" an end tag, else a start tag; start
// and end tags pair by nesting alone (an end tag closes the latest open
// start tag), and those left over are unpaired. `open` is scratch space a
// caller can keep between calls. Never fails. CharT is char16_t for UTF-16
// texts or char for valid UTF-8; both give the same tags.
template <class CharT>
void FindInlineTags(std::basic_string_view<CharT> text, std::vector<InlineTag>& tags, std::vector<std::size_t>& open);

// What AppendInlineTags keeps between calls, so that a run of texts
// allocates little: one byte for each tag of the text, and for a text below
// kPlacesBelow units where each tag lies.
struct TagScratch {
    static constexpr std::size_t kPlacesBelow = std::size_t{1} << 20;
    std::vector<std::uint8_t> kinds;
    std::vector<std::pair<std::uint32_t, std::uint32_t>> places;
};

// Takes the content converted so far from `out` (and leaves `out` empty),
// for a text converted in pieces.
template <class CharT>
using ContentDrain = std::function<void(std::basic_string<CharT>& out)>;

// Appends ConvertInlineTags(text) to `out`, in the code units of `text`:
// for UTF-8 the bytes are the UTF-8 form of what the UTF-16 text gives.
// With `drain`, `out` is handed to it whenever it holds kDrainAt units or
// more, between whole tags, references and characters (WhitespaceCheck's
// pieces), so that a huge text never has its whole result in memory; what
// is left at the end stays in `out`. With `ids`, the elements are XLIFF
// 1.2's: each has the id `ids` gives it and its ctype (AppendCtype), the
// text being the one `ids` numbers now; the rest is the same. Throws what
// `drain` throws, and what InlineIds throws.
template <class CharT>
void AppendInlineTags(std::basic_string_view<CharT> text, std::basic_string<CharT>& out, TagScratch& scratch,
                      const ContentDrain<CharT>* drain = nullptr, InlineIds<CharT>* ids = nullptr);
inline constexpr std::size_t kDrainAt = std::size_t{1} << 20;

// Appends the text text[begin, end) between two tags as AppendInlineTags
// writes it (its escaping, U+FFFD for what XML cannot hold, `drain` handed
// `out` the same way), for another format's inline content with the same
// text. Throws what `drain` throws.
template <class CharT>
void AppendInlineText(std::basic_string_view<CharT> text, std::size_t begin, std::size_t end,
                      std::basic_string<CharT>& out, const ContentDrain<CharT>* drain = nullptr);

// WhitespaceMatters, for content in the code units of CharT.
template <class CharT>
[[nodiscard]] bool WhitespaceMattersIn(std::basic_string_view<CharT> content);

}  // namespace morbanek
