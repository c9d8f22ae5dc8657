// The parser behind ReadXliffFile and ReadXliffBytes, fed by them piece by
// piece. Inside xliff/ only.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

#include "xliff/XliffReader.h"

namespace morbanek::xliff_detail {

class XliffParser {
public:
    // A parse that hands `handler` each <file> and complete unit; throws
    // std::bad_alloc.
    explicit XliffParser(XliffHandler& handler);
    XliffParser(const XliffParser&) = delete;
    XliffParser& operator=(const XliffParser&) = delete;
    ~XliffParser();

    // Room for the next `size` bytes, to be filled and then given to
    // FeedBuffer; throws std::bad_alloc.
    [[nodiscard]] void* Buffer(int size);
    // Parses `size` bytes put into Buffer(); false once the parse has ended.
    bool FeedBuffer(std::size_t size, bool final);
    // Parses `bytes`; false once the parse has ended.
    bool Feed(std::string_view bytes, bool final);
    // Ends the parse as a handler's false would (kStopped).
    void Stop();
    // How the parse ended (see ExpatRun::Outcome); throws the exception of a
    // handler call.
    [[nodiscard]] XliffResult Outcome(std::uint64_t lineOneShift);

    // For a parse of one piece of a file behind the start tags of the
    // elements open where it begins (SplitRead.h): a <file> start tag that
    // begins before byte `bytes` of the input is one handed out already,
    // and the handler's OnFile is not called for it.
    void ReplayUpTo(std::uint64_t bytes);
    // The parse will be fed `whole` (UTF-8) first, from its start, and it
    // outlives the parse: units then carry their contents' bytes
    // (TranslatedUnit::sourceXml, targetXml).
    void KnowInput(std::string_view whole);
    // True when the parse stands between units, inside the root, outside any
    // unit and any element passed over: only the root, <file>, <body> and
    // <group> are open, and nothing has stopped the parse.
    [[nodiscard]] bool BetweenUnits() const;
    // The start tags of the elements open now (valid when BetweenUnits),
    // outermost first, as places in the parser's input.
    struct OpenTag {
        std::uint64_t at;
        std::uint32_t length;
        friend bool operator==(const OpenTag&, const OpenTag&) = default;
    };
    [[nodiscard]] std::vector<OpenTag> OpenTags() const;

private:
    class Reader;
    std::unique_ptr<Reader> reader_;
};

}  // namespace morbanek::xliff_detail
