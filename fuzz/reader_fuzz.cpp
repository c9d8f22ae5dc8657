// Arbitrary bytes as a QVR document: QvrDocumentReader must agree with the
// plain model in QvrModel.h on every outcome and every text, and whatever it
// hands out holds no line end and, from UTF-8, no lone surrogate.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "qvr/QvrDocumentReader.h"
#include "support/FuzzSupport.h"
#include "support/QvrModel.h"
#include "text/MessageText.h"
#include "text/Unicode.h"

using namespace morbanek;
using namespace morbanek::fuzz;

namespace {

// The surrogate test applies only to UTF-8 input, so a lone surrogate in a text from a UTF-16
// document is not reported here. `field` is only the label that opens the failure text.
void CheckText(const std::u16string& text, bool fromUtf8, const char* field) {
    FUZZ_CHECK(text.find(u'\n') == std::u16string::npos, std::string(field) + " holds a LF: " + Hex(text));
    if (fromUtf8) FUZZ_CHECK(HasNoLoneSurrogate(text), std::string(field) + " holds a lone surrogate: " + Hex(text));
}

std::string Utf8(const std::u16string& text) { return morbanek::ToUtf8(text); }

// Holds the reader's last result against the model's. Call it straight after the reader call that
// gave `code`, because it asks the reader for its current message. Success must leave that message
// empty, even if the call before failed; a failure must have one, and its wording is checked only
// as far as the model can predict it.
void CheckMessage(const QvrDocumentReader& reader, ResultCode code, const ModelOutcome& expected, bool utf16,
                  const std::string& what) {
    FUZZ_CHECK(code == expected.code, what + ": code " + std::to_string(code) + ", the model says " +
                                     std::to_string(expected.code) + " (" + Utf8(reader.Message()) + ")");
    const std::u16string message = reader.Message();
    if (code == kSuccess) {
        FUZZ_CHECK(message.empty(), what + ": a message after success: " + Utf8(message));
        return;
    }
    FUZZ_CHECK(!message.empty(), what + ": failure " + std::to_string(code) + " without a message");
    // A line of 0 means the model ties the failure to no line, so any non-empty message will do.
    if (expected.line != 0) {
        std::u16string prefix = u"line " + DecimalText(static_cast<std::int64_t>(expected.line)) + u": ";
        if (code == QvrDocumentReader::kHeaderEncoding || code == QvrDocumentReader::kSegmentEncoding) {
            prefix += utf16 ? u"not valid UTF-16 at byte " : u"not valid UTF-8 at byte ";
            prefix += DecimalText(static_cast<std::int64_t>(expected.badByte));
            FUZZ_CHECK(message == prefix, what + ": message \"" + Utf8(message) + "\", expected \"" + Utf8(prefix) + "\"");
        } else {
            // A message shorter than the prefix compares unequal, so it fails here as well.
            FUZZ_CHECK(message.compare(0, prefix.size(), prefix) == 0,
                  what + ": message \"" + Utf8(message) + "\" does not start with \"" + Utf8(prefix) + "\"");
        }
    }
}

// No field is empty, so one that a failing call clears shows up just like one that it overwrites.
SegmentRecord Sentinel() { return {u"stale source", u"stale target", u"stale status", u"stale note"}; }

// A field added to SegmentRecord has to be added here and in Sentinel, or a failed call could
// change it unnoticed.
bool Same(const SegmentRecord& a, const SegmentRecord& b) {
    return a.SourceText == b.SourceText && a.TargetText == b.TargetText && a.Status == b.Status && a.Note == b.Note;
}

}  // namespace

// Takes one reader through its states in order: not open, opened, header read, segments read. The
// model's outcome for each stage decides what must hold; a failed open ends the run early, a
// failed header does not.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QvrModel model = BuildQvrModel(data, size);
    const bool fromUtf8 = !model.utf16;

    QvrDocumentReader reader;
    DocumentHeader header;
    // The same `header` goes into both GetHeader calls, so this mark also shows whether the later
    // one writes anything before it fails.
    header.Title = u"stale";
    FUZZ_CHECK(reader.GetHeader(header) == QvrDocumentReader::kNotOpen, "GetHeader before Open did not fail");
    FUZZ_CHECK(header.Title == u"stale", "a failed GetHeader changed the header");

    // The empty input reaches OpenBytes with a vector that owns no storage.
    const ResultCode opened = reader.OpenBytes(std::vector<std::uint8_t>(data, data + size));
    CheckMessage(reader, opened, model.open, model.utf16, "OpenBytes");
    if (opened != kSuccess) {
        SegmentRecord record = Sentinel();
        FUZZ_CHECK(reader.GetSegment(1, record) == QvrDocumentReader::kNotOpen, "GetSegment after a failed Open");
        FUZZ_CHECK(Same(record, Sentinel()), "GetSegment after a failed Open changed the record");
        return 0;
    }

    const ResultCode headerCode = reader.GetHeader(header);
    CheckMessage(reader, headerCode, model.header, model.utf16, "GetHeader");
    if (headerCode != kSuccess) {
        FUZZ_CHECK(header.Title == u"stale", "a failed GetHeader changed the header");
    } else {
        const DocumentHeader& m = model.fields;
        FUZZ_CHECK(header.SourceLanguage == m.SourceLanguage, "SourceLanguage differs: " + Hex(header.SourceLanguage));
        FUZZ_CHECK(header.TargetLanguage == m.TargetLanguage, "TargetLanguage differs: " + Hex(header.TargetLanguage));
        FUZZ_CHECK(header.Title == m.Title, "Title differs: " + Hex(header.Title));
        FUZZ_CHECK(header.Created == m.Created, "Created differs: " + Hex(header.Created));
        FUZZ_CHECK(header.Creator == m.Creator, "Creator differs: " + Hex(header.Creator));
        // Equality with the model would not reveal a mistake that both share, so these properties
        // are tested on the reader's texts themselves.
        for (const auto* text : {&header.SourceLanguage, &header.TargetLanguage, &header.Title, &header.Created,
                                 &header.Creator}) {
            CheckText(*text, fromUtf8, "a header field");
        }
    }
    // Segments do not depend on the header being readable.
    const auto count = static_cast<std::int32_t>(model.segments.size());
    // After a failed GetHeader the count was never filled in, so it is compared only on success.
    FUZZ_CHECK(headerCode != kSuccess || header.SegmentCount == count,
          "SegmentCount " + std::to_string(header.SegmentCount) + ", the model counts " + std::to_string(count));

    // One record for the whole pass, as the conversion keeps it, so a
    // segment that lacks a field must still clear what the last one left.
    SegmentRecord record = Sentinel();
    // Indices start at 1. With 3 segments this tries 0, -1 and 4; with none, `count + 1` is 1,
    // which must fail too.
    for (const std::int32_t outside : {0, -1, count + 1}) {
        FUZZ_CHECK(reader.GetSegment(outside, record) == QvrDocumentReader::kIndexOutOfRange,
              "GetSegment(" + std::to_string(outside) + ") did not fail");
        FUZZ_CHECK(!reader.Message().empty(), "an index out of range without a message");
        FUZZ_CHECK(Same(record, Sentinel()), "an index out of range changed the record");
    }
    // Forwards, then backwards: a segment's outcome must not depend on what
    // was read before it.
    for (int pass = 0; pass < 2; ++pass) {
        for (std::int32_t k = 0; k < count; ++k) {
            // With 3 segments the passes read 1, 2, 3 and then 3, 2, 1, so the last one is also
            // read twice in a row.
            const std::int32_t index = pass == 0 ? k + 1 : count - k;
            const ModelSegment& expected = model.segments[static_cast<std::size_t>(index) - 1];
            // By now the record may hold the texts of an earlier segment, so a failing call is
            // measured against this copy and not against Sentinel().
            const SegmentRecord before = record;
            const ResultCode code = reader.GetSegment(index, record);
            const std::string what = "GetSegment(" + std::to_string(index) + ")";
            CheckMessage(reader, code, expected.outcome, model.utf16, what);
            if (code != kSuccess && reader.HasUtf8Segments()) {
                // Kept before the second call, which sets the reader's message anew; both ways of
                // reading must fail with the same code and the same words.
                const std::u16string message = reader.Message();
                SegmentView view{"stale", "stale", "stale", "stale"};
                FUZZ_CHECK(reader.GetSegmentUtf8(index, view) == code && reader.Message() == message,
                           what + ": GetSegmentUtf8 fails otherwise");
                FUZZ_CHECK(view.SourceText == "stale", what + ": a failed GetSegmentUtf8 changed the view");
            }
            if (code != kSuccess) {
                FUZZ_CHECK(Same(record, before), what + " failed but changed the record");
                continue;
            }
            if (reader.HasUtf8Segments()) {
                // The views of the UTF-8 path say the same as the decoded texts.
                SegmentView view;
                FUZZ_CHECK(reader.GetSegmentUtf8(index, view) == kSuccess, what + ": GetSegmentUtf8 failed");
                // `record` still holds what GetSegment gave for this index, so the views are
                // widened to UTF-16 and compared field by field.
                FUZZ_CHECK(FromUtf8Lossy(view.SourceText) == record.SourceText &&
                               FromUtf8Lossy(view.TargetText) == record.TargetText &&
                               FromUtf8Lossy(view.Status) == record.Status && FromUtf8Lossy(view.Note) == record.Note,
                           what + ": the views differ from the texts");
            }
            // CheckMessage has already matched the codes, so the model's outcome is a success too
            // and its record is the one to expect.
            FUZZ_CHECK(record.SourceText == expected.record.SourceText, what + ": SourceText " + Hex(record.SourceText));
            FUZZ_CHECK(record.TargetText == expected.record.TargetText, what + ": TargetText " + Hex(record.TargetText));
            FUZZ_CHECK(record.Status == expected.record.Status, what + ": Status " + Hex(record.Status));
            FUZZ_CHECK(record.Note == expected.record.Note, what + ": Note " + Hex(record.Note));
            for (const auto* text : {&record.SourceText, &record.TargetText, &record.Status, &record.Note}) {
                CheckText(*text, fromUtf8, "a segment field");
            }
        }
    }
    return 0;
}
