// An open file (a descriptor, a handle on Windows) that is closed on every
// way out of its scope.
#pragma once

#include "platform/Files.h"

namespace morbanek {

class FileDescriptor {
public:
    // Owns `fd`; kNoFile (a failed open) is never closed.
    explicit FileDescriptor(FileHandle fd) : fd_(fd) {}
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;
    ~FileDescriptor() {
        if (fd_ != kNoFile) (void)CloseFile(fd_);
    }
    [[nodiscard]] FileHandle get() const { return fd_; }

private:
    FileHandle fd_;
};

}  // namespace morbanek
