#include "xliff/Escaping.h"

#include "xliff/XliffMarkup.h"

namespace morbanek::xliff {

std::u16string EscapeMarkup(std::u16string_view text) {
    std::u16string out;
    out.reserve(text.size());
    AppendAttributeValue(text, out);
    return out;
}

}  // namespace morbanek::xliff
