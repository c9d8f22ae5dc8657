// Eight bytes at a time: the tests the UTF-8 scans make of each byte (is it
// this ASCII character, is it below that one), made on a whole 64-bit word
// at once. Each gives a mask with the top bit of every byte that passes set
// and nothing else, exactly (no borrow reaches a neighbouring byte), so that
// a scan can take the first or last such byte from it.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace morbanek::bytescan {

// The words hold the bytes in memory order from the lowest byte up only on
// a little-endian machine; elsewhere the scans keep to one byte at a time.
inline constexpr bool kWords = std::endian::native == std::endian::little;

inline constexpr std::uint64_t kLow7 = 0x7F7F7F7F7F7F7F7Full;
inline constexpr std::uint64_t kHigh = 0x8080808080808080ull;
inline constexpr std::uint64_t kOnes = 0x0101010101010101ull;

// The eight bytes at `p`, the first in the lowest byte (on kWords machines).
[[nodiscard]] inline std::uint64_t Load(const void* p) {
    std::uint64_t word;
    std::memcpy(&word, p, sizeof word);
    return word;
}

// Bytes that are 0.
[[nodiscard]] constexpr std::uint64_t ZeroBytes(std::uint64_t word) {
    return ~(((word & kLow7) + kLow7) | word) & kHigh;
}

// Bytes equal to `c`.
[[nodiscard]] constexpr std::uint64_t BytesEqual(std::uint64_t word, unsigned char c) {
    return ZeroBytes(word ^ (kOnes * c));
}

// Bytes below `limit`, which is at most 0x80.
[[nodiscard]] constexpr std::uint64_t BytesBelow(std::uint64_t word, unsigned char limit) {
    // A byte's low seven bits plus 0x80 - limit reach the top bit exactly
    // when they are at least `limit`, and never carry out of the byte.
    return ~(((word & kLow7) + kOnes * static_cast<unsigned char>(0x80 - limit)) | word) & kHigh;
}

// The index (0..7) of the first byte a mask marks, which is not 0.
[[nodiscard]] constexpr std::size_t FirstMarked(std::uint64_t mask) {
    return static_cast<std::size_t>(std::countr_zero(mask)) / 8;
}

// The index (0..7) of the last byte a mask marks, which is not 0.
[[nodiscard]] constexpr std::size_t LastMarked(std::uint64_t mask) {
    return static_cast<std::size_t>(63 - std::countl_zero(mask)) / 8;
}

}  // namespace morbanek::bytescan
