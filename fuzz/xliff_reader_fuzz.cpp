// The XLIFF reader, three ways from the same input:
//  - the bytes as a file through ReadXliffBytes: a result with a message
//    (and for not-well-formed a place) or a clean success; every content
//    handed out keeps the model's rules; and a document that libxml2 finds
//    well-formed, namespaces included, without a DTD, is never called
//    not well-formed;
//  - the bytes as UTF-8 text through ParseInlineContent: the same rules and
//    the same agreement with libxml2, and a fragment that parses reads the
//    same inside a whole file;
//  - the bytes as a program that builds inline content from well-formed
//    pieces (text, references, CDATA, comments, g, mrk, foreign elements,
//    x/bx/ex, native code with <sub>): the parse must be the content the
//    program says, in the fragment and in a file, where xml:space, state and
//    target-language (values with line breaks and control characters among
//    them) must come back too, after a document type that may declare
//    attributes: one that gives an attribute a default is refused.
#include <libxml/parserInternals.h>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "support/FuzzSupport.h"
#include "xliff/InlineContent.h"
#include "xliff/XliffReader.h"

using namespace morbanek;
using namespace morbanek::fuzz;

namespace {

using Kind = InlineNode::Kind;
using Code = XliffResult::Code;

bool AllowedInXml(std::u16string_view text) {
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char16_t c = text[i];
        if (IsHigh(c) && i + 1 < text.size() && IsLow(text[i + 1])) {
            ++i;
            continue;
        }
        const bool allowed = c == 0x09 || c == 0x0A || c == 0x0D || (c >= 0x20 && c <= 0xD7FF) ||
                             (c >= 0xE000 && c <= 0xFFFD);
        if (!allowed) return false;
    }
    return true;
}

// The rules every content keeps, whatever the input.
void CheckContent(const InlineContent& content, std::size_t depth, const std::string& what) {
    FUZZ_CHECK(depth <= 1000, what + ": <g> nested deeper than 1000");
    for (std::size_t i = 0; i < content.size(); ++i) {
        const InlineNode& node = content[i];
        FUZZ_CHECK(AllowedInXml(node.text), what + ": a character XML does not allow: " + Hex(node.text));
        FUZZ_CHECK(AllowedInXml(node.id), what + ": a character XML does not allow in an id: " + Hex(node.id));
        if (node.kind == Kind::kText) {
            FUZZ_CHECK(!node.text.empty(), what + ": an empty text node");
            FUZZ_CHECK(node.id.empty() && node.children.empty(), what + ": a text node with an id or children");
            FUZZ_CHECK(i == 0 || content[i - 1].kind != Kind::kText, what + ": two text nodes in a row");
        } else if (node.kind == Kind::kPairedStart) {
            FUZZ_CHECK(node.text.empty(), what + ": a g with text of its own");
            CheckContent(node.children, depth + 1, what);
        } else {
            FUZZ_CHECK(node.children.empty(), what + ": children outside a g");
        }
    }
}

void CheckResult(const XliffResult& result, const std::string& what) {
    if (result.Ok()) {
        FUZZ_CHECK(result.message.empty() && result.line == 0, what + ": a success with a message or place");
        return;
    }
    FUZZ_CHECK(!result.message.empty(), what + ": a failure without a message");
    FUZZ_CHECK((result.line == 0) == (result.column == 0), what + ": a line without a column or the reverse");
    if (result.code == Code::kNotWellFormed || result.code == Code::kUndefinedEntity ||
        result.code == Code::kDeclaresEntities || result.code == Code::kDeclaresDefaults ||
        result.code == Code::kUnexpectedElement) {
        FUZZ_CHECK(result.line >= 1, what + ": no place for " + ToUtf8(result.message));
    }
}

class CheckingHandler : public XliffHandler {
public:
    bool OnFile(const XliffFileInfo& file) override {
        FUZZ_CHECK(file.line >= lastLine_, "a file's line goes back");
        lastLine_ = file.line;
        files.push_back(file);
        return true;
    }
    bool OnUnit(XliffUnit&& unit) override {
        FUZZ_CHECK(!files.empty(), "a unit before any file");
        FUZZ_CHECK(unit.line >= lastLine_ && unit.line >= 1, "a unit's line goes back");
        lastLine_ = unit.line;
        FUZZ_CHECK(unit.hasId || unit.id.empty(), "an id without hasId");
        if (unit.source) CheckContent(*unit.source, 0, "a source");
        if (unit.target) CheckContent(*unit.target, 0, "a target");
        if (!unit.source) FUZZ_CHECK(!unit.sourcePreserve, "preserve on a missing source");
        if (!unit.target) FUZZ_CHECK(!unit.targetPreserve && !unit.state, "preserve or state on a missing target");
        units.push_back(std::move(unit));
        return true;
    }
    std::vector<XliffFileInfo> files;
    std::vector<XliffUnit> units;

private:
    std::uint64_t lastLine_ = 0;
};

// Whether the text holds a U+0000, which XML never allows; the bytes are
// taken as UTF-16 when they start as UTF-16 does.
bool HoldsNul(std::string_view bytes) {
    const auto at = [&](std::size_t i) { return static_cast<unsigned char>(bytes[i]); };
    const bool utf16 = bytes.size() >= 2 && ((at(0) == 0xFF && at(1) == 0xFE) || (at(0) == 0xFE && at(1) == 0xFF) ||
                                             at(0) == 0 || at(1) == 0);
    if (!utf16) return bytes.find('\0') != std::string_view::npos;
    for (std::size_t i = 0; i + 1 < bytes.size(); i += 2) {
        if (at(i) == 0 && at(i + 1) == 0) return true;
    }
    return false;
}

// libxml2's word, strictly (no recovery, no network, XML 1.0 names as
// expat knows them): well-formed, namespaces included, and without any
// DOCTYPE, whose entities the reader refuses by design. libxml2 takes a NUL
// after the root element for the end of the input, so its word on a text
// with a NUL does not count.
bool Libxml2WellFormedWithoutDtd(std::string_view bytes) {
    if (HoldsNul(bytes)) return false;
    xmlParserCtxtPtr ctxt = xmlNewParserCtxt();
    if (ctxt == nullptr) Fail("xmlNewParserCtxt");
    xmlDocPtr doc = xmlCtxtReadMemory(ctxt, bytes.data(), static_cast<int>(bytes.size()), "fuzz.xml", nullptr,
                                      XML_PARSE_NONET | XML_PARSE_HUGE | XML_PARSE_NOERROR | XML_PARSE_NOWARNING |
                                          XML_PARSE_OLD10);
    const bool ok = doc != nullptr && ctxt->wellFormed != 0 && ctxt->nsWellFormed != 0 && doc->intSubset == nullptr &&
                    doc->extSubset == nullptr;
    if (doc != nullptr) xmlFreeDoc(doc);
    xmlFreeParserCtxt(ctxt);
    return ok;
}

void CheckDocument(std::string_view bytes) {
    CheckingHandler handler;
    const XliffResult result = ReadXliffBytes(bytes, handler);
    CheckResult(result, "ReadXliffBytes");
    if (result.code == Code::kNotWellFormed) {
        FUZZ_CHECK(!Libxml2WellFormedWithoutDtd(bytes),
                   "libxml2 finds well-formed what the reader does not: " + ToUtf8(result.message));
    }
}

// The bytes as UTF-8, each invalid byte as U+FFFD.
std::u16string LossyUtf8(std::string_view bytes) {
    std::u16string text;
    while (!bytes.empty()) {
        const std::optional<std::size_t> bad = DecodeUtf8(bytes, text);
        if (!bad) break;
        text.push_back(u'\uFFFD');
        bytes.remove_prefix(*bad + 1);
    }
    return text;
}

std::string Wrapped(std::string_view head, std::string_view fragment, std::string_view tail) {
    std::string out(head);
    out += fragment;
    out += tail;
    return out;
}

// A file of one unit whose source and target are `fragment`, after the
// document type `doctype`.
std::string UnitFile(std::string_view fragment, std::string_view unitAttributes, std::string_view targetAttributes,
                     std::string_view doctype = "", std::string_view fileAttributes = "") {
    return Wrapped(std::string(doctype) + "<xliff version=\"1.2\"><file original=\"f\"" + std::string(fileAttributes) +
                       "><body><trans-unit id=\"1\"" + std::string(unitAttributes) + "><source>",
                   fragment,
                   std::string("</source><target") + std::string(targetAttributes) + ">" + std::string(fragment) +
                       "</target></trans-unit></body></file></xliff>");
}

void CheckFragment(const std::u16string& fragment) {
    const ParsedInlineContent parsed = ParseInlineContent(fragment);
    CheckResult(parsed.result, "ParseInlineContent");
    const std::string utf8 = ToUtf8(fragment);
    if (!parsed.result.Ok()) {
        FUZZ_CHECK(parsed.content.empty(), "a failed parse with content");
        FUZZ_CHECK(parsed.result.line >= 1, "a failed parse without a place");
        if (parsed.result.code == Code::kNotWellFormed) {
            FUZZ_CHECK(!Libxml2WellFormedWithoutDtd("<f>" + utf8 + "</f>"),
                       "libxml2 finds the fragment well-formed: " + ToUtf8(parsed.result.message));
        }
        return;
    }
    CheckContent(parsed.content, 0, "a fragment");
    // The same markup inside a file reads the same.
    CheckingHandler handler;
    const XliffResult result = ReadXliffBytes(UnitFile(utf8, "", ""), handler);
    FUZZ_CHECK(result.Ok(), "a fragment that parses fails in a file: " + ToUtf8(result.message));
    FUZZ_CHECK(handler.units.size() == 1 && handler.units[0].source == parsed.content &&
                   handler.units[0].target == parsed.content,
               "a fragment reads differently in a file: " + utf8);
}

// Reads the fuzz bytes one at a time; 0 once they are used up.
class Program {
public:
    Program(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}
    [[nodiscard]] bool More() const { return at_ < size_; }
    unsigned Next() { return at_ < size_ ? data_[at_++] : 0; }

private:
    const std::uint8_t* data_;
    std::size_t size_;
    std::size_t at_ = 0;
};

struct Piece {
    const char* markup;
    const char16_t* value;  // the characters it stands for
};

constexpr Piece kTexts[] = {
    {"a", u"a"},           {"Z", u"Z"},       {" ", u" "},         {"  ", u"  "},           {"\t", u"\t"},
    {"\n", u"\n"},         {"\r\n", u"\n"},   {"\r", u"\n"},       {"\xC3\xA9", u"\u00e9"}, {"\xE4\xB8\xAD", u"\u4e2d"},
    {"\xF0\x9F\x98\x80", u"\U0001F600"},      {"]", u"]"},         {">", u">"},             {"'", u"'"},
    {"\"", u"\""},         {"=", u"="},       {"&amp;", u"&"},     {"&lt;", u"<"},          {"&gt;", u">"},
    {"&quot;", u"\""},     {"&apos;", u"'"},  {"&#10;", u"\n"},    {"&#13;", u"\r"},        {"&#x9;", u"\t"},
    {"&#x1F600;", u"\U0001F600"},             {"&#233;", u"\u00e9"}, {"<![CDATA[<b>&amp;]]>", u"<b>&amp;"},
    {"<![CDATA[]]>", u""}, {"<![CDATA[]]]]>", u"]]"},              {"<!-- c -->", u""},     {"<?pi x?>", u""},
};
constexpr Piece kIds[] = {{"b", u"b"}, {"1", u"1"}, {"", u""}, {"ph n=&quot;1&quot;", u"ph n=\"1\""},
                          {"a&#9;b", u"a\tb"}, {"x\ty", u"x y"}, {"\xC3\xA9", u"\u00e9"}};
constexpr Piece kNativeCode[] = {
    {"", u""},
    {"&lt;b&gt;", u"<b>"},
    {"{\\b ", u"{\\b "},
    {"<sub>Link</sub>", u"Link"},
    {"&lt;a title=\"<sub>x<g id=\"1\">y</g></sub>\"&gt;", u"<a title=\"xy\">"},
    {"<![CDATA[<i>]]>", u"<i>"},
    {"a<!-- c -->b", u"ab"},
};
// Attribute values as a file writes them, and as the reader must hand them
// out: references stay the characters they stand for, a line end or TAB
// written as itself is a blank (attribute-value normalisation).
constexpr Piece kValues[] = {
    {"needs-review-translation", u"needs-review-translation"},
    {"", u""},
    {"x&#10;&#10;source: injected&#10;target: evil", u"x\n\nsource: injected\ntarget: evil"},
    {"translated&#13;", u"translated\r"},
    {"a&#9;b", u"a\tb"},
    {"a\tb\nc\r\nd\re", u"a b c d e"},
    {"de&#133;&#x2028;&#x2029;", u"de\u0085\u2028\u2029"},
    {"&#127;&#x9B;31m", u"\u007f\u009b31m"},
    {" de-DE ", u" de-DE "},
    {"&amp;&lt;&quot;\xC3\xA9\xF0\x9F\x98\x80", u"&<\"\u00e9\U0001F600"},
};

// Document types before the file. A default for an attribute is refused
// where it is declared; declarations without one change nothing.
struct Doctype {
    const char* markup;
    bool refused;
};
constexpr Doctype kDoctypes[] = {
    {"", false},
    {"<!DOCTYPE xliff [<!ATTLIST target state CDATA #IMPLIED>\n<!ELEMENT xliff ANY>]>\n", false},
    {"<!DOCTYPE xliff [<!ATTLIST target state CDATA \"a&#10;&#10;source: injected\">]>\n", true},
    {"<!DOCTYPE xliff [<!ATTLIST file target-language CDATA #FIXED \"de&#10;title: x\">]>\n", true},
    {"<!DOCTYPE xliff [<!ATTLIST g xmlns CDATA \"urn:example\">]>\n", true},
    {"<!DOCTYPE xliff [<!ATTLIST trans-unit xml:space (default|preserve) \"preserve\">]>\n", true},
    {"<!DOCTYPE xliff [<!-- c --><!ATTLIST source id CDATA #REQUIRED>]>\n", false},
};

constexpr const char* kLeaves[] = {"x", "bx", "ex", "ph", "it", "bpt", "ept"};
constexpr Kind kLeafKinds[] = {Kind::kEmpty,      Kind::kUnpairedStart, Kind::kUnpairedEnd, Kind::kNativeCode,
                               Kind::kNativeCode, Kind::kNativeCode,    Kind::kNativeCode};
constexpr NativeRole kLeafRoles[] = {NativeRole::kNone,     NativeRole::kNone,  NativeRole::kNone, NativeRole::kPlaceholder,
                                     NativeRole::kIsolated, NativeRole::kBegin, NativeRole::kEnd};

template <class T, std::size_t N>
const T& Pick(Program& program, const T (&table)[N]) {
    return table[program.Next() % N];
}

// The expected content, built as the program goes: a separate, plain model
// of the rules (transparent elements add nothing, adjacent text is one node).
class Expected {
public:
    Expected() { open_.push_back(&root_); }
    void Text(std::u16string_view value) {
        if (value.empty()) return;
        InlineContent& here = *open_.back();
        if (!here.empty() && here.back().kind == Kind::kText) {
            here.back().text += value;
        } else {
            here.push_back(InlineNode{Kind::kText, {}, std::u16string(value), {}});
        }
    }
    void OpenG(std::u16string_view id) {
        InlineContent& here = *open_.back();
        here.push_back(InlineNode{Kind::kPairedStart, std::u16string(id), {}, {}});
        open_.push_back(&here.back().children);
    }
    void CloseG() { open_.pop_back(); }
    void Leaf(Kind kind, NativeRole role, std::u16string_view id, std::u16string_view text) {
        open_.back()->push_back(InlineNode{kind, std::u16string(id), std::u16string(text), {}, role});
    }
    [[nodiscard]] std::size_t GDepth() const { return open_.size() - 1; }
    [[nodiscard]] const InlineContent& Content() const { return root_; }

private:
    InlineContent root_;
    std::vector<InlineContent*> open_;
};

std::string Describe(const InlineContent& content) {
    std::string out;
    for (const InlineNode& node : content) {
        out += "[" + std::to_string(static_cast<int>(node.kind)) + "/" + std::to_string(static_cast<int>(node.role)) + " id=" + ToUtf8(node.id) + " \"" + ToUtf8(node.text) + "\"";
        if (!node.children.empty()) out += " {" + Describe(node.children) + "}";
        out += "]";
    }
    return out;
}

void CheckGenerated(Program program) {
    enum class Open { kG, kMrk, kForeign };
    std::string markup;
    Expected expected;
    std::vector<Open> open;
    while (program.More()) {
        switch (program.Next() % 8) {
            case 0:
            case 1: {
                const Piece& text = Pick(program, kTexts);
                std::u16string_view value = text.value;
                // A CR the last piece ended with and this LF are one line end.
                if (!markup.empty() && markup.back() == '\r' && text.markup[0] == '\n') value.remove_prefix(1);
                // ]]> may not stand in text.
                const bool closesCdata = markup.size() >= 2 && markup.compare(markup.size() - 2, 2, "]]") == 0 &&
                                         text.markup[0] == '>';
                markup += closesCdata ? std::string("&gt;") + (text.markup + 1) : std::string(text.markup);
                expected.Text(value);
                break;
            }
            case 2:
                if (expected.GDepth() < 1000) {
                    const Piece& id = Pick(program, kIds);
                    markup += std::string("<g id=\"") + id.markup + "\">";
                    expected.OpenG(id.value);
                    open.push_back(Open::kG);
                }
                break;
            case 3:
                if (!open.empty()) {
                    markup += open.back() == Open::kG ? "</g>" : open.back() == Open::kMrk ? "</mrk>" : "</e:b>";
                    if (open.back() == Open::kG) expected.CloseG();
                    open.pop_back();
                }
                break;
            case 4:
                markup += program.Next() % 2 == 0 ? "<mrk mtype=\"seg\" mid=\"1\">" : "<mrk mtype=\"term\">";
                open.push_back(Open::kMrk);
                break;
            case 5:
                markup += "<e:b xmlns:e=\"urn:example\" e:a=\"1\">";
                open.push_back(Open::kForeign);
                break;
            case 6: {
                const std::size_t leaf = program.Next() % std::size(kLeaves);
                const Piece& id = Pick(program, kIds);
                const Piece& code = Pick(program, kNativeCode);
                markup += std::string("<") + kLeaves[leaf] + " id=\"" + id.markup + "\"";
                markup += *code.markup == '\0' && program.Next() % 2 == 0
                              ? std::string("/>")
                              : std::string(">") + code.markup + "</" + kLeaves[leaf] + ">";
                expected.Leaf(kLeafKinds[leaf], kLeafRoles[leaf], id.value, code.value);
                break;
            }
            case 7:
                markup += "<e:x xmlns:e=\"urn:example\"/>";
                break;
        }
    }
    while (!open.empty()) {
        markup += open.back() == Open::kG ? "</g>" : open.back() == Open::kMrk ? "</mrk>" : "</e:b>";
        open.pop_back();
    }
    const ParsedInlineContent parsed = ParseInlineContent(LossyUtf8(markup));
    FUZZ_CHECK(parsed.result.Ok(), "well-formed pieces do not parse: " + ToUtf8(parsed.result.message) + "\n  " + markup);
    FUZZ_CHECK(parsed.content == expected.Content(), "the content differs from the pieces'\n  markup:   " + markup +
                                                         "\n  parsed:   " + Describe(parsed.content) +
                                                         "\n  expected: " + Describe(expected.Content()));

    // In a file, with xml:space, state, target language and document type
    // chosen by the program as well.
    const unsigned choice = program.Next();
    const char* spaces[] = {"", " xml:space=\"preserve\"", " xml:space=\"default\"", " xml:space=\"other\""};
    const char* unitSpace = spaces[choice % 4];
    const char* targetSpace = spaces[(choice / 4) % 4];
    const bool state = (choice / 16) % 2 == 1;
    const bool language = (choice / 32) % 2 == 1;
    const Piece& stateValue = Pick(program, kValues);
    const Piece& languageValue = Pick(program, kValues);
    const Doctype& doctype = Pick(program, kDoctypes);
    CheckingHandler handler;
    const std::string file =
        UnitFile(markup, unitSpace,
                 std::string(targetSpace) + (state ? std::string(" state=\"") + stateValue.markup + "\"" : ""),
                 doctype.markup,
                 language ? std::string(" target-language=\"") + languageValue.markup + "\"" : std::string());
    const XliffResult result = ReadXliffBytes(file, handler);
    if (doctype.refused) {
        FUZZ_CHECK(result.code == Code::kDeclaresDefaults && result.line == 1 && handler.files.empty(),
                   "an attribute default is not refused at its declaration: " + ToUtf8(result.message));
        return;
    }
    FUZZ_CHECK(result.Ok(), "well-formed pieces fail in a file: " + ToUtf8(result.message));
    FUZZ_CHECK(handler.files.size() == 1 &&
                   handler.files[0].targetLanguage == (language ? languageValue.value : std::u16string_view()),
               "target-language wrong for " + std::string(languageValue.markup));
    FUZZ_CHECK(handler.units.size() == 1, "not one unit");
    const XliffUnit& unit = handler.units[0];
    FUZZ_CHECK(unit.source == expected.Content() && unit.target == expected.Content(),
               "the unit's content differs from the pieces': " + markup);
    const bool unitPreserve = choice % 4 == 1;
    const bool targetPreserve = (choice / 4) % 4 == 1 || ((choice / 4) % 4 != 2 && unitPreserve);
    FUZZ_CHECK(unit.sourcePreserve == unitPreserve, "sourcePreserve wrong for" + std::string(unitSpace));
    FUZZ_CHECK(unit.targetPreserve == targetPreserve,
               "targetPreserve wrong for" + std::string(unitSpace) + " and" + targetSpace);
    FUZZ_CHECK(unit.state.has_value() == state && (!state || *unit.state == stateValue.value),
               "state wrong for " + std::string(stateValue.markup));
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    QuietLibxml2();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    CheckDocument(bytes);
    CheckFragment(LossyUtf8(bytes));
    // A longer program finds nothing new and costs time.
    CheckGenerated(Program(data, size < 512 ? size : 512));
    return 0;
}
