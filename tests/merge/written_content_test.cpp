// The byte comparison against the inline model it stands in for: a unit
// whose source or target is what the conversion wrote, byte for byte, is
// decided as the model decides it, and the bytes are recognised, against
// the document's texts in UTF-16 and as a UTF-8 document's bytes.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "merge/MergeTestSupport.h"
#include "merge/SegmentDecision.h"
#include "merge/WrittenContent.h"
#include "support/TestSupport.h"
#include "text/Unicode.h"
#include "xliff/InlineTags.h"
#include "xliff/XliffReader.h"

namespace morbanek {
namespace {

// The decision takes an editor for the wording of target and status lines, so only those two give
// real text. Reader() throws, so a decision that went to the document instead of the record it was
// given would fail the test.
class LineEditor final : public DocumentEditor {
public:
    DocumentReader& Reader() override { throw std::logic_error("not read"); }
    std::u16string EditedPathFor(std::u16string_view) const override { return {}; }
    std::u16string DocumentNamedBy(std::u16string_view) const override { return {}; }
    std::string TargetLine(std::u16string_view markup) const override { return "target: " + ToUtf8(markup); }
    std::string StatusLine(std::u16string_view status) const override { return "status: " + ToUtf8(status); }
    void EditSegment(std::int32_t, std::optional<std::string>, std::optional<std::string>) override {}
    void SetTargetLanguage(std::u16string_view) override {}
    bool WriteTo(StagedFile&, OutputView&, const WriteProgress&) override { return false; }
};

// Fills in the unit's XML where a case leaves it empty. The bytes come from AppendInlineTags
// itself, so these cases follow the conversion if its output changes.
std::string Written(std::u16string_view markup) {
    std::u16string out;
    TagScratch scratch;
    AppendInlineTags(markup, out, scratch);
    return ToUtf8(out);
}

// The word (same) marks a line the decision left unset, which keeps it apart from a line that is
// set but has nothing after its prefix.
std::string ShowDecision(const SegmentDecision& d) {
    return "left out: \"" + ToUtf8(d.leftOut) + "\" target: " + (d.targetLine ? *d.targetLine : "(same)") +
           " status: " + (d.statusLine ? *d.statusLine : "(same)");
}

struct WrittenCase {
    const char* name;
    std::u16string source;     // the document's
    std::u16string target;     // the document's
    std::string unitSource;    // XML, or empty for what the conversion writes for `source`
    std::string unitTarget;    // XML, or empty for what the conversion writes for `target`
    std::string attributes;    // of the unit's start tag
    // Expected of the UTF-16 and the UTF-8 comparison alike. It concerns the source alone; the
    // target has no such check of its own.
    bool sourceRecognised;     // by its bytes
    friend void PrintTo(const WrittenCase& c, std::ostream* os) { *os << c.name; }
};

class DecidedByBytes : public testing::TestWithParam<WrittenCase> {};

// Decides one unit three ways and expects one answer: from its bytes with a UTF-16 record, from
// its bytes with UTF-8 views, and from the inline nodes once the bytes are removed.
TEST_P(DecidedByBytes, AsTheInlineModelDecides) {
    const WrittenCase& c = GetParam();
    const std::string source = c.unitSource.empty() ? Written(c.source) : c.unitSource;
    const std::string target = c.unitTarget.empty() ? Written(c.target) : c.unitTarget;
    // The namespace is declared on the root alone, as a default declaration further in would leave
    // sourceXml unset. The target's state, final, differs from the record's draft status below, so
    // the decision has a status to weigh.
    const std::string xliff = "<xliff version=\"1.1\" xmlns=\"urn:oasis:names:tc:xliff:document:1.1\"><file><body>"
                              "<trans-unit id=\"1\"" + c.attributes + "><source>" + source +
                              "</source>\n<target state=\"final\">" + target + "</target></trans-unit></body></file></xliff>";
    test::RecordingHandler handler;
    ASSERT_TRUE(ReadXliffBytes(xliff, handler).Ok());
    ASSERT_EQ(handler.units.size(), 1u);
    TranslatedUnit unit = handler.units[0];
    ASSERT_TRUE(unit.sourceXml && unit.targetXml);
    EXPECT_EQ(*unit.sourceXml, source);
    EXPECT_EQ(*unit.targetXml, target);
    SegmentRecord record;
    record.SourceText = c.source;
    record.TargetText = c.target;
    record.Status = u"draft";
    EXPECT_EQ(WrittenByConversion(*unit.sourceXml, c.source), c.sourceRecognised);
    const LineEditor editor;
    const std::string byBytes = ShowDecision(DecideSegment(1, unit, record, editor));
    // The same from a UTF-8 document's bytes, compared as they stand.
    const std::string source8 = ToUtf8(c.source);
    const std::string target8 = ToUtf8(c.target);
    EXPECT_EQ(WrittenByConversionUtf8(*unit.sourceXml, source8), c.sourceRecognised);
    // Starts empty rather than as a copy of record, so the document's texts can reach this
    // decision only through the views.
    SegmentRecord scratch;
    EXPECT_EQ(ShowDecision(DecideSegmentUtf8(1, unit, SegmentView{source8, target8, "draft", ""}, scratch, editor)), byBytes);
    // From here the unit has only its inline nodes. Clearing the bytes any earlier would leave the
    // decisions above nothing to compare by bytes, and the last check would set the model against
    // itself.
    unit.sourceXml.reset();
    unit.targetXml.reset();
    EXPECT_EQ(byBytes, ShowDecision(DecideSegment(1, unit, record, editor)));
}

// Three rows expect an unrecognised source: one re-indented, one without its tags, and one with
// raw line breaks where the document's text has references. MendedMarkup sends a bare ampersand, a
// control character and an unclosed tag through the conversion.
INSTANTIATE_TEST_SUITE_P(
    Units, DecidedByBytes,
    testing::Values(
        WrittenCase{"Unchanged", u"Press <b>OK</b> now.", u"Dr\u00fccken <b>OK</b>.", "", "", "", true},
        WrittenCase{"TargetChanged", u"Press <b>OK</b> now.", u"Dr\u00fccken", "", "Neu <g id=\"b\">OK</g>", "", true},
        WrittenCase{"NoTarget", u"One", u"", "", "", "", true},
        WrittenCase{"BlankTarget", u"One", u"&#32; ", "", "", "", true},
        WrittenCase{"BlankTargetPreserved", u"One", u" ", "", "", " xml:space=\"preserve\"", true},
        WrittenCase{"MendedMarkup", u"a & b < c\u0001 <br/>&#13;", u"x & <i>y", "", "", "", true},
        WrittenCase{"EveryTagKind", u"<b>x</b><br/></i><u>\U0001F600", u"<br/>", "", "", "", true},
        WrittenCase{"SourceReindented", u"Press <b>OK</b> now.", u"x", "Press\n  <g id=\"b\">OK</g>\n  now.", "",
                    "", false},
        WrittenCase{"SourceDiffers", u"Press <b>OK</b> now.", u"x", "Press OK now.", "", "", false},
        WrittenCase{"TargetLaidOutBesideAPlainSource", u"One", u"Eins",
                    "", "\n      <g id=\"b\">Eins</g>\n    ", " xml:space=\"preserve\"", true},
        WrittenCase{"SourceLaidOutAsItsOwn", u"a&#10;   <b>x</b>&#10;   ", u"a<b>x</b>", "a\n   <g id=\"b\">x</g>\n   ",
                    "", "", false},
        WrittenCase{"StateTheSame", u"One", u"Eins", "", "", "", true}),
    test::CaseName());

// A default namespace declared again inside the root can make the same
// bytes other elements: such contents are not known by their bytes.
TEST(DecidedByBytesAlone, ADefaultNamespaceInsideTheRootHidesTheBytes) {
    // The root declares no namespace, so the empty declaration on body changes no element's name,
    // yet the bytes are withheld. What counts is that the declaration is there, not its effect.
    test::RecordingHandler handler;
    ASSERT_TRUE(ReadXliffBytes("<xliff version=\"1.1\"><file><body xmlns=\"\"><trans-unit id=\"1\"><source>a"
                               "</source></trans-unit></body></file></xliff>",
                               handler)
                    .Ok());
    ASSERT_EQ(handler.units.size(), 1u);
    EXPECT_FALSE(handler.units[0].sourceXml.has_value());
}

// The declaration sits on a group around the first unit only. The second unit follows the group's
// end, so the reader has to lift the restriction when that element closes, not keep it for the
// rest of the file.
TEST(DecidedByBytesAlone, BytesAreKnownAgainOnceThatNamespaceEnds) {
    test::RecordingHandler handler;
    ASSERT_TRUE(ReadXliffBytes("<xliff version=\"1.1\"><file><body><group xmlns=\"\"><trans-unit id=\"1\"><source>a"
                               "</source></trans-unit></group><trans-unit id=\"2\"><source>b</source></trans-unit>"
                               "</body></file></xliff>",
                               handler)
                    .Ok());
    ASSERT_EQ(handler.units.size(), 2u);
    EXPECT_FALSE(handler.units[0].sourceXml.has_value());
    EXPECT_EQ(handler.units[1].sourceXml, std::optional<std::string>("b"));
}

// With id declared as NMTOKEN, XML's attribute normalisation trims the blanks, so the id written
// with one on each side reads as plain b. Without the declaration the same bytes would give
// another id, so bytes alone do not settle the content.
TEST(DecidedByBytesAlone, ADocumentTypeHidesTheBytes) {
    test::RecordingHandler handler;
    ASSERT_TRUE(ReadXliffBytes("<!DOCTYPE xliff [<!ATTLIST g id NMTOKEN #IMPLIED>]><xliff version=\"1.1\"><file><body>"
                               "<trans-unit id=\"1\"><source><g id=\" b \">a</g></source></trans-unit></body></file>"
                               "</xliff>",
                               handler)
                    .Ok());
    ASSERT_EQ(handler.units.size(), 1u);
    EXPECT_FALSE(handler.units[0].sourceXml.has_value());
}

}  // namespace
}  // namespace morbanek
