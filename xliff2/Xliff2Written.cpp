#include "xliff2/Xliff2Written.h"

#include <cstdint>
#include <string>

#include "platform/PerThread.h"
#include "text/Unicode.h"
#include "xliff2/CodePlan.h"
#include "xliff2/Xliff2Content.h"

namespace morbanek::xliff2 {

namespace {

// Kept by each thread between segments, so that deciding a run of them
// allocates little. PerThread, not a thread_local object, whose destructor
// crashes thread exit under MinGW.
struct Scratch {
    CodePlan<char16_t> plan;
    std::u16string written;
};

// True when `bytes` are the UTF-8 form of `text` as the writer encodes it
// (ForEachUtf8Byte, which maps a lone surrogate to U+FFFD).
bool SameAsUtf8(std::string_view bytes, std::u16string_view text) {
    // Each code unit takes one to three bytes (a pair four for two).
    if (bytes.size() < text.size() || bytes.size() > 3 * text.size()) return false;
    std::size_t at = 0;
    bool same = true;
    ForEachUtf8Byte(text, [&](std::uint8_t b) {
        same = same && at < bytes.size() && static_cast<std::uint8_t>(bytes[at]) == b;
        ++at;
    });
    return same && at == bytes.size();
}

class Rule final : public WrittenRule {
public:
    bool Written(const TranslatedUnit& unit, bool target, std::u16string_view sourceMarkup,
                 std::u16string_view targetMarkup) const override {
        const std::optional<std::string>& xml = target ? unit.targetXml : unit.sourceXml;
        if (!xml) return false;
        Scratch& s = PerThread<Scratch>();
        s.plan.Make(sourceMarkup, target ? targetMarkup : std::u16string_view());
        // A code's data is read as its tag: each the writer numbered must be
        // the document's tag text itself.
        const std::vector<std::u16string_view>& data = s.plan.DataTexts();
        if (unit.codeData.size() < data.size()) return false;
        for (std::size_t n = 0; n < data.size(); ++n) {
            if (unit.codeData[n] != data[n]) return false;
        }
        s.written.clear();
        AppendCodes(target ? targetMarkup : sourceMarkup, target ? CodePlan<char16_t>::kTarget : CodePlan<char16_t>::kSource,
                    s.plan, s.written);
        return SameAsUtf8(*xml, s.written);
    }
};

const Rule kRule;

}  // namespace

const WrittenRule& Xliff2WrittenRule() { return kRule; }

}  // namespace morbanek::xliff2
