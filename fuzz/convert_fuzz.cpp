// A whole conversion of arbitrary bytes saved as a document: either a
// refusal with a reason that leaves the folder and the view as they were, or
// an XLIFF file that libxml2 parses, shown line for line in the view, with
// one trans-unit for every segment the model in QvrModel.h finds readable,
// ids ascending, and the others listed as left out.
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

bool IsWritableFolder(const char* path) {
    struct stat st {};
    return path != nullptr && ::stat(path, &st) == 0 && S_ISDIR(st.st_mode) && ::access(path, W_OK) == 0;
}

std::set<std::string> Entries() {
    std::set<std::string> names;
    DIR* dir = ::opendir(g_folder.c_str());
    if (dir == nullptr) Fail("cannot list " + g_folder);
    while (const dirent* e = ::readdir(dir)) {
        const std::string name = e->d_name;
        if (name != "." && name != "..") names.insert(name);
    }
    ::closedir(dir);
    return names;
}

void EmptyFolder() {
    for (const std::string& name : Entries()) ::unlink((g_folder + "/" + name).c_str());
}

void RemoveFolder() {
    if (g_folder.empty()) return;
    EmptyFolder();
    ::rmdir(g_folder.c_str());
}

void WriteBytes(const std::string& path, const void* data, std::size_t size) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(static_cast<const char*>(data), static_cast<std::streamsize>(size));
    if (!out) Fail("cannot write " + path);
}

std::string ReadBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

class Recorder final : public OutputView {
public:
    void Clear() override {
        ++clears;
        text.clear();
    }
    void AppendLine(std::u16string_view line) override {
        text += line;
        text += u"\r\n";
    }
    int clears = 0;
    std::u16string text;
};

std::u16string Widen(const std::string& ascii) { return std::u16string(ascii.begin(), ascii.end()); }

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
        const bool preserve = space != nullptr && std::string(reinterpret_cast<const char*>(space)) == "preserve";
        xmlFree(space);
        FUZZ_CHECK(AttributeCount(unit) == (preserve ? 2u : 1u), "unit " + *id + " has other attributes");
        FUZZ_CHECK(preserve == (WhitespaceMattersIn(parts[0]) || WhitespaceMattersIn(parts[1])),
                   "unit " + *id + (preserve ? " keeps whitespace that no reader would change"
                                             : " lets a reader change its whitespace"));
    }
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

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    QuietLibxml2();
    const char* base = std::getenv("TMPDIR");
    if (!IsWritableFolder(base)) base = IsWritableFolder("/dev/shm") ? "/dev/shm" : "/tmp";
    g_folder = std::string(base) + "/morbanek-fuzz-convert-" + std::to_string(::getpid());
    if (::mkdir(g_folder.c_str(), 0700) != 0 && errno != EEXIST) Fail("cannot create " + g_folder);
    std::atexit(RemoveFolder);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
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
    view.text = u"previous";
    ConvertResult result;
    try {
        result = ConvertDocument(Widen(document), QvrReaderFactory(), view);
    } catch (const std::exception& e) {
        Fail(std::string("ConvertDocument threw: ") + e.what());
    }

    using Outcome = ConvertResult::Outcome;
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
        FUZZ_CHECK(Entries() == expectedEntries, "a refusal left the folder changed");
        if (hadOld) FUZZ_CHECK(ReadBytes(output) == old, "a refusal changed the older output");
        return 0;
    }

    FUZZ_CHECK(result.message.empty(), "a message with a conversion");
    FUZZ_CHECK((Entries() == std::set<std::string>{"doc.qvr", "doc.xlf"}), "the folder holds more than the two files");
    const std::string bytes = ReadBytes(output);
    FUZZ_CHECK(bytes.compare(0, 3, "\xEF\xBB\xBF") == 0, "no byte order mark");
    FUZZ_CHECK(view.clears == 1, "the view was not cleared exactly once");
    std::vector<std::uint8_t> shown;
    (void)EncodeUtf8(view.text, shown);
    FUZZ_CHECK(bytes.substr(3) == std::string(shown.begin(), shown.end()), "the file differs from the view's lines");
    CheckXliff(bytes, document, model, result);
    return 0;
}
