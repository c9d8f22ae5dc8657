/*
 * Turns the angle-bracket tags of a segment into XLIFF inline elements. FindInlineTags records
 * where each tag lies and pairs starts with ends; AppendInlineTags then walks that list, writing
 * the text between tags and an element for each tag. The two steps are separate because a start
 * tag is known to be unpaired only once the whole text has been scanned. Callers supply the two
 * work vectors, which are cleared on each call, so they can be reused from one segment to the
 * next.
 */
#include "conversion/InlineTags.h"

#include "conversion/ContentRules.h"
#include "conversion/Escaping.h"
#include "conversion/WhitespaceRule.h"
#include "conversion/modMorbanek.h"

namespace morbanek {

namespace {

// Text between tags: passes unchanged except what would not be well-formed
// or would read back differently.
template <class CharT>
void AppendContent(std::basic_string_view<CharT> text, std::size_t begin, std::size_t end, std::basic_string<CharT>& out) {
    // ForEachContentPiece splits the text and this writer puts out each piece. A reference is
    // copied as it stands, so it is not escaped a second time.
    struct Writer {
        std::basic_string<CharT>& out;
        void Plain(std::basic_string_view<CharT> run) { out.append(run); }
        void Reference(std::basic_string_view<CharT> reference) { out.append(reference); }
        void Markup(char32_t c, bool endsCdataMarker) {
            switch (c) {
                case '&': AppendAscii(out, "&amp;"); break;
                case '<': AppendAscii(out, "&lt;"); break;
                // XML forbids a raw `>` in content only where it would complete `]]>`.
                case '>': AppendAscii(out, endsCdataMarker ? "&gt;" : ">"); break;
                default: AppendAscii(out, "&#13;"); break;  // a reader would turn a raw CR into LF
            }
        }
        std::size_t Character(std::basic_string_view<CharT> chunk, std::size_t i) { return AppendCharacter(chunk, i, out); }
    };
    ForEachContentPiece(text, begin, end, Writer{out});
}

template <class CharT>
void AppendElement(std::string_view open, std::basic_string_view<CharT> id, std::string_view close,
                   std::basic_string<CharT>& out) {
    AppendAscii(out, open);
    AppendAttributeValue(id, out);
    AppendAscii(out, close);
}

}  // namespace

template <class CharT>
void FindInlineTags(std::basic_string_view<CharT> text, std::vector<InlineTag>& tags, std::vector<std::size_t>& open) {
    using Kind = InlineTag::Kind;
    using View = std::basic_string_view<CharT>;
    tags.clear();
    open.clear();
    for (std::size_t p = FindUnit(text, '<', 0); p != View::npos; p = FindUnit(text, '<', p)) {
        // The tag runs to the first `>`, so a second `<` before it becomes part of the id, where
        // AppendAttributeValue escapes it.
        const std::size_t q = FindUnit(text, '>', p + 1);
        // Without a closing bracket no later tag can exist either; the remainder is written as
        // content.
        if (q == View::npos) break;
        InlineTag tag{p, q, Kind::kStart, InlineTag::kNoPartner};
        // Tested before the end tag, so `</>` counts as empty. The length test also guarantees at
        // least one unit between the brackets, which AppendInlineTags relies on when it cuts off
        // the slash.
        if (q - p >= 2 && UnitValue(text[q - 1]) == '/') {
            tag.kind = Kind::kEmpty;
        } else if (UnitValue(text[p + 1]) == '/') {
            // An end closes the latest open start; the names are not compared. In `<1><2></1>` the
            // end pairs with `<2>`, and `<1>` is left unpaired. This keeps the written g elements
            // properly nested.
            tag.kind = Kind::kEnd;
            if (open.empty()) {
                tag.kind = Kind::kUnpairedEnd;
            } else {
                tag.partner = open.back();
                // `tags.size()` is the index this end tag gets from the push_back below, so the
                // link must be made before that.
                tags[open.back()].partner = tags.size();
                open.pop_back();
            }
        } else {
            open.push_back(tags.size());
        }
        tags.push_back(tag);
        p = q + 1;
    }
    // Whatever is still open had no end tag.
    for (const std::size_t start : open) tags[start].kind = Kind::kUnpairedStart;
}

template <class CharT>
void AppendInlineTags(std::basic_string_view<CharT> text, std::basic_string<CharT>& out, std::vector<InlineTag>& tags,
                      std::vector<std::size_t>& open) {
    using Kind = InlineTag::Kind;
    FindInlineTags(text, tags, open);
    // Then the content between the tags and the elements in their place.
    std::size_t at = 0;
    for (const InlineTag& tag : tags) {
        AppendContent(text, at, tag.open, out);
        // For `<b/>` at 0 the close is 3 and the inner length 2: `b/`, from which the empty case
        // takes `b`.
        const std::size_t innerLength = tag.close - tag.open - 1;
        const std::basic_string_view<CharT> inner = text.substr(tag.open + 1, innerLength);
        switch (tag.kind) {
            case Kind::kEmpty: AppendElement("<x id=\"", inner.substr(0, innerLength - 1), "\"/>", out); break;
            // The closing element carries no id, so the text inside the end tag is dropped.
            case Kind::kEnd: AppendAscii(out, "</g>"); break;
            case Kind::kStart: AppendElement("<g id=\"", inner, "\">", out); break;
            case Kind::kUnpairedStart: AppendElement("<bx id=\"", inner, "\"/>", out); break;
            case Kind::kUnpairedEnd: AppendElement("<ex id=\"", inner, "\"/>", out); break;
        }
        at = tag.close + 1;
    }
    // Writes what follows the last tag, or the whole text when it has none.
    AppendContent(text, at, text.size(), out);
}

template <class CharT>
bool WhitespaceMattersIn(std::basic_string_view<CharT> content) {
    WhitespaceCheck<CharT> check;
    check.Feed(content);
    return check.Matters();
}

// The templates are defined only in this source file, so other files can link just these two
// character types.
template void FindInlineTags(std::u16string_view, std::vector<InlineTag>&, std::vector<std::size_t>&);
template void FindInlineTags(std::string_view, std::vector<InlineTag>&, std::vector<std::size_t>&);
template void AppendInlineTags(std::u16string_view, std::u16string&, std::vector<InlineTag>&, std::vector<std::size_t>&);
template void AppendInlineTags(std::string_view, std::string&, std::vector<InlineTag>&, std::vector<std::size_t>&);
template bool WhitespaceMattersIn(std::u16string_view);
template bool WhitespaceMattersIn(std::string_view);

std::u16string ConvertInlineTags(std::u16string_view text) {
    std::u16string out;
    // Only a starting capacity: the elements are longer than the tags, `<b/>` growing from 4 units
    // to 11.
    out.reserve(text.size());
    std::vector<InlineTag> tags;
    std::vector<std::size_t> open;
    AppendInlineTags(text, out, tags, open);
    return out;
}

bool WhitespaceMatters(std::u16string_view content) { return WhitespaceMattersIn(content); }

}  // namespace morbanek
