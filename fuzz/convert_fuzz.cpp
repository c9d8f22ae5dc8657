// A whole conversion of arbitrary bytes saved as a document: either a
// refusal with a reason that leaves the folder and the view as they were, or
// an XLIFF file that libxml2 parses, shown line for line in the view, with
// one trans-unit for every segment the model in QvrModel.h finds readable,
// ids ascending, and the others listed as left out. The same document as
// XLIFF 1.2 (its sources copied into empty targets for every other input)
// reads back the same texts and white space, with the note, and inline
// elements numbered 1, 2, ... in the source, the target's ids unique and
// each naming a source element of its own kind when it is one of theirs.
#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "checks/ExpectedText.h"
#include "conversion/modMorbanek.h"
#include "formats/Formats.h"
#include "qvr/QvrDocumentReader.h"
#include "support/FuzzSupport.h"
#include "support/QvrModel.h"

using namespace morbanek;
using namespace morbanek::fuzz;

namespace {

// One folder per process, emptied before every input, so runs in parallel
// and runs after a crash never see each other's files.
std::string g_folder;

// Takes the result of getenv as it is: a null path answers false before stat could read it. A path
// that exists but is a plain file, or a folder this process may not write to, answers false too,
// so the caller moves on to its next candidate.
bool IsWritableFolder(const char* path) {
    struct stat st {};
    return path != nullptr && ::stat(path, &st) == 0 && S_ISDIR(st.st_mode) && ::access(path, W_OK) == 0;
}

// The names come back as a sorted set without "." and "..", so a caller can compare the folder
// with a written-out set whatever order readdir delivers.
std::set<std::string> Entries() {
    std::set<std::string> names;
    DIR* dir = ::opendir(g_folder.c_str());
    if (dir == nullptr) Fail("cannot list " + g_folder);
    while (const dirent* e = ::readdir(dir)) {
        // Copied at once, because the entry readdir returns may be overwritten by the next call.
        const std::string name = e->d_name;
        if (name != "." && name != "..") names.insert(name);
    }
    ::closedir(dir);
    return names;
}

void EmptyFolder() {
    // Entries() has read and closed the folder before the first unlink, so nothing is removed
    // while the listing is still running. unlink takes files and links, not subfolders.
    for (const std::string& name : Entries()) ::unlink((g_folder + "/" + name).c_str());
}

void RemoveFolder() {
    // Without a name there is nothing to remove, and listing "" would end in Fail in the middle of
    // the exit.
    if (g_folder.empty()) return;
    EmptyFolder();
    ::rmdir(g_folder.c_str());
}

void WriteBytes(const std::string& path, const void* data, std::size_t size) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(static_cast<const char*>(data), static_cast<std::streamsize>(size));
    if (!out) Fail("cannot write " + path);
}

// A file that cannot be opened reads as an empty string. Callers notice it by comparing: it equals
// neither the older output nor a file that starts with the byte order mark.
std::string ReadBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// Stands in for the view during a conversion. The count of clears tells a refusal (0) from a
// conversion (1), and the text collects what was shown so it can be compared with the file.
class Recorder final : public OutputView {
public:
    void Clear() override {
        ++clears;
        text.clear();
    }
    void AppendLine(std::u16string_view line) override {
        text += line;
        // Every line, the last included, ends in CR LF here, so the text matches the file byte for
        // byte only if the file ends its lines the same way.
        text += u"\r\n";
    }
    int clears = 0;
    std::u16string text;
};

// One char becomes one UTF-16 unit with no decoding, which is right for ASCII only: where char is
// signed, the byte 0xE9 would turn into U+FFE9.
std::u16string Widen(const std::string& ascii) { return std::u16string(ascii.begin(), ascii.end()); }

// Walks the parsed file from the root down and holds each level against the model. A unit's id is
// the link between them: id n belongs to model.segments[n - 1].
void CheckXliff(const std::string& bytes, const std::string& documentPath, const QvrModel& model,
                const ConvertResult& result) {
    XmlDocument doc(bytes);
    FUZZ_CHECK(doc.ok(), "the XLIFF file is not well-formed");
    xmlNode* xliff = doc.root();
    FUZZ_CHECK(Name(xliff) == "xliff" && Attribute(xliff, "version") == "1.1", "the root is not <xliff version=\"1.1\">");
    const auto files = Elements(xliff);
    FUZZ_CHECK(files.size() == 1 && Name(files[0]) == "file", "not exactly one <file>");
    FUZZ_CHECK(Attribute(files[0], "original") == documentPath, "original does not read back as the path");
    const std::string language = ToUtf8(XmlCharactersOnly(model.fields.SourceLanguage));
    FUZZ_CHECK(Attribute(files[0], "source-language") == language,
          "source-language reads back as \"" + Attribute(files[0], "source-language").value_or("(none)") +
              "\", not \"" + language + "\"");
    const auto bodies = Elements(files[0]);
    FUZZ_CHECK(bodies.size() == 1 && Name(bodies[0]) == "body", "not exactly one <body>");

    // Ids are positions counted from 1 over all segments, so an unreadable one still uses up its
    // number. Readable, unreadable, readable gives expectedIds 1, 3 and expectedLeftOut 2.
    std::vector<std::int32_t> expectedIds, expectedLeftOut;
    for (std::size_t i = 0; i < model.segments.size(); ++i) {
        (model.segments[i].outcome.code == kSuccess ? expectedIds : expectedLeftOut)
            .push_back(static_cast<std::int32_t>(i + 1));
    }
    std::vector<std::int32_t> ids;
    for (xmlNode* unit : Elements(bodies[0])) {
        FUZZ_CHECK(Name(unit) == "trans-unit", "<" + Name(unit) + "> in <body>");
        const auto id = Attribute(unit, "id");
        FUZZ_CHECK(id.has_value(), "a trans-unit without id");
        ids.push_back(std::atoi(id->c_str()));
        // atoi alone would read "07", "+7" and "7a" as 7; printing the number again and comparing
        // lets only "7" through.
        FUZZ_CHECK(std::to_string(ids.back()) == *id, "trans-unit id \"" + *id + "\" is not a plain number");
        const auto parts = Elements(unit);
        FUZZ_CHECK(parts.size() == 2 && Name(parts[0]) == "source" && Name(parts[1]) == "target",
              "trans-unit " + *id + " is not one <source> and one <target>");
        // What a reader gets back is the segment's text, whitespace and all.
        const SegmentRecord& record = model.segments[static_cast<std::size_t>(ids.back()) - 1].record;
        FUZZ_CHECK(TextOf(parts[0]) == ToUtf8(checks::ExpectedCharacters(record.SourceText)),
                   "the source of unit " + *id + " reads back differently: " + Hex(record.SourceText));
        FUZZ_CHECK(TextOf(parts[1]) == ToUtf8(checks::ExpectedCharacters(record.TargetText)),
                   "the target of unit " + *id + " reads back differently: " + Hex(record.TargetText));
        xmlChar* space = xmlGetNsProp(unit, reinterpret_cast<const xmlChar*>("space"), XML_XML_NAMESPACE);
        // The value is compared before the next line frees it: xmlGetNsProp hands out an allocated
        // copy that the caller must release.
        const bool preserve = space != nullptr && std::string(reinterpret_cast<const char*>(space)) == "preserve";
        xmlFree(space);
        // Allowed are id alone, or id with xml:space="preserve". An xml:space with another value
        // leaves preserve false and is then counted as one attribute too many.
        FUZZ_CHECK(AttributeCount(unit) == (preserve ? 2u : 1u), "unit " + *id + " has other attributes");
        // Checked in both directions: the attribute has to be there when either the source or the
        // target needs it, and must be absent when neither does.
        FUZZ_CHECK(preserve == (WhitespaceMattersIn(parts[0]) || WhitespaceMattersIn(parts[1])),
                   "unit " + *id + (preserve ? " keeps whitespace that no reader would change"
                                             : " lets a reader change its whitespace"));
    }
    // Comparing whole vectors settles order, gaps and repeats together: for 1, 3 expected, the
    // lists 3, 1 and 1 and 1, 1, 3 all fail.
    FUZZ_CHECK(ids == expectedIds, std::to_string(ids.size()) + " trans-units, not the " +
                                  std::to_string(expectedIds.size()) + " readable segments in order");
    std::vector<std::int32_t> leftOut;
    for (const LeftOutSegment& segment : result.leftOut) {
        leftOut.push_back(segment.index);
        FUZZ_CHECK(!segment.reason.empty(), "segment " + std::to_string(segment.index) + " left out without a reason");
    }
    FUZZ_CHECK(leftOut == expectedLeftOut, "leftOut is not the list of unreadable segments");
    FUZZ_CHECK(result.unitsWritten == static_cast<std::int32_t>(ids.size()), "unitsWritten is not the number of units");
}

// The inline elements under `node` (g, x, bx, ex), in document order.
void InlineElements(xmlNode* node, std::vector<xmlNode*>& out) {
    for (xmlNode* child : Elements(node)) {
        // The parent goes in before its children, so a g holding an x, followed by another x, is
        // listed as g, x, x. The check that source ids run 1, 2, 3 depends on this order.
        out.push_back(child);
        InlineElements(child, out);
    }
}

// The ctype of `element` is one XLIFF 1.2 allows it: none on ex, else none,
// x-NAME with a NAME of no white space, or the element's own values.
bool CtypeAllowed(xmlNode* element) {
    const auto ctype = Attribute(element, "ctype");
    if (!ctype) return true;
    const std::string name = Name(element);
    if (name == "ex") return false;
    // A bare "x-" is too short for this branch and falls through to the fixed values below, where
    // it is refused. "x-font" passes, "x-a b" does not.
    if (ctype->size() > 2 && ctype->compare(0, 2, "x-") == 0) {
        return ctype->find_first_of(" \t\r\n") == std::string::npos;
    }
    if (name == "x") return *ctype == "lb" || *ctype == "image";
    return *ctype == "bold" || *ctype == "italic" || *ctype == "underlined" || *ctype == "link";
}

// `copied` must say whether the writer ran with copySource, since it decides what an empty target
// is expected to hold.
void CheckXliff12(const std::string& bytes, const QvrModel& model, bool copied) {
    XmlDocument doc(bytes);
    FUZZ_CHECK(doc.ok(), "the XLIFF 1.2 file is not well-formed");
    xmlNode* xliff = doc.root();
    // A root without a namespace has a null ns, so that is tested before href is read.
    FUZZ_CHECK(Name(xliff) == "xliff" && Attribute(xliff, "version") == "1.2" && xliff->ns != nullptr &&
                   std::string(reinterpret_cast<const char*>(xliff->ns->href)) == "urn:oasis:names:tc:xliff:document:1.2",
               "the root is not XLIFF 1.2's");
    const auto files = Elements(xliff);
    FUZZ_CHECK(files.size() == 1 && Attribute(files[0], "original") == "doc.qvr", "original is not the file's name");
    const std::string language = ToUtf8(XmlCharactersOnly(model.fields.SourceLanguage));
    // An empty language in the header is expected as "und" here, while the 1.1 check expects the
    // empty value itself.
    FUZZ_CHECK(Attribute(files[0], "source-language") == (language.empty() ? "und" : language),
               "the 1.2 source-language is not the header's");
    const auto parts = Elements(files[0]);
    FUZZ_CHECK(parts.size() == 2 && Name(parts[0]) == "header" && Name(parts[1]) == "body", "not <header> and <body>");
    std::size_t unitCount = 0;
    for (xmlNode* unit : Elements(parts[1])) {
        const auto id = Attribute(unit, "id");
        FUZZ_CHECK(id.has_value(), "a 1.2 trans-unit without id");
        const std::size_t index = static_cast<std::size_t>(std::atoi(id->c_str()));
        // The range test comes first and guards the lookup: text that is no number gives 0, and a
        // negative id becomes a huge index, so both fail before the model is read.
        FUZZ_CHECK(index >= 1 && index <= model.segments.size() && model.segments[index - 1].outcome.code == kSuccess,
                   "1.2 unit " + *id + " is no readable segment");
        ++unitCount;
        const SegmentRecord& record = model.segments[index - 1].record;
        const auto children = Elements(unit);
        const bool noted = !record.Note.empty();
        FUZZ_CHECK(children.size() == (noted ? 3u : 2u) && Name(children[0]) == "source" &&
                       Name(children[1]) == "target" && (!noted || Name(children[2]) == "note"),
                   "1.2 unit " + *id + " is not its source, target and note");
        FUZZ_CHECK(TextOf(children[0]) == ToUtf8(checks::ExpectedCharacters(record.SourceText)),
                   "the 1.2 source of unit " + *id + " reads back differently: " + Hex(record.SourceText));
        // Only an empty target takes the source's text; a target that has text keeps it even when
        // copying is on.
        const std::u16string& target = copied && record.TargetText.empty() ? record.SourceText : record.TargetText;
        FUZZ_CHECK(TextOf(children[1]) == ToUtf8(checks::ExpectedCharacters(target)),
                   "the 1.2 target of unit " + *id + " reads back differently: " + Hex(target));
        if (noted) {
            FUZZ_CHECK(TextOf(children[2]) == ToUtf8(XmlCharactersOnly(record.Note)),
                       "the note of unit " + *id + " reads back differently: " + Hex(record.Note));
        }
        xmlChar* space = xmlGetNsProp(unit, reinterpret_cast<const xmlChar*>("space"), XML_XML_NAMESPACE);
        const bool preserve = space != nullptr && std::string(reinterpret_cast<const char*>(space)) == "preserve";
        xmlFree(space);
        // Judged on the target as written, so a copied source counts with its white space. The
        // note has no say.
        FUZZ_CHECK(preserve == (WhitespaceMattersIn(children[0]) || WhitespaceMattersIn(children[1])),
                   "1.2 unit " + *id + " decides its whitespace otherwise");
        std::vector<xmlNode*> source, targets;
        InlineElements(children[0], source);
        InlineElements(children[1], targets);
        for (std::size_t k = 0; k < source.size(); ++k) {
            FUZZ_CHECK(Attribute(source[k], "id") == std::to_string(k + 1), "unit " + *id + ": source ids not 1, 2, ...");
            FUZZ_CHECK(CtypeAllowed(source[k]), "unit " + *id + ": a ctype XLIFF 1.2 does not allow");
        }
        std::set<std::string> seen;
        for (xmlNode* element : targets) {
            // A missing id becomes "", which atoi reads as 0, so it fails the test for a number of
            // at least 1.
            const std::string elementId = Attribute(element, "id").value_or("");
            FUZZ_CHECK(seen.insert(elementId).second, "unit " + *id + ": the target's id " + elementId + " twice");
            FUZZ_CHECK(CtypeAllowed(element), "unit " + *id + ": a target ctype XLIFF 1.2 does not allow");
            const std::size_t number = static_cast<std::size_t>(std::atoi(elementId.c_str()));
            FUZZ_CHECK(number >= 1 && std::to_string(number) == elementId, "unit " + *id + ": id " + elementId);
            // With g 1 and x 2 in the source, the target may hold x 2 before g 1 and add a bx 3,
            // which has no source partner to match. An x with id 1 fails, because source element 1
            // is a g.
            if (number <= source.size()) {
                FUZZ_CHECK(Name(source[number - 1]) == Name(element),
                           "unit " + *id + ": the target's " + Name(element) + " has a source " +
                               Name(source[number - 1]) + "'s id");
            }
        }
    }
    std::size_t readable = 0;
    for (const auto& segment : model.segments) readable += segment.outcome.code == kSuccess ? 1 : 0;
    FUZZ_CHECK(unitCount == readable, "the 1.2 file has another number of units");
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    QuietLibxml2();
    const char* base = std::getenv("TMPDIR");
    // TMPDIR comes first if it is usable, then /dev/shm, then /tmp, which is taken without a test;
    // mkdir below reports if it does not work.
    if (!IsWritableFolder(base)) base = IsWritableFolder("/dev/shm") ? "/dev/shm" : "/tmp";
    g_folder = std::string(base) + "/morbanek-fuzz-convert-" + std::to_string(::getpid());
    // A folder that already exists is accepted, as a crashed process with the same id may have
    // left it; its files go when the first input empties it.
    if (::mkdir(g_folder.c_str(), 0700) != 0 && errno != EEXIST) Fail("cannot create " + g_folder);
    std::atexit(RemoveFolder);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // Has to come before any write: the previous input's doc.xlf would otherwise pass for an older
    // output and upset the folder listings.
    EmptyFolder();
    const std::string document = g_folder + "/doc.qvr";
    const std::string output = g_folder + "/doc.xlf";
    WriteBytes(document, data, size);
    // Some inputs find an older output in place, to be kept or replaced whole.
    const bool hadOld = size % 3 == 0;
    const std::string old = "an older output\n";
    if (hadOld) WriteBytes(output, old.data(), old.size());

    const QvrModel model = BuildQvrModel(data, size);
    Recorder view;
    // A marker that a refusal must leave standing and that a conversion's Clear() has to remove.
    view.text = u"previous";
    ConvertResult result;
    try {
        result = ConvertDocument(Widen(document), QvrReaderFactory(), view);
    } catch (const std::exception& e) {
        Fail(std::string("ConvertDocument threw: ") + e.what());
    }

    using Outcome = ConvertResult::Outcome;
    // The header's code counts only once the document has opened. Segment codes play no part, so a
    // document whose segments are all unreadable still counts as converted.
    const Outcome expected = model.open.code != kSuccess     ? Outcome::kOpenFailed
                             : model.header.code != kSuccess ? Outcome::kHeaderFailed
                                                             : Outcome::kConverted;
    FUZZ_CHECK(result.outcome == expected, "outcome " + std::to_string(static_cast<int>(result.outcome)) + ", expected " +
                                          std::to_string(static_cast<int>(expected)));
    FUZZ_CHECK(result.outputPath == Widen(output), "outputPath is not the document's path with xlf");

    if (!result.Converted()) {
        const ResultCode code = expected == Outcome::kOpenFailed ? model.open.code : model.header.code;
        FUZZ_CHECK(result.readerCode == code, "readerCode " + std::to_string(result.readerCode) + ", expected " +
                                             std::to_string(code));
        FUZZ_CHECK(!result.message.empty(), "a refusal without a reason");
        FUZZ_CHECK(view.clears == 0 && view.text == u"previous", "a refusal touched the view");
        const std::set<std::string> expectedEntries =
            hadOld ? std::set<std::string>{"doc.qvr", "doc.xlf"} : std::set<std::string>{"doc.qvr"};
        // The exact listing also catches a temporary or half-written file left behind by the
        // refusal.
        FUZZ_CHECK(Entries() == expectedEntries, "a refusal left the folder changed");
        if (hadOld) FUZZ_CHECK(ReadBytes(output) == old, "a refusal changed the older output");
        return 0;
    }

    FUZZ_CHECK(result.message.empty(), "a message with a conversion");
    // The extra parentheses keep the comma inside the braces from splitting the macro's arguments.
    FUZZ_CHECK((Entries() == std::set<std::string>{"doc.qvr", "doc.xlf"}), "the folder holds more than the two files");
    const std::string bytes = ReadBytes(output);
    FUZZ_CHECK(bytes.compare(0, 3, "\xEF\xBB\xBF") == 0, "no byte order mark");
    FUZZ_CHECK(view.clears == 1, "the view was not cleared exactly once");
    std::vector<std::uint8_t> shown;
    (void)EncodeUtf8(view.text, shown);
    // substr(3) steps over the byte order mark checked above; the rest must equal the view's text
    // in UTF-8.
    FUZZ_CHECK(bytes.substr(3) == std::string(shown.begin(), shown.end()), "the file differs from the view's lines");
    CheckXliff(bytes, document, model, result);

    // Parity is independent of the test for an older output by size % 3, so six successive sizes
    // cover all four combinations: size 3 has both, size 6 only the older output.
    const bool copied = size % 2 == 1;
    WriterOptions options;
    options.copySource = copied;
    NullOutputView none;
    try {
        // Writes to the same doc.xlf, now replacing the 1.1 file, whose bytes were read and
        // checked before this point.
        FUZZ_CHECK(ConvertDocument(Widen(document), QvrReaderFactory(), *WriterFor(u"1.2", options), none).Converted(),
                   "the 1.2 conversion did not convert what the 1.1 one did");
    } catch (const std::exception& e) {
        Fail(std::string("ConvertDocument threw for 1.2: ") + e.what());
    }
    CheckXliff12(ReadBytes(output), model, copied);
    return 0;
}
