// Whole conversions: fixtures through our reader, and scripted readers for
// the cases a real document cannot easily produce.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <system_error>
#include <vector>

#include "conversion/modMorbanek.h"
#include "formats/Formats.h"
#include "qvr/QvrDocumentReader.h"
#include "support/TestSupport.h"
#include "text/Unicode.h"

namespace morbanek {
namespace {

using test::U16;
using test::U8;
using Outcome = ConvertResult::Outcome;

// The view is handed text without these three bytes, so a comparison of a whole file with
// view.Text() has to put them in front first, and the expected texts built by Lines start with
// them too.
const std::string kBom = "\xEF\xBB\xBF";

// Replaces every "@ORIGINAL@" in `text` with `value`.
std::string WithOriginal(std::string text, const std::string& value) {
    const std::string marker = "@ORIGINAL@";
    // The search resumes behind the inserted value, not at its start. With the marker at 5 and a
    // value of 20 characters, the next search begins at 25, so a value that itself held the marker
    // would be left alone and the loop would still end.
    for (std::size_t at = text.find(marker); at != std::string::npos; at = text.find(marker, at + value.size())) {
        text.replace(at, marker.size(), value);
    }
    return text;
}

// The parameter is the base name shared by a pair of fixtures: convert/NAME.qvr is the input and
// convert/NAME.xlf the output it must give, byte for byte.
class Fixtures : public testing::TestWithParam<std::string> {};

// The document is copied into a fresh folder because the output lands beside its input. The
// folder's path differs from run to run and appears in the output's original attribute, which is
// why the expected fixture carries a marker that is filled in here.
TEST_P(Fixtures, ConvertsToTheExpectedBytes) {
    const std::string name = GetParam();
    test::TempDir dir;
    const std::string input = dir.File(name + ".qvr");
    test::WriteFile(input, test::ReadFixture("convert/" + name + ".qvr"));
    test::RecordingView view;
    const ConvertResult result = ConvertDocument(U16(input), QvrReaderFactory(), view);
    // An assertion rather than an expectation: the checks below read the output file, which a
    // refused document would not have.
    ASSERT_TRUE(result.Converted()) << U8(result.message);
    EXPECT_EQ(U8(result.outputPath), dir.File(name + ".xlf"));

    const std::string expected = WithOriginal(test::ReadFixture("convert/" + name + ".xlf"), input);
    const std::string actual = test::ReadFile(dir.File(name + ".xlf"));
    EXPECT_EQ(test::Diff(expected, actual), "");
    EXPECT_EQ(test::XmlProblem(actual), "");
    EXPECT_EQ(kBom + view.Text(), actual) << "the view shows the file's lines";
    EXPECT_EQ(view.clears, 1);
    EXPECT_EQ(dir.Entries(), (std::vector<std::string>{name + ".qvr", name + ".xlf"})) << "no temporary file remains";
}

INSTANTIATE_TEST_SUITE_P(Documents, Fixtures,
                         testing::Values("wellformed", "wellformed-utf16le", "wellformed-utf16be", "malformed", "empty"),
                         [](const testing::TestParamInfo<std::string>& fixture) {
                             // GoogleTest accepts only letters, digits and underscores in the name
                             // of a parameterized test, so "wellformed-utf16le" has to become
                             // "wellformed_utf16le". Two fixtures whose names differ just in '-'
                             // against '_' would collide.
                             std::string name = fixture.param;
                             for (char& c : name) {
                                 if (c == '-') c = '_';
                             }
                             return name;
                         });

TEST(ConvertDocument, ReportsUnitsAndLeftOutIndexes) {
    test::TempDir dir;
    const std::string input = dir.File("wellformed.qvr");
    test::WriteFile(input, test::ReadFixture("convert/wellformed.qvr"));
    test::RecordingView view;
    const ConvertResult result = ConvertDocument(U16(input), QvrReaderFactory(), view);
    ASSERT_TRUE(result.Converted());
    EXPECT_EQ(result.unitsWritten, 5);
    // A segment that is left out keeps its index and the reader's reason, and is not counted in
    // unitsWritten. The run still counts as converted, with an empty message: a bad segment is no
    // failure of the document.
    EXPECT_EQ(result.leftOut, (std::vector<LeftOutSegment>{{4, u"line 17: \"source\" appears twice"}}));
    EXPECT_EQ(result.message, u"");
}

// A reader that plays a script and records how it was used.
struct Script {
    // Both codes are returned as they stand by Open and GetHeader. Whatever differs from kSuccess
    // makes the step fail and turns up in Message() as "scripted failure" followed by the number.
    ResultCode openCode = kSuccess;
    ResultCode headerCode = kSuccess;
    DocumentHeader header;
    // Element 0 answers index 1. The list must be at least as long as the header's SegmentCount,
    // or the lookup in GetSegment throws std::out_of_range in the middle of the run.
    std::vector<std::optional<SegmentRecord>> segments;  // nullopt: that index fails
    // Segment indexes count from 1, so the default 0 matches no call and the reader does not
    // throw.
    std::int32_t throwAt = 0;                            // GetSegment index that throws
    std::function<void(std::int32_t)> onSegment;         // runs at the start of every GetSegment
    std::function<void()> onOpen;                        // runs in Open
    const std::atomic<bool>* openCancel = nullptr;       // what StopOpenWhen was given

    // These two are raised by the reader's constructor and destructor. A created of 0 proves that
    // a document was refused before any reader existed; a released of 1 proves that the reader was
    // given back, also when the run ended in an exception.
    int created = 0;
    int released = 0;
    // Holds Open, GetHeader and GetSegment in the order they came. StopOpenWhen is not logged here
    // but stored in openCancel, so the exact lists and counts the tests compare with leave it out.
    std::vector<std::string> calls;
};

// All that a test wants to look at lives in the Script, not in the reader, because ConvertDocument
// destroys the reader before it returns. The Script is held by reference and has to outlive every
// reader made from it.
class ScriptedReader final : public DocumentReader {
public:
    explicit ScriptedReader(Script& script) : script_(script) { ++script_.created; }
    ~ScriptedReader() override { ++script_.released; }
    ResultCode Open(const std::u16string& path) override {
        script_.calls.push_back("Open " + U8(path));
        // The hook runs before the code is returned, so a test can raise the cancel flag "during"
        // the open and then let the open fail, as a reader that was stopped half way would.
        if (script_.onOpen) script_.onOpen();
        return last_ = script_.openCode;
    }
    void StopOpenWhen(const std::atomic<bool>* cancel) override { script_.openCancel = cancel; }
    ResultCode GetHeader(DocumentHeader& header) override {
        script_.calls.push_back("GetHeader");
        // A failed header leaves the caller's object as it was, so the converter gets no values it
        // could use by mistake.
        if (script_.headerCode == kSuccess) header = script_.header;
        return last_ = script_.headerCode;
    }
    ResultCode GetSegment(std::int32_t index, SegmentRecord& record) override {
        // The order here matters to the tests: the call is logged first, so that even a call that
        // throws can be seen in the list, then the hook runs, then the throw, and the scripted
        // record comes last.
        script_.calls.push_back("GetSegment " + std::to_string(index));
        if (script_.onSegment) script_.onSegment(index);
        if (index == script_.throwAt) throw std::runtime_error("reader broke");
        // Index 1 reads element 0. For index 0 the subtraction wraps to the largest size_t, and
        // at() turns that, like an index past the end, into an exception instead of a stray read.
        const auto& segment = script_.segments.at(static_cast<std::size_t>(index) - 1);
        // The record is left untouched, and 77 reappears in the message the tests expect for a
        // left-out segment, "scripted failure 77".
        if (!segment) return last_ = 77;
        record = *segment;
        return last_ = kSuccess;
    }
    // Describes the latest Open, GetHeader or GetSegment call, so the text has to be fetched
    // before the next call overwrites last_. After a success it is empty.
    std::u16string Message() const override { return last_ == kSuccess ? u"" : u"scripted failure " + U16(std::to_string(last_)); }

private:
    Script& script_;
    ResultCode last_ = kSuccess;
};

// The lambda captures the script by reference, so the factory must not outlive it. Each call makes
// a new reader on the same script, and the counts and the call list add up when a test converts
// more than once.
ReaderFactory FactoryFor(Script& script) {
    return [&script] { return std::make_unique<ScriptedReader>(script); };
}

// Both texts are null-terminated, so a text with a null character inside would end there. The
// other fields of the record keep their defaults.
SegmentRecord Segment(const char16_t* source, const char16_t* target) {
    SegmentRecord record;
    record.SourceText = source;
    record.TargetText = target;
    return record;
}

// The byte order mark goes in front once, so this serves for the start of a file, not for a piece
// in the middle. Each line, the last included, ends in CR LF.
std::string Lines(const std::vector<std::string>& lines) {
    std::string text = kBom;
    for (const auto& line : lines) text += line + "\r\n";
    return text;
}

// The first four lines of an output file. Both values are put in as they are given, so a test
// whose path or language holds &, <, > or a quote must pass the escaped form.
std::string Opening(const std::string& original, const std::string& language) {
    return Lines({"<?xml version=\"1.0\"?>", "<xliff version=\"1.1\">",
                  " <file original=\"" + original + "\" source-language=\"" + language + "\" datatype=\"QVR\">",
                  "  <body>"});
}

// Follows the last unit, or the opening directly when there is none. Opening, any number of Unit
// texts and kClosing together make a complete expected file.
const std::string kClosing = "  </body>\r\n </file>\r\n</xliff>\r\n";

// Source and target must already be in their XLIFF form, with tags converted and characters
// escaped. The unit line carries no xml:space, so this fits only texts whose whitespace does not
// matter.
std::string Unit(int id, const std::string& source, const std::string& target) {
    return "   <trans-unit id=\"" + std::to_string(id) + "\">\r\n    <source>" + source + "</source>\r\n    <target>" +
           target + "</target>\r\n   </trans-unit>\r\n";
}

struct CountCase {
    const char* name;
    std::int32_t count;
    // GoogleTest finds this function through the argument's type and prints the case's name in its
    // reports, where it would otherwise dump the bytes of the struct. The other case structs have
    // one for the same reason.
    friend void PrintTo(const CountCase& c, std::ostream* os) { *os << c.name; }
};

class EmptyCounts : public testing::TestWithParam<CountCase> {};

// A count of zero or below is a valid document without units, not an error: the file is still
// written, with its opening and closing lines and nothing between them.
TEST_P(EmptyCounts, WriteOnlyTheFrame) {
    test::TempDir dir;
    Script script;
    script.header.SourceLanguage = u"en";
    script.header.SegmentCount = GetParam().count;
    test::RecordingView view;
    const ConvertResult result = ConvertDocument(U16(dir.File("doc.qvr")), FactoryFor(script), view);
    ASSERT_TRUE(result.Converted());
    EXPECT_EQ(result.unitsWritten, 0);
    const std::string actual = test::ReadFile(dir.File("doc.xlf"));
    EXPECT_EQ(test::Diff(Opening(dir.File("doc.qvr"), "en") + kClosing, actual), "");
    EXPECT_EQ(test::XmlProblem(actual), "");
    // The two calls are Open and GetHeader.
    EXPECT_EQ(script.calls.size(), 2u) << "no GetSegment call";
}

// The lowest value is here for the arithmetic: count - 1 and -count both overflow a 32-bit integer
// there, so a loop or a size worked out from the count must deal with the sign first.
INSTANTIATE_TEST_SUITE_P(Counts, EmptyCounts,
                         testing::Values(CountCase{"Zero", 0}, CountCase{"MinusOne", -1},
                                         CountCase{"Lowest", std::numeric_limits<std::int32_t>::min()}),
                         test::CaseName());

// A segment that cannot be read does not stop the run, and the units after it keep their own index
// as id: with index 2 failing, the file holds ids 1 and 3, not 1 and 2.
TEST(ConvertDocument, FailingIndexLeavesAGapAndCallsInOrder) {
    test::TempDir dir;
    Script script;
    script.header.SegmentCount = 3;
    script.segments = {Segment(u"one", u"eins"), std::nullopt, Segment(u"three <b>x</b>", u"drei")};
    test::RecordingView view;
    const std::string input = dir.File("doc.qvr");
    const ConvertResult result = ConvertDocument(U16(input), FactoryFor(script), view);
    ASSERT_TRUE(result.Converted());
    EXPECT_EQ(result.unitsWritten, 2);
    EXPECT_EQ(result.leftOut, (std::vector<LeftOutSegment>{{2, u"scripted failure 77"}}));
    const std::string expected = Opening(input, "") + Unit(1, "one", "eins") +
                                 Unit(3, "three <g id=\"b\">x</g>", "drei") + kClosing;
    const std::string actual = test::ReadFile(dir.File("doc.xlf"));
    EXPECT_EQ(test::Diff(expected, actual), "");
    EXPECT_EQ(test::XmlProblem(actual), "");
    // Each index is asked for once and in rising order, and the failing one is not tried again.
    EXPECT_EQ(script.calls, (std::vector<std::string>{"Open " + input, "GetHeader", "GetSegment 1", "GetSegment 2",
                                                      "GetSegment 3"}));
    EXPECT_EQ(script.created, 1);
    EXPECT_EQ(script.released, 1);
}

// The same path is treated in two ways: as a file name it keeps its plain &, while in the original
// attribute it becomes &amp;. The language en"<x> shows the other three characters that are
// escaped in an attribute, as &quot;, &lt; and &gt;.
TEST(ConvertDocument, EscapesThePathAndTheSourceLanguage) {
    test::TempDir dir;
    Script script;
    script.header.SourceLanguage = u"en\"<x>";
    test::RecordingView view;
    const std::string input = dir.File("Tom & Jerry.qvr");
    const ConvertResult result = ConvertDocument(U16(input), FactoryFor(script), view);
    ASSERT_TRUE(result.Converted());
    EXPECT_EQ(U8(result.outputPath), dir.File("Tom & Jerry.xlf"));
    const std::string actual = test::ReadFile(dir.File("Tom & Jerry.xlf"));
    // The folder's own path goes into the expected text unescaped, so this comparison counts on a
    // temporary folder whose path holds none of the escaped characters.
    EXPECT_EQ(test::Diff(Opening(dir.path() + "/Tom &amp; Jerry.qvr", "en&quot;&lt;x&gt;") + kClosing, actual), "");
    EXPECT_EQ(test::XmlProblem(actual), "");
}

// The old file is far longer than the new one, so writing over its start without cutting it off
// would leave a tail of x behind the closing tag. Both the comparison and the XML check would show
// that.
TEST(ConvertDocument, ReplacesALongerOldOutputCompletely) {
    test::TempDir dir;
    test::WriteFile(dir.File("doc.xlf"), std::string(100000, 'x'));
    Script script;
    test::RecordingView view;
    ASSERT_TRUE(ConvertDocument(U16(dir.File("doc.qvr")), FactoryFor(script), view).Converted());
    const std::string actual = test::ReadFile(dir.File("doc.xlf"));
    EXPECT_EQ(test::Diff(Opening(dir.File("doc.qvr"), "") + kClosing, actual), "");
    EXPECT_EQ(test::XmlProblem(actual), "");
}

// No doc.qvr exists on disk here, since the scripted reader does not need one. There is thus no
// document whose mode could narrow the result, and the umask alone decides it.
TEST(ConvertDocument, NewFileTakesThePermissionsOfAPlainCreate) {
    test::TempDir dir;
    Script script;
    test::RecordingView view;
    for (const mode_t mask : {mode_t{022}, mode_t{077}, mode_t{002}}) {
        std::remove(dir.File("doc.xlf").c_str());  // a replaced output would keep its mode
        // The umask belongs to the whole process, so it is put back right after the conversion,
        // before an assertion can leave the test and pass the changed mask on to the tests that
        // follow.
        const mode_t saved = ::umask(mask);
        const ConvertResult result = ConvertDocument(U16(dir.File("doc.qvr")), FactoryFor(script), view);
        ::umask(saved);
        ASSERT_TRUE(result.Converted());
        struct stat st {};
        ASSERT_EQ(::stat(dir.File("doc.xlf").c_str(), &st), 0);
        // A plain create asks for 0666 and the mask takes bits away: 022 gives 0644, 077 gives
        // 0600 and 002 gives 0664. A temporary file created as 0600 and merely renamed would fail
        // for the first and the last.
        EXPECT_EQ(st.st_mode & 0777, 0666 & ~mask) << "umask " << std::oct << mask;
    }
}

// Each way the document is refused: nothing is created or changed, and the
// view keeps what it showed.
struct RefusalCase {
    const char* name;
    ResultCode openCode;
    ResultCode headerCode;
    Outcome outcome;
    const char* message;
    friend void PrintTo(const RefusalCase& c, std::ostream* os) { *os << c.name; }
};

class ReaderRefusals : public testing::TestWithParam<RefusalCase> {};

// The view and the output file both start with something in them, because an empty view or a
// missing file could not show that a refused document had cleared or replaced anything.
TEST_P(ReaderRefusals, LeaveViewAndOldOutputUntouched) {
    const RefusalCase& c = GetParam();
    test::TempDir dir;
    test::WriteFile(dir.File("doc.xlf"), "old output");
    Script script;
    script.openCode = c.openCode;
    script.headerCode = c.headerCode;
    test::RecordingView view;
    view.lines = {u"earlier document"};
    const ConvertResult result = ConvertDocument(U16(dir.File("doc.qvr")), FactoryFor(script), view);
    EXPECT_EQ(result.outcome, c.outcome);
    // When Open fails, GetHeader's code plays no part, so the open's code is expected first. The
    // two cases give 5 and -9.
    EXPECT_EQ(result.readerCode, c.openCode != kSuccess ? c.openCode : c.headerCode);
    EXPECT_EQ(U8(result.message), c.message);
    EXPECT_EQ(view.clears, 0);
    EXPECT_EQ(view.lines, std::vector<std::u16string>{u"earlier document"});
    EXPECT_EQ(test::ReadFile(dir.File("doc.xlf")), "old output");
    EXPECT_EQ(dir.Entries(), std::vector<std::string>{"doc.xlf"});
    EXPECT_EQ(script.released, 1);
}

// The negative code shows that a failure is whatever differs from kSuccess, not just a positive
// number.
INSTANTIATE_TEST_SUITE_P(Refusals, ReaderRefusals,
                         testing::Values(RefusalCase{"Open", 5, kSuccess, Outcome::kOpenFailed, "scripted failure 5"},
                                         RefusalCase{"Header", kSuccess, -9, Outcome::kHeaderFailed,
                                                     "scripted failure -9"}),
                         test::CaseName());

struct PathCase {
    const char* name;
    // An empty path that is not raw becomes the folder's path with a slash at its end, so the name
    // after the last slash is empty although the path as a whole is long.
    std::string path;       // in a fresh folder; taken as it stands when `raw`
    Outcome outcome;
    std::string message;    // "$DIR" stands for the folder
    bool raw = false;
    friend void PrintTo(const PathCase& c, std::ostream* os) { *os << c.name; }
};

class RefusedPaths : public testing::TestWithParam<PathCase> {};

// Every refusal happens before a reader exists, leaves every file of the
// folder (and the folder above it) as it was, and says why.
TEST_P(RefusedPaths, AreRefusedBeforeAnyReaderExists) {
    const PathCase& c = GetParam();
    // The document's folder sits one level down, so that the test also owns the folder above it. A
    // cut that ran past the slash would write there, and projxlf is the file it would hit.
    test::TempDir top;
    const std::string folder = top.File("proj");
    ASSERT_EQ(::mkdir(folder.c_str(), 0755), 0);
    const auto in = [&](const char* name) { return folder + "/" + name; };
    test::WriteFile(in("doc.xlf"), "precious");
    // A document named doc.XLF gets the output doc.xlf. Where the file system tells case apart
    // these are two files, and the refusal is expected all the same, so it cannot rest on
    // comparing the files alone.
    test::WriteFile(in("doc.XLF"), "precious too");
    test::WriteFile(top.File("projxlf"), "a file beside the folder");
    ASSERT_EQ(::symlink("doc.xlf", in("link.qvr").c_str()), 0);
    ASSERT_EQ(::symlink("doc.qvr", in("doc.xlf-link").c_str()), 0);
    test::WriteFile(in("hard.qvr"), "QVR 1\n");
    // Two names for one file, with nothing in the paths to give it away: just the file's identity
    // on disk shows that hard.xlf is the document.
    ASSERT_EQ(::link(in("hard.qvr").c_str(), in("hard.xlf").c_str()), 0);
    test::WriteFile(in("sym.qvr"), "QVR 1\n");
    // Here the output's name is the link, so it has to be followed to find out that it ends at the
    // document.
    ASSERT_EQ(::symlink("sym.qvr", in("sym.xlf").c_str()), 0);
    // A document that is itself a link to its own output.
    test::WriteFile(in("self.xlf"), "QVR 1\n\nsource: the document's real text\n");
    ASSERT_EQ(::symlink("self.xlf", in("self.qvr").c_str()), 0);
    // Taken after all the files and links are in place, so that any difference later comes from
    // the conversion. The list covers names; contents are compared separately.
    const std::vector<std::string> before = top.Entries();
    const std::string beforeFolder = test::ReadFile(in("doc.xlf")) + test::ReadFile(in("self.xlf"));

    Script script;
    test::RecordingView view;
    const std::string path = c.raw ? c.path : folder + "/" + c.path;
    const ConvertResult result = ConvertDocument(U16(path), FactoryFor(script), view);
    EXPECT_EQ(result.outcome, c.outcome);
    std::string message = c.message;
    // The folder's path is not known when the cases are set up, so it is filled in here. A single
    // replacement is enough, because no message holds the placeholder twice.
    if (const auto at = message.find("$DIR"); at != std::string::npos) message.replace(at, 4, folder);
    EXPECT_EQ(U8(result.message), message);
    EXPECT_EQ(script.created, 0) << "the reader must not open anything";
    EXPECT_EQ(view.clears, 0);
    EXPECT_EQ(top.Entries(), before);
    EXPECT_EQ(test::ReadFile(top.File("projxlf")), "a file beside the folder");
    EXPECT_EQ(test::ReadFile(in("doc.xlf")) + test::ReadFile(in("self.xlf")), beforeFolder);
    EXPECT_EQ(test::ReadFile(in("doc.XLF")), "precious too");
}

// The length that counts is that of the name behind the last slash, not of the path: "de" in a
// folder is refused although its full path has far more than three characters.
const std::string kTooShort = " is shorter than three characters, so no XLIFF name can be made from it";

// The last three characters are UTF-16 units. "x." and two emoji make six units: x, the dot and
// two pairs. Cutting three would take the second pair and the low half of the first, leaving a
// lone high half, so the name is refused. The mixed-case document doc.xLf does not exist in the
// folder at all and is refused for its name. The hard link and the two symbolic links have
// harmless names and are refused for the file they lead to.
INSTANTIATE_TEST_SUITE_P(
    Paths, RefusedPaths,
    testing::Values(
        PathCase{"Empty", "", Outcome::kNoOutputName, "its name \"\"" + kTooShort, true},
        PathCase{"TwoCharacters", "ab", Outcome::kNoOutputName, "its name \"ab\"" + kTooShort, true},
        // The cut would reach into the folder's name: proj/de would give projxlf.
        PathCase{"TwoCharacterNameInAFolder", "de", Outcome::kNoOutputName, "its name \"de\"" + kTooShort},
        PathCase{"OneCharacterNameInAFolder", "a", Outcome::kNoOutputName, "its name \"a\"" + kTooShort},
        PathCase{"FolderPath", "", Outcome::kNoOutputName, "its name \"\"" + kTooShort},
        PathCase{"CutWouldSplitASurrogatePair", "x.\xF0\x9F\x98\x80\xF0\x9F\x98\x80", Outcome::kNoOutputName,
                 "no XLIFF name can be made from \"x.\xF0\x9F\x98\x80\xF0\x9F\x98\x80\": replacing its last three "
                 "characters would split a character"},
        PathCase{"EndsInXlf", "doc.xlf", Outcome::kOutputIsInput,
                 "its XLIFF file \"$DIR/doc.xlf\" would replace the document itself"},
        PathCase{"EndsInXlfUpperCase", "doc.XLF", Outcome::kOutputIsInput,
                 "its XLIFF file \"$DIR/doc.xlf\" would replace the document itself"},
        PathCase{"EndsInXlfMixedCase", "doc.xLf", Outcome::kOutputIsInput,
                 "its XLIFF file \"$DIR/doc.xlf\" would replace the document itself"},
        PathCase{"OutputIsHardLinkOfInput", "hard.qvr", Outcome::kOutputIsInput,
                 "its XLIFF file \"$DIR/hard.xlf\" would replace the document itself"},
        PathCase{"OutputIsSymbolicLinkToInput", "sym.qvr", Outcome::kOutputIsInput,
                 "its XLIFF file \"$DIR/sym.xlf\" would replace the document itself"},
        PathCase{"DocumentIsSymbolicLinkToItsOutput", "self.qvr", Outcome::kOutputIsInput,
                 "its XLIFF file \"$DIR/self.xlf\" would replace the document itself"}),
    test::CaseName());

// The output's path: the document's with its last three characters, whatever
// they are, replaced by "xlf"; the conversion writes there.
struct OutputNameCase {
    const char* name;
    std::string path;    // in a fresh folder; taken as it stands when `raw`
    std::string output;  // likewise
    bool raw = false;
    friend void PrintTo(const OutputNameCase& c, std::ostream* os) { *os << c.name; }
};

class OutputNames : public testing::TestWithParam<OutputNameCase> {};

// The rule is checked twice, once by asking OutputPathFor directly and once through a whole
// conversion, so the two cannot drift apart unnoticed.
TEST_P(OutputNames, ReplaceTheLastThreeCharacters) {
    const OutputNameCase& c = GetParam();
    test::TempDir dir;
    const std::string path = c.raw ? c.path : dir.File(c.path);
    const std::string output = c.raw ? c.output : dir.File(c.output);
    EXPECT_EQ(U8(OutputPathFor(U16(path))), output);
    // A raw path is relative to the tests' own folder: the reader refuses
    // it, so that nothing is written there.
    Script script;
    if (c.raw) script.openCode = 2;
    test::RecordingView view;
    const ConvertResult result = ConvertDocument(U16(path), FactoryFor(script), view);
    EXPECT_EQ(result.outcome, c.raw ? Outcome::kOpenFailed : Outcome::kConverted);
    // The output's path is filled in for a refused document as well, so a caller can name the file
    // that was not written.
    EXPECT_EQ(U8(result.outputPath), output);
    if (!c.raw) {
        EXPECT_TRUE(test::FileExists(output));
    }
}

// "page.html" loses "tml", not its whole extension, and becomes "page.hxlf". "abc" is the shortest
// name allowed and is replaced entirely. In "doc.q" followed by an emoji the last three UTF-16
// units are q and both halves of the pair, so the cut falls between two characters and the name is
// accepted.
INSTANTIATE_TEST_SUITE_P(
    Paths, OutputNames,
    testing::Values(OutputNameCase{"QvrDocument", "doc.qvr", "doc.xlf"},
                    OutputNameCase{"WhateverTheLastThreeCharactersAre", "page.html", "page.hxlf"},
                    OutputNameCase{"ThreeCharacterName", "abc", "xlf"},
                    OutputNameCase{"ThreeCharacterPath", "abc", "xlf", true},
                    // The pair goes whole with the last three characters.
                    OutputNameCase{"SurrogatePairInTheCut", "doc.q\xF0\x9F\x98\x80", "doc.xlf"}),
    test::CaseName());

// The first segment is delivered before the second throws, so the run breaks off with work already
// done. The exception reaches the caller unchanged, and the reader and the temporary file are both
// gone by then.
TEST(ConvertDocument, ReaderThatThrowsLeavesOldOutputAndNoTemporaryFile) {
    test::TempDir dir;
    test::WriteFile(dir.File("doc.xlf"), "old output");
    Script script;
    script.header.SegmentCount = 2;
    script.segments = {Segment(u"a", u"b"), Segment(u"c", u"d")};
    script.throwAt = 2;
    test::RecordingView view;
    EXPECT_THROW((void)ConvertDocument(U16(dir.File("doc.qvr")), FactoryFor(script), view), std::runtime_error);
    EXPECT_EQ(script.released, 1);
    EXPECT_EQ(test::ReadFile(dir.File("doc.xlf")), "old output");
    EXPECT_EQ(dir.Entries(), std::vector<std::string>{"doc.xlf"});
}

// The reader has been made, and is released again, when the missing folder is noticed. The view
// must still hold its old lines at that point, so it may be cleared only after the output file
// could be created.
TEST(ConvertDocument, MissingFolderFailsBeforeTheViewIsCleared) {
    Script script;
    test::RecordingView view;
    view.lines = {u"kept"};
    EXPECT_THROW((void)ConvertDocument(u"/nonexistent-folder-for-morbanek/doc.qvr", FactoryFor(script), view),
                 std::system_error);
    EXPECT_EQ(view.clears, 0);
    EXPECT_EQ(script.released, 1);
}

// The permissions of the output: a replaced one keeps its own, a new one
// gets what a plain create gives, but never more readers than the document.
struct ModeCase {
    const char* name;
    mode_t document;
    // A plain int, because mode_t is unsigned on common systems and the -1 would not stay negative
    // in it.
    int oldOutput;  // its mode, or -1 for none
    mode_t umask;
    mode_t expected;
    friend void PrintTo(const ModeCase& c, std::ostream* os) { *os << c.name; }
};

class OutputModes : public testing::TestWithParam<ModeCase> {};

TEST_P(OutputModes, FollowTheOldOutputOrTheDocument) {
    const ModeCase& c = GetParam();
    test::TempDir dir;
    test::WriteFile(dir.File("doc.qvr"), "QVR 1\n");
    // The mode is set with chmod and not left to the creation of the file, because chmod ignores
    // the umask and gives exactly the bits of the case.
    ASSERT_EQ(::chmod(dir.File("doc.qvr").c_str(), c.document), 0);
    if (c.oldOutput >= 0) {
        test::WriteFile(dir.File("doc.xlf"), "old");
        ASSERT_EQ(::chmod(dir.File("doc.xlf").c_str(), static_cast<mode_t>(c.oldOutput)), 0);
    }
    Script script;
    test::RecordingView view;
    const mode_t saved = ::umask(c.umask);
    const ConvertResult result = ConvertDocument(U16(dir.File("doc.qvr")), FactoryFor(script), view);
    ::umask(saved);
    ASSERT_TRUE(result.Converted());
    struct stat st {};
    ASSERT_EQ(::stat(dir.File("doc.xlf").c_str(), &st), 0);
    // The mask is 07777 and not 0777, so that a set-user-ID bit carried over from the old output
    // would show.
    EXPECT_EQ(st.st_mode & 07777, c.expected) << std::oct << (st.st_mode & 07777) << " instead of " << c.expected;
}

// A new output starts from 0666 without the umask's bits, and a class that cannot read the
// document then loses its access. For GroupReadableDocument, 0666 under 002 is 0664; others cannot
// read a 0640 document, which leaves 0660, and the group keeps its write bit. An old output's mode
// overrides both: 0664 stays although the umask is 022 and the document is 0600. Of 04755 only the
// set-user-ID bit is dropped, while the execute bits remain.
INSTANTIATE_TEST_SUITE_P(
    Permissions, OutputModes,
    testing::Values(ModeCase{"NewOutputOfAReadableDocument", 0644, -1, 022, 0644},
                    ModeCase{"NewOutputOfAPrivateDocument", 0600, -1, 022, 0600},
                    ModeCase{"PrivateDocumentUnderAnOpenUmask", 0600, -1, 0, 0600},
                    ModeCase{"GroupReadableDocument", 0640, -1, 002, 0660},
                    ModeCase{"UmaskStillApplies", 0666, -1, 077, 0600},
                    ModeCase{"ReplacedPrivateOutputStaysPrivate", 0644, 0600, 022, 0600},
                    ModeCase{"ReplacedOutputKeepsItsOwnMode", 0600, 0664, 022, 0664},
                    ModeCase{"SpecialBitsAreNotCarriedOver", 0644, 04755, 022, 0755}),
    test::CaseName());

TEST(ConvertDocument, ReplacedOutputKeepsItsGroup) {
    if (::geteuid() != 0) GTEST_SKIP() << "only root can give a file to any group";
    test::TempDir dir;
    test::WriteFile(dir.File("doc.xlf"), "old");
    constexpr gid_t kGroup = 4242;
    // An owner of -1 tells chown to leave the owner alone. The group is given as a bare number, so
    // no group with that number has to exist on the machine.
    ASSERT_EQ(::chown(dir.File("doc.xlf").c_str(), static_cast<uid_t>(-1), kGroup), 0);
    Script script;
    test::RecordingView view;
    ASSERT_TRUE(ConvertDocument(U16(dir.File("doc.qvr")), FactoryFor(script), view).Converted());
    struct stat st {};
    ASSERT_EQ(::stat(dir.File("doc.xlf").c_str(), &st), 0);
    EXPECT_EQ(st.st_gid, kGroup);
}

// A unit whose whitespace a reader could change says xml:space="preserve";
// the others keep the plain unit line.
struct SpaceCase {
    const char* name;
    std::u16string source;
    std::u16string target;
    // Either text is enough to mark the whole unit, as the attribute sits on the unit and covers
    // both source and target.
    bool preserve;
    friend void PrintTo(const SpaceCase& c, std::ostream* os) { *os << c.name; }
};

class UnitSpace : public testing::TestWithParam<SpaceCase> {};

TEST_P(UnitSpace, IsMarkedWhenItsWhitespaceMatters) {
    const SpaceCase& c = GetParam();
    test::TempDir dir;
    Script script;
    script.header.SegmentCount = 1;
    script.segments = {Segment(c.source.c_str(), c.target.c_str())};
    test::RecordingView view;
    ASSERT_TRUE(ConvertDocument(U16(dir.File("doc.qvr")), FactoryFor(script), view).Converted());
    ASSERT_GE(view.lines.size(), 5u);
    EXPECT_EQ(U8(view.lines[4]),
              c.preserve ? "   <trans-unit id=\"1\" xml:space=\"preserve\">" : "   <trans-unit id=\"1\">");
    EXPECT_EQ(test::XmlProblem(test::ReadFile(dir.File("doc.xlf"))), "");
}

// A single blank between a word and an opening tag, or between a closing tag and a word, leaves
// the unit plain. What marks it is a blank at either end of a text, before a closing tag, alone
// between two tags or doubled, and a tab. A line break written as &#10; counts as the character it
// stands for, and so does the no-break space, although XML itself does not class that as white
// space.
INSTANTIATE_TEST_SUITE_P(
    Whitespace, UnitSpace,
    testing::Values(SpaceCase{"PlainTexts", u"Press <b>OK</b> now.", u"Dr\u00FCcken Sie <b>OK</b>.", false},
                    SpaceCase{"FinalLineBreakInTheTarget", u"Done.&#10;", u"Fertig.", true},
                    SpaceCase{"TwoBlanksInTheSource", u"exists.  Do you", u"x", true},
                    SpaceCase{"LeadingBlankOfTheTarget", u"a", u" a", true},
                    SpaceCase{"TabInTheSource", u"a\tb", u"a", true},
                    SpaceCase{"OnlyWhitespaceBetweenTags", u"<b>x</b> <i>y</i>", u"<b>x</b><i>y</i>", true},
                    SpaceCase{"TrailingBlankInsideATagOfTheTarget", u"Press <b>OK</b> now", u"Dr\u00FCcken <b>OK </b>jetzt", true},
                    SpaceCase{"TrailingNoBreakSpaceOfTheSource", u"a\u00A0", u"a", true},
                    SpaceCase{"EmptyTexts", u"", u"", false}),
    test::CaseName());

TEST(ConvertDocument, DocumentTurnedIntoALinkToItsOutputIsNotDestroyed) {
    test::TempDir dir;
    const std::string document = dir.File("doc.qvr"), output = dir.File("doc.xlf");
    const std::string text = "QVR 1\n\nsource: the document\n";
    test::WriteFile(document, text);
    Script script;
    script.header.SegmentCount = 1;
    script.segments = {Segment(u"a", u"b")};
    // Half way, the document moves to the output's path and a link to it
    // takes its place: renaming the new file over the output would destroy it.
    script.onSegment = [&](std::int32_t) {
        ASSERT_EQ(::rename(document.c_str(), output.c_str()), 0);
        ASSERT_EQ(::symlink("doc.xlf", document.c_str()), 0);
    };
    test::RecordingView view;
    try {
        (void)ConvertDocument(U16(document), FactoryFor(script), view);
        FAIL() << "the swap went unnoticed";
    } catch (const std::runtime_error& error) {
        // Found this late, the clash is thrown as an exception and not returned as an outcome. Its
        // text is that of the early refusal with "; nothing was replaced" added.
        EXPECT_EQ(std::string(error.what()),
                  "its XLIFF file \"" + output + "\" would replace the document itself; nothing was replaced");
    }
    // The document's text now lives at the output's path, so this one comparison shows that both
    // names still lead to it.
    EXPECT_EQ(test::ReadFile(output), text);
    EXPECT_EQ(dir.Entries(), (std::vector<std::string>{"doc.qvr", "doc.xlf"}));
}

TEST(ConvertDocument, FileNamesThatAreNotUtf8NameTheirOwnFile) {
    test::TempDir dir;
    const std::string latin1 = dir.File("caf\xE9.qvr");
    // A different file whose name is what a lossy decoding of the first gives.
    const std::string lookalike = dir.File("caf\xEF\xBF\xBD.qvr");
    test::WriteFile(latin1, "QVR 1\n\nsource: the Latin-1 one\n");
    test::WriteFile(lookalike, "QVR 1\n\nsource: the other one\n");
    test::RecordingView view;
    // The byte 0xE9 followed by a dot is not valid UTF-8. PathFromSystem keeps such a byte so that
    // SystemPath can give it back, and opening the path reaches this file and not its lookalike.
    const ConvertResult result = ConvertDocument(PathFromSystem(latin1), QvrReaderFactory(), view);
    ASSERT_TRUE(result.Converted()) << U8(result.message);
    EXPECT_EQ(SystemPath(result.outputPath), dir.File("caf\xE9.xlf"));
    const std::string xliff = test::ReadFile(dir.File("caf\xE9.xlf"));
    EXPECT_NE(xliff.find("<source>the Latin-1 one</source>"), std::string::npos);
    // The attribute is text inside an XML file and has to be valid UTF-8, so the byte cannot
    // appear in it. Both documents would therefore show the same original attribute, though their
    // files stay apart.
    EXPECT_NE(xliff.find("original=\"" + dir.File("caf\xEF\xBF\xBD.qvr") + "\""), std::string::npos)
        << "the attribute shows U+FFFD for the byte";
    EXPECT_EQ(test::XmlProblem(xliff), "");
    EXPECT_EQ(dir.Entries(), (std::vector<std::string>{"caf\xE9.qvr", "caf\xE9.xlf", "caf\xEF\xBF\xBD.qvr"}));
}

// A factory that cannot give a reader is the caller's error, not the
// document's: it throws, and nothing is written.
struct FactoryCase {
    const char* name;
    ReaderFactory factory;
    std::string thrown;
    friend void PrintTo(const FactoryCase& c, std::ostream* os) { *os << c.name; }
};

class BrokenFactories : public testing::TestWithParam<FactoryCase> {};

// The folder and the view are checked after the exception: the factory has to fail before a
// temporary file is created or the view is cleared.
TEST_P(BrokenFactories, AreAnErrorAndWriteNothing) {
    const FactoryCase& c = GetParam();
    test::TempDir dir;
    test::RecordingView view;
    // Stays as it is when no exception comes, so the comparison below then fails with a readable
    // text. An exception of another type is not caught here and fails the test by itself.
    std::string thrown = "nothing";
    try {
        (void)ConvertDocument(U16(dir.File("doc.qvr")), c.factory, view);
    } catch (const std::bad_function_call&) {
        thrown = "std::bad_function_call";
    } catch (const std::logic_error&) {
        thrown = "std::logic_error";
    }
    EXPECT_EQ(thrown, c.thrown);
    EXPECT_TRUE(dir.Entries().empty());
    EXPECT_EQ(view.clears, 0);
}

// Calling an empty std::function throws std::bad_function_call without any help. A factory that
// returns a null pointer raises nothing on its own, so the converter has to notice the null and
// throw the std::logic_error.
INSTANTIATE_TEST_SUITE_P(
    Factories, BrokenFactories,
    testing::Values(FactoryCase{"GivesNoReader", [] { return std::unique_ptr<DocumentReader>(); }, "std::logic_error"},
                    FactoryCase{"Empty", ReaderFactory(), "std::bad_function_call"}),
    test::CaseName());

// Batches on threads, small and many, in UTF-8 and through UTF-16: the same
// bytes and the same lines in the view, whatever the threads, and the view
// called from the calling thread only.
TEST(ConvertDocument, ThreadsAndBatchesChangeNothingOfTheOutput) {
    test::TempDir dir;
    std::string document = "QVR 1\nsource-language: en\n";
    // Every seventh segment names its source twice and is left out: 0, 7 and so on up to 497,
    // which makes 72 of the 500. Every third has no target. The text mixes a tag pair, a double
    // blank, a reference, an empty tag and a character outside the basic plane, so that work split
    // at different places meets all of them.
    for (int i = 0; i < 500; ++i) {
        document += "\nsource: Segment " + std::to_string(i) + " <b>bold</b>  &amp; <br/> \xF0\x9F\x98\x80\n";
        if (i % 7 == 0) document += "source: twice\n";
        if (i % 3 != 0) document += "target: Ziel " + std::to_string(i) + "\n";
    }
    std::string reference, referenceView;
    std::vector<LeftOutSegment> referenceLeftOut;
    for (const test::Form form : {test::Form::kUtf8, test::Form::kUtf16LE}) {
        test::WriteFile(dir.File("doc.qvr"), test::EncodeBytes(document, form));
        for (const unsigned workers : {1u, 4u}) {
            for (const std::size_t batch : {std::size_t{0}, std::size_t{1}, std::size_t{7}}) {
                ConvertOptions options;
                options.workers = workers;
                options.batchSegments = batch;
                test::RecordingView view;
                const ConvertResult result = ConvertDocument(U16(dir.File("doc.qvr")), QvrReaderFactory(), view, options);
                ASSERT_TRUE(result.Converted());
                const std::string bytes = test::ReadFile(dir.File("doc.xlf"));
                // The first round, in UTF-8 with one worker, becomes the measure for all the
                // others. It cannot be mistaken for a later round, because an output is never
                // empty: it has at least its byte order mark and frame.
                if (reference.empty()) {
                    reference = bytes;
                    referenceView = view.Text();
                    referenceLeftOut = result.leftOut;
                    EXPECT_EQ(result.unitsWritten, 500 - 72);
                    continue;
                }
                EXPECT_EQ(view.callsFromOtherThreads, 0) << "workers " << workers << ", batches of " << batch;
                // Compared inside EXPECT_TRUE, so that a failure names the round and does not
                // print two complete files.
                EXPECT_TRUE(bytes == reference) << "workers " << workers << ", batches of " << batch;
                EXPECT_EQ(view.Text(), referenceView);
                EXPECT_EQ(result.leftOut, referenceLeftOut);
            }
        }
    }
}

// A segment of a megabyte of text or more is written alone, in pieces, on
// the calling thread: its lines must be those a small segment gets, in
// either encoding, with the view's lines the file's, and xml:space decided
// over the whole text, pieces and all.
struct HugeCase {
    const char* name;
    // Functions that make the text, not the text itself, so the megabytes are built when a case
    // runs and not when the cases are registered.
    test::MadeText source, target;  // QVR markup, UTF-8
    bool preserve;
    friend void PrintTo(const HugeCase& c, std::ostream* os) { *os << c.name; }
};

std::string Repeated(std::string_view text, std::size_t times) {
    std::string out;
    // The final size is known, so the megabytes are allocated once and not copied again and again
    // as the text grows.
    out.reserve(text.size() * times);
    for (std::size_t i = 0; i < times; ++i) out += text;
    return out;
}

class HugeSegments : public testing::TestWithParam<HugeCase> {};

TEST_P(HugeSegments, GiveTheLinesASmallSegmentGets) {
    const HugeCase& c = GetParam();
    const std::string source8 = c.source(), target8 = c.target();
    const std::u16string source = U16(source8), target = U16(target8);
    const std::u16string start = u"   <trans-unit id=\"2\"" + std::u16string(c.preserve ? u" xml:space=\"preserve\">" : u">");
    // Guards the case table itself: the flag written in the case must agree with the rule applied
    // to each whole text. The expected lines are likewise made from the undivided texts, so any
    // trace of the pieces shows as a difference.
    ASSERT_EQ(WhitespaceMatters(ConvertInlineTags(source)) || WhitespaceMatters(ConvertInlineTags(target)), c.preserve);
    const std::vector<std::u16string> expected = {start, u"    <source>" + ConvertInlineTags(source) + u"</source>",
                                                  u"    <target>" + ConvertInlineTags(target) + u"</target>",
                                                  u"   </trans-unit>"};
    test::TempDir dir;
    // The huge segment stands between two small ones, so that the step from batched work to
    // writing in pieces and back again is covered, along with the order of the units.
    const std::string document = "QVR 1\nsource-language: en\n\nsource: before\n\nsource: " + source8 +
                                 "\ntarget: " + target8 + "\n\nsource: after\n";
    for (const test::Form form : {test::Form::kUtf8, test::Form::kUtf16LE}) {
        test::WriteFile(dir.File("doc.qvr"), test::EncodeBytes(document, form));
        ConvertOptions options;
        options.workers = 4;
        test::RecordingView view;
        ASSERT_TRUE(ConvertDocument(U16(dir.File("doc.qvr")), QvrReaderFactory(), view, options).Converted());
        // Four opening lines, three units of four lines each and three closing lines make 19. Unit
        // 1 fills indexes 4 to 7, the huge one 8 to 11, and unit 3 starts at 12. The small units
        // have their four lines although the document gives them no target.
        ASSERT_EQ(view.lines.size(), 19u);
        for (std::size_t i = 0; i < expected.size(); ++i) {
            EXPECT_TRUE(view.lines[8 + i] == expected[i]) << "line " << i << (form == test::Form::kUtf8 ? " of UTF-8" : " of UTF-16");
        }
        EXPECT_EQ(U8(view.lines[12]), "   <trans-unit id=\"3\">");
        EXPECT_TRUE(test::ReadFile(dir.File("doc.xlf")) == kBom + view.Text());
        EXPECT_EQ(view.callsFromOtherThreads, 0);
    }
}

// The texts put trouble where pieces meet. 400,000 tags of three bytes are 1.2 MB of tags that are
// never closed. The single x before the emoji puts every surrogate pair at an odd UTF-16 offset,
// so a cut at an even one would split a pair. One blank that matters comes after 1,200,000
// letters, near the end of the text, while the leading no-break space is in the very first piece
// and must be remembered to the last.
INSTANTIATE_TEST_SUITE_P(
    Conversion, HugeSegments,
    testing::Values(HugeCase{"ManyUnpairedTags", [] { return Repeated("<b>", 400'000); }, "x", false},
                    HugeCase{"TrailingBlankInATagAfterALongRun",
                             [] { return "<b>" + Repeated("\u00E9", 1'200'000) + " </b>now"; }, "ok", true},
                    HugeCase{"TagsReferencesAndEmoji",
                             [] { return Repeated("a <i>b</i> &amp; c &lt; \u65E5\u672C", 60'000); },
                             [] { return "x" + Repeated("\U0001F600", 600'000); }, false},
                    HugeCase{"LeadingNoBreakSpace", [] { return "\u00A0" + Repeated("x", 1'200'000); }, "y", true},
                    HugeCase{"MendedMarkupAndATrailingBlank", [] { return Repeated("a & b ]]> c <d ", 80'000); }, "z",
                             true}),
    test::CaseName());

// A huge segment is written alone, in pieces, on the calling thread: a
// cancel that comes while it is made (seen by the reader as the segment is
// read, or by the view once its first line is out) stops it between two
// pieces, in the pass that decides its white space or in the one that
// writes it, and the run ends as any cancelled run: the old output byte
// for byte, nothing left, the unit never finished.
struct HugeCancelCase {
    const char* name;
    bool fromTheView;            // else from the reader, as segment 2 is read
    const char16_t* neverShown;  // no view line starts with this
    friend void PrintTo(const HugeCancelCase& c, std::ostream* os) { *os << c.name; }
};

class HugeSegmentCancelled : public testing::TestWithParam<HugeCancelCase> {};

// Records the lines, and sets the flag once a line starts with `trigger`.
class CancellingView final : public OutputView {
public:
    // The flag is held by reference and is the same one the run's options point to, so it has to
    // outlive the view.
    CancellingView(std::atomic<bool>& cancel, std::u16string trigger) : cancel_(cancel), trigger_(std::move(trigger)) {}
    void Clear() override { lines.clear(); }
    void AppendLine(std::u16string_view line) override {
        // The check for an empty trigger is needed because every line starts with an empty string:
        // without it, the case that cancels from the reader would be cancelled by the first line
        // shown.
        if (!trigger_.empty() && line.starts_with(trigger_)) cancel_ = true;
        // A string_view does not own its characters, so the line is copied to be there after the
        // call.
        lines.emplace_back(line);
    }
    std::vector<std::u16string> lines;

private:
    std::atomic<bool>& cancel_;
    std::u16string trigger_;
};

TEST_P(HugeSegmentCancelled, StopsBetweenItsPieces) {
    const HugeCancelCase& c = GetParam();
    test::TempDir dir;
    test::WriteFile(dir.File("doc.xlf"), "old output");
    Script script;
    script.header.SegmentCount = 3;
    const std::u16string huge = U16(Repeated("a <b>c</b> &amp; d ", 400'000));  // 7.6 MB of markup
    script.segments = {Segment(u"before", u"x"), Segment(huge.c_str(), u"y"), Segment(u"after", u"z")};
    std::atomic<bool> cancel{false};
    // Runs at the start of the call, so the flag is already up when the reader hands over the huge
    // record, and the first work on its text must notice it.
    script.onSegment = [&](std::int32_t index) {
        if (index == 2 && !c.fromTheView) cancel = true;
    };
    CancellingView view(cancel, c.fromTheView ? u"   <trans-unit id=\"2\"" : u"");
    ConvertOptions options;
    options.cancel = &cancel;
    options.workers = 2;
    const ConvertResult result = ConvertDocument(U16(dir.File("doc.qvr")), FactoryFor(script), view, options);
    EXPECT_EQ(result.outcome, Outcome::kCancelled);
    EXPECT_EQ(result.message, u"the conversion was cancelled");
    // Lines shown before the cancel may stay in the view. What must be missing is the line that
    // would prove the work went on.
    for (const std::u16string& line : view.lines) {
        EXPECT_FALSE(line.starts_with(c.neverShown)) << U8(line.substr(0, 40));
    }
    // Segment 3 was not asked for, so the cancel took effect inside the huge segment or directly
    // after it.
    EXPECT_EQ(script.calls.back(), "GetSegment 2");
    EXPECT_EQ(test::ReadFile(dir.File("doc.xlf")), "old output");
    EXPECT_EQ(dir.Entries(), std::vector<std::string>{"doc.xlf"});
}

// Cancelled by the reader, the run stops before even the unit line is out. Cancelled by the view,
// that unit line has been shown, since it is the trigger, but the source line behind it must not
// follow; its start contains "<g" because <b> has been converted by then.
INSTANTIATE_TEST_SUITE_P(
    Conversion, HugeSegmentCancelled,
    testing::Values(HugeCancelCase{"WhileItsWhiteSpaceIsDecided", false, u"   <trans-unit id=\"2\""},
                    HugeCancelCase{"WhileItIsWritten", true, u"    <source>a <g"}),
    test::CaseName());

// The hook a batch uses to let the next document start while this one
// waits for the disk: called once the whole output is made and the
// document's memory given back, before the file is in place; never for a
// refused or cancelled run.
TEST(ConvertDocument, BeforeDiskWaitComesOnceTheOutputIsMadeAndBeforeItIsInPlace) {
    test::TempDir dir;
    test::WriteFile(dir.File("doc.xlf"), "old output");
    Script script;
    script.header.SegmentCount = 2;
    script.segments = {Segment(u"a", u"b"), Segment(u"c", u"d")};
    std::vector<std::string> seen;
    test::RecordingView view;
    ConvertOptions options;
    // One segment in each batch gives two batches, so the hook must wait for the last of them and
    // not come after the first.
    options.batchSegments = 1;
    // One entry is added per call, with the state at that moment: how many lines the view has,
    // whether the reader is gone, and what the output file still holds.
    options.beforeDiskWait = [&] {
        seen.push_back("lines " + std::to_string(view.lines.size()) + ", readers released " +
                       std::to_string(script.released) + ", old output " + test::ReadFile(dir.File("doc.xlf")));
    };
    const ConvertResult result = ConvertDocument(U16(dir.File("doc.qvr")), FactoryFor(script), view, options);
    ASSERT_TRUE(result.Converted());
    // The number of lines is taken after the run, so equality means that no line came after the
    // hook. The list has exactly one entry, so the hook was called once.
    EXPECT_EQ(seen, std::vector<std::string>{"lines " + std::to_string(view.lines.size()) +
                                             ", readers released 1, old output old output"});
    EXPECT_NE(test::ReadFile(dir.File("doc.xlf")), "old output");

    seen.clear();
    script.openCode = 5;
    (void)ConvertDocument(U16(dir.File("doc.qvr")), FactoryFor(script), view, options);
    std::atomic<bool> cancel{true};
    // The open succeeds again, so that the flag, raised before the run starts, is what ends it.
    script.openCode = kSuccess;
    options.cancel = &cancel;
    (void)ConvertDocument(U16(dir.File("doc.qvr")), FactoryFor(script), view, options);
    EXPECT_TRUE(seen.empty()) << "called for a refused or cancelled run";
}

// The reader gets the run's cancel flag before it opens the document, and
// an open it cut short ends the run as cancelled, not as a refusal.
TEST(ConvertDocument, OpenStoppedByACancelIsACancelledRun) {
    test::TempDir dir;
    test::WriteFile(dir.File("doc.xlf"), "old output");
    Script script;
    std::atomic<bool> cancel{false};
    // Open fails with this code, but since the flag is up by then the run must not report it: the
    // outcome is the cancel, with its own message and a readerCode of kSuccess.
    script.openCode = 18;
    script.onOpen = [&] {
        // Checked inside Open, because afterwards it could no longer be told whether the flag was
        // handed over before or after the open began.
        EXPECT_EQ(script.openCancel, &cancel) << "given before Open";
        cancel = true;
    };
    ConvertOptions options;
    options.cancel = &cancel;
    test::RecordingView view;
    const ConvertResult result = ConvertDocument(U16(dir.File("doc.qvr")), FactoryFor(script), view, options);
    EXPECT_EQ(result.outcome, Outcome::kCancelled);
    EXPECT_EQ(result.message, u"the conversion was cancelled");
    EXPECT_EQ(result.readerCode, kSuccess);
    EXPECT_EQ(test::ReadFile(dir.File("doc.xlf")), "old output");
    EXPECT_EQ(dir.Entries(), std::vector<std::string>{"doc.xlf"});
    EXPECT_EQ(view.clears, 0);
}

TEST(ConvertDocument, CancelledConversionKeepsTheOldOutputAndLeavesNothing) {
    test::TempDir dir;
    test::WriteFile(dir.File("doc.xlf"), "old output");
    Script script;
    script.header.SegmentCount = 100;
    for (int i = 0; i < 100; ++i) script.segments.push_back(Segment(u"a", u"b"));
    std::atomic<bool> cancel{false};
    // The flag goes up while segment 50 is being read. That call still returns its record, and the
    // run looks at the flag before it asks for segment 51.
    script.onSegment = [&](std::int32_t index) {
        if (index == 50) cancel = true;
    };
    ConvertOptions options;
    options.cancel = &cancel;
    std::vector<std::int64_t> progress;
    options.progress = [&](std::int64_t done, std::int64_t total) {
        EXPECT_EQ(total, 100);
        progress.push_back(done);
    };
    test::RecordingView view;
    const ConvertResult result = ConvertDocument(U16(dir.File("doc.qvr")), FactoryFor(script), view, options);
    EXPECT_EQ(result.outcome, Outcome::kCancelled);
    EXPECT_EQ(script.calls.back(), "GetSegment 50") << "it stops at the next segment";
    EXPECT_EQ(test::ReadFile(dir.File("doc.xlf")), "old output");
    EXPECT_EQ(dir.Entries(), std::vector<std::string>{"doc.xlf"});
    // Progress does not follow the single segments: 49 had been read before the cancel and still
    // no call was made.
    EXPECT_TRUE(progress.empty()) << "nothing finished to report";
    EXPECT_EQ(script.released, 1);
}

}  // namespace
}  // namespace morbanek
