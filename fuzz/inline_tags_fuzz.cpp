// ConvertInlineTags, two ways from the same input:
//  - the bytes as UTF-16 text of any kind: the result inside <source> is a
//    document libxml2 parses, holding only g, x, bx and ex elements with
//    one id each, whose characters read back as the text's own (tags left
//    out, references resolved, characters XML forbids as U+FFFD);
//  - the bytes as a program that builds markup from well-formed pieces
//    (text, references, start, end and empty tags): the result must be the
//    same markup with each tag rewritten, where a separate stack-based model
//    decides which start and end tags pair.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "checks/ExpectedText.h"
#include "conversion/modMorbanek.h"
#include "support/FuzzSupport.h"

using namespace morbanek;
using namespace morbanek::fuzz;

namespace {

std::string Wrapped(const std::u16string& converted) {
    std::vector<std::uint8_t> bytes;
    const std::u16string document = u"<source>" + converted + u"</source>";
    const std::int32_t n = EncodeUtf8(document, bytes);
    return std::string(bytes.begin(), bytes.begin() + n);
}

void CheckInlineElements(xmlNode* parent, const std::u16string& input) {
    for (xmlNode* e : Elements(parent)) {
        const std::string name = Name(e);
        FUZZ_CHECK(name == "g" || name == "x" || name == "bx" || name == "ex",
              "element <" + name + "> in the result of " + Hex(input));
        FUZZ_CHECK(AttributeCount(e) == 1 && Attribute(e, "id").has_value(),
              "<" + name + "> without exactly one id, from " + Hex(input));
        if (name == "g") {
            CheckInlineElements(e, input);
        } else {
            FUZZ_CHECK(e->children == nullptr, "<" + name + "> is not empty, from " + Hex(input));
        }
    }
}

void CheckArbitrary(const std::u16string& input) {
    const std::u16string converted = ConvertInlineTags(input);
    const std::string xml = Wrapped(converted);
    XmlDocument doc(xml);
    FUZZ_CHECK(doc.ok(), "not well-formed: " + Hex(input) + "\n  gives " + Hex(converted));
    CheckInlineElements(doc.root(), input);
    FUZZ_CHECK(TextOf(doc.root()) == ToUtf8(checks::ExpectedCharacters(input)),
               "the characters read back differ from the text's: " + Hex(input) + "\n  gives " + Hex(converted));
    if (input.find_first_of(u"<>&\r") == std::u16string::npos) {
        FUZZ_CHECK(converted == XmlCharactersOnly(input), "plain text changed: " + Hex(input) + "\n  gives " + Hex(converted));
    }
}

// Reads the fuzz bytes one at a time; 0 once they are used up.
class Program {
public:
    Program(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}
    [[nodiscard]] bool More() const { return at_ < size_; }
    unsigned Next() { return at_ < size_ ? data_[at_++] : 0; }
    template <std::size_t N>
    const char16_t* Pick(const char16_t* const (&table)[N]) {
        return table[Next() % N];
    }

private:
    const std::uint8_t* data_;
    std::size_t size_;
    std::size_t at_ = 0;
};

// The attribute escaping a reader of the result expects; written here
// independently of the core's.
std::u16string Escaped(const std::u16string& id) {
    std::u16string out;
    for (const char16_t c : id) {
        switch (c) {
            case u'&': out += u"&amp;"; break;
            case u'<': out += u"&lt;"; break;
            case u'>': out += u"&gt;"; break;
            case u'"': out += u"&quot;"; break;
            case u'\t': out += u"&#9;"; break;
            case u'\n': out += u"&#10;"; break;
            case u'\r': out += u"&#13;"; break;
            default: out += c;
        }
    }
    return out;
}

struct Piece {
    enum Kind { kText, kStart, kEnd, kEmpty } kind;
    std::u16string text;   // the piece as written in the input
    std::u16string inner;  // a tag's text between < and >, less the / of an empty tag
    bool paired = false;
};

constexpr const char16_t* kNames[] = {u"b", u"i", u"ph", u"br", u"font", u"x-1", u"g", u"span"};
constexpr const char16_t* kAttributes[] = {u"",          u" n=\"1\"",     u" face=x", u" a='q'",
                                           u" b=\"c d\"", u" t=\"<\"",     u" z=\"&amp;\"",
                                           u"\tk=\"\u00e9\"", u" s=\"\U0001F600\""};
constexpr const char16_t* kText[] = {u"a",  u"Z",      u" ",      u"\t",     u"\n",      u"\r",    u"]",
                                     u"9",  u"\u00e9", u"\u4e2d", u"\uFFFD", u"\uE000", u"\U0001F600", u"'",
                                     u"\"", u"=",      u"/",      u";",      u"#"};
constexpr const char16_t* kReferences[] = {u"&amp;", u"&lt;",   u"&gt;",   u"&quot;",    u"&apos;",
                                           u"&#10;", u"&#x41;", u"&#65;", u"&#x1F600;", u"&#xFFFD;"};

std::vector<Piece> Build(Program& program) {
    std::vector<Piece> pieces;
    std::u16string run;  // the text since the last tag, to keep "]]>" out
    const auto text = [&](std::u16string t) {
        run += t;
        pieces.push_back({Piece::kText, std::move(t), {}, false});
    };
    while (program.More()) {
        switch (program.Next() % 7) {
            case 0: text(program.Pick(kText)); break;
            case 1: text(program.Pick(kReferences)); break;
            case 2:
                if (run.size() >= 2 && run.compare(run.size() - 2, 2, u"]]") == 0) {
                    text(u"&gt;");
                } else {
                    text(u">");
                }
                break;
            case 3:
            case 4: {
                std::u16string inner = std::u16string(program.Pick(kNames)) + program.Pick(kAttributes);
                pieces.push_back({Piece::kStart, u"<" + inner + u">", inner, false});
                run.clear();
                break;
            }
            case 5: {
                const std::u16string inner = u"/" + std::u16string(program.Pick(kNames));
                pieces.push_back({Piece::kEnd, u"<" + inner + u">", inner, false});
                run.clear();
                break;
            }
            case 6: {
                std::u16string inner = std::u16string(program.Pick(kNames)) + program.Pick(kAttributes);
                const bool blank = program.Next() % 2 == 0;
                pieces.push_back({Piece::kEmpty, u"<" + inner + (blank ? u" />" : u"/>"), inner + (blank ? u" " : u""), false});
                run.clear();
                break;
            }
        }
    }
    // Nesting alone pairs tags: an end tag closes the latest open start.
    std::vector<Piece*> open;
    for (Piece& p : pieces) {
        if (p.kind == Piece::kStart) {
            open.push_back(&p);
        } else if (p.kind == Piece::kEnd && !open.empty()) {
            open.back()->paired = true;
            open.pop_back();
            p.paired = true;
        }
    }
    return pieces;
}

void CheckGenerated(Program program) {
    const std::vector<Piece> pieces = Build(program);
    std::u16string input, expected;
    for (const Piece& p : pieces) {
        input += p.text;
        switch (p.kind) {
            case Piece::kText: expected += p.text == u"\r" ? u"&#13;" : p.text; break;
            case Piece::kStart:
                expected += (p.paired ? u"<g id=\"" : u"<bx id=\"") + Escaped(p.inner) + (p.paired ? u"\">" : u"\"/>");
                break;
            case Piece::kEnd: expected += p.paired ? u"</g>" : u"<ex id=\"" + Escaped(p.inner) + u"\"/>"; break;
            case Piece::kEmpty: expected += u"<x id=\"" + Escaped(p.inner) + u"\"/>"; break;
        }
    }
    const std::u16string converted = ConvertInlineTags(input);
    FUZZ_CHECK(converted == expected, "markup from well-formed pieces changed\n  input:    " + ToUtf8(input) +
                                     "\n  result:   " + ToUtf8(converted) + "\n  expected: " + ToUtf8(expected));
    XmlDocument doc(Wrapped(converted));
    FUZZ_CHECK(doc.ok(), "the converted well-formed markup does not parse: " + ToUtf8(converted));
    FUZZ_CHECK(TextOf(doc.root()) == ToUtf8(checks::ExpectedCharacters(input)),
               "the characters read back differ from the text's: " + ToUtf8(input));
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    QuietLibxml2();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    CheckArbitrary(UnitsFromBytes(data, size));
    CheckGenerated(Program(data, size));
    return 0;
}
