// The rules for the text between a segment's tags, in one place: the
// conversion writes that text by them, and the merge reads back what the
// conversion wrote by them, so the two cannot drift apart.
#pragma once

#include <cstddef>
#include <string_view>

#include "xliff/Escaping.h"

namespace morbanek {

// Walks text[begin, end) and hands each piece to `visit`:
//   visit.Plain(run)         a run of units that pass as they are;
//   visit.Reference(ref)     a well-formed reference (ReferenceLength);
//   visit.Markup(c, cdata)   a '&' that starts no reference, a '<', a '>'
//                            (`cdata`: it ends "]]>") or a CR;
//   visit.Character(chunk, i) any other character, returning the units it
//                            took (AppendCharacter's way).
// Nothing past `end` is looked at: a reference or surrogate pair cut by a
// tag is not one.
template <class CharT, class Visitor>
void ForEachContentPiece(std::basic_string_view<CharT> text, std::size_t begin, std::size_t end, Visitor&& visit) {
    const std::basic_string_view<CharT> chunk = text.substr(0, end);
    for (std::size_t i = begin; i < end;) {
        // Nearly everything passes unchanged: such runs go at once.
        const std::size_t run = PlainRunEnd(chunk, i, end);
        if (run > i) visit.Plain(chunk.substr(i, run - i));
        i = run;
        if (i == end) break;
        const char32_t c = UnitValue(chunk[i]);
        if (c == '&') {
            const std::size_t length = ReferenceLength(chunk, i);
            if (length > 0) {
                visit.Reference(chunk.substr(i, length));
                i += length;
                continue;
            }
        }
        if (c == '&' || c == '<' || c == '>' || c == '\r') {
            const bool endsCdataMarker =
                c == '>' && i >= begin + 2 && UnitValue(chunk[i - 1]) == ']' && UnitValue(chunk[i - 2]) == ']';
            visit.Markup(c, endsCdataMarker);
            ++i;
            continue;
        }
        i += visit.Character(chunk, i);
    }
}

}  // namespace morbanek
