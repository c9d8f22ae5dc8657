// Values from a returned XLIFF file that become QVR lines: a state, a
// target language, a target's characters. Whatever they hold, the merged
// document keeps its shape: the same segments, a header that reads, each
// line where it was with its own line end. A unit whose value cannot be a
// line is left out, a file whose target language cannot be is refused, and
// a document type that gives attributes defaults is refused before any
// element is read.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "formats/Formats.h"
#include "merge/MergeDocument.h"
#include "merge/MergeReport.h"
#include "merge/MergeTestSupport.h"
#include "merge/SegmentDecision.h"
#include "qvr/QvrDocumentReader.h"
#include "qvr/QvrEdits.h"
#include "support/TestSupport.h"

namespace morbanek {
namespace {

using Outcome = MergeResult::Outcome;

enum class Encoding { kUtf8, kUtf16LE, kUtf16BE };

std::string Encoded(const std::string& utf8, Encoding encoding) {
    if (encoding == Encoding::kUtf8) return utf8;
    return test::Utf16Bytes(utf8, encoding == Encoding::kUtf16BE, true);
}

// The fixture document tests/data/merge/attributes/doc.qvr as it reads.
const std::string kAttributeDocument =
    "QVR 1\nsource-language: en\ntitle: Values\n\nsource: One\ntarget: Eins\nstatus: draft\n\nsource: Two\n\n"
    "source: Three\n\nsource: Four\n";

const char* const kLineEnd = " holds a line break or a control character";

struct ValueCase {
    const char* name;
    const char* fixture;  // under tests/data/merge/attributes, merged into doc.qvr
    Encoding encoding;    // of the document, and of the merged document expected
    Outcome outcome;
    std::string expected;                   // merged: the merged document; refused: the message
    std::vector<std::string> leftOut = {};  // as MergeLeftOutEntries words them
    friend void PrintTo(const ValueCase& c, std::ostream* os) { *os << c.name; }
};

DocumentHeader HeaderOf(const std::string& bytes) {
    QvrDocumentReader reader;
    DocumentHeader header;
    EXPECT_EQ(reader.OpenBytes(std::vector<std::uint8_t>(bytes.begin(), bytes.end())), kSuccess)
        << test::U8(reader.Message());
    EXPECT_EQ(reader.GetHeader(header), kSuccess) << test::U8(reader.Message());
    return header;
}

class AttributeValues : public testing::TestWithParam<ValueCase> {};

TEST_P(AttributeValues, NeverChangeTheDocumentsShape) {
    const ValueCase& c = GetParam();
    ASSERT_EQ(test::ReadFixture("merge/attributes/doc.qvr"), kAttributeDocument);
    test::TempDir dir;
    const std::string document = Encoded(kAttributeDocument, c.encoding);
    const std::string xliff = test::ReadFixture(std::string("merge/attributes/") + c.fixture);
    test::WriteFile(dir.File("doc.qvr"), document);
    test::WriteFile(dir.File("doc.xlf"), xliff);
    MergeRequest request;
    request.xliff = test::U16(dir.File("doc.xlf"));
    test::RecordingView view;
    const MergeResult result = MergeDocument(request, view);
    EXPECT_EQ(result.outcome, c.outcome) << test::U8(result.message);
    std::vector<std::string> leftOut;
    for (const std::u16string& entry : MergeLeftOutEntries(result.leftOut)) leftOut.push_back(test::U8(entry));
    EXPECT_EQ(leftOut, c.leftOut);
    EXPECT_EQ(test::ReadFile(dir.File("doc.qvr")), document) << "the document changed";
    if (c.outcome != Outcome::kMerged) {
        EXPECT_EQ(test::U8(result.message), c.expected);
        EXPECT_EQ(dir.Entries(), (std::vector<std::string>{"doc.qvr", "doc.xlf"}));
        return;
    }
    const std::string merged = test::ReadFile(dir.File("doc.translated.qvr"));
    EXPECT_EQ(test::Diff(Encoded(c.expected, c.encoding), merged), "");
    // What a reader of the merged document sees: the same segments and
    // header, but for a target language the document did not have.
    const DocumentHeader before = HeaderOf(document), after = HeaderOf(merged);
    EXPECT_EQ(after.SegmentCount, before.SegmentCount);
    EXPECT_EQ(test::U8(after.SourceLanguage), test::U8(before.SourceLanguage));
    EXPECT_EQ(test::U8(after.Title), test::U8(before.Title));
    EXPECT_EQ(test::U8(after.Created), test::U8(before.Created));
    EXPECT_EQ(test::U8(after.Creator), test::U8(before.Creator));
}

INSTANTIATE_TEST_SUITE_P(
    Merge, AttributeValues,
    testing::Values(
        ValueCase{"StateWithLineBreaksIsLeftOut", "state-line-breaks.xlf", Encoding::kUtf8, Outcome::kMerged,
                  "QVR 1\nsource-language: en\ntitle: Values\n\nsource: One\ntarget: Eins\nstatus: draft\n\n"
                  "source: Two\ntarget: Zwei\nstatus: translated\n\nsource: Three\n\nsource: Four\n",
                  {std::string("segment 1: cannot be written in QVR: its state \"x\\x0a\\x0asource: injected\\x0atarget: "
                               "evil\"") + kLineEnd,
                   "segment 3: not in the XLIFF", "segment 4: not in the XLIFF"}},
        ValueCase{"StateWithLineBreaksInUtf16", "state-line-breaks.xlf", Encoding::kUtf16LE, Outcome::kMerged,
                  "QVR 1\nsource-language: en\ntitle: Values\n\nsource: One\ntarget: Eins\nstatus: draft\n\n"
                  "source: Two\ntarget: Zwei\nstatus: translated\n\nsource: Three\n\nsource: Four\n",
                  {std::string("segment 1: cannot be written in QVR: its state \"x\\x0a\\x0asource: injected\\x0atarget: "
                               "evil\"") + kLineEnd,
                   "segment 3: not in the XLIFF", "segment 4: not in the XLIFF"}},
        // A CR at the end would have become part of the line's end.
        ValueCase{"StateWithALineEndIsLeftOut", "state-line-ends.xlf", Encoding::kUtf8, Outcome::kMerged, kAttributeDocument,
                  {std::string("segment 1: cannot be written in QVR: its state \"translated\\x0d\"") + kLineEnd,
                   std::string("segment 2: cannot be written in QVR: its state \"\\x0d\\x0a\"") + kLineEnd,
                   std::string("segment 3: cannot be written in QVR: its state \"final\\x0a\"") + kLineEnd,
                   "segment 4: not in the XLIFF"}},
        ValueCase{"StateWithControlsOrSeparatorsIsLeftOut", "state-controls.xlf", Encoding::kUtf16BE, Outcome::kMerged,
                  kAttributeDocument,
                  {std::string("segment 1: cannot be written in QVR: its state \"needs\\x09review\"") + kLineEnd,
                   std::string("segment 2: cannot be written in QVR: its state \"a\\u0085b\"") + kLineEnd,
                   std::string("segment 3: cannot be written in QVR: its state \"a\\u2028b\\u2029\"") + kLineEnd,
                   std::string("segment 4: cannot be written in QVR: its state \"a\\x7f\\u009b31m\"") + kLineEnd}},
        // In a 1.2 file a state is read by the 1.2 table: an x-STATUS whose
        // decoded status cannot be a line is left out; a state outside the
        // table says nothing and keeps the status line as it is.
        ValueCase{"DecodedStatusWithLineBreaksIsLeftOut", "state-x-line-breaks.xlf", Encoding::kUtf8,
                  Outcome::kMerged,
                  "QVR 1\nsource-language: en\ntitle: Values\n\nsource: One\ntarget: Eins\nstatus: draft\n\n"
                  "source: Two\n\nsource: Three\ntarget: Drei\n\nsource: Four\n",
                  {std::string("segment 1: cannot be written in QVR: its state \"a\\x0a\\x0asource: injected\"") +
                       kLineEnd,
                   std::string("segment 2: cannot be written in QVR: its state \"translated\\x0d\"") + kLineEnd,
                   std::string("segment 4: cannot be written in QVR: its state \"a\\u0085b\"") + kLineEnd}},
        ValueCase{"TargetLanguageWithALineBreakIsRefused", "language-line-break.xlf", Encoding::kUtf8,
                  Outcome::kXliffRefused,
                  std::string("the XLIFF's target language \"de\\x0atitle: pwned\" cannot be written in QVR: it") +
                      kLineEnd},
        ValueCase{"TargetLanguageWithALineEndIsRefused", "language-line-end.xlf", Encoding::kUtf8,
                  Outcome::kXliffRefused,
                  std::string("the XLIFF's target language \"de\\x0d\" cannot be written in QVR: it") + kLineEnd},
        ValueCase{"TargetLanguageWithASeparatorIsRefused", "language-separator.xlf", Encoding::kUtf16LE,
                  Outcome::kXliffRefused,
                  std::string("the XLIFF's target language \"de\\u2028\" cannot be written in QVR: it") + kLineEnd},
        // Defaults of the internal subset would stand where the file shows
        // nothing; they are refused at their declaration.
        ValueCase{"StateDefaultOfTheDoctypeIsRefused", "state-from-dtd.xlf", Encoding::kUtf8, Outcome::kXliffRefused,
                  "line 3, column 31: the document declares a default for the attribute state of <target>; documents "
                  "that declare attribute defaults are not read"},
        ValueCase{"FixedTargetLanguageOfTheDoctypeIsRefused", "language-from-dtd.xlf", Encoding::kUtf8,
                  Outcome::kXliffRefused,
                  "line 3, column 46: the document declares a default for the attribute target-language of <file>; "
                  "documents that declare attribute defaults are not read"},
        ValueCase{"NamespaceDefaultOfTheDoctypeIsRefused", "namespace-from-dtd.xlf", Encoding::kUtf8,
                  Outcome::kXliffRefused,
                  "line 3, column 26: the document declares a default for the attribute xmlns of <g>; documents "
                  "that declare attribute defaults are not read"},
        ValueCase{"DeclarationsWithoutDefaultsAreRead", "declared-without-defaults.xlf", Encoding::kUtf8,
                  Outcome::kMerged,
                  "QVR 1\nsource-language: en\ntitle: Values\n\nsource: One\ntarget: Eins\nstatus: draft\n\n"
                  "source: Two\ntarget: Zwei\nstatus: translated\n\nsource: Three\n\nsource: Four\n",
                  {"segment 1: not in the XLIFF", "segment 3: not in the XLIFF", "segment 4: not in the XLIFF"}},
        // Text and native code keep TAB and write every other control
        // character, and the line and paragraph separators, as references;
        // an id, which stands in a tag as it is, cannot hold them.
        ValueCase{"TargetCharactersAsReferences", "target-characters.xlf", Encoding::kUtf8, Outcome::kMerged,
                  "QVR 1\nsource-language: en\ntitle: Values\ntarget-language: de-DE\n\nsource: One\ntarget: Eins\n"
                  "status: draft\n\nsource: Two\ntarget: a&#133;b&#8232;c&#8233;d&#127;e&#159;f\tg\th&#13;i&#10;j\n\n"
                  "source: Three\ntarget: x&#133;&#8232;\n\nsource: Four\n",
                  {"segment 1: not in the XLIFF",
                   "segment 4: cannot be written in QVR: the id of an inline element holds '>', a line break or a control "
                   "character, which QVR tags cannot hold"}},
        ValueCase{"TargetCharactersInUtf16", "target-characters.xlf", Encoding::kUtf16BE, Outcome::kMerged,
                  "QVR 1\nsource-language: en\ntitle: Values\ntarget-language: de-DE\n\nsource: One\ntarget: Eins\n"
                  "status: draft\n\nsource: Two\ntarget: a&#133;b&#8232;c&#8233;d&#127;e&#159;f\tg\th&#13;i&#10;j\n\n"
                  "source: Three\ntarget: x&#133;&#8232;\n\nsource: Four\n",
                  {"segment 1: not in the XLIFF",
                   "segment 4: cannot be written in QVR: the id of an inline element holds '>', a line break or a control "
                   "character, which QVR tags cannot hold"}}),
    test::CaseName());

// The last word before a text becomes a line, for what the XML parser
// never hands out but a caller could: a lone surrogate, which a UTF-16
// document would hold as it is and no longer read.
struct DecisionCase {
    const char* name;
    InlineContent target;
    std::optional<std::u16string> state;
    std::string leftOut;
    friend void PrintTo(const DecisionCase& c, std::ostream* os) { *os << c.name; }
};

class UnwritableDecisions : public testing::TestWithParam<DecisionCase> {};

// An editor of a document in `encoding` that has no document open: deciding
// asks it for lines only.
class EncodingEditor final : public DocumentEditor {
public:
    explicit EncodingEditor(QvrEncoding encoding) : encoding_(encoding) {}
    DocumentReader& Reader() override { return reader_; }
    std::u16string EditedPathFor(std::u16string_view) const override { return {}; }
    std::u16string DocumentNamedBy(std::u16string_view) const override { return {}; }
    std::string TargetLine(std::u16string_view markup) const override {
        return EncodedAs(encoding_, u"target: " + std::u16string(markup));
    }
    std::string StatusLine(std::u16string_view status) const override {
        return EncodedAs(encoding_, u"status: " + std::u16string(status));
    }
    void EditSegment(std::int32_t, std::optional<std::string>, std::optional<std::string>) override {}
    void SetTargetLanguage(std::u16string_view) override {}
    bool WriteTo(StagedFile&, OutputView&, const WriteProgress&) override { return false; }

private:
    QvrEncoding encoding_;
    QvrDocumentReader reader_;
};

TEST_P(UnwritableDecisions, LeaveTheSegmentOut) {
    const DecisionCase& c = GetParam();
    XliffUnit unit;
    unit.id = u"1";
    unit.hasId = true;
    unit.source = InlineContent{InlineNode{InlineNode::Kind::kText, {}, u"One", {}}};
    unit.target = c.target;
    unit.state = c.state;
    SegmentRecord record;
    record.SourceText = u"One";
    for (const QvrEncoding encoding : {QvrEncoding::kUtf8, QvrEncoding::kUtf16LE, QvrEncoding::kUtf16BE}) {
        const SegmentDecision decision = DecideSegment(1, unit, record, EncodingEditor(encoding));
        EXPECT_EQ(test::U8(decision.leftOut), c.leftOut);
        EXPECT_FALSE(decision.targetLine || decision.statusLine);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Merge, UnwritableDecisions,
    testing::Values(
        DecisionCase{"LoneSurrogateInNativeCode",
                     {InlineNode{InlineNode::Kind::kNativeCode, u"1", std::u16string{u'x', char16_t(0xD800)}, {}, NativeRole::kPlaceholder}},
                     std::nullopt, "cannot be written in QVR: its target holds a character a QVR line cannot hold"},
        DecisionCase{"LoneSurrogateInTheState",
                     {InlineNode{InlineNode::Kind::kText, {}, u"Eins", {}}},
                     std::u16string{u'a', char16_t(0xDC00)},
                     std::string("cannot be written in QVR: its state \"a\\udc00\"") + kLineEnd}),
    test::CaseName());

}  // namespace
}  // namespace morbanek
