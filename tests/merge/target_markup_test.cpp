// The target's QVR markup by the quick path, which compares a target that
// needs no conversion as it stands, against the plain path, which compares
// every target through the copies it converts: the same markup, the same
// refusal, on many contents made at random.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "merge/PairedTags.h"
#include "merge/TargetMarkup.h"
#include "support/TestSupport.h"

namespace morbanek {
namespace {

// SplitMix64: the same contents on every machine.
class Random {
public:
    explicit Random(std::uint64_t seed) : state_(seed) {}
    std::uint64_t Next() {
        std::uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }
    std::size_t Below(std::size_t n) { return static_cast<std::size_t>(Next() % n); }

private:
    std::uint64_t state_;
};

// Texts with what markup escapes, references, line breaks, characters XML
// does not allow and lone surrogates, now and then empty.
std::u16string Text(Random& random) {
    static const std::u16string_view kPieces[] = {u"a",      u"Gr\u00FC\u00DFe", u" ",      u"\t",     u"&",
                                                  u"<",      u">",               u"&amp;",  u"\n",     u"\r",
                                                  u"\u0085", u"\u2028",          u"\uFFFE", u"\xD83D", u"\U0001F600",
                                                  u"/",      u"b",               u"<b>",    u"</b>",   u""};
    std::u16string text;
    for (std::size_t n = random.Below(4); n > 0; --n) text += kPieces[random.Below(std::size(kPieces))];
    return text;
}

std::u16string Id(Random& random) {
    static const std::u16string_view kIds[] = {u"b", u"i", u"/b", u"/i", u"b/", u"1", u"b x=\"1\"", u"a>b", u"g\n",
                                                u"", u"/", u"i\t2"};
    return std::u16string(kIds[random.Below(std::size(kIds))]);
}

InlineContent Content(Random& random, int depth) {
    InlineContent content;
    for (std::size_t n = random.Below(5); n > 0; --n) {
        InlineNode node;
        switch (random.Below(depth < 3 ? 8 : 6)) {
            case 0:
            case 1:
            case 2: node.text = Text(random); break;
            case 3: node.kind = InlineKind::kEmpty; node.id = Id(random); break;
            case 4: node.kind = random.Below(2) ? InlineKind::kUnpairedStart : InlineKind::kUnpairedEnd; node.id = Id(random); break;
            case 5: node.kind = InlineKind::kNativeCode; node.text = Text(random); break;
            default:
                node.kind = InlineKind::kPairedStart;
                node.id = Id(random);
                node.children = Content(random, depth + 1);
        }
        content.push_back(std::move(node));
    }
    return content;
}

std::u16string Markup(Random& random) {
    static const std::u16string_view kPieces[] = {u"a", u"<b>", u"</b >", u"<i x>", u"</i>", u"<1/>", u"&lt;", u"</g>"};
    std::u16string markup;
    for (std::size_t n = random.Below(6); n > 0; --n) markup += kPieces[random.Below(std::size(kPieces))];
    return markup;
}

TEST(TargetMarkup, QuickPathIsThePlainOne) {
    Random random(20240101);
    int quickAndWritten = 0;
    int quickAndRefused = 0;
    for (int i = 0; i < 30000; ++i) {
        const InlineContent target = Content(random, 0);
        const std::u16string source = Markup(random);
        const std::u16string current = Markup(random);
        const TargetMarkup quick = MarkupForTarget(target, source, current);
        const TargetMarkup plain = MarkupForTargetPlainly(target, source, current);
        ASSERT_EQ(quick.ok, plain.ok) << "case " << i;
        ASSERT_EQ(test::U8(quick.markup), test::U8(plain.markup)) << "case " << i;
        ASSERT_EQ(test::U8(quick.problem), test::U8(plain.problem)) << "case " << i;
        if (ComparesAsItStands(target)) ++(quick.ok ? quickAndWritten : quickAndRefused);
    }
    // Both ends of the quick path were taken.
    EXPECT_GT(quickAndWritten, 100);
    EXPECT_GT(quickAndRefused, 100);
}

}  // namespace
}  // namespace morbanek
