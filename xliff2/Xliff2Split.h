// What a split read (xliff/SplitRead.h) needs of XLIFF 2: the cut before
// <unit>, the parser's open elements, and the ids that must be unique (its
// files, and the groups and units of each file), which a piece only notes
// and the pieces' notes are checked for in file order. Inside xliff2/ only.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "xliff/SplitRead.h"
#include "xliff2/Xliff2Elements.h"

namespace morbanek::xliff2_detail {

class UniqueIds {
public:
    enum class Kind : char { kFile = 'F', kGroup = 'G', kUnit = 'U' };

    // Sees the id of a start tag of `kind` (a file's clears its groups' and
    // units'): false when it repeats one where ids are unique. Once
    // NoteInstead was called, every id is noted for Notes and true returned.
    bool See(Kind kind, std::string_view id);
    void NoteInstead() { noting_ = true; }
    [[nodiscard]] const std::string& Notes() const { return notes_; }

    // Sees every id of `notes` (another UniqueIds' Notes) in order: false
    // at the first that repeats one.
    bool SeeNotes(std::string_view notes);

private:
    IdSet files_, groups_, units_;
    bool noting_ = false;
    std::string notes_;
};

// The places of the start tags of `frames` (each with at and length).
template <class Frames>
[[nodiscard]] std::vector<xliff_detail::SplitTag> TagsOf(const Frames& frames) {
    std::vector<xliff_detail::SplitTag> tags;
    tags.reserve(frames.size());
    for (const auto& frame : frames) tags.push_back({frame.at, frame.length});
    return tags;
}

// True when `frames` (each with a role) are only elements that hold units.
template <class Frames>
[[nodiscard]] bool OnlyUnitHolders(const Frames& frames) {
    for (const auto& frame : frames) {
        if (frame.role != Role::kRoot && frame.role != Role::kFile && frame.role != Role::kGroup) return false;
    }
    return !frames.empty();
}

// The split read's format for XLIFF 2 files, its units read with `rule`;
// one for each read, which holds the read's ids.
[[nodiscard]] xliff_detail::SplitFormat Xliff2SplitFormat(const StateRule& rule);

// The XLIFF 2 reader's split read of bytes in memory, falling back to
// ReadXliff2Bytes; for tests.
[[nodiscard]] TranslatedResult ReadXliff2BytesSplit(std::string_view bytes, TranslatedHandler& handler,
                                                    const xliff_detail::SplitOptions& options);

// The refusal's words for an id used twice by the `element`s.
[[nodiscard]] std::u16string RepeatedId(std::string_view id, std::u16string_view element);

}  // namespace morbanek::xliff2_detail
