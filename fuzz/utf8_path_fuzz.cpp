// Arbitrary bytes as a document, converted three ways: as views of the
// file's bytes (the path a UTF-8 document takes in UTF-8, and a UTF-16 one
// as bytes decoded on the workers), through UTF-16 texts decoded line by
// line (the path every other reader takes, and the reference), and as views
// again with batches on several threads. All three must give the same bytes, the same
// view and the same result.
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <memory>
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

std::string g_folder;

// The QVR reader with its views of the bytes hidden, so that the conversion
// takes the UTF-16 path.
class Utf16Only final : public DocumentReader {
public:
    ResultCode Open(const std::u16string& path) override { return inner_.Open(path); }
    ResultCode GetHeader(DocumentHeader& header) override { return inner_.GetHeader(header); }
    ResultCode GetSegment(std::int32_t index, SegmentRecord& record) override { return inner_.GetSegment(index, record); }
    std::u16string Message() const override { return inner_.Message(); }

private:
    QvrDocumentReader inner_;
};

class Recorder final : public OutputView {
public:
    void Clear() override { text.clear(); }
    void AppendLine(std::u16string_view line) override {
        text += line;
        text += u'\n';
    }
    std::u16string text;
};

std::string Read(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

struct Run {
    ConvertResult result;
    std::string bytes;
    std::u16string view;
};

Run Convert(const ReaderFactory& factory, unsigned workers, std::size_t batchSegments = 0) {
    const std::string document = g_folder + "/doc.qvr";
    ::unlink((g_folder + "/doc.xlf").c_str());
    Run run;
    Recorder view;
    ConvertOptions options;
    options.workers = workers;
    options.batchSegments = batchSegments;
    try {
        run.result = ConvertDocument(PathFromSystem(document), factory, view, options);
    } catch (const std::exception& e) {
        fz::Fail(std::string("ConvertDocument threw: ") + e.what());
    }
    run.bytes = Read(g_folder + "/doc.xlf");
    run.view = view.text;
    return run;
}

bool Same(const ConvertResult& a, const ConvertResult& b) {
    return a.outcome == b.outcome && a.outputPath == b.outputPath && a.unitsWritten == b.unitsWritten &&
           a.leftOut == b.leftOut && a.readerCode == b.readerCode && a.message == b.message;
}

void RemoveFolder() {
    if (g_folder.empty()) return;
    ::unlink((g_folder + "/doc.qvr").c_str());
    ::unlink((g_folder + "/doc.xlf").c_str());
    ::rmdir(g_folder.c_str());
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    const char* tmp = std::getenv("TMPDIR");
    g_folder = std::string(tmp != nullptr && *tmp != '\0' ? tmp : "/tmp") + "/morbanek-fuzz-utf8-" +
               std::to_string(::getpid());
    if (::mkdir(g_folder.c_str(), 0700) != 0 && errno != EEXIST) fz::Fail("cannot create " + g_folder);
    std::atexit(RemoveFolder);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    {
        std::ofstream out(g_folder + "/doc.qvr", std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    }
    const Run utf8 = Convert(QvrReaderFactory(), 1);
    const Run utf16 = Convert([] { return std::make_unique<Utf16Only>(); }, 1);
    FUZZ_CHECK(Same(utf8.result, utf16.result), "the two paths end differently");
    FUZZ_CHECK(utf8.bytes == utf16.bytes, "the UTF-8 path writes other bytes than the UTF-16 path");
    FUZZ_CHECK(utf8.view == utf16.view, "the UTF-8 path shows other lines than the UTF-16 path");
    // Small batches of few segments: threads only when there are several.
    const Run threaded = Convert(QvrReaderFactory(), 3, 1 + size % 3);
    FUZZ_CHECK(Same(utf8.result, threaded.result) && utf8.bytes == threaded.bytes && utf8.view == threaded.view,
               "converting on threads gives another result");
    return 0;
}
