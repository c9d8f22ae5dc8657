// A translated target, read from XLIFF, written back as QVR markup: text
// with &amp;, &lt;, &gt;, &#10;/&#13; for line breaks (a value holds no
// line end) and &#N; for the other control characters but TAB and for
// U+2028 and U+2029 (see IsLineText); <g id="X">...</g> as <X>...</X'>
// where </X'> is the end tag of the pair with the same id in the segment's
// source as it stands there, else in its current target, else "</" and the
// first word of X without slashes (</g> when that leaves nothing);
// <x id="X"/> as <X/>; <bx id="X"/> and <ex id="X"/> as <X> (the
// conversion wrote "/b" as the id of </b>); ph, it, bpt and ept as their
// native code, which is QVR markup then.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "reader/InlineModel.h"

namespace morbanek {

struct [[nodiscard]] TargetMarkup {
    bool ok = false;
    std::u16string markup;   // the QVR text, when ok
    std::u16string problem;  // why it cannot be written, when not ok
};

// The QVR markup for `target` (as the merge takes it), given the segment's
// `source` and `currentTarget` markup for the end tags. Fails, saying why,
// for a target that converting the markup would not give back as
// WithNativeCodeConverted(target), element for element: an id holding '>',
// a line break or a control character, a g or bx id starting or ending with
// '/', an ex id not starting with '/' or ending with it, tags that would
// pair differently, native code that would pair or run together with the
// markup around it, tags nested past what the conversion reads. A bx and a
// later ex at the same level that pair by nesting come back as one g, which
// counts as the same when the ex closes the bx's tag (see
// PairedAsConverted); a pair of two tags fails, as QVR cannot hold it apart
// from that g.
TargetMarkup MarkupForTarget(const InlineContent& target, std::u16string_view source, std::u16string_view currentTarget);

// MarkupForTarget by its plain path, which compares every target through
// the copies WithNativeCodeConverted and PairedAsConverted make, even where
// they are the target itself: the same result, for differential tests.
TargetMarkup MarkupForTargetPlainly(const InlineContent& target, std::u16string_view source,
                                    std::u16string_view currentTarget);

// `content` with each ph, it, bpt and ept replaced by what its native code,
// written as MarkupForTarget writes it, converts to as QVR markup (tags as
// their elements, the rest as text, joined to the texts it meets); nullopt
// when native code nests tags deeper than the conversion reads.
[[nodiscard]] std::optional<InlineContent> WithNativeCodeConverted(const InlineContent& content);

}  // namespace morbanek
