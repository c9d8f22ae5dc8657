// ReadFileSplit: a format's file read in pieces where it is large and the
// process may use several cores, else by one parser from its first byte.
#include <memory>

#include "base/Cores.h"
#include "base/FileDescriptor.h"
#include "platform/Files.h"
#include "xliff/PieceReading.h"
#include "xliff/SplitRead.h"
#include "xliff/XliffReader.h"

namespace morbanek::xliff_detail {

namespace {

// The one-thread read, from the file's first byte.
XliffResult ReadSerially(FileHandle fd, const std::string& systemPath, XliffHandler& handler,
                         const SplitFormat& format) {
    if (const int err = SeekTo(fd, 0); err != 0) return CannotRead("cannot read", systemPath, err);
    const std::unique_ptr<PieceParser> reader = format.parser(handler);
    std::uint64_t shift = 0;
    for (bool first = true;; first = false) {
        // Asked before the read, so that a stop leaves nothing read in vain.
        if (!handler.KeepReading()) {
            reader->Stop();
            break;
        }
        // Read straight into expat's buffer.
        void* buffer = reader->Buffer(kReadPiece);
        std::size_t got = 0;
        if (const int err = ReadSome(fd, buffer, kReadPiece, got); err != 0) {
            return CannotRead("cannot read", systemPath, err);
        }
        if (first) shift = BomShift({static_cast<const char*>(buffer), got});
        if (!reader->FeedBuffer(got, got == 0) || got == 0) break;
    }
    return reader->Outcome(shift);
}

// Reads exactly `n` bytes at `at`; false when the file ends first or a
// read fails.
bool ReadExactlyAt(FileHandle fd, std::uint64_t at, std::size_t n, char* out) {
    while (n > 0) {
        std::size_t got = 0;
        if (ReadAt(fd, out, n, static_cast<FileOffset>(at), got) != 0 || got == 0) return false;
        out += got;
        at += got;
        n -= got;
    }
    return true;
}

}  // namespace

XliffResult ReadFileSplit(const std::string& systemPath, XliffHandler& handler, const SplitFormat& format) {
    FileHandle opened = kNoFile;
    if (XliffResult result = OpenRegularFile(systemPath, opened); !result.Ok()) return result;
    const FileDescriptor fd(opened);
    FileStatus st;
    const unsigned cores = UsableCores();
    if (StatusOf(fd.get(), st) != 0 || cores < 2 || st.size < kSplitFrom) {
        return ReadSerially(fd.get(), systemPath, handler, format);
    }
    SplitSource source;
    source.format = format;
    source.size = st.size;
    source.read = [&](std::uint64_t at, std::size_t n, char* out) { return ReadExactlyAt(fd.get(), at, n, out); };
    source.serial = [&](XliffHandler& serialHandler) {
        return ReadSerially(fd.get(), systemPath, serialHandler, format);
    };
    SplitOptions options;
    // The calling thread hands the units on, and a merge decides them on
    // threads of its own meanwhile.
    options.threads = cores - 1;
    return ReadXliffSplit(source, handler, options);
}

}  // namespace morbanek::xliff_detail
