#include "base/StagedFile.h"

#include <cerrno>
#include <cstring>
#include <stdexcept>
#include <system_error>

#include "base/ReportLines.h"
#include "base/SignalCleanup.h"
#include "platform/PathSyntax.h"
#include "text/MessageText.h"
#include "text/Unicode.h"

namespace morbanek {

namespace {

constexpr std::size_t kBufferSize = 1 << 18;
// Sending written data on to the disk in pieces of this size keeps the
// final fsync short without waiting on the disk while writing.
constexpr FileOffset kWriteBackPiece = FileOffset{4} << 20;
// The page cache holds a file in folios of up to 2 MiB, at offsets that are
// multiples of their size.
constexpr FileOffset kLargestFolio = FileOffset{2} << 20;
// The longest file name most file systems take.
constexpr std::size_t kNameMax = 255;

std::string Quoted(const std::string& systemPath) { return ToUtf8(QuotedPath(PathFromSystem(systemPath))); }

[[noreturn]] void ThrowErrno(int err, const std::string& what) {
    throw std::system_error(err, std::generic_category(), what);
}

std::string FolderOf(const std::string& path) { return FolderPart(path); }

std::string NameOf(const std::string& path) { return path.substr(NameStart(std::string_view(path))); }

// "<folder>/.<name>.XXXXXX", the name cut so that the whole stays a name
// the file system takes.
std::string TemporaryPattern(const std::string& target) {
    constexpr std::size_t kAround = 1 + 1 + 6;  // ".", "." and "XXXXXX"
    std::string name = NameOf(target);
    if (name.size() > kNameMax - kAround) name.resize(kNameMax - kAround);
    const std::string folder = target.substr(0, NameStart(std::string_view(target)));
    return folder + "." + name + ".XXXXXX";
}

}  // namespace

StagedFile::~StagedFile() { Discard(); }

void StagedFile::Discard() noexcept {
    if (fd_ != kNoFile) (void)fs_.Close(fd_);
    fd_ = kNoFile;
    if (!temporary_.empty()) (void)fs_.Unlink(temporary_);
    UnregisterTemporaryFile(cleanupSlot_);
    cleanupSlot_ = -1;
    temporary_.clear();
}

void StagedFile::Create(const std::string& target, const OutputAccess& access) {
    Discard();
    target_ = target;
    FileStatus old;
    const bool exists = fs_.Status(target, old) == 0;
    // Renaming over a device or a FIFO would put a file in its place (as
    // root, /dev/null itself); a folder would only fail at the rename, after
    // all the writing.
    if (exists && old.kind == FileKind::kFolder) ThrowErrno(EISDIR, "cannot replace " + Quoted(target));
    if (const char16_t* kind = exists ? IrreplaceableKind(old.kind) : nullptr) {
        throw std::runtime_error(ToUtf8(IrreplaceableOutputReason(target, kind)));
    }
    const bool replacing = exists;  // a regular file, after the checks above

    temporary_ = TemporaryPattern(target);
    FileHandle fd = kNoFile;
    int err = 0;
    {
        const RegisteringTemporaryFile registering;
        err = fs_.CreateUnique(temporary_, fd);
        if (err == 0) cleanupSlot_ = RegisterTemporaryFile(temporary_.c_str());
    }
    if (err != 0) {
        temporary_.clear();
        ThrowErrno(err, "cannot create the output file in " + Quoted(FolderOf(target)));
    }
    fd_ = fd;

    FileMode mode = replacing ? (old.permissions & 0777) : (CreationPermissions() & access.allowed);
    if (replacing && access.limitsReplaced) mode &= access.allowed;
    // The group first: changing it may clear bits that the mode then sets.
    // Only the owner's group memberships allow it, so a failure is no error;
    // but the group bits were meant for that group, and a file left in the
    // user's own group (which may not read the document) gets none.
    const FileGroup group = replacing && !access.limitsReplaced ? old.group : access.group;
    if (group != OutputAccess::kAnyGroup && (replacing || (mode & 0070) != 0) && fs_.SetGroup(fd_, group) != 0) {
        mode &= static_cast<FileMode>(~0070);
    }
    if (const int modeErr = fs_.SetMode(fd_, mode); modeErr != 0) {
        const std::string shown = Quoted(temporary_);
        Discard();
        ThrowErrno(modeErr, "cannot set the permissions of " + shown);
    }
    // Not filled with zeros: every byte is written before it is used.
    if (!buffer_) buffer_.reset(new std::uint8_t[kBufferSize]);
    used_ = 0;
    flushed_ = 0;
    writtenBack_ = 0;
}

void StagedFile::Write(const std::uint8_t* data, std::size_t size) {
    if (fd_ == kNoFile) ThrowErrno(EBADF, "writing " + Quoted(target_));
    if (size > kBufferSize - used_) {
        Flush();
        if (size >= kBufferSize) {
            WriteAll(data, size);  // too large to gain anything from the buffer
            return;
        }
    }
    std::memcpy(buffer_.get() + used_, data, size);
    used_ += size;
}

void StagedFile::Flush() {
    WriteAll(buffer_.get(), used_);
    used_ = 0;
}

void StagedFile::WriteAll(const std::uint8_t* data, std::size_t size) {
    std::size_t done = 0;
    while (done < size) {
        std::size_t written = 0;
        if (const int err = fs_.Write(fd_, data + done, size - done, written); err != 0) {
            ThrowErrno(err, "cannot write " + Quoted(target_));
        }
        // A write that takes nothing would repeat for ever; a full disk
        // says so with an error instead.
        if (written == 0) ThrowErrno(EIO, "cannot write " + Quoted(target_));
        done += written;
    }
    flushed_ += static_cast<FileOffset>(size);
    // Up to a boundary of the largest folio only: a write into a page that is
    // being written back waits for it, and the last page is still filling.
    const FileOffset settled = flushed_ & ~(kLargestFolio - 1);
    if (settled - writtenBack_ >= kWriteBackPiece) {
        // Only a hint to the system: a failure shows again in fsync.
        (void)fs_.StartWriteBack(fd_, writtenBack_, settled - writtenBack_);
        writtenBack_ = settled;
    }
}

void StagedFile::Commit(const std::function<void()>& beforeRename) {
    try {
        Finish(beforeRename);
    } catch (...) {
        Discard();
        throw;
    }
    UnregisterTemporaryFile(cleanupSlot_);
    cleanupSlot_ = -1;
    temporary_.clear();
    // Makes the rename itself durable; the file is already complete in place,
    // so a folder that cannot be flushed is no reason to report a failure.
    (void)fs_.SyncFolder(FolderOf(target_));
}

void StagedFile::Finish(const std::function<void()>& beforeRename) {
    if (fd_ == kNoFile) ThrowErrno(EBADF, "writing " + Quoted(target_));
    Flush();
    if (const int err = fs_.Sync(fd_); err != 0) ThrowErrno(err, "cannot flush " + Quoted(target_) + " to disk");
    const FileHandle fd = fd_;
    fd_ = kNoFile;
    if (const int err = fs_.Close(fd); err != 0) ThrowErrno(err, "cannot close " + Quoted(target_));
    if (beforeRename) beforeRename();
    FileStatus now;
    if (const char16_t* kind = fs_.Status(target_, now) == 0 ? IrreplaceableKind(now.kind) : nullptr) {
        throw std::runtime_error(ToUtf8(IrreplaceableOutputReason(target_, kind)) + "; nothing was replaced");
    }
    if (const int err = fs_.Rename(temporary_, target_); err != 0) ThrowErrno(err, "cannot replace " + Quoted(target_));
}

}  // namespace morbanek
