// What the parts of QvrDocumentReader share: positions, message prefixes,
// the fields a block's lines fill.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include "qvr/QvrDocumentReader.h"
#include "text/MessageText.h"
#include "text/Unicode.h"

namespace morbanek {

template <class Value>
struct QvrDocumentReader::Field {
    std::string_view key;  // ASCII
    Value* value;
    bool seen = false;
};

}  // namespace morbanek

namespace morbanek::qvr {

inline constexpr std::size_t npos = std::u16string::npos;

// Decodes text already known to be valid UTF-8.
inline void DecodeInto(std::string_view text, std::u16string& out) {
    out.clear();
    (void)AppendUtf16FromUtf8(reinterpret_cast<const std::uint8_t*>(text.data()), text.size(), out);
}

// "line N: ", the start of a message about line N.
inline std::u16string LinePrefix(std::size_t line) {
    return u"line " + DecimalText(static_cast<std::int64_t>(line)) + u": ";
}

// Where the first LF at or after unit `from` lies, in units, in the UTF-16
// text of `bytes` bytes at `text` (its last unit may be a lone byte, which
// is no LF); the count of units when there is none. memchr finds the LF's
// 0x0A byte; one of another unit, or at the wrong place, is passed over.
inline std::size_t Utf16LineEnd(const std::uint8_t* text, std::size_t bytes, bool bigEndian, std::size_t from) {
    const std::size_t units = (bytes + 1) / 2;
    const std::size_t place = bigEndian ? 1 : 0;  // of the 0x0A byte within its unit
    for (std::size_t at = 2 * from + place; at < bytes;) {
        const void* hit = std::memchr(text + at, '\n', bytes - at);
        if (hit == nullptr) break;
        const auto b = static_cast<std::size_t>(static_cast<const std::uint8_t*>(hit) - text);
        if ((b & 1) != place) {
            at = b + 1;
            continue;
        }
        const std::size_t other = bigEndian ? b - 1 : b + 1;
        if (other < bytes && text[other] == 0) return b / 2;
        at = b + 2;
    }
    return units;
}

}  // namespace morbanek::qvr
