// Parsing the "key: value" lines of one block of a QVR document where they
// lie, into each kind of value the reader hands out (QvrSegments.cpp).
#include <algorithm>
#include <cstring>
#include <optional>
#include <string_view>
#include <type_traits>
#include <unordered_set>
#include <utility>

#include "qvr/BlockIndex.h"
#include "qvr/DocumentBytes.h"
#include "qvr/QvrDocumentReader.h"
#include "qvr/QvrReaderText.h"
#include "text/MessageText.h"
#include "text/Unicode.h"

namespace morbanek {

using qvr::DecodeInto;
using qvr::LinePrefix;
using qvr::npos;

namespace {

template <class CharT>
bool IsSegmentKey(std::basic_string_view<CharT> key) {
    static constexpr CharT kKeys[4][7] = {{'s', 'o', 'u', 'r', 'c', 'e'}, {'t', 'a', 'r', 'g', 'e', 't'},
                                          {'s', 't', 'a', 't', 'u', 's'}, {'n', 'o', 't', 'e'}};
    for (const auto& k : kKeys) {
        if (key == std::basic_string_view<CharT>(k)) return true;
    }
    return false;
}

template <class CharT>
bool IsKeyCharacter(CharT c) {
    return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-';
}

void Assign(std::u16string& value, std::u16string_view text) { value.assign(text); }
void Assign(std::string_view& value, std::string_view text) { value = text; }
void Clear(std::u16string& value) { value.clear(); }
void Clear(std::string_view& value) { value = {}; }
void Clear(Utf16Bytes& value) { value.units = 0; }

// The units of a UTF-16 line that GetSegmentUtf16 decodes first: enough for
// every key it asks for, its colon and the blank after it.
constexpr std::size_t kLineHead = 16;

}  // namespace

template <class CharT, class Value>
ResultCode QvrDocumentReader::ParseLines(std::size_t begin, std::size_t end, std::size_t firstLine,
                                         Field<Value>* fields, std::size_t fieldCount, bool isHeader) {
    using View = std::basic_string_view<CharT>;
    // Made only for a block with keys of its own, which is rare.
    std::optional<std::unordered_set<std::basic_string<CharT>>> otherKeys;
    std::size_t lineNumber = firstLine;
    // Values as bytes of a UTF-16 document: the document was checked as it
    // was opened, and each line is decoded no further than its key.
    constexpr bool kBytes16 = std::is_same_v<Value, Utf16Bytes>;
    // The next invalid byte or unit at or after the block: lines come in order.
    const std::vector<std::size_t>& invalids = kBytes16 ? invalidUtf16_ : invalidUtf8_;
    auto invalid = std::lower_bound(invalids.begin(), invalids.end(), begin);
    std::size_t lineBegin = 0, lineEnd = 0;  // of a UTF-16 line whose head alone was decoded
    const char* const text = reinterpret_cast<const char*>(Data() + start_);
    std::size_t pos = begin;
    for (; pos < end; ++lineNumber) {
        View line;
        std::size_t next = 0;
        if constexpr (sizeof(CharT) == 1) {
            // UTF-8: the file was checked once; the line is used where it
            // lies, found with as little as the many lines of a large
            // document allow.
            const void* lf = std::memchr(text + pos, '\n', end - pos);
            std::size_t contentEnd = lf == nullptr ? end : static_cast<std::size_t>(static_cast<const char*>(lf) - text);
            next = lf == nullptr ? end : contentEnd + 1;
            if (lf != nullptr && contentEnd > pos && text[contentEnd - 1] == '\r') --contentEnd;
            std::size_t k = pos;
            while (k < contentEnd && (text[k] == ' ' || text[k] == '\t')) ++k;
            if (k == contentEnd) break;  // the blank line that ends a block
            while (invalid != invalids.end() && *invalid < pos) ++invalid;
            if (invalid != invalids.end() && *invalid < contentEnd) {
                return Fail(isHeader ? kHeaderEncoding : kSegmentEncoding, EncodingError(lineNumber, start_ + *invalid));
            }
            line = View(text + pos, contentEnd - pos);
        } else {
            std::size_t contentEnd = 0;
            if constexpr (kBytes16) {
                // NextLine and IsBlank, on the bytes without a call for each
                // unit: every one of a line before its LF is whole.
                const std::uint8_t* const units = Data() + start_;
                const std::size_t byteCount = bytes_->size() - start_, count = (byteCount + 1) / 2;
                const bool bigEndian = encoding_ == Encoding::kUtf16BE;
                const auto unit = [&](std::size_t i) {
                    const unsigned first = units[2 * i], second = units[2 * i + 1];
                    return static_cast<char16_t>(bigEndian ? (first << 8) | second : first | (second << 8));
                };
                const std::size_t lf = pos >= count ? count : qvr::Utf16LineEnd(units, byteCount, bigEndian, pos);
                contentEnd = lf;
                if (lf < count && lf > pos && unit(lf - 1) == u'\r') --contentEnd;
                next = lf < count ? lf + 1 : count;
                std::size_t k = pos;
                // A lone last byte is no blank.
                while (k < contentEnd && 2 * k + 1 < byteCount && (unit(k) == u' ' || unit(k) == u'\t')) ++k;
                if (k == contentEnd) break;  // the blank line that ends a block
            } else {
                next = NextLine(pos, contentEnd);
                if (IsBlank(pos, contentEnd)) break;  // the blank line that ends a block
            }
            line_.clear();
            if constexpr (kBytes16) {
                while (invalid != invalids.end() && *invalid < pos) ++invalid;
                if (invalid != invalids.end() && *invalid < contentEnd) {
                    return Fail(isHeader ? kHeaderEncoding : kSegmentEncoding,
                                EncodingError(lineNumber, start_ + 2 * *invalid));
                }
                lineBegin = pos;
                lineEnd = contentEnd;
                // Every unit of the line is whole: a lone last byte is invalid.
                AssignUtf16Units(Data() + start_ + 2 * pos, std::min(contentEnd - pos, kLineHead),
                                 encoding_ == Encoding::kUtf16BE, line_);
            } else {
                const std::size_t bad = DecodeLine(pos, contentEnd, line_);
                if (bad != npos) {
                    return Fail(isHeader ? kHeaderEncoding : kSegmentEncoding, EncodingError(lineNumber, bad));
                }
            }
            line = line_;
        }
        pos = next;

        // A line of a key the caller asks for, nearly every line, is known by
        // its start alone: its key is valid, and no segment key is asked for
        // in the header.
        Field<Value>* field = nullptr;
        std::size_t colon = View::npos;
        for (std::size_t f = 0; f < fieldCount; ++f) {
            const std::string_view known = fields[f].key;
            if (line.size() <= known.size() || line[known.size()] != CharT(':')) continue;
            std::size_t k = 0;
            while (k < known.size() &&
                   static_cast<std::make_unsigned_t<CharT>>(line[k]) == static_cast<unsigned char>(known[k])) {
                ++k;
            }
            if (k == known.size()) {
                field = &fields[f];
                colon = known.size();
                break;
            }
        }
        const View key = line.substr(0, colon == View::npos ? 0 : colon);
        const auto shownKey = [&](View shown) {
            if constexpr (sizeof(CharT) == 1) {
                std::u16string decoded;
                DecodeInto(shown, decoded);
                return QuotedText(decoded);
            } else {
                return QuotedText(shown);
            }
        };
        View otherKey;
        if constexpr (kBytes16) {
            // No key asked for: the rest of the line counts too (it is valid).
            if (field == nullptr && lineEnd - lineBegin > line.size()) {
                AssignUtf16Units(Data() + start_ + 2 * lineBegin, lineEnd - lineBegin, encoding_ == Encoding::kUtf16BE,
                                 line_);
                line = line_;
            }
        }
        if (field == nullptr) {
            // Keys are short: a plain loop finds the colon sooner than memchr.
            colon = 0;
            while (colon < line.size() && line[colon] != CharT(':')) ++colon;
            const ResultCode formCode = isHeader ? kHeaderLineForm : kSegmentLineForm;
            if (colon == line.size() || colon == 0) {
                return Fail(formCode, LinePrefix(lineNumber) + u"not of the form \"key: value\"");
            }
            otherKey = line.substr(0, colon);
            for (const CharT c : otherKey) {
                if (!IsKeyCharacter(c)) {
                    return Fail(formCode, LinePrefix(lineNumber) + shownKey(otherKey) +
                                              u" is not a key (keys use only a-z, 0-9 and -)");
                }
            }
            if (isHeader && IsSegmentKey(otherKey)) {
                return Fail(kHeaderSegmentKey, LinePrefix(lineNumber) + shownKey(otherKey) +
                                                   u" belongs to a segment; a blank line must end the header");
            }
        }
        std::size_t valueStart = colon + 1;
        if (valueStart < line.size() && line[valueStart] == CharT(' ')) ++valueStart;

        bool duplicate = false;
        if (field != nullptr) {
            duplicate = field->seen;
            field->seen = true;
            if constexpr (kBytes16) {
                if (!duplicate) *field->value = BytesOf(lineBegin + valueStart, lineEnd);
            } else {
                if (!duplicate) Assign(*field->value, line.substr(valueStart));
            }
        } else {
            if (!otherKeys) otherKeys.emplace();
            duplicate = !otherKeys->emplace(otherKey).second;
        }
        if (duplicate) {
            return Fail(isHeader ? kHeaderDuplicateKey : kSegmentDuplicateKey,
                        LinePrefix(lineNumber) + shownKey(field != nullptr ? key : otherKey) + u" appears twice");
        }
    }
    for (std::size_t f = 0; f < fieldCount; ++f) {
        if (!fields[f].seen) Clear(*fields[f].value);
    }
    parsedTo_ = {pos, lineNumber};
    return kSuccess;
}

// The kinds of lines parsed: the header and segments of UTF-8 documents as
// views, of UTF-16 documents as texts or (segments) as bytes.
template ResultCode QvrDocumentReader::ParseLines<char, std::string_view>(std::size_t, std::size_t, std::size_t,
                                                                         Field<std::string_view>*, std::size_t, bool);
template ResultCode QvrDocumentReader::ParseLines<char16_t, std::u16string>(std::size_t, std::size_t, std::size_t,
                                                                           Field<std::u16string>*, std::size_t, bool);
template ResultCode QvrDocumentReader::ParseLines<char16_t, Utf16Bytes>(std::size_t, std::size_t, std::size_t,
                                                                       Field<Utf16Bytes>*, std::size_t, bool);

}  // namespace morbanek
