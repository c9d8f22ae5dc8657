// The segment index of an open QVR document.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <vector>

namespace morbanek {

// Where segment blocks start (in units past the byte order mark) and their
// first lines' numbers, kept for every kEvery-th block only: 8 bytes for
// kEvery blocks, so that a document of ten million short segments keeps
// 5 MB here rather than 80. The reader finds a block in between by walking
// the lines from the kept one before it (see QvrDocumentReader::BlockAt).
// The blocks come in runs; within a run both are 32-bit distances from the
// run's base, and a block 4 GiB or more past it starts a new run (a line end
// is at least one unit, so its lines cannot be further apart).
class BlockIndex {
public:
    static constexpr std::size_t kEvery = 16;

    // Where to start walking to a block: a kept block, and how many blocks
    // on the one sought is.
    struct Kept {
        std::size_t begin = 0;
        std::size_t line = 0;
        std::size_t walk = 0;
    };

    // Blocks in ascending order of both begin and line.
    class Run {
    public:
        Run() = default;
        Run(std::size_t base, std::size_t baseLine) : base_(base), baseLine_(baseLine) {}
        // False, adding nothing, for a block too far past the base.
        bool Add(std::size_t begin, std::size_t line) {
            if (begin - base_ > kMostNarrow) return false;
            if (count_ % kEvery == 0) {
                begins_.push_back(static_cast<std::uint32_t>(begin - base_));
                lines_.push_back(static_cast<std::uint32_t>(line - baseLine_));
            }
            ++count_;
            return true;
        }
        [[nodiscard]] std::size_t size() const { return count_; }
        // Line numbers counted from `baseLine` (a run made apart from the
        // lines before it counts them from 0, and learns its base later).
        void SetBaseLine(std::size_t baseLine) { baseLine_ = baseLine; }
        // Leaves out its first block (`count` 0 or 1): one that turned out
        // not to be one.
        void Skip(std::size_t count) { skip_ = std::min(count, count_); }

    private:
        friend class BlockIndex;
        std::size_t base_ = 0, baseLine_ = 0;
        std::size_t count_ = 0, skip_ = 0;
        std::vector<std::uint32_t> begins_, lines_;  // of its blocks 0, kEvery, 2 kEvery, ...
    };

    void Clear() { runs_.clear(), firsts_.clear(), size_ = 0; }
    [[nodiscard]] std::size_t size() const { return size_; }

    void Add(std::size_t begin, std::size_t line) {
        if (runs_.empty() || !runs_.back().Add(begin, line)) {
            Append(Run(begin, line));
            (void)runs_.back().Add(begin, line);
        }
        ++size_;
    }
    // Adds the blocks of `run` after the others; `run` may be empty, and
    // then gets the next one Add takes.
    void Append(Run run) {
        firsts_.push_back(size_);
        size_ += run.count_ - run.skip_;
        runs_.push_back(std::move(run));
    }

    // Where to walk from to block `i` (below size(), unchecked): fewer than
    // kEvery blocks on, within its run (from a left-out first block too,
    // which lies where the walk to the next block can start).
    [[nodiscard]] Kept Nearest(std::size_t i) const {
        // The last run that starts at or before i: one with no blocks has
        // the same first as the one after it.
        const auto r = static_cast<std::size_t>(std::upper_bound(firsts_.begin(), firsts_.end(), i) - firsts_.begin()) - 1;
        const Run& run = runs_[r];
        const std::size_t local = i - firsts_[r] + run.skip_;
        const std::size_t k = local / kEvery;
        return {run.base_ + run.begins_[k], run.baseLine_ + run.lines_[k], local - k * kEvery};
    }

private:
    static constexpr std::size_t kMostNarrow = std::numeric_limits<std::uint32_t>::max();

    std::vector<Run> runs_;
    std::vector<std::size_t> firsts_;  // each run's first block among all
    std::size_t size_ = 0;
};

}  // namespace morbanek
