// Checks shared by the fuzz targets. They are written apart from the core on
// purpose: a check that called the core's own decoder or escaper would agree
// with it by construction.
#pragma once

#include <libxml/parser.h>
#include <libxml/tree.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace morbanek::fuzz {

// Stops the run with a message libFuzzer shows next to the input.
[[noreturn]] inline void Fail(const std::string& what) {
    std::fprintf(stderr, "\nFUZZ CHECK FAILED: %s\n", what.c_str());
    std::fflush(stderr);
    std::abort();
}

// Builds the message only when the check fails: the targets check a great
// deal per input, and the messages quote the input.
#define FUZZ_CHECK(ok, what)                       \
    do {                                           \
        if (!(ok)) ::morbanek::fuzz::Fail(what);   \
    } while (false)

// Code units as hex, for failure messages.
inline std::string Hex(std::u16string_view text, std::size_t max = 80) {
    std::string out;
    char buf[8];
    for (std::size_t i = 0; i < text.size() && i < max; ++i) {
        std::snprintf(buf, sizeof buf, "%04X ", static_cast<unsigned>(text[i]));
        out += buf;
    }
    if (text.size() > max) out += "...";
    return out;
}

// Fuzz bytes as UTF-16 code units, two bytes each, low byte first; an odd
// last byte is dropped.
inline std::u16string UnitsFromBytes(const std::uint8_t* data, std::size_t size) {
    std::u16string out;
    out.reserve(size / 2);
    for (std::size_t i = 0; i + 1 < size; i += 2) {
        out.push_back(static_cast<char16_t>(data[i] | (data[i + 1] << 8)));
    }
    return out;
}

// Decodes UTF-8 by the definition: a lead byte says the length, every other
// byte is 10xxxxxx, and the value must be the shortest form, not a
// surrogate and at most U+10FFFF. Returns the offset of the first byte of
// the first invalid sequence, or nullopt when all is valid.
inline std::optional<std::size_t> DecodeUtf8(std::string_view bytes, std::u16string& out) {
    std::size_t i = 0;
    while (i < bytes.size()) {
        const unsigned b = static_cast<std::uint8_t>(bytes[i]);
        std::size_t len;
        char32_t cp;
        char32_t min;
        if (b < 0x80) {
            len = 1, cp = b, min = 0;
        } else if ((b & 0xE0) == 0xC0) {
            len = 2, cp = b & 0x1F, min = 0x80;
        } else if ((b & 0xF0) == 0xE0) {
            len = 3, cp = b & 0x0F, min = 0x800;
        } else if ((b & 0xF8) == 0xF0) {
            len = 4, cp = b & 0x07, min = 0x10000;
        } else {
            return i;
        }
        if (bytes.size() - i < len) return i;
        for (std::size_t k = 1; k < len; ++k) {
            const unsigned c = static_cast<std::uint8_t>(bytes[i + k]);
            if ((c & 0xC0) != 0x80) return i;
            cp = (cp << 6) | (c & 0x3F);
        }
        if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return i;
        if (cp >= 0x10000) {
            out.push_back(static_cast<char16_t>(0xD800 + ((cp - 0x10000) >> 10)));
            out.push_back(static_cast<char16_t>(0xDC00 + ((cp - 0x10000) & 0x3FF)));
        } else {
            out.push_back(static_cast<char16_t>(cp));
        }
        i += len;
    }
    return std::nullopt;
}

inline bool IsHigh(char16_t c) { return c >= 0xD800 && c <= 0xDBFF; }
inline bool IsLow(char16_t c) { return c >= 0xDC00 && c <= 0xDFFF; }

// True when every surrogate in `text` is half of a pair.
inline bool HasNoLoneSurrogate(std::u16string_view text) {
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (IsHigh(text[i]) && i + 1 < text.size() && IsLow(text[i + 1])) {
            ++i;
        } else if (IsHigh(text[i]) || IsLow(text[i])) {
            return false;
        }
    }
    return true;
}

// `text` with every character XML 1.0 does not allow (C0 controls but TAB,
// LF, CR; U+FFFE, U+FFFF; lone surrogates) replaced by U+FFFD.
inline std::u16string XmlCharactersOnly(std::u16string_view text) {
    std::u16string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char16_t c = text[i];
        if (IsHigh(c) && i + 1 < text.size() && IsLow(text[i + 1])) {
            out.push_back(c);
            out.push_back(text[++i]);
            continue;
        }
        const bool allowed = c == 0x09 || c == 0x0A || c == 0x0D || (c >= 0x20 && c <= 0xD7FF) ||
                             (c >= 0xE000 && c <= 0xFFFD);
        out.push_back(allowed ? c : u'\uFFFD');
    }
    return out;
}

// Our own UTF-8 encoder for building expectations: pairs as one code point,
// lone surrogates as U+FFFD.
inline std::string ToUtf8(std::u16string_view text) {
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        char32_t c = text[i];
        if (IsHigh(text[i]) && i + 1 < text.size() && IsLow(text[i + 1])) {
            c = 0x10000 + ((c - 0xD800) << 10) + (text[++i] - 0xDC00);
        } else if (IsHigh(text[i]) || IsLow(text[i])) {
            c = 0xFFFD;
        }
        if (c < 0x80) {
            out += static_cast<char>(c);
        } else if (c < 0x800) {
            out += static_cast<char>(0xC0 | (c >> 6));
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else if (c < 0x10000) {
            out += static_cast<char>(0xE0 | (c >> 12));
            out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else {
            out += static_cast<char>(0xF0 | (c >> 18));
            out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
            out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        }
    }
    return out;
}

// A document parsed strictly by libxml2 (no recovery, no network, no
// limits on depth or size), freed when it goes.
class XmlDocument {
public:
    explicit XmlDocument(std::string_view bytes) {
        doc_ = xmlReadMemory(bytes.data(), static_cast<int>(bytes.size()), "fuzz.xml", nullptr,
                             XML_PARSE_NONET | XML_PARSE_HUGE | XML_PARSE_NOERROR | XML_PARSE_NOWARNING);
    }
    XmlDocument(const XmlDocument&) = delete;
    XmlDocument& operator=(const XmlDocument&) = delete;
    ~XmlDocument() {
        if (doc_ != nullptr) xmlFreeDoc(doc_);
    }
    [[nodiscard]] bool ok() const { return doc_ != nullptr; }
    [[nodiscard]] xmlNode* root() const { return xmlDocGetRootElement(doc_); }

private:
    xmlDocPtr doc_ = nullptr;
};

inline std::string Name(const xmlNode* node) { return reinterpret_cast<const char*>(node->name); }

// The value of attribute `name` of `node`, as the parser reads it back.
inline std::optional<std::string> Attribute(xmlNode* node, const char* name) {
    xmlChar* value = xmlGetProp(node, reinterpret_cast<const xmlChar*>(name));
    if (value == nullptr) return std::nullopt;
    std::string out = reinterpret_cast<const char*>(value);
    xmlFree(value);
    return out;
}

inline std::size_t AttributeCount(const xmlNode* node) {
    std::size_t n = 0;
    for (const xmlAttr* a = node->properties; a != nullptr; a = a->next) ++n;
    return n;
}

// Child elements of `node`, in order.
inline std::vector<xmlNode*> Elements(xmlNode* node) {
    std::vector<xmlNode*> out;
    for (xmlNode* c = node->children; c != nullptr; c = c->next) {
        if (c->type == XML_ELEMENT_NODE) out.push_back(c);
    }
    return out;
}

// All character data under `node`, as a reader gets it back.
inline std::string TextOf(xmlNode* node) {
    xmlChar* content = xmlNodeGetContent(node);
    std::string text = content != nullptr ? reinterpret_cast<const char*>(content) : "";
    xmlFree(content);
    return text;
}

// True for what Python's str.isspace() takes, listed as Python 3.11 gives
// it (every code point c with chr(c).isspace()).
inline bool IsPythonSpace(char32_t c) {
    static constexpr char32_t kSpaces[] = {0x09,   0x0A,   0x0B,   0x0C,   0x0D,   0x1C,   0x1D,   0x1E,
                                           0x1F,   0x20,   0x85,   0xA0,   0x1680, 0x2000, 0x2001, 0x2002,
                                           0x2003, 0x2004, 0x2005, 0x2006, 0x2007, 0x2008, 0x2009, 0x200A,
                                           0x2028, 0x2029, 0x202F, 0x205F, 0x3000};
    for (const char32_t s : kSpaces) {
        if (c == s) return true;
    }
    return false;
}

// The first and the last character of the UTF-8 text `t`, which is not
// empty.
inline char32_t FirstCharacterOf(const std::string& t) {
    const auto b = [&](std::size_t k) { return static_cast<unsigned char>(t[k]); };
    const std::size_t length = b(0) >= 0xF0 ? 4 : b(0) >= 0xE0 ? 3 : b(0) >= 0xC0 ? 2 : 1;
    if (t.size() < length) return 0xFFFD;
    char32_t value = length == 1 ? b(0) : b(0) & (0x7Fu >> length);
    for (std::size_t k = 1; k < length; ++k) value = (value << 6) | (b(k) & 0x3Fu);
    return value;
}
inline char32_t LastCharacterOf(const std::string& t) {
    std::size_t k = t.size() - 1;
    while (k > 0 && (static_cast<unsigned char>(t[k]) & 0xC0) == 0x80) --k;
    return FirstCharacterOf(t.substr(k));
}

// True when a reader that applies XML's default whitespace rule could
// change the text of `element`, or Translate Toolkit would strip it, judged
// from the parsed tree alone: a TAB, LF or CR, XML white space twice in a
// row, a text node of white space only, or at either end of the whole text
// or of a g's text a character Python's str.isspace() takes.
inline bool WhitespaceMattersIn(xmlNode* element) {
    const auto space = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; };
    const std::string text = TextOf(element);
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\t' || text[i] == '\n' || text[i] == '\r') return true;
        if (space(text[i]) && i + 1 < text.size() && space(text[i + 1])) return true;
    }
    if (!text.empty() && (IsPythonSpace(FirstCharacterOf(text)) || IsPythonSpace(LastCharacterOf(text)))) {
        return true;
    }
    bool matters = false;
    const auto textOf = [](xmlNode* node) {
        return node != nullptr && node->type == XML_TEXT_NODE ? std::string(reinterpret_cast<const char*>(node->content))
                                                                : std::string();
    };
    const auto visit = [&](auto& self, xmlNode* node) -> void {
        for (xmlNode* c = node->children; c != nullptr; c = c->next) {
            if (c->type == XML_TEXT_NODE) {
                const std::string t = textOf(c);
                bool all = !t.empty();
                for (const char ch : t) all = all && space(ch);
                matters = matters || all;
            } else if (c->type == XML_ELEMENT_NODE) {
                if (Name(c) == "g") {
                    const std::string first = textOf(c->children), last = textOf(c->last);
                    matters = matters || (!first.empty() && IsPythonSpace(FirstCharacterOf(first))) ||
                              (!last.empty() && IsPythonSpace(LastCharacterOf(last)));
                }
                self(self, c);
            }
        }
    };
    visit(visit, element);
    return matters;
}

inline void IgnoreLibxml2Error(void*, const char*, ...) {}

// Hides libxml2's own error printing; the checks report what matters.
inline void QuietLibxml2() {
    xmlInitParser();
    xmlSetGenericErrorFunc(nullptr, IgnoreLibxml2Error);
}

}  // namespace morbanek::fuzz
