// The POSIX calls that some unit tests make (links, FIFOs, owners, fork,
// resource limits), for the Windows build of those tests alone: each one
// fails with ENOSYS, so that the tests that need it fail there, and
// skipped.txt leaves them out by name with the reason. Force-included
// into every file of windows_unit_tests; never part of the product.
#pragma once

#ifdef _WIN32
#include <direct.h>
#include <sys/types.h>
#include <unistd.h>

#include <cerrno>

using uid_t = unsigned;
using gid_t = unsigned;
using rlim_t = unsigned long long;
struct rlimit {
    rlim_t rlim_cur;
    rlim_t rlim_max;
};
inline constexpr int RLIMIT_NPROC = 6;
inline constexpr int RLIMIT_NOFILE = 7;
inline constexpr int RLIMIT_FSIZE = 1;

namespace morbanek_stubs {
inline int Unsupported() {
    errno = ENOSYS;
    return -1;
}
}  // namespace morbanek_stubs

inline int mkdir(const char* path, unsigned) { return ::_mkdir(path); }
inline int symlink(const char*, const char*) { return morbanek_stubs::Unsupported(); }
inline int link(const char*, const char*) { return morbanek_stubs::Unsupported(); }
inline int mkfifo(const char*, unsigned) { return morbanek_stubs::Unsupported(); }
inline int chown(const char*, uid_t, gid_t) { return morbanek_stubs::Unsupported(); }
inline uid_t geteuid() { return 1000; }
inline uid_t getuid() { return 1000; }
inline gid_t getegid() { return 1000; }
inline int setgroups(int, const gid_t*) { return morbanek_stubs::Unsupported(); }
inline int setgid(gid_t) { return morbanek_stubs::Unsupported(); }
inline int setuid(uid_t) { return morbanek_stubs::Unsupported(); }
inline pid_t fork() { return static_cast<pid_t>(morbanek_stubs::Unsupported()); }
inline pid_t waitpid(pid_t, int*, int) { return static_cast<pid_t>(morbanek_stubs::Unsupported()); }
inline int pipe(int* fds) {
    fds[0] = fds[1] = -1;
    return morbanek_stubs::Unsupported();
}
inline int getrlimit(int, rlimit*) { return morbanek_stubs::Unsupported(); }
inline int setrlimit(int, const rlimit*) { return morbanek_stubs::Unsupported(); }
namespace morbanek::test {
inline long TasksOf(uid_t) { return 0; }  // no /proc: the tests that count tasks are skipped
}  // namespace morbanek::test

#define WIFEXITED(status) (true)
#define WEXITSTATUS(status) (status)
#define WIFSIGNALED(status) (false)
#define WTERMSIG(status) (0)
#endif
