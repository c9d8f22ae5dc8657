/*
 * Carries out the file operations by system calls, giving 0 or an errno value as the result and
 * data through reference parameters. Each failure takes errno before another call can change it.
 * Reads and writes repeat after EINTR but may move fewer bytes than asked, so callers loop. Both
 * forms of StatusOf share Fill. A descriptor from OpenForReading or CreateUniqueFile is the
 * caller's to end with CloseFile.
 */
#include <dirent.h>
#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <type_traits>

#include "platform/Files.h"

namespace morbanek {

// The neutral types are the system's own here, so that nothing converts.
static_assert(std::is_same_v<FileOffset, off_t>);
static_assert(std::is_same_v<FileMode, mode_t>);
static_assert(std::is_same_v<FileGroup, gid_t>);

namespace {

// Fits calls that give 0 for success; lseek returns the new position, so SeekTo tests for a
// negative result instead.
int ErrnoOf(int result) { return result == 0 ? 0 : errno; }

FileKind KindOf(mode_t mode) {
    if (S_ISREG(mode)) return FileKind::kRegular;
    if (S_ISDIR(mode)) return FileKind::kFolder;
    if (S_ISFIFO(mode)) return FileKind::kFifo;
    if (S_ISCHR(mode)) return FileKind::kCharacterDevice;
    if (S_ISBLK(mode)) return FileKind::kBlockDevice;
    if (S_ISSOCK(mode)) return FileKind::kSocket;
    return FileKind::kOther;
}

void Fill(const struct stat& st, FileStatus& status) {
    status.kind = KindOf(st.st_mode);
    // Strips the file type bits that KindOf has read: a regular file's 0100644 becomes 0644.
    status.permissions = st.st_mode & 07777;
    status.group = st.st_gid;
    status.size = static_cast<std::uint64_t>(st.st_size);
    status.identity = {static_cast<std::uint64_t>(st.st_dev), static_cast<std::uint64_t>(st.st_ino)};
}

}  // namespace

int StatusOf(const std::string& path, FileStatus& status) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) return errno;
    Fill(st, status);
    return 0;
}

int StatusOf(FileHandle file, FileStatus& status) {
    struct stat st {};
    if (::fstat(file, &st) != 0) return errno;
    Fill(st, status);
    return 0;
}

bool MayRead(const std::string& path) { return ::access(path.c_str(), R_OK) == 0; }

int OpenForReading(const std::string& path, FileHandle& file) {
    // O_NONBLOCK lets a FIFO with no writer open at once. It stays set on the descriptor, so
    // ReadSome returns EAGAIN while a FIFO has a writer but no data.
    file = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    return file < 0 ? errno : 0;
}

int ReadSome(FileHandle file, void* data, std::size_t size, std::size_t& got) {
    for (;;) {
        const ssize_t n = ::read(file, data, size);
        if (n >= 0) {
            got = static_cast<std::size_t>(n);
            return 0;
        }
        if (errno != EINTR) return errno;
    }
}

int ReadAt(FileHandle file, void* data, std::size_t size, FileOffset offset, std::size_t& got) {
    for (;;) {
        const ssize_t n = ::pread(file, data, size, offset);
        if (n >= 0) {
            got = static_cast<std::size_t>(n);
            return 0;
        }
        if (errno != EINTR) return errno;
    }
}

int SeekTo(FileHandle file, FileOffset offset) { return ::lseek(file, offset, SEEK_SET) < 0 ? errno : 0; }

int CreateUniqueFile(std::string& pattern, FileHandle& file) {
    // mkostemp writes the chosen name into the string's own buffer, so pattern names the new file
    // afterwards. The file starts open to its owner alone, until SetPermissions.
    file = ::mkostemp(pattern.data(), O_CLOEXEC);
    return file < 0 ? errno : 0;
}

int WriteSome(FileHandle file, const void* data, std::size_t size, std::size_t& written) {
    for (;;) {
        const ssize_t n = ::write(file, data, size);
        if (n >= 0) {
            written = static_cast<std::size_t>(n);
            return 0;
        }
        // EINTR comes only when nothing was written, so repeating the call duplicates no bytes.
        if (errno != EINTR) return errno;
    }
}

int StartWriteBack(FileHandle file, FileOffset offset, FileOffset length) {
    // Starts data pages only and makes nothing durable: SyncFile is still needed for that. A
    // length of 0 reaches to the end of the file.
    return ErrnoOf(::sync_file_range(file, offset, length, SYNC_FILE_RANGE_WRITE));
}

int SyncFile(FileHandle file) { return ErrnoOf(::fsync(file)); }
// Not repeated on EINTR: Linux has already released the descriptor by then, and a second close
// could hit one another thread has just been given.
int CloseFile(FileHandle file) { return ErrnoOf(::close(file)); }
int SetPermissions(FileHandle file, FileMode permissions) { return ErrnoOf(::fchmod(file, permissions)); }
// An owner of -1 leaves the owner as it is; kNoGroup does the same for the group.
int SetGroup(FileHandle file, FileGroup group) { return ErrnoOf(::fchown(file, static_cast<uid_t>(-1), group)); }

// /proc avoids setting the umask to read it, which would race with other
// threads.
FileMode CreationPermissions() {
    std::ifstream status("/proc/self/status");
    std::string key;
    while (status >> key) {
        if (key == "Umask:") {
            unsigned mask = 0;
            // The mask is printed in octal: 0027 gives 0666 & ~0027 = 0640.
            if (status >> std::oct >> mask) return static_cast<mode_t>(0666 & ~mask);
            break;
        }
        status.ignore(4096, '\n');
    }
    const mode_t mask = ::umask(022);
    ::umask(mask);
    return static_cast<mode_t>(0666 & ~mask);
}

int RenameOver(const std::string& from, const std::string& to) { return ErrnoOf(::rename(from.c_str(), to.c_str())); }
int RemoveFile(const std::string& path) { return ErrnoOf(::unlink(path.c_str())); }

int SyncFolder(const std::string& path) {
    const int dir = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir < 0) return errno;
    // Kept before close, which may set errno itself.
    const int err = ErrnoOf(::fsync(dir));
    ::close(dir);
    return err;
}

int ResolvedPath(const std::string& path, std::string& resolved) {
    const std::unique_ptr<char, void (*)(void*)> real(::realpath(path.c_str(), nullptr), std::free);
    if (!real) return errno;
    resolved = real.get();
    return 0;
}

std::vector<std::string> FolderNames(const std::string& folder) {
    std::vector<std::string> names;
    const std::unique_ptr<DIR, int (*)(DIR*)> dir(::opendir(folder.empty() ? "." : folder.c_str()), ::closedir);
    if (!dir) return names;
    while (const dirent* entry = ::readdir(dir.get())) {
        const std::string name = entry->d_name;
        if (name != "." && name != "..") names.push_back(name);
    }
    return names;
}

}  // namespace morbanek
