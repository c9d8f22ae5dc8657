#include "conversion/UnitBatch.h"

#include "text/Unicode.h"

namespace morbanek {

void ConvertBatch(UnitBatch& batch, const DocumentWriter& writer, bool showLines) {
    try {
        batch.bytes.reserve(batch.input + 200 * batch.size());
        UnitLines lines{batch.bytes, showLines ? &batch.viewText : nullptr, batch.viewEnds};
        for (const Utf8Item& item : batch.utf8) {
            writer.AppendUnit(item.index, item.source, item.target, lines);
            ++batch.units;
        }
        for (const Utf16Item& item : batch.utf16) {
            writer.AppendUnit(item.index, std::u16string_view(item.source), std::u16string_view(item.target), lines);
            ++batch.units;
        }
        for (const Utf16BytesItem& item : batch.utf16Bytes) {
            // In UTF-8, which the writer takes in fewer steps, for the same lines.
            AssignUtf8FromUtf16Units(item.source.data, item.source.units, item.source.bigEndian, batch.source);
            AssignUtf8FromUtf16Units(item.target.data, item.target.units, item.target.bigEndian, batch.target);
            writer.AppendUnit(item.index, std::string_view(batch.source), std::string_view(batch.target), lines);
            ++batch.units;
        }
    } catch (...) {
        batch.error = std::current_exception();
    }
}

}  // namespace morbanek
