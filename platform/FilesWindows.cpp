/*
 * Carries out the file operations on Win32 handles. Paths arrive as UTF-8 and reach the wide calls
 * through WideFromUtf8; a failure becomes an errno value through GetLastError and ErrnoOf, read
 * before a cleanup call can replace it. StatusOf, MayRead, OpenForReading and ResolvedPath all
 * open through OpenExisting, and only OpenForReading leaves the handle to the caller.
 */
#include <windows.h>

#include <algorithm>
#include <cerrno>
#include <random>

#include "platform/Files.h"
#include "platform/WideText.h"

namespace morbanek {

namespace {

// One ReadFile or WriteFile takes a DWORD count; larger ones go in turns.
constexpr std::size_t kMostAtOnce = std::size_t{1} << 30;

HANDLE Native(FileHandle file) { return reinterpret_cast<HANDLE>(file); }
// INVALID_HANDLE_VALUE is -1 as an integer, so a failed open comes out as kNoFile.
FileHandle Neutral(HANDLE handle) { return reinterpret_cast<FileHandle>(handle); }
// Call it straight after the failing call: a later system call may replace the thread's last
// error.
int LastError() { return ErrnoOf(::GetLastError()); }
int ErrnoUnless(BOOL ok) { return ok ? 0 : LastError(); }

int Fill(HANDLE handle, FileStatus& status) {
    const DWORD type = ::GetFileType(handle);
    // Consoles, NUL and pipes have no file information to ask for, so they are answered here. The
    // reset leaves size and identity at zero, so two of them compare as the same file.
    if (type == FILE_TYPE_CHAR || type == FILE_TYPE_PIPE) {
        status = {};
        status.kind = type == FILE_TYPE_CHAR ? FileKind::kCharacterDevice : FileKind::kFifo;
        status.permissions = 0666;
        return 0;
    }
    BY_HANDLE_FILE_INFORMATION info{};
    if (!::GetFileInformationByHandle(handle, &info)) return LastError();
    const bool folder = (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
    status.kind = folder ? FileKind::kFolder : FileKind::kRegular;
    // The folder test comes first, so a folder with the read-only attribute still gives 0777.
    status.permissions = folder ? 0777 : (info.dwFileAttributes & FILE_ATTRIBUTE_READONLY) != 0 ? 0444 : 0666;
    status.group = kNoGroup;
    // Joins two 32-bit halves: high 1 and low 5 give 4294967301. The widening must come before the
    // shift, which would otherwise lose the high half.
    status.size = (std::uint64_t{info.nFileSizeHigh} << 32) | info.nFileSizeLow;
    status.identity = {info.dwVolumeSerialNumber, (std::uint64_t{info.nFileIndexHigh} << 32) | info.nFileIndexLow};
    return 0;
}

// Opens what `path` names, a folder too, sharing it with every other user.
HANDLE OpenExisting(const std::string& path, DWORD access) {
    // CreateFileW opens a folder only with FILE_FLAG_BACKUP_SEMANTICS. The null security
    // attributes keep the handle from being inherited by child processes.
    return ::CreateFileW(WideFromUtf8(path).c_str(), access, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                         nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
}

}  // namespace

int StatusOf(const std::string& path, FileStatus& status) {
    // Asking for attributes alone lets the status of a file be read even where its data may not
    // be, or where another program holds it unshared.
    const HANDLE handle = OpenExisting(path, FILE_READ_ATTRIBUTES);
    if (handle == INVALID_HANDLE_VALUE) return LastError();
    const int err = Fill(handle, status);
    ::CloseHandle(handle);
    return err;
}

int StatusOf(FileHandle file, FileStatus& status) { return Fill(Native(file), status); }

bool MayRead(const std::string& path) {
    const HANDLE handle = OpenExisting(path, GENERIC_READ);
    if (handle == INVALID_HANDLE_VALUE) return false;
    ::CloseHandle(handle);
    return true;
}

int OpenForReading(const std::string& path, FileHandle& file) {
    const HANDLE handle = OpenExisting(path, GENERIC_READ);
    file = Neutral(handle);
    return handle == INVALID_HANDLE_VALUE ? LastError() : 0;
}

int ReadSome(FileHandle file, void* data, std::size_t size, std::size_t& got) {
    DWORD n = 0;
    got = 0;
    // The cut to kMostAtOnce must come before the cast: a size of 2^32 would become a DWORD of 0,
    // and the read would look like the end of the file.
    if (!::ReadFile(Native(file), data, static_cast<DWORD>(std::min(size, kMostAtOnce)), &n, nullptr)) {
        // The other end of a pipe closed: the end of what it gave.
        return ::GetLastError() == ERROR_BROKEN_PIPE ? 0 : LastError();
    }
    got = n;
    return 0;
}

int ReadAt(FileHandle file, void* data, std::size_t size, FileOffset offset, std::size_t& got) {
    OVERLAPPED at{};
    // The offset goes in as two halves: 0x100000005 gives Offset 5 and OffsetHigh 1. On a
    // synchronous handle the read also moves the current position, so a ReadSome after it needs a
    // SeekTo first.
    at.Offset = static_cast<DWORD>(static_cast<std::uint64_t>(offset) & 0xFFFFFFFFu);
    at.OffsetHigh = static_cast<DWORD>(static_cast<std::uint64_t>(offset) >> 32);
    DWORD n = 0;
    got = 0;
    if (!::ReadFile(Native(file), data, static_cast<DWORD>(std::min(size, kMostAtOnce)), &n, &at)) {
        // With an explicit offset, reading at or past the end fails with this error instead of
        // giving 0 bytes; it is turned back into success with got at 0.
        return ::GetLastError() == ERROR_HANDLE_EOF ? 0 : LastError();
    }
    got = n;
    return 0;
}

int SeekTo(FileHandle file, FileOffset offset) {
    LARGE_INTEGER to{};
    to.QuadPart = offset;
    return ErrnoUnless(::SetFilePointerEx(Native(file), to, nullptr, FILE_BEGIN));
}

int CreateUniqueFile(std::string& pattern, FileHandle& file) {
    static constexpr char kLetters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    constexpr std::size_t kX = 6;
    file = kNoFile;
    if (pattern.size() < kX || pattern.compare(pattern.size() - kX, kX, "XXXXXX") != 0) return EINVAL;
    std::random_device entropy;
    // CREATE_NEW makes the test for a free name and the creation one step, so two processes cannot
    // both get the same name. Only a name already taken leads to another try; any other error ends
    // the loop at once.
    for (int attempt = 0; attempt < 100; ++attempt) {
        for (std::size_t i = pattern.size() - kX; i < pattern.size(); ++i) {
            // sizeof counts the closing null, hence the -1: the index runs from 0 to 61.
            pattern[i] = kLetters[entropy() % (sizeof kLetters - 1)];
        }
        // Shared for deletion: the cleanup on Ctrl-C removes it while it is
        // open. Not inherited by child processes.
        const HANDLE handle = ::CreateFileW(WideFromUtf8(pattern).c_str(), GENERIC_READ | GENERIC_WRITE,
                                            FILE_SHARE_READ | FILE_SHARE_DELETE, nullptr, CREATE_NEW,
                                            FILE_ATTRIBUTE_NORMAL, nullptr);
        if (handle != INVALID_HANDLE_VALUE) {
            file = Neutral(handle);
            return 0;
        }
        const int err = LastError();
        if (err != EEXIST) return err;
    }
    return EEXIST;
}

int WriteSome(FileHandle file, const void* data, std::size_t size, std::size_t& written) {
    DWORD n = 0;
    written = 0;
    if (!::WriteFile(Native(file), data, static_cast<DWORD>(std::min(size, kMostAtOnce)), &n, nullptr)) {
        return LastError();
    }
    written = n;
    return 0;
}

int StartWriteBack(FileHandle, FileOffset, FileOffset) { return 0; }
int SyncFile(FileHandle file) { return ErrnoUnless(::FlushFileBuffers(Native(file))); }
int CloseFile(FileHandle file) { return ErrnoUnless(::CloseHandle(Native(file))); }
int SetPermissions(FileHandle, FileMode) { return 0; }
int SetGroup(FileHandle, FileGroup) { return 0; }
FileMode CreationPermissions() { return 0666; }

// Tries ReplaceFileW first and falls back to a move. Without MOVEFILE_COPY_ALLOWED the move fails
// across volumes rather than becoming a copy, which would not be one step.
int RenameOver(const std::string& from, const std::string& to) {
    const std::wstring source = WideFromUtf8(from), target = WideFromUtf8(to);
    // A replaced file keeps its own access, owner and attributes.
    if (::ReplaceFileW(target.c_str(), source.c_str(), nullptr, REPLACEFILE_IGNORE_MERGE_ERRORS, nullptr, nullptr)) {
        return 0;
    }
    // Saved now because MoveFileExW sets the last error again.
    const DWORD replaceError = ::GetLastError();
    // Nothing to replace (or a file system without ReplaceFileW): a move.
    if (::MoveFileExW(source.c_str(), target.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) return 0;
    const DWORD moveError = ::GetLastError();
    // With nothing at the target the first error only says so, and the move's error is the real
    // reason. Otherwise the first error tells more, such as a target held open by another program.
    return ErrnoOf(replaceError == ERROR_FILE_NOT_FOUND ? moveError : replaceError);
}

int RemoveFile(const std::string& path) { return ErrnoUnless(::DeleteFileW(WideFromUtf8(path).c_str())); }

int SyncFolder(const std::string&) { return 0; }

int ResolvedPath(const std::string& path, std::string& resolved) {
    const HANDLE handle = OpenExisting(path, FILE_READ_ATTRIBUTES);
    if (handle == INVALID_HANDLE_VALUE) return LastError();
    std::wstring name(MAX_PATH, L'\0');
    DWORD length = ::GetFinalPathNameByHandleW(handle, name.data(), static_cast<DWORD>(name.size()), 0);
    // A buffer that is too small gives the needed size with the closing null. For a path of 300
    // characters the first call returns 301, the buffer grows to 302 and the second call returns
    // 300.
    if (length >= name.size()) {
        name.resize(length + 1);
        length = ::GetFinalPathNameByHandleW(handle, name.data(), static_cast<DWORD>(name.size()), 0);
    }
    const int err = length == 0 || length >= name.size() ? LastError() : 0;
    ::CloseHandle(handle);
    if (err != 0) return err;
    name.resize(length);
    // The UNC form must be tested first, as it also starts with the shorter prefix:
    // \\?\UNC\server\share becomes \\server\share, and \\?\C:\x becomes C:\x.
    if (name.rfind(L"\\\\?\\UNC\\", 0) == 0) {
        name = L"\\\\" + name.substr(8);
    } else if (name.rfind(L"\\\\?\\", 0) == 0) {
        name = name.substr(4);
    }
    resolved = Utf8FromWide(name);
    return 0;
}

std::vector<std::string> FolderNames(const std::string& folder) {
    std::vector<std::string> names;
    std::wstring pattern = WideFromUtf8(folder.empty() ? "." : folder);
    // "sub" becomes "sub\*". "C:" gets no separator, since "C:*" lists the drive's current folder
    // and "C:\*" would list its root.
    if (pattern.back() != L'\\' && pattern.back() != L'/' && pattern.back() != L':') pattern += L'\\';
    pattern += L'*';
    WIN32_FIND_DATAW found{};
    const HANDLE search = ::FindFirstFileW(pattern.c_str(), &found);
    if (search == INVALID_HANDLE_VALUE) return names;
    // FindFirstFileW has already filled in the first entry, so it is handled before asking for the
    // next.
    do {
        const std::wstring_view name = found.cFileName;
        if (name != L"." && name != L"..") names.push_back(Utf8FromWide(name));
    } while (::FindNextFileW(search, &found));
    ::FindClose(search);
    return names;
}

}  // namespace morbanek
