// One piece of a split read (SplitRead.h): the start tags it is parsed
// behind, and what its parse found. Inside xliff/ only.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "xliff/SplitRead.h"

namespace morbanek::xliff_detail {

using Tag = SplitTag;  // here: a start tag's place in the file
using Tags = std::vector<Tag>;

// The start tags of the elements open where a piece begins, as the bytes put
// before it, with where each stands among them.
struct Wrapper {
    Tags tags;
    std::string bytes;
    std::vector<std::uint64_t> at;  // parallel to tags
};

// Makes `out` the wrapper of `tags`, read from `source`; false when the
// bytes cannot be read. Line breaks stand as blanks: in a start tag they
// are white space between attributes or, in a value, normalised to blanks
// anyway; so the piece's first line is the wrapper's, and its lines count
// from the piece's start.
[[nodiscard]] bool MakeWrapper(const SplitSource& source, Tags tags, Wrapper& out);

// One piece of the file and what its parse found.
struct Piece {
    std::uint64_t begin = 0;
    std::uint64_t end = 0;
    bool last = false;
    const Wrapper* wrapper = nullptr;  // the elements taken to be open at `begin`
    // What the parse found: the files and units in order (files[i] comes
    // before units[filesAt[i]]), the line breaks of the piece, whether it
    // ended between units and the start tags open there, the outcome.
    std::vector<TranslatedFileInfo> files;
    std::vector<std::size_t> filesAt;
    std::vector<TranslatedUnit> units;
    std::uint64_t breaks = 0;
    bool readable = true;
    bool between = false;
    Tags open;
    std::string notes;  // the parser's Notes
    TranslatedResult result;
    std::string input;  // kept for its capacity
};

// Parses `piece` with a parser of `source.format` behind `wrapper` and, unless it is the file's last, before
// the end tags of the elements open at its end, so that a piece that ends
// inside a token fails. Throws std::bad_alloc.
void Parse(const SplitSource& source, const Wrapper& wrapper, Piece& piece);

}  // namespace morbanek::xliff_detail
