#include "conversion/UnitBatch.h"

namespace morbanek {

void ConvertBatch(UnitBatch& batch, const DocumentWriter& writer, bool showLines) {
    try {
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
    } catch (...) {
        batch.error = std::current_exception();
    }
}

}  // namespace morbanek
