// The scans the UTF-8 path makes eight bytes at a time, against the plain
// path they stand for: the bytes pick characters from a table rich in what
// the scans stop at (blanks, markup, control characters, U+FFFE, wide
// spaces, characters of two to four bytes), making a valid text that is
// converted in UTF-16 and in UTF-8. Inline content, attribute values and
// the white space rule must come out the same, and each scan must stop
// where a scan of one unit at a time stops, from every start (the ASCII
// prefixes in UTF-16 too). The text's UTF-16 bytes in either order, lone
// surrogates among them, decode to the UTF-8 the text encodes to, and the
// UTF-8 check finds the first invalid byte of the raw bytes where a scan by
// the rules written out here does.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "support/FuzzSupport.h"
#include "text/Unicode.h"
#include "xliff/Escaping.h"
#include "xliff/InlineTags.h"
#include "xliff/WhitespaceRule.h"

using namespace morbanek;

namespace {

// Plain letters most, so that runs are long enough for whole words.
const char16_t* const kPieces[] = {
    u"a", u"b", u"word", u"é", u"数", u"\U0001F680", u" ", u" ", u"  ", u"<", u">", u"/", u"&", u";", u"&amp;",
    u"&#x20;", u"&#9;", u"\"", u"\t", u"\n", u"\r", u"\u0001", u"\u001F", u"\uFFFE", u"\uFFFD", u"\uFF01", u"\u3000",
    u"\u00A0", u"\u2028", u"\u0085", u"]]", u"<b>", u"</b>", u"<x/>", u"<g>", u"</g>", u"xxxxxxx", u"yyyyyyyy"};

// The text, and the same with lone surrogates among its pieces (for the
// decoding of UTF-16 bytes alone: the rest takes valid text).
void TextsFrom(const std::uint8_t* data, std::size_t size, std::u16string& text, std::u16string& raw) {
    for (std::size_t i = 0; i < size; ++i) {
        const std::size_t pick = data[i] % (std::size(kPieces) + 2);
        if (pick < std::size(kPieces)) {
            text += kPieces[pick];
            raw += kPieces[pick];
        } else {
            raw.push_back(pick == std::size(kPieces) ? char16_t{0xD83D} : char16_t{0xDC00});
        }
    }
}

std::vector<std::uint8_t> EncodedUtf16(const std::u16string& text, bool bigEndian) {
    std::vector<std::uint8_t> bytes;
    for (const char16_t unit : text) {
        const auto high = static_cast<std::uint8_t>(unit >> 8), low = static_cast<std::uint8_t>(unit & 0xFF);
        bytes.push_back(bigEndian ? high : low);
        bytes.push_back(bigEndian ? low : high);
    }
    return bytes;
}

// Where the first byte lies that starts no valid UTF-8 sequence, scanning
// from the start (npos: none), by the rules of RFC 3629 written out here.
std::size_t FirstInvalidByRule(const std::uint8_t* d, std::size_t n) {
    for (std::size_t i = 0; i < n;) {
        const unsigned b = d[i];
        if (b < 0x80) {
            ++i;
            continue;
        }
        std::size_t length = 0;
        unsigned low = 0x80, high = 0xBF;
        if (b >= 0xC2 && b <= 0xDF) {
            length = 2;
        } else if (b >= 0xE0 && b <= 0xEF) {
            length = 3;
            if (b == 0xE0) low = 0xA0;
            if (b == 0xED) high = 0x9F;
        } else if (b >= 0xF0 && b <= 0xF4) {
            length = 4;
            if (b == 0xF0) low = 0x90;
            if (b == 0xF4) high = 0x8F;
        } else {
            return i;
        }
        if (n - i < length || d[i + 1] < low || d[i + 1] > high) return i;
        for (std::size_t k = 2; k < length; ++k) {
            if ((d[i + k] & 0xC0) != 0x80) return i;
        }
        i += length;
    }
    return std::string::npos;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // Every start is scanned again below: a few hundred pieces keep a run quick.
    std::u16string text, raw;
    TextsFrom(data, size < 300 ? size : 300, text, raw);
    // The UTF-8 check on the raw bytes, on the text's bytes with them, from every start.
    const std::string mixed = ToUtf8(text) + std::string(reinterpret_cast<const char*>(data), size < 300 ? size : 300);
    const auto* const mixedBytes = reinterpret_cast<const std::uint8_t*>(mixed.data());
    for (std::size_t from = 0; from <= mixed.size(); ++from) {
        FUZZ_CHECK(FirstInvalidUtf8(mixedBytes + from, mixed.size() - from) ==
                       FirstInvalidByRule(mixedBytes + from, mixed.size() - from),
                   "the UTF-8 check finds another first invalid byte");
    }
    for (const bool bigEndian : {false, true}) {
        const std::vector<std::uint8_t> units = EncodedUtf16(raw, bigEndian);
        std::string decoded = "left over";
        AssignUtf8FromUtf16Units(units.data(), raw.size(), bigEndian, decoded);
        FUZZ_CHECK(decoded == ToUtf8(raw), "UTF-16 bytes decode to other UTF-8 than the text's");
    }

    const std::string bytes = ToUtf8(text);
    const std::u16string_view wide(text);
    const std::string_view narrow(bytes);

    std::u16string content16;
    std::string content8;
    TagScratch tags;
    AppendInlineTags(wide, content16, tags);
    AppendInlineTags(narrow, content8, tags);
    FUZZ_CHECK(content8 == ToUtf8(content16), "the UTF-8 inline content differs from the UTF-16 one");
    FUZZ_CHECK(WhitespaceMattersIn(std::string_view(content8)) == WhitespaceMattersIn(std::u16string_view(content16)),
               "the UTF-8 white space rule decides otherwise than the UTF-16 one");
    // The raw text as content too: blanks and words without tags between.
    FUZZ_CHECK(WhitespaceMattersIn(narrow) == WhitespaceMattersIn(wide),
               "the white space rule decides otherwise in UTF-8 on the raw text");

    std::u16string value16;
    std::string value8;
    AppendAttributeValue(wide, value16);
    AppendAttributeValue(narrow, value8);
    FUZZ_CHECK(value8 == ToUtf8(value16), "the UTF-8 attribute value differs from the UTF-16 one");

    for (std::size_t from = 0; from <= raw.size(); ++from) {
        std::size_t ascii = from;
        while (ascii < raw.size() && raw[ascii] < 0x80) ++ascii;
        FUZZ_CHECK(from + AsciiPrefix(raw.data() + from, raw.size() - from) == ascii,
                   "an ASCII prefix of UTF-16 ends elsewhere");
    }
    for (std::size_t from = 0; from <= bytes.size(); ++from) {
        for (const bool quote : {false, true}) {
            std::size_t plain = from;
            while (plain < bytes.size() && IsPlainUnit(bytes[plain], quote)) ++plain;
            FUZZ_CHECK(PlainRunEnd(narrow, from, bytes.size(), quote) == plain, "a plain run ends elsewhere");
        }
        const auto* const data8 = reinterpret_cast<const std::uint8_t*>(bytes.data());
        std::size_t ascii = from;
        while (ascii < bytes.size() && data8[ascii] < 0x80) ++ascii;
        FUZZ_CHECK(from + AsciiPrefix(data8 + from, bytes.size() - from) == ascii, "an ASCII prefix ends elsewhere");
        for (const char unit : {'<', '>', ';', ' '}) {
            const std::size_t found = bytes.find(unit, from);
            FUZZ_CHECK(FindUnit(narrow, unit, from) == found, "a unit is found elsewhere");
        }
    }
    return 0;
}
