#include "merge/WrittenContent.h"

#include <cstring>
#include <string>

#include "xliff/InlineTags.h"
#include "platform/PerThread.h"
#include "text/Unicode.h"
#include "text/XmlCharacters.h"

namespace morbanek {

namespace {

// Kept by each thread between segments, so that deciding a run of them
// allocates nothing here.
struct Scratch {
    std::u16string written;
    std::string written8;
    TagScratch tags;
};

// PerThread, not a thread_local object, whose destructor crashes thread
// exit under MinGW.
Scratch& ThreadScratch() { return PerThread<Scratch>(); }

}  // namespace

bool WrittenByConversion(std::string_view xml, std::u16string_view markup) {
    Scratch& s = ThreadScratch();
    s.written.clear();
    AppendInlineTags(markup, s.written, s.tags);
    // The bytes the conversion writes are the UTF-8 form of its UTF-16 text
    // (ForEachUtf8Byte's): compared unit by unit, stopping at the first
    // difference, as most targets of a translated file differ early.
    const std::u16string_view written = s.written;
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(xml.data());
    const std::size_t n = xml.size();
    std::size_t at = 0;
    for (std::size_t i = 0; i < written.size(); ++i) {
        char32_t c = written[i];
        if (c < 0x80) {
            if (at >= n || bytes[at] != c) return false;
            ++at;
            continue;
        }
        std::uint8_t encoded[4];
        std::size_t length = 0;
        if (IsHighSurrogate(c) && i + 1 < written.size() && IsLowSurrogate(written[i + 1])) {
            c = 0x10000 + ((c - 0xD800) << 10) + (char32_t{written[++i]} - 0xDC00);
        } else if (IsHighSurrogate(c) || IsLowSurrogate(c)) {
            c = kReplacementCharacter;
        }
        if (c < 0x800) {
            encoded[length++] = static_cast<std::uint8_t>(0xC0 | (c >> 6));
        } else if (c < 0x10000) {
            encoded[length++] = static_cast<std::uint8_t>(0xE0 | (c >> 12));
            encoded[length++] = static_cast<std::uint8_t>(0x80 | ((c >> 6) & 0x3F));
        } else {
            encoded[length++] = static_cast<std::uint8_t>(0xF0 | (c >> 18));
            encoded[length++] = static_cast<std::uint8_t>(0x80 | ((c >> 12) & 0x3F));
            encoded[length++] = static_cast<std::uint8_t>(0x80 | ((c >> 6) & 0x3F));
        }
        encoded[length++] = static_cast<std::uint8_t>(0x80 | (c & 0x3F));
        if (n - at < length || std::memcmp(bytes + at, encoded, length) != 0) return false;
        at += length;
    }
    return at == n;
}

bool WrittenByConversionUtf8(std::string_view xml, std::string_view markup) {
    Scratch& s = ThreadScratch();
    s.written8.clear();
    AppendInlineTags(markup, s.written8, s.tags);
    return s.written8 == xml;
}

bool TakenAsEmpty(const InlineContent& content, bool preserve) {
    if (preserve) return content.empty();
    for (const InlineNode& node : content) {
        if (node.kind != InlineKind::kText) return false;
        for (const char16_t c : node.text) {
            if (!IsXmlSpace(c)) return false;
        }
    }
    return true;
}

}  // namespace morbanek
