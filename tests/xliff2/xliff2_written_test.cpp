// Knowing a content of an XLIFF 2 file by its bytes (Xliff2Written.h)
// against the inline model it stands in for: a unit whose bytes the rule
// recognises is decided as the model decides it, and a whole merge with the
// bytes gives the bytes and the report of one without them, for units as
// the writer wrote them and as tools change them (targets, codes, data,
// ignorables, several segments, namespaces, xml:space).
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "conversion/modMorbanek.h"
#include "formats/Formats.h"
#include "merge/MergeDocument.h"
#include "merge/MergeTestSupport.h"
#include "merge/RoundTrip.h"
#include "merge/SegmentDecision.h"
#include "qvr/QvrDocumentEditor.h"
#include "qvr/QvrDocumentReader.h"
#include "support/TestSupport.h"
#include "text/Unicode.h"
#include "xliff/SplitRead.h"
#include "xliff2/Xliff2Reader.h"
#include "xliff2/Xliff2Split.h"
#include "xliff2/Xliff2Writer.h"

namespace morbanek {
namespace {

// Stands in for a document's editor where only the text of the lines matters. TargetLine and
// StatusLine give lines that can be compared, and the methods that would change or write a
// document do nothing.
class Xliff2LineEditor final : public DocumentEditor {
public:
    // DecideSegment is handed the record and must not go back to the document. If it did, the
    // exception would fail the test instead of letting it compare something unintended.
    DocumentReader& Reader() override { throw std::logic_error("not read"); }
    std::u16string EditedPathFor(std::u16string_view) const override { return {}; }
    std::u16string DocumentNamedBy(std::u16string_view) const override { return {}; }
    std::string TargetLine(std::u16string_view markup) const override { return "target: " + ToUtf8(markup); }
    std::string StatusLine(std::u16string_view status) const override { return "status: " + ToUtf8(status); }
    void EditSegment(std::int32_t, std::optional<std::string>, std::optional<std::string>) override {}
    void SetTargetLanguage(std::u16string_view) override {}
    bool WriteTo(StagedFile&, OutputView&, const WriteProgress&) override { return false; }
};

class Lines final : public LineSink {
public:
    void WriteLine(std::int32_t level, std::u16string_view text) override {
        bytes += std::string(static_cast<std::size_t>(level), ' ') + ToUtf8(text) + "\r\n";
    }
    std::string bytes;
};

// The 2.0 file the writer makes of one segment.
std::string WrittenFile(std::u16string_view source, std::u16string_view target, std::u16string_view status) {
    const xliff2::Xliff2Writer writer(xliff2::Xliff2Version::k20);
    Lines file;
    DocumentHeader header;
    header.SourceLanguage = u"en";
    writer.WriteOpening(file, u"doc.qvr", header);
    std::vector<std::size_t> ends;
    // The unit is appended to the same string the sink fills, so it lands right behind the opening
    // lines. Opening, unit and closing must therefore be called in this order.
    UnitLines lines{file.bytes, nullptr, ends};
    // The unit has number 1, which becomes the id="1" that several edits search for. The empty
    // last text means that it has no note.
    writer.AppendUnit(1, UnitTexts<char16_t>{source, target, status, u""}, lines);
    writer.WriteClosingAfter(file, 1);
    return file.bytes;
}

std::string Replaced(std::string text, const std::string& from, const std::string& to) {
    // The search goes on behind what was put in, so a replacement that holds the searched text is
    // not found again: "</target>" becoming " [de]</target>" would otherwise never end. For the
    // same reason `from` must not be empty, since an empty text is found at every position.
    for (std::size_t at = 0; (at = text.find(from, at)) != std::string::npos; at += to.size()) {
        text.replace(at, from.size(), to);
    }
    return text;
}

// The unit without what lets the merge know it by its bytes.
TranslatedUnit Xliff2PlainUnit(TranslatedUnit unit) {
    unit.sourceXml.reset();
    unit.targetXml.reset();
    // With no rule to ask, the unit can only be decided through the inline model. The unit was
    // taken by value, so a caller that passes a copy keeps its own with the bytes.
    unit.writtenRule = nullptr;
    unit.codeData.clear();
    return unit;
}

// Puts the whole decision into one string, so that a single comparison covers all of it and a
// failure shows all of it. A line that is not to change reads "(same)", which keeps it apart from
// a line that is set but empty.
std::string ShowXliff2Decision(const SegmentDecision& d) {
    return "left out: \"" + ToUtf8(d.leftOut) + "\" target: " + (d.targetLine ? *d.targetLine : "(same)") +
           " status: " + (d.statusLine ? *d.statusLine : "(same)") + " remark: \"" + ToUtf8(d.remark) + "\"";
}

// Source and target are asked about separately, because a tool often changes the target and leaves
// the source as written. The source may then still be known by its bytes.
enum class Known { kNeither, kSource, kTarget, kBoth };

struct Xliff2WrittenCase {
    const char* name;
    std::u16string source;  // the document's
    std::u16string target;  // the document's
    // Each edit works on the result of the one before and replaces every occurrence.
    // DataInAnotherOrder needs this: it swaps d1 and d2 by way of dX, since two direct
    // replacements would give both the same id.
    std::vector<std::pair<std::string, std::string>> edits;  // made to the written file, in order
    Known known;            // what the rule recognises
    friend void PrintTo(const Xliff2WrittenCase& c, std::ostream* os) { *os << c.name; }
};

class Xliff2Written : public testing::TestWithParam<Xliff2WrittenCase> {};

TEST_P(Xliff2Written, DecidesAsTheInlineModel) {
    const Xliff2WrittenCase& c = GetParam();
    std::string xliff = WrittenFile(c.source, c.target, u"draft");
    for (const auto& [from, to] : c.edits) {
        // An edit that finds nothing would leave the file as written, and the case would pass or
        // fail for the wrong reason. This stops the test as soon as the writer's output no longer
        // holds the expected text.
        ASSERT_NE(xliff.find(from), std::string::npos) << from << "\n" << xliff;
        xliff = Replaced(xliff, from, to);
    }
    SCOPED_TRACE(xliff);
    test::RecordingHandler handler;
    ASSERT_TRUE(ReadXliff2Bytes(xliff, handler).Ok());
    ASSERT_EQ(handler.units.size(), 1u);
    const TranslatedUnit& unit = handler.units[0];
    ASSERT_NE(unit.writtenRule, nullptr);
    // The flag chooses the content, false for the source and true for the target. Both document
    // texts are passed each time, because the data ids run through the tags of both: whether the
    // target's codes are as written depends on the source as well.
    const bool source = unit.writtenRule->Written(unit, false, c.source, c.target);
    const bool target = unit.writtenRule->Written(unit, true, c.source, c.target);
    // Holds the rule to exactly what the case names. Recognising less would still give right
    // decisions, only by the longer way, and the comparison of decisions below would not notice
    // it.
    EXPECT_EQ(source, c.known == Known::kSource || c.known == Known::kBoth);
    EXPECT_EQ(target, c.known == Known::kTarget || c.known == Known::kBoth);
    SegmentRecord record;
    record.SourceText = c.source;
    record.TargetText = c.target;
    record.Status = u"draft";
    const Xliff2LineEditor editor;
    // The same unit is decided with and without its bytes, and the two must agree whatever the
    // rule recognised. A rule that took a changed content for the written one would show here as a
    // change left unreported.
    EXPECT_EQ(ShowXliff2Decision(DecideSegment(1, unit, record, editor)), ShowXliff2Decision(DecideSegment(1, Xliff2PlainUnit(unit), record, editor)));
}

// The edits below rely on how this text is written: <b> and </b> become the pc with id 1 and the
// data d1 and d2, and <br/> the ph with id 2 and the data d3. The target uses the same tags and so
// shares these data. Changing the tags here means changing the edits as well.
const std::u16string kSource = u"Press <b>OK</b> now.<br/>";
const std::u16string kTarget = u"Dr\u00fccken Sie <b>OK</b>.<br/>";

// The pairs of similar cases show where the rule draws its line. Data added as d4 follow d3 and
// change nothing, while d9 leaves a gap and neither content is known. The default namespace
// declared again matters to a unit with codes, but not to one of text alone. "&gt;" written as ">"
// in the data is still the same tag, while a line break laid out inside the source makes only the
// source unknown.
INSTANTIATE_TEST_SUITE_P(
    Units, Xliff2Written,
    testing::Values(
        Xliff2WrittenCase{"Untouched", kSource, kTarget, {}, Known::kBoth},
        Xliff2WrittenCase{"TargetChanged", kSource, kTarget, {{"</target>", " [de]</target>"}}, Known::kSource},
        Xliff2WrittenCase{"NoTarget", kSource, u"", {}, Known::kSource},
        Xliff2WrittenCase{"TargetAdded", kSource, u"",
                    {{"</source>", "</source><target><pc id=\"1\" dataRefStart=\"d1\" dataRefEnd=\"d2\">x</pc></target>"}},
                    Known::kSource},
        Xliff2WrittenCase{"TextAlone", u"One & two", u"Eins & zwei", {}, Known::kBoth},
        Xliff2WrittenCase{"TextAloneBesideTheTargetsTag", u"One", u"<b>Eins</b>", {}, Known::kBoth},
        Xliff2WrittenCase{"EveryTagKind", u"<b>x</b><br/></i><u>\U0001F600 <a href=\"#\">y</a>", u"<br/><u>z", {},
                    Known::kBoth},
        // A tag's character XML cannot hold reads back mended: not the tag.
        Xliff2WrittenCase{"MendedMarkup", u"a & b < c\u0001 <br/>&#13;", u"x & <i>y", {}, Known::kNeither},
        Xliff2WrittenCase{"MendedText", u"a & b\u0001 <br/>&#13;", u"x\u0002 & <i>y", {}, Known::kBoth},
        Xliff2WrittenCase{"RepeatedTags", u"<b>1</b> <b>2</b> <br/><br/>", u"<b>2</b><br/> <b>1</b>", {}, Known::kBoth},
        Xliff2WrittenCase{"BlanksPreserved", u"a  <b>x</b>\t", u"b  <b>y</b>", {}, Known::kBoth},
        Xliff2WrittenCase{"PreserveDropped", u"a  <b>x</b>\t", u"b  <b>y</b>", {{" xml:space=\"preserve\"", ""}},
                    Known::kBoth},
        Xliff2WrittenCase{"PreserveAdded", kSource, kTarget, {{"<unit id=\"1\">", "<unit id=\"1\" xml:space=\"preserve\">"}},
                    Known::kBoth},
        // A code names its tag by its data: other data, another tag.
        Xliff2WrittenCase{"DataChanged", kSource, kTarget, {{">&lt;b&gt;<", ">&lt;i&gt;<"}}, Known::kNeither},
        Xliff2WrittenCase{"TargetsDataChanged", kSource, u"<i>x</i>", {{">&lt;i&gt;<", ">&lt;u&gt;<"}}, Known::kSource},
        Xliff2WrittenCase{"DataWrittenOtherwise", kSource, kTarget, {{"&gt;</data>", "></data>"}}, Known::kBoth},
        Xliff2WrittenCase{"DataOfOtherIds", kSource, kTarget, {{"\"d1\"", "\"x1\""}}, Known::kNeither},
        Xliff2WrittenCase{"DataInAnotherOrder", kSource, kTarget,
                    {{"\"d1\"", "\"dX\""}, {"\"d2\"", "\"d1\""}, {"\"dX\"", "\"d2\""}}, Known::kNeither},
        Xliff2WrittenCase{"DataAdded", kSource, kTarget,
                    {{"</originalData>", "<data id=\"d4\">&lt;s&gt;</data></originalData>"}}, Known::kBoth},
        Xliff2WrittenCase{"DataAddedOutOfTurn", kSource, kTarget,
                    {{"</originalData>", "<data id=\"d9\">&lt;s&gt;</data></originalData>"}}, Known::kNeither},
        Xliff2WrittenCase{"NoOriginalData",
                    kSource,
                    kTarget,
                    {{"<originalData>", "<!--"}, {"</originalData>", "-->"}},
                    Known::kNeither},
        Xliff2WrittenCase{"TargetsCodeOfAnotherTag", kSource, kTarget,
                    {{"</pc>.<ph id=\"2\" type=\"fmt\" subType=\"xlf:lb\" dataRef=\"d3\"",
                      "</pc>.<ph id=\"2\" type=\"fmt\" subType=\"xlf:lb\" dataRef=\"d1\""}},
                    Known::kSource},
        Xliff2WrittenCase{"SourceLaidOut", kSource, kTarget, {{"<source>Press <pc", "<source>Press\n      <pc"}},
                    Known::kTarget},
        Xliff2WrittenCase{"Ignorable", kSource, kTarget,
                    {{"</segment>", "</segment><ignorable><source> </source></ignorable>"}}, Known::kNeither},
        Xliff2WrittenCase{"IgnorableWithText", kSource, kTarget,
                    {{"</segment>", "</segment><ignorable><source>x</source></ignorable>"}}, Known::kNeither},
        Xliff2WrittenCase{"SecondSegment", kSource, kTarget,
                    {{"</segment>", "</segment><segment><source>x</source><target>y</target></segment>"}},
                    Known::kNeither},
        Xliff2WrittenCase{"EmptySecondSegment", kSource, kTarget,
                    {{"</segment>", "</segment><segment><source/><target/></segment>"}}, Known::kNeither},
        Xliff2WrittenCase{"DefaultNamespaceRedeclared", kSource, kTarget,
                    {{"<unit id=\"1\">", "<unit xmlns=\"urn:oasis:names:tc:xliff:document:2.0\" id=\"1\">"}},
                    Known::kNeither},
        Xliff2WrittenCase{"DefaultNamespaceRedeclaredTextAlone", u"One", u"Eins",
                    {{"<unit id=\"1\">", "<unit xmlns=\"urn:oasis:names:tc:xliff:document:2.0\" id=\"1\">"}},
                    Known::kBoth},
        Xliff2WrittenCase{"TagHoldsWhatXmlCannot", u"<a title=\"\u0001\">x</a>", u"<a title=\"\u0001\">y</a>", {},
                    Known::kNeither},
        Xliff2WrittenCase{"TargetCopiesTheSource", kSource, kTarget,
                    {{"<target>Dr\xc3\xbc" "cken Sie <pc id=\"1\" type=\"fmt\" subType=\"xlf:b\" dataRefStart=\"d1\" "
                      "dataRefEnd=\"d2\">OK</pc>.",
                      "<target>Press <pc id=\"1\" type=\"fmt\" subType=\"xlf:b\" dataRefStart=\"d1\" "
                      "dataRefEnd=\"d2\">OK</pc> now."}},
                    Known::kSource}),
    test::CaseName());

// What a merge gave: the merged bytes and every figure of its report.
std::string Xliff2WrittenOutcome(const MergeResult& result, const std::string& merged) {
    // The figures come before the merged bytes in one text, so one comparison of two outcomes
    // covers the report and the document together.
    std::string text = "outcome " + std::to_string(static_cast<int>(result.outcome)) + " " + test::U8(result.message) +
                       "\ntranslated " + std::to_string(result.translated) + " changed " +
                       std::to_string(result.changed) + " left out " + std::to_string(result.leftOutCount) +
                       " remarks " + std::to_string(result.remarkCount) + "\n";
    for (const MergeLeftOut& left : result.leftOut) {
        text += "left out " + std::to_string(left.segment) + " " + test::U8(left.unitId) + ": " +
                test::U8(left.reason) + "\n";
    }
    // The remarks are kept apart from what was left out, so a reason that moved from one list to
    // the other shows as a difference.
    for (const MergeLeftOut& remark : result.remarks) {
        text += "remark " + std::to_string(remark.segment) + ": " + test::U8(remark.reason) + "\n";
    }
    return text + merged;
}

// Hands the units on, made Xliff2PlainUnit when `plain`, counting those a rule may
// know by bytes with codes.
class Passing final : public TranslatedHandler {
public:
    // Holds references to the inner handler and to the counter, so both must outlive the read. The
    // counter belongs to the test, which looks at it after the merge.
    Passing(TranslatedHandler& inner, bool plain, int& withCodes) : inner_(inner), plain_(plain), withCodes_(withCodes) {}
    bool OnFile(const TranslatedFileInfo& file) override { return inner_.OnFile(file); }
    bool OnUnit(TranslatedUnit&& unit) override {
        // Counted before the unit is handed on: afterwards it has been moved from, and on the
        // plain leg its bytes and data have been removed. Units of text alone are not counted, as
        // they have no code data.
        if (unit.sourceXml && !unit.codeData.empty()) ++withCodes_;
        // The inner handler's answer goes back to the reader unchanged, so a merge can stop the
        // read through this wrapper as it could without it.
        return inner_.OnUnit(plain_ ? Xliff2PlainUnit(std::move(unit)) : std::move(unit));
    }
    bool KeepReading() override { return inner_.KeepReading(); }

private:
    TranslatedHandler& inner_;
    bool plain_;
    int& withCodes_;
};

// How a leg of the test reads the file.
enum class Leg { kPlain, kWhole, kSplit };

// Reads the file as `leg` says: by the file reader, its units made Xliff2PlainUnit;
// from its bytes in memory, which the units then carry (ReadXliff2Bytes);
// or in small pieces on threads, which they carry too.
class LegReader final : public TranslatedReader {
public:
    LegReader(Leg leg, int& withCodes) : leg_(leg), withCodes_(withCodes) {}
    TranslatedResult Read(const std::string& path, TranslatedHandler& handler) override {
        Passing passing(handler, leg_ == Leg::kPlain, withCodes_);
        // The plain leg sets the standard for the other two: it takes the usual way through the
        // file, and no unit reaches the merge with anything to be known by.
        if (leg_ == Leg::kPlain) return MakeXliff2Reader()->Read(path, passing);
        bytes_ = test::ReadFile(path);
        if (leg_ == Leg::kWhole) return ReadXliff2Bytes(bytes_, passing);
        xliff_detail::SplitOptions options;
        options.threads = 3;
        // Pieces of 4096 bytes are far smaller than a file of more than a thousand units, so the
        // text is cut at many places and the three threads have several pieces each to read.
        options.pieceBytes = 4096;
        return xliff2_detail::ReadXliff2BytesSplit(bytes_, passing, options);
    }
    // A look hands on no units, so it is the same for each leg and leaves the counter alone.
    TranslatedResult Look(const std::string& path) override { return MakeXliff2Reader()->Look(path); }

private:
    Leg leg_;
    int& withCodes_;
    std::string bytes_;  // outlives the read: the units' bytes are views of it until handed on
};

// Each unit of `xliff` (as the 2.0 writer wrote it) changed by a tool's
// hand, one edit or none chosen at random for each.
std::string EditedUnits(const std::string& xliff, std::mt19937& random, int editEvery) {
    std::string out;
    std::size_t at = 0;
    for (;;) {
        const std::size_t start = xliff.find("<unit ", at);
        // When no further unit starts, the end is set to npos as well, so the one test below
        // covers both the end of the file and a unit that is not closed.
        const std::size_t end = start == std::string::npos ? start : xliff.find("</unit>", start);
        if (end == std::string::npos) break;
        // Copies what lies between two units. As `at` is left at the closing tag of the unit
        // before, that "</unit>" is copied here and is not part of the text being edited.
        out += xliff.substr(at, start - at);
        std::string unit = xliff.substr(start, end - start);
        at = end;
        // The test for 0 must come first: it avoids a division by zero and draws no random number.
        // Otherwise one unit in editEvery is edited on average: with 2 about half of them, with 3
        // about a third.
        if (editEvery == 0 || random() % static_cast<std::mt19937::result_type>(editEvery) != 0) {
            out += unit;
            continue;
        }
        // For the edits that add an element, which should happen once in a unit. A unit without
        // the searched text stays as it is.
        const auto replaceFirst = [&unit](const std::string& from, const std::string& to) {
            const std::size_t found = unit.find(from);
            if (found != std::string::npos) unit.replace(found, from.size(), to);
        };
        switch (random() % 11) {
            case 0: unit = Replaced(unit, "</target>", " [de]</target>"); break;
            case 1: {
                const std::size_t data = unit.find("<data id=\"d1\">");
                if (data != std::string::npos) {
                    // 14 is the length of <data id="d1">, so `text` is where the content starts.
                    // It is replaced up to the closing tag whatever its length, and each code that
                    // refers to d1 then names an <i> tag.
                    const std::size_t text = data + 14;
                    unit.replace(text, unit.find("</data>", text) - text, "&lt;i&gt;");
                }
                break;
            }
            case 2: unit = Replaced(unit, "&gt;</data>", "></data>"); break;
            case 3: replaceFirst("</segment>", "</segment><ignorable><source> </source></ignorable>"); break;
            case 4: replaceFirst("</segment>", "</segment><segment><source> x</source><target> y</target></segment>"); break;
            case 5: {
                const std::size_t data = unit.find("<originalData>");
                // 15 is the length of </originalData>. With the opening tag at 40 and the closing
                // one at 200, 200 + 15 - 40 = 175 characters go. The codes stay and refer to data
                // that are no longer there.
                if (data != std::string::npos) unit.erase(data, unit.find("</originalData>") + 15 - data);
                break;
            }
            case 6: {
                const std::size_t target = unit.find("<target>");
                // Without d2 in the unit the changed reference would point to nothing, which is
                // another case. Only the part from the target on is edited, so the source keeps
                // its codes, and the pattern matches dataRef but not dataRefStart.
                if (target != std::string::npos && unit.find("\"d2\"") != std::string::npos) {
                    std::string inside = unit.substr(target);
                    inside = Replaced(inside, "dataRef=\"d1\"", "dataRef=\"d2\"");
                    unit = unit.substr(0, target) + inside;
                }
                break;
            }
            case 7: {
                // Turns the attribute round: a unit that has it loses its 21 characters, the
                // leading blank included, and one without it gets it at position 5, right behind
                // "<unit".
                const std::size_t preserve = unit.find(" xml:space=\"preserve\"");
                if (preserve != std::string::npos) {
                    unit.erase(preserve, 21);
                } else {
                    unit.insert(5, " xml:space=\"preserve\"");
                }
                break;
            }
            // Declares the namespace that already holds, so the unit means the same as before
            // although its opening tag has changed.
            case 8: unit.insert(5, " xmlns=\"urn:oasis:names:tc:xliff:document:2.0\""); break;
            case 9: {
                // A tool's copy of the source into the target.
                const std::size_t s = unit.find("<source>"), e = unit.find("</source>");
                const std::size_t t = unit.find("<target>"), f = unit.find("</target>");
                // Both <source> and <target> are 8 characters long, so t + 8 and s + 8 are the
                // starts of the two contents. The source is copied with its codes, and a unit
                // without a target is left alone.
                if (t != std::string::npos) unit.replace(t + 8, f - t - 8, unit.substr(s + 8, e - s - 8));
                break;
            }
            // The draw has eleven outcomes, so this is the eleventh. It changes a state and no
            // text, and only where the state was "initial".
            default: unit = Replaced(unit, "state=\"initial\"", "state=\"translated\""); break;
        }
        out += unit;
    }
    // Adds the rest from the last edited or passed unit on, starting with its "</unit>". In a text
    // without units `at` is still 0, and the whole text comes back unchanged.
    return out + xliff.substr(at);
}

struct DocumentCase {
    const char* name;
    int segments;
    bool targetsChanged;  // every target changed, as the benchmark changes them
    int editEvery;        // a unit in this many edited by a tool's hand; 0 for none
    unsigned seed;
    friend void PrintTo(const DocumentCase& c, std::ostream* os) { *os << c.name; }
};

class Xliff2WrittenMerges : public testing::TestWithParam<DocumentCase> {};

TEST_P(Xliff2WrittenMerges, AsTheMergeWithoutBytes) {
    const DocumentCase& c = GetParam();
    // One generator makes the document and later chooses the edits, so the seed alone fixes both.
    // An extra draw in between would change the edits that follow.
    std::mt19937 random(c.seed);
    test::TempDir dir;
    test::WriteFile(dir.File("doc.qvr"), test::RandomDocument(random, c.segments));
    NullOutputView quiet;
    ASSERT_TRUE(ConvertDocument(test::U16(dir.File("doc.qvr")), QvrReaderFactory(), *WriterFor(u"2.0"), quiet)
                    .Converted());
    std::string xliff = test::ReadFile(dir.File("doc.xlf"));
    // Comes before the random edits, which therefore work on changed targets: a unit may get "
    // [de]" a second time, or have its changed target replaced by a copy of the source.
    if (c.targetsChanged) xliff = Replaced(xliff, "</target>", " [de]</target>");
    xliff = EditedUnits(xliff, random, c.editEvery);
    test::WriteFile(dir.File("doc.xlf"), xliff);
    MergeRequest request;
    request.xliff = test::U16(dir.File("doc.xlf"));
    request.document = test::U16(dir.File("doc.qvr"));
    // Both arrays are indexed by the value of Leg: 0 for the plain read, 1 for the bytes read
    // whole and 2 for the bytes read in pieces.
    std::string outcomes[3];
    int withCodes[3] = {0, 0, 0};
    for (const Leg leg : {Leg::kPlain, Leg::kWhole, Leg::kSplit}) {
        int& counted = withCodes[static_cast<int>(leg)];
        // The leg is captured by value and the counter by reference, so each reader the factory
        // makes for this merge adds to the same count.
        const TranslatedReaderFactory reader = [leg, &counted] {
            return std::unique_ptr<TranslatedReader>(std::make_unique<LegReader>(leg, counted));
        };
        test::RecordingView view;
        const MergeResult result = MergeDocument(request, QvrEditorFactory(), reader, view);
        ASSERT_TRUE(result.Merged()) << test::U8(result.message);
        // Each leg merges into the same doc.translated.qvr, so the file has to be read before the
        // next leg writes it again.
        outcomes[static_cast<int>(leg)] = Xliff2WrittenOutcome(result, test::ReadFile(dir.File("doc.translated.qvr")));
    }
    // Both outcomes are compared with the plain one. The second and third legs are thereby
    // compared with each other too, and a difference in only one of them points to how that leg
    // reads.
    EXPECT_EQ(test::Diff(outcomes[0], outcomes[1]), "");
    EXPECT_EQ(test::Diff(outcomes[0], outcomes[2]), "");
    // The bytes of units with codes came, to be known by them.
    EXPECT_GT(withCodes[1], c.segments / 20);
    // Equal counts mean that cutting the file neither loses nor doubles a unit with codes, nor
    // hands one on without its bytes.
    EXPECT_EQ(withCodes[2], withCodes[1]);
}

// The sizes also set the least number of units with codes the test asks for, a twentieth of the
// segments: more than 60 for 1200 and more than 75 for 1500. Much smaller documents would make
// that demand nearly empty.
INSTANTIATE_TEST_SUITE_P(Documents, Xliff2WrittenMerges,
                         testing::Values(DocumentCase{"Untouched", 1200, false, 0, 31},
                                         DocumentCase{"EveryTargetChanged", 1200, true, 0, 32},
                                         DocumentCase{"EditedByHand", 1500, false, 2, 33},
                                         DocumentCase{"ChangedAndEditedByHand", 1500, true, 3, 34}),
                         test::CaseName());

}  // namespace
}  // namespace morbanek
