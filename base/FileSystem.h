// The few file-system calls that writing a staged output makes, behind an
// interface, so that tests can make any one of them fail the way a real
// disk does (EIO on fsync, ENOSPC on close, EXDEV on rename) and check that
// nothing is lost. Every call returns 0 or the errno of its failure. The
// system's own are the platform layer's (platform/Files.h), in its types.
#pragma once

#include <cstddef>
#include <string>

#include "platform/Files.h"

namespace morbanek {

class FileSystem {
public:
    virtual ~FileSystem() = default;

    // mkostemp(3) with O_CLOEXEC: replaces the XXXXXX at the end of
    // `pattern` and sets `fd` to the new file, opened for writing.
    [[nodiscard]] virtual int CreateUnique(std::string& pattern, FileHandle& fd) = 0;
    // One write(2) of up to `size` bytes; `written` says how many went.
    [[nodiscard]] virtual int Write(FileHandle fd, const void* data, std::size_t size, std::size_t& written) = 0;
    // Starts writing the given range of the file out to the disk without
    // waiting (sync_file_range), so that the final fsync has less to do.
    // Optional: the default does nothing.
    [[nodiscard]] virtual int StartWriteBack(FileHandle fd, FileOffset offset, FileOffset length);
    [[nodiscard]] virtual int Sync(FileHandle fd) = 0;           // fsync(2)
    [[nodiscard]] virtual int Close(FileHandle fd) = 0;          // close(2)
    [[nodiscard]] virtual int SetMode(FileHandle fd, FileMode mode) = 0;     // fchmod(2)
    [[nodiscard]] virtual int SetGroup(FileHandle fd, FileGroup group) = 0;  // fchown(2) of the group only
    [[nodiscard]] virtual int Status(const std::string& path, FileStatus& st) = 0;  // stat(2)
    // rename(2); on Windows it replaces an existing file too.
    [[nodiscard]] virtual int Rename(const std::string& from, const std::string& to) = 0;
    [[nodiscard]] virtual int Unlink(const std::string& path) = 0;  // unlink(2)
    // Opens the folder and fsyncs it, so that a rename in it is on disk.
    [[nodiscard]] virtual int SyncFolder(const std::string& path) = 0;
};

// The system's own calls. Stateless, so one instance serves every thread.
[[nodiscard]] FileSystem& SystemFileSystem();

}  // namespace morbanek
