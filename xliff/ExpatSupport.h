// What the file reader and the fragment parse share: one expat parser with
// namespace processing and the way a run of it ends (the builder of inline
// content from its events is ContentBuilder.h). Inside xliff/ only.
#pragma once

#include <expat.h>

#include <cstddef>
#include <cstdint>
#include <exception>
#include <string>
#include <string_view>
#include <vector>

#include "xliff/InlineContent.h"

namespace morbanek::xliff_detail {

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

// True when the character data `text` that expat hands the parser's
// handler now is a line break written as itself in the file (LF, CR LF or
// CR, which expat hands alone as one LF), not as a character reference.
[[nodiscard]] bool IsRawLineBreak(XML_Parser parser, const XML_Char* text, int length);

// A failure that belongs to no place in the text, such as a file that
// cannot be read.
[[nodiscard]] XliffResult Placeless(XliffResult::Code code, std::u16string message);

// "line L, column C: what".
[[nodiscard]] XliffResult FailureAt(std::uint64_t line, std::uint64_t column, XliffResult::Code code,
                                    std::u16string_view what);

// The message for a reference to the entity `name` that XML does not define
// and the document may not declare.
[[nodiscard]] std::u16string UndefinedEntityMessage(std::u16string_view name, bool parameter);

// The reader's refusal, after its "line L, column C: ", of a document type
// that gives the attribute `attribute` of `element` a default value.
[[nodiscard]] std::u16string AttributeDefaultMessage(std::u16string_view element, std::u16string_view attribute);

// The reader's refusal of a document type that declares the entity `name`.
[[nodiscard]] std::u16string EntityDeclarationMessage(std::u16string_view name, bool parameter);

// Sets the handlers by which every reader here refuses what a document type
// could slip past it: a declared entity (refused before anything is
// expanded, so that no declaration can make a large text of a small file),
// an attribute default (it would stand, unseen by a tool that reads no DTD,
// in every element that leaves the attribute out), a reference an external
// DTD might declare; and never loads an external DTD, which tools name by a
// URL. `Run` derives from ExpatRun, and the parser's user data is the
// address of one as a `Run*`.
template <class Run>
void RefuseDeclarations(XML_Parser parser) {
    const auto refuse = [](void* data, XliffResult::Code code, auto&& message) {
        auto* self = static_cast<Run*>(data);
        if (self->Stopped()) return;
        try {
            self->Stop(self->FailureHere(code, message()));
        } catch (...) {
            self->Abort();
        }
    };
    XML_SetEntityDeclHandler(parser, [](void* data, const XML_Char* name, int parameter, const XML_Char*, int,
                                        const XML_Char*, const XML_Char*, const XML_Char*, const XML_Char*) {
        decltype(refuse)()(data, XliffResult::Code::kDeclaresEntities,
                           [&] { return EntityDeclarationMessage(Utf16(name), parameter != 0); });
    });
    XML_SetAttlistDeclHandler(parser, [](void* data, const XML_Char* element, const XML_Char* attribute,
                                         const XML_Char*, const XML_Char* value, int) {
        if (value == nullptr) return;
        decltype(refuse)()(data, XliffResult::Code::kDeclaresDefaults,
                           [&] { return AttributeDefaultMessage(Utf16(element), Utf16(attribute)); });
    });
    XML_SetSkippedEntityHandler(parser, [](void* data, const XML_Char* name, int parameter) {
        decltype(refuse)()(data, XliffResult::Code::kUndefinedEntity,
                           [&] { return UndefinedEntityMessage(Utf16(name), parameter != 0); });
    });
    XML_SetParamEntityParsing(parser, XML_PARAM_ENTITY_PARSING_NEVER);
}

}  // namespace morbanek::xliff_detail
