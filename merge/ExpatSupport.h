// What the file reader and the fragment parse share: one expat parser with
// namespace processing and the way a run of it ends, and the builder of
// inline content from its events. Not part of the merge's interface.
#pragma once

#include <expat.h>

#include <cstddef>
#include <cstdint>
#include <exception>
#include <string>
#include <string_view>
#include <vector>

#include "merge/InlineContent.h"

namespace morbanek::merge_detail {

// Expat joins namespace and local name with this. A line feed can be part
// of neither an XML name nor, after attribute normalisation, a typed
// namespace name, so the split at the last one is unambiguous.
inline constexpr XML_Char kNamespaceSeparator = '\n';

struct ExpandedName {
    std::string_view space;  // empty: no namespace
    std::string_view local;
};

[[nodiscard]] ExpandedName SplitName(const XML_Char* name);

// The value of the attribute named `name` (expanded as expat expands it: an
// unprefixed attribute is its bare name) in expat's list, or nullptr.
[[nodiscard]] const XML_Char* FindAttribute(const XML_Char** attributes, std::string_view name);

// Expat hands out valid UTF-8 only, so the decoder cannot fail here.
void AppendUtf16(std::string_view utf8, std::u16string& out);
[[nodiscard]] std::u16string Utf16(std::string_view utf8);

// One parse: the expat parser, the first failure any callback found, and
// an exception a callback caught, to be thrown again outside expat's C
// frames. Callbacks call Stop or Abort; after either, Stopped() is true and
// every callback must return at once, since expat may still deliver events
// that were under way.
class ExpatRun {
public:
    // `encoding`: nullptr to let the document say; throws std::bad_alloc.
    explicit ExpatRun(const XML_Char* encoding);
    ExpatRun(const ExpatRun&) = delete;
    ExpatRun& operator=(const ExpatRun&) = delete;
    ~ExpatRun();

    [[nodiscard]] XML_Parser parser() const { return parser_; }
    [[nodiscard]] bool Stopped() const { return stopped_; }

    // Ends the parse with `failure`.
    void Stop(XliffResult failure);
    // Ends the parse with the exception being handled.
    void Abort() noexcept;
    // A failure at the parser's current place: "line L, column C: what".
    [[nodiscard]] XliffResult FailureHere(XliffResult::Code code, std::u16string_view what) const;

    // Feeds the pieces to expat; false once the parse has ended early.
    bool Feed(const char* data, std::size_t size, bool final);
    // Feeds one piece of the parser's own buffer filled by the caller.
    bool FeedBuffer(std::size_t size, bool final);

    // How the parse ended: the exception of a callback (thrown), a callback's
    // failure, expat's own error, or kOk. `lineOneShift` is the number of
    // characters put before the text on its first line, taken off columns there.
    [[nodiscard]] XliffResult Outcome(std::uint64_t lineOneShift = 0);

private:
    XML_Parser parser_;
    bool stopped_ = false;
    XliffResult failure_;
    std::exception_ptr exception_;
};

// A failure that belongs to no place in the text, such as a file that
// cannot be read.
[[nodiscard]] XliffResult Placeless(XliffResult::Code code, std::u16string message);

// "line L, column C: what".
[[nodiscard]] XliffResult FailureAt(std::uint64_t line, std::uint64_t column, XliffResult::Code code,
                                    std::u16string_view what);

// The message for a reference to the entity `name` that XML does not define
// and the document may not declare.
[[nodiscard]] std::u16string UndefinedEntityMessage(std::u16string_view name, bool parameter);

// Builds the InlineContent of one <source> or <target> from the expat events
// between its start and end tags. Its buffers stay with it from one content
// to the next, so that a run over many units allocates only what it hands out.
class ContentBuilder {
public:
    // Starts a new content.
    void Begin();
    // Whether an element started inside the content is still open.
    [[nodiscard]] bool InsideElement() const { return !frames_.empty(); }
    // Deeper <g> nesting is refused: the model's nodes nest as the elements
    // do, and a file must not be able to exhaust the stack of whatever walks
    // or destroys them. Real files nest a handful of levels.
    static constexpr std::size_t kMaxGDepth = 1000;
    // More inline elements in one content are refused: each takes about a
    // hundred bytes in the model and more in the merge's copies, against a
    // dozen in the file, so that without a bound a file of a few MiB could
    // take gigabytes. Real segments hold a few dozen.
    static constexpr std::size_t kMaxElements = 10000;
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
    void Characters(const XML_Char* text, int length) { text_.append(text, static_cast<std::size_t>(length)); }
    // The content's own end tag: the content, in a vector of its exact size.
    [[nodiscard]] InlineContent Finish();

private:
    enum class Frame : std::uint8_t { kG, kTransparent, kCode, kInsideCode };
    void FlushText();

    std::vector<Frame> frames_;
    InlineContent top_;                       // the content's top level, kept for its capacity
    std::vector<InlineContent*> containers_;  // top_, then each open <g>'s children
    InlineNode* code_ = nullptr;              // the open element whose character data is its text
    std::size_t elements_ = 0;                // inline elements in the content so far
    std::string text_;                        // UTF-8 character data not yet in a node
};

}  // namespace morbanek::merge_detail
