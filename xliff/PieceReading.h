// How every expat-based reader of translated files takes its input: only a
// regular file, opened without waiting for a FIFO's writer, fed to its
// parser in pieces with the handler's KeepReading asked before each, and a
// byte order mark kept out of the columns of the first line. Shared by the
// XLIFF 1.x reader and the readers of other XML formats.
#pragma once

#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "base/FileDescriptor.h"
#include "platform/Files.h"
#include "reader/TranslatedReader.h"
#include "xliff/ExpatSupport.h"

namespace morbanek::xliff_detail {

// The most a reader hands its XML parser at once: enough that the calls
// cost nothing, few enough that KeepReading is asked every millisecond or so.
inline constexpr int kReadPiece = 128 * 1024;

// Opens the regular file at `systemPath` for reading into `fd`; on a
// problem (kCannotRead: missing, cannot be opened, not a regular file, a
// path holding NUL) `fd` is left at kNoFile and nothing is open.
[[nodiscard]] TranslatedResult OpenRegularFile(const std::string& systemPath, FileHandle& fd);

// kCannotRead for the failure `error` of `what` ("cannot read") on the path.
[[nodiscard]] TranslatedResult CannotRead(const char* what, const std::string& systemPath, int error);

// Expat counts a byte order mark as a character of the first line; people
// do not, since editors do not show it: 1 when `start` begins with one.
[[nodiscard]] std::uint64_t BomShift(std::string_view start);

// The reading loop over a parser that offers Buffer(int), FeedBuffer(size,
// final), Feed(bytes, final), Stop() and Outcome(shift) (XliffParser's
// interface): the whole file at `systemPath`, or `bytes` in memory.
template <class Parser>
TranslatedResult ReadFileInPieces(const std::string& systemPath, TranslatedHandler& handler, Parser& parser) {
    FileHandle opened = kNoFile;
    if (TranslatedResult result = OpenRegularFile(systemPath, opened); !result.Ok()) return result;
    const FileDescriptor closed(opened);
    std::uint64_t shift = 0;
    for (bool first = true;; first = false) {
        // Asked before the read, so that a stop leaves nothing read in vain.
        if (!handler.KeepReading()) {
            parser.Stop();
            break;
        }
        // Read straight into expat's buffer.
        void* buffer = parser.Buffer(kReadPiece);
        std::size_t got = 0;
        if (const int err = ReadSome(opened, buffer, kReadPiece, got); err != 0) {
            return CannotRead("cannot read", systemPath, err);
        }
        if (first) shift = BomShift({static_cast<const char*>(buffer), got});
        if (!parser.FeedBuffer(got, got == 0) || got == 0) break;
    }
    return parser.Outcome(shift);
}

template <class Parser>
TranslatedResult ReadBytesInPieces(std::string_view bytes, TranslatedHandler& handler, Parser& parser) {
    const std::string_view start = bytes;
    do {
        if (!handler.KeepReading()) {
            parser.Stop();
            break;
        }
        const std::size_t n = std::min(bytes.size(), static_cast<std::size_t>(kReadPiece));
        const bool last = n == bytes.size();
        if (!parser.Feed(bytes.substr(0, n), last) || last) break;
        bytes.remove_prefix(n);
    } while (true);
    return parser.Outcome(BomShift(start));
}

}  // namespace morbanek::xliff_detail
