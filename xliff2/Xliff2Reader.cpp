/*
 * Connects the XLIFF 2 parser and split format to the shared reading code, for files and for bytes
 * in memory. Files go through ReadFileSplit, bytes through one parser in pieces or, in the split
 * variant, through several. All of them use the same state rule.
 */
#include "xliff2/Xliff2Reader.h"

#include <memory>

#include "base/FileDescriptor.h"
#include "xliff/PieceReading.h"
#include "xliff2/Xliff2States.h"
#include "xliff2/Xliff2Parser.h"
#include "xliff2/Xliff2Split.h"

namespace morbanek {

namespace {

using xliff2_detail::Xliff2Parser;

const StateRule& Rule() { return xliff2::Xliff2StateRule(); }

class Xliff2Reader final : public TranslatedReader {
public:
    TranslatedResult Read(const std::string& systemPath, TranslatedHandler& handler) override {
        return xliff_detail::ReadFileSplit(systemPath, handler, xliff2_detail::Xliff2SplitFormat(Rule()));
    }
    // Makes no parser, so the answer is that of opening the file alone.
    TranslatedResult Look(const std::string& systemPath) override {
        FileHandle opened = kNoFile;
        TranslatedResult result = xliff_detail::OpenRegularFile(systemPath, opened);
        const FileDescriptor closed(opened);
        return result;
    }
};

}  // namespace

std::unique_ptr<TranslatedReader> MakeXliff2Reader() { return std::make_unique<Xliff2Reader>(); }

TranslatedResult ReadXliff2Bytes(std::string_view bytes, TranslatedHandler& handler) {
    Xliff2Parser parser(handler, Rule());
    // Must come before the first bytes are fed. Only the first 4096 bytes are tested, or all of a
    // shorter input.
    if (xliff_detail::ReadsAsUtf8(bytes.substr(0, 4096))) parser.KnowInput(bytes);
    return xliff_detail::ReadBytesInPieces(bytes, handler, parser);
}

namespace xliff2_detail {

TranslatedResult ReadXliff2BytesSplit(std::string_view bytes, TranslatedHandler& handler,
                                      const xliff_detail::SplitOptions& options) {
    return xliff_detail::ReadBytesSplit(bytes, Xliff2SplitFormat(Rule()), &ReadXliff2Bytes, handler, options);
}

}  // namespace xliff2_detail

}  // namespace morbanek
