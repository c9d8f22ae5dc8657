// An open file descriptor that is closed on every way out of its scope.
#pragma once

#include <unistd.h>

namespace morbanek {

class FileDescriptor {
public:
    // Owns `fd`; a negative one (a failed open) is never closed.
    explicit FileDescriptor(int fd) : fd_(fd) {}
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;
    ~FileDescriptor() {
        if (fd_ >= 0) ::close(fd_);
    }
    [[nodiscard]] int get() const { return fd_; }

private:
    int fd_;
};

}  // namespace morbanek
