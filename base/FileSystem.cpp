/*
 * Connects the FileSystem interface to the platform layer's free functions. Each override of the
 * concrete class forwards its arguments and hands back the platform call's result untouched, so
 * callers holding a FileSystem reference see that layer's error numbers directly.
 */
#include "base/FileSystem.h"

namespace morbanek {

namespace {

class PlatformFileSystem final : public FileSystem {
public:
    int CreateUnique(std::string& pattern, FileHandle& fd) override { return CreateUniqueFile(pattern, fd); }
    int Write(FileHandle fd, const void* data, std::size_t size, std::size_t& written) override {
        return WriteSome(fd, data, size, written);
    }
    int StartWriteBack(FileHandle fd, FileOffset offset, FileOffset length) override {
        // The qualification matters: unqualified, the name would find this member first and the
        // call would recurse without end.
        return morbanek::StartWriteBack(fd, offset, length);
    }
    int Sync(FileHandle fd) override { return SyncFile(fd); }
    int Close(FileHandle fd) override { return CloseFile(fd); }
    int SetMode(FileHandle fd, FileMode mode) override { return SetPermissions(fd, mode); }
    int SetGroup(FileHandle fd, FileGroup group) override { return morbanek::SetGroup(fd, group); }
    int Status(const std::string& path, FileStatus& st) override { return StatusOf(path, st); }
    int Rename(const std::string& from, const std::string& to) override { return RenameOver(from, to); }
    int Unlink(const std::string& path) override { return RemoveFile(path); }
    int SyncFolder(const std::string& path) override { return morbanek::SyncFolder(path); }
};

}  // namespace

// Reports success, so a derived class that has no early write-back need not override it.
int FileSystem::StartWriteBack(FileHandle, FileOffset, FileOffset) { return 0; }

FileSystem& SystemFileSystem() {
    // Built on the first call; the language makes that initialization happen once even when
    // several threads arrive together.
    static PlatformFileSystem system;
    return system;
}

}  // namespace morbanek
