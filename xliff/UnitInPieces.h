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
#include "xliff/UnitLines.h"

namespace morbanek {

// Writes the lines of the unit `index` in `form` (the same bytes
// AppendUnitLines makes for it) to `file` and, with `showLines`, to `view`, converting each
// text twice: once to decide xml:space, once to write it. Holds a megabyte
// or two of output at a time, one byte for each tag of a text and, in 1.2's
// form, a dozen for each element of the source (InlineIds). Throws
// std::length_error for a line of 2 GiB or more, UnitCancelled when
// `cancel` (if given) is true before a piece of a megabyte or so, in either
// pass (the file and the view then hold part of the unit), std::bad_alloc
// and what writing the file throws.
template <class CharT>
void WriteUnitInPieces(std::int32_t index, const UnitTexts<CharT>& texts, const UnitForm& form, StagedFile& file,
                       OutputView& view, bool showLines, const std::atomic<bool>* cancel = nullptr);

}  // namespace morbanek
