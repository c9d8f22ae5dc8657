/*
 * Writes one unit to the file and the view without holding its converted texts whole. A first pass
 * runs source and target through a WhitespaceCheck, and a second converts them again into a
 * LineInPieces. Both passes share one buffer, one tag scratch and, for 1.2, one set of ids, and
 * take the source before the target.
 */
#include "xliff/UnitInPieces.h"

#include <string>
#include <vector>

#include "xliff/Escaping.h"
#include "xliff/InlineTags.h"
#include "xliff/LineInPieces.h"
#include "reader/DocumentWriter.h"
#include "xliff/WhitespaceRule.h"
#include "text/Unicode.h"

namespace morbanek {

template <class CharT>
void WriteUnitInPieces(std::int32_t index, const UnitTexts<CharT>& texts, const UnitForm& form, StagedFile& file,
                       OutputView& view, bool showLines, const std::atomic<bool>* cancel) {
    const auto look = [cancel] {
        if (cancel != nullptr && cancel->load(std::memory_order_relaxed)) throw UnitCancelled();
    };
    look();
    // Must outlive parts, whose state points into this memo.
    StateMemo<CharT> states;
    const UnitParts<CharT> parts = PartsOf(texts, form, states);
    TagScratch scratch;
    InlineIds<CharT> numbers;
    InlineIds<CharT>* ids = form.xliff12 ? &numbers : nullptr;
    // Each pass numbers the source's elements, then the target's by them.
    const auto begin = [&](bool source) {
        if (ids == nullptr) return;
        if (source) {
            ids->BeginSource(texts.source);
        } else {
            ids->BeginTarget();
        }
    };
    std::basic_string<CharT> out;
    out.reserve(kDrainAt + 64);
    // The start tag comes first, so the white space is decided before: from
    // the content as it is made, which is then dropped.
    bool preserve = false;
    for (const bool source : {true, false}) {
        // One check for each text, because the ends of a text count. Fed to a single check, a
        // source "a " and a target "b" would read as "a b", and the blank at the source's end
        // would pass as one between words.
        WhitespaceCheck<CharT> check;
        const ContentDrain<CharT> feed = [&check, &look](std::basic_string<CharT>& piece) {
            look();
            check.Feed(piece);
            piece.clear();
        };
        out.clear();
        begin(source);
        AppendInlineTags(source ? texts.source : parts.target, out, scratch, &feed, ids);
        // What is left in the buffer since the last drain; Matters judges the end of the text, so
        // it is asked after this.
        feed(out);
        preserve = preserve || check.Matters();
    }
    // The file and the view are first handed on here, so a cancel during the loop above leaves
    // both untouched.
    LineInPieces<CharT> line(file, view, showLines);
    const ContentDrain<CharT> write = [&line, &look](std::basic_string<CharT>& piece) {
        look();
        line.Append(piece);
        piece.clear();
    };
    std::basic_string<CharT> tag;
    AppendUnitStart(index, preserve, parts, tag);
    line.Append(tag);
    line.End();
    const auto element = [&](std::basic_string_view<CharT> start, std::basic_string_view<CharT> text, bool source,
                             std::string_view end) {
        line.Append(start);
        out.clear();
        begin(source);
        AppendInlineTags(text, out, scratch, &write, ids);
        write(out);
        line.Ascii(end);
        line.End();
    };
    tag.clear();
    AppendAscii(tag, "    <source>");
    element(tag, texts.source, true, "</source>");
    tag.clear();
    AppendTargetStart(parts, tag);
    element(tag, parts.target, false, "</target>");
    if (form.xliff12 && !texts.note.empty()) {
        tag.clear();
        AppendNoteLine(texts.note, tag);
        line.Append(tag);
        line.End();
    }
    line.Ascii("   </trans-unit>");
    line.End();
}

// The body is in this file, so other files can link to these two widths only.
template void WriteUnitInPieces(std::int32_t, const UnitTexts<char>&, const UnitForm&, StagedFile&, OutputView&, bool,
                                const std::atomic<bool>*);
template void WriteUnitInPieces(std::int32_t, const UnitTexts<char16_t>&, const UnitForm&, StagedFile&, OutputView&,
                                bool, const std::atomic<bool>*);

}  // namespace morbanek
