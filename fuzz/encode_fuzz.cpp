// EncodeUtf8 on arbitrary UTF-16: the bytes are valid UTF-8 by a decoder
// written from the definition, their count is exactly the returned value
// and the vector's size, and they decode back to the text with each lone
// surrogate as U+FFFD, so a text without lone surrogates comes back as it was.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "conversion/modMorbanek.h"
#include "support/FuzzSupport.h"

using namespace morbanek;
using namespace morbanek::fuzz;

namespace {

// The expected length: 1, 2 or 3 bytes for a BMP unit, 4 for a pair, 3 for
// the U+FFFD of a lone surrogate.
std::size_t ExpectedLength(std::u16string_view text) {
    std::size_t n = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char16_t c = text[i];
        if (IsHigh(c) && i + 1 < text.size() && IsLow(text[i + 1])) {
            n += 4;
            ++i;
        } else {
            n += c < 0x80 ? 1 : c < 0x800 ? 2 : 3;
        }
    }
    return n;
}

std::u16string WithoutLoneSurrogates(std::u16string_view text) {
    std::u16string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (IsHigh(text[i]) && i + 1 < text.size() && IsLow(text[i + 1])) {
            out.push_back(text[i]);
            out.push_back(text[++i]);
        } else {
            out.push_back(IsHigh(text[i]) || IsLow(text[i]) ? u'\uFFFD' : text[i]);
        }
    }
    return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // The first byte picks how much stale content the vector holds before.
    const std::size_t stale = size > 0 ? data[0] * 3u : 0;
    const std::u16string text = UnitsFromBytes(size > 0 ? data + 1 : data, size > 0 ? size - 1 : 0);

    std::vector<std::uint8_t> bytes(stale, 0xAA);
    const std::int32_t count = EncodeUtf8(text, bytes);
    FUZZ_CHECK(count >= 0, "negative count");
    FUZZ_CHECK(static_cast<std::size_t>(count) == bytes.size(),
          "count " + std::to_string(count) + " but " + std::to_string(bytes.size()) + " bytes, for " + Hex(text));
    FUZZ_CHECK(bytes.size() == ExpectedLength(text),
          std::to_string(bytes.size()) + " bytes, expected " + std::to_string(ExpectedLength(text)) + ", for " + Hex(text));
    FUZZ_CHECK(text.empty() == (count == 0), "count 0 exactly for the empty text");

    std::u16string decoded;
    const std::string utf8(bytes.begin(), bytes.end());
    const auto bad = DecodeUtf8(utf8, decoded);
    FUZZ_CHECK(!bad, "not valid UTF-8 at byte " + std::to_string(bad.value_or(0)) + ", for " + Hex(text));
    const std::u16string expected = WithoutLoneSurrogates(text);
    FUZZ_CHECK(decoded == expected, "does not decode back: " + Hex(text) + "\n  decodes to " + Hex(decoded));
    FUZZ_CHECK(utf8 == ToUtf8(text), "differs from the reference encoder for " + Hex(text));
    return 0;
}
