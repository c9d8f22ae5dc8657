#include "merge/InlineCompare.h"

#include <string>
#include <utility>
#include <vector>

#include "text/XmlCharacters.h"

namespace morbanek {

namespace {

using Kind = InlineNode::Kind;

// Makes every run of white space in `text` one blank, in place.
void Collapse(std::u16string& text) {
    std::size_t out = 0;
    bool space = false;
    for (const char16_t c : text) {
        if (IsXmlSpace(c)) {
            space = true;
            continue;
        }
        if (space) text[out++] = u' ';
        space = false;
        text[out++] = c;
    }
    if (space) text[out++] = u' ';
    text.resize(out);
}

void CollapseAll(InlineContent& content) {
    for (InlineNode& node : content) {
        if (node.kind == Kind::kText) Collapse(node.text);
        if (node.kind == Kind::kPairedStart) CollapseAll(node.children);
    }
}

// One piece of content laid out flat: a text, or an element's start, end
// or whole (for the empty ones and native code).
struct Token {
    enum class Type : std::uint8_t { kText, kOpen, kClose, kElement } type;
    const InlineNode* node;
    std::u16string_view text;  // kText: what still counts
};

void Flatten(const InlineContent& content, std::vector<Token>& out) {
    for (const InlineNode& node : content) {
        if (node.kind == Kind::kText) {
            out.push_back({Token::Type::kText, &node, node.text});
        } else if (node.kind == Kind::kPairedStart) {
            out.push_back({Token::Type::kOpen, &node, {}});
            Flatten(node.children, out);
            out.push_back({Token::Type::kClose, &node, {}});
        } else {
            out.push_back({Token::Type::kElement, &node, {}});
        }
    }
}

std::u16string_view TrimStart(std::u16string_view text) {
    while (!text.empty() && IsXmlSpace(text.front())) text.remove_prefix(1);
    return text;
}

std::u16string_view TrimEnd(std::u16string_view text) {
    while (!text.empty() && IsXmlSpace(text.back())) text.remove_suffix(1);
    return text;
}

// The tokens of `content` with the white space that does not count set
// aside, and empty texts dropped: white space next to an element, and
// without `preserve` also at either end of the whole (XML's rule).
void Comparable(const InlineContent& content, bool preserve, std::vector<Token>& kept) {
    std::vector<Token> tokens;
    Flatten(content, tokens);
    kept.clear();
    kept.reserve(tokens.size());
    for (std::size_t i = 0; i < tokens.size(); ++i) {
        Token token = tokens[i];
        if (token.type == Token::Type::kText) {
            if (i > 0 || !preserve) token.text = TrimStart(token.text);
            if (i + 1 < tokens.size() || !preserve) token.text = TrimEnd(token.text);
            if (token.text.empty()) continue;
        }
        kept.push_back(token);
    }
}

// True when the two texts are the same once every run of white space in
// each counts as one blank.
bool SameCollapsed(std::u16string_view a, std::u16string_view b) {
    std::size_t i = 0, j = 0;
    while (i < a.size() && j < b.size()) {
        const bool spaceA = IsXmlSpace(a[i]), spaceB = IsXmlSpace(b[j]);
        if (spaceA != spaceB) return false;
        if (spaceA) {
            while (i < a.size() && IsXmlSpace(a[i])) ++i;
            while (j < b.size() && IsXmlSpace(b[j])) ++j;
            continue;
        }
        if (a[i++] != b[j++]) return false;
    }
    const auto onlySpace = [](std::u16string_view rest) {
        for (const char16_t c : rest) {
            if (!IsXmlSpace(c)) return false;
        }
        return true;
    };
    return onlySpace(a.substr(i)) && onlySpace(b.substr(j));
}

bool SameToken(const Token& a, const Token& b, bool preserve) {
    if (a.type != b.type) return false;
    switch (a.type) {
        case Token::Type::kText: return preserve ? a.text == b.text : SameCollapsed(a.text, b.text);
        case Token::Type::kClose: return true;
        case Token::Type::kOpen: return a.node->id == b.node->id;
        case Token::Type::kElement:
            return a.node->kind == b.node->kind && a.node->id == b.node->id && a.node->text == b.node->text;
    }
    return false;
}

}  // namespace

InlineContent TakenAs(InlineContent content, bool preserve) {
    if (preserve) return content;
    InlineContent taken = std::move(content);
    CollapseAll(taken);
    // None at either end of the whole: the first and the last text that
    // stand at the ends, at whatever depth.
    std::vector<Token> tokens;
    Flatten(taken, tokens);
    if (!tokens.empty() && tokens.front().type == Token::Type::kText) {
        auto* first = const_cast<InlineNode*>(tokens.front().node);
        first->text = std::u16string(TrimStart(first->text));
    }
    if (!tokens.empty() && tokens.back().type == Token::Type::kText) {
        auto* last = const_cast<InlineNode*>(tokens.back().node);
        last->text = std::u16string(TrimEnd(last->text));
    }
    const auto dropEmpty = [](auto& self, InlineContent& list) -> void {
        for (std::size_t i = 0; i < list.size();) {
            if (list[i].kind == Kind::kPairedStart) self(self, list[i].children);
            if (list[i].kind == Kind::kText && list[i].text.empty()) {
                list.erase(list.begin() + static_cast<std::ptrdiff_t>(i));
            } else {
                ++i;
            }
        }
    };
    dropEmpty(dropEmpty, taken);
    return taken;
}

bool SameContent(const InlineContent& a, const InlineContent& b, bool preserve) {
    // Without `preserve` every text counts trimmed, with its runs of white
    // space as one blank: TakenAs's reading, compared without copying.
    std::vector<Token> ta, tb;
    Comparable(a, preserve, ta);
    Comparable(b, preserve, tb);
    if (ta.size() != tb.size()) return false;
    for (std::size_t i = 0; i < ta.size(); ++i) {
        if (!SameToken(ta[i], tb[i], preserve)) return false;
    }
    return true;
}

namespace {

// The characters of Collapse(text) one at a time, once `text` has lost the
// white space at its start and end that TakenAs trims.
class Collapsed {
public:
    explicit Collapsed(std::u16string_view text) : text_(text) {}
    // The next character in `c`; false past the end.
    bool Next(char16_t& c) {
        if (i_ == text_.size()) return false;
        if (IsXmlSpace(text_[i_])) {
            while (i_ < text_.size() && IsXmlSpace(text_[i_])) ++i_;
            c = u' ';
            return true;
        }
        c = text_[i_++];
        return true;
    }

private:
    std::u16string_view text_;
    std::size_t i_ = 0;
};

bool SameCollapsedExactly(std::u16string_view a, std::u16string_view b) {
    Collapsed x(a), y(b);
    for (;;) {
        char16_t c = 0, d = 0;
        const bool more = x.Next(c);
        if (more != y.Next(d)) return false;
        if (!more) return true;
        if (c != d) return false;
    }
}

// The text of a text node as TakenAs leaves it, before collapsing: trimmed
// where the node is the first or the last of the whole content.
std::u16string_view TakenText(const InlineNode& node, bool first, bool last) {
    std::u16string_view text = node.text;
    if (first) text = TrimStart(text);
    if (last) text = TrimEnd(text);
    return text;
}

// TakenAs(a, false) == TakenAs(b, false), node for node, without making
// either: `top` for the whole content, whose first and last texts TakenAs
// trims.
bool SameTakenLists(const InlineContent& a, const InlineContent& b, bool top) {
    const auto text = [top](const InlineContent& list, std::size_t i) {
        return TakenText(list[i], top && i == 0, top && i + 1 == list.size());
    };
    // A text that TakenAs leaves empty is dropped.
    const auto dropped = [&](const InlineContent& list, std::size_t i) {
        return list[i].kind == Kind::kText && text(list, i).empty();
    };
    std::size_t i = 0, j = 0;
    for (;;) {
        while (i < a.size() && dropped(a, i)) ++i;
        while (j < b.size() && dropped(b, j)) ++j;
        if (i == a.size() || j == b.size()) return i == a.size() && j == b.size();
        const InlineNode& x = a[i];
        const InlineNode& y = b[j];
        if (x.kind != y.kind || x.id != y.id || x.role != y.role) return false;
        if (x.kind == Kind::kText ? !SameCollapsedExactly(text(a, i), text(b, j)) : x.text != y.text) return false;
        if (x.kind == Kind::kPairedStart ? !SameTakenLists(x.children, y.children, false) : x.children != y.children) {
            return false;
        }
        ++i;
        ++j;
    }
}

}  // namespace

bool SameTaken(const InlineContent& a, const InlineContent& b, bool preserve) {
    if (preserve) return a == b;
    // As TakenAs(a, false) == TakenAs(b, false), which copies both: the
    // merge asks this of every changed target.
    return SameTakenLists(a, b, true);
}

InlineContent WithoutLayout(const InlineContent& content) {
    bool holdsElement = false;
    for (const InlineNode& node : content) holdsElement = holdsElement || node.kind != Kind::kText;
    InlineContent out;
    out.reserve(content.size());
    for (const InlineNode& node : content) {
        InlineNode copy = node;
        if (copy.kind == Kind::kPairedStart) copy.children = WithoutLayout(copy.children);
        if (copy.kind == Kind::kText && holdsElement) {
            // No two texts stand in a row, so each one here ends at a boundary.
            std::u16string& text = copy.text;
            std::size_t cut = text.size();
            while (cut > 0 && (text[cut - 1] == u' ' || text[cut - 1] == u'\t')) --cut;
            if (cut > 0 && cut < text.size() && text[cut - 1] == u'\n') text.resize(cut - 1);
            if (text.empty()) continue;
        }
        out.push_back(std::move(copy));
    }
    return out;
}

bool LaidOut(const TranslatedUnit& unit, const InlineContent& documentSource) {
    using Layout = ContentLayout;
    if (unit.sourceLayout == Layout::kAsWritten || unit.targetLayout == Layout::kAsWritten) return false;
    if (unit.sourceLayout == Layout::kNoBoundaries) return unit.targetLayout == Layout::kIndented;
    return !unit.source || *unit.source != documentSource;
}

bool LaidOutBesideItsSource(const TranslatedUnit& unit) {
    using Layout = ContentLayout;
    if (unit.sourceLayout == Layout::kAsWritten || unit.targetLayout == Layout::kAsWritten) return false;
    // A kIndented source that is the document's own is content, not layout.
    return unit.sourceLayout == Layout::kNoBoundaries && unit.targetLayout == Layout::kIndented;
}

bool HoldsNativeCode(const InlineContent& content) {
    for (const InlineNode& node : content) {
        if (node.kind == Kind::kNativeCode) {
            return true;
        }
        if (node.kind == Kind::kPairedStart && HoldsNativeCode(node.children)) return true;
    }
    return false;
}

}  // namespace morbanek
