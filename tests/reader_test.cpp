// The QVR reader: good documents in every encoding, and each kind of damage.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <array>
#include <atomic>
#include <functional>
#include <limits>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "qvr/BlockIndex.h"
#include "qvr/QvrDocumentReader.h"
#include "support/TestSupport.h"

namespace morbanek {
namespace {

using test::U16;
using test::U8;
using Code = QvrDocumentReader::Code;

using test::Encode;
using test::Form;

// Feeds documents to the QVR reader, from memory or from files, and checks headers, segments, line
// layout, result codes and messages. The usual path is Open or OpenBytes, then GetHeader, then
// GetSegment with an index from 1. Opening judges the first line; other header damage shows at
// GetHeader, and segment damage when that segment is read. The reader keeps its document and last
// message between calls, so a message is read before the next call. Large generated documents are
// compared with offsets noted while building them, another encoding or a second reader. The last
// tests drive BlockIndex without a document.
const char* const kExample =
    "QVR 1\n"
    "source-language: en-US\n"
    "target-language: de-DE\n"
    "title: User manual\n"
    "created: 2026-12-01\n"
    "creator: Ann\n"
    "\n"
    "source: Press <b>OK</b> now.\n"
    "target: Dr\xC3\xBC" "cken Sie jetzt <b>OK</b>.\n"
    "\n"
    "source: Line<br/>break &amp; more \xF0\x9F\x98\x80\n"
    "target: Zeilen<br/>umbruch &amp; mehr\n"
    "status: draft\n"
    "note: Check: the term.\n";

// The parameter is the encoding alone. Both tests on this fixture, the one for values and the one
// for line positions, run once for each form in the instantiation below.
class ReaderForms : public testing::TestWithParam<Form> {};

TEST_P(ReaderForms, ReadsHeaderAndSegmentsInEveryEncoding) {
    QvrDocumentReader reader;
    ASSERT_EQ(reader.OpenBytes(Encode(kExample, GetParam())), kSuccess) << U8(reader.Message());
    DocumentHeader header;
    ASSERT_EQ(reader.GetHeader(header), kSuccess) << U8(reader.Message());
    EXPECT_EQ(U8(header.SourceLanguage), "en-US");
    EXPECT_EQ(U8(header.TargetLanguage), "de-DE");
    EXPECT_EQ(U8(header.Title), "User manual");
    EXPECT_EQ(U8(header.Created), "2026-12-01");
    EXPECT_EQ(U8(header.Creator), "Ann");
    EXPECT_EQ(header.SegmentCount, 2);

    SegmentRecord record;
    ASSERT_EQ(reader.GetSegment(1, record), kSuccess) << U8(reader.Message());
    EXPECT_EQ(U8(record.SourceText), "Press <b>OK</b> now.");
    EXPECT_EQ(U8(record.TargetText), "Dr\xC3\xBC" "cken Sie jetzt <b>OK</b>.");
    // The first block has no status line, which reads as empty text and not as a failure. The same
    // record is then filled again from the second block, where the status is "draft".
    EXPECT_EQ(U8(record.Status), "");
    ASSERT_EQ(reader.GetSegment(2, record), kSuccess) << U8(reader.Message());
    EXPECT_EQ(U8(record.SourceText), "Line<br/>break &amp; more \xF0\x9F\x98\x80");
    EXPECT_EQ(U8(record.Status), "draft");
    EXPECT_EQ(U8(record.Note), "Check: the term.");
    // A successful read leaves an empty message, so callers can tell from it that nothing went
    // wrong in the last call.
    EXPECT_EQ(reader.Message(), u"");
}

INSTANTIATE_TEST_SUITE_P(Encodings, ReaderForms,
                         testing::Values(Form::kUtf8, Form::kUtf8Bom, Form::kUtf16LE, Form::kUtf16BE), test::FormName);

// The layout of a document, for tools that edit it in place: every line's
// bytes and line end, found again in the file in each encoding.
TEST_P(ReaderForms, ShowsWhereEveryLineLies) {
    // Mixes CR LF and LF, puts a non-ASCII character into the target and leaves the last line
    // without an ending, so that a position counted in characters instead of bytes, or a line end
    // assumed to be of one kind, shows up.
    const std::string document = "QVR 1\r\nsource-language: en\ntitle: t\r\n\nsource: a\r\ntarget: \xC3\xA9\nx-k: v\n\n \n"
                                 "source: b\nstatus: draft";
    const std::vector<std::uint8_t> bytes = Encode(document, GetParam());
    QvrDocumentReader reader;
    ASSERT_EQ(reader.OpenBytes(bytes), kSuccess);
    EXPECT_EQ(std::vector<std::uint8_t>(reader.FileBytes().begin(), reader.FileBytes().end()), bytes);
    // Bytes per code unit. The positions in a QvrLine are byte offsets into the whole file, byte
    // order mark included, so the test must step by this much when it reads them back.
    const std::size_t unit = GetParam() == Form::kUtf16LE || GetParam() == Form::kUtf16BE ? 2 : 1;
    // Each line's text and line end, as the test reads them back out of the bytes.
    const auto text = [&](std::size_t from, std::size_t to) {
        std::string out;
        // Takes the low byte of each UTF-16 unit, the second one in big-endian order and the first
        // in little-endian. That gives back ASCII exactly, which is enough for the keys and line
        // ends checked here.
        for (std::size_t i = from; i < to; i += unit) out += static_cast<char>(bytes[GetParam() == Form::kUtf16BE ? i + 1 : i]);
        return out;
    };
    struct Want {
        std::string key, content, ending;
    };
    const auto check = [&](const std::vector<QvrLine>& lines, const std::vector<Want>& want) {
        ASSERT_EQ(lines.size(), want.size());
        for (std::size_t i = 0; i < lines.size(); ++i) {
            EXPECT_EQ(U8(lines[i].key), want[i].key);
            // Compares no more than the expected prefix. The target's last character is two bytes
            // in UTF-8 but comes out of the helper above as one byte in UTF-16, so the want stops
            // at "target: " to suit every form.
            EXPECT_EQ(text(lines[i].begin, lines[i].contentEnd).substr(0, want[i].content.size()), want[i].content);
            EXPECT_EQ(text(lines[i].contentEnd, lines[i].end), want[i].ending);
        }
    };
    check({reader.FirstLine()}, {{"", "QVR 1", "\r\n"}});
    check(reader.HeaderLines(), {{"source-language", "source-language: en", "\n"}, {"title", "title: t", "\r\n"}});
    check(reader.SegmentLines(1), {{"source", "source: a", "\r\n"}, {"target", "target: ", "\n"}, {"x-k", "x-k: v", "\n"}});
    // The last line has no line end, so its contentEnd and end are the same offset, and the next
    // check pins that offset to the size of the file.
    check(reader.SegmentLines(2), {{"source", "source: b", "\n"}, {"status", "status: draft", ""}});
    EXPECT_EQ(reader.SegmentLines(2).back().end, bytes.size());
    // An index past the last segment, or 0, gives an empty list here, where GetSegment gives an
    // error code.
    EXPECT_TRUE(reader.SegmentLines(3).empty());
    EXPECT_TRUE(reader.SegmentLines(0).empty());
    const std::array<QvrEncoding, 4> encodings = {QvrEncoding::kUtf8, QvrEncoding::kUtf8WithBom, QvrEncoding::kUtf16LE,
                                                  QvrEncoding::kUtf16BE};
    // Indexed by the value of Form, so this array must keep the order of its enumerators.
    EXPECT_EQ(reader.FileEncoding(), encodings[static_cast<std::size_t>(GetParam())]);
}

// One segment as the reader hands it out, or the code and message it fails with.
struct SegmentExpectation {
    ResultCode code = kSuccess;
    std::string source;
    std::string target;
    std::string message;
};

struct DocumentCase {
    const char* name;
    std::string document;  // UTF-8 unless the case says otherwise
    ResultCode openCode;   // of Open and GetHeader together
    std::string message;   // for a failing open or header
    std::vector<SegmentExpectation> segments;
    friend void PrintTo(const DocumentCase& c, std::ostream* os) { *os << c.name; }
};

SegmentExpectation Ok(std::string source, std::string target = "") { return {kSuccess, std::move(source), std::move(target), ""}; }
// A failing segment carries no texts: the test then expects the record to be unchanged and
// compares the message instead.
SegmentExpectation Bad(ResultCode code, std::string message) { return {code, "", "", std::move(message)}; }

class ReaderDocuments : public testing::TestWithParam<DocumentCase> {};

TEST_P(ReaderDocuments, ReadsOrRefusesAsTheFormatSays) {
    const DocumentCase& c = GetParam();
    QvrDocumentReader reader;
    DocumentHeader header;
    // The bytes go in as they stand, without Encode, so that a case can hold sequences that are
    // not valid UTF-8.
    ResultCode code = reader.OpenBytes(std::vector<std::uint8_t>(c.document.begin(), c.document.end()));
    // One expected code covers both steps. "QVR 2" already fails in OpenBytes, while a title given
    // twice opens and fails in GetHeader; either way the message is compared and no segment is
    // read.
    if (code == kSuccess) code = reader.GetHeader(header);
    ASSERT_EQ(code, c.openCode) << U8(reader.Message());
    if (code != kSuccess) {
        EXPECT_EQ(U8(reader.Message()), c.message);
        return;
    }
    // Damaged blocks count as segments too. An ASSERT is needed, since the loop below pairs
    // segment i + 1 with entry i of the expectations.
    ASSERT_EQ(header.SegmentCount, static_cast<std::int32_t>(c.segments.size()));
    // One record for the whole document, as the conversion keeps it.
    SegmentRecord record;
    for (std::size_t i = 0; i < c.segments.size(); ++i) {
        const SegmentExpectation& want = c.segments[i];
        // A copy of the record before the call. Since one record serves the whole document, a
        // failed read that had written part of its result would show as a difference from this
        // copy.
        const SegmentRecord before = record;
        const ResultCode got = reader.GetSegment(static_cast<std::int32_t>(i + 1), record);
        EXPECT_EQ(got, want.code) << "segment " << i + 1 << ": " << U8(reader.Message());
        if (want.code == kSuccess) {
            EXPECT_EQ(U8(record.SourceText), want.source) << "segment " << i + 1;
            EXPECT_EQ(U8(record.TargetText), want.target) << "segment " << i + 1;
        } else {
            EXPECT_EQ(U8(reader.Message()), want.message) << "segment " << i + 1;
            EXPECT_EQ(record.SourceText, before.SourceText) << "a failure must leave the record as it was";
            EXPECT_EQ(record.TargetText, before.TargetText);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(
    Documents, ReaderDocuments,
    testing::Values(
        DocumentCase{"OnlyFirstLine", "QVR 1", kSuccess, "", {}},
        DocumentCase{"HeaderAndBlankLinesOnly", "QVR 1\nsource-language: fr\n\n \t\n\n", kSuccess, "", {}},
        DocumentCase{"NoHeader", "QVR 1\n\nsource: a\n", kSuccess, "", {Ok("a")}},
        DocumentCase{"CrLfLineEnds", "QVR 1\r\ntitle: t\r\n\r\nsource: a\r\ntarget: b\r\n", kSuccess, "", {Ok("a", "b")}},
        DocumentCase{"NoFinalLineEnd", "QVR 1\n\nsource: a\ntarget: b", kSuccess, "", {Ok("a", "b")}},
        DocumentCase{"CrWithoutLfStaysInValue", "QVR 1\n\nsource: a\rb\n", kSuccess, "", {Ok("a\rb")}},
        DocumentCase{"BlankLinesOfSpacesAndTabsSeparate", "QVR 1\n\nsource: a\n \t \n\n\t\nsource: b\n", kSuccess, "",
                     {Ok("a"), Ok("b")}},
        DocumentCase{"TargetMissingAfterTarget", "QVR 1\n\nsource: a\ntarget: A\n\nsource: b\n", kSuccess, "",
                     {Ok("a", "A"), Ok("b", "")}},
        DocumentCase{"ValueForms", "QVR 1\n\nsource:no blank\ntarget:  two blanks: and: colons\n", kSuccess, "",
                     {Ok("no blank", " two blanks: and: colons")}},
        DocumentCase{"EmptyValues", "QVR 1\n\nsource:\ntarget: \n", kSuccess, "", {Ok("", "")}},
        DocumentCase{"UnknownKeysIgnored", "QVR 1\nx-tool: 3\n\nsource: a\nx-id: 7\nx-other: 8\n", kSuccess, "",
                     {Ok("a")}},
        DocumentCase{"MarkupHandedOutAsItStands", "QVR 1\n\nsource: a & <b> &lt; \t\n", kSuccess, "",
                     {Ok("a & <b> &lt; \t")}},
        DocumentCase{"NulCharacterIsText", std::string("QVR 1\n\nsource: a\0b\n", 19), kSuccess, "",
                     {Ok(std::string("a\0b", 3))}},
        // The document as a whole.
        DocumentCase{"EmptyFile", "", Code::kNotQvr, "not a QVR document (its first line must be \"QVR 1\")", {}},
        DocumentCase{"OtherFirstLine", "QVR1\n", Code::kNotQvr, "not a QVR document (its first line must be \"QVR 1\")", {}},
        DocumentCase{"LowerCaseMagic", "qvr 1\n", Code::kNotQvr, "not a QVR document (its first line must be \"QVR 1\")", {}},
        DocumentCase{"XliffFile", "<?xml version=\"1.0\"?>\n<xliff version=\"1.1\">\n", Code::kNotQvr,
                     "not a QVR document (its first line must be \"QVR 1\")", {}},
        DocumentCase{"BinaryFirstLine", "\xFF\xD8\xFF\xE0", Code::kNotQvr,
                     "not a QVR document (its first line must be \"QVR 1\")", {}},
        DocumentCase{"Version2", "QVR 2\n\nsource: a\n", Code::kUnsupportedVersion, "unsupported QVR version \"2\"", {}},
        DocumentCase{"TrailingBlankAfterVersion", "QVR 1 \n", Code::kUnsupportedVersion, "unsupported QVR version \"1 \"", {}},
        DocumentCase{"InvalidBytesInVersionLine", "QVR \xC0\x80\n", Code::kHeaderEncoding,
                     "line 1: not valid UTF-8 at byte 4", {}},
        DocumentCase{"HeaderLineWithoutColon", "QVR 1\ntitle: a\njust text\n", Code::kHeaderLineForm,
                     "line 3: not of the form \"key: value\"", {}},
        DocumentCase{"HeaderKeyWithCapitals", "QVR 1\nTitle: a\n", Code::kHeaderLineForm,
                     "line 2: \"Title\" is not a key (keys use only a-z, 0-9 and -)", {}},
        DocumentCase{"HeaderEmptyKey", "QVR 1\n: a\n", Code::kHeaderLineForm, "line 2: not of the form \"key: value\"", {}},
        DocumentCase{"HeaderDuplicateKey", "QVR 1\ntitle: a\ncreator: b\ntitle: c\n", Code::kHeaderDuplicateKey,
                     "line 4: \"title\" appears twice", {}},
        DocumentCase{"HeaderDuplicateUnknownKey", "QVR 1\nx-a: 1\nx-a: 2\n", Code::kHeaderDuplicateKey,
                     "line 3: \"x-a\" appears twice", {}},
        // Segment keys right after the header: its blank line is missing.
        DocumentCase{"HeaderWithoutItsBlankLine", "QVR 1\ntitle: t\nsource: a\ntarget: b\n", Code::kHeaderSegmentKey,
                     "line 3: \"source\" belongs to a segment; a blank line must end the header", {}},
        DocumentCase{"NoteInTheHeader", "QVR 1\nnote: n\n\nsource: a\n", Code::kHeaderSegmentKey,
                     "line 2: \"note\" belongs to a segment; a blank line must end the header", {}},
        DocumentCase{"CrOnlyLineEnds", "QVR 1\rsource-language: en\r\rsource: a\r", Code::kCrLineEnds,
                     "line ends are CR only; QVR lines end with LF", {}},
        DocumentCase{"ControlCharactersInTheVersionAreEscaped", "QVR \x1B]0;owned\x07\x1B[2J\n",
                     Code::kUnsupportedVersion, "unsupported QVR version \"\\x1b]0;owned\\x07\\x1b[2J\"", {}},
        DocumentCase{"HeaderInvalidUtf8", "QVR 1\ntitle: \xE2\x82\n", Code::kHeaderEncoding,
                     "line 2: not valid UTF-8 at byte 13", {}},
        // Damage in a segment fails only that segment.
        DocumentCase{"SegmentDuplicateSource", "QVR 1\n\nsource: a\n\nsource: b\nsource: c\n\nsource: d\n", kSuccess, "",
                     {Ok("a"), Bad(Code::kSegmentDuplicateKey, "line 6: \"source\" appears twice"), Ok("d")}},
        DocumentCase{"SegmentWithoutSource", "QVR 1\n\nsource: a\n\ntarget: b\nnote: n\n\nsource: d\n", kSuccess, "",
                     {Ok("a"), Bad(Code::kSegmentNoSource, "line 5: no \"source\" line"), Ok("d")}},
        DocumentCase{"SegmentLineWithoutColon", "QVR 1\n\nsource: a\noops\n\nsource: b\n", kSuccess, "",
                     {Bad(Code::kSegmentLineForm, "line 4: not of the form \"key: value\""), Ok("b")}},
        DocumentCase{"SegmentKeyWithBlank", "QVR 1\n\nsource : a\n", kSuccess, "",
                     {Bad(Code::kSegmentLineForm, "line 3: \"source \" is not a key (keys use only a-z, 0-9 and -)")}},
        DocumentCase{"SegmentOverlongUtf8", "QVR 1\n\nsource: a\xC0\xAF\n\nsource: b\n", kSuccess, "",
                     {Bad(Code::kSegmentEncoding, "line 3: not valid UTF-8 at byte 16"), Ok("b")}},
        DocumentCase{"SegmentEncodedSurrogate", "QVR 1\n\nsource: b\n\nsource: \xED\xA0\x80\n", kSuccess, "",
                     {Ok("b"), Bad(Code::kSegmentEncoding, "line 5: not valid UTF-8 at byte 26")}},
        DocumentCase{"SegmentAboveUnicode", "QVR 1\n\nsource: \xF4\x90\x80\x80\n", kSuccess, "",
                     {Bad(Code::kSegmentEncoding, "line 3: not valid UTF-8 at byte 15")}},
        DocumentCase{"SegmentTruncatedAtEnd", "QVR 1\n\nsource: \xF0\x9F\x98", kSuccess, "",
                     {Bad(Code::kSegmentEncoding, "line 3: not valid UTF-8 at byte 15")}},
        DocumentCase{"SegmentInvalidInIgnoredKey", "QVR 1\n\nsource: a\nx-junk: \xFF\n", kSuccess, "",
                     {Bad(Code::kSegmentEncoding, "line 4: not valid UTF-8 at byte 25")}}),
    test::CaseName());

// A UTF-16 file of odd length: the lone last byte belongs to the last line,
// so only the block that holds that line is unreadable.
struct OddByteCase {
    const char* name;
    const char* document;
    Form form;
    // The start of the expected message; the test adds the byte offset itself, from the size of
    // the encoded document.
    const char* line;
    friend void PrintTo(const OddByteCase& c, std::ostream* os) { *os << c.name; }
};

class OddByte : public testing::TestWithParam<OddByteCase> {};

TEST_P(OddByte, MakesOnlyTheLastSegmentUnreadable) {
    const OddByteCase& c = GetParam();
    std::vector<std::uint8_t> bytes = Encode(c.document, c.form);
    // One byte more than whole units. The first segment must still read well, because the blank
    // line between the two blocks keeps the damage out of it.
    bytes.push_back('x');
    QvrDocumentReader reader;
    ASSERT_EQ(reader.OpenBytes(bytes), kSuccess);
    DocumentHeader header;
    ASSERT_EQ(reader.GetHeader(header), kSuccess);
    ASSERT_EQ(header.SegmentCount, 2);
    SegmentRecord record;
    EXPECT_EQ(reader.GetSegment(1, record), kSuccess);
    EXPECT_EQ(reader.GetSegment(2, record), Code::kSegmentEncoding);
    // The lone byte is the last of the file, so its offset is the size less one. In the first case
    // 27 units after the 2-byte mark take 56 bytes, and the message names byte 56.
    EXPECT_EQ(U8(reader.Message()), std::string(c.line) + ": not valid UTF-16 at byte " + std::to_string(bytes.size() - 1));
}

INSTANTIATE_TEST_SUITE_P(
    Utf16, OddByte,
    testing::Values(OddByteCase{"InTheLastLine", "QVR 1\n\nsource: a\n\nsource: b", Form::kUtf16LE, "line 5"},
                    OddByteCase{"AfterTheFinalLineEnd", "QVR 1\n\nsource: a\n\nsource: b\n", Form::kUtf16BE, "line 6"}),
    test::CaseName());

// The UTF-16 form of `units`, whatever they are, with the byte order mark.
std::vector<std::uint8_t> EncodeUnits(const std::u16string& units, Form form) {
    // Works on units instead of UTF-8 text, since valid UTF-8 has no way to carry a lone
    // surrogate. The unit D83D becomes 3D D8 in little-endian order and D8 3D in big-endian.
    const bool little = form == Form::kUtf16LE;
    std::vector<std::uint8_t> bytes = little ? std::vector<std::uint8_t>{0xFF, 0xFE} : std::vector<std::uint8_t>{0xFE, 0xFF};
    for (const char16_t unit : units) {
        const auto high = static_cast<std::uint8_t>(unit >> 8), low = static_cast<std::uint8_t>(unit & 0xFF);
        bytes.push_back(little ? low : high);
        bytes.push_back(little ? high : low);
    }
    return bytes;
}

// An unpaired surrogate is as invalid in UTF-16 as a bad sequence in UTF-8:
// the part that holds it cannot be read, and the message says where.
struct SurrogateCase {
    const char* name;
    std::u16string document;
    Form form;
    ResultCode headerCode;       // of GetHeader
    // Not looked at when headerCode is a failure, because the test returns before it reads a
    // segment.
    ResultCode segmentCode;      // of GetSegment(1), when the header is readable
    std::string message;
    friend void PrintTo(const SurrogateCase& c, std::ostream* os) { *os << c.name; }
};

class LoneSurrogates : public testing::TestWithParam<SurrogateCase> {};

TEST_P(LoneSurrogates, MakeTheirPartUnreadable) {
    const SurrogateCase& c = GetParam();
    QvrDocumentReader reader;
    // Opening succeeds even where the header holds the surrogate; that damage is reported by
    // GetHeader.
    ASSERT_EQ(reader.OpenBytes(EncodeUnits(c.document, c.form)), kSuccess) << U8(reader.Message());
    DocumentHeader header;
    ASSERT_EQ(reader.GetHeader(header), c.headerCode);
    if (c.headerCode != kSuccess) {
        EXPECT_EQ(U8(reader.Message()), c.message);
        return;
    }
    SegmentRecord record;
    EXPECT_EQ(reader.GetSegment(1, record), c.segmentCode);
    EXPECT_EQ(U8(reader.Message()), c.message);
    // Each case with a readable header ends with the same intact second segment, whose emoji is a
    // proper pair, so the check for surrogates must accept pairs and confine the failure to the
    // first block.
    EXPECT_EQ(reader.GetSegment(2, record), kSuccess) << "the other segments stay readable";
    EXPECT_EQ(record.SourceText, u"\U0001F600 fine");
}

const std::u16string kLoneHigh(1, char16_t(0xD83D));
const std::u16string kLoneLow(1, char16_t(0xDE00));

// Where the value begins with "a", the surrogate is one unit further on, at 32 + 2 = 34. With two
// highs in a row the second one pairs with the low that follows, so the first, at 32, is the
// fault. A low before a pair is at fault at once, also at 32.
INSTANTIATE_TEST_SUITE_P(
    Utf16, LoneSurrogates,
    testing::Values(
        // "QVR 1\n" is 6 units after the 2-byte mark: the title's value starts at unit 13, byte 28.
        SurrogateCase{"HighInTheHeaderLE", u"QVR 1\ntitle: " + kLoneHigh + u"x\n", Form::kUtf16LE,
                      Code::kHeaderEncoding, kSuccess, "line 2: not valid UTF-16 at byte 28"},
        SurrogateCase{"LowInTheHeaderBE", u"QVR 1\ntitle: " + kLoneLow + u"\n", Form::kUtf16BE, Code::kHeaderEncoding,
                      kSuccess, "line 2: not valid UTF-16 at byte 28"},
        // "QVR 1\n\nsource: " is 15 units: the value starts at byte 32.
        SurrogateCase{"HighAtTheEndOfASegmentLine", u"QVR 1\n\nsource: a" + kLoneHigh + u"\n\nsource: \U0001F600 fine\n",
                      Form::kUtf16LE, kSuccess, Code::kSegmentEncoding, "line 3: not valid UTF-16 at byte 34"},
        SurrogateCase{"TwoHighsInARow", u"QVR 1\n\nsource: " + kLoneHigh + u"\U0001F600\n\nsource: \U0001F600 fine\n",
                      Form::kUtf16BE, kSuccess, Code::kSegmentEncoding, "line 3: not valid UTF-16 at byte 32"},
        SurrogateCase{"LowBeforeAPair", u"QVR 1\n\nsource: " + kLoneLow + u"\U0001F600\n\nsource: \U0001F600 fine\n",
                      Form::kUtf16LE, kSuccess, Code::kSegmentEncoding, "line 3: not valid UTF-16 at byte 32"}),
    test::CaseName());

// A large document is checked on several threads, in pieces that start
// where a character starts: every damaged segment, and only those, must
// fail where a check of its own lines finds the damage.
TEST(QvrDocumentReader, LargeDocumentIsCheckedAsEachLineWouldBe) {
    std::string document = "QVR 1\nsource-language: en\n";
    // Zero can stand for "no damage" because offset 0 is the Q of the first line.
    std::vector<std::size_t> badAt;  // per segment: file offset of its bad byte, or 0
    std::vector<std::size_t> lineOf;
    std::size_t line = 3;
    for (int i = 0; i < 80000; ++i) {
        document += "\n";
        ++line;
        lineOf.push_back(line);
        document += "source: \xF0\x9F\x98\x80 \xD0\x9F\xD1\x80\xD0\xB8 \xE6\x97\xA5\xE6\x9C\xAC segment " + std::to_string(i);
        badAt.push_back(0);
        // Damage in the middle of a line. Segment i = 5 is odd and gets an overlong sequence; i =
        // 102 is even and gets a four-byte character cut off by the blank after it. The offset is
        // noted before the bytes are appended, so it names the first byte of the bad sequence.
        if (i % 97 == 5) {
            badAt.back() = document.size();
            document += i % 2 ? "\xC0\xAF" : "\xF0\x9F\x98";  // overlong; truncated
        }
        document += " \xF0\x9F\x98\x80";
        // Damage at the end of a line, skipped where the line is bad already: the message names
        // the first fault, and badAt must not be moved to a later one.
        if (i % 89 == 7 && badAt.back() == 0) {
            badAt.back() = document.size();
            document += i % 2 ? "\xE6\x97" : "\xF0\x9F\x98";  // truncated by the line's end
        }
        // This index leaves 36 when divided by 97 and 39 when divided by 89, so neither kind of
        // damage above falls on it and the offset noted here is the first fault of its line. The
        // 400000 repeats of 4 bytes put 1.6 million bytes before it.
        if (i == 40000) {
            // A line of MiBs, checked a MiB at a time: damage far into it.
            for (int k = 0; k < 400000; ++k) document += "\xE6\x97\xA5 ";
            badAt.back() = document.size();
            document += "\xED\xA0\x80";  // a surrogate
        }
        document += "\n";
        ++line;
    }
    ASSERT_GT(document.size(), std::size_t{3} << 20) << "large enough to be checked in pieces";
    QvrDocumentReader reader;
    // Plain UTF-8 has no byte order mark, so offsets noted in the string are offsets in the file.
    ASSERT_EQ(reader.OpenBytes(Encode(document, Form::kUtf8)), kSuccess);
    SegmentView view;
    for (std::size_t i = 0; i < badAt.size(); ++i) {
        const auto index = static_cast<std::int32_t>(i + 1);
        // Goes through the read that hands out views of UTF-8 bytes; the other tests here mostly
        // use GetSegment.
        const ResultCode code = reader.GetSegmentUtf8(index, view);
        if (badAt[i] == 0) {
            ASSERT_EQ(code, kSuccess) << "segment " << index << ": " << U8(reader.Message());
        } else {
            ASSERT_EQ(code, Code::kSegmentEncoding) << "segment " << index;
            // Line and byte must both be exact. A piece that counted from its own start, or that
            // was cut inside a character, would give another number here or fail an intact
            // segment.
            ASSERT_EQ(U8(reader.Message()), "line " + std::to_string(lineOf[i]) + ": not valid UTF-8 at byte " +
                                                std::to_string(badAt[i]));
        }
    }
}

// A large document has its lines scanned in pieces on several threads, a
// UTF-8 one byte by byte (memchr), a UTF-16 one unit by unit. Both must
// find the same header, the same blocks and the same line numbers, with
// runs of blank lines, blanks and tabs, CR LF and damaged blocks anywhere,
// and a header that is itself larger than a piece.
TEST(QvrDocumentReader, LinesScannedInPiecesGiveWhatOneScanGives) {
    std::mt19937 random(31);
    for (const bool hugeHeader : {false, true}) {
        std::string document = "QVR 1\nsource-language: en\n";
        if (hugeHeader) {
            // The number in each key keeps the keys distinct, since a key given twice would fail
            // the header. At about 40 bytes a line this adds well over a MiB before the first
            // segment.
            for (int i = 0; i < 40000; ++i) document += "x-k" + std::to_string(i) + ": a value to make the header long\n";
        }
        while (document.size() < (std::size_t{5} << 20)) {
            const int blanks = static_cast<int>(random() % 4);
            // Writes one to four blank lines, alternating a bare LF with blank, tab and CR LF.
            // More than one in a row must still separate just two blocks, wherever a piece begins.
            for (int b = 0; b <= blanks; ++b) document += b % 2 ? " \t\r\n" : "\n";
            document += random() % 50 == 0 ? "target: no source\n" : "source: s" + std::to_string(random()) + "\r\n";
            if (random() % 3 == 0) document += "target: t\n";
            if (random() % 40 == 0) document += "oops\n";
        }
        QvrDocumentReader pieces, lines;
        // The same text goes to one reader as UTF-8 and to the other as UTF-16, so two ways of
        // scanning must agree. A mistake common to both would not show here; the tests with fixed
        // expectations cover the plain rules.
        ASSERT_EQ(pieces.OpenBytes(Encode(document, Form::kUtf8)), kSuccess);
        ASSERT_EQ(lines.OpenBytes(Encode(document, Form::kUtf16LE)), kSuccess);
        DocumentHeader a, b;
        ASSERT_EQ(pieces.GetHeader(a), kSuccess) << U8(pieces.Message());
        ASSERT_EQ(lines.GetHeader(b), kSuccess);
        ASSERT_EQ(a.SegmentCount, b.SegmentCount);
        ASSERT_GT(a.SegmentCount, 10000);
        EXPECT_EQ(pieces.HeaderLines().size(), lines.HeaderLines().size());
        SegmentRecord ra, rb;
        for (std::int32_t i = 1; i <= a.SegmentCount; ++i) {
            const ResultCode ca = pieces.GetSegment(i, ra), cb = lines.GetSegment(i, rb);
            ASSERT_EQ(ca, cb) << "segment " << i;
            // Messages can be compared across encodings because the damage put in, a line without
            // a colon or a block without a source, is reported by line number. Invalid characters
            // would be reported by byte offset, which differs between the two forms.
            ASSERT_EQ(pieces.Message(), lines.Message()) << "segment " << i;
            if (ca == kSuccess) {
                ASSERT_EQ(ra.SourceText, rb.SourceText) << "segment " << i;
            }
        }
    }
}

// The index keeps every 16th block; the reader walks to the others from
// there, or from the end of the block it read last. Reading in any order
// (backwards, at random, lines and segments mixed) gives what reading in
// order gives: the same texts, codes, messages and lines.
TEST(QvrDocumentReader, ReadingInAnyOrderGivesWhatReadingInOrderGives) {
    std::mt19937 random(47);
    std::string document = "QVR 1\nsource-language: en\n";
    while (document.size() < (std::size_t{3} << 20)) {
        const int blanks = static_cast<int>(random() % 4);
        for (int b = 0; b <= blanks; ++b) document += b % 2 ? " \t\r\n" : "\n";
        // About one block in fifty lacks its source and one in forty gets a line without a colon,
        // so failing reads are mixed in with good ones and must not upset the position from which
        // the next block is found.
        document += random() % 50 == 0 ? "target: no source\n" : "source: s" + std::to_string(random()) + "\r\n";
        if (random() % 3 == 0) document += "target: t\n";
        if (random() % 40 == 0) document += "oops\n";
    }
    for (const Form form : {Form::kUtf8, Form::kUtf16LE}) {
        const std::vector<std::uint8_t> bytes = Encode(document, form);
        // One reader goes through the document once from front to back and supplies the expected
        // results. The other is never read in that order from a fresh state, so its results depend
        // on finding blocks from elsewhere.
        QvrDocumentReader inOrder, reader;
        ASSERT_EQ(inOrder.OpenBytes(bytes), kSuccess);
        ASSERT_EQ(reader.OpenBytes(bytes), kSuccess);
        DocumentHeader header;
        ASSERT_EQ(inOrder.GetHeader(header), kSuccess);
        ASSERT_GT(header.SegmentCount, 10000);
        struct Read {
            ResultCode code;
            std::u16string message, source;
            std::vector<std::size_t> lineBegins;
        };
        const auto read = [](QvrDocumentReader& from, std::int32_t i) {
            SegmentRecord record;
            // The values in braces are evaluated from left to right, so the message and the text
            // are taken after GetSegment has run. Writing this as function arguments would lose
            // that guarantee. The record is new each time, so a failed read leaves an empty
            // source.
            Read got{from.GetSegment(i, record), from.Message(), record.SourceText, {}};
            for (const QvrLine& line : from.SegmentLines(i)) got.lineBegins.push_back(line.begin);
            return got;
        };
        std::vector<Read> expected;
        for (std::int32_t i = 1; i <= header.SegmentCount; ++i) expected.push_back(read(inOrder, i));
        std::vector<std::int32_t> order;
        // Going backwards, the block read last is always behind the one wanted, so it is of no
        // help as a starting point and the reader must go by its index.
        for (std::int32_t i = header.SegmentCount; i >= 1; --i) order.push_back(i);
        // The remainder lies between 0 and SegmentCount - 1, and adding 1 gives a valid index.
        // Segments may come up repeatedly, including twice in a row.
        for (std::int32_t i = 0; i < 20000; ++i) order.push_back(1 + static_cast<std::int32_t>(random() % static_cast<unsigned>(header.SegmentCount)));
        for (const std::int32_t i : order) {
            const Read& want = expected[static_cast<std::size_t>(i) - 1];
            // Half of the time SegmentLines runs before GetSegment instead of after it, so both
            // calls are tried as the first to move to a block.
            if (random() % 2 == 0) {  // its lines first, as the merge asks for them
                std::vector<std::size_t> begins;
                for (const QvrLine& line : reader.SegmentLines(i)) begins.push_back(line.begin);
                ASSERT_EQ(begins, want.lineBegins) << "segment " << i;
            }
            const Read got = read(reader, i);
            ASSERT_EQ(got.code, want.code) << "segment " << i;
            ASSERT_EQ(got.message, want.message) << "segment " << i;
            ASSERT_EQ(got.source, want.source) << "segment " << i;
            ASSERT_EQ(got.lineBegins, want.lineBegins) << "segment " << i;
        }
    }
}

// A line of many MiB is scanned and checked a MiB at a time: characters of
// two, three and four bytes across the places where it is cut, at every
// alignment, are no fault, and a byte that is one is found where it is.
TEST(QvrDocumentReader, ALineOfManyMiBIsCheckedAsAWhole) {
    std::string mix;
    while (mix.size() < (std::size_t{3} << 20)) mix += "a\xC3\xA9\xE6\x97\xA5\xF0\x9F\x98\x80";  // a, é, 日, 😀
    // The mix repeats every 10 bytes (1 + 2 + 3 + 4), so the shifts 0 to 9 move each byte of the
    // pattern across any fixed cut.
    for (std::size_t shift = 0; shift < 10; ++shift) {
        for (const bool damaged : {false, true}) {
            // The FF byte follows the whole mix, so a check that stopped after the first piece
            // would miss it. The x after it, or after the intact mix, keeps the end of the line
            // from hiding the last character.
            const std::string document = "QVR 1\nsource-language: en\n\nsource: " + std::string(shift, 'a') + mix +
                                         (damaged ? "\xFF" : "") + "x\n\nsource: ok\n";
            QvrDocumentReader reader;
            ASSERT_EQ(reader.OpenBytes(Encode(document, Form::kUtf8)), kSuccess);
            SegmentRecord record;
            if (damaged) {
                ASSERT_EQ(reader.GetSegment(1, record), Code::kSegmentEncoding) << "shift " << shift;
                // No other byte of the document is FF, so find gives the place of the damage. With
                // shift 0 that is 35 bytes of text before the mix plus its 3145730 bytes: 3145765.
                EXPECT_EQ(U8(reader.Message()), "line 4: not valid UTF-8 at byte " + std::to_string(document.find('\xFF')));
            } else {
                ASSERT_EQ(reader.GetSegment(1, record), kSuccess) << U8(reader.Message()) << ", shift " << shift;
                // Everything must come back: the shift, the mix and the final x. A piece dropped
                // or taken twice changes the size.
                EXPECT_EQ(U8(record.SourceText).size(), shift + mix.size() + 1);
            }
            // The next segment is read after both the good and the damaged line, to show that the
            // end of the long line was found correctly.
            ASSERT_EQ(reader.GetSegment(2, record), kSuccess);
            EXPECT_EQ(U8(record.SourceText), "ok");
        }
    }
}

// A large file is read on several threads, each its own part.
TEST(QvrDocumentReader, LargeFileIsReadWhole) {
    std::string document = "QVR 1\n";
    for (int i = 0; document.size() < (std::size_t{40} << 20); ++i) {
        // The run of x grows from 0 to 299 and starts again, and the segment number changes, so
        // the content differs from place to place and a part read to the wrong position does not
        // match by chance.
        document += "\nsource: segment " + std::to_string(i) + " " + std::string(static_cast<std::size_t>(i % 300), 'x') + "\n";
    }
    test::TempDir dir;
    test::WriteFile(dir.File("big.qvr"), document);
    QvrDocumentReader reader;
    ASSERT_EQ(reader.Open(U16(dir.File("big.qvr"))), kSuccess);
    const std::span<const std::uint8_t> bytes = reader.FileBytes();
    // Must stop the test on a difference: the comparison below reads as many bytes from the
    // document as the file gave, and would run past the string if there were more.
    ASSERT_EQ(bytes.size(), document.size());
    EXPECT_TRUE(std::equal(bytes.begin(), bytes.end(), reinterpret_cast<const std::uint8_t*>(document.data())));
}

// Opening stops once the flag StopOpenWhen gave is true: while a large
// file is read on several threads, while a large UTF-8 document's lines are
// scanned in pieces, and while a UTF-16 one is scanned line by line. The
// reader then holds no document, and opens the next one as if new.
struct CancelledOpenCase {
    const char* name;
    bool fromFile;  // through Open, else OpenBytes, which skips the reading
    Form form;
    // The size of the text in UTF-8, before it is encoded; the UTF-16 case hands the reader about
    // twice as many bytes.
    std::size_t bytes;
    friend void PrintTo(const CancelledOpenCase& c, std::ostream* os) { *os << c.name; }
};

class CancelledOpen : public testing::TestWithParam<CancelledOpenCase> {};

TEST_P(CancelledOpen, HoldsNothingAndOpensTheNextDocument) {
    const CancelledOpenCase& c = GetParam();
    std::string document = "QVR 1\nsource-language: en\n";
    std::int32_t segments = 0;
    // The increment runs after the body, so the numbers start at 0 and segments ends as their
    // count. The last segment's text therefore carries segments - 1.
    for (; document.size() < c.bytes; ++segments) document += "\nsource: segment " + std::to_string(segments) + "\n";
    const std::vector<std::uint8_t> bytes = Encode(document, c.form);
    test::TempDir dir;
    if (c.fromFile) test::WriteFile(dir.File("doc.qvr"), std::string(bytes.begin(), bytes.end()));
    const auto open = [&](QvrDocumentReader& reader) {
        return c.fromFile ? reader.Open(U16(dir.File("doc.qvr"))) : reader.OpenBytes(bytes);
    };
    QvrDocumentReader reader;
    // True before the open begins, so the outcome does not hang on timing: whichever thread looks
    // at the flag first finds it set.
    std::atomic<bool> cancel{true};
    reader.StopOpenWhen(&cancel);
    ASSERT_EQ(open(reader), QvrDocumentReader::kCancelled);
    EXPECT_EQ(U8(reader.Message()), "opening the document was cancelled");
    DocumentHeader header;
    // A cancelled open counts as no open at all: the header gives kNotOpen, and the calls that
    // return bytes or lines return nothing instead of a part of the document.
    EXPECT_EQ(reader.GetHeader(header), QvrDocumentReader::kNotOpen);
    EXPECT_TRUE(reader.FileBytes().empty());
    EXPECT_TRUE(reader.SegmentLines(1).empty());
    EXPECT_TRUE(reader.HeaderLines().empty());

    // The reader was given the address of the flag, so clearing it here is enough and StopOpenWhen
    // is not called again. The flag must live as long as the reader may open documents.
    cancel = false;
    ASSERT_EQ(open(reader), kSuccess) << U8(reader.Message());
    ASSERT_EQ(reader.GetHeader(header), kSuccess);
    EXPECT_EQ(header.SegmentCount, segments);
    SegmentRecord record;
    // Reading the last segment, and not just the count, shows that nothing of the cancelled scan
    // was left in the index.
    ASSERT_EQ(reader.GetSegment(segments, record), kSuccess);
    EXPECT_EQ(U8(record.SourceText), "segment " + std::to_string(segments - 1));
}

INSTANTIATE_TEST_SUITE_P(
    QvrDocumentReader, CancelledOpen,
    testing::Values(CancelledOpenCase{"ReadingALargeFile", true, Form::kUtf8, std::size_t{24} << 20},
                    CancelledOpenCase{"ScanningUtf8InPieces", false, Form::kUtf8, std::size_t{3} << 20},
                    CancelledOpenCase{"ScanningUtf16LineByLine", false, Form::kUtf16LE, std::size_t{3} << 20}),
    test::CaseName());

TEST(QvrDocumentReader, OddByteInTheHeaderMakesTheDocumentUnreadable) {
    // No blank line ends the header, so the lone byte belongs to the title's line. With no segment
    // to confine it to, GetHeader is the call that fails, while OpenBytes still succeeds.
    std::vector<std::uint8_t> bytes = Encode("QVR 1\ntitle: t", Form::kUtf16LE);
    bytes.push_back('x');
    QvrDocumentReader reader;
    ASSERT_EQ(reader.OpenBytes(bytes), kSuccess);
    DocumentHeader header;
    EXPECT_EQ(reader.GetHeader(header), Code::kHeaderEncoding);
}

TEST(QvrDocumentReader, Utf16WithoutByteOrderMarkIsNotAQvrDocument) {
    std::vector<std::uint8_t> bytes = Encode("QVR 1\n", Form::kUtf16LE);
    // Takes off the 2-byte mark. What is left begins with Q and a zero byte, which does not match
    // the first line of a QVR document; the encoding is not guessed from the zeros.
    bytes.erase(bytes.begin(), bytes.begin() + 2);
    QvrDocumentReader reader;
    EXPECT_EQ(reader.OpenBytes(bytes), Code::kNotQvr);
}

TEST(QvrDocumentReader, IndexesOutsideTheDocumentFail) {
    QvrDocumentReader reader;
    ASSERT_EQ(reader.OpenBytes(Encode("QVR 1\n\nsource: a\n", Form::kUtf8)), kSuccess);
    SegmentRecord record;
    // The document has one segment, so 0 and 2 lie just outside on either side. The two extremes
    // catch index arithmetic that overflows, such as taking 1 from the smallest value.
    for (const std::int32_t index : {0, -1, 2, std::numeric_limits<std::int32_t>::min(),
                                     std::numeric_limits<std::int32_t>::max()}) {
        EXPECT_EQ(reader.GetSegment(index, record), Code::kIndexOutOfRange) << index;
    }
    // Each failure replaces the message, so what is left is that of the last index in the list,
    // the largest 32-bit value.
    EXPECT_EQ(U8(reader.Message()), "segment 2147483647 does not exist (the document has 1)");
    EXPECT_EQ(reader.GetSegment(1, record), kSuccess);
    EXPECT_EQ(reader.Message(), u"") << "a success clears the message";
}

TEST(QvrDocumentReader, NothingWorksBeforeASuccessfulOpen) {
    QvrDocumentReader reader;
    DocumentHeader header;
    SegmentRecord record;
    EXPECT_EQ(reader.GetHeader(header), Code::kNotOpen);
    EXPECT_EQ(reader.GetSegment(1, record), Code::kNotOpen);
    ASSERT_EQ(reader.OpenBytes(Encode("QVR 1\n\nsource: a\n", Form::kUtf8)), kSuccess);
    // The same reader had a good document open. The refused one must not leave that older document
    // readable, or a caller that overlooked the code would get texts from the wrong file.
    ASSERT_EQ(reader.OpenBytes(Encode("QVR 2\n\nsource: a\n", Form::kUtf8)), Code::kUnsupportedVersion);
    EXPECT_EQ(reader.GetSegment(1, record), Code::kNotOpen) << "a failed open forgets the earlier document";
}

TEST(QvrDocumentReader, OpensFilesAndSaysWhyItCannot) {
    test::TempDir dir;
    test::WriteFile(dir.File("doc.qvr"), "QVR 1\nsource-language: en\n\nsource: a\n");
    QvrDocumentReader reader;
    ASSERT_EQ(reader.Open(U16(dir.File("doc.qvr"))), kSuccess);
    DocumentHeader header;
    ASSERT_EQ(reader.GetHeader(header), kSuccess);
    EXPECT_EQ(U8(header.SourceLanguage), "en");

    EXPECT_EQ(reader.Open(U16(dir.File("missing.qvr"))), Code::kCannotOpen);
    // Looks for the system's wording inside the message, so the reader must pass on the reason and
    // not merely say that opening failed.
    EXPECT_NE(U8(reader.Message()).find("No such file or directory"), std::string::npos) << U8(reader.Message());
    EXPECT_EQ(reader.Open(U16(dir.path())), Code::kCannotOpen);
    EXPECT_NE(U8(reader.Message()).find("Is a directory"), std::string::npos) << U8(reader.Message());
    // Opening a FIFO for reading normally waits until somebody opens it for writing. Nobody does
    // here, so a reader that opened it in the ordinary way would hang the test instead of failing
    // it.
    ASSERT_EQ(::mkfifo(dir.File("pipe.qvr").c_str(), 0600), 0);
    EXPECT_EQ(reader.Open(U16(dir.File("pipe.qvr"))), Code::kCannotOpen) << "a FIFO must not block the open";
    EXPECT_NE(U8(reader.Message()).find("not a regular file"), std::string::npos) << U8(reader.Message());
}

// Each failure the reader can meet, provoked: it gives its own code and its
// own words, a sentence without a final full stop as DocumentReader promises.
// Two left out need what a test cannot give in passing: kOutOfMemory a
// memory limit (fault_test pins its message), kTooManySegments more than
// 2^31 blocks.
TEST(QvrDocumentReader, EveryFailureHasItsOwnCodeAndMessage) {
    struct FailureCase {
        const char* name;
        ResultCode code;
        std::string document;  // opened first, unless empty
        // What to do after a successful open; null where opening itself is the failure under test.
        std::function<ResultCode(QvrDocumentReader&, const test::TempDir&)> then;
    };
    const auto header = [](QvrDocumentReader& reader, const test::TempDir&) {
        DocumentHeader h;
        return reader.GetHeader(h);
    };
    const auto segment = [](std::int32_t index) {
        // Captures the index by value, because the returned function runs long after the call that
        // made it has ended.
        return [index](QvrDocumentReader& reader, const test::TempDir&) {
            SegmentRecord record;
            return reader.GetSegment(index, record);
        };
    };
    const FailureCase cases[] = {
        {"CannotOpen", Code::kCannotOpen, "",
         [](QvrDocumentReader& reader, const test::TempDir& dir) { return reader.Open(U16(dir.File("missing.qvr"))); }},
        {"NotQvr", Code::kNotQvr, "QVR1\n", nullptr},
        {"UnsupportedVersion", Code::kUnsupportedVersion, "QVR 2\n", nullptr},
        {"CrLineEnds", Code::kCrLineEnds, "QVR 1\rsource: a\r", nullptr},
        {"HeaderEncoding", Code::kHeaderEncoding, "QVR 1\ntitle: \xE2\x82\n", header},
        {"HeaderLineForm", Code::kHeaderLineForm, "QVR 1\njust text\n", header},
        {"HeaderDuplicateKey", Code::kHeaderDuplicateKey, "QVR 1\ntitle: a\ntitle: b\n", header},
        {"HeaderSegmentKey", Code::kHeaderSegmentKey, "QVR 1\nsource: a\n", header},
        {"NotOpen", Code::kNotOpen, "", segment(1)},
        {"IndexOutOfRange", Code::kIndexOutOfRange, "QVR 1\n\nsource: a\n", segment(2)},
        {"SegmentEncoding", Code::kSegmentEncoding, "QVR 1\n\nsource: \xFF\n", segment(1)},
        {"SegmentLineForm", Code::kSegmentLineForm, "QVR 1\n\noops\n", segment(1)},
        {"SegmentDuplicateKey", Code::kSegmentDuplicateKey, "QVR 1\n\nsource: a\nsource: b\n", segment(1)},
        {"SegmentNoSource", Code::kSegmentNoSource, "QVR 1\n\ntarget: b\n", segment(1)},
        {"NotUtf8", Code::kNotUtf8, "",
         [](QvrDocumentReader& reader, const test::TempDir&) {
             // The loop encodes documents as UTF-8, so this case leaves its document empty and
             // opens a UTF-16 one here. GetSegmentUtf8 hands out the file's own UTF-8 bytes, which
             // such a document does not have.
             if (const ResultCode code = reader.OpenBytes(Encode("QVR 1\n\nsource: a\n", Form::kUtf16LE)); code != kSuccess) {
                 return code;
             }
             SegmentView view;
             return reader.GetSegmentUtf8(1, view);
         }},
    };
    // Keyed by code and by message, with the case's name as the value, so that a repeat can name
    // the case that had it first.
    std::map<ResultCode, std::string> codes;   // the case that gave each code
    std::map<std::string, std::string> words;  // the case that gave each message
    for (const FailureCase& c : cases) {
        SCOPED_TRACE(c.name);
        test::TempDir dir;
        QvrDocumentReader reader;
        ResultCode code = kSuccess;
        // Skipped for an empty document, which leaves the reader unopened. The NotOpen case needs
        // just that; opening an empty document would give kNotQvr instead.
        if (!c.document.empty()) code = reader.OpenBytes(Encode(c.document, Form::kUtf8));
        if (code == kSuccess && c.then) code = c.then(reader, dir);
        const std::string message = U8(reader.Message());
        EXPECT_EQ(code, c.code) << message;
        EXPECT_NE(code, kSuccess);
        EXPECT_FALSE(message.empty());
        EXPECT_FALSE(message.ends_with('.')) << message;
        // When the key is there already, emplace changes nothing and returns the earlier entry
        // with false, and the failure text names that entry.
        const auto [sameCode, newCode] = codes.emplace(code, c.name);
        EXPECT_TRUE(newCode) << "the code of " << sameCode->second;
        const auto [sameWords, newWords] = words.emplace(message, c.name);
        EXPECT_TRUE(newWords) << "the message of " << sameWords->second << ": " << message;
    }
}

// The index leads to every entry it took, from one it keeps, where a run
// holds them as 32-bit distances and where entries lie 4 GiB apart or more.
struct IndexCase {
    const char* name;
    std::size_t entries;
    // Must rise with i, as blocks do in a file. The line numbers follow a different rule from the
    // offsets, so mixing the two up would show.
    std::function<std::size_t(std::size_t)> begin;  // of entry i; lines follow as i * 3 + 2
};

class BlockIndexEntries : public testing::TestWithParam<IndexCase> {};

TEST_P(BlockIndexEntries, ComeBackAsAdded) {
    const IndexCase& c = GetParam();
    BlockIndex index;
    // The offset and the line are computed from i both here and in the checks below, so no list of
    // expected entries is needed even for 10000 of them.
    for (std::size_t i = 0; i < c.entries; ++i) index.Add(c.begin(i), i * 3 + 2);
    ASSERT_EQ(index.size(), c.entries);
    // Every entry is found from one kept at most kEvery - 1 entries before
    // it, every kEvery-th where they lie within 4 GiB of the first.
    const bool oneRun = c.begin(c.entries - 1) - c.begin(0) < (std::size_t{1} << 32);
    for (std::size_t i = 0; i < c.entries; ++i) {
        const BlockIndex::Kept kept = index.Nearest(i);
        ASSERT_LT(kept.walk, BlockIndex::kEvery) << "entry " << i;
        // Keeps the subtraction below from wrapping, since the indexes are unsigned; it also means
        // the walk never starts before the first entry.
        ASSERT_LE(kept.walk, i) << "entry " << i;
        const std::size_t from = i - kept.walk;
        ASSERT_EQ(kept.begin, c.begin(from)) << "entry " << i;
        ASSERT_EQ(kept.line, from * 3 + 2) << "entry " << i;
        if (oneRun) {
            // With all entries in one run, the kept ones fall on multiples of kEvery. Where the
            // offsets spread too far, a new run may start at some other entry, so only the length
            // of the walk is checked.
            ASSERT_EQ(from % BlockIndex::kEvery, 0u) << "entry " << i;
        }
    }
}

// Runs made apart (as the pieces of a scan make them) join in order, the
// first block of one left out where it was none.
TEST(BlockIndex, RunsJoinInOrder) {
    BlockIndex index;
    // The arguments are the offset where the run starts and its first line. The runs count lines
    // from 0 here, as a piece of a scan does before the lines ahead of it are known.
    BlockIndex::Run first(100, 0), second(5000, 0), none(9000, 0), third(9000, 0);
    for (std::size_t i = 0; i < 20; ++i) ASSERT_TRUE(first.Add(100 + 10 * i, 2 * i));
    for (std::size_t i = 0; i < 40; ++i) ASSERT_TRUE(second.Add(5000 + 10 * i, 2 * i));
    ASSERT_TRUE(none.Add(9000, 0));
    for (std::size_t i = 0; i < 3; ++i) ASSERT_TRUE(third.Add(9000 + 10 * i, 2 * i));
    // Leaves out the run's first block without changing the spacing of those it keeps. For the run
    // of a single block nothing remains, and it must join without adding an entry.
    second.Skip(1);
    none.Skip(1);
    first.SetBaseLine(10);
    second.SetBaseLine(1000);
    third.SetBaseLine(2000);
    index.Append(std::move(first));
    index.Append(std::move(second));
    index.Append(std::move(none));
    index.Append(std::move(third));
    // 20 blocks, then 40 less the one left out, then 1 less 1, then 3: 62 in all.
    ASSERT_EQ(index.size(), 20u + 39u + 3u);
    const auto expect = [&](std::size_t i, std::size_t begin, std::size_t line, std::size_t walk) {
        const BlockIndex::Kept kept = index.Nearest(i);
        EXPECT_EQ(kept.begin, begin) << "block " << i;
        EXPECT_EQ(kept.line, line) << "block " << i;
        EXPECT_EQ(kept.walk, walk) << "block " << i;
    };
    expect(0, 100, 10, 0);
    expect(17, 100 + 160, 10 + 32, 1);
    // The second run's block 0 is left out: its block 1 is the index's 20,
    // walked to from block 0's start.
    expect(20, 5000, 1000, 1);
    expect(34, 5000, 1000, 15);
    // Entry 35 is block 35 - 20 + 1 = 16 of the second run, a kept one, so there is no walk. The
    // spacing counts from the run's own block 0 even though that one is left out.
    expect(35, 5000 + 160, 1000 + 32, 0);
    // The last entry of the second run is its block 39; the nearest kept one is 32, at 5000 + 320,
    // and 7 steps remain.
    expect(58, 5000 + 320, 1000 + 64, 7);
    // Comes straight after entry 58, which shows that the emptied run took no number. The third
    // run starts its own spacing at block 0.
    expect(59, 9000, 2000, 0);
    expect(61, 9000, 2000, 2);
}

// One more than the largest 32-bit value, so a distance of exactly this much no longer fits.
constexpr std::size_t kFourGiB = std::size_t{1} << 32;

// In FarIntoAFile the offsets exceed 32 bits but their distances do not, so one run holds them.
// ChunkWidenedHalfWay jumps at entry 100, in the middle of a run. With steps of a third of 4 GiB,
// entry 3 is 4294967295 from the first and still fits, and entry 4 does not. SpanJustFits puts its
// second entry at that largest distance and its third one byte beyond it.
INSTANTIATE_TEST_SUITE_P(
    Index, BlockIndexEntries,
    testing::Values(IndexCase{"SeveralChunks", 10000, [](std::size_t i) { return 7 + i * 190; }},
                    IndexCase{"FarIntoAFile", 5000, [](std::size_t i) { return 5 * kFourGiB + i; }},
                    IndexCase{"ChunkWidenedHalfWay", 5000,
                              [](std::size_t i) { return i < 100 ? i : kFourGiB + i; }},
                    IndexCase{"EveryEntryFarApart", 4100, [](std::size_t i) { return i * (kFourGiB / 3); }},
                    IndexCase{"SpanJustFits", 3,
                              [](std::size_t i) { return i == 0 ? 10 : 10 + (kFourGiB - 1) + i - 1; }}),
    test::CaseName());

}  // namespace
}  // namespace morbanek
