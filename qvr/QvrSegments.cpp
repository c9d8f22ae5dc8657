// Reading a QVR document's header and segments, in the form each caller
// takes them: UTF-16 texts, or views of a UTF-8 or a UTF-16 document's bytes.
#include <cstddef>
#include <string_view>
#include <utility>

#include "qvr/BlockIndex.h"
#include "qvr/QvrDocumentReader.h"
#include "qvr/QvrReaderText.h"
#include "text/MessageText.h"

namespace morbanek {

using qvr::DecodeInto;
using qvr::LinePrefix;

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
        // values and targets must keep the order of fields: values[2] belongs to the title and is
        // decoded into parsed.Title. Nothing is decoded until the whole header has parsed.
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
    // Callers number segments from 1 and blocks count from 0, so segment 3 is block 2. The range
    // is not checked here: an index of 0 would wrap round to a huge block number, so
    // GetSegmentUtf8 and GetSegment check it first.
    const auto i = static_cast<std::size_t>(index) - 1;
    Field<std::string_view> fields[] = {{"source", &views_.SourceText},
                                        {"target", &views_.TargetText},
                                        {"status", &views_.Status},
                                        {"note", &views_.Note}};
    const BlockPlace block = BlockAt(i);
    // The end given is the end of the document, not of the block, so it is the parse that has to
    // stop where the block does.
    const ResultCode code = ParseLines<char>(block.begin, UnitCount(), block.line, fields, std::size(fields), false);
    if (code != kSuccess) return code;
    // Comes after a successful parse, since a failed one returns above, and before the check for a
    // source line, so a block without one has its end passed on too.
    BlockEndsAt(i, parsedTo_);
    // fields[0] is the "source" entry, so that entry has to stay first. The other three may be
    // missing without an error here.
    if (!fields[0].seen) return Fail(kSegmentNoSource, LinePrefix(block.line) + u"no \"source\" line");
    return kSuccess;
}

// The encoding is checked before the range, so a UTF-16 document gives kNotUtf8 whatever the
// index. `view` is assigned only after the parse has succeeded; a failure may change views_ but
// not the caller's view.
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

bool QvrDocumentReader::HasUtf16Segments() const { return open_ && encoding_ != Encoding::kUtf8; }

// begin and end are code unit positions counted after the byte order mark, while start_ counts
// bytes. With start_ at 2, units 10 to 14 start at byte 22 and give a length of 4 units, not 8
// bytes. Only right for a UTF-16 document, as it doubles the position.
Utf16Bytes QvrDocumentReader::BytesOf(std::size_t begin, std::size_t end) const {
    return {Data() + start_ + 2 * begin, end - begin, encoding_ == Encoding::kUtf16BE};
}

ResultCode QvrDocumentReader::GetSegmentUtf16(std::int32_t index, SegmentUtf16View& view) {
    if (!open_) return Fail(kNotOpen, u"no document is open");
    if (encoding_ == Encoding::kUtf8) return Fail(kNotUtf8, u"the document is not UTF-16");
    if (index < 1 || static_cast<std::size_t>(index) > blocks_->size()) {
        return Fail(kIndexOutOfRange, u"segment " + DecimalText(index) + u" does not exist (the document has " +
                                          DecimalText(static_cast<std::int64_t>(blocks_->size())) + u")");
    }
    const auto i = static_cast<std::size_t>(index) - 1;
    // The lines are char16_t as in GetSegment, but the Utf16Bytes fields ask for the place of each
    // text instead of a std::u16string copy.
    Field<Utf16Bytes> fields[] = {{"source", &views16_.SourceText},
                                  {"target", &views16_.TargetText},
                                  {"status", &views16_.Status},
                                  {"note", &views16_.Note}};
    const BlockPlace block = BlockAt(i);
    const ResultCode code = ParseLines<char16_t>(block.begin, UnitCount(), block.line, fields, std::size(fields), false);
    if (code != kSuccess) return code;
    BlockEndsAt(i, parsedTo_);
    if (!fields[0].seen) return Fail(kSegmentNoSource, LinePrefix(block.line) + u"no \"source\" line");
    view = views16_;
    return Succeed();
}

// Both branches put the texts in scratch_ and touch `record` only in the swaps at the end, so no
// failing return changes the record.
ResultCode QvrDocumentReader::GetSegment(std::int32_t index, SegmentRecord& record) {
    if (!open_) return Fail(kNotOpen, u"no document is open");
    if (index < 1 || static_cast<std::size_t>(index) > blocks_->size()) {
        return Fail(kIndexOutOfRange, u"segment " + DecimalText(index) + u" does not exist (the document has " +
                                          DecimalText(static_cast<std::int64_t>(blocks_->size())) + u")");
    }
    if (encoding_ == Encoding::kUtf8) {
        // Shares the parse with GetSegmentUtf8, so this call overwrites views_ as well.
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
