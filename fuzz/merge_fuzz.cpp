// Arbitrary bytes as the translated XLIFF file of a fixed document: the
// merge never crashes, hangs or leaves a partial file. Either it refuses
// with a reason and the folder stays as it was, or it writes a merged
// document that the QVR reader reads, in which every segment it did not
// merge keeps its bytes and every merged target obeys the round trip:
// converting the merged document gives it back, element for element, with
// its native code as what that converts to.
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
#include <vector>

#include "conversion/modMorbanek.h"
#include "fuzz/FuzzSupport.h"
#include "merge/InlineCompare.h"
#include "merge/MergeDocument.h"
#include "merge/TargetMarkup.h"
#include "merge/XliffReader.h"
#include "reader/QvrDocumentReader.h"
#include "text/Unicode.h"

using namespace morbanek;
namespace fz = morbanek::fuzz;

namespace {

std::string g_folder;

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
    bool OnFile(const XliffFileInfo&) override { return true; }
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

// Each segment's lines in `bytes`, and its target line.
std::vector<Segment> Segments(const std::string& bytes) {
    QvrDocumentReader reader;
    if (reader.OpenBytes(std::vector<std::uint8_t>(bytes.begin(), bytes.end())) != kSuccess) {
        fz::Fail("the merged document cannot be read: " + ToUtf8(reader.Message()));
    }
    DocumentHeader header;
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

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fz::QuietLibxml2();
    const char* tmp = std::getenv("TMPDIR");
    g_folder = std::string(tmp != nullptr && *tmp != '\0' ? tmp : "/tmp") + "/morbanek-fuzz-merge-" +
               std::to_string(::getpid());
    if (::mkdir(g_folder.c_str(), 0700) != 0 && errno != EEXIST) fz::Fail("cannot create " + g_folder);
    std::atexit(RemoveFolder);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    Empty();
    const std::string document = g_folder + "/doc.qvr", xliff = g_folder + "/doc.xlf";
    const std::string output = g_folder + "/doc.translated.qvr";
    Write(document, kDocument.data(), kDocument.size());
    Write(xliff, data, size);

    NullOutputView view;
    MergeRequest request;
    request.xliff = PathFromSystem(xliff);
    MergeResult result;
    try {
        result = MergeDocument(request, view);
    } catch (const std::exception& e) {
        fz::Fail(std::string("MergeDocument threw: ") + e.what());
    }
    FUZZ_CHECK(Read(document) == kDocument, "the document changed");
    if (!result.Merged()) {
        FUZZ_CHECK(!result.message.empty(), "a refusal without a reason");
        FUZZ_CHECK((Entries() == std::set<std::string>{"doc.qvr", "doc.xlf"}), "a refusal left a file behind");
        return 0;
    }
    FUZZ_CHECK((Entries() == std::set<std::string>{"doc.qvr", "doc.translated.qvr", "doc.xlf"}),
               "the folder holds more than the merged document");
    const std::string merged = Read(output);
    const std::vector<Segment> before = Segments(kDocument), after = Segments(merged);
    FUZZ_CHECK(before.size() == after.size(), "the merged document has other segments");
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
    Units was, now;
    (void)ReadXliffBytes(std::string_view(reinterpret_cast<const char*>(data), size), was);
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
    return 0;
}
