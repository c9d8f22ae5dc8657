// The merge's quick paths over inline content against the plain ones they
// stand for, on many contents made at random: the target's QVR markup (the
// same markup, the same refusal) and the comparison of two contents as the
// merge takes them.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "merge/InlineCompare.h"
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
std::u16string RandomText(Random& random) {
    static const std::u16string_view kPieces[] = {u"a",      u"Gr\u00FC\u00DFe", u" ",      u"\t",     u"&", u"  ",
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

InlineContent RandomInline(Random& random, int depth) {
    InlineContent content;
    for (std::size_t n = random.Below(5); n > 0; --n) {
        InlineNode node;
        switch (random.Below(depth < 3 ? 8 : 6)) {
            case 0:
            case 1:
            case 2: node.text = RandomText(random); break;
            case 3: node.kind = InlineKind::kEmpty; node.id = Id(random); break;
            case 4: node.kind = random.Below(2) ? InlineKind::kUnpairedStart : InlineKind::kUnpairedEnd; node.id = Id(random); break;
            case 5:
                node.kind = InlineKind::kNativeCode;
                node.text = RandomText(random);
                node.role = static_cast<NativeRole>(random.Below(3));
                break;
            default:
                node.kind = InlineKind::kPairedStart;
                node.id = Id(random);
                node.children = RandomInline(random, depth + 1);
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
        const InlineContent target = RandomInline(random, 0);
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

// `content` with its white space changed now and then: runs made other
// runs, white space added or taken at the ends of texts, empty texts put
// in, so that many pairs are the same as the merge takes them and many not.
InlineContent Respaced(const InlineContent& content, Random& random) {
    static const std::u16string_view kSpaces[] = {u" ", u"\t", u"\n", u"  ", u" \r\n "};
    InlineContent out;
    for (const InlineNode& node : content) {
        InlineNode copy = node;
        if (copy.kind == InlineKind::kPairedStart) copy.children = Respaced(node.children, random);
        if (copy.kind == InlineKind::kText || random.Below(8) == 0) {
            std::u16string& text = copy.text;
            switch (random.Below(6)) {
                case 0: text.insert(0, kSpaces[random.Below(std::size(kSpaces))]); break;
                case 1: text += kSpaces[random.Below(std::size(kSpaces))]; break;
                case 2:
                    for (char16_t& c : text) {
                        if (c == u' ') c = u'\t';
                    }
                    break;
                case 3: text += u"x"; break;
                case 4:
                    if (copy.kind == InlineKind::kNativeCode) copy.role = NativeRole::kIsolated;
                    break;
                default: break;
            }
        }
        if (random.Below(10) == 0) out.emplace_back();  // an empty text
        out.push_back(std::move(copy));
    }
    return out;
}

TEST(SameTaken, IsTheComparisonOfTheContentsTaken) {
    Random random(20240102);
    int same = 0;
    int differ = 0;
    for (int i = 0; i < 30000; ++i) {
        const InlineContent a = RandomInline(random, 0);
        const InlineContent b = random.Below(4) == 0 ? RandomInline(random, 0) : Respaced(a, random);
        for (const bool preserve : {false, true}) {
            const bool plain = TakenAs(a, preserve) == TakenAs(b, preserve);
            ASSERT_EQ(SameTaken(a, b, preserve), plain) << "case " << i << (preserve ? " preserved" : "");
            ASSERT_EQ(SameTaken(b, a, preserve), plain) << "case " << i << (preserve ? " preserved" : "");
            ++(plain ? same : differ);
        }
    }
    EXPECT_GT(same, 3000);
    EXPECT_GT(differ, 3000);
}

}  // namespace
}  // namespace morbanek
