// The ids and ctype of XLIFF 1.2's inline elements, which a CAT tool shows
// as codes a translator can move but not break: ids 1, 2, ... unique
// within the unit. This is the one statement of the numbering; the merge
// maps a returned file's ids back to the document's tags by this class
// (NumberXliff12InlineElements), so that the tag a translator places is
// the tag the source had.
//
//   - The source's elements are numbered in document order from 1, a pair
//     (<b>...</b>, a <g>) taking one number for both of its tags, a tag
//     without its partner (<bx/>, <ex/>) one of its own.
//   - In the target, an element of the same kind and tag as one in the
//     source takes that one's number: the first such in the target the
//     first in the source, the second the second, and so on.
//   - The target's other elements (tags the source does not have, or has
//     fewer of) take the numbers after the source's, in document order.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "reader/InlineModel.h"

namespace morbanek {

// Numbers the elements of one unit: its source, then its target. Holds a
// few bytes for each element of the source; one per thread (not shared).
template <class CharT>
class InlineIds {
public:
    // Starts numbering `source`, whose text stays alive until the target
    // has been numbered. Throws std::length_error for a source of 4 GiB or
    // more (its unit could not be written anyway).
    void BeginSource(std::basic_string_view<CharT> source);
    // Starts numbering the target of the source begun last.
    void BeginTarget();
    // The id of the next element of the text being numbered: `kind` is
    // kPairedStart, kEmpty, kUnpairedStart or kUnpairedEnd, `inner` the
    // tag's text between its angle brackets (without the '/' of an empty
    // tag), at `innerAt` of the text. Throws std::bad_alloc only.
    std::uint32_t Take(InlineKind kind, std::size_t innerAt, std::basic_string_view<CharT> inner);

private:
    struct Element {
        std::uint32_t at;
        std::uint32_t length;
        InlineKind kind;
    };
    [[nodiscard]] std::basic_string_view<CharT> Key(const Element& e) const { return source_.substr(e.at, e.length); }
    [[nodiscard]] bool Less(std::uint32_t a, std::uint32_t b) const;
    std::uint32_t Matched(InlineKind kind, std::basic_string_view<CharT> inner);

    std::basic_string_view<CharT> source_;
    bool inTarget_ = false;
    std::vector<Element> elements_;     // the source's, in order; element k has id k + 1
    std::vector<std::uint32_t> sorted_; // indexes of elements_ by kind, tag and order (for many)
    std::vector<std::uint32_t> taken_;  // how many of each tag the target took (by first index)
    std::uint32_t fresh_ = 0;           // ids given to target elements the source lacks
};

// Appends the ctype attribute (with its leading blank) for an element of
// `kind` whose tag has the inner text `inner`, where XLIFF 1.2 allows one:
// for g and bx by the tag's name b bold, i italic, u underlined, a link;
// for x br lb, img image; x-NAME for any other name (NAME being the name up
// to white space or '/', escaped for the attribute); nothing for ex (which
// has no ctype) or a tag without a name. Names match in any ASCII case.
template <class CharT>
void AppendCtype(InlineKind kind, std::basic_string_view<CharT> inner, std::basic_string<CharT>& out);

}  // namespace morbanek
