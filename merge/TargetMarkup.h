// A translated target, read from XLIFF, written back as QVR markup: text
// with &amp;, &lt;, &gt;, &#10;/&#13; for line breaks (a value holds no
// line end) and &#N; for the other control characters but TAB and for
// U+2028 and U+2029 (see IsLineText); <g id="X">...</g> as <X>...</X'>
// where </X'> is the end tag of the pair with the same id in the segment's
// source as it stands there, else in its current target, else "</" and the
// first word of X without slashes (</g> when that leaves nothing);
// <x id="X"/> as <X/>; <bx id="X"/> and <ex id="X"/> as <X> (the
// conversion wrote "/b" as the id of </b>); ph, it, bpt and ept as their
// native code.
#pragma once

#include <string>
#include <string_view>

#include "merge/InlineContent.h"

namespace morbanek {

struct [[nodiscard]] TargetMarkup {
    bool ok = false;
    std::u16string markup;   // the QVR text, when ok
    std::u16string problem;  // why it cannot be written, when not ok
};

// The QVR markup for `target` (as the merge takes it), given the segment's
// `source` and `currentTarget` markup for the end tags. Fails, saying why,
// for a target whose inline elements the conversion would not read back
// as they are: an id holding '>', a line break or a control character, a
// g or bx id starting or ending with '/', an ex id not starting with '/', or
// tags that would pair differently. A bx and a later ex at the same level that pair by nesting
// come back as one g, which counts as the same.
TargetMarkup MarkupForTarget(const InlineContent& target, std::u16string_view source, std::u16string_view currentTarget);

}  // namespace morbanek
