#include "merge/TargetMarkup.h"

#include <optional>
#include <string_view>
#include <utility>
#include <vector>

#include "xliff/InlineTags.h"
#include "xliff/XliffMarkup.h"
#include "merge/ConvertedContent.h"
#include "merge/InlineCompare.h"
#include "merge/PairedTags.h"
#include "text/MessageText.h"
#include "text/Unicode.h"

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
        if (tag.kind != InlineTag::Kind::kPairedStart) continue;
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
    // The texts' end tags are looked for only once a pair needs one: most
    // targets have none, and the scan of both texts would cost more than
    // writing the target.
    Writer(std::u16string_view source, std::u16string_view currentTarget)
        : source_(source), currentTarget_(currentTarget) {}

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

    void AppendEndTag(const std::u16string& id, std::u16string& out) {
        if (!endTagsFound_) {
            CollectEndTags(source_, fromSource_);
            CollectEndTags(currentTarget_, fromTarget_);
            endTagsFound_ = true;
        }
        const std::u16string_view* end = Find(fromSource_, id);
        if (end == nullptr) end = Find(fromTarget_, id);
        if (end != nullptr) {
            out.append(*end);
            return;
        }
        const std::size_t at = out.size();
        out += u"</";
        for (const char16_t c : id) {
            if (c == u' ' || c == u'\t') break;
            if (c != u'/') out.push_back(c);
        }
        if (out.size() == at + 2) out += u'g';
        out += u'>';
    }

    static void AppendTag(const std::u16string& id, std::u16string_view close, std::u16string& out) {
        out += u'<';
        out += id;
        out += close;
    }

    bool WriteNode(const InlineNode& node, std::u16string& out) {
        const bool startsWithSlash = !node.id.empty() && node.id.front() == u'/';
        const bool endsWithSlash = !node.id.empty() && node.id.back() == u'/';
        switch (node.kind) {
            case Kind::kText: AppendText(node.text, true, out); return true;
            case Kind::kPairedStart:
            case Kind::kUnpairedStart:
                if (!Writable(node)) return false;
                if (startsWithSlash || endsWithSlash) {
                    return Fail(u"a start tag's id begins or ends with '/', which QVR would read as another kind of tag");
                }
                AppendTag(node.id, u">", out);
                if (node.kind == Kind::kUnpairedStart) return true;
                if (!Write(node.children, out)) return false;
                AppendEndTag(node.id, out);
                return true;
            case Kind::kEmpty:
                if (!Writable(node)) return false;
                AppendTag(node.id, u"/>", out);
                return true;
            case Kind::kUnpairedEnd:
                if (!Writable(node)) return false;
                if (!startsWithSlash) {
                    return Fail(u"an end tag's id does not begin with '/', so QVR cannot write it as an end tag");
                }
                if (endsWithSlash) return Fail(u"an end tag's id ends with '/', which QVR would read as an empty tag");
                AppendTag(node.id, u">", out);
                return true;
            case Kind::kNativeCode: AppendText(node.text, false, out); return true;
            case Kind::kPairedEnd: break;  // a tag of markup, never a node of content
        }
        return true;
    }

    std::u16string_view source_, currentTarget_;
    bool endTagsFound_ = false;
    EndTags fromSource_, fromTarget_;  // views of source_ and currentTarget_
};

bool IsNativeCode(const InlineNode& node) {
    return node.kind == Kind::kNativeCode;
}

// Appends `node` to `out` as the model holds content: a text joined to a
// text before it, an empty one not at all.
void Append(InlineNode node, InlineContent& out) {
    if (node.kind == Kind::kText) {
        if (node.text.empty()) return;
        if (!out.empty() && out.back().kind == Kind::kText) {
            out.back().text += node.text;
            return;
        }
    }
    out.push_back(std::move(node));
}

// `content` without its native code, for telling whether the native code
// or the other elements keep a target from coming back.
InlineContent WithoutNativeCode(const InlineContent& content) {
    InlineContent out;
    for (const InlineNode& node : content) {
        if (IsNativeCode(node)) continue;
        InlineNode copy = node;
        if (copy.kind == Kind::kPairedStart) copy.children = WithoutNativeCode(copy.children);
        Append(std::move(copy), out);
    }
    return out;
}

// The markup for `target`, and why it cannot be written or would not come
// back as `target` (empty when it would). `plainly`: the target is compared
// through copies made by WithNativeCodeConverted and PairedAsConverted even
// where they are the target itself, as the differential tests check.
std::u16string Problem(const InlineContent& target, std::u16string_view source, std::u16string_view currentTarget,
                       std::u16string& markup, bool plainly) {
    Writer writer(source, currentTarget);
    if (!writer.Write(target, markup)) return std::move(writer.problem);
    // What the conversion would make of the markup must be the target again,
    // element for element, with native code standing for what it converts to.
    const std::optional<InlineContent> back = ConvertedContent(markup);
    if (!plainly && back && ComparesAsItStands(target)) {
        if (*back == target) return {};
        return u"its inline elements would pair differently in QVR";
    }
    const std::optional<InlineContent> expected = WithNativeCodeConverted(target);
    if (!back || !expected) {
        return u"its tags would nest more than " +
               DecimalText(static_cast<std::int64_t>(kMaxInlineGDepth)) +
               u" levels deep in QVR";
    }
    std::optional<TagPair> otherTags;
    if (*back != PairedAsConverted(*expected, &otherTags)) {
        if (HoldsNativeCode(target)) {
            std::u16string plain;
            if (Problem(WithoutNativeCode(target), source, currentTarget, plain, plainly).empty()) {
                return u"its native code would pair or run together with the markup around it in QVR";
            }
        }
        return u"its inline elements would pair differently in QVR";
    }
    if (otherTags) {
        return u"its unpaired start tag " + QuotedText(u"<" + otherTags->start + u">") + u" and end tag " +
               QuotedText(u"<" + otherTags->end + u">") + u" would read back as one element";
    }
    return {};
}

TargetMarkup Markup(const InlineContent& target, std::u16string_view source, std::u16string_view currentTarget,
                    bool plainly) {
    TargetMarkup result;
    result.problem = Problem(target, source, currentTarget, result.markup, plainly);
    result.ok = result.problem.empty();
    if (!result.ok) result.markup.clear();
    return result;
}

}  // namespace

std::optional<InlineContent> WithNativeCodeConverted(const InlineContent& content) {
    InlineContent out;
    for (const InlineNode& node : content) {
        if (IsNativeCode(node)) {
            std::u16string code;
            AppendText(node.text, false, code);
            std::optional<InlineContent> converted = ConvertedContent(code);
            if (!converted) return std::nullopt;
            for (InlineNode& piece : *converted) Append(std::move(piece), out);
            continue;
        }
        InlineNode copy = node;
        if (copy.kind == Kind::kPairedStart) {
            std::optional<InlineContent> children = WithNativeCodeConverted(copy.children);
            if (!children) return std::nullopt;
            copy.children = std::move(*children);
        }
        Append(std::move(copy), out);
    }
    return out;
}

TargetMarkup MarkupForTarget(const InlineContent& target, std::u16string_view source, std::u16string_view currentTarget) {
    return Markup(target, source, currentTarget, false);
}

TargetMarkup MarkupForTargetPlainly(const InlineContent& target, std::u16string_view source,
                                    std::u16string_view currentTarget) {
    return Markup(target, source, currentTarget, true);
}

}  // namespace morbanek
