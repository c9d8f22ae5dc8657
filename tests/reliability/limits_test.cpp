// The command under the system's limits: no thread to spare (RLIMIT_NPROC)
// and few descriptors (RLIMIT_NOFILE). A limit may cost speed, never a
// document, a file left behind or the program itself.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "reliability/FaultSupport.h"
#include "support/TestSupport.h"

namespace morbanek::test {
namespace {

namespace fs = std::filesystem;

struct ChildRun {
    int status = -1;  // exit status, or -1 when a signal ended it
    int signal = 0;
    std::string out, err;
};

// Runs qvr2xliff with `arguments` in `dir`, after `setup` (limits, rights)
// in the child; `setup` returns 0 or the errno of what it could not do,
// which ends the child with status 125.
ChildRun RunLimited(const TempDir& dir, const std::vector<std::string>& arguments, const std::function<int()>& setup) {
    const pid_t child = ::fork();
    if (child == 0) {
        const int out = ::open(dir.File(".stdout").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0666);
        const int err = ::open(dir.File(".stderr").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0666);
        if (out < 0 || err < 0 || ::dup2(out, STDOUT_FILENO) < 0 || ::dup2(err, STDERR_FILENO) < 0) ::_exit(126);
        ::close(out);
        ::close(err);
        if (::chdir(dir.path().c_str()) != 0 || (setup && setup() != 0)) ::_exit(125);
        std::vector<char*> argv{const_cast<char*>("qvr2xliff")};
        for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
        argv.push_back(nullptr);
        ::execv(MORBANEK_QVR2XLIFF, argv.data());
        ::_exit(127);
    }
    ChildRun run;
    int status = 0;
    if (child < 0 || ::waitpid(child, &status, 0) != child) return run;
    if (WIFEXITED(status)) run.status = WEXITSTATUS(status);
    if (WIFSIGNALED(status)) run.signal = WTERMSIG(status);
    run.out = ReadFile(dir.File(".stdout"));
    run.err = ReadFile(dir.File(".stderr"));
    fs::remove(dir.File(".stdout"));
    fs::remove(dir.File(".stderr"));
    return run;
}

// The XLIFF files in `dir`, by name, with their bytes.
std::map<std::string, std::string> Outputs(const TempDir& dir) {
    std::map<std::string, std::string> outputs;
    for (const auto& entry : fs::directory_iterator(dir.path())) {
        const std::string name = entry.path().filename().string();
        if (name.size() > 4 && name.compare(name.size() - 4, 4, ".xlf") == 0) outputs[name] = ReadFile(entry.path());
    }
    return outputs;
}

// --- No thread to spare ---------------------------------------------------------
// RLIMIT_NPROC counts the tasks of a user; root is not held to it, so the
// child becomes "nobody" first.

struct ThreadCase {
    const char* name;
    int documents;
    int segments;            // each
    const char* jobs;        // the -j argument, or "" for the default
    long spare;              // threads the limit allows beyond nobody's tasks now; -1 for none at all
};

void PrintTo(const ThreadCase& c, std::ostream* os) { *os << c.name; }

class ThreadsCannotStart : public testing::TestWithParam<ThreadCase> {};

TEST_P(ThreadsCannotStart, TheCommandStillConvertsEveryDocument) {
    const ThreadCase& c = GetParam();
    constexpr uid_t kNobody = 65534;
    TempDir dir;
    fs::permissions(dir.path(), fs::perms::all);
    std::vector<std::string> arguments;
    if (*c.jobs != '\0') arguments = {"-j", c.jobs};
    for (int i = 0; i < c.documents; ++i) {
        const std::string name = "doc" + std::to_string(i) + ".qvr";
        WriteFile(dir.File(name), GeneratedDocument(c.segments + i));
        arguments.push_back(name);
    }
    const ChildRun free = RunLimited(dir, arguments, {});
    ASSERT_EQ(free.status, 0) << free.err;
    const std::map<std::string, std::string> expected = Outputs(dir);
    for (const auto& [name, bytes] : expected) fs::remove(dir.File(name));

    const rlim_t limit = c.spare < 0 ? 1 : static_cast<rlim_t>(TasksOf(kNobody) + 1 + c.spare);
    const ChildRun limited = RunLimited(dir, arguments, [limit] {
        // LeakSanitizer, in the sanitizer build, checks at exit from a
        // thread of its own, which the limit would refuse.
        const char* given = std::getenv("ASAN_OPTIONS");
        const std::string options = (given != nullptr && *given != '\0' ? std::string(given) + ":" : "") + "detect_leaks=0";
        ::setenv("ASAN_OPTIONS", options.c_str(), 1);
        if (const int err = BecomeNobody(); err != 0) return err;
        const rlimit tasks{limit, limit};
        return ::setrlimit(RLIMIT_NPROC, &tasks) == 0 ? 0 : errno;
    });
    if (limited.status == 125) GTEST_SKIP() << "cannot give up root's rights or set the limit";
    ASSERT_EQ(limited.signal, 0) << "ended by signal " << limited.signal << "; " << limited.err;
    EXPECT_EQ(limited.status, 0) << limited.err;
    EXPECT_EQ(limited.err, "");
    EXPECT_EQ(limited.out, free.out);
    const std::map<std::string, std::string> got = Outputs(dir);
    EXPECT_EQ(got.size(), expected.size());
    for (const auto& [name, bytes] : expected) {
        EXPECT_TRUE(got.count(name) == 1 && got.at(name) == bytes) << name << " differs";
    }
    EXPECT_EQ(TemporaryFiles(dir.path()), std::vector<std::string>{});
}

INSTANTIATE_TEST_SUITE_P(
    Reliability, ThreadsCannotStart,
    testing::Values(
        // Over 1 MiB: its lines are indexed in pieces on threads, its units
        // made in batches on others.
        ThreadCase{"MidSizedDocumentWithoutThreads", 1, 9000, "", -1},
        ThreadCase{"MidSizedDocumentWithAThreadOrTwo", 1, 9000, "", 2},
        // Over 16 MiB: read in pieces on threads too.
        ThreadCase{"LargeDocumentWithoutThreads", 1, 130000, "", -1},
        ThreadCase{"LargeDocumentWithAFewThreads", 1, 130000, "", 3},
        // Documents at once, each on a thread of the command's own.
        ThreadCase{"DocumentsAtOnceWithoutThreads", 6, 500, "2", -1},
        ThreadCase{"DocumentsAtOnceWithAThread", 6, 500, "2", 1}),
    [](const testing::TestParamInfo<ThreadCase>& c) { return std::string(c.param.name); });

// --- Few descriptors ------------------------------------------------------------

std::vector<std::string> ManyDocuments(const TempDir& dir, int count, const std::vector<std::string>& options) {
    std::vector<std::string> arguments = options;
    const std::string document = GeneratedDocument(100);
    for (int i = 0; i < count; ++i) {
        const std::string name = "d" + std::to_string(10000 + i) + ".qvr";
        WriteFile(dir.File(name), document);
        arguments.push_back(name);
    }
    return arguments;
}

// Every conversion under way holds a descriptor or more: at 1,024, -j 256
// meant 1,024 conversions under way, and documents were refused with "Too
// many open files". At a limit that leaves room for one conversion, eight
// at once show it every time; one after another they convert.
TEST(Reliability, FewDescriptorsRefuseNoDocument) {
    constexpr int kDocuments = 100;
    TempDir dir;
    const std::vector<std::string> arguments = ManyDocuments(dir, kDocuments, {"-j", "8"});
    // A run that finds no outputs yet, then one that replaces them.
    for (int round = 0; round < 2; ++round) {
        const ChildRun run = RunLimited(dir, arguments, [] {
            const rlimit files{12, 12};
            return ::setrlimit(RLIMIT_NOFILE, &files) == 0 ? 0 : errno;
        });
        ASSERT_EQ(run.signal, 0);
        EXPECT_EQ(run.status, 0) << "round " << round;
        EXPECT_EQ(run.err.substr(0, 2000), "") << "round " << round;
        EXPECT_EQ(Outputs(dir).size(), static_cast<std::size_t>(kDocuments));
    }
}

}  // namespace
}  // namespace morbanek::test
