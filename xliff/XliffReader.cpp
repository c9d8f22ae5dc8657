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

#include "base/FileDescriptor.h"
#include "xliff/ExpatSupport.h"
#include "xliff/PieceReading.h"
#include "xliff/XliffParser.h"
#include "text/MessageText.h"
#include "text/Unicode.h"

namespace morbanek {

namespace {

using xliff_detail::OpenForReading;
using xliff_detail::XliffParser;

static_assert(kXliffPiece == xliff_detail::kReadPiece);

}  // namespace

XliffResult LookAtXliffFile(const std::string& systemPath) {
    int opened = -1;
    XliffResult result = OpenForReading(systemPath, opened);
    const FileDescriptor closed(opened);
    return result;
}

XliffResult ReadXliffFile(const std::string& systemPath, XliffHandler& handler) {
    XliffParser reader(handler);
    return xliff_detail::ReadFileInPieces(systemPath, handler, reader);
}

XmlRoot LookAtRootElement(const std::string& systemPath) {
    XmlRoot root;
    int opened = -1;
    if (!OpenForReading(systemPath, opened).Ok()) return root;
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
    XliffParser reader(handler);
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
