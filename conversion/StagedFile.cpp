/*
 * Bytes collect in a fixed buffer and reach the temporary file when it fills or at commit. Create
 * has to come first, since Write and Finish throw EBADF while fd_ is negative. fd_ and temporary_
 * record what is still to be cleaned up, and Discard releases both, so it can run at any point and
 * more than once.
 */
#include "conversion/StagedFile.h"

#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <system_error>

namespace morbanek {

namespace {

constexpr std::size_t kBufferSize = 1 << 18;

[[noreturn]] void ThrowErrno(int err, const std::string& what) {
    throw std::system_error(err, std::generic_category(), what);
}

// The temporary file must share the target's folder because rename cannot cross file systems.
// "out.xlf" gives ".", "/out.xlf" gives "/" and "/a/out.xlf" gives "/a".
std::string FolderOf(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    if (slash == 0) return "/";
    return path.substr(0, slash);
}

// The mode a plain create gives under the process's umask. /proc avoids
// setting the umask to read it, which would race with other threads.
mode_t CreationMode() {
    std::ifstream status("/proc/self/status");
    std::string key;
    while (status >> key) {
        if (key == "Umask:") {
            unsigned mask = 0;
            if (status >> std::oct >> mask) return static_cast<mode_t>(0666 & ~mask);
            break;
        }
        // Skips the rest of the line, so that the next read starts at a key.
        status.ignore(4096, '\n');
    }
    const mode_t mask = ::umask(022);
    ::umask(mask);
    return static_cast<mode_t>(0666 & ~mask);
}

}  // namespace

StagedFile::~StagedFile() { Discard(); }

void StagedFile::Discard() noexcept {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
    if (!temporary_.empty()) ::unlink(temporary_.c_str());
    temporary_.clear();
}

void StagedFile::Create(const std::string& target) {
    Discard();
    target_ = target;
    std::string name = FolderOf(target) + "/.morbanek-XXXXXX";
    const int fd = ::mkostemp(name.data(), O_CLOEXEC);
    if (fd < 0) ThrowErrno(errno, "cannot create the output file in \"" + FolderOf(target) + "\"");
    fd_ = fd;
    temporary_ = name;
    // mkostemp creates the file with mode 0600; a umask of 022 turns that into 0644 here.
    if (::fchmod(fd_, CreationMode()) != 0) {
        // Saved first, because close and unlink in Discard may change errno.
        const int err = errno;
        Discard();
        ThrowErrno(err, "cannot set the permissions of \"" + name + "\"");
    }
    buffer_.resize(kBufferSize);
    used_ = 0;
}

void StagedFile::Write(const std::uint8_t* data, std::size_t size) {
    if (fd_ < 0) ThrowErrno(EBADF, "writing \"" + target_ + "\"");
    // used_ never exceeds the buffer size, so the subtraction cannot wrap. With 262000 of 262144
    // bytes used, a write of 200 flushes first and then starts at 0.
    if (size > buffer_.size() - used_) {
        Flush();
        if (size >= buffer_.size()) {
            WriteAll(data, size);  // too large to gain anything from the buffer
            return;
        }
    }
    std::memcpy(buffer_.data() + used_, data, size);
    used_ += size;
}

void StagedFile::Flush() {
    WriteAll(buffer_.data(), used_);
    used_ = 0;
}

void StagedFile::WriteAll(const std::uint8_t* data, std::size_t size) {
    std::size_t done = 0;
    while (done < size) {
        const ssize_t n = ::write(fd_, data + done, size - done);
        if (n < 0) {
            // An interrupted call wrote nothing and is repeated; a short write only advances
            // `done`.
            if (errno == EINTR) continue;
            ThrowErrno(errno, "cannot write \"" + target_ + "\"");
        }
        done += static_cast<std::size_t>(n);
    }
}

void StagedFile::Commit() {
    try {
        Finish();
    } catch (...) {
        Discard();
        throw;
    }
    // Makes the rename itself durable; the file is already complete in place,
    // so a folder that cannot be flushed is no reason to report a failure.
    const int dir = ::open(FolderOf(target_).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir >= 0) {
        (void)::fsync(dir);
        ::close(dir);
    }
}

void StagedFile::Finish() {
    if (fd_ < 0) ThrowErrno(EBADF, "writing \"" + target_ + "\"");
    Flush();
    // Comes before the rename, so that a crash cannot leave the target's name on incomplete data.
    if (::fsync(fd_) != 0) ThrowErrno(errno, "cannot flush \"" + target_ + "\" to disk");
    const int fd = fd_;
    // Cleared before the close, so that Discard does not close the number again after a failure,
    // when another thread may already have it.
    fd_ = -1;
    if (::close(fd) != 0) ThrowErrno(errno, "cannot close \"" + target_ + "\"");
    if (::rename(temporary_.c_str(), target_.c_str()) != 0) ThrowErrno(errno, "cannot replace \"" + target_ + "\"");
    // The name is gone after the rename; clearing it keeps Discard from unlinking it.
    temporary_.clear();
}

}  // namespace morbanek
