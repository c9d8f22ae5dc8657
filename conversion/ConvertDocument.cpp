#include "conversion/modMorbanek.h"

#include <sys/stat.h>

#include <iterator>
#include <memory>
#include <stdexcept>

#include "base/Cores.h"
#include "base/OutputRules.h"
#include "conversion/ConvertReport.h"
#include "conversion/LineWriter.h"
#include "conversion/UnitBatches.h"
#include "text/MessageText.h"
#include "text/Unicode.h"

namespace morbanek {

namespace {

ConvertResult Refused(ConvertResult result, ConvertResult::Outcome outcome, std::u16string message) {
    result.outcome = outcome;
    result.message = std::move(message);
    return result;
}

}  // namespace

ConvertResult ConvertDocument(std::u16string_view path, const ReaderFactory& makeReader,
                              const DocumentWriter& format, OutputView& view, const ConvertOptions& options) {
    using Outcome = ConvertResult::Outcome;
    ConvertResult result;
    result.outputPath = format.OutputPathFor(path);
    if (result.outputPath.empty()) {
        const std::u16string_view name = path.substr(path.size() - NameLength(path));
        return Refused(std::move(result), Outcome::kNoOutputName,
                       name.size() < 3 ? u"its name " + QuotedPath(name) +
                                             u" is shorter than three characters, so no XLIFF name can be made from it"
                                       : u"no XLIFF name can be made from " + QuotedPath(name) +
                                             u": replacing its last three characters would split a character");
    }
    const std::string inputName = SystemPath(path);
    const std::string outputName = SystemPath(result.outputPath);
    const std::u16string replaces =
        u"its XLIFF file " + QuotedPath(result.outputPath) + u" would replace the document itself";
    // The output's name is the document's but for its end: the same in any
    // case is the document itself on a file system that ignores case.
    if (EndsWithInAnyCase(path, result.outputPath) || SameFile(inputName, outputName)) {
        return Refused(std::move(result), Outcome::kOutputIsInput, replaces);
    }
    if (const char16_t* kind = IrreplaceableKindAt(outputName)) {
        return Refused(std::move(result), Outcome::kOutputNotAFile, IrreplaceableOutputReason(outputName, kind));
    }

    const auto cancelled = [&] {
        if (options.cancel == nullptr || !options.cancel->load(std::memory_order_relaxed)) return false;
        result.outcome = Outcome::kCancelled;
        result.message = u"the conversion was cancelled";
        return true;
    };
    std::unique_ptr<DocumentReader> reader = makeReader();
    if (!reader) throw std::logic_error("the reader factory returned no reader");
    // Reading and indexing a large document takes a while: the reader
    // stops on a cancel meanwhile, and nothing is staged.
    reader->StopOpenWhen(options.cancel);
    ResultCode code = reader->Open(std::u16string(path));
    if (code != kSuccess) {
        if (cancelled()) return result;
        result.readerCode = code;
        return Refused(std::move(result), Outcome::kOpenFailed, reader->Message());
    }
    DocumentHeader header;
    code = reader->GetHeader(header);
    if (code != kSuccess) {
        result.readerCode = code;
        return Refused(std::move(result), Outcome::kHeaderFailed, reader->Message());
    }
    if (cancelled()) return result;

    LineWriter writer(view);
    writer.OutputFile.Create(outputName, AccessAllowedBy(inputName));
    static constexpr std::uint8_t kByteOrderMark[] = {0xEF, 0xBB, 0xBF};
    writer.OutputFile.Write(kByteOrderMark, std::size(kByteOrderMark));
    view.Clear();

    format.WriteOpening(writer, path, header);

    {
        const unsigned workers = options.workers != ConvertOptions::kAutomatic ? options.workers : UsableCores() - 1;
        UnitBatches units(workers, options.batchSegments, format, writer.OutputFile, view, options.cancel);
        const bool utf8 = reader->HasUtf8Segments();
        const bool utf16 = !utf8 && reader->HasUtf16Segments();
        SegmentRecord record;
        SegmentView segment;
        SegmentUtf16View segment16;
        // 64 bits, so that a count of INT32_MAX cannot overflow the loop.
        const std::int64_t count = header.SegmentCount;
        for (std::int64_t next = 1; next <= count; ++next) {
            if (cancelled()) return result;  // the staged file goes, and the old output stays
            const auto index = static_cast<std::int32_t>(next);
            const ResultCode got = utf8    ? reader->GetSegmentUtf8(index, segment)
                                   : utf16 ? reader->GetSegmentUtf16(index, segment16)
                                           : reader->GetSegment(index, record);
            try {
                if (got != kSuccess) {
                    result.leftOut.push_back(LeftOutSegment{index, reader->Message()});
                } else if (utf8) {
                    units.Add(index, UnitTexts<char>{segment.SourceText, segment.TargetText, segment.Status, segment.Note});
                } else if (utf16) {
                    units.Add(index, segment16);
                } else {
                    units.Add(index, UnitTexts<char16_t>{record.SourceText, record.TargetText, record.Status, record.Note});
                }
            } catch (const UnitCancelled&) {
                if (cancelled()) return result;  // a huge segment stopped between its pieces
                throw;
            }
            if (next % 4096 == 0) {
                units.WriteDone();
                if (options.progress) options.progress(next, count);
            }
        }
        units.Finish();
        // The last batches take a while too; until the rename the old output stays.
        if (cancelled()) return result;
        result.unitsWritten = units.UnitsWritten();
        if (options.progress) options.progress(count, count);
    }

    format.WriteClosingAfter(writer, result.unitsWritten);
    // The document's memory is not held while the disk takes the file.
    reader.reset();
    if (options.beforeDiskWait) options.beforeDiskWait();
    // The document may have been swapped for a link to its output since the
    // check above; the rename must not destroy it then.
    writer.OutputFile.Commit([&] {
        if (SameFile(inputName, outputName)) throw std::runtime_error(ToUtf8(replaces) + "; nothing was replaced");
    });
    return result;
}

}  // namespace morbanek
