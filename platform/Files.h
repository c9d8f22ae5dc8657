// Files in neutral types: what the output and the readers ask of the file
// system, with the same meaning on POSIX and on Windows. A path is a system
// path as the rest of the program holds it (std::string: the bytes of the
// name on POSIX, UTF-8 on Windows, where every call takes it to UTF-16).
// Every call returns 0 or an errno value (EISDIR, ENOENT, EACCES, EEXIST,
// ENOSPC, EXDEV, ...; on Windows the nearest one for the system's error),
// never throws, and may be made from any thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace morbanek {

#ifdef _WIN32
using FileHandle = std::intptr_t;  // a HANDLE
#else
using FileHandle = int;  // a descriptor
#endif
inline constexpr FileHandle kNoFile = -1;  // no file open (INVALID_HANDLE_VALUE on Windows)
using FileOffset = std::int64_t;
using FileMode = std::uint32_t;   // permission bits, as chmod(2) takes them
using FileGroup = std::uint32_t;  // a group id
inline constexpr FileGroup kNoGroup = static_cast<FileGroup>(-1);

enum class FileKind { kRegular, kFolder, kFifo, kCharacterDevice, kBlockDevice, kSocket, kOther };

// What tells one file from every other on the machine while both exist:
// device and inode on POSIX, the volume's serial number and the file index
// on Windows.
struct FileIdentity {
    std::uint64_t device = 0;
    std::uint64_t index = 0;
    friend bool operator==(const FileIdentity&, const FileIdentity&) = default;
};

struct FileStatus {
    FileKind kind = FileKind::kOther;
    // The permission bits (07777 of st_mode). Windows has none: 0666, or
    // 0444 for a read-only file, 0777 for a folder.
    FileMode permissions = 0;
    FileGroup group = kNoGroup;  // kNoGroup on Windows
    std::uint64_t size = 0;
    FileIdentity identity;
};

// stat(2), through links.
[[nodiscard]] int StatusOf(const std::string& path, FileStatus& status);
// fstat(2) of an open file.
[[nodiscard]] int StatusOf(FileHandle file, FileStatus& status);

// True when this process may read `path` (access(2) with R_OK; on Windows
// an open for reading that succeeds).
[[nodiscard]] bool MayRead(const std::string& path);

// Opens a file for reading, never blocking on a FIFO and never handed on to
// a child process. A folder opens too (so that the caller can say EISDIR,
// on Windows as on POSIX); look at StatusOf before reading.
[[nodiscard]] int OpenForReading(const std::string& path, FileHandle& file);
// Reads up to `size` bytes at the current position; `got` is 0 at the end.
// Retries an interrupted read; a count past what one system call takes is
// cut to it, so a caller loops.
[[nodiscard]] int ReadSome(FileHandle file, void* data, std::size_t size, std::size_t& got);
// The same at `offset`, for several threads on one file at once.
[[nodiscard]] int ReadAt(FileHandle file, void* data, std::size_t size, FileOffset offset, std::size_t& got);
// Sets the current position to `offset` from the start.
[[nodiscard]] int SeekTo(FileHandle file, FileOffset offset);

// Creates a new file for writing, replacing the XXXXXX at the end of
// `pattern` by characters that make it a name no file has: mkostemp(3) with
// O_CLOEXEC; on Windows CREATE_NEW, shared for deletion, so that a cleanup
// can remove it while it is open.
[[nodiscard]] int CreateUniqueFile(std::string& pattern, FileHandle& file);
// One write of up to `size` bytes; `written` says how many went.
[[nodiscard]] int WriteSome(FileHandle file, const void* data, std::size_t size, std::size_t& written);
// Starts writing a range out to the disk without waiting (sync_file_range);
// nothing where the system has no such call.
[[nodiscard]] int StartWriteBack(FileHandle file, FileOffset offset, FileOffset length);
[[nodiscard]] int SyncFile(FileHandle file);  // fsync(2), FlushFileBuffers
[[nodiscard]] int CloseFile(FileHandle file);
// fchmod(2) and fchown(2) of the group only. On Windows a new file has the
// access its folder passes on, so both do nothing there.
[[nodiscard]] int SetPermissions(FileHandle file, FileMode permissions);
[[nodiscard]] int SetGroup(FileHandle file, FileGroup group);
// The permission bits a plain create gives under the process's umask
// (0666 on Windows); never changes the umask, which other threads share.
[[nodiscard]] FileMode CreationPermissions();

// Puts `from` in place of `to` in one step: rename(2); on Windows
// ReplaceFileW, which keeps the replaced file's own access and attributes,
// or MoveFileExW with write-through where nothing is at `to`.
[[nodiscard]] int RenameOver(const std::string& from, const std::string& to);
[[nodiscard]] int RemoveFile(const std::string& path);  // unlink(2), DeleteFileW
// Makes a rename in the folder durable: fsync(2) of the folder; nothing on
// Windows, where the rename is written through.
[[nodiscard]] int SyncFolder(const std::string& path);
// The absolute path of what `path` names, with every link, "." and ".."
// resolved (realpath(3); GetFinalPathNameByHandleW on Windows, without its
// "\\?\" prefix).
[[nodiscard]] int ResolvedPath(const std::string& path, std::string& resolved);
// The names in a folder ("." for ""), without "." and ".."; an empty list
// when it cannot be read.
[[nodiscard]] std::vector<std::string> FolderNames(const std::string& folder);

}  // namespace morbanek
