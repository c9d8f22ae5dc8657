// Who may read what the commands write, run as a user with the groups a
// desktop user has: group bits are meant for the document's group, and a
// new output that ends up in another group keeps none of them.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <grp.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "reliability/FaultSupport.h"
#include "support/TestSupport.h"

namespace morbanek::test {
namespace {

namespace fs = std::filesystem;

constexpr uid_t kUser = 12345;
constexpr gid_t kUsersGroup = 100;    // the user's primary group
constexpr gid_t kProjectGroup = 2000;  // the document's

// Runs `program` on `argument` in `folder` as kUser, in group `gid` with the
// further groups `groups`, under umask 022. Its exit status; 126 when the
// child could not take those rights.
int RunAs(const char* program, const std::string& folder, const std::string& argument, gid_t gid,
          const std::vector<gid_t>& groups) {
    const pid_t child = ::fork();
    if (child < 0) return -1;
    if (child == 0) {
        const int null = ::open("/dev/null", O_WRONLY);
        ::dup2(null, STDOUT_FILENO);
        ::dup2(null, STDERR_FILENO);
        if (::setgroups(groups.size(), groups.data()) != 0 || ::setgid(gid) != 0 || ::setuid(kUser) != 0 ||
            ::chdir(folder.c_str()) != 0) {
            ::_exit(126);
        }
        ::umask(022);
        const std::string name = fs::path(program).filename();
        ::execl(program, name.c_str(), argument.c_str(), static_cast<char*>(nullptr));
        ::_exit(127);
    }
    int status = 0;
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

struct GroupCase {
    const char* name;
    gid_t gid;                  // the user's primary group
    std::vector<gid_t> groups;  // all the user's groups
    gid_t expectedGroup;
    mode_t expectedMode;
};

void PrintTo(const GroupCase& c, std::ostream* os) { *os << c.name; }

class OutputGroups : public testing::TestWithParam<GroupCase> {};

TEST_P(OutputGroups, NeverShowTheDocumentToAnotherGroup) {
    if (::geteuid() != 0) GTEST_SKIP() << "only root can make a user of other groups";
    const GroupCase& c = GetParam();
    TempDir dir;
    fs::permissions(dir.path(), fs::perms::owner_all | fs::perms::others_read | fs::perms::others_exec);
    const std::string folder = dir.File("work");
    ASSERT_EQ(::mkdir(folder.c_str(), 0755), 0);
    ASSERT_EQ(::chown(folder.c_str(), kUser, kUsersGroup), 0);
    const std::string document = folder + "/doc.qvr";
    WriteFile(document, "QVR 1\nsource-language: en\n\nsource: a\n");
    ASSERT_EQ(::chown(document.c_str(), kUser, kProjectGroup), 0);
    ASSERT_EQ(::chmod(document.c_str(), 0640), 0);

    ASSERT_EQ(RunAs(MORBANEK_QVR2XLIFF, folder, "doc.qvr", c.gid, c.groups), 0);
    ASSERT_EQ(RunAs(MORBANEK_XLIFF2QVR, folder, "doc.xlf", c.gid, c.groups), 0);
    for (const char* output : {"doc.xlf", "doc.translated.qvr"}) {
        struct stat st {};
        ASSERT_EQ(::stat((folder + "/" + output).c_str(), &st), 0) << output;
        EXPECT_EQ(st.st_uid, kUser) << output;
        EXPECT_EQ(st.st_gid, c.expectedGroup) << output;
        EXPECT_EQ(st.st_mode & 07777, c.expectedMode) << output << ": " << std::oct << (st.st_mode & 07777);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Permissions, OutputGroups,
    testing::Values(
        // The output is the user's group's, which may not read the document.
        GroupCase{"UserOutsideTheDocumentsGroup", kUsersGroup, {kUsersGroup}, kUsersGroup, 0600},
        // The user may give the output the document's group, and does.
        GroupCase{"UserAlsoInTheDocumentsGroup", kUsersGroup, {kUsersGroup, kProjectGroup}, kProjectGroup, 0640},
        GroupCase{"DocumentsGroupIsTheUsersOwn", kProjectGroup, {kProjectGroup}, kProjectGroup, 0640}),
    [](const testing::TestParamInfo<GroupCase>& c) { return std::string(c.param.name); });

}  // namespace
}  // namespace morbanek::test
