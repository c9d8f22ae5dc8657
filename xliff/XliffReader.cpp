#include "xliff/XliffReader.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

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
#include "xliff/XliffParser.h"
#include "text/MessageText.h"
#include "text/Unicode.h"

namespace morbanek {

namespace {

using xliff_detail::Placeless;
using xliff_detail::Utf16;
using xliff_detail::XliffParser;
using Code = XliffResult::Code;

// Expat counts a byte order mark as a character of the first line; people
// do not, since editors do not show it.
std::uint64_t BomShift(std::string_view start) {
    const bool bom = start.substr(0, 3) == "\xEF\xBB\xBF" || start.substr(0, 2) == "\xFF\xFE" ||
                     start.substr(0, 2) == "\xFE\xFF";
    return bom ? 1 : 0;
}

XliffResult CannotRead(const char* what, const std::string& path, int error) {
    return Placeless(Code::kCannotRead, Utf16(what) + u" " + QuotedPath(PathFromSystem(path)) + u": " +
                                            FromUtf8Lossy(std::strerror(error)));
}

// Opens the file for reading into `fd`, only a regular one; on a problem,
// `fd` is left at -1 and nothing is open.
XliffResult Open(const std::string& systemPath, int& fd) {
    fd = -1;
    // The system would end the path at a NUL and open some other file.
    if (systemPath.find('\0') != std::string::npos) {
        return Placeless(Code::kCannotRead,
                         u"cannot open " + QuotedPath(PathFromSystem(systemPath)) + u": the path holds a NUL character");
    }
    // O_NONBLOCK keeps a FIFO from blocking the open; only regular files are read.
    fd = ::open(systemPath.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return CannotRead("cannot open", systemPath, errno);
    struct stat st {};
    XliffResult problem;
    if (::fstat(fd, &st) != 0) {
        problem = CannotRead("cannot open", systemPath, errno);
    } else if (S_ISDIR(st.st_mode)) {
        problem = CannotRead("cannot open", systemPath, EISDIR);
    } else if (!S_ISREG(st.st_mode)) {
        problem = Placeless(Code::kCannotRead,
                            u"cannot open " + QuotedPath(PathFromSystem(systemPath)) + u": not a regular file");
    }
    if (!problem.Ok()) {
        ::close(fd);
        fd = -1;
    }
    return problem;
}

}  // namespace

XliffResult LookAtXliffFile(const std::string& systemPath) {
    int opened = -1;
    XliffResult result = Open(systemPath, opened);
    const FileDescriptor closed(opened);
    return result;
}

namespace {

// The one-thread read, from the file's first byte.
XliffResult ReadSerially(int fd, const std::string& systemPath, XliffHandler& handler) {
    if (::lseek(fd, 0, SEEK_SET) != 0) return CannotRead("cannot read", systemPath, errno);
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
        ssize_t got;
        do {
            got = ::read(fd, buffer, kXliffPiece);
        } while (got < 0 && errno == EINTR);
        if (got < 0) return CannotRead("cannot read", systemPath, errno);
        if (first) shift = BomShift({static_cast<const char*>(buffer), static_cast<std::size_t>(got)});
        if (!reader.FeedBuffer(static_cast<std::size_t>(got), got == 0) || got == 0) break;
    }
    return reader.Outcome(shift);
}

bool ReadAt(int fd, std::uint64_t at, std::size_t n, char* out) {
    while (n > 0) {
        const ssize_t got = ::pread(fd, out, n, static_cast<off_t>(at));
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) return false;
        out += got;
        at += static_cast<std::uint64_t>(got);
        n -= static_cast<std::size_t>(got);
    }
    return true;
}

}  // namespace

XliffResult ReadXliffFile(const std::string& systemPath, XliffHandler& handler) {
    int opened = -1;
    if (XliffResult result = Open(systemPath, opened); !result.Ok()) return result;
    const FileDescriptor fd(opened);
    struct stat st {};
    const unsigned cores = UsableCores();
    if (::fstat(fd.get(), &st) != 0 || cores < 2 || static_cast<std::uint64_t>(st.st_size) < kSplitFrom) {
        return ReadSerially(fd.get(), systemPath, handler);
    }
    xliff_detail::SplitSource source;
    source.size = static_cast<std::uint64_t>(st.st_size);
    source.read = [&](std::uint64_t at, std::size_t n, char* out) { return ReadAt(fd.get(), at, n, out); };
    source.serial = [&](XliffHandler& serialHandler) { return ReadSerially(fd.get(), systemPath, serialHandler); };
    xliff_detail::SplitOptions options;
    // The calling thread hands the units on, and a merge decides them on
    // threads of its own meanwhile.
    options.threads = cores - 1;
    return xliff_detail::ReadXliffSplit(source, handler, options);
}

XmlRoot LookAtRootElement(const std::string& systemPath) {
    XmlRoot root;
    int opened = -1;
    if (!Open(systemPath, opened).Ok()) return root;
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
        ssize_t got;
        do {
            got = ::read(fd.get(), piece.data(), piece.size());
        } while (got < 0 && errno == EINTR);
        if (got <= 0) break;
        if (!run.Feed(piece.data(), static_cast<std::size_t>(got), false)) break;
    }
    return root;
}

XliffResult ReadXliffBytes(std::string_view bytes, XliffHandler& handler) {
    const std::string_view start = bytes;
    XliffParser reader(handler);
    if (xliff_detail::ReadsAsUtf8(bytes.substr(0, 4096))) reader.KnowInput(bytes);
    do {
        if (!handler.KeepReading()) {
            reader.Stop();
            break;
        }
        const std::size_t n = std::min(bytes.size(), static_cast<std::size_t>(kXliffPiece));
        const bool last = n == bytes.size();
        if (!reader.Feed(bytes.substr(0, n), last) || last) break;
        bytes.remove_prefix(n);
    } while (true);
    return reader.Outcome(BomShift(start));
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
