/*
 * Works out from a unit's source and target texts what a reader would get from the XLIFF 2 written
 * for them: the data texts, the codes and both sides as inline content. One CodePlan made from
 * both texts numbers the codes and their data, so the two sides agree on them. Text is escaped as
 * the writer does it and then resolved again, so whatever the escaping changes or drops shows here
 * too.
 */
#include "xliff2/Xliff2Codes.h"

#include <cstdint>

#include "xliff/Escaping.h"
#include "xliff/InlineTags.h"
#include "xliff2/CodePlan.h"
#include "xliff2/Xliff2Content.h"

namespace morbanek::xliff2 {

namespace {

// Widens byte by byte, which gives the right characters for ASCII alone.
std::u16string Ascii(std::string_view ascii) { return std::u16string(ascii.begin(), ascii.end()); }

std::u16string Decimal(std::uint32_t value, std::u16string_view prefix = {}) {
    std::u16string out(prefix);
    AppendDecimal(value, out);
    return out;
}

// The characters a reader gets from content the writer made with
// AppendInlineText: its references resolved (all well-formed, by
// construction), everything else as it stands.
void AppendCharacters(std::u16string_view escaped, std::u16string& out) {
    for (std::size_t i = 0; i < escaped.size(); ++i) {
        if (escaped[i] != u'&') {
            out += escaped[i];
            continue;
        }
        const std::size_t semicolon = escaped.find(u';', i);
        const std::u16string_view name = escaped.substr(i + 1, semicolon - i - 1);
        i = semicolon;
        if (name == u"amp") { out += u'&'; continue; }
        if (name == u"lt") { out += u'<'; continue; }
        if (name == u"gt") { out += u'>'; continue; }
        if (name == u"quot") { out += u'"'; continue; }
        if (name == u"apos") { out += u'\''; continue; }
        // The name starts with its number sign, so digits begin at 1, or at 2 after an x. For
        // #x1F600 the value less 0x10000 is 0xF600, which gives the surrogates 0xD83D and 0xDE00.
        const bool hex = name.size() > 1 && name[1] == u'x';
        char32_t value = 0;
        for (std::size_t k = hex ? 2 : 1; k < name.size(); ++k) {
            value = value * (hex ? 16 : 10) + static_cast<char32_t>(HexValue(name[k]));
        }
        if (value >= 0x10000) {
            out += static_cast<char16_t>(0xD800 + ((value - 0x10000) >> 10));
            out += static_cast<char16_t>(0xDC00 + ((value - 0x10000) & 0x3FF));
        } else {
            out += static_cast<char16_t>(value);
        }
    }
}

void AppendText(std::u16string_view text, std::size_t begin, std::size_t end, InlineContent& out) {
    std::u16string escaped;
    AppendInlineText(text, begin, end, escaped);
    // Two tags side by side get no empty text node between them.
    if (escaped.empty()) return;
    if (out.empty() || out.back().kind != InlineKind::kText) out.push_back(InlineNode{});
    AppendCharacters(escaped, out.back().text);
}

InlineContent ContentOf(std::u16string_view text, int which, const CodePlan<char16_t>& plan) {
    InlineContent top;
    // The lists being filled: the top level, then each open pc's children.
    std::vector<InlineContent*> lists{&top};
    const std::vector<InlineTag>& tags = plan.Tags(which);
    std::size_t at = 0;
    for (std::size_t k = 0; k < tags.size(); ++k) {
        const InlineTag& tag = tags[k];
        AppendText(text, at, tag.open, *lists.back());
        at = tag.close + 1;
        // An end makes no node of its own; the text after it goes to the parent's list. The tags
        // must nest, or this would close the wrong list.
        if (tag.kind == InlineKind::kPairedEnd) {
            lists.pop_back();
            continue;
        }
        InlineNode node;
        node.kind = tag.kind;
        node.id = Decimal(plan.Id(which, k));
        lists.back()->push_back(std::move(node));
        // The pointer holds because the parent's list gets no further node, and so does not move,
        // until this one is popped.
        if (tag.kind == InlineKind::kPairedStart) lists.push_back(&lists.back()->back().children);
    }
    AppendText(text, at, text.size(), *lists.back());
    return top;
}

}  // namespace

Xliff2UnitCodes Xliff2CodesOf(std::u16string_view source, std::u16string_view target) {
    CodePlan<char16_t> plan;
    plan.Make(source, target);
    Xliff2UnitCodes unit;
    const std::vector<std::u16string_view>& texts = plan.DataTexts();
    for (std::size_t n = 0; n < texts.size(); ++n) {
        // Numbered from 1 like plan.Data, so a dataRef of d3 names the third text.
        unit.data.push_back({Decimal(static_cast<std::uint32_t>(n + 1), u"d"), std::u16string(texts[n])});
    }
    const std::u16string_view views[2] = {source, target};
    for (int which = CodePlan<char16_t>::kSource; which <= CodePlan<char16_t>::kTarget; ++which) {
        const std::vector<InlineTag>& tags = plan.Tags(which);
        for (std::size_t k = 0; k < tags.size(); ++k) {
            const InlineTag& tag = tags[k];
            const std::uint32_t id = plan.Id(which, k);
            // Relies on the plan numbering codes from 1 in the order these loops first meet them,
            // source before target. With three codes recorded, a target's tag of id 2 is skipped
            // and one of id 4 is added.
            if (tag.kind == InlineKind::kPairedEnd || id <= unit.codes.size()) continue;  // known already
            Xliff2Code code;
            code.kind = tag.kind;
            code.id = Decimal(id);
            code.dataRef = Decimal(plan.Data(which, k), u"d");
            // The end tag is skipped above, so its data is reached through the start's partner, an
            // index into the same tags.
            if (tag.kind == InlineKind::kPairedStart) code.dataRefEnd = Decimal(plan.Data(which, tag.partner), u"d");
            const CodeType type = TypeOfTag(views[which], tag.open, tag.close);
            code.type = Ascii(type.type);
            code.subType = Ascii(type.subType);
            unit.codes.push_back(std::move(code));
        }
    }
    unit.source = ContentOf(source, CodePlan<char16_t>::kSource, plan);
    unit.target = ContentOf(target, CodePlan<char16_t>::kTarget, plan);
    return unit;
}

}  // namespace morbanek::xliff2
