// qvr2xliff end to end, on small fixtures: what it prints where, in what
// order, with which exit status. Each formatter's wording is report_test's.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <string>

#include "base/SignalCleanup.h"
#include "cli/CommandSupport.h"
#include "conversion/ConvertReport.h"
#include "support/TestSupport.h"

namespace morbanek {
namespace {

using test::CommandRun;

// The arguments are one string for a shell, not a list: tests below lean on its quoting, as in ''
// for an empty argument and $(printf ...) for bytes that are awkward to spell here. `out` says
// where standard output goes; a test that passes a device there cannot check run.out.
CommandRun RunCommand(const test::TempDir& dir, const std::string& arguments, const std::string& out = ".stdout") {
    return test::RunProgram(MORBANEK_QVR2XLIFF, dir, arguments, out);
}

// Takes the fixture into the test's own directory, since the command writes its output beside its
// input and the shared fixture directory must stay as it is.
void CopyFixture(const test::TempDir& dir, const std::string& fixture, const std::string& name) {
    test::WriteFile(dir.File(name), test::ReadFixture(fixture));
}

// Two documents that fail stand between two that convert, so rough.qvr is reached only if the
// command goes on after both kinds of failure: a version it refuses and a file that is not there.
TEST(Qvr2xliff, ConvertsEachDocumentAndGoesOnAfterFailures) {
    test::TempDir dir;
    CopyFixture(dir, "convert/wellformed.qvr", "good.qvr");
    CopyFixture(dir, "convert/malformed.qvr", "rough.qvr");
    test::WriteFile(dir.File("v2.qvr"), "QVR 2\n");
    const CommandRun run = RunCommand(dir, "good.qvr v2.qvr missing.qvr rough.qvr");
    // One failed document is enough for status 1, whatever the others did. The segment left out of
    // good.qvr would not cause it: a document that only loses segments counts as converted.
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.out,
              "good.qvr -> " + dir.File("good.xlf") + ": 5 segments (1 unreadable, left out: 4)\n"
              "rough.qvr -> " + dir.File("rough.xlf") + ": 3 segments\n");
    // A left-out segment gets a line here as well as its number in the summary on standard output.
    // The lines follow the order of the arguments, and rough.qvr adds none.
    EXPECT_EQ(run.err,
              "qvr2xliff: good.qvr: segment 4: line 17: \"source\" appears twice\n"
              "qvr2xliff: v2.qvr: unsupported QVR version \"2\"\n"
              "qvr2xliff: missing.qvr: cannot open \"" + dir.File("missing.qvr") + "\": No such file or directory\n");
    // The command passes the absolute path, as the window does.
    const std::string expected = test::ReadFixture("convert/wellformed.xlf");
    // The fixture cannot know the temporary directory, so it holds this marker where the path
    // belongs. Only the first occurrence is replaced, and a fixture without the marker makes
    // replace throw std::out_of_range, because find then returns npos.
    const std::string marker = "@ORIGINAL@";
    std::string want = expected;
    want.replace(want.find(marker), marker.size(), dir.File("good.qvr"));
    EXPECT_EQ(test::Diff(want, test::ReadFile(dir.File("good.xlf"))), "");
    EXPECT_EQ(test::XmlProblem(test::ReadFile(dir.File("rough.xlf"))), "");
    // A document refused for its version must not leave an output behind, not even an empty one.
    EXPECT_FALSE(test::FileExists(dir.File("v2.xlf")));
}

// A document without segments is still a success, and the count's wording changes with its number:
// "0 segments" but "1 segment". The "./" of the second argument stays in the printed output path,
// which is joined to the directory and not normalised.
TEST(Qvr2xliff, AllConvertedExitsZero) {
    test::TempDir dir;
    CopyFixture(dir, "convert/empty.qvr", "a.qvr");
    test::WriteFile(dir.File("b.qvr"), "QVR 1\n\nsource: one\n");
    const CommandRun run = RunCommand(dir, "a.qvr ./b.qvr");
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, "a.qvr -> " + dir.File("a.xlf") + ": 0 segments\n./b.qvr -> " + dir.File("./b.xlf") +
                           ": 1 segment\n");
    EXPECT_EQ(run.err, "");
}

// The output's name is the input's with its extension replaced by .xlf, so for doc.xlf both are
// the same file. The content is no QVR document either, so the check that counts most is the last:
// the bytes are still there.
TEST(Qvr2xliff, RefusesToOverwriteItsInput) {
    test::TempDir dir;
    test::WriteFile(dir.File("doc.xlf"), "not ours to replace");
    const CommandRun run = RunCommand(dir, "doc.xlf");
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.err.find("qvr2xliff: doc.xlf: "), std::string::npos) << run.err;
    EXPECT_EQ(test::ReadFile(dir.File("doc.xlf")), "not ours to replace");
}

TEST(Qvr2xliff, ListsOnlyTheFirstLeftOutSegmentsWithTheirReasons) {
    test::TempDir dir;
    std::string document = "QVR 1\n\nsource: fine\n";
    for (int i = 0; i < 25; ++i) document += "\nnote: no source\n";
    test::WriteFile(dir.File("many.qvr"), document);
    const CommandRun run = RunCommand(dir, "many.qvr");
    // Even 25 left-out segments do not make the run a failure, as the document itself was
    // converted.
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.out, "many.qvr -> " + dir.File("many.xlf") +
                           ": 1 segment (25 unreadable, left out: 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, "
                           "16, 17, 18, 19, 20, 21 and 5 more)\n");
    std::string err;
    // Both streams stop after 20 entries: the unreadable segments are 2 to 26, so 2 to 21 are
    // named and 22 to 26 become the "5 more".
    for (int segment = 2; segment <= 21; ++segment) {
        err += "qvr2xliff: many.qvr: segment " + std::to_string(segment) + ": line " + std::to_string(2 * segment + 1) +
               ": no \"source\" line\n";
    }
    err += "qvr2xliff: many.qvr: and 5 more\n";
    EXPECT_EQ(test::Diff(err, run.err), "");
}

TEST(Qvr2xliff, WriteFailureIsReportedWithTheSystemsReason) {
    test::TempDir dir;
    test::WriteFile(dir.File("doc.qvr"), "QVR 1\n\nsource: a\n");
    // A directory under the output's name makes the write fail for root too, which taking away
    // write permission would not do. The reason looked for below is the system's text for EISDIR.
    ASSERT_EQ(::mkdir(dir.File("doc.xlf").c_str(), 0755), 0);
    const CommandRun run = RunCommand(dir, "doc.qvr");
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.err.find("qvr2xliff: doc.qvr: "), std::string::npos) << run.err;
    EXPECT_NE(run.err.find("Is a directory"), std::string::npos) << run.err;
}

// One command line and its answer, shared by the three tables for Usage below. Status 2 means that
// the command line itself was wrong, 1 that a document failed, 0 that all went well.
struct UsageCase {
    const char* name;
    const char* arguments;
    int status;
    const char* outStart;  // what standard output begins with
    const char* errStart;  // what standard error begins with
    friend void PrintTo(const UsageCase& c, std::ostream* os) { *os << c.name; }
};

class Usage : public testing::TestWithParam<UsageCase> {};

TEST_P(Usage, AnswersWithTheRightStatus) {
    const UsageCase& c = GetParam();
    test::TempDir dir;
    const CommandRun run = RunCommand(dir, c.arguments);
    EXPECT_EQ(run.status, c.status);
    // Only the beginning is compared, so a table entry can leave out what follows, such as the
    // rest of the version number. An empty start matches whatever the stream holds; the whole
    // output is shown when the comparison fails.
    EXPECT_EQ(run.out.substr(0, std::string(c.outStart).size()), c.outStart) << run.out;
    EXPECT_EQ(run.err.substr(0, std::string(c.errStart).size()), c.errStart) << run.err;
}

// The usage text goes to standard output when asked for and to standard error when no file is
// named. After "--" the word --help is a file name like others, so that case ends with 1 for a
// document that cannot be opened, not with 2.
INSTANTIATE_TEST_SUITE_P(
    Options, Usage,
    testing::Values(UsageCase{"Help", "--help", 0, "usage: qvr2xliff [--xliff VERSION] [--copy-source] [-j N] FILE...", ""},
                    UsageCase{"Version", "--version", 0, "qvr2xliff 1.", ""},
                    UsageCase{"NoFiles", "", 2, "", "usage: qvr2xliff [--xliff VERSION] [--copy-source] [-j N] FILE..."},
                    UsageCase{"UnknownOption", "--fast a.qvr", 2, "", "qvr2xliff: unknown option --fast"},
                    UsageCase{"DashDashEndsOptions", "-- --help", 1, "", "qvr2xliff: --help: cannot open"}),
    test::CaseName());

TEST(Qvr2xliff, ConvertsTheFileNamedInBytesThatAreNotUtf8) {
    test::TempDir dir;
    // The byte E9 alone is not valid UTF-8. The second file's name has U+FFFD in its place, which
    // is what a lossy conversion of the name would produce: a command that opened the converted
    // name would find this file and convert the wrong document without an error.
    test::WriteFile(dir.File("caf\xE9.qvr"), "QVR 1\n\nsource: the Latin-1 one\n");
    test::WriteFile(dir.File("caf\xEF\xBF\xBD.qvr"), "QVR 1\n\nsource: the other one\n");
    // The shell's printf turns the octal 351 into the byte E9, so the command receives the raw
    // byte.
    const CommandRun run = RunCommand(dir, "\"$(printf 'caf\\351.qvr')\"");
    EXPECT_EQ(run.status, 0) << run.err;
    // The byte shows as an escape, and the path is the one written.
    EXPECT_EQ(run.out, "caf\\xe9.qvr -> " + dir.path() + "/caf\\xe9.xlf: 1 segment\n");
    EXPECT_NE(test::ReadFile(dir.File("caf\xE9.xlf")).find("the Latin-1 one"), std::string::npos);
    EXPECT_FALSE(test::FileExists(dir.File("caf\xEF\xBF\xBD.xlf")));
}

TEST(Qvr2xliff, NeverPrintsControlCharactersFromADocument) {
    test::TempDir dir;
    // Printed as they stand, these sequences would set the terminal's title and clear its screen.
    // They sit where the version belongs because the message for an unsupported version quotes the
    // document's text.
    test::WriteFile(dir.File("evil.qvr"), "QVR \x1B]0;owned\x07\x1B[2J\n");
    // Here the sequence is in the file's name. The second segment has a target and no source, so
    // that the name is printed on both streams: in the summary and in the line for the left-out
    // segment.
    test::WriteFile(dir.File("odd\x1B[2J.qvr"), "QVR 1\n\nsource: a\n\ntarget: b\n");
    const CommandRun run = RunCommand(dir, "evil.qvr \"$(printf 'odd\\033[2J.qvr')\"");
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.out, "odd\\x1b[2J.qvr -> " + dir.path() + "/odd\\x1b[2J.xlf: 1 segment (1 unreadable, left out: 2)\n");
    EXPECT_EQ(run.err,
              "qvr2xliff: evil.qvr: unsupported QVR version \"\\x1b]0;owned\\x07\\x1b[2J\"\n"
              "qvr2xliff: odd\\x1b[2J.qvr: segment 2: line 5: no \"source\" line\n");
}

TEST(Qvr2xliff, FullStandardOutputIsAnErrorAndEveryDocumentIsConverted) {
    test::TempDir dir;
    test::WriteFile(dir.File("a.qvr"), "QVR 1\n\nsource: one\n");
    test::WriteFile(dir.File("b.qvr"), "QVR 1\n\nsource: two\n");
    // /dev/full can be opened like a file, but each write to it fails with ENOSPC.
    const CommandRun run = RunCommand(dir, "a.qvr b.qvr", "/dev/full");
    EXPECT_EQ(run.status, 1);
    // The expected line comes from the function the command's own library offers, so this checks
    // that the line is printed once with the right errno, not its wording. The conversions go on
    // without a working report.
    EXPECT_EQ(run.err, test::U8(StandardOutputFailureLine(u"qvr2xliff", ENOSPC)) + "\n");
    EXPECT_TRUE(test::FileExists(dir.File("a.xlf")));
    EXPECT_TRUE(test::FileExists(dir.File("b.xlf")));
}

// A reader of the report that has gone away (qvr2xliff ... | head -c0): the
// write fails with EPIPE instead of killing the command.
TEST(Qvr2xliff, ClosedPipeIsAnErrorAndEveryDocumentIsConverted) {
    test::TempDir dir;
    for (const char* name : {"a.qvr", "b.qvr", "c.qvr"}) test::WriteFile(dir.File(name), "QVR 1\n\nsource: x\n");
    // The read end is closed before the fork, so no process holds one when the command writes, and
    // the first write to the pipe already meets EPIPE. Closing it later would leave a moment in
    // which a write could succeed.
    int fds[2];
    ASSERT_EQ(::pipe(fds), 0);
    ::close(fds[0]);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        ::dup2(fds[1], STDOUT_FILENO);
        // Opened by its full path before the chdir; the documents are then named relative to the
        // directory. If the command cannot be started the child leaves with 127, which the check
        // for status 1 below tells apart from the failure under test.
        const int err = ::open(dir.File(".stderr").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        ::dup2(err, STDERR_FILENO);
        if (::chdir(dir.path().c_str()) == 0) {
            ::execl(MORBANEK_QVR2XLIFF, "qvr2xliff", "a.qvr", "b.qvr", "c.qvr", static_cast<char*>(nullptr));
        }
        ::_exit(127);
    }
    ::close(fds[1]);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    // A command that left SIGPIPE at its default action would end by that signal here, and
    // WEXITSTATUS would mean nothing.
    ASSERT_TRUE(WIFEXITED(status)) << "killed by signal " << WTERMSIG(status);
    EXPECT_EQ(WEXITSTATUS(status), 1);
    EXPECT_EQ(test::ReadFile(dir.File(".stderr")), test::U8(StandardOutputFailureLine(u"qvr2xliff", EPIPE)) + "\n");
    for (const char* name : {"a.xlf", "b.xlf", "c.xlf"}) EXPECT_TRUE(test::FileExists(dir.File(name))) << name;
}

// Documents converted at once report in the order of the arguments, with
// the same lines and exit status as one after the other.
TEST(Qvr2xliff, DocumentsAtOnceReportInTheOrderGiven) {
    test::TempDir dir;
    std::string arguments, expectedOut, expectedErr;
    for (int i = 0; i < 40; ++i) {
        const std::string name = "doc" + std::to_string(i) + ".qvr";
        std::string document = "QVR 1\n";
        // The sizes run from 0 to 1800 segments and start again every seven documents, so doc6 is
        // the largest and doc7 after it is empty. With several jobs the small ones can finish
        // first, which is what would upset the order of a report printed on completion.
        for (int k = 0; k < (i % 7) * 300; ++k) document += "\nsource: s" + std::to_string(k) + "\n";
        // Documents 4, 13, 22 and 31 are refused, so that standard error has an order to keep too,
        // and the status is 1.
        if (i % 9 == 4) document = "QVR 3\n";
        test::WriteFile(dir.File(name), document);
        arguments += " " + name;
    }
    // The run with one job is the reference for the other two. Each run writes over the outputs of
    // the one before, and "-j3" also covers a count glued to its option.
    const CommandRun one = RunCommand(dir, "-j 1" + arguments);
    const CommandRun many = RunCommand(dir, "-j 8" + arguments);
    const CommandRun glued = RunCommand(dir, "-j3" + arguments);
    // Without these two checks, three runs that all failed at once with the same message would
    // compare as equal.
    EXPECT_EQ(one.status, 1);
    EXPECT_FALSE(one.out.empty());
    for (const CommandRun* run : {&many, &glued}) {
        EXPECT_EQ(run->status, one.status);
        EXPECT_EQ(test::Diff(one.out, run->out), "");
        EXPECT_EQ(test::Diff(one.err, run->err), "");
    }
}

// The count may be 1 to 1024, both included. What follows a glued -j decides how it is read:
// "-j12x" starts with a digit and is a bad count, while "-jx" and "-junk" are unknown options.
// Those two entries end in a newline, so that nothing may follow the name on the line.
INSTANTIATE_TEST_SUITE_P(
    Jobs, Usage,
    testing::Values(UsageCase{"NoCount", "-j", 2, "", "qvr2xliff: -j needs a number of documents from 1 to 1024"},
                    UsageCase{"ZeroJobs", "-j 0 a.qvr", 2, "", "qvr2xliff: -j needs a number of documents from 1 to 1024"},
                    UsageCase{"NotANumber", "-j x a.qvr", 2, "",
                              "qvr2xliff: -j needs a number of documents from 1 to 1024, not \"x\""},
                    UsageCase{"GluedNotANumber", "-j12x a.qvr", 2, "",
                              "qvr2xliff: -j needs a number of documents from 1 to 1024, not \"12x\""},
                    UsageCase{"TooMany", "-j 1025 a.qvr", 2, "",
                              "qvr2xliff: -j needs a number of documents from 1 to 1024, not \"1025\""},
                    // An option that starts like -j is no -j with a count.
                    UsageCase{"WordStartingWithJ", "-junk a.qvr", 2, "", "qvr2xliff: unknown option -junk\n"},
                    UsageCase{"LetterAfterJ", "-jx a.qvr", 2, "", "qvr2xliff: unknown option -jx\n"}),
    test::CaseName());

// The version is compared as text, so 1.10 is not 1.1. An empty value after "=" is an error, not
// the default, and options are matched whole: neither "--xliffs" nor "--copy" passes for a longer
// or shorter one. --copy-source is refused with 1.1 whether that output is named or merely the
// default.
INSTANTIATE_TEST_SUITE_P(
    Outputs, Usage,
    testing::Values(UsageCase{"NoOutputName", "--xliff", 2, "", "qvr2xliff: --xliff needs one of 1.1"},
                    UsageCase{"UnknownOutput", "--xliff 3 a.qvr", 2, "", "qvr2xliff: --xliff needs one of 1.1"},
                    UsageCase{"UnknownOutputQuoted", "--xliff=1.10 a.qvr", 2, "", "qvr2xliff: --xliff needs one of "},
                    UsageCase{"GluedEmptyOutput", "--xliff= a.qvr", 2, "", "qvr2xliff: --xliff needs one of "},
                    UsageCase{"OutputPrefixIsNoOption", "--xliffs a.qvr", 2, "", "qvr2xliff: unknown option --xliffs\n"},
                    UsageCase{"OutputsListed", "--xliff 3 a.qvr", 2, "", "qvr2xliff: --xliff needs one of 1.1, 1.2, 2.0, 2.1, 2.2, not \"3\"\n"},
                    UsageCase{"CopySourceWithoutItsOutput", "--copy-source a.qvr", 2, "",
                              "qvr2xliff: --copy-source is for --xliff 1.2, not 1.1\n"},
                    UsageCase{"CopySourceWithTheDefaultNamed", "--xliff 1.1 --copy-source a.qvr", 2, "",
                              "qvr2xliff: --copy-source is for --xliff 1.2, not 1.1\n"},
                    UsageCase{"CopySourcePrefixIsNoOption", "--copy a.qvr", 2, "", "qvr2xliff: unknown option --copy\n"},
                    UsageCase{"HelpNamesCopySource", "--help", 0, "usage: qvr2xliff [--xliff VERSION] [--copy-source]", ""}),
    test::CaseName());

// --xliff 1.2 writes the 1.2 file; --copy-source fills its empty targets
// with their sources, in either order of the options.
TEST(Qvr2xliff, WritesTheNamedOutputWithItsOptions) {
    test::TempDir dir;
    // The first segment has no target and the second has one, so that one document shows both what
    // --copy-source fills and what it must leave alone.
    test::WriteFile(dir.File("doc.qvr"), "QVR 1\nsource-language: en\n\nsource: <b>a</b>\n\nsource: b\ntarget: c\n");
    ASSERT_EQ(RunCommand(dir, "--xliff 1.2 doc.qvr").status, 0);
    const std::string plain = test::ReadFile(dir.File("doc.xlf"));
    EXPECT_NE(plain.find("<xliff version=\"1.2\" xmlns=\"urn:oasis:names:tc:xliff:document:1.2\">"), std::string::npos)
        << plain;
    EXPECT_NE(plain.find("<target state=\"new\"></target>"), std::string::npos) << plain;
    // With --copy-source first, the output it belongs to is not known yet when it is read, so
    // whether the two fit can only be judged after all the options.
    for (const char* arguments : {"--xliff 1.2 --copy-source doc.qvr", "--copy-source --xliff=1.2 doc.qvr"}) {
        const CommandRun run = RunCommand(dir, arguments);
        EXPECT_EQ(run.status, 0) << arguments << run.err;
        const std::string copied = test::ReadFile(dir.File("doc.xlf"));
        // The copied target carries the source's inline code too, <b> as a g element with its id
        // and type, and its state changes from "new" to "needs-translation".
        EXPECT_NE(copied.find("<target state=\"needs-translation\"><g id=\"1\" ctype=\"bold\">a</g></target>"),
                  std::string::npos)
            << arguments << "\n" << copied;
        EXPECT_NE(copied.find("<target>c</target>"), std::string::npos) << arguments << "\n" << copied;
    }
}

// The default output is the XLIFF 1.1 file; naming it changes no byte.
TEST(Qvr2xliff, NamingTheDefaultOutputWritesTheSameBytes) {
    test::TempDir dir;
    // The tag and the ampersand both need the format's own treatment, so an output that differed
    // in inline codes or escaping would show here.
    const std::string document = "QVR 1\nsource-language: en\n\nsource: <b>a</b> & b\ntarget: c\n";
    test::WriteFile(dir.File("doc.qvr"), document);
    ASSERT_EQ(RunCommand(dir, "doc.qvr").status, 0);
    const std::string plain = test::ReadFile(dir.File("doc.xlf"));
    for (const char* arguments : {"--xliff 1.1 doc.qvr", "--xliff=1.1 doc.qvr"}) {
        const CommandRun run = RunCommand(dir, arguments);
        EXPECT_EQ(run.status, 0) << arguments << run.err;
        EXPECT_EQ(test::Diff(plain, test::ReadFile(dir.File("doc.xlf"))), "") << arguments;
    }
}

// An empty argument counts as a failure of its own, with status 1 and not the 2 of a wrong command
// line, and the document after it is still converted.
TEST(Qvr2xliff, EmptyArgumentNamesNoFileAndTheOthersConvert) {
    test::TempDir dir;
    test::WriteFile(dir.File("a.qvr"), "QVR 1\n\nsource: one\n");
    const CommandRun run = RunCommand(dir, "'' a.qvr");
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.out, "a.qvr -> " + dir.File("a.xlf") + ": 1 segment\n");
    EXPECT_EQ(run.err, test::U8(EmptyArgumentLine(u"qvr2xliff")) + "\n");
}

// Bidirectional controls in a name or a document would reorder the
// terminal's line, showing one file's name as another's.
TEST(Qvr2xliff, NeverPrintsBidirectionalControlsFromANameOrADocument) {
    test::TempDir dir;
    // The bytes E2 80 AE are U+202E, the right-to-left override. The literal is split because a
    // hexadecimal escape takes in as many hex digits as follow: unsplit, the 1 would become part
    // of the last byte's escape. The next name needs no split, since g is no hex digit.
    test::WriteFile(dir.File("evil.qvr"), "QVR \xE2\x80\xAE" "1\n");
    test::WriteFile(dir.File("doc\xE2\x80\xAEgpj.qvr"), "QVR 1\n\nsource: a\n");
    const CommandRun run = RunCommand(dir, "evil.qvr \"$(printf 'doc\\342\\200\\256gpj.qvr')\"");
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.out, "doc\\u202egpj.qvr -> " + dir.path() + "/doc\\u202egpj.xlf: 1 segment\n");
    EXPECT_EQ(run.err, "qvr2xliff: evil.qvr: unsupported QVR version \"\\u202e1\"\n");
}

// Standard descriptors closed at the start: the first files the command
// opens must not take their numbers, or the report goes into them.
struct ClosedCase {
    const char* name;
    const char* redirections;  // for the shell, after the arguments
};

void PrintTo(const ClosedCase& c, std::ostream* os) { *os << c.name; }

class ClosedStandardDescriptors : public testing::TestWithParam<ClosedCase> {};

// An open takes the lowest free descriptor number. If the command started with 1 closed and did
// nothing about it, the first file it opened could become its standard output, and the report
// lines would be written into a document.
TEST_P(ClosedStandardDescriptors, ReportNeverLandsInAnOutput) {
    test::TempDir dir;
    std::string names;
    for (const char* name : {"d01.qvr", "d02.qvr", "d03.qvr"}) {
        // A left-out segment, so that standard error gets lines too.
        test::WriteFile(dir.File(name), "QVR 1\n\nsource: one\n\nnote: no source\n");
        names += std::string(" ") + name;
    }
    for (const char* jobs : {"-j 1", "-j 2"}) {
        // Built by hand and not with RunCommand, which directs the standard streams itself: here
        // the shell has to close them just before the command starts.
        const std::string command = "cd '" + dir.path() + "' && '" MORBANEK_QVR2XLIFF "' " + jobs + names + " " +
                                    GetParam().redirections;
        const int raw = std::system(command.c_str());
        ASSERT_TRUE(WIFEXITED(raw)) << jobs;
        // A stream that was closed from the start is no failure, unlike one that is open and
        // refuses the write, as /dev/full does above.
        EXPECT_EQ(WEXITSTATUS(raw), 0) << jobs;
        for (const char* name : {"d01.xlf", "d02.xlf", "d03.xlf"}) {
            const std::string xliff = test::ReadFile(dir.File(name));
            EXPECT_EQ(test::XmlProblem(xliff), "") << jobs << " " << name;
            // The report's lines for these documents contain the word "segment" on either stream
            // and the outputs do not, so finding it means that a report went astray.
            EXPECT_EQ(xliff.find("segment"), std::string::npos) << jobs << " " << name << ": " << xliff;
            // The byte order mark must be the very first bytes, which also catches stray text
            // written ahead of the document.
            EXPECT_EQ(xliff.substr(0, 3), "\xEF\xBB\xBF") << jobs << " " << name;
        }
    }
}

// `>&-` closes a descriptor for the command. The stream not under test goes to /dev/null, so that
// the first two cases each have one gap; the last leaves 0, 1 and 2 all free.
INSTANTIATE_TEST_SUITE_P(Qvr2xliff, ClosedStandardDescriptors,
                         testing::Values(ClosedCase{"Output", ">&- 2>/dev/null"}, ClosedCase{"Error", ">/dev/null 2>&-"},
                                         ClosedCase{"All", "<&- >&- 2>&-"}),
                         test::CaseName());

// Every conversion under way holds descriptors and a temporary file; the
// command keeps them to what the system and the signal handlers allow.
struct AtOnceCase {
    const char* name;
    // `wanted` is how many conversions are asked for, `openFiles` the limit on open descriptors
    // and `atOnce` the number that may run together.
    std::size_t wanted;
    std::uint64_t openFiles;
    std::size_t atOnce;
    friend void PrintTo(const AtOnceCase& c, std::ostream* os) { *os << c.name; }
};

class ConversionsAtOnce : public testing::TestWithParam<AtOnceCase> {};

TEST_P(ConversionsAtOnce, StayWithinTheLimits) {
    // The namespace is needed: inside the test the plain name means the fixture class, which is
    // called like the function.
    EXPECT_EQ(morbanek::ConversionsAtOnce(GetParam().wanted, GetParam().openFiles), GetParam().atOnce);
}

// The smallest bound wins: 60 wanted fit under 1024 descriptors, but 1024 wanted are cut to 252,
// as each conversion needs several. Ten descriptors still give 1, since 0 would convert nothing.
// The last case passes the largest 64-bit value, on which an addition would wrap round to a tiny
// limit.
INSTANTIATE_TEST_SUITE_P(
    Qvr2xliff, ConversionsAtOnce,
    testing::Values(AtOnceCase{"FewWanted", 60, 1024, 60},
                    AtOnceCase{"BoundByTheUsualOpenFiles", 1024, 1024, 252},
                    AtOnceCase{"BoundByTheTemporaryFileSlots", 4096, 1 << 20, kTemporaryFileSlots},
                    AtOnceCase{"NoDescriptorToSpareStillOne", 8, 10, 1},
                    AtOnceCase{"NoLimitAtAll", 4096, ~std::uint64_t{0}, kTemporaryFileSlots}),
    test::CaseName());

}  // namespace
}  // namespace morbanek
