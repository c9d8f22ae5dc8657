/*
 * Parses the bytes of an XLIFF 2 document with libxml2 and judges them in three separate ways: by
 * schema, by the constraints beyond the schema, and by what a reader gets out. Each of the three
 * public functions parses a tree of its own and frees it on return, so no result points into
 * libxml2's memory. The schema check swaps libxml2's global entity loader for one that serves
 * local copies and puts the old one back before it returns. The constraint check walks files and
 * groups and hands each unit to a UnitCheck, which does its work in its constructor and appends to
 * a shared string. The reader recurses through paired codes and copies texts, codes and data into
 * plain structs.
 */
#include "xliff2/Xliff2Check.h"

#include <libxml/parser.h>
#include <libxml/parserInternals.h>
#include <libxml/tree.h>
#include <libxml/xmlschemas.h>

#include <cstdarg>
#include <cstdio>
#include <map>
#include <memory>
#include <set>
#include <stdexcept>

#include "support/TestSupport.h"

namespace morbanek::test {

namespace {

// The directory comes from the build as a macro; both the schema path and the entity loader build
// their file names on it, so the four copies must lie directly in it.
const std::string kData = std::string(MORBANEK_TEST_DATA) + "/xliff2";
// Versions 2.0 and 2.1 share this first namespace, so the namespace alone does not tell them
// apart; ConstraintProblems looks at the version attribute as well.
constexpr std::string_view kSpace20 = "urn:oasis:names:tc:xliff:document:2.0";
constexpr std::string_view kSpace22 = "urn:oasis:names:tc:xliff:document:2.2";

// The size test has to come first: with a text shorter than the end, the subtraction would wrap
// and substr would throw.
bool EndsWith(std::string_view text, std::string_view end) {
    return text.size() >= end.size() && text.substr(text.size() - end.size()) == end;
}

// Every schema location to the copies in tests/data/xliff2, anything else
// refused: the tests never reach the network.
xmlParserInputPtr LocalSchemas(const char* url, const char*, xmlParserCtxtPtr context) {
    // A null location turns into an empty one, which equals no name and ends in none, so it is
    // refused below.
    const std::string_view location = url != nullptr ? url : "";
    for (const char* name : {"xml.xsd", "metadata.xsd", "xliff_core_2.0.xsd", "xliff_core_2.2.xsd"}) {
        // The slash before the name makes the whole last path component count: a location ending
        // in /xml.xsd matches, while one ending in my-xml.xsd does not.
        if (location == name || EndsWith(location, std::string("/") + name)) {
            return xmlNewInputFromFile(context, (kData + "/" + name).c_str());
        }
    }
    // Null tells libxml2 that the entity cannot be loaded; the import then fails instead of going
    // to another source.
    return nullptr;
}

// The printf-style callback libxml2 gets for errors and warnings. The context must be the
// std::string registered with it, and that string must live as long as the libxml2 context that
// reports to it.
void Collect(void* context, const char* format, ...) {
    char line[1024];
    va_list arguments;
    va_start(arguments, format);
    // vsnprintf ends the line with a null within the buffer, so a message of more than 1023 bytes
    // arrives cut at that length.
    std::vsnprintf(line, sizeof line, format, arguments);
    va_end(arguments);
    *static_cast<std::string*>(context) += line;
}

// Freeing the document frees its whole tree, so a node pointer taken from a Doc must not be used
// after the Doc is gone.
struct DocDeleter {
    void operator()(xmlDoc* doc) const { xmlFreeDoc(doc); }
};
using Doc = std::unique_ptr<xmlDoc, DocDeleter>;

// Malformed input gives an empty Doc, which callers must test before they ask for the root. The
// size goes to libxml2 as an int, which bounds the input.
Doc Parse(std::string_view bytes) {
    // The huge option lifts libxml2's built-in limits, which a text of many megabytes would hit.
    // Errors are silenced here because the callers word the problem themselves through XmlProblem.
    // The file name is just a label for the document; nothing is read from it.
    return Doc(xmlReadMemory(bytes.data(), static_cast<int>(bytes.size()), "output.xlf", nullptr,
                             XML_PARSE_NONET | XML_PARSE_HUGE | XML_PARSE_NOERROR | XML_PARSE_NOWARNING));
}

// libxml2 keeps the local name here, without a prefix, so comparisons made with it do not look at
// an element's namespace.
std::string Name(const xmlNode* node) { return reinterpret_cast<const char*>(node->name); }

// Tells an absent attribute from an empty one, which Attribute cannot: it returns an empty string
// for both.
bool Has(const xmlNode* node, const char* name) { return xmlHasProp(node, reinterpret_cast<const xmlChar*>(name)) != nullptr; }

std::string Attribute(const xmlNode* node, const char* name) {
    // xmlGetProp returns a fresh copy that the caller owns, hence the copy into a string and the
    // xmlFree. It matches on the local name, whatever the attribute's prefix.
    xmlChar* value = xmlGetProp(node, reinterpret_cast<const xmlChar*>(name));
    if (value == nullptr) return {};
    std::string out = reinterpret_cast<const char*>(value);
    xmlFree(value);
    return out;
}

// Direct child elements in document order, without text, comments or deeper descendants; a null
// name takes elements of every name. The pointers live as long as the tree.
std::vector<const xmlNode*> Children(const xmlNode* node, const char* name = nullptr) {
    std::vector<const xmlNode*> out;
    for (const xmlNode* child = node->children; child != nullptr; child = child->next) {
        if (child->type == XML_ELEMENT_NODE && (name == nullptr || Name(child) == name)) out.push_back(child);
    }
    return out;
}

// The character range of XML 1.0: of the controls just tab, line feed and carriage return, no
// surrogates (0xD800 to 0xDFFF), and neither 0xFFFE nor 0xFFFF. So 0x1 is refused and 0x20
// accepted.
bool AllowedInXml(unsigned long c) {
    return c == 0x9 || c == 0xA || c == 0xD || (c >= 0x20 && c <= 0xD7FF) || (c >= 0xE000 && c <= 0xFFFD) ||
           (c >= 0x10000 && c <= 0x10FFFF);
}

void AppendCodePoint(unsigned long c, std::u16string& out) {
    if (c >= 0x10000) {
        // A surrogate pair: for 0x1F600 the offset is 0xF600, its upper bits 0x3D give 0xD83D and
        // its lower ten bits 0x200 give 0xDE00. The argument must not exceed 0x10FFFF, or the
        // first unit would leave the high surrogate range.
        out += static_cast<char16_t>(0xD800 + ((c - 0x10000) >> 10));
        out += static_cast<char16_t>(0xDC00 + ((c - 0x10000) & 0x3FF));
    } else {
        // A value in the surrogate range goes out as a lone unit, since a cp may name one.
        out += static_cast<char16_t>(c);
    }
}

// The characters of a data or note: its text, each cp as its character.
std::u16string CharactersOf(const xmlNode* node) {
    std::u16string out;
    for (const xmlNode* child = node->children; child != nullptr; child = child->next) {
        if (child->type == XML_TEXT_NODE || child->type == XML_CDATA_SECTION_NODE) {
            out += U16(reinterpret_cast<const char*>(child->content));
        } else if (child->type == XML_ELEMENT_NODE && Name(child) == "cp") {
            // A hex attribute that is missing or does not start with a hex number makes std::stoul
            // throw, which ends the calling check with an exception rather than a problem line.
            AppendCodePoint(std::stoul(Attribute(child, "hex"), nullptr, 16), out);
        }
    }
    return out;
}

// The constraints of one unit (ConstraintProblems' list).
class UnitCheck {
public:
    // The object is its constructor: when it returns, every problem of the unit has been appended.
    // The order inside matters, data before content and the sweep for unclosed sc last, as each
    // step reads what the earlier ones stored.
    UnitCheck(const xmlNode* unit, std::string& problems) : problems_(problems), unit_(Attribute(unit, "id")) {
        for (const xmlNode* original : Children(unit, "originalData")) {
            for (const xmlNode* data : Children(original, "data")) {
                // The set's insert reports whether the id was new. Data without an id count under
                // the empty id, so two of them are reported as well.
                if (!data_.insert(Attribute(data, "id")).second) Problem("data id " + Attribute(data, "id") + " twice");
                CheckCodePoints(data);
            }
        }
        for (const xmlNode* part : Children(unit)) {
            if (Name(part) != "segment" && Name(part) != "ignorable") continue;
            // Segment and ignorable ids go into the same pool as those of the inline elements, so
            // a segment and a pc of one unit may not both be 1.
            if (Has(part, "id")) Own(Attribute(part, "id"), part);
            if (Has(part, "subState") && !Has(part, "state")) Problem("subState without state");
            // Made afresh for each part, so that a target may repeat the ids of its own sibling
            // source but not those of another segment's.
            std::map<std::string, std::string> sourceIds;  // id to element name
            // The sources must be read before the targets: this pass fills the map, the next one
            // looks ids up in it.
            for (const xmlNode* source : Children(part, "source")) Inline(source, nullptr, &sourceIds);
            for (const xmlNode* target : Children(part, "target")) Inline(target, &sourceIds, nullptr);
        }
        // This waits until all parts are read because an ec in a later segment may close an sc
        // from an earlier one.
        for (const auto& [id, closed] : openStarts_) {
            if (!closed) Problem("sc " + id + " is not isolated and no ec closes it");
        }
    }

private:
    void Problem(const std::string& what) { problems_ += "unit " + unit_ + ": " + what + "\n"; }

    // Claims an id for the whole unit; a second claim is the problem. Inline does not call it for
    // a target's element that repeats a source id.
    void Own(const std::string& id, const xmlNode*) {
        if (!ids_.insert(id).second) Problem("id " + id + " twice");
    }

    void DataRef(const xmlNode* node, const char* name) {
        // An absent attribute refers to nothing and passes, but one that is present and empty is
        // looked up like any other value.
        if (Has(node, name) && data_.count(Attribute(node, name)) == 0) {
            Problem(std::string(name) + " " + Attribute(node, name) + " names no data");
        }
    }

    void CheckCodePoints(const xmlNode* node) {
        for (const xmlNode* cp : Children(node, "cp")) {
            if (AllowedInXml(std::stoul(Attribute(cp, "hex"), nullptr, 16))) Problem("cp for a character XML holds");
        }
    }

    // Checks the elements of one source or target and, by recursion, those inside them. For a
    // source, collect is given and source is null; for a target it is the other way round. Both go
    // down unchanged, so nesting depth makes no difference to an id.
    void Inline(const xmlNode* content, std::map<std::string, std::string>* source,
                std::map<std::string, std::string>* collect) {
        for (const xmlNode* node : Children(content)) {
            const std::string name = Name(node);
            DataRef(node, "dataRef");
            DataRef(node, "dataRefStart");
            DataRef(node, "dataRefEnd");
            const std::string type = Attribute(node, "type"), subType = Attribute(node, "subType");
            if (!subType.empty() && type.empty()) Problem(name + " has subType without type");
            if ((subType == "xlf:b" || subType == "xlf:i" || subType == "xlf:u" || subType == "xlf:lb" ||
                 subType == "xlf:pb") && type != "fmt") {
                Problem(subType + " needs type fmt");
            }
            if (subType == "xlf:var" && type != "ui") Problem("xlf:var needs type ui");
            const bool isolated = Attribute(node, "isolated") == "yes";
            if (name == "ec" && isolated && !Has(node, "id")) Problem("isolated ec without id");
            if (name == "ec" && !isolated) {
                // The map holds just the sc elements met so far, so an ec that comes before its sc
                // in document order is reported as naming none.
                const auto start = openStarts_.find(Attribute(node, "startRef"));
                if (start == openStarts_.end()) {
                    Problem("ec whose startRef names no sc");
                } else {
                    start->second = true;
                }
            }
            // An sc sets its entry to false even when the id is there already: after a source's sc
            // 1 has been closed, a target's sc 1 opens it again and needs an ec of its own.
            if (name == "sc" && !isolated) openStarts_[Attribute(node, "id")] = false;
            if (Has(node, "id") && name != "cp" && name != "em") {
                const std::string id = Attribute(node, "id");
                if (collect != nullptr) (*collect)[id] = name;
                // A target's pc 1 beside a source's pc 1 is a permitted repeat and claims nothing
                // new; a target's ph 1 beside that pc is reported for its differing name. An id
                // the source lacks is claimed like a source's.
                const bool repeats = source != nullptr && source->count(id) != 0;
                if (repeats && (*source)[id] != name) Problem("target " + name + " repeats the id of a source " + (*source)[id]);
                if (!repeats) Own(id, node);
            }
            // Of the inline elements handled here, pc and mrk are the ones that enclose further
            // content; the others have nothing to descend into.
            if (name == "pc" || name == "mrk") Inline(node, source, collect);
        }
    }

    // Refers to the caller's string, which therefore must outlive the check.
    std::string& problems_;
    std::string unit_;
    // Two separate pools: data ids are kept apart from the ids of segments and inline elements, so
    // equal values in both are no clash.
    std::set<std::string> data_, ids_;
    // From the id of a non-isolated sc to whether an ec has closed it yet.
    std::map<std::string, bool> openStarts_;
};

// Appends the content of one element to out and records in unit.codes each code whose id is new to
// known. The caller passes the same known for source and target, so a target's repeat of a source
// code stays in the text but is not recorded again.
void ReadContent(const xmlNode* content, InlineContent& out, ReadUnit& unit, std::set<std::u16string>& known) {
    for (const xmlNode* child = content->children; child != nullptr; child = child->next) {
        if (child->type == XML_TEXT_NODE || child->type == XML_CDATA_SECTION_NODE) {
            const std::u16string text = U16(reinterpret_cast<const char*>(child->content));
            if (text.empty()) continue;
            // Neighbouring text and CDATA nodes run together into one text node, however libxml2
            // split them. This counts on a default InlineNode being of kind kText.
            if (out.empty() || out.back().kind != InlineKind::kText) out.push_back(InlineNode{});
            out.back().text += text;
            continue;
        }
        if (child->type != XML_ELEMENT_NODE) continue;
        const std::string name = Name(child);
        InlineNode node;
        node.kind = name == "pc"   ? InlineKind::kPairedStart
                    : name == "ph" ? InlineKind::kEmpty
                    : name == "sc" ? InlineKind::kUnpairedStart
                    : name == "ec" ? InlineKind::kUnpairedEnd
                                   : InlineKind::kNativeCode;  // nothing the writer writes
        node.id = U16(Attribute(child, "id"));
        // Elements without an id share the empty one, so at most the first of them in a unit is
        // recorded.
        if (known.insert(node.id).second) {
            xliff2::Xliff2Code code;
            code.kind = node.kind;
            code.id = node.id;
            // A pc has two references, and its start goes where the other kinds keep their single
            // one; dataRefEnd stays empty for those without the attribute.
            code.dataRef = U16(Attribute(child, node.kind == InlineKind::kPairedStart ? "dataRefStart" : "dataRef"));
            code.dataRefEnd = U16(Attribute(child, "dataRefEnd"));
            code.type = U16(Attribute(child, "type"));
            code.subType = U16(Attribute(child, "subType"));
            unit.codes.push_back(std::move(code));
        }
        // The code was recorded before this descent, so an outer pc precedes the codes inside it
        // in unit.codes. The node itself is added afterwards, because it is moved away once its
        // children are complete.
        if (node.kind == InlineKind::kPairedStart) ReadContent(child, node.children, unit, known);
        out.push_back(std::move(node));
    }
}

}  // namespace

std::string SchemaProblems(std::string_view bytes) {
    const Doc doc = Parse(bytes);
    if (!doc) return "not well-formed: " + XmlProblem(bytes);
    const xmlNode* root = xmlDocGetRootElement(doc.get());
    const std::string space = root != nullptr && root->ns != nullptr ? reinterpret_cast<const char*>(root->ns->href) : "";
    // Returns before the loader is swapped, so there is nothing to restore on this path.
    if (space != kSpace20 && space != kSpace22) return "root in namespace \"" + space + "\"";
    const std::string schemaPath = kData + (space == kSpace20 ? "/xliff_core_2.0.xsd" : "/xliff_core_2.2.xsd");
    std::string problems;
    // libxml2 keeps a single loader for the whole process. It must be put back on every way out,
    // which is why nothing returns between here and the restoring call at the end.
    const xmlExternalEntityLoader previous = xmlGetExternalEntityLoader();
    xmlSetExternalEntityLoader(LocalSchemas);
    xmlSchemaParserCtxtPtr parser = xmlSchemaNewParserCtxt(schemaPath.c_str());
    // Warnings are collected together with errors, so a mere warning also makes the result
    // non-empty and fails the check.
    xmlSchemaSetParserErrors(parser, Collect, Collect, &problems);
    xmlSchemaPtr schema = xmlSchemaParse(parser);
    if (schema == nullptr) {
        problems = "the schema does not load: " + problems;
    } else {
        xmlSchemaValidCtxtPtr validator = xmlSchemaNewValidCtxt(schema);
        xmlSchemaSetValidErrors(validator, Collect, Collect, &problems);
        // Any non-zero result is a failure, even one libxml2 gave no message for; without this
        // fallback such a document would pass as valid.
        if (xmlSchemaValidateDoc(validator, doc.get()) != 0 && problems.empty()) problems = "invalid";
        // The validation context refers to the schema and is freed before it.
        xmlSchemaFreeValidCtxt(validator);
        xmlSchemaFree(schema);
    }
    xmlSchemaFreeParserCtxt(parser);
    xmlSetExternalEntityLoader(previous);
    return problems;
}

// Gathers all problems instead of stopping at the first; even a wrong version does not keep the
// units from being checked.
std::string ConstraintProblems(std::string_view bytes) {
    const Doc doc = Parse(bytes);
    if (!doc) return "not well-formed: " + XmlProblem(bytes);
    const xmlNode* root = xmlDocGetRootElement(doc.get());
    std::string problems;
    const std::string space = root->ns != nullptr ? reinterpret_cast<const char*>(root->ns->href) : "";
    const std::string version = Attribute(root, "version");
    // Version 2.1 passes in the 2.0 namespace, but 2.2 there, or 2.0 in the 2.2 namespace, is
    // reported.
    if (!(space == kSpace20 && (version == "2.0" || version == "2.1")) && !(space == kSpace22 && version == "2.2")) {
        problems += "version " + version + " in namespace " + space + "\n";
    }
    std::set<std::string> files;
    for (const xmlNode* file : Children(root, "file")) {
        if (!files.insert(Attribute(file, "id")).second) problems += "file id " + Attribute(file, "id") + " twice\n";
        // One set for each file, filled across all its groups: the same unit id in two groups of a
        // file is a duplicate, in two files it is not.
        std::set<std::string> units;
        // A stack of elements still to search, so groups may nest to any depth without recursion.
        // The last group found is searched first, which affects nothing but the order of the
        // problem lines.
        std::vector<const xmlNode*> todo{file};
        while (!todo.empty()) {
            const xmlNode* at = todo.back();
            todo.pop_back();
            for (const xmlNode* child : Children(at)) {
                if (Name(child) == "group") todo.push_back(child);
                if (Name(child) != "unit") continue;
                if (!units.insert(Attribute(child, "id")).second) problems += "unit id " + Attribute(child, "id") + " twice\n";
                UnitCheck check(child, problems);
            }
        }
    }
    return problems;
}

// Reads without judging: an absent attribute comes back as an empty string, and neither schema nor
// constraints are consulted.
Xliff2File ReadXliff2(std::string_view bytes) {
    const Doc doc = Parse(bytes);
    if (!doc) throw std::runtime_error("not well-formed: " + XmlProblem(bytes));
    const xmlNode* root = xmlDocGetRootElement(doc.get());
    Xliff2File read;
    read.space = root->ns != nullptr ? reinterpret_cast<const char*>(root->ns->href) : "";
    read.version = Attribute(root, "version");
    read.srcLang = Attribute(root, "srcLang");
    read.trgLang = Attribute(root, "trgLang");
    for (const xmlNode* file : Children(root, "file")) {
        // Each file element overwrites this, while notes and units of all files pile up in the
        // same lists; the struct is meant for a document with one file.
        read.original = Attribute(file, "original");
        for (const xmlNode* notes : Children(file, "notes")) {
            for (const xmlNode* note : Children(notes, "note")) read.notes.push_back(CharactersOf(note));
        }
        // Takes the units that are direct children of the file; groups are not entered.
        for (const xmlNode* node : Children(file, "unit")) {
            ReadUnit unit;
            unit.id = Attribute(node, "id");
            // Finds xml:space, since Attribute matches on the local name without the prefix.
            unit.preserve = Attribute(node, "space") == "preserve";
            for (const xmlNode* notes : Children(node, "notes")) {
                for (const xmlNode* note : Children(notes, "note")) unit.notes.push_back(CharactersOf(note));
            }
            for (const xmlNode* original : Children(node, "originalData")) {
                for (const xmlNode* data : Children(original, "data")) {
                    unit.data.push_back({U16(Attribute(data, "id")), CharactersOf(data)});
                }
            }
            // Fresh for each unit, because code ids are unique within a unit and start over in the
            // next.
            std::set<std::u16string> known;
            for (const xmlNode* segment : Children(node, "segment")) {
                // With several segments the last one's state and subState remain, while their
                // sources and targets are appended one after the other.
                unit.state = Attribute(segment, "state");
                unit.subState = Attribute(segment, "subState");
                for (const xmlNode* source : Children(segment, "source")) ReadContent(source, unit.source, unit, known);
                for (const xmlNode* target : Children(segment, "target")) {
                    // Set for an empty target too, so that a reader's test can tell it from no
                    // target at all.
                    unit.hasTarget = true;
                    ReadContent(target, unit.target, unit, known);
                }
            }
            read.units.push_back(std::move(unit));
        }
    }
    return read;
}

}  // namespace morbanek::test
