// ReadXliffFile and ReadXliffBytes: the structure of XLIFF 1.x files, their
// encodings, what is refused and why, files that are not files, and the
// handler's part.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <chrono>
#include <stdexcept>
#include <string>

#include "merge/MergeTestSupport.h"
#include "xliff/XliffReader.h"
#include "support/TestSupport.h"

namespace morbanek {
namespace {

using test::ReadAndShow;
using test::Show;

// ReadAndShow for the bytes as a file, read in pieces.
std::string ReadFileAndShow(std::string_view bytes) {
    test::TempDir dir;
    test::WriteFile(dir.File("file.xlf"), bytes);
    test::RecordingHandler handler;
    const XliffResult result = ReadXliffFile(dir.File("file.xlf"), handler);
    return handler.Text() + Show(result) + "\n";
}

struct FixtureCase {
    const char* name;
    const char* fixture;   // under tests/data/merge
    std::string expected;  // ReadAndShow
    friend void PrintTo(const FixtureCase& c, std::ostream* os) { *os << c.name; }
};

class ReadFixture : public testing::TestWithParam<FixtureCase> {};

TEST_P(ReadFixture, HandsOutEveryFileAndUnit) {
    const FixtureCase& c = GetParam();
    const std::string actual = ReadAndShow(test::ReadFixture(std::string("merge/") + c.fixture));
    EXPECT_EQ(test::Diff(c.expected, actual), "");
}

INSTANTIATE_TEST_SUITE_P(
    Structure, ReadFixture,
    testing::Values(
        // XLIFF 1.2 with a DOCTYPE naming the DTD by URL (never loaded),
        // quotes of both kinds, attributes in any order; what is not a unit
        // of a <body> is passed over: <header>, <alt-trans>, <note>,
        // <bin-unit>, extensions. Units in nested groups, several files.
        FixtureCase{"Structure", "structure.xlf", R"(file original="first.qvr" source-language="en-US" target-language="de-DE" datatype="x-qvr" line 4
unit "1" line 13
  source: "One"
  target state="final": "Eins"
unit "2" line 25
  source: "Two"
  target: none
unit "3" line 27
  source: "Three"
  target: empty
unit "4" line 28
  source: "Four"
  target: empty
unit (no id) line 35
  source: "No id"
  target: "Keine Id"
unit "" line 36
  source: "Empty id"
  target: none
unit "7" line 37
  source: "Seven"
  target state="new": "Target first"
unit "8" line 38
  source: none
  target: none
file original="second.qvr" source-language="en-US" target-language="" datatype="plaintext" line 42
unit "1" line 44
  source: "Second file"
  target: "Zweite Datei"
ok
)"},
        // A namespace prefix; <seg-source> passed over, a target of
        // <mrk mtype="seg"> segments joined; CDATA, comments and processing
        // instructions inside a text; elements of no namespace in a 1.2
        // document are foreign, so transparent.
        FixtureCase{"Segmented", "segmented.xlf", R"(file original="seg.qvr" source-language="en" target-language="fr" datatype="plaintext" line 3
unit "1" line 5
  source: "First sentence. Second " g(b){"bold"} " one."
  target: "Première phrase. Deuxième " g(b){"grasse"} "."
unit "2" line 10
  source: "A term and " g(1){"code"}
  target: "Un <terme> & xyz"
unit "3" line 14
  source: "Foreign in no namespace and prefixed"
  target: g(1){"in g"}
ok
)"},
        // XLIFF 1.1 in its namespace: native code of bpt, ept, ph and it, with
        // <sub> and CDATA; references to TAB, CR, LF and beyond the BMP.
        FixtureCase{"NativeCode", "native-code.xlf", R"~(file original="code.rtf" source-language="en" target-language="" datatype="rtf" line 2
unit "1" line 3
  source: bpt(1)"{\\b " "Bold" ept(1)"}" " and " ph(2)"<img src=\"a.png\"/>"
  target: bpt(1)"{\\b " "Fett" ept(1)"}" " und " ph(2)"<img src=\"a.png\"/>"
unit "2" line 5
  source: it(1)"<i>" "Italic"
  target: it(1)"<i>" "Kursiv"
unit "3" line 6
  source: ph(1)"<a title=\"Link title\">" "Link"
  target: ph(1)"<a title=\"Titel\">" "Verweis"
unit "4" line 7
  source: "Tab\tCR\rLF\nend 😀"
  target: "x" x(1)"not allowed here" bx(2) ex(2)
ok
)~"},
        // xml:space from the nearest element that sets it; "default" resets,
        // other values count as absent; white space is never normalised.
        FixtureCase{"XmlSpace", "space.xlf", R"(file original="space.qvr" source-language="en" target-language="" datatype="plaintext" line 2
unit "1" line 3
  source preserve: "  set on xliff  "
  target preserve: "  b  "
unit "2" line 5
  source: " reset by a group "
  target preserve: " set on the target "
unit "3" line 6
  source preserve: " set on the unit "
  target: " reset on the target "
unit "4" line 7
  source preserve: "on the source"
  target: "\n      Indented\n      lines\tkept\n   "
unit "5" line 12
  source preserve: "another value inherits preserve"
  target preserve: empty
ok
)"}),
    test::CaseName());

// One document in the forms a file can take; each must read the same.
const std::string kReaderDocument =
    "<?xml version=\"1.0\" encoding=\"@ENCODING@\"?>\n"
    "<xliff version=\"1.1\">\n"
    " <file original=\"Größe.qvr\" source-language=\"en\" datatype=\"x\">\n"
    "  <body>\n"
    "   <trans-unit id=\"ü1\">\n"
    "    <source>Smile 😀 and <g id=\"b\">wave</g></source>\n"
    "    <target>Lächeln\n und winken</target>\n"
    "   </trans-unit>\n"
    "  </body>\n"
    " </file>\n"
    "</xliff>\n";

const std::string kDocumentRead = R"(file original="Größe.qvr" source-language="en" target-language="" datatype="x" line 3
unit "ü1" line 5
  source: "Smile 😀 and " g(b){"wave"}
  target: "Lächeln\n und winken"
ok
)";

std::string ReaderDocument(std::string_view encoding) {
    std::string doc = kReaderDocument;
    const std::string marker = "@ENCODING@";
    if (encoding.empty()) {
        // No declaration, and the line numbers stay.
        doc.replace(0, doc.find('\n'), "<!-- no declaration -->");
    } else {
        doc.replace(doc.find(marker), marker.size(), encoding);
    }
    return doc;
}

std::string CrLf(std::string text) {
    for (std::size_t at = text.find('\n'); at != std::string::npos; at = text.find('\n', at + 2)) text.insert(at, "\r");
    return text;
}

struct EncodingCase {
    const char* name;
    std::string (*bytes)();
    friend void PrintTo(const EncodingCase& c, std::ostream* os) { *os << c.name; }
};

class ReadEncoding : public testing::TestWithParam<EncodingCase> {};

TEST_P(ReadEncoding, ReadsTheSame) {
    EXPECT_EQ(test::Diff(kDocumentRead, ReadAndShow(GetParam().bytes())), "");
    EXPECT_EQ(test::Diff(kDocumentRead, ReadFileAndShow(GetParam().bytes())), "") << "read from a file";
}

INSTANTIATE_TEST_SUITE_P(
    Forms, ReadEncoding,
    testing::Values(
        EncodingCase{"Utf8", [] { return ReaderDocument("UTF-8"); }},
        EncodingCase{"Utf8WithoutDeclaration", [] { return ReaderDocument(""); }},
        EncodingCase{"Utf8WithBom", [] { return "\xEF\xBB\xBF" + ReaderDocument("UTF-8"); }},
        EncodingCase{"Utf8WithBomCrLf", [] { return "\xEF\xBB\xBF" + CrLf(ReaderDocument("utf-8")); }},
        EncodingCase{"Utf8WithBomWithoutDeclaration", [] { return "\xEF\xBB\xBF" + ReaderDocument(""); }},
        EncodingCase{"Utf16LeWithBom", [] { return test::Utf16Bytes(ReaderDocument("UTF-16"), false, true); }},
        EncodingCase{"Utf16BeWithBom", [] { return test::Utf16Bytes(ReaderDocument("UTF-16"), true, true); }},
        EncodingCase{"Utf16LeWithBomCrLf", [] { return test::Utf16Bytes(CrLf(ReaderDocument("UTF-16")), false, true); }},
        EncodingCase{"Utf16LeBomWithoutDeclaration", [] { return test::Utf16Bytes(ReaderDocument(""), false, true); }},
        EncodingCase{"Utf16LeDeclarationWithoutBom", [] { return test::Utf16Bytes(ReaderDocument("UTF-16"), false, false); }},
        EncodingCase{"Utf16BeDeclarationWithoutBom", [] { return test::Utf16Bytes(ReaderDocument("UTF-16"), true, false); }}),
    test::CaseName());

TEST(ReadXliffBytes, ReadsIso88591) {
    const std::string doc =
        "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\n<xliff version=\"1.2\"><file original=\"a\" "
        "source-language=\"en\" datatype=\"x\"><body><trans-unit id=\"1\"><source>Gr\xF6\xDF"
        "e &#x1F600;</source></trans-unit></body></file></xliff>";
    EXPECT_EQ(test::Diff(R"(file original="a" source-language="en" target-language="" datatype="x" line 2
unit "1" line 2
  source: "Größe 😀"
  target: none
ok
)",
                         ReadAndShow(doc)),
              "");
}

struct BadCase {
    const char* name;
    std::string bytes;
    std::string expected;  // ReadAndShow: the units handed out before the problem, and the result
    friend void PrintTo(const BadCase& c, std::ostream* os) { *os << c.name; }
};

const std::string kHead = "<xliff version=\"1.2\"><file original=\"a\" source-language=\"en\" datatype=\"x\"><body>\n";
const std::string kUnit = "<trans-unit id=\"1\"><source>One</source><target>Eins</target></trans-unit>\n";
const std::string kTail = "</body></file></xliff>\n";
const std::string kFileLine = R"(file original="a" source-language="en" target-language="" datatype="x" line 1
)";
const std::string kUnitRead = R"(unit "1" line 2
  source: "One"
  target: "Eins"
)";
const std::string kEntityAdvice =
    " (XML defines only &amp; &lt; &gt; &quot; &apos;; other characters are written as themselves or as &#number;)";
const std::string kDoctype =
    "<!DOCTYPE xliff PUBLIC \"-//XLIFF//DTD XLIFF//EN\" "
    "\"http://www.oasis-open.org/committees/xliff/documents/xliff.dtd\">\n";

std::string BillionLaughs() {
    std::string doc = "<?xml version=\"1.0\"?>\n<!DOCTYPE xliff [\n <!ENTITY lol0 \"lol\">\n";
    for (int i = 1; i < 10; ++i) {
        doc += " <!ENTITY lol" + std::to_string(i) + " \"";
        for (int k = 0; k < 10; ++k) doc += "&lol" + std::to_string(i - 1) + ";";
        doc += "\">\n";
    }
    return doc + "]>\n<xliff version=\"1.2\"><file><body><trans-unit id=\"1\"><source>&lol9;</source></trans-unit>"
                 "</body></file></xliff>\n";
}

class ReadBad : public testing::TestWithParam<BadCase> {};

TEST_P(ReadBad, IsRefusedWithItsReason) {
    const BadCase& c = GetParam();
    EXPECT_EQ(test::Diff(c.expected, ReadAndShow(c.bytes)), "");
    EXPECT_EQ(test::Diff(c.expected, ReadFileAndShow(c.bytes)), "") << "read from a file";
}

INSTANTIATE_TEST_SUITE_P(
    Refused, ReadBad,
    testing::Values(
        BadCase{"Empty", "", "not well-formed: line 1, column 1: no element found\n"},
        BadCase{"OnlyBom", "\xEF\xBB\xBF", "not well-formed: line 1, column 1: no element found\n"},
        // Columns on the first line do not count the byte order mark.
        BadCase{"PlaceAfterUtf8Bom", "\xEF\xBB\xBF<xliff>&</xliff>",
                "not well-formed: line 1, column 9: not well-formed (invalid token)\n"},
        BadCase{"PlaceAfterUtf16Bom", test::Utf16Bytes("<xliff>&</xliff>", true, true),
                "not well-formed: line 1, column 9: not well-formed (invalid token)\n"},
        BadCase{"Truncated", kHead + kUnit + "<trans-unit id=\"2\"><source>Tw",
                kFileLine + kUnitRead + "not well-formed: line 3, column 30: no element found\n"},
        BadCase{"MismatchedTag", kHead + kUnit + "<trans-unit id=\"2\"><source>Two</target>" + kTail,
                kFileLine + kUnitRead + "not well-formed: line 3, column 33: mismatched tag\n"},
        // libxml2 takes this NUL for the end of the input; it is not.
        BadCase{"NulAfterRoot", std::string("<xliff version=\"1.2\"/>\0", 23),
                "not well-formed: line 1, column 23: not well-formed (invalid token)\n"},
        BadCase{"InvalidUtf8", kHead + "<trans-unit id=\"1\"><source>\xC3\x28</source></trans-unit>" + kTail,
                kFileLine + "not well-formed: line 2, column 28: not well-formed (invalid token)\n"},
        BadCase{"UnboundPrefix", kHead + "<trans-unit id=\"1\"><source><p:b/></source></trans-unit>" + kTail,
                kFileLine + "not well-formed: line 2, column 28: unbound prefix\n"},
        BadCase{"HtmlRoot", "<html><body/></html>", "not XLIFF: not an XLIFF file (its root element is <html>)\n"},
        BadCase{"PrefixedOtherRoot", "<h:html xmlns:h=\"http://www.w3.org/1999/xhtml\"/>",
                "not XLIFF: not an XLIFF file (its root element is <html>)\n"},
        BadCase{"XliffInAnotherNamespace", "<xliff xmlns=\"urn:example\" version=\"1.2\"/>",
                "not XLIFF: not an XLIFF file (its root element <xliff> is in the namespace \"urn:example\")\n"},
        BadCase{"Xliff20", "<xliff xmlns=\"urn:oasis:names:tc:xliff:document:2.0\" version=\"2.0\" srcLang=\"en\"/>",
                "unsupported version: unsupported XLIFF version 2.0 (its namespace is "
                "urn:oasis:names:tc:xliff:document:2.0); this reader reads XLIFF 1.x\n"},
        BadCase{"Xliff21Prefixed",
                "<x:xliff xmlns:x=\"urn:oasis:names:tc:xliff:document:2.1\" version=\"2.1\" srcLang=\"en\"/>",
                "unsupported version: unsupported XLIFF version 2.1 (its namespace is "
                "urn:oasis:names:tc:xliff:document:2.1); this reader reads XLIFF 1.x\n"},
        BadCase{"Version20WithoutNamespace", "<xliff version=\"2.0\"><file/></xliff>",
                "unsupported version: unsupported XLIFF version \"2.0\"; this reader reads XLIFF 1.x\n"},
        // A value from the file is quoted escaped and cut, as every message
        // that quotes a document does.
        BadCase{"VersionValueEscapedAndCut",
                "<xliff version=\"1.&#13;9 " + std::string(60, 'x') + "\"><file/></xliff>",
                "unsupported version: unsupported XLIFF version \"1.\\x0d9 " + std::string(35, 'x') +
                    "\xE2\x80\xA6\"; this reader reads XLIFF 1.x\n"},
        BadCase{"UnknownEncoding", "<?xml version=\"1.0\" encoding=\"windows-1252\"?>\n<xliff version=\"1.2\"/>",
                "unsupported encoding: line 1, column 31: unknown encoding (this reader reads UTF-8, UTF-16, "
                "ISO-8859-1 and US-ASCII)\n"},
        BadCase{"BomContradictsDeclaration", "\xEF\xBB\xBF<?xml version=\"1.0\" encoding=\"UTF-16\"?><xliff/>",
                "unsupported encoding: line 1, column 31: encoding specified in XML declaration is incorrect "
                "(this reader reads UTF-8, UTF-16, ISO-8859-1 and US-ASCII)\n"},
        BadCase{"BillionLaughs", BillionLaughs(),
                "declares entities: line 3, column 16: the document declares an entity (lol0); documents that "
                "declare entities are not read\n"},
        BadCase{"ParameterEntity", "<!DOCTYPE xliff [<!ENTITY % p \"x\">]>\n" + kHead + kTail,
                "declares entities: line 1, column 31: the document declares an entity (%p); documents that "
                "declare entities are not read\n"},
        BadCase{"ExternalEntity", "<!DOCTYPE xliff [<!ENTITY e SYSTEM \"/etc/passwd\">]>\n" + kHead + kTail,
                "declares entities: line 1, column 49: the document declares an entity (e); documents that "
                "declare entities are not read\n"},
        BadCase{"EntityAfterTheDtdUrl", kDoctype.substr(0, kDoctype.size() - 2) + " [<!ENTITY e \"x\">]>\n" + kHead + kTail,
                "declares entities: line 1, column 127: the document declares an entity (e); documents that "
                "declare entities are not read\n"},
        // A default would stand unseen in every element that leaves the
        // attribute out; refused at its declaration, before any element.
        BadCase{"AttributeDefault",
                "<!DOCTYPE xliff [<!ATTLIST target state CDATA \"a&#10;b\">]>\n" + kHead + kUnit + kTail,
                "declares defaults: line 1, column 47: the document declares a default for the attribute state of "
                "<target>; documents that declare attribute defaults are not read\n"},
        BadCase{"FixedAttribute",
                "<!DOCTYPE xliff [<!ATTLIST trans-unit id CDATA #IMPLIED xml:space (default|preserve) #FIXED "
                "\"preserve\">]>\n" + kHead + kUnit + kTail,
                "declares defaults: line 1, column 93: the document declares a default for the attribute xml:space of "
                "<trans-unit>; documents that declare attribute defaults are not read\n"},
        BadCase{"UndefinedEntity", kHead + "<trans-unit id=\"1\"><source>a&nbsp;b</source></trans-unit>" + kTail,
                kFileLine + "undefined entity: line 2, column 29: undefined entity &nbsp;" + kEntityAdvice + "\n"},
        // Where a DTD the reader does not load might declare it.
        BadCase{"UndefinedEntityWithDtdUrl",
                kDoctype + kHead + kUnit + "<trans-unit id=\"2\"><source>a&nbsp;b</source></trans-unit>" + kTail,
                "file original=\"a\" source-language=\"en\" target-language=\"\" datatype=\"x\" line 2\n" +
                    std::string("unit \"1\" line 3\n  source: \"One\"\n  target: \"Eins\"\n") +
                    "undefined entity: line 4, column 29: undefined entity &nbsp;" + kEntityAdvice + "\n"},
        BadCase{"UndefinedEntityInUtf16",
                test::Utf16Bytes(kHead + "<trans-unit id=\"1\"><source>&shy;</source></trans-unit>" + kTail, false, true),
                kFileLine + "undefined entity: line 2, column 28: undefined entity &shy;" + kEntityAdvice + "\n"},
        BadCase{"NoteInTarget", kHead + "<trans-unit id=\"1\"><source>a</source><target>b<note>c</note></target></trans-unit>" + kTail,
                kFileLine + "unexpected element: line 2, column 47: <note> is not allowed in <target>\n"},
        BadCase{"HtmlInSource", kHead + "<trans-unit id=\"1\"><source>a <b>bold</b></source></trans-unit>" + kTail,
                kFileLine + "unexpected element: line 2, column 30: <b> is not allowed in <source>\n"},
        BadCase{"SecondTarget", kHead + "<trans-unit id=\"1\"><source>a</source><target>b</target><target>c</target></trans-unit>" + kTail,
                kFileLine + "unexpected element: line 2, column 56: a second <target> in one <trans-unit>\n"},
        BadCase{"SecondSource", kHead + "<trans-unit id=\"1\"><source>a</source><source>b</source></trans-unit>" + kTail,
                kFileLine + "unexpected element: line 2, column 38: a second <source> in one <trans-unit>\n"}),
    test::CaseName());

TEST(ReadXliffBytes, RefusesEntityDeclarationsAtOnce) {
    // Expanded, the billion laughs would be 3 GB of text; refused at the
    // first declaration, they cost nothing.
    const auto start = std::chrono::steady_clock::now();
    test::RecordingHandler handler;
    const XliffResult result = ReadXliffBytes(BillionLaughs(), handler);
    EXPECT_EQ(result.code, XliffResult::Code::kDeclaresEntities);
    EXPECT_EQ(handler.files, 0);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(1));
}

TEST(ReadXliffBytes, AcceptsADoctypeWithoutEntities) {
    const std::string internal = "<!DOCTYPE xliff [<!ELEMENT xliff ANY><!-- a comment -->]>\n";
    const std::string attributes = "<!DOCTYPE xliff [<!ATTLIST target state CDATA #IMPLIED id ID #REQUIRED>]>\n";
    for (const std::string& doctype : {kDoctype, internal, attributes}) {
        EXPECT_EQ(test::Diff("file original=\"a\" source-language=\"en\" target-language=\"\" datatype=\"x\" line 2\n"
                             "unit \"1\" line 3\n  source: \"One\"\n  target: \"Eins\"\nok\n",
                             ReadAndShow(doctype + kHead + kUnit + kTail)),
                  "")
            << doctype;
    }
}

TEST(ReadXliffBytes, StopsWhenTheHandlerSaysSo) {
    const std::string twoFiles = "<xliff version=\"1.2\">" + kHead.substr(21) + kUnit + kUnit + "</body></file>" +
                                 kHead.substr(21) + kUnit + "</body></file></xliff>";
    {
        test::RecordingHandler handler;
        handler.stopAfterUnits = 1;
        const XliffResult result = ReadXliffBytes(twoFiles, handler);
        EXPECT_EQ(Show(result), "stopped: stopped by the caller");
        EXPECT_EQ(handler.units.size(), 1U);
        EXPECT_EQ(handler.files, 1);
    }
    {
        test::RecordingHandler handler;
        handler.stopAtFile = 2;
        const XliffResult result = ReadXliffBytes(twoFiles, handler);
        EXPECT_EQ(Show(result), "stopped: stopped by the caller");
        EXPECT_EQ(handler.units.size(), 2U);
        EXPECT_EQ(handler.files, 2);
    }
}

TEST(ReadXliffBytes, LetsTheHandlersExceptionsThrough) {
    class Throwing : public test::RecordingHandler {
    public:
        bool OnUnit(XliffUnit&&) override { throw std::runtime_error("disk full"); }
    };
    Throwing handler;
    EXPECT_THROW((void)ReadXliffBytes(kHead + kUnit + kTail, handler), std::runtime_error);
}

// A file far larger than one piece read, with characters of every length
// and references everywhere, so that pieces end inside all of them.
std::string LargeDocument() {
    std::string doc = "\xEF\xBB\xBF<?xml version=\"1.0\"?>\r\n<xliff version=\"1.1\">\r\n <file original=\"big\" "
                      "source-language=\"en\" datatype=\"x\">\r\n  <body>\r\n";
    for (int i = 0; i < 3000; ++i) {
        const std::string id = std::to_string(i);
        doc += "   <trans-unit id=\"" + id + "\">\r\n    <source>Unit " + id +
               " &amp; <g id=\"b\">é😀中</g>&#x1F600;<![CDATA[<c>]]></source>\r\n    <target state=\"s" + id +
               "\">Einheit " + id + " &lt; <x id=\"br\"/>ß</target>\r\n   </trans-unit>\r\n";
    }
    return doc + "  </body>\r\n </file>\r\n</xliff>\r\n";
}

TEST(ReadXliffFile, ReadsInPiecesWhatTheBytesHold) {
    const std::string doc = LargeDocument();
    ASSERT_GT(doc.size(), 3U * 128 * 1024);
    test::TempDir dir;
    test::WriteFile(dir.File("big.xlf"), doc);
    test::RecordingHandler fromFile, fromBytes;
    const XliffResult fileResult = ReadXliffFile(dir.File("big.xlf"), fromFile);
    const XliffResult bytesResult = ReadXliffBytes(doc, fromBytes);
    EXPECT_EQ(Show(fileResult), "ok");
    EXPECT_EQ(Show(bytesResult), "ok");
    EXPECT_EQ(fromFile.units.size(), 3000U);
    EXPECT_EQ(test::Diff(fromBytes.Text(), fromFile.Text()), "");
    const XliffUnit& last = fromFile.units.back();
    EXPECT_EQ(last.line, 2 + 4 * 2999 + 3U);
    EXPECT_EQ(Show(*last.source), R"("Unit 2999 & " g(b){"é😀中"} "😀<c>")");
}

struct PathCase {
    const char* name;
    std::string (*prepare)(const test::TempDir& dir);  // makes the path
    std::string expected;  // $DIR stands for the folder
    friend void PrintTo(const PathCase& c, std::ostream* os) { *os << c.name; }
};

class ReadPath : public testing::TestWithParam<PathCase> {};

TEST_P(ReadPath, IsRefusedWithTheSystemsReason) {
    const PathCase& c = GetParam();
    test::TempDir dir;
    const std::string path = c.prepare(dir);
    test::RecordingHandler handler;
    std::string expected = c.expected;
    for (std::size_t at = expected.find("$DIR"); at != std::string::npos; at = expected.find("$DIR")) {
        expected.replace(at, 4, dir.path());
    }
    EXPECT_EQ(Show(ReadXliffFile(path, handler)), expected);
    EXPECT_EQ(handler.files, 0);
}

INSTANTIATE_TEST_SUITE_P(
    Files, ReadPath,
    testing::Values(
        PathCase{"Missing", [](const test::TempDir& dir) { return dir.File("missing.xlf"); },
                 "cannot read: cannot open \"$DIR/missing.xlf\": No such file or directory"},
        PathCase{"Folder", [](const test::TempDir& dir) { return dir.path(); },
                 "cannot read: cannot open \"$DIR\": Is a directory"},
        // Opened without blocking, though no one writes to it.
        PathCase{"Fifo",
                 [](const test::TempDir& dir) {
                     if (::mkfifo(dir.File("fifo.xlf").c_str(), 0600) != 0) throw std::runtime_error("mkfifo");
                     return dir.File("fifo.xlf");
                 },
                 "cannot read: cannot open \"$DIR/fifo.xlf\": not a regular file"},
        PathCase{"NulInPath", [](const test::TempDir& dir) { return dir.File(std::string("a\0b.xlf", 7)); },
                 "cannot read: cannot open \"$DIR/a\\x00b.xlf\": the path holds a NUL character"}),
    test::CaseName());

}  // namespace
}  // namespace morbanek
