#include "xliff/XliffReader.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>
#include <new>
#include <utility>
#include <vector>

#include "base/Cores.h"
#include "base/FileDescriptor.h"
#include "xliff/ExpatSupport.h"
#include "xliff/SplitPlan.h"
#include "xliff/SplitRead.h"
#include "xliff/PieceReading.h"
#include "xliff/XliffParser.h"
#include "text/MessageText.h"
#include "text/Unicode.h"

namespace morbanek {

namespace {

using xliff_detail::XliffParser;

using xliff_detail::BomShift;
using xliff_detail::CannotRead;

static_assert(kXliffPiece == xliff_detail::kReadPiece);

}  // namespace

XliffResult LookAtXliffFile(const std::string& systemPath) {
    FileHandle opened = kNoFile;
    XliffResult result = xliff_detail::OpenRegularFile(systemPath, opened);
    const FileDescriptor closed(opened);
    return result;
}

namespace {

// The one-thread read, from the file's first byte.
XliffResult ReadSerially(FileHandle fd, const std::string& systemPath, XliffHandler& handler) {
    if (const int err = SeekTo(fd, 0); err != 0) return CannotRead("cannot read", systemPath, err);
    XliffParser reader(handler);
    std::uint64_t shift = 0;
    for (bool first = true;; first = false) {
        // Asked before the read, so that a stop leaves nothing read in vain.
        if (!handler.KeepReading()) {
            reader.Stop();
            break;
        }
        // Read straight into expat's buffer.
        void* buffer = reader.Buffer(kXliffPiece);
        std::size_t got = 0;
        if (const int err = ReadSome(fd, buffer, kXliffPiece, got); err != 0) {
            return CannotRead("cannot read", systemPath, err);
        }
        if (first) shift = BomShift({static_cast<const char*>(buffer), got});
        if (!reader.FeedBuffer(got, got == 0) || got == 0) break;
    }
    return reader.Outcome(shift);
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

XliffResult ReadXliffFile(const std::string& systemPath, XliffHandler& handler) {
    FileHandle opened = kNoFile;
    if (XliffResult result = xliff_detail::OpenRegularFile(systemPath, opened); !result.Ok()) return result;
    const FileDescriptor fd(opened);
    FileStatus st;
    const unsigned cores = UsableCores();
    if (StatusOf(fd.get(), st) != 0 || cores < 2 || st.size < kSplitFrom) {
        return ReadSerially(fd.get(), systemPath, handler);
    }
    xliff_detail::SplitSource source;
    source.size = st.size;
    source.read = [&](std::uint64_t at, std::size_t n, char* out) { return ReadExactlyAt(fd.get(), at, n, out); };
    source.serial = [&](XliffHandler& serialHandler) { return ReadSerially(fd.get(), systemPath, serialHandler); };
    xliff_detail::SplitOptions options;
    // The calling thread hands the units on, and a merge decides them on
    // threads of its own meanwhile.
    options.threads = cores - 1;
    return xliff_detail::ReadXliffSplit(source, handler, options);
}

XmlRoot LookAtRootElement(const std::string& systemPath) {
    XmlRoot root;
    FileHandle opened = kNoFile;
    if (!xliff_detail::OpenRegularFile(systemPath, opened).Ok()) return root;
    const FileDescriptor fd(opened);
    root.readable = true;
    xliff_detail::ExpatRun run(nullptr);
    struct Probe {
        XmlRoot& root;
        XML_Parser parser;
    } probe{root, run.parser()};
    XML_SetUserData(run.parser(), &probe);
    XML_SetStartElementHandler(run.parser(), [](void* data, const XML_Char* name, const XML_Char** attributes) {
        auto* seen = static_cast<Probe*>(data);
        XmlRoot* found = &seen->root;
        const xliff_detail::ExpandedName expanded = xliff_detail::SplitName(name);
        found->element = true;
        found->space = expanded.space;
        found->local = expanded.local;
        if (const XML_Char* version = xliff_detail::FindAttribute(attributes, "version")) found->version = version;
        // Nothing after the root's start tag decides what the file is.
        XML_StopParser(seen->parser, XML_FALSE);
    });
    // The root's start tag comes within the first pieces of any real file;
    // what has none there is not taken for XML.
    std::vector<char> piece(kXliffPiece);
    for (int pieces = 0; pieces < 8 && !root.element; ++pieces) {
        std::size_t got = 0;
        if (ReadSome(fd.get(), piece.data(), piece.size(), got) != 0 || got == 0) break;
        if (!run.Feed(piece.data(), got, false)) break;
    }
    return root;
}

XliffResult ReadXliffBytes(std::string_view bytes, XliffHandler& handler) {
    XliffParser reader(handler);
    if (xliff_detail::ReadsAsUtf8(bytes.substr(0, 4096))) reader.KnowInput(bytes);
    return xliff_detail::ReadBytesInPieces(bytes, handler, reader);
}

}  // namespace morbanek
namespace morbanek {

namespace {

class Xliff1Reader final : public TranslatedReader {
public:
    TranslatedResult Read(const std::string& systemPath, TranslatedHandler& handler) override {
        return ReadXliffFile(systemPath, handler);
    }
    TranslatedResult Look(const std::string& systemPath) override { return LookAtXliffFile(systemPath); }
};

}  // namespace

std::unique_ptr<TranslatedReader> MakeXliff1Reader() { return std::make_unique<Xliff1Reader>(); }

}  // namespace morbanek
