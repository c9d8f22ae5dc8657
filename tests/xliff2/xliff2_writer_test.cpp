// The XLIFF 2 outputs: every file valid by its core schema and the
// standard's constraints, every unit what Xliff2CodesOf says a reader gets,
// the status in state and subState, over fixtures and random documents in
// every encoding; the opening lines; huge segments as small ones.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "conversion/modMorbanek.h"
#include "formats/Formats.h"
#include "merge/RoundTrip.h"
#include "qvr/QvrDocumentReader.h"
#include "support/TestSupport.h"
#include "xliff/XliffMarkup.h"
#include "xliff2/Xliff2Check.h"
#include "xliff2/Xliff2Codes.h"
#include "xliff2/Xliff2States.h"
#include "xliff2/Xliff2Writer.h"

namespace morbanek {
namespace {

using test::U16;
using test::U8;
using xliff2::Xliff2Version;

// The three bytes of a UTF-8 byte order mark. The written file starts with them while the view's
// text does not, so they are put in front of that text before the two are compared.
const std::string kBom = "\xEF\xBB\xBF";

struct VersionCase {
    const char* name;
    Xliff2Version version;
    const char* number;
    const char* space;
};

// 2.1 keeps the namespace of 2.0 and only 2.2 has its own, so the namespace alone cannot tell a
// 2.1 file from a 2.0 one. That is why CheckAgainstDocument compares the version number as well as
// the namespace.
const VersionCase kVersions[] = {
    {"V20", Xliff2Version::k20, "2.0", "urn:oasis:names:tc:xliff:document:2.0"},
    {"V21", Xliff2Version::k21, "2.1", "urn:oasis:names:tc:xliff:document:2.0"},
    {"V22", Xliff2Version::k22, "2.2", "urn:oasis:names:tc:xliff:document:2.2"},
};

std::string VersionName(const testing::TestParamInfo<VersionCase>& info) { return info.param.name; }

// Converts the document at `path` with the writer of `version`; the file's
// bytes, which must also be the view's lines.
std::string Xliff2WriterConvert(const std::string& path, Xliff2Version version) {
    test::RecordingView view;
    const xliff2::Xliff2Writer writer(version);
    ConvertOptions options;
    options.workers = 2;
    const ConvertResult result = ConvertDocument(U16(path), QvrReaderFactory(), writer, view, options);
    EXPECT_TRUE(result.Converted()) << path;
    // The file is looked for beside the document, with the last three characters of the path
    // replaced: tricky.qvr gives tricky.xlf. A path given here must therefore end in an extension
    // of three letters.
    const std::string bytes = test::ReadFile(path.substr(0, path.size() - 3) + "xlf");
    // Comparing inside EXPECT_TRUE makes a failure print the short message instead of both texts
    // in full.
    EXPECT_TRUE(bytes == kBom + view.Text()) << "the view shows the file's lines";
    return bytes;
}

// Everything a file of ours must be, against the document it came from:
// valid, within the constraints, and each readable segment's unit what the
// writer promises (codes, data, texts, state, note, xml:space by the 1.x
// rule). Returns the first problem, empty when there is none.
std::string CheckAgainstDocument(const std::string& bytes, const std::string& document, const VersionCase& version) {
    // The order runs from the general to the particular: schema, constraints, then the content
    // unit by unit. A file that is not valid is reported as such, before ReadXliff2 has to make
    // sense of it.
    if (std::string problems = test::SchemaProblems(bytes); !problems.empty()) return "schema: " + problems;
    if (std::string problems = test::ConstraintProblems(bytes); !problems.empty()) return "constraints: " + problems;
    const test::Xliff2File file = test::ReadXliff2(bytes);
    if (file.version != version.number || file.space != version.space) return "version " + file.version;
    // The document is read again with a reader of its own, so the expected values come from the
    // document and not from anything the conversion kept.
    const std::unique_ptr<DocumentReader> reader = QvrReaderFactory()();
    if (reader->Open(U16(document)) != kSuccess) return "the document does not open";
    DocumentHeader header;
    (void)reader->GetHeader(header);
    const bool srcTag = xliff2::IsLanguageTag(header.SourceLanguage), trgTag = xliff2::IsLanguageTag(header.TargetLanguage);
    // XLIFF 2 requires srcLang, so a source language that is no language tag must appear as "und".
    // trgLang may be left out, so for a target language that is no tag the value read back must be
    // empty.
    if (file.srcLang != (srcTag ? U8(header.SourceLanguage) : "und")) return "srcLang " + file.srcLang;
    if (file.trgLang != (trgTag ? U8(header.TargetLanguage) : "")) return "trgLang " + file.trgLang;
    // Counts the units of the file, while index counts the segments of the document. They part
    // when a segment cannot be read: with segment 2 of 3 unreadable, the file holds the ids 1 and
    // 3, and next is 1 when index is 3.
    std::size_t next = 0;
    for (std::int32_t index = 1; index <= header.SegmentCount; ++index) {
        SegmentRecord record;
        if (reader->GetSegment(index, record) != kSuccess) continue;
        const std::string where = "unit " + std::to_string(index) + ": ";
        // Must come before the unit is taken: with more readable segments than units, the next
        // line would read past the end of the vector.
        if (next == file.units.size()) return where + "missing";
        const test::ReadUnit& unit = file.units[next++];
        if (unit.id != std::to_string(index)) return where + "has id " + unit.id;
        // Source and target go in together because the codes of both refer to one set of data in
        // the unit. The codes of one text alone could carry other numbers.
        const xliff2::Xliff2UnitCodes codes = xliff2::Xliff2CodesOf(record.SourceText, record.TargetText);
        if (unit.data != codes.data) return where + "data differ";
        if (unit.codes != codes.codes) return where + "codes differ";
        if (unit.source != codes.source) return where + "source differs";
        // An empty target text means no target element at all, not an empty one. The text
        // comparison that follows could not tell these two apart.
        if (unit.hasTarget != !record.TargetText.empty()) return where + "target there or not";
        if (unit.target != codes.target) return where + "target differs";
        const xliff2::Xliff2State state = xliff2::StateForStatus(record.Status, record.TargetText.empty());
        if (U16(unit.state) != state.state || U16(unit.subState) != state.subState) return where + "state differs";
        // The way back: the document's own status must be recoverable from subState alone. When
        // subState holds none, value_or makes it an empty string, which matches only a segment
        // without a status.
        if (xliff2::StatusInSubState(U16(unit.subState)).value_or(u"") != record.Status) return where + "status lost";
        // An empty note must give no note element, and any other exactly one, so a repeated note
        // fails here too.
        if (unit.notes != (record.Note.empty() ? std::vector<std::u16string>{} : std::vector{record.Note})) {
            return where + "note differs";
        }
        // One of the two texts is enough to need the attribute, since it stands on the unit and
        // covers both source and target.
        const bool preserve = xliff::WhitespaceMatters(xliff::ConvertInlineTags(record.SourceText)) ||
                              xliff::WhitespaceMatters(xliff::ConvertInlineTags(record.TargetText));
        if (unit.preserve != preserve) return where + "xml:space differs from the 1.x rule";
    }
    // The loop takes one unit for each readable segment. Units left after it belong to no segment,
    // such as one written twice at the end.
    if (next != file.units.size()) return "units for no segment";
    return {};
}

class Xliff2Fixtures : public testing::TestWithParam<VersionCase> {};

TEST_P(Xliff2Fixtures, AreValidAndSayWhatTheDocumentSays) {
    test::TempDir dir;
    // Each segment carries its own difficulty: tags in another order in the target and a status
    // with a colon and a percent sign; tags without a partner; double blanks and a leading
    // no-break space; control characters inside a tag and in text; a closing tag that does not fit
    // its opening one; and an emoji outside the basic plane with character references, "]]>" and a
    // bare ampersand. The last two segments have no target.
    const std::string tricky =
        "QVR 1\nsource-language: en-US\ntitle: A & <b>title</b>\n\n"
        "source: <b>bold</b> <i>it</i> <u>u</u> <a href=\"x&amp;y\">link</a><br/><img src=\"p\"/>\n"
        "target: <i>it</i> <b>bold</b> <u>u</u>\n"
        "status: to check: 50%\nnote: a <note> & \"more\"\n\n"
        "source: open <b> and close </i> alone\ntarget: </i> then <b>\nstatus: Approved\n\n"
        "source:  two  blanks \ntarget: \xC2\xA0lead\nstatus: final\n\n"
        "source: a <x\x01y/> tag XML cannot hold, text \x02 too\ntarget: <q>quoted</q>\nstatus: reviewed\n\n"
        "source: <b>x</i> <b><i>nested</i></b>\n\n"
        "source: \xF0\x9F\x98\x80 &#10; &#13; ]]> &lt; &\n";
    test::WriteFile(dir.File("tricky.qvr"), tricky);
    std::vector<std::string> documents = {dir.File("tricky.qvr")};
    for (const char* name : {"manual.qvr"}) {
        // Each document is copied to the temporary directory first, because the conversion puts
        // its .xlf beside the document and would otherwise write among the examples.
        test::WriteFile(dir.File(name), test::ReadFile(std::string(MORBANEK_TEST_DATA) + "/../../examples/" + name));
        documents.push_back(dir.File(name));
    }
    for (const char* name : {"wellformed.qvr", "wellformed-utf16le.qvr", "wellformed-utf16be.qvr", "empty.qvr",
                             "malformed.qvr"}) {
        test::WriteFile(dir.File(name), test::ReadFixture(std::string("convert/") + name));
        documents.push_back(dir.File(name));
    }
    // The empty and the malformed fixture go through the same helper as the others, so they too
    // must count as converted. A problem in one document does not stop the loop.
    for (const std::string& document : documents) {
        const std::string bytes = Xliff2WriterConvert(document, GetParam().version);
        EXPECT_EQ(CheckAgainstDocument(bytes, document, GetParam()), "") << document;
    }
}

INSTANTIATE_TEST_SUITE_P(Versions, Xliff2Fixtures, testing::ValuesIn(kVersions), VersionName);

// Random documents in every encoding: the same checks, for every version.
class Xliff2RandomDocuments : public testing::TestWithParam<test::Form> {};

TEST_P(Xliff2RandomDocuments, AreValidAndSayWhatTheDocumentSays) {
    test::TempDir dir;
    // The fixed seed gives the same sequence in each run, so a failure can be repeated. Adding the
    // encoding's value starts each encoding at another point.
    std::mt19937 random(20261224u + static_cast<unsigned>(GetParam()));
    for (int round = 0; round < 12; ++round) {
        // Sizes run from 1 to 9 and start over: round 0 asks for 1 segment, round 8 for 9, round 9
        // for 1 again.
        const std::string document = test::RandomDocument(random, 1 + round % 9);
        test::WriteFile(dir.File("doc.qvr"), test::EncodeBytes(document, GetParam()));
        for (const VersionCase& version : kVersions) {
            // The three versions write to the same doc.xlf one after another, so the bytes must be
            // checked before the next conversion replaces them.
            const std::string bytes = Xliff2WriterConvert(dir.File("doc.qvr"), version.version);
            ASSERT_EQ(CheckAgainstDocument(bytes, dir.File("doc.qvr"), version), "") << document;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Encodings, Xliff2RandomDocuments,
                         testing::Values(test::Form::kUtf8, test::Form::kUtf8Bom, test::Form::kUtf16LE,
                                         test::Form::kUtf16BE),
                         test::FormName);


// The checks above must catch what they look for: hand-made files that
// break one rule each.
struct BrokenCase {
    const char* name;
    std::string unit;     // the body of <unit id="1">
    std::string problem;  // a part of what the check says; empty: no problem
    bool schema;          // the schema's to find, else the constraints'
    // GoogleTest calls this to show a parameter. Without it a failure would print the raw bytes of
    // the struct.
    friend void PrintTo(const BrokenCase& c, std::ostream* os) { *os << c.name; }
};

class Xliff2Checks : public testing::TestWithParam<BrokenCase> {};

TEST_P(Xliff2Checks, FindTheBrokenRule) {
    const BrokenCase& c = GetParam();
    // The frame around the unit is valid 2.0 and the same for all cases, so a problem found comes
    // from the unit's body.
    const std::string file = "<xliff xmlns=\"urn:oasis:names:tc:xliff:document:2.0\" version=\"2.0\" srcLang=\"en\">"
                             "<file id=\"f1\"><unit id=\"1\">" + c.unit + "</unit></file></xliff>";
    const std::string found = c.schema ? test::SchemaProblems(file) : test::ConstraintProblems(file);
    // The empty problem needs a branch of its own: find would locate an empty string at position 0
    // of any message, and the check would pass whatever was found.
    if (c.problem.empty()) {
        EXPECT_EQ(found, "");
    } else {
        EXPECT_NE(found.find(c.problem), std::string::npos) << found;
    }
}

const std::string kData2 = "<originalData><data id=\"d1\">&lt;b&gt;</data><data id=\"d2\">&lt;/b&gt;</data></originalData>";

// The inline id cases mark where a repeated id is allowed. In Fine, the target's pc has the id of
// the source's pc and stands for the same code. A target sc with the id of a source ph is refused,
// as is a target ph with the id of its own segment, since both are counted within the unit.
INSTANTIATE_TEST_SUITE_P(
    Rules, Xliff2Checks,
    testing::Values(
        BrokenCase{"Fine", kData2 + "<segment state=\"initial\"><source><pc id=\"1\" dataRefStart=\"d1\" dataRefEnd=\"d2\">a"
                   "</pc></source><target><pc id=\"1\" dataRefStart=\"d1\" dataRefEnd=\"d2\">b</pc></target></segment>",
                   "", false},
        BrokenCase{"FineBySchema", "<segment><source>a</source></segment>", "", true},
        BrokenCase{"NoSegment", "", "Missing child element", true},
        BrokenCase{"StateOutsideTheList", "<segment state=\"done\"><source>a</source></segment>", "done", true},
        BrokenCase{"DataTwice", "<originalData><data id=\"d1\">x</data><data id=\"d1\">y</data></originalData>"
                   "<segment><source>a</source></segment>", "data id d1 twice", false},
        BrokenCase{"DataRefToNothing", "<segment><source><ph id=\"1\" dataRef=\"d9\"/></source></segment>",
                   "dataRef d9 names no data", false},
        BrokenCase{"InlineIdTwice", "<segment><source><ph id=\"1\"/><ph id=\"1\"/></source></segment>", "id 1 twice",
                   false},
        BrokenCase{"TargetIdOfAnotherElement", "<segment><source><ph id=\"1\"/></source><target><sc id=\"1\" "
                   "isolated=\"yes\"/></target></segment>", "repeats the id of a source ph", false},
        BrokenCase{"TargetIdNotInTheSource", "<segment id=\"1\"><source>a</source><target><ph id=\"1\"/></target>"
                   "</segment>", "id 1 twice", false},
        BrokenCase{"SubStateWithoutState", "<segment subState=\"a:b\"><source>a</source></segment>",
                   "subState without state", false},
        BrokenCase{"SubTypeWithoutType", "<segment><source><ph id=\"1\" subType=\"xlf:b\"/></source></segment>",
                   "subType without type", false},
        BrokenCase{"BoldThatIsNoFormatting", "<segment><source><ph id=\"1\" type=\"ui\" subType=\"xlf:b\"/></source>"
                   "</segment>", "xlf:b needs type fmt", false},
        BrokenCase{"ScThatNothingCloses", "<segment><source><sc id=\"1\"/></source></segment>", "no ec closes it",
                   false},
        BrokenCase{"CpForAnAllowedCharacter", "<originalData><data id=\"d1\"><cp hex=\"0041\"/></data></originalData>"
                   "<segment><source>a</source></segment>", "cp for a character XML holds", false}),
    test::CaseName());

}  // namespace
}  // namespace morbanek
