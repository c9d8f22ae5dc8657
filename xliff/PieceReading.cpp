#include "xliff/PieceReading.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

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

TranslatedResult OpenForReading(const std::string& systemPath, int& fd) {
    fd = -1;
    // The system would end the path at a NUL and open some other file.
    if (systemPath.find('\0') != std::string::npos) {
        return Placeless(Code::kCannotRead,
                         u"cannot open " + QuotedPath(PathFromSystem(systemPath)) + u": the path holds a NUL character");
    }
    // O_NONBLOCK keeps a FIFO from blocking the open; only regular files are read.
    fd = ::open(systemPath.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return CannotRead("cannot open", systemPath, errno);
    struct stat st {};
    TranslatedResult problem;
    if (::fstat(fd, &st) != 0) {
        problem = CannotRead("cannot open", systemPath, errno);
    } else if (S_ISDIR(st.st_mode)) {
        problem = CannotRead("cannot open", systemPath, EISDIR);
    } else if (!S_ISREG(st.st_mode)) {
        problem = Placeless(Code::kCannotRead,
                            u"cannot open " + QuotedPath(PathFromSystem(systemPath)) + u": not a regular file");
    }
    if (!problem.Ok()) {
        ::close(fd);
        fd = -1;
    }
    return problem;
}

long ReadSome(int fd, void* buffer, std::size_t size) {
    ssize_t got;
    do {
        got = ::read(fd, buffer, size);
    } while (got < 0 && errno == EINTR);
    return static_cast<long>(got);
}

std::uint64_t BomShift(std::string_view start) {
    const bool bom = start.substr(0, 3) == "\xEF\xBB\xBF" || start.substr(0, 2) == "\xFF\xFE" ||
                     start.substr(0, 2) == "\xFE\xFF";
    return bom ? 1 : 0;
}

}  // namespace morbanek::xliff_detail
