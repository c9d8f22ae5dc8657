// A write that fails half way, as on a full disk: the old output survives
// and no temporary file remains.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <system_error>

#include "conversion/modMorbanek.h"
#include "reader/QvrDocumentReader.h"
#include "support/TestSupport.h"

namespace morbanek {
namespace {

// What the child process reports through its exit status.
enum ChildResult { kThrewFileTooLarge = 10, kThrewOther = 11, kConverted = 12 };

TEST(WriteFailure, FileSizeLimitHalfWayKeepsOldOutputAndLeavesNoTemporaryFile) {
    test::TempDir dir;
    std::string document = "QVR 1\nsource-language: en\n\n";
    for (int i = 0; i < 20000; ++i) document += "source: Segment " + std::to_string(i) + " <b>text</b>\ntarget: Ziel\n\n";
    test::WriteFile(dir.File("doc.qvr"), document);
    const std::string old = "old output that must survive\r\n";
    test::WriteFile(dir.File("doc.xlf"), old);

    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // The output would be over a megabyte; the limit stops it well inside the first buffer flush.
        ::signal(SIGXFSZ, SIG_IGN);
        const rlimit limit{100000, 100000};
        ::setrlimit(RLIMIT_FSIZE, &limit);
        NullOutputView view;
        int status = kConverted;
        try {
            (void)ConvertDocument(test::U16(dir.File("doc.qvr")), QvrReaderFactory(), view);
        } catch (const std::system_error& error) {
            status = error.code().value() == EFBIG ? kThrewFileTooLarge : kThrewOther;
        } catch (...) {
            status = kThrewOther;
        }
        ::_exit(status);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status)) << "the child must not be killed by SIGXFSZ";
    EXPECT_EQ(WEXITSTATUS(status), kThrewFileTooLarge);
    EXPECT_EQ(test::ReadFile(dir.File("doc.xlf")), old);
    EXPECT_EQ(dir.Entries(), (std::vector<std::string>{"doc.qvr", "doc.xlf"}));
}

}  // namespace
}  // namespace morbanek
