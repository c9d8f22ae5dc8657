// The segment index of an open QVR document.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

namespace morbanek {

// Where each segment block starts (in units past the byte order mark) and
// its first line's number: 16 bytes a segment, in chunks, so that a large
// document's index never needs a copy of itself to grow. Begin and Line
// take an i below size() and do not check it: the reader's own indexes are
// the only ones.
class BlockIndex {
public:
    void Clear() { chunks_.clear(), size_ = 0; }
    [[nodiscard]] std::size_t size() const { return size_; }
    void Add(std::size_t begin, std::size_t line) {
        if (size_ % kChunk == 0) chunks_.push_back(std::make_unique<Chunk>());
        Chunk& chunk = *chunks_.back();
        chunk.begin[size_ % kChunk] = begin;
        chunk.line[size_ % kChunk] = line;
        ++size_;
    }
    [[nodiscard]] std::size_t Begin(std::size_t i) const { return chunks_[i / kChunk]->begin[i % kChunk]; }
    [[nodiscard]] std::size_t Line(std::size_t i) const { return chunks_[i / kChunk]->line[i % kChunk]; }

private:
    static constexpr std::size_t kChunk = 4096;
    struct Chunk {
        std::array<std::uint64_t, kChunk> begin;
        std::array<std::uint64_t, kChunk> line;
    };
    std::vector<std::unique_ptr<Chunk>> chunks_;
    std::size_t size_ = 0;
};

}  // namespace morbanek
