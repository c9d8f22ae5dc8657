// Random documents and translated XLIFF files, for the round-trip tests and
// the merge's fuzz target: the texts translators meet (words, blanks and
// tabs, line breaks as references, entities, non-ASCII, emoji, paired,
// empty and unpaired tags, now and then markup that is not well formed),
// targets changed as a translator's tool changes them, and a separate
// reading of what the conversion must give back.
#pragma once

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "xliff/InlineContent.h"

namespace morbanek::test {

// A QVR document of `segments` segments (UTF-8, LF or CR LF line ends, some
// segments without target or with a status, unknown keys, now and then a
// segment that cannot be read).
[[nodiscard]] std::string RandomDocument(std::mt19937& random, int segments);

// Random inline content a translator might make: texts and g, x, bx and ex
// elements with the ids `ids` offers (and now and then new ones).
[[nodiscard]] InlineContent RandomTarget(std::mt19937& random, const InlineContent& like);

// `content` as the markup an XLIFF file holds between <target> and </target>.
[[nodiscard]] std::string XliffMarkup(const InlineContent& content);

// `xliff` (as the conversion writes it) with the target of unit `id`
// replaced by `markup`; unchanged when the unit is not there.
[[nodiscard]] std::string WithTarget(const std::string& xliff, std::int32_t id, const std::string& markup,
                                     const std::string& state = "");

}  // namespace morbanek::test
