// The segment index of an open QVR document.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <memory>
#include <vector>

namespace morbanek {

// Where each segment block starts (in units past the byte order mark) and
// its first line's number, in chunks, so that a large document's index
// never needs a copy of itself to grow. Within a chunk both are 32-bit
// distances from the chunk's first entry, 8 bytes a segment; a chunk whose
// blocks span 4 GiB or more (a line end is at least one unit, so its lines
// cannot span more) keeps its entries in full. Add takes entries in
// ascending order of both; Begin and Line take an i below size() and do not
// check it: the reader's own indexes are the only ones.
class BlockIndex {
public:
    void Clear() { chunks_.clear(), size_ = 0; }
    [[nodiscard]] std::size_t size() const { return size_; }
    void Add(std::size_t begin, std::size_t line) {
        const std::size_t j = size_ % kChunk;
        if (j == 0) chunks_.push_back(std::make_unique<Chunk>(begin, line));
        Chunk& chunk = *chunks_.back();
        if (!chunk.wide && begin - chunk.firstBegin > kMostNarrow) chunk.Widen(j);
        if (chunk.wide) {
            chunk.wide->begin[j] = begin;
            chunk.wide->line[j] = line;
        } else {
            chunk.begin[j] = static_cast<std::uint32_t>(begin - chunk.firstBegin);
            chunk.line[j] = static_cast<std::uint32_t>(line - chunk.firstLine);
        }
        ++size_;
    }
    [[nodiscard]] std::size_t Begin(std::size_t i) const {
        const Chunk& chunk = *chunks_[i / kChunk];
        return chunk.wide ? chunk.wide->begin[i % kChunk] : chunk.firstBegin + chunk.begin[i % kChunk];
    }
    [[nodiscard]] std::size_t Line(std::size_t i) const {
        const Chunk& chunk = *chunks_[i / kChunk];
        return chunk.wide ? chunk.wide->line[i % kChunk] : chunk.firstLine + chunk.line[i % kChunk];
    }

private:
    static constexpr std::size_t kChunk = 4096;
    static constexpr std::size_t kMostNarrow = std::numeric_limits<std::uint32_t>::max();
    struct Wide {
        std::array<std::size_t, kChunk> begin;
        std::array<std::size_t, kChunk> line;
    };
    struct Chunk {
        Chunk(std::size_t b, std::size_t l) : firstBegin(b), firstLine(l) {}
        // Moves the first `count` entries to full width.
        void Widen(std::size_t count) {
            wide = std::make_unique<Wide>();
            for (std::size_t k = 0; k < count; ++k) {
                wide->begin[k] = firstBegin + begin[k];
                wide->line[k] = firstLine + line[k];
            }
        }
        std::size_t firstBegin, firstLine;
        std::array<std::uint32_t, kChunk> begin;
        std::array<std::uint32_t, kChunk> line;
        std::unique_ptr<Wide> wide;
    };
    std::vector<std::unique_ptr<Chunk>> chunks_;
    std::size_t size_ = 0;
};

}  // namespace morbanek
