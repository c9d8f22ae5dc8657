/*
 * Turns a flat run of start, end and character events into a tree of inline nodes without
 * recursion. Begin resets the state, Start and End push and pop frames that decide where text and
 * new nodes go, and Finish hands the tree over; Layout keeps its answer until the next Begin.
 * Characters pile up in text_ and move into a node when an inline element starts or ends, or in
 * Finish. A stack of counters beside the open lists judges the whitespace at each boundary, which
 * must be read before that text is flushed.
 */
#include "xliff/ContentBuilder.h"

#include <algorithm>
#include <iterator>

#include "xliff/ExpatSupport.h"
#include "text/MessageText.h"

namespace morbanek::xliff_detail {

namespace {

using Kind = InlineNode::Kind;

// XLIFF 1.x's inline elements other than <g> in the shared model: the one
// place its reading maps them (InlineTags.cpp writes them).
constexpr struct {
    std::string_view name;
    Kind kind;
    NativeRole role;
} kCodeElements[] = {
    {"x", Kind::kEmpty, NativeRole::kNone},
    {"bx", Kind::kUnpairedStart, NativeRole::kNone},
    {"ex", Kind::kUnpairedEnd, NativeRole::kNone},
    {"ph", Kind::kNativeCode, NativeRole::kPlaceholder},
    {"it", Kind::kNativeCode, NativeRole::kIsolated},
    {"bpt", Kind::kNativeCode, NativeRole::kBegin},
    {"ept", Kind::kNativeCode, NativeRole::kEnd},
};

}  // namespace

void ContentBuilder::Begin(std::vector<std::u16string>* types) {
    types_ = types;
    top_.clear();
    frames_.clear();
    containers_.assign(1, &top_);
    code_ = nullptr;
    text_.clear();
    elements_ = 0;
    lineBreakEnd_ = std::string::npos;
    lists_.assign(1, ListLayout{});
    anyBoundary_ = false;
    allLaidOut_ = true;
}

ContentBuilder::Started ContentBuilder::Start(bool xliff, std::string_view local, const XML_Char** attributes) {
    // Markup inside a code element loses its tags but leaves its characters in text_:
    // <ph>a<sub>b</sub>c</ph> gives one node with the text "abc". As this test comes first,
    // nothing in there is refused or counted.
    if (!frames_.empty() && (frames_.back() == Frame::kCode || frames_.back() == Frame::kInsideCode)) {
        frames_.push_back(Frame::kInsideCode);
        return Started::kTaken;
    }
    if (!xliff || local == "mrk") {
        // The text is not flushed here, so a<mrk>b</mrk>c ends up as the single text node "abc".
        frames_.push_back(Frame::kTransparent);
        return Started::kTaken;
    }
    Kind kind = Kind::kPairedStart;
    NativeRole role = NativeRole::kNone;
    if (elements_ == kMaxElements) return Started::kTooMany;
    if (local == "g") {
        // containers_ holds top_ besides the open <g>s, so its size is the depth this <g> would
        // have.
        if (containers_.size() > kMaxGDepth) return Started::kTooDeep;
    } else {
        const auto* found = std::find_if(std::begin(kCodeElements), std::end(kCodeElements),
                                         [&](const auto& e) { return e.name == local; });
        if (found == std::end(kCodeElements)) return Started::kNotInline;
        kind = found->kind;
        role = found->role;
    }
    ListLayout& list = lists_.back();
    ++list.elements;
    // Has to come before FlushText, which clears the text being judged.
    if (BoundaryLaidOut()) ++list.laidOut;
    FlushText();
    ++elements_;
    InlineNode& node = containers_.back()->emplace_back();
    node.kind = kind;
    node.role = role;
    if (const XML_Char* id = FindAttribute(attributes, "id")) AppendUtf16(id, node.id);
    if (types_ != nullptr) {
        std::u16string& type = types_->emplace_back();
        if (const XML_Char* ctype = FindAttribute(attributes, "ctype")) AppendUtf16(ctype, type);
    }
    if (kind == Kind::kPairedStart) {
        // The pointer stays good while this <g> is open, because new nodes then go into its
        // children or deeper and the vector that holds the node does not grow.
        containers_.push_back(&node.children);
        lists_.emplace_back();
        frames_.push_back(Frame::kG);
    } else {
        code_ = &node;
        frames_.push_back(Frame::kCode);
    }
    return Started::kTaken;
}

// A known GCC 12 false positive in release builds: a literal joined to a
// std::u16string, inlined, is taken for a memcpy of overlapping ranges of
// an impossible size (-Wrestrict). Clang has no such warning.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wrestrict"
#endif
std::u16string ContentBuilder::Refusal(Started started, std::string_view local, std::u16string_view where) {
    if (started == Started::kTooDeep) {
        return u"<g> nested more than " + DecimalText(static_cast<std::int64_t>(kMaxGDepth)) + u" levels deep";
    }
    if (started == Started::kTooMany) {
        return u"more than " + GroupedDecimalText(static_cast<std::int64_t>(kMaxElements)) + u" inline elements in " +
               std::u16string(where);
    }
    return u"<" + Utf16(local) + u"> is not allowed in " + std::u16string(where);
}
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic pop
#endif

void ContentBuilder::End() {
    // An element must be open: the content's own end tag belongs to Finish, and InsideElement
    // tells the two apart.
    const Frame frame = frames_.back();
    frames_.pop_back();
    if (frame == Frame::kG) {
        // CloseList still needs the text before </g>, and FlushText needs this <g> on top of
        // containers_ to put that text in it.
        CloseList();
        FlushText();
        containers_.pop_back();
    } else if (frame == Frame::kCode) {
        AppendUtf16(text_, code_->text);
        text_.clear();
        lineBreakEnd_ = std::string::npos;
        code_ = nullptr;
    }
}

InlineContent ContentBuilder::Finish() {
    CloseList();
    FlushText();
    containers_.clear();
    InlineContent content;
    content.reserve(top_.size());
    std::move(top_.begin(), top_.end(), std::back_inserter(content));
    top_.clear();
    return content;
}

ContentLayout ContentBuilder::Layout() const {
    if (!anyBoundary_) return ContentLayout::kNoBoundaries;
    return allLaidOut_ ? ContentLayout::kIndented : ContentLayout::kAsWritten;
}

void ContentBuilder::FlushText() {
    // The offset counts into text_, so it must not outlive it.
    lineBreakEnd_ = std::string::npos;
    if (text_.empty()) return;
    InlineNode& node = containers_.back()->emplace_back();
    AppendUtf16(text_, node.text);
    text_.clear();
}

bool ContentBuilder::BoundaryLaidOut() const {
    // "a\n  " with a raw break has lineBreakEnd_ 2 and size 4, and passes; "a\n" fails for want of
    // an indent.
    if (lineBreakEnd_ == std::string::npos || lineBreakEnd_ == text_.size()) return false;
    for (std::size_t i = lineBreakEnd_; i < text_.size(); ++i) {
        if (text_[i] != ' ' && text_[i] != '\t') return false;
    }
    return true;
}

// Two elements make three boundaries: with both starts laid out and the end too, 2 + 1 equals 2 +
// 1, and one miss settles the whole content as not laid out. A list of text alone has no say.
void ContentBuilder::CloseList() {
    const ListLayout list = lists_.back();
    lists_.pop_back();
    if (list.elements == 0) return;
    anyBoundary_ = true;
    // Before each element and before the list's end.
    if (list.laidOut + (BoundaryLaidOut() ? 1 : 0) != list.elements + 1) allLaidOut_ = false;
}

}  // namespace morbanek::xliff_detail
