// The XLIFF 1.2 output: its opening lines, each unit's lines (status as
// approved and state, the note, numbered inline elements with ctype, a
// copied source), the same bytes from UTF-8 and UTF-16 texts and from a
// huge segment written in pieces, and every file valid against the 1.2
// strict schema.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "conversion/modMorbanek.h"
#include "formats/Formats.h"
#include "qvr/QvrDocumentReader.h"
#include "support/TestSupport.h"

namespace morbanek {
namespace {

using test::U16;
using test::U8;

// The version macro has to be a string literal, as it is joined with its neighbours at compile
// time. The three leading blanks are the indent of level 3 in Xliff12LineSink.
constexpr const char* kToolLine = "   <tool tool-id=\"morbanek\" tool-name=\"Morbanek\" tool-version=\"" MORBANEK_VERSION "\"/>";

// The lines a LineSink was given, indented, joined with LF.
class Xliff12LineSink final : public LineSink {
public:
    void WriteLine(std::int32_t level, std::u16string_view text) override {
        // Writes one blank per level. A negative level counts as 0, because its conversion to
        // size_t would ask for an enormous string.
        text_ += std::string(static_cast<std::size_t>(level < 0 ? 0 : level), ' ') + U8(text) + "\n";
    }
    std::string text_;
};

// With copySource set, an empty target is written as a copy of the source, while a target that has
// text stays as it is.
std::unique_ptr<DocumentWriter> Writer(bool copySource) {
    WriterOptions options;
    options.copySource = copySource;
    return WriterFor(u"1.2", options);
}

// The unit's bytes, as AppendUnit makes them from UTF-8 texts.
std::string UnitBytes(const DocumentWriter& writer, std::int32_t index, const UnitTexts<char>& texts) {
    std::string bytes;
    std::vector<std::size_t> ends;
    // The writer puts its output into bytes through lines, so bytes and ends must be declared
    // before it and outlive it. The ends are not looked at here.
    UnitLines lines{bytes, nullptr, ends};
    writer.AppendUnit(index, texts, lines);
    return bytes;
}

// Does the same from UTF-16 texts. The output is bytes in both, so the two results can be compared
// directly.
std::string UnitBytes16(const DocumentWriter& writer, std::int32_t index, const UnitTexts<char16_t>& texts) {
    std::string bytes;
    std::vector<std::size_t> ends;
    UnitLines lines{bytes, nullptr, ends};
    writer.AppendUnit(index, texts, lines);
    return bytes;
}

// A whole file around `units`, for the schema.
std::string FileAround(const std::string& units) {
    // The opening and closing lines end in LF and the units in CRLF. An XML parser takes both as
    // one line end, so the mixture does not matter to the schema check.
    Xliff12LineSink opening, closing;
    DocumentHeader header;
    header.SourceLanguage = u"en-US";
    const std::unique_ptr<DocumentWriter> writer = Writer(false);
    writer->WriteOpening(opening, u"/docs/doc.qvr", header);
    writer->WriteClosing(closing);
    return opening.text_ + units + closing.text_;
}

struct UnitCase {
    const char* name;
    const char* source;
    const char* target;
    const char* status;
    const char* note;
    bool copySource;
    // Written with LF to keep the table readable; the test turns each into CRLF before it
    // compares.
    const char* lines;  // the unit's lines, each ending in LF
    friend void PrintTo(const UnitCase& c, std::ostream* os) { *os << c.name; }
};

class Xliff12Units : public testing::TestWithParam<UnitCase> {};

// Each row is checked in three ways: the UTF-8 texts give the expected lines, the UTF-16 texts
// give the same bytes, and a file around the unit fits the schema. The index 7 is the id in all
// the expected lines.
TEST_P(Xliff12Units, WriteTheTableAndTheElements) {
    const UnitCase& c = GetParam();
    const std::unique_ptr<DocumentWriter> writer = Writer(c.copySource);
    const std::string bytes = UnitBytes(*writer, 7, {c.source, c.target, c.status, c.note});
    std::string expected;
    // AppendUnit ends its lines with CR and LF, so each LF of the row becomes the pair.
    for (const char ch : std::string(c.lines)) expected += ch == '\n' ? std::string("\r\n") : std::string(1, ch);
    EXPECT_EQ(test::Diff(expected, bytes), "");
    const std::u16string source = U16(c.source), target = U16(c.target), status = U16(c.status), note = U16(c.note);
    // Compared with the bytes from UTF-8 and not with the table. If both encodings are wrong in
    // the same way, only the check above fails, and a failure here means that they differ.
    EXPECT_EQ(test::Diff(bytes, UnitBytes16(*writer, 7, {source, target, status, note})), "") << "UTF-16 differs";
    EXPECT_EQ(test::Xliff12SchemaProblem(FileAround(bytes)), "") << bytes;
}

// The ctype goes by kind as well as by name: br gives lb as an empty element but x-br as a pair or
// an unpaired start, and b gives bold as a pair but x-b as an empty element. Names without a type
// of their own follow x-, an unpaired end has no ctype, nor has a tag without a name. In
// SameTagsTakeTheSourcesInOrder the target's first i takes id 1 though its text is the source's
// second, because tags are matched and not texts.
INSTANTIATE_TEST_SUITE_P(
    Xliff12, Xliff12Units,
    testing::Values(
        UnitCase{"TranslatedIsApprovedWithoutAState", "Hello", "Hallo", "translated", "", false,
                 "   <trans-unit id=\"7\" approved=\"yes\">\n    <source>Hello</source>\n    <target>Hallo</target>\n"
                 "   </trans-unit>\n"},
        UnitCase{"ApprovedIsSignedOff", "Hello", "Hallo", "approved", "", false,
                 "   <trans-unit id=\"7\" approved=\"yes\">\n    <source>Hello</source>\n"
                 "    <target state=\"signed-off\">Hallo</target>\n   </trans-unit>\n"},
        UnitCase{"FinalInAnyCaseIsSignedOff", "Hello", "Hallo", "FINAL", "", false,
                 "   <trans-unit id=\"7\" approved=\"yes\">\n    <source>Hello</source>\n"
                 "    <target state=\"signed-off\">Hallo</target>\n   </trans-unit>\n"},
        UnitCase{"DraftNeedsWork", "Hello", "Hallo", "draft", "", false,
                 "   <trans-unit id=\"7\">\n    <source>Hello</source>\n    <target state=\"needs-l10n\">Hallo</target>\n"
                 "   </trans-unit>\n"},
        UnitCase{"NoStatusNoState", "Hello", "Hallo", "", "", false,
                 "   <trans-unit id=\"7\">\n    <source>Hello</source>\n    <target>Hallo</target>\n   </trans-unit>\n"},
        UnitCase{"EmptyTargetIsNewWhateverItsStatus", "Hello", "", "approved", "", false,
                 "   <trans-unit id=\"7\">\n    <source>Hello</source>\n    <target state=\"new\"></target>\n"
                 "   </trans-unit>\n"},
        UnitCase{"OtherStatusTravelsAsX", "Hello", "Hallo", "in review \xC3\xA9", "", false,
                 "   <trans-unit id=\"7\">\n    <source>Hello</source>\n"
                 "    <target state=\"x-in%20review%20%C3%A9\">Hallo</target>\n   </trans-unit>\n"},
        UnitCase{"NoteAfterTheTarget", "Hello", "Hallo", "", "Check <b> & \"quotes\"", false,
                 "   <trans-unit id=\"7\">\n    <source>Hello</source>\n    <target>Hallo</target>\n"
                 "    <note>Check &lt;b&gt; &amp; &quot;quotes&quot;</note>\n   </trans-unit>\n"},
        UnitCase{"CopiedSourceKeepsItsIds", "Press <b>OK</b><br/>", "", "draft", "", true,
                 "   <trans-unit id=\"7\">\n"
                 "    <source>Press <g id=\"1\" ctype=\"bold\">OK</g><x id=\"2\" ctype=\"lb\"/></source>\n"
                 "    <target state=\"needs-translation\">Press <g id=\"1\" ctype=\"bold\">OK</g><x id=\"2\" ctype=\"lb\"/>"
                 "</target>\n   </trans-unit>\n"},
        UnitCase{"CopyLeavesATranslationAlone", "Hello", "Hallo", "translated", "", true,
                 "   <trans-unit id=\"7\" approved=\"yes\">\n    <source>Hello</source>\n    <target>Hallo</target>\n"
                 "   </trans-unit>\n"},
        UnitCase{"PairsShareOneId", "<b>a</b><br/><i>c <u>d</u></i>", "", "", "", false,
                 "   <trans-unit id=\"7\">\n"
                 "    <source><g id=\"1\" ctype=\"bold\">a</g><x id=\"2\" ctype=\"lb\"/><g id=\"3\" ctype=\"italic\">c "
                 "<g id=\"4\" ctype=\"underlined\">d</g></g></source>\n"
                 "    <target state=\"new\"></target>\n   </trans-unit>\n"},
        UnitCase{"MovedTagsKeepTheSourcesIds", "<b>A</b> and <i>B</i>", "<i>B</i> und <b>A</b>", "", "", false,
                 "   <trans-unit id=\"7\">\n"
                 "    <source><g id=\"1\" ctype=\"bold\">A</g> and <g id=\"2\" ctype=\"italic\">B</g></source>\n"
                 "    <target><g id=\"2\" ctype=\"italic\">B</g> und <g id=\"1\" ctype=\"bold\">A</g></target>\n"
                 "   </trans-unit>\n"},
        UnitCase{"SameTagsTakeTheSourcesInOrder", "<i>1</i> <i>2</i>", "<i>2</i> <i>1</i> <i>3</i>", "", "", false,
                 "   <trans-unit id=\"7\" xml:space=\"preserve\">\n"
                 "    <source><g id=\"1\" ctype=\"italic\">1</g> <g id=\"2\" ctype=\"italic\">2</g></source>\n"
                 "    <target><g id=\"1\" ctype=\"italic\">2</g> <g id=\"2\" ctype=\"italic\">1</g> "
                 "<g id=\"3\" ctype=\"italic\">3</g></target>\n   </trans-unit>\n"},
        UnitCase{"TagTheSourceLacksGetsANewId", "<b>a</b> <br/>", "<br/> <u>b</u> <b>a</b> <i>c</i>", "", "", false,
                 "   <trans-unit id=\"7\" xml:space=\"preserve\">\n"
                 "    <source><g id=\"1\" ctype=\"bold\">a</g> <x id=\"2\" ctype=\"lb\"/></source>\n"
                 "    <target><x id=\"2\" ctype=\"lb\"/> <g id=\"3\" ctype=\"underlined\">b</g> "
                 "<g id=\"1\" ctype=\"bold\">a</g> <g id=\"4\" ctype=\"italic\">c</g></target>\n   </trans-unit>\n"},
        UnitCase{"OtherKindIsAnotherTag", "a<br/>b", "a<br>b", "", "", false,
                 "   <trans-unit id=\"7\">\n    <source>a<x id=\"1\" ctype=\"lb\"/>b</source>\n"
                 "    <target>a<bx id=\"2\" ctype=\"x-br\"/>b</target>\n   </trans-unit>\n"},
        UnitCase{"UnpairedTagsNumberedAlike", "</b> a <i>", "", "", "", false,
                 "   <trans-unit id=\"7\" xml:space=\"preserve\">\n"
                 "    <source><ex id=\"1\"/> a <bx id=\"2\" ctype=\"italic\"/></source>\n"
                 "    <target state=\"new\"></target>\n   </trans-unit>\n"},
        UnitCase{"CtypeByTheTagsName", "<a href=\"x\">l</a><U>u</U><img src=\"p.png\"/><span class=\"c\">s</span><x-1/>",
                 "", "", "", false,
                 "   <trans-unit id=\"7\">\n"
                 "    <source><g id=\"1\" ctype=\"link\">l</g><g id=\"2\" ctype=\"underlined\">u</g>"
                 "<x id=\"3\" ctype=\"image\"/><g id=\"4\" ctype=\"x-span\">s</g><x id=\"5\" ctype=\"x-x-1\"/></source>\n"
                 "    <target state=\"new\"></target>\n   </trans-unit>\n"},
        UnitCase{"PlaceholderNamesOnlyForX", "<img>a</img><br>b</br><b/>", "", "", "", false,
                 "   <trans-unit id=\"7\">\n"
                 "    <source><g id=\"1\" ctype=\"x-img\">a</g><g id=\"2\" ctype=\"x-br\">b</g><x id=\"3\" ctype=\"x-b\"/>"
                 "</source>\n    <target state=\"new\"></target>\n   </trans-unit>\n"},
        UnitCase{"NamesMadeSafeForTheAttribute", "<a&b\"c>t</a&b\"c>< /><>u</>", "", "", "", false,
                 "   <trans-unit id=\"7\">\n"
                 "    <source><g id=\"1\" ctype=\"x-a&amp;b&quot;c\">t</g><x id=\"2\"/><bx id=\"3\"/>u<x id=\"4\"/></source>\n"
                 "    <target state=\"new\"></target>\n   </trans-unit>\n"},
        UnitCase{"WhiteSpaceByTheSameRule", "a  <b> b</b>", "c", "", "", false,
                 "   <trans-unit id=\"7\" xml:space=\"preserve\">\n"
                 "    <source>a  <g id=\"1\" ctype=\"bold\"> b</g></source>\n    <target>c</target>\n   </trans-unit>\n"}),
    test::CaseName());

// Past a handful of elements the target's are looked up another way; the
// ids must be those the rule gives all the same.
TEST(Xliff12Elements, ManyElementsNumberAsAFewDo) {
    std::string source, target, expectedTarget;
    // With seven tag names, forty elements give each name five or six times, so the order among
    // equal tags is tested along with the number of elements.
    constexpr int kTags = 40;
    for (int k = 0; k < kTags; ++k) source += "<t" + std::to_string(k % 7) + ">" + std::to_string(k) + "</t" +
                                              std::to_string(k % 7) + ">";
    // The target takes them backwards: the last of each tag first.
    std::vector<int> taken(7, 0);
    std::vector<std::vector<int>> ofTag(7);
    // Collects the source's ids for each tag in rising order. Element k has id k + 1, so t4 has 5,
    // 12, 19, 26, 33 and 40.
    for (int k = 0; k < kTags; ++k) ofTag[static_cast<std::size_t>(k % 7)].push_back(k + 1);
    for (int k = kTags - 1; k >= 0; --k) {
        const std::size_t tag = static_cast<std::size_t>(k % 7);
        // The next free id of this tag, lowest first. The first element here is k = 39, tag t4: it
        // takes id 5, not the 40 of the source element with the same text. Source and target hold
        // each tag equally often, so the index stays within the list.
        const int id = ofTag[tag][static_cast<std::size_t>(taken[tag]++)];
        target += "<t" + std::to_string(tag) + ">" + std::to_string(k) + "</t" + std::to_string(tag) + ">";
        expectedTarget += "<g id=\"" + std::to_string(id) + "\" ctype=\"x-t" + std::to_string(tag) + "\">" +
                          std::to_string(k) + "</g>";
    }
    // A tag that the source lacks gets the number after its last one, 41 here, although it stands
    // at the end of a target that took all the others.
    target += "<new/>";
    expectedTarget += "<x id=\"" + std::to_string(kTags + 1) + "\" ctype=\"x-new\"/>";
    const std::string bytes = UnitBytes(*Writer(false), 1, {source, target, "", ""});
    // Looks for the target's whole line only, since the source's line is plain numbering in order.
    // The indent and the line end are part of the search, so nothing may stand before or after the
    // expected elements.
    EXPECT_NE(bytes.find("    <target>" + expectedTarget + "</target>\r\n"), std::string::npos) << bytes;
    EXPECT_EQ(test::Xliff12SchemaProblem(FileAround(bytes)), "");
}

struct OpeningCase {
    const char* name;
    const char* path;
    const char* sourceLanguage;
    const char* targetLanguage;
    const char* title;
    // A string and not a pointer as in the other fields, because the rows join it from several
    // parts with kToolLine.
    std::string lines;
    friend void PrintTo(const OpeningCase& c, std::ostream* os) { *os << c.name; }
};

class Xliff12Opening : public testing::TestWithParam<OpeningCase> {};

// Checks the opening and closing lines for themselves, and then the two put together as a file
// without units, which must fit the schema as well.
TEST_P(Xliff12Opening, NamesTheDocumentItsLanguagesAndTheTool) {
    const OpeningCase& c = GetParam();
    DocumentHeader header;
    header.SourceLanguage = U16(c.sourceLanguage);
    header.TargetLanguage = U16(c.targetLanguage);
    header.Title = U16(c.title);
    Xliff12LineSink opening, closing;
    const std::unique_ptr<DocumentWriter> writer = Writer(false);
    writer->WriteOpening(opening, U16(c.path), header);
    writer->WriteClosing(closing);
    // The two first lines and the body tag are the same for every header; a row gives only what
    // stands between them.
    const std::string expected = "<?xml version=\"1.0\"?>\n"
                                 "<xliff version=\"1.2\" xmlns=\"urn:oasis:names:tc:xliff:document:1.2\">\n" +
                                 c.lines + "  <body>\n";
    EXPECT_EQ(test::Diff(expected, opening.text_), "");
    EXPECT_EQ(closing.text_, "  </body>\n </file>\n</xliff>\n");
    EXPECT_EQ(test::Xliff12SchemaProblem(opening.text_ + closing.text_), "");
}

// Only the last part of the path goes into original, and it is escaped: for /a"b/c&"d.qvr that is
// c&"d.qvr. An empty source language is written as und, while an empty target language leaves out
// its attribute and an empty title its note.
INSTANTIATE_TEST_SUITE_P(
    Xliff12, Xliff12Opening,
    testing::Values(
        OpeningCase{"EverythingTheHeaderSays", "/home/ann/docs/manual.qvr", "en-US", "de-DE", "User & <manual>",
                    std::string(" <file original=\"manual.qvr\" source-language=\"en-US\" target-language=\"de-DE\" "
                                "datatype=\"x-qvr\">\n  <header>\n") +
                        kToolLine + "\n   <note>User &amp; &lt;manual&gt;</note>\n  </header>\n"},
        OpeningCase{"NoLanguagesNoTitle", "doc.qvr", "", "", "",
                    std::string(" <file original=\"doc.qvr\" source-language=\"und\" datatype=\"x-qvr\">\n  <header>\n") +
                        kToolLine + "\n  </header>\n"},
        OpeningCase{"NameEscaped", "/a\"b/c&\"d.qvr", "fr", "", "",
                    std::string(" <file original=\"c&amp;&quot;d.qvr\" source-language=\"fr\" datatype=\"x-qvr\">\n"
                                "  <header>\n") +
                        kToolLine + "\n  </header>\n"}),
    test::CaseName());

std::string Xliff12Repeated(std::string_view text, std::size_t times) {
    std::string out;
    // The final length is known, so one allocation is enough for a text of a megabyte or more.
    out.reserve(text.size() * times);
    for (std::size_t i = 0; i < times; ++i) out += text;
    return out;
}

// A segment of a megabyte or more is written in pieces: the same bytes as
// AppendUnit gives its texts, from either encoding, and a valid file.
struct Xliff12HugeCase {
    const char* name;
    // Filled from a function or from a plain string, as the rows show; the long texts are made
    // only when the test calls them.
    test::MadeText source, target;
    bool copySource;
    friend void PrintTo(const Xliff12HugeCase& c, std::ostream* os) { *os << c.name; }
};

class Xliff12HugeSegments : public testing::TestWithParam<Xliff12HugeCase> {};

// The bytes of AppendUnit, which the small cases check line by line, are the expected text here.
// The same unit then goes through a whole conversion of a document, once in each encoding.
TEST_P(Xliff12HugeSegments, GiveTheBytesAppendUnitGives) {
    const Xliff12HugeCase& c = GetParam();
    const std::string source = c.source(), target = c.target();
    const std::unique_ptr<DocumentWriter> writer = Writer(c.copySource);
    // Index 2, because the huge segment is the second of the three in the document below. The
    // status and the note must be the same in both places.
    const std::string expected = UnitBytes(*writer, 2, {source, target, "draft", "a note"});
    test::TempDir dir;
    // The short segments before and after become units 1 and 3. They show that the writer goes on
    // correctly around the huge one, and the start of unit 3 marks where unit 2 ends.
    const std::string document = "QVR 1\nsource-language: en\n\nsource: before\n\nsource: " + source +
                                 "\ntarget: " + target + "\nstatus: draft\nnote: a note\n\nsource: after\n";
    for (const test::Form form : {test::Form::kUtf8, test::Form::kUtf16LE}) {
        test::WriteFile(dir.File("doc.qvr"), test::EncodeBytes(document, form));
        test::RecordingView view;
        // The output is read back from doc.xlf beside the document. Both rounds use the same two
        // names, so a conversion that fails has to end the test here, or the second round would
        // read the first one's output.
        ASSERT_TRUE(ConvertDocument(U16(dir.File("doc.qvr")), QvrReaderFactory(), *writer, view).Converted());
        const std::string file = test::ReadFile(dir.File("doc.xlf"));
        const std::size_t start = file.find("   <trans-unit id=\"2\"");
        const std::size_t end = file.find("   <trans-unit id=\"3\"");
        ASSERT_NE(start, std::string::npos);
        ASSERT_NE(end, std::string::npos);
        // Compares inside EXPECT_TRUE, as EXPECT_EQ would print both texts of a megabyte or more
        // on a failure. The range runs up to the indent of unit 3, so the last line end of unit 2
        // is compared too.
        EXPECT_TRUE(file.compare(start, end - start, expected) == 0)
            << (form == test::Form::kUtf8 ? "UTF-8" : "UTF-16") << ": the unit differs";
        // Both encodings give the same file: one validation is enough.
        if (form == test::Form::kUtf8) {
            EXPECT_EQ(test::Xliff12SchemaProblem(file), "");
        }
    }
}

// The sources come to 1.2, 1.5 and about 1.4 million bytes in UTF-8. In the second row the source
// has 100,000 elements; the target's b and i find theirs among them, while its u is in no source,
// so by the numbering rule its ids start at 100,001. The third row has an empty target, so that
// the copy of a huge source is written in pieces as well.
INSTANTIATE_TEST_SUITE_P(
    Xliff12, Xliff12HugeSegments,
    testing::Values(Xliff12HugeCase{"ManyUnpairedTags", [] { return Xliff12Repeated("<b>", 400'000); }, "x", false},
                    Xliff12HugeCase{"ManyTagsMovedInTheTarget",
                             [] { return Xliff12Repeated("a <i>b</i> <b>c</b> &amp; \u65E5 ", 50'000); },
                             [] { return Xliff12Repeated("<b>c</b> a <i>b</i> <u>d</u> ", 40'000); }, false},
                    Xliff12HugeCase{"CopiedSource", [] { return Xliff12Repeated("x <br/> <span>y</span> ", 60'000); }, "", true}),
    test::CaseName());

}  // namespace
}  // namespace morbanek
