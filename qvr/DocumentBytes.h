// The bytes of one document, read whole into memory.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>

#include "platform/Files.h"

namespace morbanek {

// A large document goes into memory mapped for it at once, in huge pages
// where the system has them: taking the pages one fault at a time would
// cost about as much as the whole conversion's reading.
class DocumentBytes {
public:
    DocumentBytes() = default;
    DocumentBytes(const DocumentBytes&) = delete;
    DocumentBytes& operator=(const DocumentBytes&) = delete;
    ~DocumentBytes() { Release(); }

    [[nodiscard]] const std::uint8_t* data() const { return data_; }
    [[nodiscard]] std::uint8_t* data() { return data_; }
    [[nodiscard]] std::size_t size() const { return size_; }
    [[nodiscard]] std::size_t capacity() const { return capacity_; }

    // Room for `capacity` bytes, keeping the first size() of them. Throws
    // std::bad_alloc when there is no memory for them.
    void Reserve(std::size_t capacity);
    // The first `size` bytes count; at most capacity().
    void SetSize(std::size_t size) { size_ = size; }

    // Reads a large file's first `size` bytes on several threads, each its
    // own part, making the memory ready as it goes; a small file is left to
    // the caller's plain reading. Returns 0, or the errno of a failed read.
    // A file that shrank meanwhile leaves size() where its bytes stop. Each
    // thread looks at `cancel` (when given) before every 8 MiB it takes on,
    // and once it is true the call returns ECANCELED when every thread has
    // stopped; what size() then says is not to be used.
    [[nodiscard]] int ReadInPieces(FileHandle fd, std::size_t size, const std::atomic<bool>* cancel = nullptr);

    // Frees the bytes; size() and capacity() become 0.
    void Release();

private:
    static constexpr std::size_t kMapFrom = std::size_t{1} << 20;
    std::uint8_t* data_ = nullptr;
    std::size_t size_ = 0;
    std::size_t capacity_ = 0;
    bool mapped_ = false;
};

}  // namespace morbanek
