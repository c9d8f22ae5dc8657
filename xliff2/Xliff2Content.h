// What the XLIFF 2 writer puts between a unit's tags: the inline content of
// a source or target with its codes, the text of a <data>, a note. Each
// appends in the code units of the text (char for valid UTF-8, char16_t for
// UTF-16; both give the same characters) and, with `drain`, hands `out` to
// it whenever it holds kDrainAt units or more, between whole elements,
// references and characters, so that a huge text is never whole in memory.
// Each throws what `drain` throws, and std::bad_alloc.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "xliff/Escaping.h"
#include "xliff/InlineTags.h"
#include "xliff/WhitespaceRule.h"
#include "xliff2/CodePlan.h"

namespace morbanek::xliff2 {

// `text` (the source when `which` is kSource, else the target of the unit
// `plan` was made for) as XLIFF 2 inline content: the text between tags as
// XLIFF 1.x writes it (AppendInlineText), each tag as its code (CodePlan's
// numbering): <pc id="N" type=".." subType=".." dataRefStart="dX"
// dataRefEnd="dY"> ... </pc>, <ph id="N" ... dataRef="dX"/>, and <sc/> or
// <ec/> with isolated="yes". With `check`, the content is fed to it as it
// is made, each code as the shortest tag of its shape (a start, an end or an
// empty tag), which WhitespaceCheck takes the same way: it decides as over
// the whole content, without reading the codes' attributes again. Only
// without `drain`, which would take the content before it is fed.
template <class CharT>
void AppendCodes(std::basic_string_view<CharT> text, int which, const CodePlan<CharT>& plan,
                 std::basic_string<CharT>& out, const ContentDrain<CharT>* drain = nullptr,
                 WhitespaceCheck<CharT>* check = nullptr);

// The tag text `tag` as the content of a <data>, which reads back as it
// exactly: & < > and CR as references, LF and TAB too (so that the line
// stays one), a character XML cannot hold as <cp hex="XXXX"/>, a lone
// surrogate as U+FFFD.
template <class CharT>
void AppendDataText(std::basic_string_view<CharT> tag, std::basic_string<CharT>& out,
                    const ContentDrain<CharT>* drain = nullptr);

// `text` as plain character data (a note's or the title's): escaped as an
// attribute value is (AppendAttributeValue), which reads back as `text`.
template <class CharT>
void AppendPlainText(std::basic_string_view<CharT> text, std::basic_string<CharT>& out,
                     const ContentDrain<CharT>* drain = nullptr);

// `value` in decimal digits.
template <class CharT>
void AppendDecimal(std::uint64_t value, std::basic_string<CharT>& out);

}  // namespace morbanek::xliff2
