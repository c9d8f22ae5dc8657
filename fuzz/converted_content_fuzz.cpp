// ConvertedContent against the way it stands for: the same bytes as a QVR
// text (UTF-16 code units of any kind), converted with ConvertInlineTags
// and parsed back with the merge's XML parser, must give the same content
// node for node, or fail the same way (g nested too deep).
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "conversion/modMorbanek.h"
#include "merge/ConvertedContent.h"
#include "support/FuzzSupport.h"
#include "xliff/InlineContent.h"

using namespace morbanek;
using namespace morbanek::fuzz;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::u16string text = UnitsFromBytes(data, size);
    const ParsedInlineContent parsed = ParseInlineContent(ConvertInlineTags(text));
    const std::optional<InlineContent> direct = ConvertedContent(text);
    FUZZ_CHECK(direct.has_value() == parsed.result.Ok(),
               std::string(direct ? "ConvertedContent read what the parser refused: " : "ConvertedContent refused: ") +
                   Hex(text));
    if (direct) FUZZ_CHECK(*direct == parsed.content, "ConvertedContent differs from the parse of " + Hex(text));
    return 0;
}
