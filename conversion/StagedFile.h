// An output file that appears at its path only when it is complete: bytes go
// to a new temporary file in the same folder, which Commit flushes to disk
// and renames over the target. Until then an existing file at the target
// stays as it was; an output that is never committed leaves nothing behind.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace morbanek {

class StagedFile {
public:
    StagedFile() = default;
    StagedFile(const StagedFile&) = delete;
    StagedFile& operator=(const StagedFile&) = delete;
    // Removes the temporary file of an output that was not committed.
    ~StagedFile();

    // Creates the temporary file for `target` (a UTF-8 path), under a name
    // no other file has. Throws std::system_error when it cannot.
    void Create(const std::string& target);

    // Appends bytes at the current position (buffered). Throws std::system_error.
    void Write(const std::uint8_t* data, std::size_t size);

    // Writes what is buffered, flushes the file to disk, closes it and puts it
    // in place of the target. Throws std::system_error; the temporary file is
    // then removed and the target left as it was.
    void Commit();

    [[nodiscard]] const std::string& TemporaryPath() const { return temporary_; }

private:
    void Flush();
    void WriteAll(const std::uint8_t* data, std::size_t size);
    void Finish();
    void Discard() noexcept;

    int fd_ = -1;
    std::string target_;
    std::string temporary_;
    std::vector<std::uint8_t> buffer_;
    std::size_t used_ = 0;
};

}  // namespace morbanek
