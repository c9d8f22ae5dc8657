/*
 * Numbers a unit's inline elements and writes their ctype attributes. Calls go in the order
 * BeginSource, Take for each source element, BeginTarget, Take for each target element. In the
 * source, Take records where an element's text lies and counts up; in the target it looks for a
 * recorded element not yet taken, and otherwise numbers on after the source's. AppendCtype uses
 * none of this state.
 */
#include "xliff/InlineIds.h"

#include <algorithm>
#include <limits>
#include <stdexcept>

#include "xliff/Escaping.h"

namespace morbanek {

namespace {

// Below this many elements in a source a target's element is looked up one
// by one, which beats sorting for the few tags of a normal segment.
constexpr std::size_t kLinearBelow = 16;

// Orders by kind first and by the tag's text second; 0 means the two are the same tag.
template <class CharT>
int Compare(InlineKind a, std::basic_string_view<CharT> aKey, InlineKind b, std::basic_string_view<CharT> bKey) {
    if (a != b) return a < b ? -1 : 1;
    return aKey.compare(bKey);
}

}  // namespace

template <class CharT>
void InlineIds<CharT>::BeginSource(std::basic_string_view<CharT> source) {
    // Elements keep their position and length in 32 bits, so a longer source would be cut short
    // there.
    if (source.size() > std::numeric_limits<std::uint32_t>::max()) throw std::length_error("a line is too long to encode");
    source_ = source;
    inTarget_ = false;
    elements_.clear();
}

template <class CharT>
bool InlineIds<CharT>::Less(std::uint32_t a, std::uint32_t b) const {
    const int order = Compare(elements_[a].kind, Key(elements_[a]), elements_[b].kind, Key(elements_[b]));
    // The index breaks ties, because std::sort may reorder equal elements and a group must stay in
    // document order.
    return order != 0 ? order < 0 : a < b;
}

template <class CharT>
void InlineIds<CharT>::BeginTarget() {
    inTarget_ = true;
    fresh_ = 0;
    taken_.clear();
    sorted_.clear();
}

// Returns the id of the first untaken source element with this kind and text, or 0, which is never
// an id, when none is left.
template <class CharT>
std::uint32_t InlineIds<CharT>::Matched(InlineKind kind, std::basic_string_view<CharT> inner) {
    const auto same = [&](const Element& e) { return e.kind == kind && Key(e) == inner; };
    // Made at the target's first element: a target without any (most of
    // them, and every empty one) costs nothing.
    if (taken_.empty()) {
        taken_.assign(elements_.size(), 0);
        if (elements_.size() >= kLinearBelow) {
            sorted_.resize(elements_.size());
            for (std::uint32_t k = 0; k < sorted_.size(); ++k) sorted_[k] = k;
            std::sort(sorted_.begin(), sorted_.end(), [this](std::uint32_t a, std::uint32_t b) { return Less(a, b); });
        }
    }
    // In the linear search taken_ is a flag for each element; in the sorted one it is a count kept
    // at the first position of each group.
    if (sorted_.empty()) {
        for (std::size_t k = 0; k < elements_.size(); ++k) {
            if (taken_[k] == 0 && same(elements_[k])) {
                taken_[k] = 1;
                return static_cast<std::uint32_t>(k + 1);
            }
        }
        return 0;
    }
    // The group of this tag in sorted_, and how many of it the target took.
    const auto group = std::lower_bound(sorted_.begin(), sorted_.end(), 0u, [&](std::uint32_t k, std::uint32_t) {
        // The value passed to the search goes unused; the tag sought is `kind` and `inner`.
        return Compare(elements_[k].kind, Key(elements_[k]), kind, inner) < 0;
    });
    if (group == sorted_.end() || !same(elements_[*group])) return 0;
    const std::size_t first = static_cast<std::size_t>(group - sorted_.begin());
    // With a group starting at position 4 of sorted_ and two of it taken, the next is position 6.
    // If that lies past the end or holds another tag, the group is used up.
    const std::size_t next = first + taken_[first];
    if (next >= sorted_.size() || !same(elements_[sorted_[next]])) return 0;
    ++taken_[first];
    return sorted_[next] + 1;
}

template <class CharT>
std::uint32_t InlineIds<CharT>::Take(InlineKind kind, std::size_t innerAt, std::basic_string_view<CharT> inner) {
    if (!inTarget_) {
        elements_.push_back({static_cast<std::uint32_t>(innerAt), static_cast<std::uint32_t>(inner.size()), kind});
        return static_cast<std::uint32_t>(elements_.size());
    }
    const std::uint32_t matched = Matched(kind, inner);
    if (matched != 0) return matched;
    // For a source with two <b> pairs and a target with three, the target's get 1, 2 and then 2 +
    // 1 = 3.
    return static_cast<std::uint32_t>(elements_.size()) + ++fresh_;
}

template <class CharT>
void AppendCtype(InlineKind kind, std::basic_string_view<CharT> inner, std::basic_string<CharT>& out) {
    if (kind == InlineKind::kUnpairedEnd) return;
    std::size_t end = 0;
    while (end < inner.size()) {
        const char32_t c = UnitValue(inner[end]);
        if (c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '/') break;
        ++end;
    }
    const std::basic_string_view<CharT> name = inner.substr(0, end);
    if (name.empty()) return;
    static constexpr std::pair<std::string_view, std::string_view> kDelimiters[] = {
        {"b", "bold"}, {"i", "italic"}, {"u", "underlined"}, {"a", "link"}};
    static constexpr std::pair<std::string_view, std::string_view> kPlaceholders[] = {{"br", "lb"}, {"img", "image"}};
    AppendAscii(out, " ctype=\"");
    bool known = false;
    // The kind picks the table: <br/> gives lb, while an unpaired <br> gives x-br.
    if (kind == InlineKind::kEmpty) {
        for (const auto& [tag, ctype] : kPlaceholders) {
            if (!known && SameInAsciiCase(name, tag)) {
                AppendAscii(out, ctype);
                known = true;
            }
        }
    } else {
        for (const auto& [tag, ctype] : kDelimiters) {
            if (!known && SameInAsciiCase(name, tag)) {
                AppendAscii(out, ctype);
                known = true;
            }
        }
    }
    if (!known) {
        AppendAscii(out, "x-");
        // The name comes from the document and can hold characters that an attribute value must
        // not.
        AppendAttributeValue(name, out);
    }
    out.push_back(static_cast<CharT>('"'));
}

// The templates are defined here and not in the header, so another character type needs its own
// lines here.
template class InlineIds<char>;
template class InlineIds<char16_t>;
template void AppendCtype(InlineKind, std::string_view, std::string&);
template void AppendCtype(InlineKind, std::u16string_view, std::u16string&);

}  // namespace morbanek
