// The parser behind the XLIFF 2 reader, fed by it piece by piece (the
// interface of xliff/PieceReading.h). Inside xliff2/ only.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string_view>

#include "reader/TranslatedReader.h"

namespace morbanek::xliff2_detail {

class Xliff2Parser {
public:
    // A parse that hands `handler` each <file> and complete <unit>, its units
    // with `stateRule`; throws std::bad_alloc.
    Xliff2Parser(TranslatedHandler& handler, const StateRule& stateRule);
    Xliff2Parser(const Xliff2Parser&) = delete;
    Xliff2Parser& operator=(const Xliff2Parser&) = delete;
    ~Xliff2Parser();

    // Room for the next `size` bytes, to be filled and then given to
    // FeedBuffer; throws std::bad_alloc.
    [[nodiscard]] void* Buffer(int size);
    // Parses `size` bytes put into Buffer(); false once the parse has ended.
    bool FeedBuffer(std::size_t size, bool final);
    // Parses `bytes`; false once the parse has ended.
    bool Feed(std::string_view bytes, bool final);
    // Ends the parse as a handler's false would (kStopped).
    void Stop();
    // How the parse ended; throws the exception of a handler call.
    [[nodiscard]] TranslatedResult Outcome(std::uint64_t lineOneShift);

private:
    class Reader;
    std::unique_ptr<Reader> reader_;
};

}  // namespace morbanek::xliff2_detail
