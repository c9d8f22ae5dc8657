#include "xliff/InlineTags.h"

#include <charconv>

#include "xliff/ContentRules.h"
#include "xliff/Escaping.h"
#include "xliff/InlineIds.h"
#include "xliff/WhitespaceRule.h"
#include "xliff/XliffMarkup.h"

namespace morbanek {

namespace {

// Hands `out` to `drain` once it is full; called between whole pieces.
template <class CharT>
void DrainIfFull(std::basic_string<CharT>& out, const ContentDrain<CharT>* drain) {
    if (drain != nullptr && out.size() >= kDrainAt) (*drain)(out);
}

// Text between tags: passes unchanged except what would not be well-formed
// or would read back differently.
template <class CharT>
void AppendContent(std::basic_string_view<CharT> text, std::size_t begin, std::size_t end, std::basic_string<CharT>& out,
                   const ContentDrain<CharT>* drain) {
    struct Writer {
        std::basic_string<CharT>& out;
        const ContentDrain<CharT>* drain;
        void Plain(std::basic_string_view<CharT> run) {
            // A run of a huge text goes in pieces that end between
            // characters.
            while (drain != nullptr && run.size() > kDrainAt) {
                std::size_t cut = kDrainAt;
                if constexpr (sizeof(CharT) == 1) {
                    while ((UnitValue(run[cut]) & 0xC0) == 0x80) --cut;
                } else {
                    if (IsLowSurrogate(run[cut])) --cut;
                }
                out.append(run.substr(0, cut));
                (*drain)(out);
                run.remove_prefix(cut);
            }
            out.append(run);
            DrainIfFull(out, drain);
        }
        void Reference(std::basic_string_view<CharT> reference) {
            out.append(reference);
            DrainIfFull(out, drain);
        }
        void Markup(char32_t c, bool endsCdataMarker) {
            switch (c) {
                case '&': AppendAscii(out, "&amp;"); break;
                case '<': AppendAscii(out, "&lt;"); break;
                case '>': AppendAscii(out, endsCdataMarker ? "&gt;" : ">"); break;
                default: AppendAscii(out, "&#13;"); break;  // a reader would turn a raw CR into LF
            }
            DrainIfFull(out, drain);
        }
        std::size_t Character(std::basic_string_view<CharT> chunk, std::size_t i) {
            const std::size_t length = AppendCharacter(chunk, i, out);
            DrainIfFull(out, drain);
            return length;
        }
    };
    ForEachContentPiece(text, begin, end, Writer{out, drain});
}

// What a tag from text[open] to text[close] ('<' to '>') is by its shape:
// empty ("/>"), an end tag ("</"), or else a start tag.
template <class CharT>
InlineTag::Kind ShapeOf(std::basic_string_view<CharT> text, std::size_t open, std::size_t close) {
    if (close - open >= 2 && UnitValue(text[close - 1]) == '/') return InlineTag::Kind::kEmpty;
    return UnitValue(text[open + 1]) == '/' ? InlineTag::Kind::kPairedEnd : InlineTag::Kind::kPairedStart;
}

// Fills `kinds` with the kind of each tag of `text`, paired by nesting as
// FindInlineTags pairs them, one byte a tag: an end tag is paired when a
// start tag is open before it, and a start tag when, going backwards, a
// paired end tag after it is still unmatched, which pairs the same tags as
// a stack would without one. A text below kPlacesBelow units also has
// where each tag lies kept in `places`, which spares a second search.
template <class CharT>
void FindTagKinds(std::basic_string_view<CharT> text, TagScratch& scratch) {
    using Kind = InlineTag::Kind;
    using View = std::basic_string_view<CharT>;
    std::vector<std::uint8_t>& kinds = scratch.kinds;
    kinds.clear();
    scratch.places.clear();
    const bool keepPlaces = text.size() < TagScratch::kPlacesBelow;
    std::size_t open = 0;
    for (std::size_t p = FindUnit(text, '<', 0); p != View::npos; p = FindUnit(text, '<', p)) {
        const std::size_t q = FindUnit(text, '>', p + 1);
        if (q == View::npos) break;
        Kind kind = ShapeOf(text, p, q);
        if (kind == Kind::kPairedStart) ++open;
        if (kind == Kind::kPairedEnd) {
            if (open == 0) {
                kind = Kind::kUnpairedEnd;
            } else {
                --open;
            }
        }
        kinds.push_back(static_cast<std::uint8_t>(kind));
        if (keepPlaces) scratch.places.push_back({static_cast<std::uint32_t>(p), static_cast<std::uint32_t>(q)});
        p = q + 1;
    }
    std::size_t unmatchedEnds = 0;
    for (auto k = kinds.rbegin(); k != kinds.rend(); ++k) {
        if (*k == static_cast<std::uint8_t>(Kind::kPairedEnd)) ++unmatchedEnds;
        if (*k == static_cast<std::uint8_t>(Kind::kPairedStart)) {
            if (unmatchedEnds == 0) {
                *k = static_cast<std::uint8_t>(Kind::kUnpairedStart);
            } else {
                --unmatchedEnds;
            }
        }
    }
}

template <class CharT>
void AppendElement(std::string_view open, std::basic_string_view<CharT> id, std::string_view close,
                   std::basic_string<CharT>& out) {
    AppendAscii(out, open);
    AppendAttributeValue(id, out);
    AppendAscii(out, close);
}

// The XLIFF 1.2 form of an element: a number for its id, and its ctype.
template <class CharT>
void AppendNumberedElement(std::string_view name, InlineTag::Kind kind, std::size_t innerAt,
                           std::basic_string_view<CharT> inner, InlineIds<CharT>& ids, std::basic_string<CharT>& out) {
    AppendAscii(out, name);
    AppendAscii(out, " id=\"");
    char digits[16];
    const auto end = std::to_chars(digits, digits + sizeof digits, ids.Take(kind, innerAt, inner)).ptr;
    AppendAscii(out, std::string_view(digits, static_cast<std::size_t>(end - digits)));
    out.push_back(static_cast<CharT>('"'));
    AppendCtype(kind, inner, out);
    AppendAscii(out, kind == InlineTag::Kind::kPairedStart ? ">" : "/>");
}

}  // namespace

template <class CharT>
void FindInlineTags(std::basic_string_view<CharT> text, std::vector<InlineTag>& tags, std::vector<std::size_t>& open) {
    using Kind = InlineTag::Kind;
    using View = std::basic_string_view<CharT>;
    tags.clear();
    open.clear();
    for (std::size_t p = FindUnit(text, '<', 0); p != View::npos; p = FindUnit(text, '<', p)) {
        const std::size_t q = FindUnit(text, '>', p + 1);
        if (q == View::npos) break;
        InlineTag tag{p, q, ShapeOf(text, p, q), InlineTag::kNoPartner};
        if (tag.kind == Kind::kPairedEnd) {
            if (open.empty()) {
                tag.kind = Kind::kUnpairedEnd;
            } else {
                tag.partner = open.back();
                tags[open.back()].partner = tags.size();
                open.pop_back();
            }
        } else if (tag.kind == Kind::kPairedStart) {
            open.push_back(tags.size());
        }
        tags.push_back(tag);
        p = q + 1;
    }
    for (const std::size_t start : open) tags[start].kind = Kind::kUnpairedStart;
}

template <class CharT>
void AppendInlineTags(std::basic_string_view<CharT> text, std::basic_string<CharT>& out, TagScratch& scratch,
                      const ContentDrain<CharT>* drain, InlineIds<CharT>* ids) {
    using Kind = InlineTag::Kind;
    using View = std::basic_string_view<CharT>;
    FindTagKinds(text, scratch);
    // Then the content between the tags and the elements in their place,
    // where FindTagKinds found the tags (finding them again in a huge text).
    const bool placed = !scratch.kinds.empty() && !scratch.places.empty();
    std::size_t at = 0;
    for (std::size_t k = 0; k < scratch.kinds.size(); ++k) {
        const std::uint8_t kind = scratch.kinds[k];
        const std::size_t p = placed ? scratch.places[k].first : FindUnit(text, '<', at);
        const std::size_t q = placed ? scratch.places[k].second : FindUnit(text, '>', p + 1);
        AppendContent(text, at, p, out, drain);
        const std::size_t innerLength = q - p - 1;
        const View inner = text.substr(p + 1, innerLength);
        if (ids != nullptr && static_cast<Kind>(kind) != Kind::kPairedEnd) {
            const bool empty = static_cast<Kind>(kind) == Kind::kEmpty;
            const std::string_view name = empty                                          ? "<x"
                                          : static_cast<Kind>(kind) == Kind::kPairedStart ? "<g"
                                          : static_cast<Kind>(kind) == Kind::kUnpairedStart ? "<bx"
                                                                                            : "<ex";
            AppendNumberedElement(name, static_cast<Kind>(kind), p + 1, empty ? inner.substr(0, innerLength - 1) : inner,
                                  *ids, out);
            DrainIfFull(out, drain);
            at = q + 1;
            continue;
        }
        switch (static_cast<Kind>(kind)) {
            case Kind::kEmpty: AppendElement("<x id=\"", inner.substr(0, innerLength - 1), "\"/>", out); break;
            case Kind::kPairedEnd: AppendAscii(out, "</g>"); break;
            case Kind::kPairedStart: AppendElement("<g id=\"", inner, "\">", out); break;
            case Kind::kUnpairedStart: AppendElement("<bx id=\"", inner, "\"/>", out); break;
            case Kind::kUnpairedEnd: AppendElement("<ex id=\"", inner, "\"/>", out); break;
            case Kind::kText:
            case Kind::kNativeCode: break;  // never a tag of QVR markup
        }
        DrainIfFull(out, drain);
        at = q + 1;
    }
    AppendContent(text, at, text.size(), out, drain);
}

template <class CharT>
void AppendInlineText(std::basic_string_view<CharT> text, std::size_t begin, std::size_t end,
                      std::basic_string<CharT>& out, const ContentDrain<CharT>* drain) {
    AppendContent(text, begin, end, out, drain);
}

template <class CharT>
bool WhitespaceMattersIn(std::basic_string_view<CharT> content) {
    WhitespaceCheck<CharT> check;
    check.Feed(content);
    return check.Matters();
}

template void FindInlineTags(std::u16string_view, std::vector<InlineTag>&, std::vector<std::size_t>&);
template void FindInlineTags(std::string_view, std::vector<InlineTag>&, std::vector<std::size_t>&);
template void AppendInlineTags(std::u16string_view, std::u16string&, TagScratch&, const ContentDrain<char16_t>*,
                               InlineIds<char16_t>*);
template void AppendInlineTags(std::string_view, std::string&, TagScratch&, const ContentDrain<char>*, InlineIds<char>*);
template void AppendInlineText(std::u16string_view, std::size_t, std::size_t, std::u16string&,
                               const ContentDrain<char16_t>*);
template void AppendInlineText(std::string_view, std::size_t, std::size_t, std::string&, const ContentDrain<char>*);
template bool WhitespaceMattersIn(std::u16string_view);
template bool WhitespaceMattersIn(std::string_view);

}  // namespace morbanek

namespace morbanek::xliff {

std::u16string ConvertInlineTags(std::u16string_view text) {
    std::u16string out;
    out.reserve(text.size());
    TagScratch scratch;
    AppendInlineTags(text, out, scratch);
    return out;
}

bool WhitespaceMatters(std::u16string_view content) { return WhitespaceMattersIn(content); }

}  // namespace morbanek::xliff
