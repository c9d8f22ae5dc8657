// How the merge reads white space in inline content, and when two contents
// say the same. XML's rule decides: under xml:space="preserve" a text is
// taken exactly; otherwise every run of blanks, tabs and line breaks counts
// as one blank and none counts at either end. XLIFF tools also re-indent
// inline content when they write a file back (a line break and blanks
// before an inline element), so deciding whether two contents are the same
// ignores white space right next to an inline element as well.
#pragma once

#include "merge/InlineContent.h"

namespace morbanek {

// `content` as the merge takes it: unchanged under `preserve`; otherwise
// with every run of white space made one blank and none at either end of
// the whole content (a text left empty goes).
[[nodiscard]] InlineContent TakenAs(InlineContent content, bool preserve);

// True when `a` and `b`, both read under `preserve`, hold the same elements
// with the same ids and native code, and the same text once white space
// next to an element (and, without `preserve`, as TakenAs says) is set aside.
[[nodiscard]] bool SameContent(const InlineContent& a, const InlineContent& b, bool preserve);

// `content` without the indentation a tool adds when it re-indents mixed
// content: a line break and the blanks and tabs after it, where they end a
// text that stands right before an inline element, before the end of a g
// or at the end of the whole. Under xml:space="preserve" such white space
// is text, so the merge takes it away only where the unit's source shows
// that the tool re-indented the unit (its source matches only without it).
[[nodiscard]] InlineContent WithoutReindentation(const InlineContent& content);

// True when `content` holds a ph, it, bpt or ept element, at any depth.
[[nodiscard]] bool HoldsNativeCode(const InlineContent& content);

}  // namespace morbanek
