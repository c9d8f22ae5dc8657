// The lines of one XLIFF 2 unit, written once for both ways a unit goes
// out: appended whole to a batch's lines (AppendUnit), or straight to the
// file in pieces (WriteUnitInPieces). Both run this one template, so a huge
// segment gets the bytes a small one would.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <type_traits>

#include "reader/DocumentWriter.h"
#include "xliff/Escaping.h"
#include "xliff2/CodePlan.h"
#include "xliff2/Xliff2Content.h"
#include "xliff2/Xliff2States.h"

namespace morbanek::xliff2 {

// True when `status` is ASCII letters, digits, '-', '_' and '.' alone, as
// statuses mostly are: neither the subState's encoding nor an attribute's
// escaping changes it.
template <class CharT>
[[nodiscard]] bool IsPlainStatus(std::basic_string_view<CharT> status) {
    for (const CharT c : status) {
        const auto u = static_cast<std::make_unsigned_t<CharT>>(c);
        const bool plain = (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || (u >= '0' && u <= '9') || u == '-' ||
                           u == '_' || u == '.';
        if (!plain) return false;
    }
    return true;
}

// Writes the unit of segment `index`:
//
//     <unit id="N"[ xml:space="preserve"]>
//      <notes>                                   (with a note)
//       <note>NOTE</note>
//      </notes>
//      <originalData>                            (with tags)
//       <data id="d1">&lt;b&gt;</data>
//      </originalData>
//      <segment state="S"[ subState="morbanek:STATUS"]>
//       <source>...</source>
//       <target>...</target>                     (a target that is not empty)
//      </segment>
//     </unit>
//
// `Out` gives the line under way (`Line()`), the drain for a huge text
// (`Drain()`, null when the unit is made whole), the content of the source
// and the target (`Content(which, text, line)`) and ends a line
// (`EndLine()`, which empties Line()). Throws what Out throws.
template <class CharT, class Out>
void WriteUnitLines(std::int32_t index, const UnitTexts<CharT>& texts, const CodePlan<CharT>& plan, bool preserve,
                    Out& out) {
    std::basic_string<CharT>& line = out.Line();
    const ContentDrain<CharT>* drain = out.Drain();
    AppendAscii(line, "  <unit id=\"");
    AppendDecimal(static_cast<std::uint64_t>(index), line);
    AppendAscii(line, preserve ? "\" xml:space=\"preserve\">" : "\">");
    out.EndLine();
    if (!texts.note.empty()) {
        AppendAscii(line, "   <notes>");
        out.EndLine();
        AppendAscii(line, "    <note>");
        AppendPlainText(texts.note, line, drain);
        AppendAscii(line, "</note>");
        out.EndLine();
        AppendAscii(line, "   </notes>");
        out.EndLine();
    }
    const auto& data = plan.DataTexts();
    if (!data.empty()) {
        AppendAscii(line, "   <originalData>");
        out.EndLine();
        for (std::size_t n = 0; n < data.size(); ++n) {
            AppendAscii(line, "    <data id=\"d");
            AppendDecimal(n + 1, line);
            AppendAscii(line, "\">");
            AppendDataText(data[n], line, drain);
            AppendAscii(line, "</data>");
            out.EndLine();
        }
        AppendAscii(line, "   </originalData>");
        out.EndLine();
    }
    AppendAscii(line, "   <segment state=\"");
    AppendAscii(line, StateNameFor(texts.status, texts.target.empty()));
    if (!texts.status.empty()) {
        AppendAscii(line, "\" subState=\"morbanek:");
        if (IsPlainStatus(texts.status)) {
            line.append(texts.status);  // what encoding and escaping would give
        } else {
            std::basic_string<CharT> encoded;
            AppendEncodedStatus(texts.status, encoded);
            AppendAttributeValue(std::basic_string_view<CharT>(encoded), line);
        }
    }
    AppendAscii(line, "\">");
    out.EndLine();
    AppendAscii(line, "    <source>");
    out.Content(CodePlan<CharT>::kSource, texts.source, line);
    AppendAscii(line, "</source>");
    out.EndLine();
    // No target is XLIFF 2's way of saying "not translated yet" (the state
    // says initial too): tools add theirs when a translator starts, and none
    // takes an empty <target/> for a translation into nothing.
    if (!texts.target.empty()) {
        AppendAscii(line, "    <target>");
        out.Content(CodePlan<CharT>::kTarget, texts.target, line);
        AppendAscii(line, "</target>");
        out.EndLine();
    }
    AppendAscii(line, "   </segment>");
    out.EndLine();
    AppendAscii(line, "  </unit>");
    out.EndLine();
}

}  // namespace morbanek::xliff2
