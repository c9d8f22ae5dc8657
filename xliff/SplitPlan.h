// Where a split read cuts a file (SplitRead.h): just before a unit's start
// tag (SplitFormat::unitTag) outside every comment, CDATA section and processing
// instruction, about every SplitOptions::pieceBytes. Inside xliff/ only.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "xliff/SplitRead.h"

namespace morbanek::xliff_detail {

// The places where the pieces of `source` begin, the first 0, each followed
// by the next piece's beginning or the file's end; nullopt where the file
// is to be read on one thread: an encoding other than UTF-8 (a byte order
// mark of UTF-16, an encoding declared other than UTF-8), a document type
// declaration or another markup declaration, a comment, CDATA section or
// processing instruction without its end, a piece past
// `mostPieceBytes`, fewer than two pieces, bytes that cannot be read. Scans on
// `options.threads` threads at once.
[[nodiscard]] std::optional<std::vector<std::uint64_t>> PlanCuts(const SplitSource& source, const SplitOptions& options);

}  // namespace morbanek::xliff_detail
