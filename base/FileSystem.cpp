#include "base/FileSystem.h"

#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <cerrno>

namespace morbanek {

namespace {

int ErrnoOf(int result) { return result == 0 ? 0 : errno; }

class PosixFileSystem final : public FileSystem {
public:
    int CreateUnique(std::string& pattern, int& fd) override {
        fd = ::mkostemp(pattern.data(), O_CLOEXEC);
        return fd < 0 ? errno : 0;
    }
    int Write(int fd, const void* data, std::size_t size, std::size_t& written) override {
        for (;;) {
            const ssize_t n = ::write(fd, data, size);
            if (n >= 0) {
                written = static_cast<std::size_t>(n);
                return 0;
            }
            if (errno != EINTR) return errno;
        }
    }
    int StartWriteBack(int fd, off_t offset, off_t length) override {
        return ErrnoOf(::sync_file_range(fd, offset, length, SYNC_FILE_RANGE_WRITE));
    }
    int Sync(int fd) override { return ErrnoOf(::fsync(fd)); }
    int Close(int fd) override { return ErrnoOf(::close(fd)); }
    int SetMode(int fd, mode_t mode) override { return ErrnoOf(::fchmod(fd, mode)); }
    int SetGroup(int fd, gid_t group) override { return ErrnoOf(::fchown(fd, static_cast<uid_t>(-1), group)); }
    int Status(const std::string& path, struct stat& st) override { return ErrnoOf(::stat(path.c_str(), &st)); }
    int Rename(const std::string& from, const std::string& to) override {
        return ErrnoOf(::rename(from.c_str(), to.c_str()));
    }
    int Unlink(const std::string& path) override { return ErrnoOf(::unlink(path.c_str())); }
    int SyncFolder(const std::string& path) override {
        const int dir = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (dir < 0) return errno;
        const int err = ErrnoOf(::fsync(dir));
        ::close(dir);
        return err;
    }
};

}  // namespace

int FileSystem::StartWriteBack(int, off_t, off_t) { return 0; }

FileSystem& SystemFileSystem() {
    static PosixFileSystem system;
    return system;
}

}  // namespace morbanek
