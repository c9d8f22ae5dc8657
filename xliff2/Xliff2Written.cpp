#include "xliff2/Xliff2Written.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>

#include "platform/PerThread.h"
#include "text/Unicode.h"
#include "xliff2/CodePlan.h"
#include "xliff2/Xliff2Content.h"

namespace morbanek::xliff2 {

namespace {

// Kept by each thread between segments, so that deciding a run of them
// allocates little, and between the two sides of one: the source's call
// makes the plan of both texts, which the target's then finds made. The
// texts are copies: a plan holds views of them. PerThread, not a
// thread_local object, whose destructor crashes thread exit under MinGW.
struct Scratch {
    bool made = false;
    std::u16string source, target;
    CodePlan<char16_t> plan;
    std::u16string written;
    std::string bytes;
};

const CodePlan<char16_t>& PlanOf(Scratch& s, std::u16string_view source, std::u16string_view target) {
    if (!s.made || s.source != source || s.target != target) {
        s.made = false;
        s.source.assign(source);
        s.target.assign(target);
        s.plan.Make(s.source, s.target);
        s.made = true;
    }
    return s.plan;
}

// How many of the plan's data the side `which` names: the source's come
// first, so its own are the first of them.
std::size_t DataNamed(const CodePlan<char16_t>& plan, int which) {
    if (which == CodePlan<char16_t>::kTarget) return plan.DataTexts().size();
    std::uint32_t last = 0;
    for (std::size_t k = 0; k < plan.Tags(which).size(); ++k) last = std::max(last, plan.Data(which, k));
    return last;
}

// True when `bytes` are the UTF-8 form of `text` as the writer encodes it
// (ForEachUtf8Byte, which maps a lone surrogate to U+FFFD).
bool SameAsUtf8(std::string_view bytes, std::u16string_view text, std::string& scratch) {
    // Each code unit takes one to three bytes (a pair four for two).
    if (bytes.size() < text.size() || bytes.size() > 3 * text.size()) return false;
    scratch.resize(3 * text.size());
    char* out = scratch.data();
    ForEachUtf8Byte(text, [&out](std::uint8_t b) { *out++ = static_cast<char>(b); });
    const auto size = static_cast<std::size_t>(out - scratch.data());
    return size == bytes.size() && std::memcmp(scratch.data(), bytes.data(), size) == 0;
}

class Rule final : public WrittenRule {
public:
    bool Written(const TranslatedUnit& unit, bool target, std::u16string_view sourceMarkup,
                 std::u16string_view targetMarkup) const override {
        const std::optional<std::string>& xml = target ? unit.targetXml : unit.sourceXml;
        if (!xml) return false;
        Scratch& s = PerThread<Scratch>();
        const CodePlan<char16_t>& plan = PlanOf(s, sourceMarkup, targetMarkup);
        const int which = target ? CodePlan<char16_t>::kTarget : CodePlan<char16_t>::kSource;
        // A code's data is read as its tag: each the side names must be the
        // document's tag text itself.
        const std::vector<std::u16string_view>& data = plan.DataTexts();
        const std::size_t named = DataNamed(plan, which);
        if (unit.codeData.size() < named) return false;
        for (std::size_t n = 0; n < named; ++n) {
            if (unit.codeData[n] != data[n]) return false;
        }
        s.written.clear();
        AppendCodes(target ? std::u16string_view(s.target) : std::u16string_view(s.source), which, plan, s.written);
        return SameAsUtf8(*xml, s.written, s.bytes);
    }
};

const Rule kRule;

}  // namespace

const WrittenRule& Xliff2WrittenRule() { return kRule; }

}  // namespace morbanek::xliff2
