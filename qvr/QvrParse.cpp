// Reading a QVR document's header and segments: the "key: value" lines of
// one block, parsed where they lie.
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

// Decodes text already known to be valid UTF-8.
void DecodeInto(std::string_view text, std::u16string& out) {
    out.clear();
    (void)AppendUtf16FromUtf8(reinterpret_cast<const std::uint8_t*>(text.data()), text.size(), out);
}

}  // namespace

template <class Value>
struct QvrDocumentReader::Field {
    std::string_view key;  // ASCII
    Value* value;
    bool seen = false;
};

template <class CharT, class Value>
ResultCode QvrDocumentReader::ParseLines(std::size_t begin, std::size_t end, std::size_t firstLine,
                                         Field<Value>* fields, std::size_t fieldCount, bool isHeader) {
    using View = std::basic_string_view<CharT>;
    // Made only for a block with keys of its own, which is rare.
    std::optional<std::unordered_set<std::basic_string<CharT>>> otherKeys;
    std::size_t lineNumber = firstLine;
    // The next invalid byte at or after the block: lines come in order.
    auto invalid = std::lower_bound(invalidUtf8_.begin(), invalidUtf8_.end(), begin);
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
            while (invalid != invalidUtf8_.end() && *invalid < pos) ++invalid;
            if (invalid != invalidUtf8_.end() && *invalid < contentEnd) {
                return Fail(isHeader ? kHeaderEncoding : kSegmentEncoding, EncodingError(lineNumber, start_ + *invalid));
            }
            line = View(text + pos, contentEnd - pos);
        } else {
            std::size_t contentEnd = 0;
            next = NextLine(pos, contentEnd);
            if (IsBlank(pos, contentEnd)) break;  // the blank line that ends a block
            line_.clear();
            const std::size_t bad = DecodeLine(pos, contentEnd, line_);
            if (bad != npos) return Fail(isHeader ? kHeaderEncoding : kSegmentEncoding, EncodingError(lineNumber, bad));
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
            if (!duplicate) Assign(*field->value, line.substr(valueStart));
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

ResultCode QvrDocumentReader::GetHeader(DocumentHeader& header) {
    if (!open_) return Fail(kNotOpen, u"no document is open");
    DocumentHeader parsed;
    if (encoding_ == Encoding::kUtf8) {
        std::string_view values[5];
        Field<std::string_view> fields[] = {{"source-language", &values[0]}, {"target-language", &values[1]},
                                            {"title", &values[2]},           {"created", &values[3]},
                                            {"creator", &values[4]}};
        const ResultCode code = ParseLines<char>(headerBegin_, headerEnd_, 2, fields, std::size(fields), true);
        if (code != kSuccess) return code;
        std::u16string* targets[] = {&parsed.SourceLanguage, &parsed.TargetLanguage, &parsed.Title, &parsed.Created,
                                     &parsed.Creator};
        for (std::size_t i = 0; i < std::size(values); ++i) DecodeInto(values[i], *targets[i]);
    } else {
        Field<std::u16string> fields[] = {{"source-language", &parsed.SourceLanguage},
                                          {"target-language", &parsed.TargetLanguage},
                                          {"title", &parsed.Title},
                                          {"created", &parsed.Created},
                                          {"creator", &parsed.Creator}};
        const ResultCode code = ParseLines<char16_t>(headerBegin_, headerEnd_, 2, fields, std::size(fields), true);
        if (code != kSuccess) return code;
    }
    parsed.SegmentCount = static_cast<std::int32_t>(blocks_->size());
    header = std::move(parsed);
    return Succeed();
}

bool QvrDocumentReader::HasUtf8Segments() const { return open_ && encoding_ == Encoding::kUtf8; }

// Parses block `index` of a UTF-8 document into views_.
ResultCode QvrDocumentReader::ParseSegmentUtf8(std::int32_t index) {
    const auto i = static_cast<std::size_t>(index) - 1;
    Field<std::string_view> fields[] = {{"source", &views_.SourceText},
                                        {"target", &views_.TargetText},
                                        {"status", &views_.Status},
                                        {"note", &views_.Note}};
    const BlockPlace block = BlockAt(i);
    const ResultCode code = ParseLines<char>(block.begin, UnitCount(), block.line, fields, std::size(fields), false);
    if (code != kSuccess) return code;
    BlockEndsAt(i, parsedTo_);
    if (!fields[0].seen) return Fail(kSegmentNoSource, LinePrefix(block.line) + u"no \"source\" line");
    return kSuccess;
}

ResultCode QvrDocumentReader::GetSegmentUtf8(std::int32_t index, SegmentView& view) {
    if (!open_) return Fail(kNotOpen, u"no document is open");
    if (encoding_ != Encoding::kUtf8) return Fail(kNotUtf8, u"the document is not UTF-8");
    if (index < 1 || static_cast<std::size_t>(index) > blocks_->size()) {
        return Fail(kIndexOutOfRange, u"segment " + DecimalText(index) + u" does not exist (the document has " +
                                          DecimalText(static_cast<std::int64_t>(blocks_->size())) + u")");
    }
    const ResultCode code = ParseSegmentUtf8(index);
    if (code != kSuccess) return code;
    view = views_;
    return Succeed();
}

ResultCode QvrDocumentReader::GetSegment(std::int32_t index, SegmentRecord& record) {
    if (!open_) return Fail(kNotOpen, u"no document is open");
    if (index < 1 || static_cast<std::size_t>(index) > blocks_->size()) {
        return Fail(kIndexOutOfRange, u"segment " + DecimalText(index) + u" does not exist (the document has " +
                                          DecimalText(static_cast<std::int64_t>(blocks_->size())) + u")");
    }
    if (encoding_ == Encoding::kUtf8) {
        const ResultCode code = ParseSegmentUtf8(index);
        if (code != kSuccess) return code;
        DecodeInto(views_.SourceText, scratch_.SourceText);
        DecodeInto(views_.TargetText, scratch_.TargetText);
        DecodeInto(views_.Status, scratch_.Status);
        DecodeInto(views_.Note, scratch_.Note);
    } else {
        const auto i = static_cast<std::size_t>(index) - 1;
        Field<std::u16string> fields[] = {{"source", &scratch_.SourceText},
                                          {"target", &scratch_.TargetText},
                                          {"status", &scratch_.Status},
                                          {"note", &scratch_.Note}};
        const BlockPlace block = BlockAt(i);
        const ResultCode code = ParseLines<char16_t>(block.begin, UnitCount(), block.line, fields, std::size(fields),
                                                     false);
        if (code != kSuccess) return code;
        BlockEndsAt(i, parsedTo_);
        if (!fields[0].seen) return Fail(kSegmentNoSource, LinePrefix(block.line) + u"no \"source\" line");
    }
    // Swapping hands the record the new texts and keeps its old buffers for
    // the next call, so a run of GetSegment calls allocates little.
    std::swap(record.SourceText, scratch_.SourceText);
    std::swap(record.TargetText, scratch_.TargetText);
    std::swap(record.Status, scratch_.Status);
    std::swap(record.Note, scratch_.Note);
    return Succeed();
}

}  // namespace morbanek
