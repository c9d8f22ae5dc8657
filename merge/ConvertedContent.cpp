#include "merge/ConvertedContent.h"

#include <string>
#include <vector>

#include "xliff/ContentRules.h"
#include "xliff/Escaping.h"
#include "xliff/InlineTags.h"
#include "text/Unicode.h"

namespace morbanek {

namespace {


void AppendCodePoint(char32_t c, std::u16string& out) {
    if (c < 0x10000) {
        out.push_back(static_cast<char16_t>(c));
    } else {
        c -= 0x10000;
        out.push_back(static_cast<char16_t>(0xD800 + (c >> 10)));
        out.push_back(static_cast<char16_t>(0xDC00 + (c & 0x3FF)));
    }
}

// The character a well-formed reference stands for.
char32_t ReferencedCharacter(std::u16string_view reference) {
    static constexpr std::pair<std::u16string_view, char32_t> kEntities[] = {
        {u"&amp;", '&'}, {u"&lt;", '<'}, {u"&gt;", '>'}, {u"&quot;", '"'}, {u"&apos;", '\''}};
    for (const auto& [entity, value] : kEntities) {
        if (reference == entity) return value;
    }
    const bool hex = reference[2] == u'x';
    char32_t value = 0;
    for (std::size_t k = hex ? 3 : 2; k + 1 < reference.size(); ++k) {
        value = value * (hex ? 16 : 10) + static_cast<char32_t>(HexValue(reference[k]));
    }
    return value;
}

// The characters the text text[begin, end) between two tags reads back as:
// a well-formed reference stands for its character, every other & < > and
// CR for itself.
void AppendText(std::u16string_view text, std::size_t begin, std::size_t end, std::u16string& out) {
    struct Reader {
        std::u16string& out;
        void Plain(std::u16string_view run) { out.append(run); }
        void Reference(std::u16string_view reference) { AppendCodePoint(ReferencedCharacter(reference), out); }
        void Markup(char32_t c, bool) { out.push_back(static_cast<char16_t>(c)); }
        std::size_t Character(std::u16string_view chunk, std::size_t i) { return AppendCharacter(chunk, i, out); }
    };
    ForEachContentPiece(text, begin, end, Reader{out});
}

// An attribute value the conversion writes reads back as the text, with
// only the characters XML does not allow changed.
std::u16string IdOf(std::u16string_view inner) {
    std::u16string id;
    id.reserve(inner.size());
    for (std::size_t i = 0; i < inner.size();) {
        const char16_t c = inner[i];
        if (c == u'&' || c == u'<' || c == u'>' || c == u'"') {
            id.push_back(c);
            ++i;
        } else {
            i += AppendCharacter(inner, i, id);
        }
    }
    return id;
}

}  // namespace

std::optional<InlineContent> ConvertedContent(std::u16string_view markup) {
    using TagKind = InlineTag::Kind;
    std::vector<InlineTag> tags;
    std::vector<std::size_t> open;
    FindInlineTags(markup, tags, open);

    InlineContent top;
    // Each open g's children, innermost last; a parent gets no node while a
    // child is open, so the pointers stay valid.
    std::vector<InlineContent*> containers{&top};
    const auto addText = [&](std::size_t begin, std::size_t end) {
        if (begin >= end) return;
        InlineNode& node = containers.back()->emplace_back();
        AppendText(markup, begin, end, node.text);
    };
    std::size_t at = 0;
    for (const InlineTag& tag : tags) {
        addText(at, tag.open);
        at = tag.close + 1;
        const std::u16string_view inner = markup.substr(tag.open + 1, tag.close - tag.open - 1);
        if (tag.kind == TagKind::kPairedEnd) {
            containers.pop_back();
            continue;
        }
        if (tag.kind == TagKind::kPairedStart && containers.size() > kMaxInlineGDepth) {
            return std::nullopt;
        }
        InlineNode& node = containers.back()->emplace_back();
        node.kind = tag.kind;  // a QVR tag is already a kind of the shared model
        node.id = IdOf(tag.kind == TagKind::kEmpty ? inner.substr(0, inner.size() - 1) : inner);
        if (tag.kind == TagKind::kPairedStart) containers.push_back(&node.children);
    }
    addText(at, markup.size());
    return top;
}

}  // namespace morbanek
