// The XLIFF 2 writer's lines: the opening for each header, the closing of a
// file with and without units, a unit's lines, and huge segments written in
// pieces as small ones are; the outputs as the commands offer them.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "conversion/modMorbanek.h"
#include "formats/Formats.h"
#include "qvr/QvrDocumentReader.h"
#include "support/TestSupport.h"
#include "xliff2/Xliff2Writer.h"

namespace morbanek {
namespace {

using test::U16;
using test::U8;
using xliff2::Xliff2Version;
using xliff2::Xliff2Writer;

// Records what the writer sends as text, one blank for each level of indentation and a line feed
// after each line, so that expected lines can be written as they look in a file.
class Xliff2LineSink final : public LineSink {
public:
    void WriteLine(std::int32_t level, std::u16string_view text) override {
        // A negative level counts as none: cast to size_t it would ask for an enormous string.
        text_ += std::string(static_cast<std::size_t>(level < 0 ? 0 : level), ' ') + U8(text) + "\n";
    }
    std::string text_;
};

struct Xliff2OpeningCase {
    const char* name;
    Xliff2Version version;
    std::u16string path;
    DocumentHeader header;
    // What the sink must hold afterwards, indentation and line feeds included.
    std::string lines;
    friend void PrintTo(const Xliff2OpeningCase& c, std::ostream* os) { *os << c.name; }
};

// Sets just the fields the cases vary and a segment count; an empty string stands for something
// the header does not say.
DocumentHeader Header(std::u16string source, std::u16string target, std::u16string title) {
    DocumentHeader header;
    header.SourceLanguage = std::move(source);
    header.TargetLanguage = std::move(target);
    header.Title = std::move(title);
    header.SegmentCount = 1;
    return header;
}

class Xliff2Opening : public testing::TestWithParam<Xliff2OpeningCase> {};

// The path goes in whole, and the writer has to cut it down to its last component.
TEST_P(Xliff2Opening, SaysWhatTheHeaderSays) {
    const Xliff2OpeningCase& c = GetParam();
    Xliff2LineSink lines;
    Xliff2Writer(c.version).WriteOpening(lines, c.path, c.header);
    EXPECT_EQ(lines.text_, c.lines);
}

// The source language is written as und when the header's is empty or no valid tag, as with en_US,
// because XLIFF 2 requires srcLang; a target language in the same position is dropped, as trgLang
// is optional there. The notes appear just with a title. Version 2.1 changes the version attribute
// but keeps the 2.0 namespace, while 2.2 changes both. In NoLanguagesIsUnd the directory is cut
// off and the ampersand of the name escaped. None of the cases closes the file element, since
// units follow it.
INSTANTIATE_TEST_SUITE_P(
    Headers, Xliff2Opening,
    testing::Values(
        Xliff2OpeningCase{"Full", Xliff2Version::k20, u"/home/ann/manual.qvr", Header(u"en-US", u"de-DE", u"User manual"),
                    "<?xml version=\"1.0\"?>\n"
                    "<xliff xmlns=\"urn:oasis:names:tc:xliff:document:2.0\" version=\"2.0\" srcLang=\"en-US\" "
                    "trgLang=\"de-DE\">\n"
                    " <file id=\"f1\" original=\"manual.qvr\">\n"
                    "  <notes>\n"
                    "   <note category=\"title\">User manual</note>\n"
                    "  </notes>\n"},
        Xliff2OpeningCase{"Version21KeepsTheNamespace", Xliff2Version::k21, u"a.qvr", Header(u"en", u"", u""),
                    "<?xml version=\"1.0\"?>\n"
                    "<xliff xmlns=\"urn:oasis:names:tc:xliff:document:2.0\" version=\"2.1\" srcLang=\"en\">\n"
                    " <file id=\"f1\" original=\"a.qvr\">\n"},
        Xliff2OpeningCase{"Version22HasItsOwn", Xliff2Version::k22, u"a.qvr", Header(u"en", u"fr", u""),
                    "<?xml version=\"1.0\"?>\n"
                    "<xliff xmlns=\"urn:oasis:names:tc:xliff:document:2.2\" version=\"2.2\" srcLang=\"en\" "
                    "trgLang=\"fr\">\n"
                    " <file id=\"f1\" original=\"a.qvr\">\n"},
        Xliff2OpeningCase{"NoLanguagesIsUnd", Xliff2Version::k20, u"dir/x y&z.qvr", Header(u"", u"", u""),
                    "<?xml version=\"1.0\"?>\n"
                    "<xliff xmlns=\"urn:oasis:names:tc:xliff:document:2.0\" version=\"2.0\" srcLang=\"und\">\n"
                    " <file id=\"f1\" original=\"x y&amp;z.qvr\">\n"},
        Xliff2OpeningCase{"NoLanguageTagsAreLeftOut", Xliff2Version::k20, u"a.qvr", Header(u"en_US", u"Deutsch (CH)", u""),
                    "<?xml version=\"1.0\"?>\n"
                    "<xliff xmlns=\"urn:oasis:names:tc:xliff:document:2.0\" version=\"2.0\" srcLang=\"und\">\n"
                    " <file id=\"f1\" original=\"a.qvr\">\n"},
        Xliff2OpeningCase{"TitleEscaped", Xliff2Version::k20, u"a.qvr", Header(u"en", u"", u"<b>A</b> & \"B\""),
                    "<?xml version=\"1.0\"?>\n"
                    "<xliff xmlns=\"urn:oasis:names:tc:xliff:document:2.0\" version=\"2.0\" srcLang=\"en\">\n"
                    " <file id=\"f1\" original=\"a.qvr\">\n"
                    "  <notes>\n"
                    "   <note category=\"title\">&lt;b&gt;A&lt;/b&gt; &amp; &quot;B&quot;</note>\n"
                    "  </notes>\n"}),
    test::CaseName());

// The tag field says whether the language must be accepted as it stands.
struct TagCase {
    const char* name;
    std::u16string language;
    bool tag;
    friend void PrintTo(const TagCase& c, std::ostream* os) { *os << c.name; }
};

class Xliff2LanguageTags : public testing::TestWithParam<TagCase> {};

TEST_P(Xliff2LanguageTags, AreWhatTheSchemaTakes) { EXPECT_EQ(xliff2::IsLanguageTag(GetParam().language), GetParam().tag); }

// The limits of the schema's language type: a first part of one to eight letters, then parts of
// one to eight letters or digits, each after a single dash. So es-419 passes but 1en does not,
// since digits may not come in the first part, and nine letters are one too many. An empty part,
// as in en- or en--US, fails too.
INSTANTIATE_TEST_SUITE_P(Languages, Xliff2LanguageTags,
                         testing::Values(TagCase{"Plain", u"en", true}, TagCase{"Region", u"de-DE", true},
                                         TagCase{"Script", u"zh-Hant-TW", true}, TagCase{"Digits", u"es-419", true},
                                         TagCase{"Empty", u"", false}, TagCase{"Underscore", u"en_US", false},
                                         TagCase{"DigitFirst", u"1en", false}, TagCase{"NineLetters", u"abcdefghi", false},
                                         TagCase{"TrailingDash", u"en-", false}, TagCase{"DoubleDash", u"en--US", false},
                                         TagCase{"Blank", u"en US", false}),
                         test::CaseName());

// The XLIFF 2 schema wants at least one unit or group in a file, so a document that ended up with
// no units would be invalid without the empty group. The second argument is the number of units
// written before.
TEST(Xliff2Closing, GivesAFileWithoutUnitsAnEmptyGroup) {
    Xliff2LineSink with, without;
    const Xliff2Writer writer(Xliff2Version::k20);
    writer.WriteClosingAfter(with, 3);
    writer.WriteClosingAfter(without, 0);
    EXPECT_EQ(with.text_, " </file>\n</xliff>\n");
    EXPECT_EQ(without.text_, "  <group id=\"g1\"/>\n </file>\n</xliff>\n");
}

TEST(Xliff2Unit, IsItsLinesUtf8AndUtf16Alike) {
    const Xliff2Writer writer(Xliff2Version::k20);
    // Chosen for what could get lost: two blanks in a row, a no-break space at the end, a letter
    // beyond ASCII, a status with characters a subState has to escape, and a note with markup that
    // must stay text.
    const std::u16string source = u"Press <b>OK</b>  now\u00A0", target = u"Dr\u00FCcken <b>OK</b>", status = u"To check: 1",
                         note = u"a <note> & more";
    std::string bytes16, bytes8;
    std::u16string view16, view8;
    std::vector<std::size_t> ends16, ends8;
    // Each run gets its own buffers for the bytes, the view's text and the line ends, so all three
    // can be compared between the encodings.
    UnitLines lines16{bytes16, &view16, ends16}, lines8{bytes8, &view8, ends8};
    writer.AppendUnit(4, UnitTexts<char16_t>{source, target, status, note}, lines16);
    // The same four texts in UTF-8; the unit made from them has to match the UTF-16 one byte for
    // byte.
    const std::string s8 = U8(source), t8 = U8(target), st8 = U8(status), n8 = U8(note);
    writer.AppendUnit(4, UnitTexts<char>{s8, t8, st8, n8}, lines8);
    // Source and target share d1, d2 and the code id 1, so the data appear once. The status has no
    // state of its own here: it becomes initial, with the text kept in subState, where the blanks
    // turn into %20 and the colon into %3A. The note's brackets and ampersand are escaped, while
    // the no-break space stays as it is. Lines end in carriage return and line feed, unlike those
    // the sink above records.
    EXPECT_EQ(bytes16,
              "  <unit id=\"4\" xml:space=\"preserve\">\r\n"
              "   <notes>\r\n"
              "    <note>a &lt;note&gt; &amp; more</note>\r\n"
              "   </notes>\r\n"
              "   <originalData>\r\n"
              "    <data id=\"d1\">&lt;b&gt;</data>\r\n"
              "    <data id=\"d2\">&lt;/b&gt;</data>\r\n"
              "   </originalData>\r\n"
              "   <segment state=\"initial\" subState=\"morbanek:To%20check%3A%201\">\r\n"
              "    <source>Press <pc id=\"1\" type=\"fmt\" subType=\"xlf:b\" dataRefStart=\"d1\" dataRefEnd=\"d2\">OK</pc>"
              "  now\u00A0</source>\r\n"
              "    <target>Dr\u00FCcken <pc id=\"1\" type=\"fmt\" subType=\"xlf:b\" dataRefStart=\"d1\" "
              "dataRefEnd=\"d2\">OK</pc></target>\r\n"
              "   </segment>\r\n"
              "  </unit>\r\n");
    EXPECT_EQ(bytes8, bytes16);
    EXPECT_EQ(view8, view16);
    // Since the output bytes agree, the recorded line ends must agree too, whichever encoding the
    // texts came in.
    EXPECT_EQ(ends8, ends16);
    // One end for each of the thirteen lines expected above, from the opening of the unit to its
    // closing.
    EXPECT_EQ(ends16.size(), 13u);
}

// A segment of a megabyte of text or more is written alone, in pieces: its
// lines must be those AppendUnit makes, in either encoding, and the view's
// lines the file's.
struct Xliff2HugeCase {
    const char* name;
    // Each is given as a literal or as a lambda that builds a long text, and the test body gets
    // the text by calling it.
    test::MadeText source, target, note;  // QVR markup, UTF-8
    friend void PrintTo(const Xliff2HugeCase& c, std::ostream* os) { *os << c.name; }
};

// The whole size is reserved first, so a text of megabytes is built without regrowing: 13 bytes
// repeated 120,000 times make 1,560,000.
std::string Xliff2Repeated(std::string_view text, std::size_t times) {
    std::string out;
    out.reserve(text.size() * times);
    for (std::size_t i = 0; i < times; ++i) out += text;
    return out;
}

class Xliff2HugeSegments : public testing::TestWithParam<Xliff2HugeCase> {};

// Makes the expected lines with AppendUnit in one go, then converts a whole document holding the
// same segment and cuts that unit out of the result. The two must be equal for either input
// encoding.
TEST_P(Xliff2HugeSegments, GiveTheLinesASmallSegmentGets) {
    const Xliff2HugeCase& c = GetParam();
    const std::string source = c.source(), target = c.target(), note = c.note();
    const Xliff2Writer writer(Xliff2Version::k20);
    std::string expected;
    std::vector<std::size_t> ends;
    // No view text is asked for here; the view is checked further down against the converted file.
    UnitLines lines{expected, nullptr, ends};
    // The number is 2 because the segment comes second in the document built below, and the status
    // has to match the one written there.
    writer.AppendUnit(2, UnitTexts<char>{source, target, "draft", note}, lines);
    test::TempDir dir;
    // The huge segment stands between two small ones, so the test also notices when the units
    // around it are missing or wrongly numbered, and the third marks where the second ends.
    std::string document = "QVR 1\nsource-language: en\n\nsource: before\n\nsource: " + source +
                           "\ntarget: " + target + "\nstatus: draft\n";
    // An empty note gets no line at all, matching the empty note given to AppendUnit above.
    if (!note.empty()) document += "note: " + note + "\n";
    document += "\nsource: after\n";
    // The second round overwrites the document and the output of the first in the same directory.
    // The expected lines stay the same, since the input's encoding must not show in the output.
    for (const test::Form form : {test::Form::kUtf8, test::Form::kUtf16LE}) {
        test::WriteFile(dir.File("doc.qvr"), test::EncodeBytes(document, form));
        ConvertOptions options;
        // Several workers, so that the huge segment is converted alongside others rather than in a
        // plain sequence.
        options.workers = 4;
        test::RecordingView view;
        // Stops the test on failure, since the output read next would be missing or left over from
        // the previous round.
        ASSERT_TRUE(ConvertDocument(U16(dir.File("doc.qvr")), QvrReaderFactory(), writer, view, options).Converted());
        const std::string bytes = test::ReadFile(dir.File("doc.xlf"));
        // The file starts with a UTF-8 byte order mark that the view does not show; everything
        // after it must be equal. Comparing inside EXPECT_TRUE keeps a failure from printing
        // megabytes.
        EXPECT_TRUE(bytes == "\xEF\xBB\xBF" + view.Text()) << "the view shows the file's lines";
        // The search cannot hit the segment's own text, because a less-than sign there is written
        // escaped.
        const std::size_t start = bytes.find("  <unit id=\"2\"");
        const std::size_t end = bytes.find("  <unit id=\"3\"");
        // Both positions are needed before the cut: a missing one would give substr a meaningless
        // range.
        ASSERT_NE(start, std::string::npos);
        ASSERT_NE(end, std::string::npos);
        EXPECT_TRUE(bytes.substr(start, end - start) == expected) << (form == test::Form::kUtf8 ? "UTF-8" : "UTF-16");
    }
}

// Each case makes one part exceed a megabyte in its own way. ManyTags has 240,000 codes in the
// source and 30,000 starts without an end in the target. The trailing blank comes after 2.4 MB of
// two-byte letters, so it lies far from where the text began. The emoji take four bytes in UTF-8
// and a surrogate pair in UTF-16, which a piece must not split. HugeTag is a single tag of 2.8 MB
// holding characters to escape and ones XML cannot hold. In HugeNote the source and target are
// tiny and the note alone is long.
INSTANTIATE_TEST_SUITE_P(
    Conversion, Xliff2HugeSegments,
    testing::Values(Xliff2HugeCase{"ManyTags", [] { return Xliff2Repeated("<b>x</b><br/>", 120'000); },
                             [] { return "<br/>" + Xliff2Repeated("<i>", 30'000); }, ""},
                    Xliff2HugeCase{"TrailingBlankInATagAfterALongRun",
                             [] { return "<b>" + Xliff2Repeated("\u00E9", 1'200'000) + " </b>now"; }, "ok", ""},
                    Xliff2HugeCase{"TagsReferencesAndEmoji",
                             [] { return Xliff2Repeated("a <i>b</i> &amp; c &lt; \u65E5\u672C", 60'000); },
                             [] { return "x" + Xliff2Repeated("\U0001F600", 600'000); }, ""},
                    Xliff2HugeCase{"HugeTag", [] { return "<a href=\"" + Xliff2Repeated("\u00E9&\x01", 700'000) + "\">x</a>"; },
                             "", ""},
                    Xliff2HugeCase{"HugeNote", "a", "b", [] { return Xliff2Repeated("<n> & \u00E9", 300'000); }}),
    test::CaseName());

TEST(Xliff2Outputs, AreOfferedByName) {
    for (const char16_t* name : {u"2.0", u"2.1", u"2.2"}) {
        const OutputChoice* output = OutputNamed(name);
        // Has to stop the test, as the next line dereferences the pointer.
        ASSERT_NE(output, nullptr);
        EXPECT_EQ(output->label, u"XLIFF " + std::u16string(name));
    }
    // The first choice serves as the default, so the 2.x outputs must come after it.
    EXPECT_EQ(OutputChoices().front().name, u"1.1") << "the default stays first";
    EXPECT_NE(OutputNames().find(u"2.0, 2.1, 2.2"), std::u16string::npos);
}

// Goes through the command line program itself, from option to file. Two marks suffice here, since
// the exact lines are covered above: the version shows that the option reached the writer, and the
// pc that the markup was read as codes and not as text.
TEST(Xliff2Outputs, AreWrittenByQvr2xliff) {
    test::TempDir dir;
    test::WriteFile(dir.File("doc.qvr"), "QVR 1\nsource-language: en\n\nsource: a <b>b</b>\n");
    const test::CommandRun run = test::RunProgram(MORBANEK_QVR2XLIFF, dir, "--xliff 2.1 doc.qvr");
    // The program's error output is added to the message, as the status alone would not say what
    // went wrong.
    EXPECT_EQ(run.status, 0) << run.err;
    const std::string bytes = test::ReadFile(dir.File("doc.xlf"));
    EXPECT_NE(bytes.find("version=\"2.1\""), std::string::npos);
    EXPECT_NE(bytes.find("<pc id=\"1\""), std::string::npos);
}

}  // namespace
}  // namespace morbanek
