// Whole conversions of a small document under generated file names: short
// names, names in bytes that are not UTF-8, names with control characters,
// names ending in "xlf" in any case, and documents and outputs that are
// links to each other. Whatever the name, the output lands in the
// document's own folder under the name the rule gives, or the document is
// refused and nothing changes; no file beside the folder is ever touched.
#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>
#include <string>

#include "conversion/modMorbanek.h"
#include "formats/Formats.h"
#include "qvr/QvrDocumentReader.h"
#include "support/FuzzSupport.h"
#include "text/Unicode.h"

using namespace morbanek;
namespace fz = morbanek::fuzz;

namespace {

std::string g_base;    // per process; holds the document's folder and a sentinel beside it
std::string g_folder;  // g_base + "/sub"

const std::string kDocument = "QVR 1\nsource-language: en\n\nsource: a <b>b</b>\ntarget: c\n";
const std::string kSentinel = "a file beside the document's folder\n";

std::string Read(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

bool Write(const std::string& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    return static_cast<bool>(out);
}

// Calls `visit(path, name, st)` for each entry of the folder `root`, with
// its lstat(2).
template <class Visit>
void ForEachEntry(const std::string& root, Visit visit) {
    DIR* dir = ::opendir(root.c_str());
    if (dir == nullptr) return;
    while (const dirent* e = ::readdir(dir)) {
        const std::string name = e->d_name;
        if (name == "." || name == "..") continue;
        const std::string path = root + "/" + name;
        struct stat st {};
        ::lstat(path.c_str(), &st);
        visit(path, name, st);
    }
    ::closedir(dir);
}

// Every entry under `root` with its content (or its kind), to compare.
void Picture(const std::string& root, const std::string& prefix, std::map<std::string, std::string>& out) {
    ForEachEntry(root, [&](const std::string& path, const std::string& name, const struct stat& st) {
        if (S_ISLNK(st.st_mode)) {
            char target[4096];
            const ssize_t n = ::readlink(path.c_str(), target, sizeof target);
            out[prefix + name] = "<link to " + std::string(target, n > 0 ? static_cast<std::size_t>(n) : 0) + ">";
        } else if (S_ISDIR(st.st_mode)) {
            out[prefix + name] = "<folder>";
            Picture(path, prefix + name + "/", out);
        } else {
            out[prefix + name] = Read(path);
        }
    });
}

void Clear(const std::string& root) {
    ForEachEntry(root, [](const std::string& path, const std::string&, const struct stat& st) {
        if (S_ISDIR(st.st_mode)) {
            Clear(path);
            ::rmdir(path.c_str());
        } else {
            ::unlink(path.c_str());
        }
    });
}

void RemoveAll() {
    if (g_base.empty()) return;
    Clear(g_base);
    ::rmdir(g_base.c_str());
}

// The name's characters as the core counts them: one per valid UTF-8
// sequence (two for one above U+FFFF), one per byte that is not part of one.
// `ends[i]` is the byte offset where character unit i ends.
struct Units {
    std::size_t count = 0;
    std::vector<std::size_t> ends;
    std::vector<bool> secondHalf;  // the unit is the second half of a surrogate pair
};

Units CountUnits(const std::string& name) {
    Units u;
    std::size_t i = 0;
    while (i < name.size()) {
        std::u16string decoded;
        // The model's own decoder, applied to one sequence at a time.
        std::size_t len = 1;
        for (std::size_t l = 1; l <= 4 && i + l <= name.size(); ++l) {
            decoded.clear();
            if (!fz::DecodeUtf8(name.substr(i, l), decoded) && !decoded.empty()) {
                len = l;
                break;
            }
            decoded.clear();
        }
        i += len;
        if (decoded.size() == 2) {
            u.ends.push_back(i);
            u.secondHalf.push_back(false);
        }
        u.ends.push_back(i);
        u.secondHalf.push_back(decoded.size() == 2);
    }
    u.count = u.ends.size();
    return u;
}

bool EndsInXlf(const std::string& name) {
    if (name.size() < 3) return false;
    std::string tail = name.substr(name.size() - 3);
    for (char& c : tail) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    return tail == "xlf";
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fz::QuietLibxml2();
    const char* tmp = std::getenv("TMPDIR");
    g_base = std::string(tmp != nullptr && *tmp != '\0' ? tmp : "/tmp") + "/morbanek-fuzz-paths-" + std::to_string(::getpid());
    g_folder = g_base + "/sub";
    if (::mkdir(g_base.c_str(), 0700) != 0 && errno != EEXIST) fz::Fail("cannot create " + g_base);
    std::atexit(RemoveAll);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    Clear(g_base);
    ::mkdir(g_folder.c_str(), 0700);
    // "sub" + "xlf": where the output of a two-character name would go if the
    // cut reached into the folder's name.
    Write(g_base + "/subxlf", kSentinel);

    const unsigned scenario = data[0] % 5;  // 0 plain, 1 old output, 2 document links to output, 3 output links to document, 4 hard link
    std::string name(reinterpret_cast<const char*>(data + 1), size - 1);
    if (name.size() > 24) name.resize(24);
    for (char& c : name) {
        if (c == '\0') c = '.';
        if (c == '/') c = 'x';
    }
    if (name.empty() || name == "." || name == "..") return 0;
    const std::string document = g_folder + "/" + name;
    const Units units = CountUnits(name);
    const bool splits = units.count >= 3 && units.secondHalf[units.count - 3];
    const bool named = units.count >= 3 && !splits;
    // The rule: the name without its last three characters, then "xlf".
    const std::string outputName = named ? name.substr(0, units.count > 3 ? units.ends[units.count - 4] : 0) + "xlf" : "";
    const std::string output = g_folder + "/" + outputName;

    bool linked = false;
    if (named && outputName != name) {
        switch (scenario) {
            case 1: Write(output, "an older output\n"); break;
            case 2:
                Write(output, kDocument);
                linked = ::symlink(outputName.c_str(), document.c_str()) == 0;
                break;
            case 3: linked = ::symlink(name.c_str(), output.c_str()) == 0; break;
            case 4: break;
            default: break;
        }
    }
    if (scenario != 2 || !linked) {
        if (!Write(document, kDocument)) return 0;  // a name the file system refuses
        if (scenario == 4 && named && outputName != name) linked = ::link(document.c_str(), output.c_str()) == 0;
    }
    std::map<std::string, std::string> before;
    Picture(g_base, "", before);

    NullOutputView view;
    ConvertResult result;
    try {
        result = ConvertDocument(PathFromSystem(document), QvrReaderFactory(), view);
    } catch (const std::exception& e) {
        fz::Fail(std::string("ConvertDocument threw: ") + e.what());
    }
    std::map<std::string, std::string> after;
    Picture(g_base, "", after);
    FUZZ_CHECK(after.at("subxlf") == kSentinel, "the file beside the folder changed, for the name " + name);

    using Outcome = ConvertResult::Outcome;
    const bool sameFile = named && (outputName == name || EndsInXlf(name) || (linked && scenario != 1));
    const Outcome expected = !named ? Outcome::kNoOutputName : sameFile ? Outcome::kOutputIsInput : Outcome::kConverted;
    FUZZ_CHECK(result.outcome == expected, "outcome " + std::to_string(static_cast<int>(result.outcome)) + ", expected " +
                                               std::to_string(static_cast<int>(expected)) + " for the name \"" + name +
                                               "\" (scenario " + std::to_string(scenario) + ")");
    if (expected != Outcome::kConverted) {
        FUZZ_CHECK(!result.message.empty(), "a refusal without a reason");
        FUZZ_CHECK(after == before, "a refusal changed files, for the name " + name);
        return 0;
    }
    FUZZ_CHECK(SystemPath(result.outputPath) == output, "the output is not where the rule puts it, for the name " + name);
    // Only the output is new or changed, and the document is as it was.
    for (const auto& [path, content] : after) {
        if (path == "sub/" + outputName) continue;
        FUZZ_CHECK(before.count(path) == 1 && before.at(path) == content, "\"" + path + "\" changed, for the name " + name);
    }
    FUZZ_CHECK(before.size() + (before.count("sub/" + outputName) ? 0 : 1) == after.size(),
               "files other than the output appeared, for the name " + name);
    const std::string xliff = Read(output);
    fz::XmlDocument doc(xliff);
    FUZZ_CHECK(doc.ok(), "the output is not well-formed, for the name " + name);
    const auto files = fz::Elements(doc.root());
    FUZZ_CHECK(!files.empty(), "no <file> element");
    // A byte that is not UTF-8 is a lone surrogate in the path: U+FFFD in the file.
    const std::string original = fz::ToUtf8(fz::XmlCharactersOnly(PathFromSystem(document)));
    FUZZ_CHECK(fz::Attribute(files[0], "original") == original, "original does not read back as the path");
    return 0;
}
