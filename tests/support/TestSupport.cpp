/*
 * Gives tests a throwaway folder, runs programs in it, encodes documents and checks XML output
 * with libxml2. The checks answer in text, empty when all is well and a reason otherwise, so a
 * test can compare with an empty string and have the reason printed; the file helpers throw
 * instead. The schema check sets up libxml2's catalog and entity loader on first use, and both
 * then hold for the whole process. RunProgram passes a program's output through files in the
 * test's own folder.
 */
#include "support/TestSupport.h"

#include <sys/wait.h>

#include <libxml/catalog.h>
#include <libxml/parser.h>
#include <libxml/xmlIO.h>
#include <libxml/xmlschemas.h>
#include <libxml/tree.h>
#include <libxml/xmlerror.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <stdexcept>

#include "text/Unicode.h"

namespace morbanek::test {

TempDir::TempDir() {
    // mkdtemp writes the name it chose over the six X's, so it needs a writable string; path_
    // takes the result only once the folder exists.
    std::string pattern = (std::filesystem::temp_directory_path() / "morbanek-test-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
    path_ = pattern;
}

TempDir::~TempDir() {
    std::error_code ignored;
    // Tests may leave read-only folders behind; make them removable first.
    for (auto it = std::filesystem::recursive_directory_iterator(path_, ignored);
         it != std::filesystem::recursive_directory_iterator(); it.increment(ignored)) {
        // The loop's increment enters the folder just visited, so the owner's rights must be added
        // before that step, or a read-only folder could be neither listed nor emptied.
        std::filesystem::permissions(it->path(), std::filesystem::perms::owner_all,
                                     std::filesystem::perm_options::add, ignored);
    }
    std::filesystem::remove_all(path_, ignored);
}

std::vector<std::string> TempDir::Entries() const {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(path_)) names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw std::runtime_error("cannot read " + path);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void WriteFile(const std::string& path, std::string_view bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (!out) throw std::runtime_error("cannot write " + path);
}

bool FileExists(const std::string& path) {
    std::error_code ignored;
    // symlink_status looks at the link itself, so a link whose target is gone still counts as
    // existing.
    return std::filesystem::exists(std::filesystem::symlink_status(path, ignored));
}

std::string ReadFixture(const std::string& name) { return ReadFile(std::string(MORBANEK_TEST_DATA) + "/" + name); }

std::string XmlProblem(std::string_view bytes) {
    // libxml2 keeps its last error between calls; cleared here, the slot cannot hand an earlier
    // document's error to this one.
    xmlResetLastError();
    xmlDocPtr doc = xmlReadMemory(bytes.data(), static_cast<int>(bytes.size()), "output.xlf", nullptr,
                                  XML_PARSE_NONET | XML_PARSE_HUGE | XML_PARSE_NOERROR | XML_PARSE_NOWARNING);
    if (doc != nullptr) {
        xmlFreeDoc(doc);
        return {};
    }
    const xmlError* error = xmlGetLastError();
    if (error == nullptr || error->message == nullptr) return "not well-formed";
    return "line " + std::to_string(error->line) + ": " + error->message;
}

namespace {

// The first of libxml2's complaints during a validation.
void KeepFirstError(void* data, xmlErrorPtr error) {
    auto* first = static_cast<std::string*>(data);
    // `data` is the string Xliff12SchemaProblem passed in; once it is filled, later complaints are
    // dropped.
    if (!first->empty() || error == nullptr) return;
    *first = "line " + std::to_string(error->line) + ": " + (error->message != nullptr ? error->message : "invalid");
    while (!first->empty() && first->back() == '\n') first->pop_back();
}

// Parsed once for the test binary: the schema is 100 KB, and the tables
// validate hundreds of files.
xmlSchemaPtr Xliff12Schema() {
    // A schema that could not be read is kept as null too and not tried again, so later calls
    // report the same. It is not freed, since each later validation uses it.
    static xmlSchemaPtr schema = [] {
        const std::string folder = std::string(MORBANEK_TEST_DATA) + "/xliff-schema/";
        // The catalog must be loaded before the schema is parsed, because the schema's import of
        // xml.xsd is looked up in it.
        xmlLoadCatalog((folder + "catalog.xml").c_str());
        // The catalog's copy of xml.xsd, and nothing from the network.
        xmlSetExternalEntityLoader(xmlNoNetExternalEntityLoader);
        xmlSchemaParserCtxtPtr parser = xmlSchemaNewParserCtxt((folder + "xliff-core-1.2-strict.xsd").c_str());
        xmlSchemaPtr parsed = parser != nullptr ? xmlSchemaParse(parser) : nullptr;
        if (parser != nullptr) xmlSchemaFreeParserCtxt(parser);
        return parsed;
    }();
    return schema;
}

}  // namespace

std::string Xliff12SchemaProblem(std::string_view bytes) {
    xmlSchemaPtr schema = Xliff12Schema();
    if (schema == nullptr) return "the XLIFF 1.2 schema in tests/data/xliff-schema/ could not be read";
    xmlDocPtr doc = xmlReadMemory(bytes.data(), static_cast<int>(bytes.size()), "output.xlf", nullptr,
                                  XML_PARSE_NONET | XML_PARSE_HUGE | XML_PARSE_NOERROR | XML_PARSE_NOWARNING);
    if (doc == nullptr) return "not well-formed: " + XmlProblem(bytes);
    std::string first;
    xmlSchemaValidCtxtPtr validator = xmlSchemaNewValidCtxt(schema);
    xmlSchemaSetValidStructuredErrors(validator, KeepFirstError, &first);
    // 0 means valid, a positive number is an error code and a negative one a failure of the
    // validator itself. `first` may be empty when it is not 0, so the number is then reported: an
    // empty answer would mean valid.
    const int result = xmlSchemaValidateDoc(validator, doc);
    xmlSchemaFreeValidCtxt(validator);
    xmlFreeDoc(doc);
    if (result == 0) return {};
    return first.empty() ? "not valid (libxml2 " + std::to_string(result) + ")" : first;
}

std::string XmlText(std::string_view bytes) {
    xmlDocPtr doc = xmlReadMemory(bytes.data(), static_cast<int>(bytes.size()), "output.xlf", nullptr,
                                  XML_PARSE_NONET | XML_PARSE_HUGE | XML_PARSE_NOERROR | XML_PARSE_NOWARNING);
    if (doc == nullptr) return "(not well-formed)";
    // The content is a buffer of its own that the caller must release with xmlFree, after it has
    // been copied into `text`.
    xmlChar* content = xmlNodeGetContent(xmlDocGetRootElement(doc));
    std::string text = content != nullptr ? reinterpret_cast<const char*>(content) : "";
    xmlFree(content);
    xmlFreeDoc(doc);
    return text;
}

namespace {

std::vector<std::string> SplitLines(std::string_view text) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    while (start < text.size()) {
        const std::size_t lf = text.find('\n', start);
        // The LF stays with its line, so that a missing line break at the end of a text shows as a
        // difference: "a\nb" gives "a\n" and "b".
        const std::size_t end = lf == std::string_view::npos ? text.size() : lf + 1;
        lines.emplace_back(text.substr(start, end - start));
        start = end;
    }
    return lines;
}

std::string Visible(std::string_view line) {
    std::string out;
    for (const char ch : line) {
        // char may be signed, and a negative value would index outside the table of digits. As
        // unsigned, 0xE9 splits into 14 and 9 and shows as \xE9.
        const auto c = static_cast<unsigned char>(ch);
        if (c == '\r') {
            out += "\\r";
        } else if (c == '\n') {
            out += "\\n";
        } else if (c == '\t') {
            out += "\\t";
        } else if (c < 0x20 || c > 0x7E) {
            static const char* hex = "0123456789ABCDEF";
            out += "\\x";
            out += hex[c >> 4];
            out += hex[c & 15];
        } else {
            out += ch;
        }
    }
    return out;
}

}  // namespace

std::string Diff(std::string_view expected, std::string_view actual) {
    if (expected == actual) return {};
    const std::vector<std::string> a = SplitLines(expected), b = SplitLines(actual);
    // Longest common subsequence of lines; the fixtures are small.
    std::vector<std::vector<int>> lcs(a.size() + 1, std::vector<int>(b.size() + 1, 0));
    // Filled from the end: lcs[i][j] is the most lines that `a` from i and `b` from j have in
    // common, in order. The extra row and column of zeros stand for a text already used up.
    for (std::size_t i = a.size(); i-- > 0;) {
        for (std::size_t j = b.size(); j-- > 0;) {
            lcs[i][j] = a[i] == b[j] ? lcs[i + 1][j + 1] + 1 : std::max(lcs[i + 1][j], lcs[i][j + 1]);
        }
    }
    std::ostringstream out;
    out << "--- expected\n+++ actual\n";
    std::size_t i = 0, j = 0;
    while (i < a.size() || j < b.size()) {
        if (i < a.size() && j < b.size() && a[i] == b[j]) {
            out << "  " << Visible(a[i]) << "\n";
            ++i;
            ++j;
        } else if (j < b.size() && (i == a.size() || lcs[i][j + 1] >= lcs[i + 1][j])) {
            // Taken when skipping this line of `b` keeps at least as many common lines as skipping
            // the one of `a`. On a tie the added line goes first: "x" changed to "y" prints "+ y",
            // then "- x".
            out << "+ " << Visible(b[j++]) << "\n";
        } else {
            out << "- " << Visible(a[i++]) << "\n";
        }
    }
    return out.str();
}

CommandRun RunProgram(const std::string& program, const TempDir& dir, const std::string& arguments,
                      const std::string& out) {
    // Created first so that reading it below works even when `out` sends the output elsewhere,
    // such as to /dev/full.
    WriteFile(dir.File(".stdout"), "");
    // The folder and the program stand in single quotes, so neither may contain one; `arguments`
    // and `out` reach the shell as they are. The cd comes first so that relative names, .stderr
    // among them, land in `dir`.
    const std::string command = "cd '" + dir.path() + "' && '" + program + "' " + arguments + " >" + out +
                                " 2>.stderr </dev/null";
    const int raw = std::system(command.c_str());
    CommandRun run;
    run.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    run.out = ReadFile(dir.File(".stdout"));
    run.err = ReadFile(dir.File(".stderr"));
    // Both files go, so that Entries() afterwards does not list them among what the program left.
    std::remove(dir.File(".stdout").c_str());
    std::remove(dir.File(".stderr").c_str());
    return run;
}

std::vector<std::uint8_t> Encode(const std::string& utf8, Form form) {
    std::vector<std::uint8_t> bytes;
    if (form == Form::kUtf8 || form == Form::kUtf8Bom) {
        if (form == Form::kUtf8Bom) bytes = {0xEF, 0xBB, 0xBF};
// A known GCC 12 false positive: inlined into this insert, the vector's
// move of its old bytes (none, when there is no byte order mark) is taken
// for a read past an empty region.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wstringop-overread"
#endif
        bytes.insert(bytes.end(), utf8.begin(), utf8.end());
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic pop
#endif
        return bytes;
    }
    const bool little = form == Form::kUtf16LE;
    bytes = little ? std::vector<std::uint8_t>{0xFF, 0xFE} : std::vector<std::uint8_t>{0xFE, 0xFF};
    // Each unit is written in the order the mark announced: 0x00E9 becomes E9 00 in little-endian
    // and 00 E9 in big-endian form. A character beyond 0xFFFF is two units, whose own order is the
    // same in both forms.
    for (const char16_t unit : FromUtf8Lossy(utf8)) {
        const auto high = static_cast<std::uint8_t>(unit >> 8), low = static_cast<std::uint8_t>(unit & 0xFF);
        bytes.push_back(little ? low : high);
        bytes.push_back(little ? high : low);
    }
    return bytes;
}

std::string EncodeBytes(const std::string& utf8, Form form) {
    const std::vector<std::uint8_t> bytes = Encode(utf8, form);
    return std::string(bytes.begin(), bytes.end());
}

std::string FormName(const testing::TestParamInfo<Form>& info) {
    // Indexed by the enum's value, so the names must keep the order of Form: kUtf16LE is 2 and
    // gives "Utf16LE".
    const char* names[] = {"Utf8", "Utf8WithBom", "Utf16LE", "Utf16BE"};
    return names[static_cast<int>(info.param)];
}

std::u16string U16(std::string_view utf8) { return FromUtf8Lossy(utf8); }
std::string U8(std::u16string_view text) { return ToUtf8(text); }

std::string RecordingView::Text() const {
    std::string text;
    for (const auto& line : lines) text += ToUtf8(line) + "\r\n";
    return text;
}

long TasksOf(uid_t uid) {
    long tasks = 0;
    for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
        const std::string name = entry.path().filename().string();
        if (name.find_first_not_of("0123456789") != std::string::npos) continue;
        std::ifstream status(entry.path() / "status");
        std::string key;
        // A process may end between the listing and this read; `real` then stays -1 and the
        // process is not counted.
        long real = -1, threads = 0;
        while (status >> key) {
            // The Uid line lists the real user first, which is the one RLIMIT_NPROC counts by.
            if (key == "Uid:") status >> real;
            if (key == "Threads:") status >> threads;
            // Skips the rest of the line, so that the next word read is a key again and not a
            // value.
            status.ignore(4096, '\n');
        }
        if (real == static_cast<long>(uid)) tasks += threads;
    }
    return tasks;
}

}  // namespace morbanek::test
