// Editing a document in place: the lines an edit names change, every other
// byte stays, in every encoding.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "qvr/QvrEdits.h"
#include "support/TestSupport.h"
#include "text/Unicode.h"

namespace morbanek {
namespace {

using test::Form;

// Runs small edit scripts against a document held in memory and checks the written result byte for
// byte in four encodings. Each script looks its lines up in the reader's layout and hands
// replacements and insertions to QvrEdits. The test then calls WriteTo, which sends the bytes to a
// staged file and the text to a recording view, and commits the file before reading it back. A
// second table checks IsLineText, the test of what may stand as one line, with and without tabs
// allowed.
struct EditCase {
    const char* name;
    std::string document;  // UTF-8; encoded for each form
    // Edits the document through the reader's layout.
    std::function<void(const QvrDocumentReader&, QvrEdits&)> edit;
    std::string expected;
};

void PrintTo(const EditCase& c, std::ostream* os) { *os << c.name; }

// Returns the first line with the key. A key that is not there records a failure without stopping
// the test, so the edit goes on with a default QvrLine and the byte comparison may fail as well;
// read the first failure.
QvrLine Key(const std::vector<QvrLine>& lines, const char16_t* key) {
    for (const QvrLine& line : lines) {
        if (line.key == key) return line;
    }
    ADD_FAILURE() << "no such key";
    return {};
}

const EditCase kEditCases[] = {
    {"ReplaceATarget", "QVR 1\n\nsource: a\ntarget: old\nnote: n\n",
     [](const QvrDocumentReader& r, QvrEdits& e) { e.ReplaceLine(Key(r.SegmentLines(1), u"target"), u"target: new"); },
     "QVR 1\n\nsource: a\ntarget: new\nnote: n\n"},
    {"KeepEachLinesOwnEnding", "QVR 1\r\n\r\nsource: a\r\ntarget: old\nstatus: s\r\n",
     [](const QvrDocumentReader& r, QvrEdits& e) {
         // Only this line ends in a bare LF while its neighbours end in CR LF. The replacement
         // text carries no line end, so the expected result shows that the old one stays, line by
         // line.
         e.ReplaceLine(Key(r.SegmentLines(1), u"target"), u"target: new");
         e.ReplaceLine(Key(r.SegmentLines(1), u"status"), u"status: translated");
     },
     "QVR 1\r\n\r\nsource: a\r\ntarget: new\nstatus: translated\r\n"},
    {"InsertAfterTheSource", "QVR 1\n\nx-id: 7\nsource: a\nnote: n\n\nsource: b\n",
     [](const QvrDocumentReader& r, QvrEdits& e) {
         const QvrLine source = Key(r.SegmentLines(1), u"source");
         // Both insertions name the same source line, and the expected text has target before
         // status: lines inserted at one place come out in the order of the calls.
         e.InsertLineAfter(source, u"target: A");
         e.InsertLineAfter(source, u"status: translated");
     },
     "QVR 1\n\nx-id: 7\nsource: a\ntarget: A\nstatus: translated\nnote: n\n\nsource: b\n"},
    {"InsertAfterALastLineWithoutEnding", "QVR 1\r\n\r\nsource: a",
     [](const QvrDocumentReader& r, QvrEdits& e) {
         const QvrLine source = Key(r.SegmentLines(1), u"source");
         // The source line has no line end to copy. The expected result gives it CR LF, as the
         // rest of the document has, and the last inserted line takes over the role of the line
         // without an ending.
         e.InsertLineAfter(source, u"target: A");
         e.InsertLineAfter(source, u"status: final");
     },
     "QVR 1\r\n\r\nsource: a\r\ntarget: A\r\nstatus: final"},
    {"InsertBeforeAReplacedLine", "QVR 1\n\nsource: a\nstatus: draft\n",
     [](const QvrDocumentReader& r, QvrEdits& e) {
         // The calls come in the reverse of file order, the later line first. Both lookups use the
         // reader's unchanged layout, so the first edit does not shift the line that the second
         // one names.
         e.ReplaceLine(Key(r.SegmentLines(1), u"status"), u"status: translated");
         e.InsertLineAfter(Key(r.SegmentLines(1), u"source"), u"target: A");
     },
     "QVR 1\n\nsource: a\ntarget: A\nstatus: translated\n"},
    {"HeaderLineAfterTheFirstLine", "QVR 1\n\nsource: a\n",
     [](const QvrDocumentReader& r, QvrEdits& e) { e.InsertLineAfter(r.FirstLine(), u"target-language: de-DE"); },
     "QVR 1\ntarget-language: de-DE\n\nsource: a\n"},
    {"NonAsciiText", "QVR 1\n\nsource: a\ntarget: b\n",
     [](const QvrDocumentReader& r, QvrEdits& e) {
         // In the expected text below, the literal is split after \x9F because a hex escape takes
         // in every hex digit that follows, and the letter e is one.
         e.ReplaceLine(Key(r.SegmentLines(1), u"target"), u"target: Gr\u00FC\u00DFe \U0001F600");
     },
     "QVR 1\n\nsource: a\ntarget: Gr\xC3\xBC\xC3\x9F" "e \xF0\x9F\x98\x80\n"},
    {"NoEditsGiveTheSameBytes", "QVR 1\n \t\n\nsource: a\n\n\n", [](const QvrDocumentReader&, QvrEdits&) {},
     "QVR 1\n \t\n\nsource: a\n\n\n"},
};

class Edits : public testing::TestWithParam<std::tuple<EditCase, Form>> {};


TEST_P(Edits, ChangeOnlyTheLinesTheyName) {
    const auto& [c, form] = GetParam();
    QvrDocumentReader reader;
    ASSERT_EQ(reader.OpenBytes(test::Encode(c.document, form)), kSuccess) << test::U8(reader.Message());
    QvrEdits edits(reader);
    c.edit(reader, edits);
    test::TempDir dir;
    StagedFile file;
    file.Create(dir.File("out.qvr"));
    test::RecordingView view;
    edits.WriteTo(file, view);
    file.Commit();
    const std::string expected = test::EncodeBytes(c.expected, form);
    const std::string actual = test::ReadFile(dir.File("out.qvr"));
    // A readable diff makes sense for plain UTF-8 only. In the other forms the expected text is
    // compared with itself, which passes, and the byte comparison below decides.
    EXPECT_EQ(test::Diff(c.expected, form == Form::kUtf8 ? actual : c.expected), "");
    EXPECT_TRUE(actual == expected) << "the bytes differ in this encoding";
    // The view shows the lines of the result without line ends.
    std::string shown;
    for (const auto& line : view.lines) shown += test::U8(line) + "\n";
    std::string lines = c.expected;
    // Erasing the CR leaves the LF at the same position, so the search can go on from there: in
    // "a\r\nb" the CR at 1 goes and the LF moves to 1.
    for (std::size_t at = lines.find("\r\n"); at != std::string::npos; at = lines.find("\r\n", at)) lines.erase(at, 1);
    if (!lines.empty() && lines.back() != '\n') lines += '\n';
    EXPECT_EQ(test::Diff(lines, shown), "");
}

using EditParam = std::tuple<EditCase, Form>;

std::string EditName(const testing::TestParamInfo<EditParam>& info) {
    // Indexed by the numeric value of Form, so the order must follow its enumerators.
    static const char* forms[] = {"Utf8", "Utf8WithBom", "Utf16LE", "Utf16BE"};
    return std::string(std::get<0>(info.param).name) + "_" + forms[static_cast<int>(std::get<1>(info.param))];
}

INSTANTIATE_TEST_SUITE_P(Documents, Edits,
                         testing::Combine(testing::ValuesIn(kEditCases),
                                          testing::Values(Form::kUtf8, Form::kUtf8Bom, Form::kUtf16LE, Form::kUtf16BE)),
                         EditName);

// What may stand as a line's text: the merge writes a value from the XLIFF
// only when it is one.
struct LineTextCase {
    const char* name;
    std::u16string text;
    bool line;     // IsLineText(text)
    bool withTab;  // IsLineText(text, true)
    friend void PrintTo(const LineTextCase& c, std::ostream* os) { *os << c.name; }
};

class LineTexts : public testing::TestWithParam<LineTextCase> {};

TEST_P(LineTexts, AreOneLineWithoutControlCharacters) {
    EXPECT_EQ(IsLineText(GetParam().text), GetParam().line);
    // Of the rows below, only the one with a tab gives a different answer when tabs are allowed;
    // line feeds and the other controls stay refused.
    EXPECT_EQ(IsLineText(GetParam().text, true), GetParam().withTab);
}

INSTANTIATE_TEST_SUITE_P(
    Merge, LineTexts,
    testing::Values(LineTextCase{"Empty", u"", true, true},
                    LineTextCase{"Text", u"needs-review-translation", true, true},
                    LineTextCase{"BlanksAndNonAscii", u" de-DE \u00e9\U0001F600 ", true, true},
                    LineTextCase{"Tab", u"a\tb", false, true},
                    LineTextCase{"LineFeed", u"a\nb", false, false},
                    LineTextCase{"CarriageReturnAtTheEnd", u"a\r", false, false},
                    LineTextCase{"Nul", std::u16string(u"a\0b", 3), false, false},
                    LineTextCase{"Escape", u"\x1b[2J", false, false},
                    LineTextCase{"Delete", u"a\x7f", false, false},
                    LineTextCase{"NextLine", u"a\u0085b", false, false},
                    LineTextCase{"C1Control", u"a\u009b", false, false},
                    LineTextCase{"LineSeparator", u"a\u2028b", false, false},
                    LineTextCase{"ParagraphSeparator", u"a\u2029", false, false},
                    LineTextCase{"NoBreakSpaceStays", u"a\u00a0b", true, true},
                    LineTextCase{"LoneHighSurrogateAtTheEnd", std::u16string{u'a', char16_t(0xD800)}, false, false},
                    LineTextCase{"LoneHighSurrogate", std::u16string{char16_t(0xD800), u'a'}, false, false},
                    LineTextCase{"LoneLowSurrogate", std::u16string{char16_t(0xDC00), u'a'}, false, false}),
    test::CaseName());

}  // namespace
}  // namespace morbanek
