// The inline content of one XLIFF 2 <source> or <target> as it stands in the
// file, before a unit's pieces are joined and its codes are mapped to the
// shared inline model (Xliff2Assembly.h): a flat list of texts and codes with
// the attributes that tie them to each other and to <originalData>, and
// where each stands. Inside xliff2/ only.
#pragma once

#include <expat.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "reader/InlineModel.h"

namespace morbanek::xliff2_detail {

// Where an element starts, for messages.
struct Place {
    std::uint64_t line = 0;
    std::uint64_t column = 0;
};

// One piece of a content in the file's order. <mrk>, <sm> and <em> hold no
// token: an annotation says nothing of the text, and their content stays.
struct Token {
    enum class Type : std::uint8_t { kText, kPcStart, kPcEnd, kPh, kSc, kEc };
    Type type = Type::kText;
    bool isolated = false;  // kSc, kEc: isolated="yes"
    bool hasId = false;
    bool hasRef = false;     // dataRef (kPh, kSc, kEc) or dataRefStart (kPcStart)
    bool hasRefEnd = false;  // dataRefEnd (kPcStart)
    bool hasStartRef = false;  // kEc
    std::u16string text;  // kText: the characters, <cp> resolved
    std::u16string id;
    std::u16string ref;
    std::u16string refEnd;
    std::u16string startRef;
    Place place;
};

// An <mrk>, <sm> or <em>, kept for the ids the unit checks.
struct Annotation {
    enum class Type : std::uint8_t { kMrk, kSm, kEm };
    Type type = Type::kMrk;
    std::u16string id;        // kMrk, kSm
    std::u16string startRef;  // kEm
    bool hasStartRef = false;
    Place place;
};

struct Content {
    std::vector<Token> tokens;
    std::vector<Annotation> annotations;
    ContentLayout layout = ContentLayout::kNoBoundaries;
    bool preserve = false;  // xml:space="preserve" in effect
    std::size_t spanning = 0;  // <sc>, <ec>, <sm> and <em>: what pairs by reference
    [[nodiscard]] bool Empty() const { return tokens.empty(); }
};

// Appends the character a <cp>'s `hex` names, U+FFFD for one XML does not
// allow (as the conversion mends such characters); false, appending
// nothing, for a hex that names no code point.
[[nodiscard]] bool AppendCodePoint(std::string_view hex, std::u16string& out);

// Builds one Content from the expat events between its start and end tags.
class ContentBuilder {
public:
    enum class Started : std::uint8_t { kTaken, kNotInline, kTooDeep, kBadCharacter };
    // Starts a new content; `elements` counts the inline elements the unit's
    // side (all its sources, or all its targets) holds so far.
    void Begin(bool preserve, std::size_t* elements);
    [[nodiscard]] bool InsideElement() const { return !frames_.empty(); }
    // An element starts inside the content; `core`: it is in the document's
    // XLIFF namespace. Changes nothing unless it returns kTaken: kNotInline
    // for an XLIFF element inline content does not allow, kTooDeep for a <pc>
    // beyond kMaxInlineGDepth, kBadCharacter for a <cp> whose hex names no
    // character. Past kMaxInlineElements it sets TooMany() and takes nothing more.
    [[nodiscard]] Started Start(bool core, std::string_view local, const XML_Char** attributes, Place place);
    [[nodiscard]] static std::u16string Refusal(Started started, std::string_view local, std::u16string_view where);
    void End();
    void Characters(const XML_Char* text, int length, bool rawLineBreak);
    [[nodiscard]] bool TooMany() const { return tooMany_; }
    // The content's own end tag.
    [[nodiscard]] Content Finish();

private:
    enum class Frame : std::uint8_t { kPc, kTransparent, kIgnored };
    struct ListLayout {
        std::size_t elements = 0;
        std::size_t laidOut = 0;
    };
    void FlushText();
    [[nodiscard]] bool BoundaryLaidOut() const;
    void CloseList();
    Token& AddCode(Token::Type type, Place place);

    Content content_;
    std::vector<Frame> frames_;
    std::size_t pcDepth_ = 0;
    std::size_t* elements_ = nullptr;
    bool tooMany_ = false;
    std::u16string text_;  // character data not yet in a token
    std::size_t lineBreakEnd_ = std::u16string::npos;  // in text_, just after its last raw line break
    std::vector<ListLayout> lists_;
    bool anyBoundary_ = false;
    bool allLaidOut_ = true;
};

}  // namespace morbanek::xliff2_detail
