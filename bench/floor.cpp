// bench_floor: the least a converter of INPUT must do, as the command's
// yardstick, and nothing more: it reads the input in pieces of 128 KiB,
// writes BYTES bytes from one small buffer into a new temporary file in
// TARGET's folder, sending it on to the disk as it goes as the converter's
// staged file does (every 4 MiB, up to a 2 MiB boundary, so that the final
// flush is as short), flushes it to disk, closes it, renames it over TARGET
// and flushes the folder.
//
// usage: bench_floor INPUT BYTES TARGET
#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

[[noreturn]] void Die(const char* what) {
    std::perror(what);
    std::exit(1);
}

constexpr std::size_t kPiece = std::size_t{1} << 17;

std::string FolderOf(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? "." : path.substr(0, slash);
}

char gBuffer[kPiece];

}  // namespace

int main(int argc, char** argv) {
    if (argc != 4) {
        std::fputs("usage: bench_floor INPUT BYTES TARGET\n", stderr);
        return 2;
    }
    const int in = ::open(argv[1], O_RDONLY | O_CLOEXEC);
    if (in < 0) Die("open input");
    for (;;) {
        const ssize_t got = ::read(in, gBuffer, sizeof gBuffer);
        if (got < 0) Die("read");
        if (got == 0) break;
    }
    ::close(in);

    const std::string target = argv[3];
    std::string temporary = FolderOf(target) + "/.bench-floor-XXXXXX";
    const int out = ::mkostemp(temporary.data(), O_CLOEXEC);
    if (out < 0) Die("mkostemp");
    std::size_t remaining = std::strtoull(argv[2], nullptr, 10);
    off_t written = 0, writtenBack = 0;
    while (remaining > 0) {
        const std::size_t chunk = remaining < kPiece ? remaining : kPiece;
        for (std::size_t done = 0; done < chunk;) {
            const ssize_t n = ::write(out, gBuffer + done, chunk - done);
            if (n < 0) Die("write");
            done += static_cast<std::size_t>(n);
        }
        remaining -= chunk;
        written += static_cast<off_t>(chunk);
        const off_t settled = written & ~((off_t{2} << 20) - 1);
        if (settled - writtenBack >= (off_t{4} << 20)) {
            (void)::sync_file_range(out, writtenBack, settled - writtenBack, SYNC_FILE_RANGE_WRITE);
            writtenBack = settled;
        }
    }
    if (::fsync(out) != 0) Die("fsync");
    if (::close(out) != 0) Die("close");
    if (::rename(temporary.c_str(), target.c_str()) != 0) Die("rename");
    const int dir = ::open(FolderOf(target).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir >= 0) {
        (void)::fsync(dir);
        ::close(dir);
    }
    return 0;
}
