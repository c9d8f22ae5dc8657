/*
 * Turns a batch's segments into output lines, passing each to the shared writer and appending to
 * the batch's own buffers. An exception ends the loop and stays in the batch, so it can be
 * rethrown by the code that writes it.
 */
#include "conversion/UnitBatch.h"

#include "text/Unicode.h"

namespace morbanek {

void ConvertBatch(UnitBatch& batch, const DocumentWriter& writer, bool showLines) {
    try {
        // An estimate that spares regrowth: 2048 segments with 1000000 units of text reserve
        // 1409600 bytes.
        batch.bytes.reserve(batch.input + 200 * batch.size());
        UnitLines lines{batch.bytes, showLines ? &batch.viewText : nullptr, batch.viewEnds};
        for (const Utf8Item& item : batch.utf8) {
            writer.AppendUnit(item.index, item.texts, lines);
            ++batch.units;
        }
        for (const Utf16Item& item : batch.utf16) {
            writer.AppendUnit(item.index, item.Texts(), lines);
            ++batch.units;
        }
        for (const Utf16BytesItem& item : batch.utf16Bytes) {
            // In UTF-8, which the writer takes in fewer steps, for the same lines.
            const auto utf8 = [](const Utf16Bytes& text, std::string& out) -> std::string_view {
                AssignUtf8FromUtf16Units(text.data, text.units, text.bigEndian, out);
                return out;
            };
            // Each text needs its own string, as the views must all stay valid until AppendUnit
            // returns.
            const UnitTexts<char> texts{utf8(item.texts.SourceText, batch.source), utf8(item.texts.TargetText, batch.target),
                                        utf8(item.texts.Status, batch.status), utf8(item.texts.Note, batch.note)};
            writer.AppendUnit(item.index, texts, lines);
            ++batch.units;
        }
    } catch (...) {
        batch.error = std::current_exception();
    }
}

}  // namespace morbanek
