/*
 * Takes XLIFF 1.x input from a path or from memory and has XliffParser parse it. A path goes to
 * ReadFileSplit together with a SplitFormat, whose factory wraps the parser in Xliff1Piece; bytes
 * in memory go to one XliffParser through ReadBytesInPieces. LookAtRootElement runs a small Expat
 * parse of its own that ends at the first start tag. Xliff1Reader puts the path functions behind
 * the TranslatedReader interface.
 */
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

// ReadXliffFile promises pieces of kXliffPiece bytes, but the code it calls has a constant of its
// own; changing one alone stops the build.
static_assert(kXliffPiece == xliff_detail::kReadPiece);

}  // namespace

XliffResult LookAtXliffFile(const std::string& systemPath) {
    FileHandle opened = kNoFile;
    XliffResult result = xliff_detail::OpenRegularFile(systemPath, opened);
    const FileDescriptor closed(opened);
    return result;
}

namespace {

// XliffParser as a split read drives it.
class Xliff1Piece final : public xliff_detail::PieceParser {
public:
    explicit Xliff1Piece(XliffHandler& handler) : parser_(handler) {}
    void* Buffer(int size) override { return parser_.Buffer(size); }
    bool FeedBuffer(std::size_t size, bool final) override { return parser_.FeedBuffer(size, final); }
    bool Feed(std::string_view bytes, bool final) override { return parser_.Feed(bytes, final); }
    void Stop() override { parser_.Stop(); }
    XliffResult Outcome(std::uint64_t lineOneShift) override { return parser_.Outcome(lineOneShift); }
    void ReplayUpTo(std::uint64_t bytes) override { parser_.ReplayUpTo(bytes); }
    void KnowInput(std::string_view whole) override { parser_.KnowInput(whole); }
    [[nodiscard]] bool BetweenUnits() const override { return parser_.BetweenUnits(); }
    // Hands on the same places in the same order, outermost first, in the split reader's own type.
    [[nodiscard]] std::vector<xliff_detail::SplitTag> OpenTags() const override {
        std::vector<xliff_detail::SplitTag> tags;
        for (const XliffParser::OpenTag& tag : parser_.OpenTags()) tags.push_back({tag.at, tag.length});
        return tags;
    }

private:
    XliffParser parser_;
};

}  // namespace

namespace xliff_detail {

SplitFormat Xliff1SplitFormat() {
    SplitFormat format;
    // Left without a closing bracket, because a start tag with attributes goes on after the name.
    format.unitTag = "<trans-unit";
    format.parser = [](XliffHandler& handler) { return std::make_unique<Xliff1Piece>(handler); };
    return format;
}

}  // namespace xliff_detail

XliffResult ReadXliffFile(const std::string& systemPath, XliffHandler& handler) {
    return xliff_detail::ReadFileSplit(systemPath, handler, xliff_detail::Xliff1SplitFormat());
}

// A file that cannot be opened gives the XmlRoot as constructed. One that opens has readable set,
// and element only once a start tag was reached, so an empty file and a failed read both come back
// readable without an element.
XmlRoot LookAtRootElement(const std::string& systemPath) {
    XmlRoot root;
    FileHandle opened = kNoFile;
    if (!xliff_detail::OpenRegularFile(systemPath, opened).Ok()) return root;
    const FileDescriptor fd(opened);
    root.readable = true;
    xliff_detail::ExpatRun run(nullptr);
    // Expat takes a plain function pointer, so the lambda below cannot capture; what it needs
    // travels in this struct, which has to live until the last Feed.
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
    // Reads at most 8 pieces of 128 KiB, 1 MiB in all. No piece is fed as the final one, so a
    // document cut off here is not a parse error.
    for (int pieces = 0; pieces < 8 && !root.element; ++pieces) {
        std::size_t got = 0;
        if (ReadSome(fd.get(), piece.data(), piece.size(), got) != 0 || got == 0) break;
        if (!run.Feed(piece.data(), got, false)) break;
    }
    return root;
}

XliffResult ReadXliffBytes(std::string_view bytes, XliffHandler& handler) {
    XliffParser reader(handler);
    // Has to come before the first byte is fed. The guess rests on the first 4096 bytes, or on all
    // of a shorter input.
    if (xliff_detail::ReadsAsUtf8(bytes.substr(0, 4096))) reader.KnowInput(bytes);
    return xliff_detail::ReadBytesInPieces(bytes, handler, reader);
}

}  // namespace morbanek
namespace morbanek {

namespace {

// Keeps no state; results and exceptions are those of the free functions.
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
