/*
 * Opens regular files for reading, turning each failure into a result whose message names the
 * path, and tells whether a text starts with a byte order mark.
 */
#include "xliff/PieceReading.h"

#include <cerrno>
#include <cstring>

#include "text/MessageText.h"
#include "text/Unicode.h"

namespace morbanek::xliff_detail {

using Code = TranslatedResult::Code;

TranslatedResult CannotRead(const char* what, const std::string& systemPath, int error) {
    return Placeless(Code::kCannotRead, Utf16(what) + u" " + QuotedPath(PathFromSystem(systemPath)) + u": " +
                                            FromUtf8Lossy(std::strerror(error)));
}

// On success the caller owns the open handle in `fd`; on failure `fd` is kNoFile and nothing stays
// open.
TranslatedResult OpenRegularFile(const std::string& systemPath, FileHandle& fd) {
    fd = kNoFile;
    // The system would end the path at a NUL and open some other file.
    if (systemPath.find('\0') != std::string::npos) {
        return Placeless(Code::kCannotRead,
                         u"cannot open " + QuotedPath(PathFromSystem(systemPath)) + u": the path holds a NUL character");
    }
    // Never waits for a FIFO's writer; only regular files are read.
    if (const int err = OpenForReading(systemPath, fd); err != 0) {
        fd = kNoFile;
        return CannotRead("cannot open", systemPath, err);
    }
    FileStatus st;
    TranslatedResult problem;
    // The status is asked of the open handle and not of the path, so the file checked is the one
    // that will be read.
    if (const int err = StatusOf(fd, st); err != 0) {
        problem = CannotRead("cannot open", systemPath, err);
    } else if (st.kind == FileKind::kFolder) {
        problem = CannotRead("cannot open", systemPath, EISDIR);
    } else if (st.kind != FileKind::kRegular) {
        problem = Placeless(Code::kCannotRead,
                            u"cannot open " + QuotedPath(PathFromSystem(systemPath)) + u": not a regular file");
    }
    if (!problem.Ok()) {
        (void)CloseFile(fd);
        fd = kNoFile;
    }
    return problem;
}

// Gives 1 and not the mark's two or three bytes, as the mark is one character in each encoding. An
// empty or shorter start gives 0.
std::uint64_t BomShift(std::string_view start) {
    const bool bom = start.substr(0, 3) == "\xEF\xBB\xBF" || start.substr(0, 2) == "\xFF\xFE" ||
                     start.substr(0, 2) == "\xFE\xFF";
    return bom ? 1 : 0;
}

}  // namespace morbanek::xliff_detail
