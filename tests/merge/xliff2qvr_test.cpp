// xliff2qvr end to end: the round trip from the command line, its report,
// its options and its exit status.
#include <gtest/gtest.h>

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "conversion/ConvertReport.h"
#include "support/TestSupport.h"

namespace morbanek {
namespace {

// Runs the merging command and returns its status and its two output streams. The arguments are
// one string in shell quoting, which is how the Usage cases pass an empty argument as ''. The last
// parameter says where standard output goes, so that a test can send it to a device such as
// /dev/full.
test::CommandRun RunXliff2Qvr(const test::TempDir& dir, const std::string& arguments, const std::string& out = ".stdout") {
    return test::RunProgram(MORBANEK_XLIFF2QVR, dir, arguments, out);
}

// Runs the converter. The merge tests call it first, so the XLIFF they merge is what the converter
// really writes and not a copy kept in the test.
test::CommandRun RunQvr2Xliff(const test::TempDir& dir, const std::string& arguments) {
    return test::RunProgram(MORBANEK_QVR2XLIFF, dir, arguments);
}

// Three segments: the first has an inline tag and no target, the second is already translated, the
// third is plain with no target. An untouched round trip therefore counts 1 of 3 translated, and
// one that went through Translate counts 3 of 3.
const std::string kCommandDocument =
    "QVR 1\nsource-language: en-US\n\nsource: Press <b>OK</b>.\n\nsource: Save.\ntarget: Sichern.\n\nsource: Quit.\n";

// Translates the targets of the XLIFF file at `path` as a translator would.
void Translate(const test::TempDir& dir, const std::string& name) {
    std::string xliff = test::ReadFile(dir.File(name));
    // Replaces the first match only. ASSERT_NE needs a function that returns void, and on failure
    // it leaves just this lambda; the text not found is printed as the message.
    const auto replace = [&](const std::string& from, const std::string& to) {
        const std::size_t at = xliff.find(from);
        ASSERT_NE(at, std::string::npos) << from;
        xliff.replace(at, from.size(), to);
    };
    // The first empty target in the file is that of segment 1, as segment 2 has its own. The
    // literal is split after \xBC because a hex escape takes every hex digit that follows, and the
    // "c" of "cken" is one.
    replace("<target></target>", "<target>Dr\xC3\xBC" "cken Sie <g id=\"b\">OK</g>.</target>");
    // Found through its source text, so it can only be segment 3. The line break and the four
    // spaces have to match the converter's layout exactly, or the search fails.
    replace("<source>Quit.</source>\r\n    <target></target>", "<source>Quit.</source>\r\n    <target>Beenden.</target>");
    test::WriteFile(dir.File(name), xliff);
}

TEST(Xliff2qvr, MergesAndReportsLikeTheConverter) {
    test::TempDir dir;
    test::WriteFile(dir.File("manual.qvr"), kCommandDocument);
    ASSERT_EQ(RunQvr2Xliff(dir, "manual.qvr").status, 0);
    Translate(dir, "manual.xlf");
    const test::CommandRun run = RunXliff2Qvr(dir, "manual.xlf");
    EXPECT_EQ(run.status, 0) << run.err;
    // The report repeats the input as it was typed but gives the output with its full path. The
    // output's name was not on the command line: manual.qvr becomes manual.translated.qvr.
    EXPECT_EQ(run.out, "manual.xlf -> " + dir.File("manual.translated.qvr") + ": 3 of 3 segments translated\n");
    EXPECT_EQ(run.err, "");
    // Each new target goes directly below its source, and the id "b" comes back as the tag <b>.
    // Segment 2 and the header stay as they were.
    EXPECT_EQ(test::Diff("QVR 1\nsource-language: en-US\n\nsource: Press <b>OK</b>.\ntarget: Dr\xC3\xBC" "cken Sie "
                         "<b>OK</b>.\n\nsource: Save.\ntarget: Sichern.\n\nsource: Quit.\ntarget: Beenden.\n",
                         test::ReadFile(dir.File("manual.translated.qvr"))),
              "");
    EXPECT_EQ(test::ReadFile(dir.File("manual.qvr")), kCommandDocument);
}

TEST(Xliff2qvr, ListsWhatWasLeftOutAndGoesOnAfterFailures) {
    test::TempDir dir;
    test::WriteFile(dir.File("a.qvr"), kCommandDocument);
    // The XLIFF is left without translations, so segments 1 and 3 still have empty targets when it
    // is merged.
    ASSERT_EQ(RunQvr2Xliff(dir, "a.qvr").status, 0);
    test::WriteFile(dir.File("b.xlf"), "<html/>");
    // One file that merges, one that opens but is not XLIFF, and one that does not exist. The
    // first is reported on standard output and the other two on standard error; the failures make
    // the status 1 even though a.xlf was merged.
    const test::CommandRun run = RunXliff2Qvr(dir, "a.xlf b.xlf missing.xlf");
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.out, "a.xlf -> " + dir.File("a.translated.qvr") +
                           ": 1 of 3 segments translated (2 left out: segment 1: no translation, segment 3: no translation)\n");
    EXPECT_EQ(run.err,
              "xliff2qvr: b.xlf: not an XLIFF file (its root element is <html>)\n"
              "xliff2qvr: missing.xlf: cannot open \"" + dir.File("missing.xlf") + "\": No such file or directory\n");
}

TEST(Xliff2qvr, DocumentAndOutputCanBeNamed) {
    test::TempDir dir;
    test::WriteFile(dir.File("source.qvr"), kCommandDocument);
    ASSERT_EQ(RunQvr2Xliff(dir, "source.qvr").status, 0);
    // Renamed so that the XLIFF no longer shares its document's base name; the document is then
    // given by --document.
    ASSERT_EQ(std::rename(dir.File("source.xlf").c_str(), dir.File("returned.xlf").c_str()), 0);
    Translate(dir, "returned.xlf");
    const test::CommandRun run = RunXliff2Qvr(dir, "--document source.qvr -o delivered.qvr returned.xlf");
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, "returned.xlf -> " + dir.File("delivered.qvr") + ": 3 of 3 segments translated\n");
    // The whole folder is compared, so a source.translated.qvr under the default name, beside the
    // one asked for, would fail the test.
    EXPECT_EQ(dir.Entries(), (std::vector<std::string>{"delivered.qvr", "returned.xlf", "source.qvr"}));
}

TEST(Xliff2qvr, NeverWritesOverItsInputs) {
    test::TempDir dir;
    test::WriteFile(dir.File("doc.qvr"), kCommandDocument);
    ASSERT_EQ(RunQvr2Xliff(dir, "doc.qvr").status, 0);
    const std::string xliff = test::ReadFile(dir.File("doc.xlf"));
    // The output is aimed at each of the two inputs in turn. Both are read back after the loop, to
    // show that neither refusal came after a write.
    for (const char* output : {"doc.qvr", "doc.xlf"}) {
        const test::CommandRun run = RunXliff2Qvr(dir, std::string("-o ") + output + " doc.xlf");
        EXPECT_EQ(run.status, 1);
        EXPECT_EQ(run.err, "xliff2qvr: doc.xlf: the merged document \"" + dir.File(output) +
                               "\" would replace the document or the XLIFF itself\n");
    }
    EXPECT_EQ(test::ReadFile(dir.File("doc.qvr")), kCommandDocument);
    EXPECT_EQ(test::ReadFile(dir.File("doc.xlf")), xliff);
}

TEST(Xliff2qvr, FullStandardOutputIsAnError) {
    test::TempDir dir;
    test::WriteFile(dir.File("doc.qvr"), kCommandDocument);
    ASSERT_EQ(RunQvr2Xliff(dir, "doc.qvr").status, 0);
    // On Linux every write to /dev/full fails with ENOSPC, so the merge itself succeeds and only
    // its report cannot be delivered.
    const test::CommandRun run = RunXliff2Qvr(dir, "doc.xlf", "/dev/full");
    EXPECT_EQ(run.status, 1);
    // The expected line is built by the function declared with the conversion report, so the
    // wording is not repeated here.
    EXPECT_EQ(run.err, test::U8(StandardOutputFailureLine(u"xliff2qvr", ENOSPC)) + "\n");
    // A lost report does not undo the merge: the document stays, and the status alone tells of the
    // failure.
    EXPECT_TRUE(test::FileExists(dir.File("doc.translated.qvr")));
}

// A returned file that names its document by a path through /proc and
// "..": the document is read, and named by the path that leads to it, but
// the merged document goes beside the returned file.
TEST(Xliff2qvr, DocumentTheXliffNamesDoesNotChooseTheOutput) {
    test::TempDir dir;
    ASSERT_EQ(::mkdir(dir.File("incoming").c_str(), 0755), 0);
    test::WriteFile(dir.File("x.qvr"), kCommandDocument);
    ASSERT_EQ(RunQvr2Xliff(dir, "x.qvr").status, 0);
    std::string xliff = test::ReadFile(dir.File("x.xlf"));
    const std::string original = "original=\"" + dir.File("x.qvr") + "\"";
    // Checked before the replacement, since std::string::replace throws when its position is npos.
    ASSERT_NE(xliff.find(original), std::string::npos);
    // /proc/self/cwd is the working folder of the process that opens it, here the test's folder,
    // so the path goes into incoming, back out and reaches x.qvr. The ".." needs incoming to
    // exist, which is why it is made first.
    xliff.replace(xliff.find(original), original.size(), "original=\"/proc/self/cwd/incoming/../x.qvr\"");
    test::WriteFile(dir.File("incoming/returned.xlf"), xliff);
    Translate(dir, "incoming/returned.xlf");
    const test::CommandRun run = RunXliff2Qvr(dir, "incoming/returned.xlf");
    EXPECT_EQ(run.status, 0) << run.err;
    // The output takes its name, x, from the document and its folder from the returned file. The
    // document is shown by its resolved path, not by the /proc path in the attribute.
    EXPECT_EQ(run.out, "incoming/returned.xlf -> " + dir.File("incoming/x.translated.qvr") +
                           ": 3 of 3 segments translated; the document it names, \"" + dir.File("x.qvr") +
                           "\", was read\n");
    EXPECT_EQ(run.err, "");
    EXPECT_FALSE(test::FileExists(dir.File("x.translated.qvr")));
    EXPECT_TRUE(test::FileExists(dir.File("incoming/x.translated.qvr")));
}

// What stands at the output path is not a regular file: neither command
// puts a file in its place (as root, a rename would replace even
// /dev/null), and it is refused before anything is written.
struct SpecialCase {
    const char* name;
    bool merge;        // xliff2qvr -o out.qvr, else qvr2xliff (whose output is doc.xlf)
    // Also what the file's type is compared with after the run.
    mode_t kind;       // S_IFIFO, S_IFCHR or S_IFSOCK, made at "special"
    bool throughLink;  // the output path is a link to it
    // The words the error message uses for this kind, with their article.
    const char* noun;
    friend void PrintTo(const SpecialCase& c, std::ostream* os) { *os << c.name; }
};

class SpecialOutputs : public testing::TestWithParam<SpecialCase> {};

// Makes a file of `kind` at `path`; false when the system does not let the
// test make one (a device needs root).
bool MakeSpecial(mode_t kind, const std::string& path) {
    if (kind == S_IFIFO) return ::mkfifo(path.c_str(), 0666) == 0;
    // The same numbers as /dev/null, in the test's own folder.
    if (kind == S_IFCHR) return ::mknod(path.c_str(), S_IFCHR | 0666, makedev(1, 3)) == 0;
    // Any kind other than the two above is made as a socket. Binding a Unix socket creates its
    // file, which stays after the descriptor is closed.
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    if (fd < 0 || path.size() >= sizeof address.sun_path) return false;
    // The extra byte is the terminating null. The length check leaves room for it: with the 108
    // bytes Linux gives sun_path, a path of 107 fits and one of 108 is refused.
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    const bool bound = ::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
    ::close(fd);
    return bound;
}

TEST_P(SpecialOutputs, AreRefusedAndStayAsTheyWere) {
    const SpecialCase& c = GetParam();
    test::TempDir dir;
    test::WriteFile(dir.File("doc.qvr"), kCommandDocument);
    // Merging needs a real doc.xlf as its input. When converting, doc.xlf is the output path, so
    // it must stay free for the special file.
    if (c.merge) {
        ASSERT_EQ(RunQvr2Xliff(dir, "doc.qvr").status, 0);
    }
    if (!MakeSpecial(c.kind, dir.File("special"))) GTEST_SKIP() << "cannot make a " << c.noun << ": " << std::strerror(errno);
    const std::string output = c.merge ? "out.qvr" : "doc.xlf";
    if (c.throughLink) {
        // The link's target is relative, so it is looked up in the link's own folder.
        ASSERT_EQ(::symlink("special", dir.File(output).c_str()), 0);
    } else {
        ASSERT_EQ(std::rename(dir.File("special").c_str(), dir.File(output).c_str()), 0);
    }
    // Taken once everything is set up, so that a later difference, such as a temporary file left
    // behind, can only come from the command.
    const std::vector<std::string> before = dir.Entries();
    const test::CommandRun run = c.merge ? RunXliff2Qvr(dir, "-o out.qvr doc.xlf") : RunQvr2Xliff(dir, "doc.qvr");
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.out, "");
    // Through a link, the message names the link's path but the kind of file it leads to.
    EXPECT_EQ(run.err, std::string(c.merge ? "xliff2qvr: doc.xlf" : "qvr2xliff: doc.qvr") + ": the output \"" +
                           dir.File(output) + "\" is " + c.noun + ", not a regular file; only a regular file is replaced\n");
    EXPECT_EQ(dir.Entries(), before);
    struct stat st {};
    // lstat looks at the link itself and stat follows it: the first shows that the link was not
    // replaced, the second that what it leads to is still of its kind. Neither opens the file,
    // which for a FIFO could block.
    ASSERT_EQ(::lstat(dir.File(output).c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & S_IFMT, c.throughLink ? S_IFLNK : c.kind);
    ASSERT_EQ(::stat(dir.File(output).c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & S_IFMT, c.kind);
}

INSTANTIATE_TEST_SUITE_P(
    Outputs, SpecialOutputs,
    testing::Values(SpecialCase{"ConvertingOverAFifo", false, S_IFIFO, false, "a FIFO"},
                    SpecialCase{"ConvertingOverALinkToAFifo", false, S_IFIFO, true, "a FIFO"},
                    SpecialCase{"ConvertingOverACharacterDevice", false, S_IFCHR, false, "a character device"},
                    SpecialCase{"MergingOverAFifo", true, S_IFIFO, false, "a FIFO"},
                    SpecialCase{"MergingOverALinkToACharacterDevice", true, S_IFCHR, true, "a character device"},
                    SpecialCase{"MergingOverACharacterDevice", true, S_IFCHR, false, "a character device"},
                    SpecialCase{"MergingOverASocket", true, S_IFSOCK, false, "a socket"}),
    test::CaseName());

// The two texts are only the beginnings of what is expected. An empty one matches any output, so
// it does not claim that the stream is empty.
struct UsageCase {
    const char* name;
    const char* arguments;
    int status;
    const char* outStart;
    const char* errStart;
    friend void PrintTo(const UsageCase& c, std::ostream* os) { *os << c.name; }
};

class Usage : public testing::TestWithParam<UsageCase> {};

TEST_P(Usage, AnswersWithTheRightStatus) {
    const UsageCase& c = GetParam();
    test::TempDir dir;
    const test::CommandRun run = RunXliff2Qvr(dir, c.arguments);
    EXPECT_EQ(run.status, c.status);
    // Only as many characters as expected are compared: "xliff2qvr 1." checks 12, whatever follows
    // in the version. An output shorter than that gives a shorter string and fails without
    // throwing.
    EXPECT_EQ(run.out.substr(0, std::string(c.outStart).size()), c.outStart) << run.out;
    EXPECT_EQ(run.err.substr(0, std::string(c.errStart).size()), c.errStart) << run.err;
}

// Status 2 means the command line was refused, status 1 that a named file failed. The folder holds
// no a.xlf, so a case expecting 2 also shows that the options are judged before files are opened.
// After "--", --help is a file name and fails as one with status 1.
INSTANTIATE_TEST_SUITE_P(
    Options, Usage,
    testing::Values(UsageCase{"Help", "--help", 0, "usage: xliff2qvr [--document PATH] [-o PATH] FILE.xlf...", ""},
                    UsageCase{"Version", "--version", 0, "xliff2qvr 1.", ""},
                    UsageCase{"NoFiles", "", 2, "", "usage: xliff2qvr"},
                    UsageCase{"UnknownOption", "--fast a.xlf", 2, "", "xliff2qvr: unknown option --fast"},
                    UsageCase{"OutputWithoutPath", "a.xlf -o", 2, "", "xliff2qvr: -o needs a path"},
                    UsageCase{"OutputForTwoFiles", "-o x.qvr a.xlf b.xlf", 2, "",
                              "xliff2qvr: --document and -o name one document, so they take one FILE"},
                    UsageCase{"DashDashEndsOptions", "-- --help", 1, "", "xliff2qvr: --help: "},
                    UsageCase{"OutputGivenTwice", "-o x.qvr -o y.qvr a.xlf", 2, "",
                              "xliff2qvr: -o is given twice; it takes one path\n"},
                    UsageCase{"DocumentGivenTwice", "--document x.qvr --document y.qvr a.xlf", 2, "",
                              "xliff2qvr: --document is given twice; it takes one path\n"},
                    UsageCase{"EmptyOutput", "-o '' a.xlf", 2, "", "xliff2qvr: -o needs a path\n"},
                    UsageCase{"EmptyDocument", "--document '' a.xlf", 2, "", "xliff2qvr: --document needs a path\n"},
                    UsageCase{"OutputEndsInASlash", "-o out/ a.xlf", 2, "",
                              "xliff2qvr: -o \"out/\" names a folder; it takes the path of a file\n"},
                    UsageCase{"OutputIsTheCurrentFolder", "-o . a.xlf", 2, "",
                              "xliff2qvr: -o \".\" names a folder; it takes the path of a file\n"},
                    UsageCase{"DocumentIsTheParentFolder", "--document sub/.. a.xlf", 2, "",
                              "xliff2qvr: --document \"sub/..\" names a folder; it takes the path of a file\n"},
                    UsageCase{"EmptyArgument", "''", 1, "", "xliff2qvr: \"\": an empty argument names no file\n"}),
    test::CaseName());

// Standard output closed at the start: the merged document must not take
// its number and get the report.
TEST(Xliff2qvr, ClosedStandardOutputNeverLandsInTheMergedDocument) {
    test::TempDir dir;
    test::WriteFile(dir.File("doc.qvr"), kCommandDocument);
    ASSERT_EQ(RunQvr2Xliff(dir, "doc.qvr").status, 0);
    // Run through the shell for its >&-, which closes descriptor 1. An open takes the lowest free
    // number, so the next file the program opened could become its standard output.
    const std::string command = "cd '" + dir.path() + "' && '" MORBANEK_XLIFF2QVR "' doc.xlf >&- 2>/dev/null";
    const int raw = std::system(command.c_str());
    // std::system returns a wait status, and WEXITSTATUS means something only when the process
    // exited normally.
    ASSERT_TRUE(WIFEXITED(raw));
    // Unlike a full standard output, one that was closed from the start is expected to leave the
    // status at 0.
    EXPECT_EQ(WEXITSTATUS(raw), 0);
    // Nothing translated: the merged document is the document, byte for byte.
    EXPECT_EQ(test::Diff(kCommandDocument, test::ReadFile(dir.File("doc.translated.qvr"))), "");
}

}  // namespace
}  // namespace morbanek
