/*
 * Turns a run of start, end and character events into one Content, with a stack of frames deciding
 * which text counts. Characters gathers in text_ until a code or the end of a list turns it into a
 * token, so text split over several events comes out as one piece. A second stack, lists_, follows
 * the nesting of pc elements and records whether the codes stand on indented lines of their own,
 * which gives the layout. The calls run Begin, then Start, Characters and End in the file's order,
 * then Finish.
 */
#include "xliff2/Xliff2Tokens.h"

#include <utility>

#include "text/MessageText.h"
#include "text/XmlCharacters.h"
#include "xliff/ExpatSupport.h"

namespace morbanek::xliff2_detail {

namespace {

using xliff_detail::AppendUtf16;
using xliff_detail::FindAttribute;
using xliff_detail::Utf16;

// Appends to `out` without clearing it. The result tells a missing attribute from an empty one,
// which leave the same string behind.
bool Take(const XML_Char** attributes, std::string_view name, std::u16string& out) {
    const XML_Char* value = FindAttribute(attributes, name);
    if (value == nullptr) return false;
    AppendUtf16(value, out);
    return true;
}

}  // namespace

bool AppendCodePoint(std::string_view hex, std::u16string& out) {
    // Six digits hold at most 0xFFFFFF, so the sum below cannot overflow before the range check.
    if (hex.empty() || hex.size() > 6) return false;
    char32_t value = 0;
    for (const char c : hex) {
        const int digit = c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10
                          : c >= 'A' && c <= 'F' ? c - 'A' + 10 : -1;
        if (digit < 0) return false;
        value = value * 16 + static_cast<char32_t>(digit);
    }
    if (value > 0x10FFFF) return false;
    if (!IsAllowedCodePoint(value)) {
        out.push_back(u'\xFFFD');
    } else if (value < 0x10000) {
        out.push_back(static_cast<char16_t>(value));
    } else {
        // 1F600 becomes F600 here: its upper bits 3D give D83D, its lower ten bits 200 give DE00.
        value -= 0x10000;
        out.push_back(static_cast<char16_t>(0xD800 + (value >> 10)));
        out.push_back(static_cast<char16_t>(0xDC00 + (value & 0x3FF)));
    }
    return true;
}

// Resets all but the count behind `elements`, which runs on from one content to the next and must
// outlive the calls to Start. lists_ begins with one entry, for the codes outside every pc.
void ContentBuilder::Begin(bool preserve, std::size_t* elements) {
    content_ = Content{};
    content_.preserve = preserve;
    content_.tokens.reserve(4);
    frames_.clear();
    pcDepth_ = 0;
    elements_ = elements;
    tooMany_ = false;
    text_.clear();
    lineBreakEnd_ = std::u16string::npos;
    lists_.assign(1, ListLayout{});
    anyBoundary_ = false;
    allLaidOut_ = true;
}

Token& ContentBuilder::AddCode(Token::Type type, Place place) {
    ListLayout& list = lists_.back();
    ++list.elements;
    // Must come before FlushText, which forgets the line break and takes the text this looks at.
    if (BoundaryLaidOut()) ++list.laidOut;
    FlushText();
    Token& token = content_.tokens.emplace_back();
    token.type = type;
    token.place = place;
    return token;
}

// Each kTaken pushes exactly one frame for End to pop; a refusal pushes none, so it must not be
// matched by an End.
ContentBuilder::Started ContentBuilder::Start(bool core, std::string_view local, const XML_Char** attributes,
                                              Place place) {
    // Elements inside an ignored one still get a frame, so that their end tags pop their own and
    // not the outer one.
    if (tooMany_ || (!frames_.empty() && frames_.back() == Frame::kIgnored)) {
        frames_.push_back(Frame::kIgnored);
        return Started::kTaken;
    }
    if (!core) {
        // Not XLIFF's: its text is the content's, as with an unknown annotation.
        frames_.push_back(Frame::kTransparent);
        return Started::kTaken;
    }
    if (local == "cp") {
        const XML_Char* hex = FindAttribute(attributes, "hex");
        if (hex == nullptr || !AppendCodePoint(hex, text_)) return Started::kBadCharacter;
        frames_.push_back(Frame::kIgnored);
        return Started::kTaken;
    }
    const bool annotation = local == "mrk" || local == "sm" || local == "em";
    const bool code = local == "pc" || local == "ph" || local == "sc" || local == "ec";
    if (!annotation && !code) return Started::kNotInline;
    if (local == "pc" && pcDepth_ >= kMaxInlineGDepth) return Started::kTooDeep;
    // With the count already at the limit, a new content stops at its first code or annotation.
    if (*elements_ == kMaxInlineElements) {
        // The unit is left out; the rest of its content is passed over.
        tooMany_ = true;
        frames_.push_back(Frame::kIgnored);
        return Started::kTaken;
    }
    ++*elements_;
    if (local == "sc" || local == "ec" || local == "sm" || local == "em") ++content_.spanning;
    if (annotation) {
        Annotation& mark = content_.annotations.emplace_back();
        mark.type = local == "mrk" ? Annotation::Type::kMrk : local == "sm" ? Annotation::Type::kSm : Annotation::Type::kEm;
        mark.place = place;
        (void)Take(attributes, "id", mark.id);
        mark.hasStartRef = Take(attributes, "startRef", mark.startRef);
        // The text in an mrk joins the text around it in one token, as nothing is flushed here.
        frames_.push_back(mark.type == Annotation::Type::kMrk ? Frame::kTransparent : Frame::kIgnored);
        return Started::kTaken;
    }
    const Token::Type type = local == "pc" ? Token::Type::kPcStart
                             : local == "ph" ? Token::Type::kPh
                             : local == "sc" ? Token::Type::kSc
                                             : Token::Type::kEc;
    Token& token = AddCode(type, place);
    token.hasId = Take(attributes, "id", token.id);
    token.hasRef = Take(attributes, type == Token::Type::kPcStart ? "dataRefStart" : "dataRef", token.ref);
    if (type == Token::Type::kPcStart) token.hasRefEnd = Take(attributes, "dataRefEnd", token.refEnd);
    if (type == Token::Type::kEc) token.hasStartRef = Take(attributes, "startRef", token.startRef);
    if (const XML_Char* isolated = FindAttribute(attributes, "isolated")) token.isolated = std::string_view(isolated) == "yes";
    if (type == Token::Type::kPcStart) {
        ++pcDepth_;
        // Comes after AddCode, so the pc itself counts in the list around it and its children in
        // this new one.
        lists_.emplace_back();
        frames_.push_back(Frame::kPc);
    } else {
        // Always empty: whatever a broken file puts inside is not the content's.
        frames_.push_back(Frame::kIgnored);
    }
    return Started::kTaken;
}

// A known GCC 12 false positive in release builds (see xliff/ContentBuilder.cpp).
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wrestrict"
#endif
std::u16string ContentBuilder::Refusal(Started started, std::string_view local, std::u16string_view where) {
    if (started == Started::kTooDeep) {
        return u"<pc> nested more than " + DecimalText(static_cast<std::int64_t>(kMaxInlineGDepth)) + u" levels deep";
    }
    if (started == Started::kBadCharacter) return u"a <cp> whose hex is not the number of a character";
    return u"<" + Utf16(local) + u"> is not allowed in " + std::u16string(where);
}
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic pop
#endif

// Needs an open frame. For a pc, CloseList goes before FlushText because it judges the text just
// before the end tag.
void ContentBuilder::End() {
    const Frame frame = frames_.back();
    frames_.pop_back();
    if (frame != Frame::kPc) return;
    --pcDepth_;
    CloseList();
    FlushText();
    Token& end = content_.tokens.emplace_back();
    end.type = Token::Type::kPcEnd;
}

void ContentBuilder::Characters(const XML_Char* text, int length, bool rawLineBreak) {
    if (tooMany_ || (!frames_.empty() && frames_.back() == Frame::kIgnored)) return;
    AppendUtf16({text, static_cast<std::size_t>(length)}, text_);
    // Marks the end of all text so far, so a run passed with rawLineBreak has to end with the
    // break.
    if (rawLineBreak) lineBreakEnd_ = text_.size();
}

// Moves the content out, so Begin must come before the builder is used again.
Content ContentBuilder::Finish() {
    CloseList();
    FlushText();
    if (!anyBoundary_) {
        content_.layout = ContentLayout::kNoBoundaries;
    } else {
        content_.layout = allLaidOut_ ? ContentLayout::kIndented : ContentLayout::kAsWritten;
    }
    return std::move(content_);
}

void ContentBuilder::FlushText() {
    lineBreakEnd_ = std::u16string::npos;
    // Codes that touch get no empty text token between them, and a content without codes or
    // characters stays Empty().
    if (text_.empty()) return;
    Token& token = content_.tokens.emplace_back();
    token.text = std::move(text_);
    text_.clear();
}

// True when the pending text ends in a raw line break and then one or more spaces or tabs; what
// stands before the break does not matter. A break with nothing after it gives false.
bool ContentBuilder::BoundaryLaidOut() const {
    if (lineBreakEnd_ == std::u16string::npos || lineBreakEnd_ == text_.size()) return false;
    for (std::size_t i = lineBreakEnd_; i < text_.size(); ++i) {
        if (text_[i] != u' ' && text_[i] != u'\t') return false;
    }
    return true;
}

void ContentBuilder::CloseList() {
    const ListLayout list = lists_.back();
    lists_.pop_back();
    if (list.elements == 0) return;
    anyBoundary_ = true;
    // A list of n codes has n + 1 boundaries, one before each code and one before the list's end.
    // With two codes, both laid out, laidOut is 2 and the end must add 1 to reach 3. A list
    // without codes returned above, so plain text in a pc has no say in the layout.
    if (list.laidOut + (BoundaryLaidOut() ? 1 : 0) != list.elements + 1) allLaidOut_ = false;
}

}  // namespace morbanek::xliff2_detail
