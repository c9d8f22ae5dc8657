#include "conversion/InlineTags.h"

#include "conversion/modMorbanek.h"

#include "conversion/Escaping.h"
#include "text/Unicode.h"
#include "text/XmlCharacters.h"

namespace morbanek {

namespace {

// Text between tags: passes unchanged except what would not be well-formed.
void AppendContent(std::u16string_view text, std::size_t begin, std::size_t end, std::u16string& out) {
    const std::u16string_view chunk = text.substr(0, end);
    // Letters, digits and most punctuation lie above '>', so one test settles them.
    const auto plain = [](char16_t c) {
        if (c > u'>') return c < 0xD800;
        return c >= 0x20 && c != u'&' && c != u'<' && c != u'>';
    };
    for (std::size_t i = begin; i < end;) {
        // Nearly everything passes unchanged: copy such runs at once.
        std::size_t run = i;
        while (run < end && plain(chunk[run])) ++run;
        out.append(chunk.substr(i, run - i));
        i = run;
        if (i == end) break;
        const char16_t c = chunk[i];
        if (c == u'&') {
            const std::size_t length = ReferenceLength(chunk, i);
            if (length == 0) {
                out += u"&amp;";
                ++i;
            } else {
                out.append(chunk.substr(i, length));
                i += length;
            }
        } else if (c == u'<') {
            out += u"&lt;";
            ++i;
        } else if (c == u'>') {
            const bool endsCdataMarker = i >= begin + 2 && chunk[i - 1] == u']' && chunk[i - 2] == u']';
            out += endsCdataMarker ? u"&gt;" : u">";
            ++i;
        } else if (c == u'\r') {
            out += u"&#13;";
            ++i;
        } else {
            i += AppendCharacter(chunk, i, out);
        }
    }
}

void AppendElement(std::u16string_view open, std::u16string_view id, std::u16string_view close, std::u16string& out) {
    out += open;
    AppendAttributeValue(id, out);
    out += close;
}


// The character a reference in our own output stands for: the five
// entities and numeric references, all well-formed by construction.
char32_t ReferenceValue(std::u16string_view reference) {
    if (reference == u"&amp;") return u'&';
    if (reference == u"&lt;") return u'<';
    if (reference == u"&gt;") return u'>';
    if (reference == u"&quot;") return u'"';
    if (reference == u"&apos;") return u'\'';
    const bool hex = reference.size() > 3 && reference[2] == u'x';
    char32_t value = 0;
    for (std::size_t k = hex ? 3 : 2; k + 1 < reference.size(); ++k) {
        const int digit = hex ? HexValue(reference[k]) : reference[k] - u'0';
        value = value * (hex ? 16 : 10) + static_cast<char32_t>(digit);
        if (value > 0x10FFFF) return 0x10FFFF;  // not white space; stays small
    }
    return value;
}

}  // namespace

void FindInlineTags(std::u16string_view text, std::vector<InlineTag>& tags, std::vector<std::size_t>& open) {
    using Kind = InlineTag::Kind;
    tags.clear();
    open.clear();
    for (std::size_t p = text.find(u'<'); p != std::u16string_view::npos; p = text.find(u'<', p)) {
        const std::size_t q = text.find(u'>', p + 1);
        if (q == std::u16string_view::npos) break;
        InlineTag tag{p, q, Kind::kStart, InlineTag::kNoPartner};
        if (q - p >= 2 && text[q - 1] == u'/') {
            tag.kind = Kind::kEmpty;
        } else if (text[p + 1] == u'/') {
            tag.kind = Kind::kEnd;
            if (open.empty()) {
                tag.kind = Kind::kUnpairedEnd;
            } else {
                tag.partner = open.back();
                tags[open.back()].partner = tags.size();
                open.pop_back();
            }
        } else {
            open.push_back(tags.size());
        }
        tags.push_back(tag);
        p = q + 1;
    }
    for (const std::size_t start : open) tags[start].kind = Kind::kUnpairedStart;
}

void AppendInlineTags(std::u16string_view text, std::u16string& out, std::vector<InlineTag>& tags,
                      std::vector<std::size_t>& open) {
    using Kind = InlineTag::Kind;
    FindInlineTags(text, tags, open);
    // Then the content between the tags and the elements in their place.
    std::size_t at = 0;
    for (const InlineTag& tag : tags) {
        AppendContent(text, at, tag.open, out);
        const std::size_t innerLength = tag.close - tag.open - 1;
        const std::u16string_view inner = text.substr(tag.open + 1, innerLength);
        switch (tag.kind) {
            case Kind::kEmpty: AppendElement(u"<x id=\"", inner.substr(0, innerLength - 1), u"\"/>", out); break;
            case Kind::kEnd: out += u"</g>"; break;
            case Kind::kStart: AppendElement(u"<g id=\"", inner, u"\">", out); break;
            case Kind::kUnpairedStart: AppendElement(u"<bx id=\"", inner, u"\"/>", out); break;
            case Kind::kUnpairedEnd: AppendElement(u"<ex id=\"", inner, u"\"/>", out); break;
        }
        at = tag.close + 1;
    }
    AppendContent(text, at, text.size(), out);
}

std::u16string ConvertInlineTags(std::u16string_view text) {
    std::u16string out;
    out.reserve(text.size());
    std::vector<InlineTag> tags;
    std::vector<std::size_t> open;
    AppendInlineTags(text, out, tags, open);
    return out;
}

bool WhitespaceMatters(std::u16string_view content) {
    bool anyCharacter = false;    // a character of text seen yet
    bool lastWasSpace = false;    // the latest character of text was white space
    bool runHasText = false;      // the text since the latest tag holds a character
    bool runIsSpace = true;       // ... and every one of them is white space
    const auto endRun = [&] {
        const bool onlySpace = runHasText && runIsSpace;
        runHasText = false;
        runIsSpace = true;
        return onlySpace;
    };
    for (std::size_t i = 0; i < content.size();) {
        char32_t c = content[i];
        if (c == u'<') {
            if (endRun()) return true;
            const std::size_t close = content.find(u'>', i);
            i = close == std::u16string_view::npos ? content.size() : close + 1;
            continue;
        }
        std::size_t length = 1;
        if (c == u'&') {
            const std::size_t semicolon = content.find(u';', i);
            length = semicolon == std::u16string_view::npos ? 1 : semicolon - i + 1;
            c = length == 1 ? c : ReferenceValue(content.substr(i, length));
        }
        i += length;
        const bool space = IsXmlSpace(c);
        if (space && (c != u' ' || !anyCharacter || lastWasSpace)) return true;
        anyCharacter = true;
        lastWasSpace = space;
        runHasText = true;
        runIsSpace = runIsSpace && space;
    }
    return lastWasSpace || endRun();
}

}  // namespace morbanek
