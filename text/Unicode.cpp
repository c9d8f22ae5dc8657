#include "text/Unicode.h"

#include <cstring>
#include <string>

#include "text/ByteScan.h"

namespace morbanek {

std::string ToUtf8(std::u16string_view text) {
    // Counted first, so that the string holds no more than its bytes: the
    // merge keeps many of them at once.
    std::size_t length = 0;
    ForEachUtf8Byte(text, [&length](std::uint8_t) { ++length; });
    std::string out(length, '\0');
    char* to = out.data();
    ForEachUtf8Byte(text, [&to](std::uint8_t b) { *to++ = static_cast<char>(b); });
    return out;
}

namespace {

// Length of the valid sequence at data[0..size), with its code point in
// `cp`; 0 when the bytes there are not a valid sequence.
std::size_t DecodeOne(const std::uint8_t* data, std::size_t size, char32_t& cp) {
    const std::uint8_t b0 = data[0];
    if (b0 < 0x80) {
        cp = b0;
        return 1;
    }
    std::size_t len = 0;
    std::uint8_t lo = 0x80, hi = 0xBF;  // allowed range of the second byte
    if (b0 >= 0xC2 && b0 <= 0xDF) {
        len = 2;
        cp = b0 & 0x1F;
    } else if (b0 >= 0xE0 && b0 <= 0xEF) {
        len = 3;
        cp = b0 & 0x0F;
        if (b0 == 0xE0) lo = 0xA0;  // overlong
        if (b0 == 0xED) hi = 0x9F;  // surrogates
    } else if (b0 >= 0xF0 && b0 <= 0xF4) {
        len = 4;
        cp = b0 & 0x07;
        if (b0 == 0xF0) lo = 0x90;  // overlong
        if (b0 == 0xF4) hi = 0x8F;  // above U+10FFFF
    } else {
        return 0;
    }
    if (size < len) return 0;
    if (data[1] < lo || data[1] > hi) return 0;
    for (std::size_t k = 1; k < len; ++k) {
        if ((data[k] & 0xC0) != 0x80) return 0;
        cp = (cp << 6) | (data[k] & 0x3F);
    }
    return len;
}

// Writes the UTF-16 form of `cp` at `out` and returns the position after it.
char16_t* PutCodePoint(char32_t cp, char16_t* out) {
    if (cp < 0x10000) {
        *out++ = static_cast<char16_t>(cp);
    } else {
        cp -= 0x10000;
        *out++ = static_cast<char16_t>(0xD800 + (cp >> 10));
        *out++ = static_cast<char16_t>(0xDC00 + (cp & 0x3FF));
    }
    return out;
}

}  // namespace

void AssignUtf16Units(const std::uint8_t* bytes, std::size_t units, bool bigEndian, std::u16string& out) {
    out.resize(units);
    char16_t* to = out.data();
    // Plain loops, one for each byte order: the compiler makes them a copy,
    // or a byte swap, of many units at a time.
    if (bigEndian) {
        for (std::size_t i = 0; i < units; ++i) {
            to[i] = static_cast<char16_t>((unsigned{bytes[2 * i]} << 8) | bytes[2 * i + 1]);
        }
    } else {
        for (std::size_t i = 0; i < units; ++i) {
            to[i] = static_cast<char16_t>(bytes[2 * i] | (unsigned{bytes[2 * i + 1]} << 8));
        }
    }
}

namespace {

// AssignUtf8FromUtf16Units' loop for one byte order, which the shifts then
// know: the bytes of `units` units at `bytes` as UTF-8 from `to` on;
// returns where they end.
template <bool kBigEndian>
char* Utf8FromUtf16Units(const std::uint8_t* bytes, std::size_t units, char* to) {
    const auto unit = [bytes](std::size_t i) {
        return static_cast<char32_t>(kBigEndian ? (unsigned{bytes[2 * i]} << 8) | bytes[2 * i + 1]
                                                : bytes[2 * i] | (unsigned{bytes[2 * i + 1]} << 8));
    };
    for (std::size_t i = 0; i < units; ++i) {
        if constexpr (bytescan::kWords) {
            // Runs of ASCII, four units at a time: their low bytes.
            constexpr std::uint64_t kHighBits = kBigEndian ? 0x80FF80FF80FF80FFull : 0xFF80FF80FF80FF80ull;
            for (; units - i >= 4; i += 4) {
                std::uint64_t word = bytescan::Load(bytes + 2 * i);
                if ((word & kHighBits) != 0) break;
                if (kBigEndian) word >>= 8;
                word = (word | (word >> 8)) & 0x0000FFFF0000FFFFull;
                const auto packed = static_cast<std::uint32_t>(word | (word >> 16));
                std::memcpy(to, &packed, 4);
                to += 4;
            }
            if (i == units) break;
        }
        char32_t c = unit(i);
        if (c < 0x80) {
            *to++ = static_cast<char>(c);
        } else if (c < 0x800) {
            *to++ = static_cast<char>(0xC0 | (c >> 6));
            *to++ = static_cast<char>(0x80 | (c & 0x3F));
        } else if (IsHighSurrogate(c) && i + 1 < units && IsLowSurrogate(unit(i + 1))) {
            c = 0x10000 + ((c - 0xD800) << 10) + (unit(++i) - 0xDC00);
            *to++ = static_cast<char>(0xF0 | (c >> 18));
            *to++ = static_cast<char>(0x80 | ((c >> 12) & 0x3F));
            *to++ = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            *to++ = static_cast<char>(0x80 | (c & 0x3F));
        } else {
            // Never reached for valid text; as ForEachUtf8Byte, the bytes stay valid UTF-8.
            if (IsHighSurrogate(c) || IsLowSurrogate(c)) c = kReplacementCharacter;
            *to++ = static_cast<char>(0xE0 | (c >> 12));
            *to++ = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            *to++ = static_cast<char>(0x80 | (c & 0x3F));
        }
    }
    return to;
}

}  // namespace

void AssignUtf8FromUtf16Units(const std::uint8_t* bytes, std::size_t units, bool bigEndian, std::string& out) {
    // No unit gives more than three bytes (a pair of two gives four).
    out.resize(3 * units);
    char* const end = bigEndian ? Utf8FromUtf16Units<true>(bytes, units, out.data())
                                : Utf8FromUtf16Units<false>(bytes, units, out.data());
    out.resize(static_cast<std::size_t>(end - out.data()));
}

std::size_t AppendUtf16FromUtf8(const std::uint8_t* data, std::size_t size, std::u16string& out) {
    // No UTF-8 sequence gives more code units than it has bytes, so the text
    // fits in `size` units; writing through a pointer saves a check per unit.
    const std::size_t start = out.size();
    out.resize(start + size);
    char16_t* const begin = out.data() + start;
    char16_t* to = begin;
    std::size_t i = 0;
    while (i < size) {
        // Runs of ASCII are the common case in translation documents.
        const std::size_t run = i + AsciiPrefix(data + i, size - i);
        while (i < run) *to++ = data[i++];
        if (i == size) break;
        char32_t cp = 0;
        const std::size_t len = DecodeOne(data + i, size - i, cp);
        if (len == 0) {
            out.resize(start + static_cast<std::size_t>(to - begin));
            return i;
        }
        to = PutCodePoint(cp, to);
        i += len;
    }
    out.resize(start + static_cast<std::size_t>(to - begin));
    return std::u16string::npos;
}

std::size_t FirstInvalidUtf8(const std::uint8_t* data, std::size_t size) {
    // The rules of DecodeOne without the code point: the check that whole
    // documents go through, so it spends as few branches as it can.
    const auto continuation = [data](std::size_t at) { return (data[at] & 0xC0) == 0x80; };
    std::size_t i = 0;
    while (i < size) {
        i += AsciiPrefix(data + i, size - i);
        // Texts in one script repeat one length of sequence: stay in this
        // loop while they do.
        while (i < size) {
            const std::uint8_t b0 = data[i];
            if (b0 < 0x80) break;
            if (b0 >= 0xC2 && b0 <= 0xDF) {
                if (size - i < 2 || !continuation(i + 1)) return i;
                i += 2;
            } else if ((b0 & 0xF0) == 0xE0) {
                if (size - i < 3) return i;
                const std::uint8_t b1 = data[i + 1];
                const std::uint8_t lo = b0 == 0xE0 ? 0xA0 : 0x80, hi = b0 == 0xED ? 0x9F : 0xBF;
                if (b1 < lo || b1 > hi || !continuation(i + 2)) return i;
                i += 3;
            } else if (b0 >= 0xF0 && b0 <= 0xF4) {
                if (size - i < 4) return i;
                const std::uint8_t b1 = data[i + 1];
                const std::uint8_t lo = b0 == 0xF0 ? 0x90 : 0x80, hi = b0 == 0xF4 ? 0x8F : 0xBF;
                if (b1 < lo || b1 > hi || !continuation(i + 2) || !continuation(i + 3)) return i;
                i += 4;
            } else {
                return i;
            }
        }
    }
    return std::u16string::npos;
}

namespace {

// `bytes` as UTF-16, each byte that starts no valid UTF-8 sequence given as
// `replaced(byte)`.
template <class Replaced>
std::u16string DecodeUtf8(std::string_view bytes, Replaced replaced) {
    const auto* data = reinterpret_cast<const std::uint8_t*>(bytes.data());
    std::u16string out;
    out.reserve(bytes.size());
    std::size_t i = 0;
    while (i < bytes.size()) {
        const std::size_t bad = AppendUtf16FromUtf8(data + i, bytes.size() - i, out);
        if (bad == std::u16string::npos) break;
        out.push_back(replaced(data[i + bad]));
        i += bad + 1;
    }
    return out;
}

}  // namespace

std::u16string FromUtf8Lossy(std::string_view text) {
    return DecodeUtf8(text, [](std::uint8_t) { return kReplacementCharacter; });
}

std::u16string PathFromSystem(std::string_view bytes) {
    // Bytes below 0x80 are always valid, so a bad one is 0x80..0xFF.
    return DecodeUtf8(bytes, [](std::uint8_t b) { return static_cast<char16_t>(0xDC00 + b); });
}

std::string SystemPath(std::u16string_view path) {
    std::string out;
    out.reserve(path.size());
    std::size_t done = 0;
    for (std::size_t i = 0; i < path.size(); ++i) {
        const char16_t c = path[i];
        if (c < 0xDC80 || c > 0xDCFF) continue;
        // A low surrogate that ends a pair is part of a character, not a byte.
        if (i > 0 && IsHighSurrogate(path[i - 1])) continue;
        out += ToUtf8(path.substr(done, i - done));
        out.push_back(static_cast<char>(c - 0xDC00));
        done = i + 1;
    }
    out += ToUtf8(path.substr(done));
    return out;
}

bool IsLineText(std::u16string_view text, bool tab) {
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char16_t c = text[i];
        if (c < 0x20 ? !(tab && c == u'\t') : c >= 0x7F && c <= 0x9F) return false;
        if (c == 0x2028 || c == 0x2029 || IsLowSurrogate(c)) return false;
        if (IsHighSurrogate(c)) {
            if (i + 1 == text.size() || !IsLowSurrogate(text[i + 1])) return false;
            ++i;
        }
    }
    return true;
}

}  // namespace morbanek
