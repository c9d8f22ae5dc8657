// The XLIFF 2.0 writer on any segment: the input is split at its first
// three NUL bytes into a source, a target, a status and a note (UTF-16 code
// units, lone surrogates made U+FFFD, as a reader hands texts out), and the
// unit is written in UTF-16 and in UTF-8, which must give the same bytes,
// inside the writer's own opening and closing lines. The file must be a
// document libxml2 parses, and keep what XLIFF 2 asks beyond its schema:
//  - data ids unique, each data's text the text of a tag of the segment
//    (found here apart from the core: '<' to the first '>' after it), each
//    tag's text in one data, every dataRef, dataRefStart and dataRefEnd
//    naming a data of the unit;
//  - the ids of pc, ph, sc and ec unique but for a target element that
//    repeats the id of a source element of the same name; sc and ec
//    isolated, type set wherever subType is, fmt for xlf:b, xlf:i, xlf:u
//    and xlf:lb;
//  - state one of XLIFF 2's four, subState (only with a state) of the form
//    prefix:value with no white space or second ':';
//  - the characters of the source and the target read back as the text's
//    (tags left out, references resolved, what XML forbids as U+FFFD), a
//    target only when the text has one, and the note's as the note's.
#include <cstddef>
#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "checks/ExpectedText.h"
#include "support/FuzzSupport.h"
#include "xliff2/Xliff2Writer.h"

using namespace morbanek;
using namespace morbanek::fuzz;

namespace {

class Lines final : public LineSink {
public:
    void WriteLine(std::int32_t level, std::u16string_view text) override {
        bytes += std::string(static_cast<std::size_t>(level < 0 ? 0 : level), ' ') + ToUtf8(text) + "\r\n";
    }
    std::string bytes;
};

std::u16string WithoutLoneSurrogates(std::u16string text) {
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (IsHigh(text[i]) && i + 1 < text.size() && IsLow(text[i + 1])) {
            ++i;
        } else if (IsHigh(text[i]) || IsLow(text[i])) {
            text[i] = u'\uFFFD';
        }
    }
    return text;
}

// The tag texts of `text`, '<' to the first '>' after it.
std::set<std::string> TagTexts(const std::u16string& text) {
    std::set<std::string> tags;
    for (std::size_t p = text.find(u'<'); p != std::u16string::npos; p = text.find(u'<', p)) {
        const std::size_t q = text.find(u'>', p + 1);
        if (q == std::u16string::npos) break;
        tags.insert(ToUtf8(text.substr(p, q - p + 1)));
        p = q + 1;
    }
    return tags;
}

// A data's characters: its text, each cp as the character it names.
std::string DataText(xmlNode* data) {
    std::string out;
    for (xmlNode* c = data->children; c != nullptr; c = c->next) {
        if (c->type == XML_TEXT_NODE) {
            out += reinterpret_cast<const char*>(c->content);
        } else if (c->type == XML_ELEMENT_NODE && Name(c) == "cp") {
            const char32_t value = static_cast<char32_t>(std::stoul(Attribute(c, "hex").value_or("0"), nullptr, 16));
            FUZZ_CHECK((value < 0x20 && value != 0x9 && value != 0xA && value != 0xD) || value == 0xFFFE || value == 0xFFFF,
                       "a cp for a character XML holds");
            out += ToUtf8(std::u16string(1, static_cast<char16_t>(value)));
        }
    }
    return out;
}

bool NoSpaceOrColon(const std::string& part) {
    return !part.empty() && part.find_first_of(" \t\r\n:") == std::string::npos;
}

struct UnitCheck {
    std::set<std::string> data;
    std::set<std::string> ids;
    std::map<std::string, std::string> sourceNames;

    void Codes(xmlNode* parent, bool inTarget, const std::string& what) {
        for (xmlNode* e : Elements(parent)) {
            const std::string name = Name(e);
            FUZZ_CHECK(name == "pc" || name == "ph" || name == "sc" || name == "ec", "<" + name + "> in " + what);
            const std::string id = Attribute(e, "id").value_or("");
            FUZZ_CHECK(!id.empty(), "a code without id in " + what);
            if (inTarget && sourceNames.count(id) != 0) {
                FUZZ_CHECK(sourceNames[id] == name, "target " + name + " " + id + " repeats a source " + sourceNames[id]);
            } else {
                FUZZ_CHECK(ids.insert(id).second, "id " + id + " twice in " + what);
                if (!inTarget) sourceNames[id] = name;
            }
            for (const char* ref : {"dataRef", "dataRefStart", "dataRefEnd"}) {
                const std::optional<std::string> value = Attribute(e, ref);
                if (value) FUZZ_CHECK(data.count(*value) != 0, std::string(ref) + " " + *value + " names no data");
            }
            if (name == "sc" || name == "ec") FUZZ_CHECK(Attribute(e, "isolated") == "yes", name + " not isolated");
            const std::optional<std::string> subType = Attribute(e, "subType");
            if (subType) {
                FUZZ_CHECK(Attribute(e, "type").has_value(), "subType without type");
                if (subType->rfind("xlf:", 0) == 0) FUZZ_CHECK(Attribute(e, "type") == "fmt", *subType + " without fmt");
            }
            if (name == "pc") {
                Codes(e, inTarget, what);
            } else {
                FUZZ_CHECK(e->children == nullptr, "<" + name + "> is not empty");
            }
        }
    }
};

void Check(const std::u16string& source, const std::u16string& target, const std::u16string& status,
           const std::u16string& note) {
    const xliff2::Xliff2Writer writer(xliff2::Xliff2Version::k20);
    std::string bytes16, bytes8;
    std::vector<std::size_t> ends;
    UnitLines lines16{bytes16, nullptr, ends}, lines8{bytes8, nullptr, ends};
    writer.AppendUnit(7, UnitTexts<char16_t>{source, target, status, note}, lines16);
    const std::string s8 = ToUtf8(source), t8 = ToUtf8(target), st8 = ToUtf8(status), n8 = ToUtf8(note);
    writer.AppendUnit(7, UnitTexts<char>{s8, t8, st8, n8}, lines8);
    FUZZ_CHECK(bytes16 == bytes8, "UTF-8 and UTF-16 texts give other bytes: " + Hex(source));
    Lines file;
    DocumentHeader header;
    header.SourceLanguage = note;  // any text: it is checked to be a language tag
    header.Title = status;
    writer.WriteOpening(file, source, header);
    file.bytes += bytes16;
    writer.WriteClosingAfter(file, 1);
    XmlDocument doc(file.bytes);
    FUZZ_CHECK(doc.ok(), "not well-formed, from " + Hex(source) + " / " + Hex(target));
    xmlNode* unit = nullptr;
    for (xmlNode* f : Elements(doc.root())) {
        for (xmlNode* u : Elements(f)) {
            if (Name(u) == "unit") unit = u;
        }
    }
    FUZZ_CHECK(unit != nullptr && Attribute(unit, "id") == "7", "no unit 7");
    UnitCheck check;
    std::set<std::string> tags = TagTexts(source), dataTexts;
    for (const std::string& t : TagTexts(target)) tags.insert(t);
    xmlNode* segment = nullptr;
    bool notes = false;
    for (xmlNode* part : Elements(unit)) {
        const std::string name = Name(part);
        if (name == "notes") {
            const std::vector<xmlNode*> inside = Elements(part);
            FUZZ_CHECK(!note.empty() && inside.size() == 1 && TextOf(inside[0]) == ToUtf8(XmlCharactersOnly(note)),
                       "the note differs: " + Hex(note));
            notes = true;
        } else if (name == "originalData") {
            for (xmlNode* d : Elements(part)) {
                FUZZ_CHECK(check.data.insert(Attribute(d, "id").value_or("")).second, "data id twice");
                const std::string text = DataText(d);
                FUZZ_CHECK(tags.count(text) != 0, "data that is no tag of the segment: " + text);
                FUZZ_CHECK(dataTexts.insert(text).second, "a tag's text in two data: " + text);
            }
        } else {
            FUZZ_CHECK(name == "segment" && segment == nullptr, "<" + name + "> in the unit");
            segment = part;
        }
    }
    FUZZ_CHECK(notes == !note.empty(), "a note there or not against the text's");
    FUZZ_CHECK(dataTexts == tags, "a tag of the segment in no data, from " + Hex(source));
    FUZZ_CHECK(segment != nullptr, "no segment");
    const std::string state = Attribute(segment, "state").value_or("");
    FUZZ_CHECK(state == "initial" || state == "translated" || state == "reviewed" || state == "final", "state " + state);
    if (const std::optional<std::string> subState = Attribute(segment, "subState")) {
        const std::size_t colon = subState->find(':');
        FUZZ_CHECK(colon != std::string::npos && NoSpaceOrColon(subState->substr(0, colon)) &&
                       NoSpaceOrColon(subState->substr(colon + 1)),
                   "subState " + *subState);
    }
    const std::vector<xmlNode*> parts = Elements(segment);
    FUZZ_CHECK(parts.size() == (target.empty() ? 1u : 2u), "the target is there or not against the text's");
    FUZZ_CHECK(Name(parts[0]) == "source", "no source first");
    check.Codes(parts[0], false, "the source");
    FUZZ_CHECK(TextOf(parts[0]) == ToUtf8(checks::ExpectedCharacters(source)), "the source's characters differ: " + Hex(source));
    if (parts.size() == 2) {
        FUZZ_CHECK(Name(parts[1]) == "target", "no target second");
        check.Codes(parts[1], true, "the target");
        FUZZ_CHECK(TextOf(parts[1]) == ToUtf8(checks::ExpectedCharacters(target)), "the target's characters differ: " + Hex(target));
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    QuietLibxml2();
    const std::u16string units = WithoutLoneSurrogates(UnitsFromBytes(data, size));
    std::u16string parts[4];
    std::size_t part = 0;
    for (const char16_t c : units) {
        if (c == 0 && part < 3) {
            ++part;
        } else {
            parts[part] += c;
        }
    }
    Check(parts[0], parts[1], parts[2], parts[3]);
    return 0;
}
