/*
 * Builds the text that stands between a unit's tags, appending it to the caller's string.
 * AppendCodes walks the plan's tags in order of position, writing the text before each one and
 * then the code's element, while AppendDataText and AppendPlainText escape raw text. Output is
 * handed to the drain only after a whole element, reference or character, so that each piece can
 * be written as it is. The templates are defined here and instantiated at the end for both code
 * unit types.
 */
#include "xliff2/Xliff2Content.h"

#include "text/Unicode.h"
#include "text/XmlCharacters.h"
#include "xliff/Escaping.h"

namespace morbanek::xliff2 {

namespace {

// The drain has to empty `out` itself; nothing is cleared here. Without a drain, `out` simply
// grows.
template <class CharT>
void DrainIfFull(std::basic_string<CharT>& out, const ContentDrain<CharT>* drain) {
    if (drain != nullptr && out.size() >= kDrainAt) (*drain)(out);
}

// `name` brings its own leading blank, and the d of the data ids is added here: " dataRef" with 3
// ends as dataRef="d3".
template <class CharT>
void AppendDataRef(std::string_view name, std::uint32_t data, std::basic_string<CharT>& out) {
    AppendAscii(out, name);
    AppendAscii(out, "=\"d");
    AppendDecimal(data, out);
    out.push_back(static_cast<CharT>('"'));
}

// The start of a code's element: "<pc id="N"" with its type and subType.
template <class CharT>
void AppendCodeStart(std::string_view element, std::uint32_t id, CodeType type, std::basic_string<CharT>& out) {
    out.push_back(static_cast<CharT>('<'));
    AppendAscii(out, element);
    AppendAscii(out, " id=\"");
    AppendDecimal(id, out);
    out.push_back(static_cast<CharT>('"'));
    // An empty type or subType leaves its attribute out rather than writing an empty value.
    if (!type.type.empty()) {
        AppendAscii(out, " type=\"");
        AppendAscii(out, type.type);
        out.push_back(static_cast<CharT>('"'));
    }
    if (!type.subType.empty()) {
        AppendAscii(out, " subType=\"");
        AppendAscii(out, type.subType);
        out.push_back(static_cast<CharT>('"'));
    }
}

// The position at or below `cut` (which is below text.size()) where a
// character starts, so that a piece never splits one.
template <class CharT>
std::size_t CharacterStart(std::basic_string_view<CharT> text, std::size_t cut) {
    // In UTF-8, bytes of the form 10xxxxxx continue a character: a cut at the third byte of a
    // three-byte character moves back by two.
    if constexpr (sizeof(CharT) == 1) {
        while (cut > 0 && (UnitValue(text[cut]) & 0xC0) == 0x80) --cut;
    } else {
        // In UTF-16 one step is enough, and only between the halves of a pair; a lone low
        // surrogate counts as a character.
        if (cut > 0 && IsLowSurrogate(text[cut]) && IsHighSurrogate(text[cut - 1])) --cut;
    }
    return cut;
}

// The code point at text[i] of valid UTF-8, or of UTF-16 (a lone surrogate
// as itself), and how many units it takes.
template <class CharT>
char32_t CodePointAt(std::basic_string_view<CharT> text, std::size_t i, std::size_t& length) {
    const char32_t c = UnitValue(text[i]);
    if constexpr (sizeof(CharT) == 1) {
        length = c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : c >= 0xC0 ? 2 : 1;
        // A stray continuation byte or a sequence cut off by the end counts as one unit, so the
        // caller still advances and nothing past the end is read.
        if (length == 1 || text.size() - i < length) {
            length = 1;
            return c < 0x80 ? c : kReplacementCharacter;
        }
        // The mask keeps the payload bits of the lead byte, 0x0F for length 3. E2 82 AC gives 2,
        // then 0x82, then 0x20AC.
        char32_t value = c & (0x7Fu >> length);
        for (std::size_t k = 1; k < length; ++k) value = (value << 6) | (UnitValue(text[i + k]) & 0x3F);
        return value;
    } else {
        length = 1;
        // D83D DE00 gives 0x10000 + 0xF400 + 0x200 = 0x1F600.
        if (IsHighSurrogate(c) && i + 1 < text.size() && IsLowSurrogate(text[i + 1])) {
            length = 2;
            return 0x10000 + ((c - 0xD800) << 10) + (UnitValue(text[i + 1]) - 0xDC00);
        }
        return c;
    }
}

}  // namespace

template <class CharT>
void AppendDecimal(std::uint64_t value, std::basic_string<CharT>& out) {
    // The largest 64-bit value has 20 digits. They come out lowest first, hence the reversed copy.
    CharT digits[20];
    std::size_t n = 0;
    // The body runs at least once, so that 0 gives one digit.
    do {
        digits[n++] = static_cast<CharT>('0' + value % 10);
        value /= 10;
    } while (value != 0);
    while (n > 0) out.push_back(digits[--n]);
}

template <class CharT>
void AppendCodes(std::basic_string_view<CharT> text, int which, const CodePlan<CharT>& plan,
                 std::basic_string<CharT>& out, const ContentDrain<CharT>* drain, WhitespaceCheck<CharT>* check) {
    static constexpr CharT kStart[] = {'<', 'p', '>'}, kEnd[] = {'<', '/', 'p', '>'}, kEmpty[] = {'<', 'e', '/', '>'};
    // Feeds what was appended since `from`. This needs `out` to have kept growing: had a drain
    // emptied it, `from` could lie past its end.
    const auto feedText = [&](std::size_t from) {
        if (check != nullptr) check->Feed(std::basic_string_view<CharT>(out).substr(from));
    };
    const std::vector<InlineTag>& tags = plan.Tags(which);
    std::size_t at = 0;
    for (std::size_t k = 0; k < tags.size(); ++k) {
        const InlineTag& tag = tags[k];
        const std::size_t mark = out.size();
        // The text runs from `at` up to, but not including, the tag's '<'. Tags must be in order
        // and not overlap, as `at` only moves forward.
        AppendInlineText(text, at, tag.open, out, drain);
        feedText(mark);
        if (check != nullptr) {
            const bool start = tag.kind == InlineKind::kPairedStart, end = tag.kind == InlineKind::kPairedEnd;
            check->Feed(start ? std::basic_string_view<CharT>(kStart, 3)
                        : end ? std::basic_string_view<CharT>(kEnd, 4)
                              : std::basic_string_view<CharT>(kEmpty, 4));
        }
        const std::uint32_t id = plan.Id(which, k);
        const std::uint32_t data = plan.Data(which, k);
        const CodeType type = TypeOfTag(text, tag.open, tag.close);
        switch (tag.kind) {
            case InlineKind::kPairedStart:
                AppendCodeStart("pc", id, type, out);
                AppendDataRef(" dataRefStart", data, out);
                // The end tag's data is found through `partner`, an index into the same side's
                // tags. It is written here because the closing </pc> carries no attributes.
                AppendDataRef(" dataRefEnd", plan.Data(which, tag.partner), out);
                AppendAscii(out, ">");
                break;
            case InlineKind::kPairedEnd: AppendAscii(out, "</pc>"); break;
            case InlineKind::kEmpty:
                AppendCodeStart("ph", id, type, out);
                AppendDataRef(" dataRef", data, out);
                AppendAscii(out, "/>");
                break;
            case InlineKind::kUnpairedStart:
            case InlineKind::kUnpairedEnd:
                AppendCodeStart(tag.kind == InlineKind::kUnpairedStart ? "sc" : "ec", id, type, out);
                AppendAscii(out, " isolated=\"yes\"");
                AppendDataRef(" dataRef", data, out);
                AppendAscii(out, "/>");
                break;
            case InlineKind::kText:
            case InlineKind::kNativeCode: break;  // never a tag of QVR markup
        }
        DrainIfFull(out, drain);
        // `close` is the position of the tag's '>'. In "a<b>c" the tag has open 1 and close 3, so
        // the next text starts at 4.
        at = tag.close + 1;
    }
    // The text after the last tag, or the whole text when there are no tags.
    const std::size_t mark = out.size();
    AppendInlineText(text, at, text.size(), out, drain);
    feedText(mark);
}

// Copies runs of plain units whole and then handles the one character that stopped the run, until
// the tag is used up.
template <class CharT>
void AppendDataText(std::basic_string_view<CharT> tag, std::basic_string<CharT>& out,
                    const ContentDrain<CharT>* drain) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    for (std::size_t i = 0; i < tag.size();) {
        std::size_t run = i;
        while (run < tag.size() && IsPlainUnit(tag[run])) ++run;
        // A long run goes in pieces that end between characters.
        while (run - i > kDrainAt && drain != nullptr) {
            // The loop's condition keeps i + kDrainAt below `run`, and so below the tag's size, as
            // CharacterStart requires.
            const std::size_t cut = CharacterStart(tag, i + kDrainAt);
            out.append(tag.substr(i, cut - i));
            (*drain)(out);
            i = cut;
        }
        out.append(tag.substr(i, run - i));
        i = run;
        // The run may have reached the end, where CodePointAt would have no unit to read.
        if (i == tag.size()) break;
        std::size_t length = 1;
        const char32_t c = CodePointAt(tag, i, length);
        switch (c) {
            case '&': AppendAscii(out, "&amp;"); break;
            case '<': AppendAscii(out, "&lt;"); break;
            case '>': AppendAscii(out, "&gt;"); break;
            case '\t': AppendAscii(out, "&#9;"); break;
            case '\n': AppendAscii(out, "&#10;"); break;
            case '\r': AppendAscii(out, "&#13;"); break;
            default:
                // CodePointAt has already joined pairs, so a surrogate seen here has no partner.
                if (IsHighSurrogate(c) || IsLowSurrogate(c)) {
                    AppendReplacement(out);
                } else if (IsAllowedCodePoint(c)) {
                    // Allowed but not plain: the character is copied with all of its units, so a
                    // pair or a multi-byte sequence stays whole.
                    out.append(tag.substr(i, length));
                } else {
                    AppendAscii(out, "<cp hex=\"");
                    // Four digits up to U+FFFF, six above: U+0001 starts at shift 12 and gives
                    // 0001.
                    for (int shift = c > 0xFFFF ? 20 : 12; shift >= 0; shift -= 4) {
                        out.push_back(static_cast<CharT>(kHex[(c >> shift) & 0xF]));
                    }
                    AppendAscii(out, "\"/>");
                }
        }
        // `length` counts units, not characters, so the next round starts behind the whole
        // character.
        i += length;
        DrainIfFull(out, drain);
    }
    DrainIfFull(out, drain);
}

template <class CharT>
void AppendPlainText(std::basic_string_view<CharT> text, std::basic_string<CharT>& out,
                     const ContentDrain<CharT>* drain) {
    // The strict comparison keeps the cut below the text's size. Each piece is escaped by itself,
    // which works because no piece ends inside a character.
    while (drain != nullptr && text.size() > kDrainAt) {
        const std::size_t cut = CharacterStart(text, kDrainAt);
        AppendAttributeValue(text.substr(0, cut), out);
        (*drain)(out);
        text.remove_prefix(cut);
    }
    AppendAttributeValue(text, out);
    DrainIfFull(out, drain);
}

// The definitions are visible in this source file only, so a further code unit type needs its own
// instantiations here.
template void AppendDecimal(std::uint64_t, std::u16string&);
template void AppendDecimal(std::uint64_t, std::string&);
template void AppendCodes(std::u16string_view, int, const CodePlan<char16_t>&, std::u16string&,
                          const ContentDrain<char16_t>*, WhitespaceCheck<char16_t>*);
template void AppendCodes(std::string_view, int, const CodePlan<char>&, std::string&, const ContentDrain<char>*,
                          WhitespaceCheck<char>*);
template void AppendDataText(std::u16string_view, std::u16string&, const ContentDrain<char16_t>*);
template void AppendDataText(std::string_view, std::string&, const ContentDrain<char>*);
template void AppendPlainText(std::u16string_view, std::u16string&, const ContentDrain<char16_t>*);
template void AppendPlainText(std::string_view, std::string&, const ContentDrain<char>*);

}  // namespace morbanek::xliff2
