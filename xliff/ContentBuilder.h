// The builder of a <source>'s or <target>'s inline content from the expat
// events between its start and end tags, for the file reader and the
// fragment parse. Inside xliff/ only.
#pragma once

#include <expat.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "xliff/InlineContent.h"

namespace morbanek::xliff_detail {

// Builds the InlineContent of one <source> or <target> from the expat events
// between its start and end tags, and finds its ContentLayout on the way.
// Its buffers stay with it from one content to the next, so that a run over
// many units allocates only what it hands out.
class ContentBuilder {
public:
    // Starts a new content; with `types`, the ctype of each of its inline
    // elements (empty for one without) is appended there in document order.
    void Begin(std::vector<std::u16string>* types = nullptr);
    // Whether an element started inside the content is still open.
    [[nodiscard]] bool InsideElement() const { return !frames_.empty(); }
    // The bounds of one content (see InlineContent.h for why).
    static constexpr std::size_t kMaxGDepth = kMaxInlineGDepth;
    static constexpr std::size_t kMaxElements = kMaxInlineElements;
    enum class Started : std::uint8_t { kTaken, kNotInline, kTooDeep, kTooMany };
    // An element starts inside the content; `xliff`: it is in the document's
    // XLIFF namespace. Changes nothing unless it returns kTaken: kNotInline
    // for an XLIFF element that inline content does not allow, kTooDeep for a
    // <g> beyond kMaxGDepth, kTooMany for an inline element past kMaxElements.
    [[nodiscard]] Started Start(bool xliff, std::string_view local, const XML_Char** attributes);
    // The message for a Start that was not kTaken.
    [[nodiscard]] static std::u16string Refusal(Started started, std::string_view local, std::u16string_view where);
    // The element last started inside the content ends.
    void End();
    // Character data; `rawLineBreak`: it is a line break written as itself
    // in the file (expat hands each one alone), not as a reference.
    void Characters(const XML_Char* text, int length, bool rawLineBreak = false) {
        text_.append(text, static_cast<std::size_t>(length));
        if (rawLineBreak) lineBreakEnd_ = text_.size();
    }
    // The content's own end tag: the content, in a vector of its exact size.
    [[nodiscard]] InlineContent Finish();
    // The layout of the content Finish returned last.
    [[nodiscard]] ContentLayout Layout() const;

private:
    enum class Frame : std::uint8_t { kG, kTransparent, kCode, kInsideCode };
    // The inline elements of one list (the content's top level or a g's
    // children) and the boundaries in it that a tool's layout ends so far.
    struct ListLayout {
        std::size_t elements = 0;
        std::size_t laidOut = 0;
    };
    void FlushText();
    // True when the text before the boundary here ends in a raw line break
    // and one or more blanks or tabs.
    [[nodiscard]] bool BoundaryLaidOut() const;
    void CloseList();

    std::vector<Frame> frames_;
    InlineContent top_;                       // the content's top level, kept for its capacity
    std::vector<InlineContent*> containers_;  // top_, then each open <g>'s children
    InlineNode* code_ = nullptr;              // the open element whose character data is its text
    std::vector<std::u16string>* types_ = nullptr;  // where the elements' ctypes go, if anywhere
    std::size_t elements_ = 0;                // inline elements in the content so far
    std::string text_;                        // UTF-8 character data not yet in a node
    std::size_t lineBreakEnd_ = std::string::npos;  // in text_, just after its last raw line break
    std::vector<ListLayout> lists_;           // parallel to containers_
    bool anyBoundary_ = false;                // a list of the content holds an element
    bool allLaidOut_ = true;                  // ... and every boundary of every such list is laid out
};

}  // namespace morbanek::xliff_detail
