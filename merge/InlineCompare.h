// How the merge reads white space in inline content, and when two contents
// say the same. XML's rule decides: under xml:space="preserve" a text is
// taken exactly; otherwise every run of blanks, tabs and line breaks counts
// as one blank and none counts at either end. XLIFF tools also re-indent
// inline content when they write a file back, so recognising a unit's
// source ignores white space right next to an inline element as well;
// whether a target changed is decided by XML's rule alone, once the layout
// a unit's file shows (ContentLayout) is set aside.
#pragma once

#include "reader/InlineModel.h"
#include "reader/TranslatedReader.h"

namespace morbanek {

// `content` as the merge takes it: unchanged under `preserve`; otherwise
// with every run of white space made one blank and none at either end of
// the whole content (a text left empty goes).
[[nodiscard]] InlineContent TakenAs(InlineContent content, bool preserve);

// True when `a` and `b`, both read under `preserve`, hold the same elements
// with the same ids and native code, and the same text once white space
// next to an element (and, without `preserve`, as TakenAs says) is set
// aside: the test that recognises a source a tool may have re-indented.
[[nodiscard]] bool SameContent(const InlineContent& a, const InlineContent& b, bool preserve);

// True when TakenAs(a, preserve) and TakenAs(b, preserve) are the same, node
// for node: white space next to an element counts as any other.
[[nodiscard]] bool SameTaken(const InlineContent& a, const InlineContent& b, bool preserve);

// `content` without the layout of a kIndented content: in every list that
// holds an inline element, the last line break of each text and the blanks
// and tabs after it, where they end the text (a text left empty goes).
[[nodiscard]] InlineContent WithoutLayout(const InlineContent& content);

// True when the file lays `unit` out, so that its source and target are
// read WithoutLayout: neither is kAsWritten and one of them is kIndented (a
// source without inline elements shows no boundary; its target may); and a
// kIndented source is not, as it stands, `documentSource` (the conversion
// of the document's source) node for node, since line breaks that the
// document's source has at every boundary as well are content (OmegaT
// writes them raw).
[[nodiscard]] bool LaidOut(const TranslatedUnit& unit, const InlineContent& documentSource);

// LaidOut for a unit whose source is, node for node, `documentSource`.
[[nodiscard]] bool LaidOutBesideItsSource(const TranslatedUnit& unit);

// True when `content` holds native code (XLIFF 1.x ph, it, bpt, ept), at any depth.
[[nodiscard]] bool HoldsNativeCode(const InlineContent& content);

}  // namespace morbanek
