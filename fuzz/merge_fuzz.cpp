// Arbitrary bytes as the translated XLIFF file of a fixed document, and as
// a program that edits the document's own XLIFF file (states, targets and a
// target language with line breaks and control characters, a document type
// that declares attribute defaults, the document in UTF-8 or UTF-16): the
// merge never crashes, hangs or leaves a partial file. Either it refuses
// with a reason and the folder stays as it was, or it writes a merged
// document that the QVR reader reads, with the same segments and header
// (a target language added at most), in which every line is one line of
// text, every segment it did not merge keeps its bytes and every merged
// target obeys the round trip: converting the merged document gives it
// back, element for element, with its native code as what that converts
// to. A unit whose state cannot be a line is left out; a target language
// that cannot be one, and an attribute default, are refused.
#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <map>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "conversion/modMorbanek.h"
#include "formats/Formats.h"
#include "merge/InlineCompare.h"
#include "merge/MergeDocument.h"
#include "merge/PairedTags.h"
#include "merge/TargetMarkup.h"
#include "xliff/XliffReader.h"
#include "qvr/QvrDocumentReader.h"
#include "support/FuzzSupport.h"
#include "text/Unicode.h"

using namespace morbanek;
namespace fz = morbanek::fuzz;

namespace {

std::string g_folder;
std::string g_converted;  // kDocument's own XLIFF file, as the conversion wrote it

const std::string kDocument =
    "QVR 1\nsource-language: en-US\n\n"
    "source: Press <b>OK</b> now.\ntarget: Dr\xC3\xBC" "cken Sie jetzt <b>OK</b>.\n\n"
    "source: Line<br/>break &amp; more\nstatus: draft\n\n"
    "source: Open <b>here and </i>close\ntarget: x\n\n"
    "source:   Two  blanks&#10;\n\n"
    "target: no source\n\n"
    "source: <span class=\"a\">Smile \xF0\x9F\x98\x80</span>";

std::string Read(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

void Write(const std::string& path, const void* data, std::size_t size) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(static_cast<const char*>(data), static_cast<std::streamsize>(size));
    if (!out) fz::Fail("cannot write " + path);
}

std::set<std::string> Entries() {
    std::set<std::string> names;
    DIR* dir = ::opendir(g_folder.c_str());
    if (dir == nullptr) fz::Fail("cannot list " + g_folder);
    while (const dirent* e = ::readdir(dir)) {
        const std::string name = e->d_name;
        if (name != "." && name != "..") names.insert(name);
    }
    ::closedir(dir);
    return names;
}

void Empty() {
    for (const std::string& name : Entries()) ::unlink((g_folder + "/" + name).c_str());
}

void RemoveFolder() {
    if (g_folder.empty()) return;
    Empty();
    ::rmdir(g_folder.c_str());
}

// Every unit of a file by id; the first of each, as the merge takes none twice.
class Units final : public XliffHandler {
public:
    bool OnFile(const XliffFileInfo& file) override {
        if (files++ == 0) first = file;
        return true;
    }
    XliffFileInfo first;
    int files = 0;
    bool OnUnit(XliffUnit&& unit) override {
        units.emplace(unit.id, std::move(unit));
        return true;
    }
    std::map<std::u16string, XliffUnit> units;
};

struct Segment {
    std::string bytes;   // all its lines
    std::string target;  // its target line
};

// Each segment's lines in `bytes`, and its target line; `header` gets the
// document's header.
std::vector<Segment> Segments(const std::string& bytes, DocumentHeader& header) {
    QvrDocumentReader reader;
    if (reader.OpenBytes(std::vector<std::uint8_t>(bytes.begin(), bytes.end())) != kSuccess) {
        fz::Fail("the merged document cannot be read: " + ToUtf8(reader.Message()));
    }
    if (reader.GetHeader(header) != kSuccess) fz::Fail("the merged header cannot be read: " + ToUtf8(reader.Message()));
    std::vector<Segment> segments;
    for (std::int32_t i = 1; i <= header.SegmentCount; ++i) {
        const std::vector<QvrLine> lines = reader.SegmentLines(i);
        Segment segment;
        if (!lines.empty()) segment.bytes = bytes.substr(lines.front().begin, lines.back().end - lines.front().begin);
        for (const QvrLine& line : lines) {
            if (line.key == u"target") segment.target = bytes.substr(line.begin, line.contentEnd - line.begin);
        }
        segments.push_back(std::move(segment));
    }
    return segments;
}

// The document's text as code units, from its bytes in `encoding` (with
// its byte order mark); nullopt when they are not valid.
std::optional<std::u16string> Decoded(const std::string& bytes, QvrEncoding encoding) {
    std::u16string text;
    if (encoding == QvrEncoding::kUtf16LE || encoding == QvrEncoding::kUtf16BE) {
        if (bytes.size() % 2 != 0) return std::nullopt;
        const bool little = encoding == QvrEncoding::kUtf16LE;
        for (std::size_t i = 0; i < bytes.size(); i += 2) {
            const auto a = static_cast<unsigned char>(bytes[i]), b = static_cast<unsigned char>(bytes[i + 1]);
            text.push_back(static_cast<char16_t>(little ? a | (b << 8) : (a << 8) | b));
        }
    } else if (fz::DecodeUtf8(bytes, text)) {
        return std::nullopt;
    }
    if (!text.empty() && text.front() == u'\uFEFF') text.erase(0, 1);
    return text;
}

// What a line of text may not hold: a line end of the QVR reader's or an
// editor's, a control character (TAB is text) or a lone surrogate.
std::optional<std::size_t> NotLineText(std::u16string_view line) {
    for (std::size_t i = 0; i < line.size(); ++i) {
        const char16_t c = line[i];
        if (fz::IsHigh(c) && i + 1 < line.size() && fz::IsLow(line[i + 1])) {
            ++i;
            continue;
        }
        if ((c < 0x20 && c != u'\t') || (c >= 0x7F && c <= 0x9F) || c == 0x2028 || c == 0x2029 || fz::IsHigh(c) ||
            fz::IsLow(c)) {
            return i;
        }
    }
    return std::nullopt;
}

// Merges `xliff` into `document` (bytes in `encoding`) and checks all that
// holds for any input; returns the result and the XLIFF's first <file>.
MergeResult MergeAndCheck(const std::string& document, QvrEncoding encoding, std::string_view xliffBytes,
                          XliffFileInfo& file) {
    Empty();
    const std::string documentPath = g_folder + "/doc.qvr", xliff = g_folder + "/doc.xlf";
    const std::string output = g_folder + "/doc.translated.qvr";
    Write(documentPath, document.data(), document.size());
    Write(xliff, xliffBytes.data(), xliffBytes.size());

    NullOutputView view;
    MergeRequest request;
    request.xliff = PathFromSystem(xliff);
    MergeResult result;
    try {
        result = MergeDocument(request, view);
    } catch (const std::exception& e) {
        fz::Fail(std::string("MergeDocument threw: ") + e.what());
    }
    FUZZ_CHECK(Read(documentPath) == document, "the document changed");
    Units was;
    (void)ReadXliffBytes(xliffBytes, was);
    file = was.first;
    if (!result.Merged()) {
        FUZZ_CHECK(!result.message.empty(), "a refusal without a reason");
        FUZZ_CHECK((Entries() == std::set<std::string>{"doc.qvr", "doc.xlf"}), "a refusal left a file behind");
        return result;
    }
    FUZZ_CHECK((Entries() == std::set<std::string>{"doc.qvr", "doc.translated.qvr", "doc.xlf"}),
               "the folder holds more than the merged document");
    const std::string merged = Read(output);
    DocumentHeader wasHeader, header;
    const std::vector<Segment> before = Segments(document, wasHeader), after = Segments(merged, header);
    FUZZ_CHECK(before.size() == after.size(), "the merged document has other segments");
    FUZZ_CHECK(header.SourceLanguage == wasHeader.SourceLanguage && header.Title == wasHeader.Title &&
                   header.Created == wasHeader.Created && header.Creator == wasHeader.Creator,
               "the merged header says something else");
    FUZZ_CHECK(header.TargetLanguage == wasHeader.TargetLanguage ||
                   (wasHeader.TargetLanguage.empty() && header.TargetLanguage == file.targetLanguage),
               "the merged header has another target language: " + fz::Hex(header.TargetLanguage));
    const std::optional<std::u16string> text = Decoded(merged, encoding);
    FUZZ_CHECK(text.has_value(), "the merged document is not valid in its encoding");
    for (std::size_t start = 0, number = 1; start <= text->size(); ++number) {
        std::size_t end = text->find(u'\n', start);
        if (end == std::u16string::npos) end = text->size();
        std::u16string_view line = std::u16string_view(*text).substr(start, end - start);
        // The document's line ends are LF; a CR before one would be a line end of its own.
        const std::optional<std::size_t> bad = NotLineText(line);
        FUZZ_CHECK(!bad, "line " + std::to_string(number) + " holds " + fz::Hex(line.substr(*bad, 1)));
        start = end + 1;
    }
    std::set<std::int32_t> leftOut;
    for (const MergeLeftOut& entry : result.leftOut) {
        FUZZ_CHECK(!entry.reason.empty(), "left out without a reason");
        if (entry.segment > 0) leftOut.insert(entry.segment);
    }

    // The merged document converted again.
    const std::string again = g_folder + "/again.qvr";
    Write(again, merged.data(), merged.size());
    ConvertResult converted;
    try {
        converted = ConvertDocument(PathFromSystem(again), QvrReaderFactory(), view);
    } catch (const std::exception& e) {
        fz::Fail(std::string("converting the merged document threw: ") + e.what());
    }
    FUZZ_CHECK(converted.Converted(), "the merged document cannot be converted: " + ToUtf8(converted.message));
    Units now;
    FUZZ_CHECK(ReadXliffFile(g_folder + "/again.xlf", now).Ok(), "the conversion of the merged document does not read");

    for (std::size_t i = 0; i < before.size(); ++i) {
        const auto segment = static_cast<std::int32_t>(i + 1);
        const std::string name = "segment " + std::to_string(segment);
        if (leftOut.count(segment) != 0 || before[i].bytes == after[i].bytes) {
            FUZZ_CHECK(before[i].bytes == after[i].bytes, name + " was left out but changed");
            continue;
        }
        const std::u16string id = PathFromSystem(std::to_string(segment));
        const auto unit = was.units.find(id);
        FUZZ_CHECK(unit != was.units.end() && unit->second.target, name + " changed without a unit");
        const auto back = now.units.find(id);
        FUZZ_CHECK(back != now.units.end() && back->second.target, "a merged segment is gone");
        const XliffUnit& u = unit->second;
        const InlineContent& got = *back->second.target;
        const InlineContent taken = TakenAs(*u.target, u.targetPreserve);
        const InlineContent laidOut = TakenAs(WithoutLayout(*u.target), u.targetPreserve);
        if (before[i].target == after[i].target) {
            // Only the status changed: the target said what the document's
            // says, by XML's rule, as it stands or without the file's layout.
            FUZZ_CHECK(SameTaken(got, taken, u.targetPreserve) || SameTaken(got, laidOut, u.targetPreserve),
                       name + ": kept a target that differs");
            continue;
        }
        // The target comes back element for element, as the merge took it
        // (as it stands, or without the file's layout): its native code as
        // what that converts to, and no bx made one g with an ex of another tag.
        const auto comesBack = [&](const InlineContent& as) {
            const std::optional<InlineContent> expected = WithNativeCodeConverted(as);
            std::optional<TagPair> otherTags;
            return expected && got == PairedAsConverted(*expected, &otherTags) && !otherTags;
        };
        FUZZ_CHECK(comesBack(taken) || comesBack(laidOut), name + ": the merged target does not come back");
    }
    return result;
}

// Reads the fuzz bytes one at a time; 0 once they are used up.
class Program {
public:
    Program(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}
    unsigned Next() { return at_ < size_ ? data_[at_++] : 0; }

private:
    const std::uint8_t* data_;
    std::size_t size_;
    std::size_t at_ = 0;
};

template <class T, std::size_t N>
const T& Pick(Program& program, const T (&table)[N]) {
    return table[program.Next() % N];
}

struct Value {
    const char* markup;  // in an attribute between double quotes
    bool line;           // what it stands for is one line of text
};

// States and target languages.
constexpr Value kValues[] = {
    {"translated", true},
    {"needs-review-translation", true},
    {"de-DE", true},
    {"", true},
    {" a  b ", true},
    {"a\tb\nc\r\n", true},  // a blank each, as attribute values are read
    {"\xC3\xA9&amp;&lt;&quot;\xF0\x9F\x98\x80", true},
    {"x&#10;&#10;source: injected&#10;target: evil", false},
    {"de&#10;title: pwned", false},
    {"translated&#13;", false},
    {"&#13;&#10;", false},
    {"a&#9;b", false},
    {"a&#133;b", false},
    {"a&#x2028;", false},
    {"&#x2029;", false},
    {"&#127;&#x9B;31m", false},
    {"&#x9D;]0;t&#x9C;", false},  // a terminal title in C1 controls
};

// Pieces of a target's content.
constexpr const char* kPieces[] = {
    "a", " ", "\xC3\xBC", "\xF0\x9F\x98\x80", "\t", "\r\n", "&#10;", "&#13;", "&#9;", "&#133;", "&#x2028;",
    "&#x2029;", "&#127;", "&#x9F;", "&amp;", "&lt;b&gt;", "<g id=\"b\">OK</g>", "<x id=\"br\"/>",
    "<x id=\"br&#133;\"/>", "<g id=\"b&#x2028;\">x</g>", "<ph id=\"1\">&lt;b&#10;&#133;&gt;</ph>",
    "<bx id=\"b\"/>", "<ex id=\"/i\"/>",
};

// Document types; `refused`: it gives an attribute a default.
struct Doctype {
    const char* markup;
    bool refused;
};
constexpr Doctype kDoctypes[] = {
    {"", false},
    {"<!DOCTYPE xliff [<!ATTLIST target state CDATA #IMPLIED>]>\r\n", false},
    {"<!DOCTYPE xliff [<!ATTLIST target state CDATA \"a&#10;&#10;source: injected\">]>\r\n", true},
    {"<!DOCTYPE xliff [<!ATTLIST target state CDATA \"final\">]>\r\n", true},
    {"<!DOCTYPE xliff [<!ATTLIST file target-language CDATA #FIXED \"de&#10;title: x\">]>\r\n", true},
    {"<!DOCTYPE xliff [<!ATTLIST g xmlns CDATA \"urn:example\">]>\r\n", true},
    {"<!DOCTYPE xliff [<!ATTLIST trans-unit xml:space (default|preserve) \"preserve\">]>\r\n", true},
};

// A unit edited by the program: its target and state, for the checks.
struct Edited {
    std::int32_t segment;
    bool stateIsLine;
};

// kDocument's XLIFF file as the program edits it: a document type after the
// XML declaration, a target language on the <file>, and each <target>
// replaced, or not, by one with pieces, xml:space and a state.
std::string EditedXliff(Program& program, const Doctype& doctype, const Value* language, std::vector<Edited>& edited) {
    std::string xliff = g_converted;
    const std::size_t declarationEnd = xliff.find("?>\r\n") + 4;
    xliff.insert(declarationEnd, doctype.markup);
    if (language != nullptr) {
        const std::size_t file = xliff.find("<file ") + 6;
        xliff.insert(file, std::string("target-language=\"") + language->markup + "\" ");
    }
    for (std::size_t at = xliff.find("<target>"); at != std::string::npos; at = xliff.find("<target>", at + 1)) {
        const unsigned choice = program.Next();
        if (choice % 4 == 0) continue;
        const std::size_t id = xliff.rfind("<trans-unit id=\"", at) + 16;
        const std::int32_t segment = std::atoi(xliff.c_str() + id);
        const std::size_t end = xliff.find("</target>", at);
        std::string target = "<target";
        if (choice & 4) target += " xml:space=\"preserve\"";
        bool stateIsLine = true;
        if (choice & 8) {
            const Value& state = Pick(program, kValues);
            target += std::string(" state=\"") + state.markup + "\"";
            stateIsLine = state.line;
        }
        target += ">";
        for (unsigned n = program.Next() % 6; n > 0; --n) target += Pick(program, kPieces);
        xliff.replace(at, end - at, target);
        edited.push_back({segment, stateIsLine});
    }
    return xliff;
}

std::string EncodedDocument(QvrEncoding encoding) {
    if (encoding == QvrEncoding::kUtf8) return kDocument;
    const std::u16string text = u"\uFEFF" + PathFromSystem(kDocument);
    std::string out;
    for (const char16_t c : text) {
        const char high = static_cast<char>(c >> 8), low = static_cast<char>(c & 0xFF);
        out += encoding == QvrEncoding::kUtf16LE ? std::string{low, high} : std::string{high, low};
    }
    return out;
}

void CheckEdited(Program program) {
    constexpr QvrEncoding kEncodings[] = {QvrEncoding::kUtf8, QvrEncoding::kUtf16LE, QvrEncoding::kUtf16BE};
    const QvrEncoding encoding = Pick(program, kEncodings);
    const Doctype& doctype = Pick(program, kDoctypes);
    const Value* language = program.Next() % 2 == 0 ? nullptr : &Pick(program, kValues);
    std::vector<Edited> edited;
    const std::string xliff = EditedXliff(program, doctype, language, edited);
    XliffFileInfo file;
    const MergeResult result = MergeAndCheck(EncodedDocument(encoding), encoding, xliff, file);
    if (doctype.refused || (language != nullptr && !language->line)) {
        FUZZ_CHECK(result.outcome == MergeResult::Outcome::kXliffRefused,
                   "an attribute default or a target language that is no line is not refused:\n" + xliff);
        return;
    }
    FUZZ_CHECK(result.Merged(), "an edited XLIFF file is refused: " + ToUtf8(result.message) + "\n" + xliff);
    for (const Edited& unit : edited) {
        if (unit.stateIsLine) continue;
        bool found = false;
        for (const MergeLeftOut& entry : result.leftOut) found = found || entry.segment == unit.segment;
        FUZZ_CHECK(found,
                   "segment " + std::to_string(unit.segment) + " merged with a state that is no line:\n" + xliff);
    }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fz::QuietLibxml2();
    const char* tmp = std::getenv("TMPDIR");
    g_folder = std::string(tmp != nullptr && *tmp != '\0' ? tmp : "/tmp") + "/morbanek-fuzz-merge-" +
               std::to_string(::getpid());
    if (::mkdir(g_folder.c_str(), 0700) != 0 && errno != EEXIST) fz::Fail("cannot create " + g_folder);
    std::atexit(RemoveFolder);
    Write(g_folder + "/doc.qvr", kDocument.data(), kDocument.size());
    NullOutputView view;
    if (!ConvertDocument(PathFromSystem(g_folder + "/doc.qvr"), QvrReaderFactory(), view).Converted()) {
        fz::Fail("the fixed document does not convert");
    }
    g_converted = Read(g_folder + "/doc.xlf");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    XliffFileInfo file;
    (void)MergeAndCheck(kDocument, QvrEncoding::kUtf8, std::string_view(reinterpret_cast<const char*>(data), size),
                        file);
    // A longer program finds nothing new and costs time.
    CheckEdited(Program(data, size < 256 ? size : 256));
    return 0;
}
