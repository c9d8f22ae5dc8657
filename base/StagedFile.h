// An output file that appears at its path only when it is complete: bytes go
// to a new temporary file in the same folder, which Commit flushes to disk
// and renames over the target. Until then an existing file at the target
// stays as it was; an output that is never committed leaves nothing behind,
// also when SIGINT, SIGTERM or SIGHUP (or Windows' console events) end the
// program (see SignalCleanup.h).
// Only SIGKILL or a power cut can leave the temporary file, which is named
// after its target (".manual.xlf.Ab12Cd" for "manual.xlf") to say whose it is.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "base/FileSystem.h"
#include "base/OutputRules.h"

namespace morbanek {

class StagedFile {
public:
    // `fs` carries out every file-system call and must outlive the file.
    explicit StagedFile(FileSystem& fs = SystemFileSystem()) : fs_(fs) {}
    StagedFile(const StagedFile&) = delete;
    StagedFile& operator=(const StagedFile&) = delete;
    // Removes the temporary file of an output that was not committed.
    ~StagedFile();

    // Creates the temporary file for `target` (a path as the system names
    // it) in the target's folder. When a regular file exists at `target`,
    // the new one takes its permission bits (but none outside
    // `access.allowed` when `access.limitsReplaced`) and its group;
    // otherwise it gets the bits a plain create would give, but none
    // outside `access.allowed`, in `access.group`. Group bits are for that
    // group only: a file the process cannot put in it gets none. Throws
    // std::system_error when it cannot create the file, with EISDIR when
    // `target` is a folder, and std::runtime_error, before creating
    // anything, when something else that is not a regular file (a device,
    // a FIFO, a socket) is at `target`, which is never replaced.
    void Create(const std::string& target, const OutputAccess& access = {});

    // Appends bytes at the current position (buffered). Throws
    // std::system_error, with EBADF when no Create came since the last Commit.
    void Write(const std::uint8_t* data, std::size_t size);

    // Writes what is buffered, flushes the file to disk, closes it, runs
    // `beforeRename` (which may throw to stop here) and puts the file in
    // place of the target, unless something other than a regular file has
    // come to stand there (std::runtime_error). Throws std::system_error or
    // what `beforeRename` threw; the temporary file is then removed and the
    // target left as it was.
    // Without a Create since the last Commit, std::system_error with EBADF.
    void Commit(const std::function<void()>& beforeRename = {});

    [[nodiscard]] const std::string& TemporaryPath() const { return temporary_; }

private:
    void Flush();
    void WriteAll(const std::uint8_t* data, std::size_t size);
    void Finish(const std::function<void()>& beforeRename);
    void Discard() noexcept;

    FileSystem& fs_;
    FileHandle fd_ = kNoFile;
    int cleanupSlot_ = -1;
    std::string target_;
    std::string temporary_;
    std::unique_ptr<std::uint8_t[]> buffer_;
    std::size_t used_ = 0;
    FileOffset flushed_ = 0;       // bytes handed to the system so far
    FileOffset writtenBack_ = 0;   // of those, bytes already sent on to the disk
};

}  // namespace morbanek
