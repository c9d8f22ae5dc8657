// A trans-unit too large to hold whole, written straight to the output in
// pieces: what a segment of hundreds of megabytes needs.
#pragma once

#include <atomic>
#include <cstdint>
#include <exception>
#include <string_view>

#include "base/StagedFile.h"
#include "base/OutputView.h"
#include "reader/DocumentWriter.h"

namespace morbanek {

// Writes the four lines of the unit `index` (the same bytes Xliff11Writer::AppendUnit
// makes for it) to `file` and, with `showLines`, to `view`, converting each
// text twice: once to decide xml:space, once to write it. Holds a megabyte
// or two of output at a time, and one byte for each tag of a text. Throws
// std::length_error for a line of 2 GiB or more, UnitCancelled when
// `cancel` (if given) is true before a piece of a megabyte or so, in either
// pass (the file and the view then hold part of the unit), std::bad_alloc
// and what writing the file throws.
template <class CharT>
void WriteUnitInPieces(std::int32_t index, std::basic_string_view<CharT> source, std::basic_string_view<CharT> target,
                       StagedFile& file, OutputView& view, bool showLines,
                       const std::atomic<bool>* cancel = nullptr);

}  // namespace morbanek
