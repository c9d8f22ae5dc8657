#include "merge/TargetMarkup.h"

#include <optional>
#include <string_view>
#include <utility>
#include <vector>

#include "conversion/InlineTags.h"
#include "conversion/modMorbanek.h"
#include "merge/ConvertedContent.h"
#include "merge/InlineCompare.h"
#include "merge/QvrEdits.h"
#include "text/MessageText.h"

namespace morbanek {

namespace {

using Kind = InlineNode::Kind;

// A paired start tag's inner text and its end tag as written; a segment
// holds a few, so a list searched in order is all it takes.
using EndTags = std::vector<std::pair<std::u16string_view, std::u16string_view>>;

// The end tag of each paired start tag in `markup`, the first pair of each
// inner text first.
void CollectEndTags(std::u16string_view markup, EndTags& ends) {
    std::vector<InlineTag> tags;
    std::vector<std::size_t> open;
    FindInlineTags(markup, tags, open);
    for (const InlineTag& tag : tags) {
        if (tag.kind != InlineTag::Kind::kStart) continue;
        const InlineTag& end = tags[tag.partner];
        ends.emplace_back(markup.substr(tag.open + 1, tag.close - tag.open - 1),
                          markup.substr(end.open, end.close - end.open + 1));
    }
}

// A line holds no line end, and no character that an editor or a terminal
// may take for one or obey (see IsLineText): those stand as references,
// which the conversion reads back as the characters. TAB is text.
bool StandsAsReference(char16_t c) {
    return (c < 0x20 && c != u'\t') || (c >= 0x7F && c <= 0x9F) || c == 0x2028 || c == 0x2029;
}

void AppendText(std::u16string_view text, bool escapeMarkup, std::u16string& out) {
    for (const char16_t c : text) {
        switch (c) {
            case u'&': escapeMarkup ? out += u"&amp;" : out += c; break;
            case u'<': escapeMarkup ? out += u"&lt;" : out += c; break;
            case u'>': escapeMarkup ? out += u"&gt;" : out += c; break;
            default:
                if (StandsAsReference(c)) {
                    out += u"&#" + DecimalText(c) + u";";
                } else {
                    out += c;
                }
        }
    }
}

bool Has(std::u16string_view id, char16_t c) { return id.find(c) != std::u16string_view::npos; }

class Writer {
public:
    Writer(std::u16string_view source, std::u16string_view currentTarget) {
        CollectEndTags(source, fromSource_);
        CollectEndTags(currentTarget, fromTarget_);
    }

    bool Write(const InlineContent& content, std::u16string& out) {
        for (const InlineNode& node : content) {
            if (!WriteNode(node, out)) return false;
        }
        return true;
    }

    std::u16string problem;

private:
    bool Fail(std::u16string why) {
        problem = std::move(why);
        return false;
    }

    // An id that stands between < and > by itself: no '>' (it would end the
    // tag), and nothing a line cannot hold (a tag takes no references).
    bool Writable(const InlineNode& node) {
        if (Has(node.id, u'>') || !IsLineText(node.id, true)) {
            return Fail(u"the id of an inline element holds '>', a line break or a control character, which QVR "
                        u"tags cannot hold");
        }
        return true;
    }

    static const std::u16string_view* Find(const EndTags& ends, std::u16string_view id) {
        for (const auto& [inner, end] : ends) {
            if (inner == id) return &end;
        }
        return nullptr;
    }

    std::u16string EndTag(const std::u16string& id) const {
        if (const auto* end = Find(fromSource_, id)) return std::u16string(*end);
        if (const auto* end = Find(fromTarget_, id)) return std::u16string(*end);
        std::u16string name;
        for (const char16_t c : id) {
            if (c == u' ' || c == u'\t') break;
            if (c != u'/') name.push_back(c);
        }
        return u"</" + (name.empty() ? std::u16string(u"g") : name) + u">";
    }

    bool WriteNode(const InlineNode& node, std::u16string& out) {
        const bool startsWithSlash = !node.id.empty() && node.id.front() == u'/';
        const bool endsWithSlash = !node.id.empty() && node.id.back() == u'/';
        switch (node.kind) {
            case Kind::kText: AppendText(node.text, true, out); return true;
            case Kind::kG:
            case Kind::kBx:
                if (!Writable(node)) return false;
                if (startsWithSlash || endsWithSlash) {
                    return Fail(u"a start tag's id begins or ends with '/', which QVR would read as another kind of tag");
                }
                out += u"<" + node.id + u">";
                if (node.kind == Kind::kBx) return true;
                if (!Write(node.children, out)) return false;
                out += EndTag(node.id);
                return true;
            case Kind::kX:
                if (!Writable(node)) return false;
                out += u"<" + node.id + u"/>";
                return true;
            case Kind::kEx:
                if (!Writable(node)) return false;
                if (!startsWithSlash || endsWithSlash) {
                    return Fail(u"an end tag's id does not begin with '/', so QVR cannot write it as an end tag");
                }
                out += u"<" + node.id + u">";
                return true;
            case Kind::kPh:
            case Kind::kIt:
            case Kind::kBpt:
            case Kind::kEpt: AppendText(node.text, false, out); return true;
        }
        return true;
    }

    EndTags fromSource_, fromTarget_;  // views of the texts given to the constructor
};

bool HoldsBx(const InlineContent& content) {
    for (const InlineNode& node : content) {
        if (node.kind == Kind::kBx || (node.kind == Kind::kG && HoldsBx(node.children))) return true;
    }
    return false;
}

}  // namespace

TargetMarkup MarkupForTarget(const InlineContent& target, std::u16string_view source, std::u16string_view currentTarget) {
    TargetMarkup result;
    Writer writer(source, currentTarget);
    if (!writer.Write(target, result.markup)) {
        result.problem = std::move(writer.problem);
        result.markup.clear();
        return result;
    }
    // What the conversion would make of the markup must be the target again,
    // element for element; native code is markup of its own and is not held
    // to that.
    if (!HoldsNativeCode(target)) {
        const std::optional<InlineContent> back = ConvertedContent(result.markup);
        if (!back || !(HoldsBx(target) ? *back == PairedAsConverted(target) : *back == target)) {
            result.markup.clear();
            result.problem = u"its inline elements would pair differently in QVR";
            return result;
        }
    }
    result.ok = true;
    return result;
}

}  // namespace morbanek
