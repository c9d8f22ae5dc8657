// The parser behind the XLIFF 2 reader, fed by it piece by piece (the
// interface of xliff/PieceReading.h), or by a split read one piece of the
// file each (xliff/SplitRead.h). Inside xliff2/ only.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string_view>

#include "reader/TranslatedReader.h"
#include "xliff/SplitRead.h"

namespace morbanek::xliff2_detail {

class Xliff2Parser final : public xliff_detail::PieceParser {
public:
    // A parse that hands `handler` each <file> and complete <unit>, its units
    // with `stateRule`; throws std::bad_alloc.
    Xliff2Parser(TranslatedHandler& handler, const StateRule& stateRule);
    Xliff2Parser(const Xliff2Parser&) = delete;
    Xliff2Parser& operator=(const Xliff2Parser&) = delete;
    ~Xliff2Parser() override;

    [[nodiscard]] void* Buffer(int size) override;
    bool FeedBuffer(std::size_t size, bool final) override;
    bool Feed(std::string_view bytes, bool final) override;
    void Stop() override;
    [[nodiscard]] TranslatedResult Outcome(std::uint64_t lineOneShift) override;
    // Also makes the parse note the ids that must be unique rather than
    // check them (Notes): a piece sees only its own.
    void ReplayUpTo(std::uint64_t bytes) override;
    // A unit of one segment carries its contents' bytes, those with
    // elements where the default namespace stays the root's (with its
    // data's texts, for the rule that knows them: Xliff2Written.h).
    void KnowInput(std::string_view whole) override;
    // Only <xliff>, <file> and <group> open.
    [[nodiscard]] bool BetweenUnits() const override;
    [[nodiscard]] std::vector<xliff_detail::SplitTag> OpenTags() const override;
    // The ids of files, groups and units, for UniqueIds::SeeNotes.
    [[nodiscard]] std::string Notes() const override;

private:
    class Reader;
    std::unique_ptr<Reader> reader_;
};

}  // namespace morbanek::xliff2_detail
