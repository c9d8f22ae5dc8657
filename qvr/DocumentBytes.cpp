#include "qvr/DocumentBytes.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <new>
#include <vector>

#include "base/Cores.h"
#include "base/ForkJoin.h"
#include "platform/Process.h"

namespace morbanek {

void DocumentBytes::Reserve(std::size_t capacity) {
    if (capacity <= capacity_) return;
    std::uint8_t* grown = nullptr;
    const bool mapped = capacity >= kMapFrom;
    if (mapped) {
        // The pages are made ready where they are read, by each reading
        // thread for its part.
        void* memory = ReserveMemory(capacity);
        if (memory == nullptr) throw std::bad_alloc();
        grown = static_cast<std::uint8_t*>(memory);
    } else {
        grown = new std::uint8_t[capacity];
    }
    if (size_ > 0) std::memcpy(grown, data_, size_);
    const std::size_t size = size_;
    Release();
    data_ = grown;
    size_ = size;
    capacity_ = capacity;
    mapped_ = mapped;
}

int DocumentBytes::ReadInPieces(FileHandle fd, std::size_t size, const std::atomic<bool>* cancel) {
    constexpr std::size_t kPiece = std::size_t{8} << 20;
    // Small files never ask how many cores there are: a batch of them would
    // pay for the question each time.
    if (size / kPiece < 2 || size > capacity_) return 0;
    const std::size_t count = std::min<std::size_t>(UsableCores(), size / kPiece);
    if (count < 2) return 0;
    // Pieces of whole huge pages, so that no two threads fault one page.
    const std::size_t piece = ((size / count) | ((std::size_t{2} << 20) - 1)) + 1;
    std::vector<std::size_t> got(count, 0);
    std::vector<int> errors(count, 0);
    const auto read = [&](std::size_t i) {
        const std::size_t begin = std::min(size, i * piece), end = std::min(size, begin + piece);
        // A part is taken on 8 MiB at a time (whole huge pages too), so
        // that a cancel is seen soon, however large the part.
        for (std::size_t at = begin; at < end && errors[i] == 0;) {
            if (cancel != nullptr && cancel->load(std::memory_order_relaxed)) {
                errors[i] = ECANCELED;
                break;
            }
            const std::size_t stretchEnd = std::min(end, at + kPiece);
            PrepareMemory(data_ + at, stretchEnd - at);
            while (at < stretchEnd) {
                std::size_t n = 0;
                errors[i] = ReadAt(fd, data_ + at, stretchEnd - at, static_cast<FileOffset>(at), n);
                if (errors[i] != 0 || n == 0) break;
                at += n;
                got[i] = at - begin;
            }
            if (at < stretchEnd) break;  // an error, or the end of a file that shrank
        }
    };
    RunPieces(count, read);
    for (std::size_t i = 0; i < count; ++i) {
        if (errors[i] == ECANCELED) return ECANCELED;
    }
    for (std::size_t i = 0; i < count; ++i) {
        if (errors[i] != 0) return errors[i];
        const std::size_t begin = std::min(size, i * piece), end = std::min(size, begin + piece);
        size_ = begin + got[i];
        if (begin + got[i] < end) break;  // shorter than it was: what came before counts
    }
    // Further reading goes on from here, as from a plain read.
    return SeekTo(fd, static_cast<FileOffset>(size_));
}

void DocumentBytes::Release() {
    if (data_ != nullptr) {
        if (mapped_) {
            ReleaseMemory(data_, capacity_);
        } else {
            delete[] data_;
        }
    }
    data_ = nullptr;
    size_ = capacity_ = 0;
    mapped_ = false;
}

}  // namespace morbanek
