// bench_floor: the least a converter of INPUT must do, as the command's
// yardstick. It reads the whole input into memory as the reader does, then
// writes BYTES bytes through a buffer of the same size as the converter's
// into a new temporary file in TARGET's folder, flushes it to disk, closes
// it, renames it over TARGET and flushes the folder: the same system calls
// as a conversion, without the conversion.
//
// usage: bench_floor INPUT BYTES TARGET
#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

[[noreturn]] void Die(const char* what) {
    std::perror(what);
    std::exit(1);
}

constexpr std::size_t kBufferSize = 1 << 18;  // as the converter's output buffer

std::string FolderOf(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? "." : path.substr(0, slash);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 4) {
        std::fputs("usage: bench_floor INPUT BYTES TARGET\n", stderr);
        return 2;
    }
    const int in = ::open(argv[1], O_RDONLY | O_CLOEXEC);
    if (in < 0) Die("open input");
    struct stat st {};
    if (::fstat(in, &st) != 0) Die("fstat");
    std::vector<unsigned char> input(static_cast<std::size_t>(st.st_size) + 1);
    std::size_t used = 0;
    for (;;) {
        const ssize_t got = ::read(in, input.data() + used, input.size() - used);
        if (got < 0) Die("read");
        if (got == 0) break;
        used += static_cast<std::size_t>(got);
        if (used == input.size()) input.resize(input.size() * 2);
    }
    ::close(in);
    if (used == 0) input.assign(1, 0), used = 1;

    const std::string target = argv[3];
    std::string temporary = FolderOf(target) + "/.bench-floor-XXXXXX";
    const int out = ::mkostemp(temporary.data(), O_CLOEXEC);
    if (out < 0) Die("mkostemp");
    if (::fchmod(out, 0644) != 0) Die("fchmod");
    // The bytes written are the input's, repeated: their values cost nothing,
    // and so no page stays untouched.
    std::vector<unsigned char> buffer(kBufferSize);
    std::size_t remaining = std::strtoull(argv[2], nullptr, 10);
    std::size_t from = 0;
    while (remaining > 0) {
        const std::size_t chunk = remaining < kBufferSize ? remaining : kBufferSize;
        for (std::size_t filled = 0; filled < chunk;) {
            if (from >= used) from = 0;
            const std::size_t n = std::min(chunk - filled, used - from);
            std::memcpy(buffer.data() + filled, input.data() + from, n);
            filled += n;
            from += n;
        }
        for (std::size_t done = 0; done < chunk;) {
            const ssize_t n = ::write(out, buffer.data() + done, chunk - done);
            if (n < 0) Die("write");
            done += static_cast<std::size_t>(n);
        }
        remaining -= chunk;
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
