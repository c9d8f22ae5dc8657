/*
 * Loads a whole document into memory, finds where its segment blocks start, and parses the header
 * or one block when a caller asks. Open and OpenBytes fill the byte buffer and end in Index, which
 * takes the encoding from the byte order mark, checks the first line and records each block's
 * start and line number. GetHeader, GetSegment and GetSegmentUtf8 then run ParseLines over a range
 * of that buffer, with positions in code units after the mark. They fail with kNotOpen until an
 * open has succeeded. A failure leaves its sentence in message_; a success clears it.
 */
#include "reader/QvrDocumentReader.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <limits>
#include <new>
#include <optional>
#include <string_view>
#include <thread>
#include <unordered_set>
#include <utility>

#include "reader/Cores.h"
#include "text/MessageText.h"
#include "text/Unicode.h"

namespace morbanek {

namespace {

// Doubles as "no position" throughout: no invalid byte, no blank line in a piece, and no limit for
// LinesFrom.
constexpr std::size_t npos = std::u16string::npos;
// Differs from LF, CR, blank and tab, so the line scans take the lone byte as content of the last
// line and DecodeLine gets to report it.
constexpr char16_t kPhantomUnit = 0xFFFF;  // stands for a lone byte at the end of a UTF-16 file

std::u16string LinePrefix(std::size_t line) { return u"line " + DecimalText(static_cast<std::int64_t>(line)) + u": "; }

template <class CharT>
bool IsSegmentKey(std::basic_string_view<CharT> key) {
    // Seven places hold six letters and a closing zero. The view made from a row stops at the
    // first zero, so "note" compares as four characters.
    static constexpr CharT kKeys[4][7] = {{'s', 'o', 'u', 'r', 'c', 'e'}, {'t', 'a', 'r', 'g', 'e', 't'},
                                          {'s', 't', 'a', 't', 'u', 's'}, {'n', 'o', 't', 'e'}};
    for (const auto& k : kKeys) {
        if (key == std::basic_string_view<CharT>(k)) return true;
    }
    return false;
}

// Plain ASCII ranges, so an upper-case letter, a blank before the colon or a non-ASCII character
// makes a key invalid. A UTF-8 byte from 0x80 up fails whether char is signed or not.
template <class CharT>
bool IsKeyCharacter(CharT c) {
    return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-';
}

// These overloads let one ParseLines fill either kind of value. A std::u16string takes a copy,
// which it needs because the UTF-16 line buffer is reused for the next line; a std::string_view
// just points into the document's bytes.
void Assign(std::u16string& value, std::u16string_view text) { value.assign(text); }
void Assign(std::string_view& value, std::string_view text) { value = text; }
void Clear(std::u16string& value) { value.clear(); }
void Clear(std::string_view& value) { value = {}; }

// Decodes text already known to be valid UTF-8.
void DecodeInto(std::string_view text, std::u16string& out) {
    // The conversion appends, so the old text has to go first. Its result can be ignored because
    // the text is known to be valid.
    out.clear();
    (void)AppendUtf16FromUtf8(reinterpret_cast<const std::uint8_t*>(text.data()), text.size(), out);
}

// Closes the descriptor on every way out of Open. Copying is deleted because two owners would
// close the same number twice; a negative value from a failed open is held but not closed.
class FileDescriptor {
public:
    explicit FileDescriptor(int fd) : fd_(fd) {}
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;
    ~FileDescriptor() {
        if (fd_ >= 0) ::close(fd_);
    }
    [[nodiscard]] int get() const { return fd_; }

private:
    int fd_;
};

}  // namespace

// The document's bytes. A large document goes into memory mapped for it at
// once, in huge pages where the system has them: taking the pages one fault
// at a time would cost about as much as the whole conversion's reading.
class QvrDocumentReader::Bytes {
public:
    Bytes() = default;
    Bytes(const Bytes&) = delete;
    Bytes& operator=(const Bytes&) = delete;
    ~Bytes() { Release(); }

    [[nodiscard]] const std::uint8_t* data() const { return data_; }
    [[nodiscard]] std::uint8_t* data() { return data_; }
    [[nodiscard]] std::size_t size() const { return size_; }
    [[nodiscard]] std::size_t capacity() const { return capacity_; }

    // Room for `capacity` bytes, keeping the first size() of them. Throws
    // std::bad_alloc when there is no memory for them.
    void Reserve(std::size_t capacity) {
        // Never shrinks. A request that already fits leaves the buffer where it is, while growing
        // moves it and makes earlier data() pointers invalid.
        if (capacity <= capacity_) return;
        std::uint8_t* grown = nullptr;
        // Blocks of 1 MiB and more are mapped, smaller ones come from new[]. The choice is kept in
        // mapped_ because Release must free each the way it was taken.
        const bool mapped = capacity >= kMapFrom;
        if (mapped) {
            void* memory = ::mmap(nullptr, capacity, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
            // Thrown before the old buffer is touched, so the bytes held so far survive a failed
            // growth.
            if (memory == MAP_FAILED) throw std::bad_alloc();
            // Both are hints: a system without them just takes longer.
            (void)::madvise(memory, capacity, MADV_HUGEPAGE);
            (void)::madvise(memory, capacity, MADV_POPULATE_WRITE);
            grown = static_cast<std::uint8_t*>(memory);
        } else {
            grown = new std::uint8_t[capacity];
        }
        // With nothing held, data_ may be null, which memcpy must not be given even for zero
        // bytes.
        if (size_ > 0) std::memcpy(grown, data_, size_);
        // Release sets size_ to 0, so the size is saved first; the copy above must also come
        // before Release frees the old bytes.
        const std::size_t size = size_;
        Release();
        data_ = grown;
        size_ = size;
        capacity_ = capacity;
        mapped_ = mapped;
    }
    // Takes the size as given, without checking it against capacity(). The caller must already
    // have filled that many bytes.
    void SetSize(std::size_t size) { size_ = size; }

    // Reads a large file's first `size` bytes on several threads, each its
    // own part, making the memory ready as it goes; a small file is left to
    // the caller's plain reading. Returns 0, or the errno of a failed read.
    // A file that shrank meanwhile leaves size() where its bytes stop.
    [[nodiscard]] int ReadInPieces(int fd, std::size_t size) {
        constexpr std::size_t kPiece = std::size_t{8} << 20;
        const std::size_t count = std::min<std::size_t>(UsableCores(), size / kPiece);
        // Below 16 MiB, or with one usable core, nothing is read and 0 is returned with size()
        // unchanged; the loop in Open then reads the file from its start.
        if (count < 2 || size > capacity_) return 0;
        // Pieces of whole huge pages, so that no two threads fault one page.
        const std::size_t piece = ((size / count) | ((std::size_t{2} << 20) - 1)) + 1;
        // One slot for each piece, so the threads write their results without a lock.
        std::vector<std::size_t> got(count, 0);
        std::vector<int> errors(count, 0);
        const auto read = [&](std::size_t i) {
            // The clamping to size makes a piece that starts past the end empty instead of out of
            // range.
            const std::size_t begin = std::min(size, i * piece), end = std::min(size, begin + piece);
            (void)::madvise(data_ + begin, end - begin, MADV_POPULATE_WRITE);
            for (std::size_t at = begin; at < end;) {
                // pread takes its own offset, so the threads can share one descriptor without
                // moving each other's position.
                const ssize_t n = ::pread(fd, data_ + at, end - at, static_cast<off_t>(at));
                if (n < 0 && errno == EINTR) continue;
                if (n < 0) errors[i] = errno;
                // 0 means the file now ends earlier than expected. got[i] then stays below the
                // piece's length, which the loop after the joins looks for.
                if (n <= 0) break;
                at += static_cast<std::size_t>(n);
                got[i] = at - begin;
            }
        };
        std::vector<std::thread> workers;
        for (std::size_t i = 1; i < count; ++i) workers.emplace_back(read, i);
        // The calling thread takes the first piece itself, so count pieces need only count - 1 new
        // threads.
        read(0);
        for (std::thread& worker : workers) worker.join();
        // Goes through the pieces in file order so that size_ covers only bytes without a gap. If
        // the first of two 12 MiB pieces got 5 MiB, size_ ends at 5 MiB and the second piece's
        // bytes are not counted.
        for (std::size_t i = 0; i < count; ++i) {
            if (errors[i] != 0) return errors[i];
            const std::size_t begin = std::min(size, i * piece), end = std::min(size, begin + piece);
            size_ = begin + got[i];
            if (begin + got[i] < end) break;  // shorter than it was: what came before counts
        }
        // Further reading goes on from here, as from a plain read.
        if (::lseek(fd, static_cast<off_t>(size_), SEEK_SET) < 0) return errno;
        return 0;
    }

    // Puts the object back to its empty state, so it can be called again or followed by Reserve.
    // capacity_ must stay correct until here, as it is the length to unmap.
    void Release() {
        if (data_ != nullptr) {
            if (mapped_) {
                ::munmap(data_, capacity_);
            } else {
                delete[] data_;
            }
        }
        data_ = nullptr;
        size_ = capacity_ = 0;
        mapped_ = false;
    }

private:
    static constexpr std::size_t kMapFrom = std::size_t{1} << 20;
    std::uint8_t* data_ = nullptr;
    std::size_t size_ = 0;
    std::size_t capacity_ = 0;
    bool mapped_ = false;
};

// Where each segment block starts (in units past the byte order mark) and
// its first line's number: 16 bytes a segment, in chunks, so that a large
// document's index never needs a copy of itself to grow.
class QvrDocumentReader::BlockIndex {
public:
    void Clear() { chunks_.clear(), size_ = 0; }
    [[nodiscard]] std::size_t size() const { return size_; }
    void Add(std::size_t begin, std::size_t line) {
        // True for segment 0 and then every 4096: segment 4096 opens the second chunk and takes
        // its slot 0. Growing moves only the pointers to the chunks, not the entries.
        if (size_ % kChunk == 0) chunks_.push_back(std::make_unique<Chunk>());
        Chunk& chunk = *chunks_.back();
        chunk.begin[size_ % kChunk] = begin;
        chunk.line[size_ % kChunk] = line;
        ++size_;
    }
    // `i` must be below size(); nothing checks it here. Block 5000 is slot 904 of chunk 1.
    [[nodiscard]] std::size_t Begin(std::size_t i) const { return chunks_[i / kChunk]->begin[i % kChunk]; }
    [[nodiscard]] std::size_t Line(std::size_t i) const { return chunks_[i / kChunk]->line[i % kChunk]; }

private:
    static constexpr std::size_t kChunk = 4096;
    struct Chunk {
        std::array<std::uint64_t, kChunk> begin;
        std::array<std::uint64_t, kChunk> line;
    };
    std::vector<std::unique_ptr<Chunk>> chunks_;
    std::size_t size_ = 0;
};

// One key that ParseLines looks for and where its value goes. Callers make a fresh array for each
// parse, so `seen` starts out false.
template <class Value>
struct QvrDocumentReader::Field {
    std::string_view key;  // ASCII
    Value* value;
    // Tells a key that is missing from one whose value is empty; the check for a source line
    // depends on it.
    bool seen = false;
};

// Both objects exist for the reader's whole life, which is why the other methods use them without
// a null check, even before the first Open.
QvrDocumentReader::QvrDocumentReader() : bytes_(std::make_unique<Bytes>()), blocks_(std::make_unique<BlockIndex>()) {}

// Defined here because the unique_ptr members need the complete Bytes and BlockIndex types to
// delete them.
QvrDocumentReader::~QvrDocumentReader() = default;

// Stores the sentence and hands the code back, so a failing path can do both in one return
// statement.
ResultCode QvrDocumentReader::Fail(ResultCode code, std::u16string message) {
    message_ = std::move(message);
    return code;
}

// Without the clearing, Message would still give the sentence of an earlier failure.
ResultCode QvrDocumentReader::Succeed() {
    message_.clear();
    return kSuccess;
}

ResultCode QvrDocumentReader::Open(const std::u16string& path) {
    // The old document goes before anything can fail, so a failed Open leaves none open. open_
    // turns true again only at the end of indexing.
    open_ = false;
    bytes_->Release();
    blocks_->Clear();
    const std::string name = SystemPath(path);
    // Takes the error number as an argument so that errno is read at the call, before building the
    // text can change it.
    const auto failure = [&](int err) {
        return Fail(kCannotOpen, u"cannot open " + QuotedPath(path) + u": " + FromUtf8Lossy(std::strerror(err)));
    };
    // The system ends a path at its first NUL, so such a path would name
    // some other file; no file's name holds one.
    if (path.find(u'\0') != std::u16string::npos) {
        return Fail(kCannotOpen, u"cannot open " + QuotedPath(path) + u": the path holds a NUL character");
    }
    // O_NONBLOCK keeps a FIFO from blocking the open; only regular files are read.
    FileDescriptor fd(::open(name.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
    if (fd.get() < 0) return failure(errno);
    struct stat st {};
    // Asks about the open descriptor rather than the path, so the checks below are about the very
    // file that is read.
    if (::fstat(fd.get(), &st) != 0) return failure(errno);
    // A directory can be opened for reading, so it has to be refused here; EISDIR gives it the
    // system's own wording.
    if (S_ISDIR(st.st_mode)) return failure(EISDIR);
    if (!S_ISREG(st.st_mode)) return Fail(kCannotOpen, u"cannot open " + QuotedPath(path) + u": not a regular file");
    Bytes& bytes = *bytes_;
    try {
        // For a 100-byte file the capacity is 101: one read takes 100 bytes, the next finds room
        // for one, returns 0 and ends the loop without growing. An empty file still gets capacity
        // 1, so that doubling it works.
        bytes.Reserve(static_cast<std::size_t>(st.st_size) + 1);  // one spare byte shows a file that grew
        if (const int err = bytes.ReadInPieces(fd.get(), static_cast<std::size_t>(st.st_size)); err != 0) {
            bytes.Release();
            return failure(err);
        }
        // Then on to the end, wherever it is now: the file may have grown.
        for (;;) {
            // A read into no room returns 0, which would look like the end of the file, so a full
            // buffer must grow first.
            if (bytes.size() == bytes.capacity()) bytes.Reserve(bytes.capacity() * 2);
            const ssize_t got = ::read(fd.get(), bytes.data() + bytes.size(), bytes.capacity() - bytes.size());
            if (got < 0) {
                if (errno == EINTR) continue;
                // Saved before Release, whose system call may change errno.
                const int err = errno;
                bytes.Release();
                return failure(err);
            }
            if (got == 0) break;
            bytes.SetSize(bytes.size() + static_cast<std::size_t>(got));
        }
    } catch (const std::bad_alloc&) {
        // Worked out before Release sets the size to 0. The larger of the two numbers is shown
        // because the file may have grown past what fstat gave.
        const std::uint64_t size = std::max<std::uint64_t>(bytes.size(), static_cast<std::uint64_t>(st.st_size));
        bytes.Release();
        return Fail(kOutOfMemory, u"not enough memory to read " + QuotedPath(path) + u" (" + SizeText(size) + u")");
    }
    return Index();
}

// Copies the bytes, so the caller's buffer need not outlive the call. Unlike Open it lets
// std::bad_alloc through. An empty span allocates nothing, and Index then refuses it with kNotQvr.
ResultCode QvrDocumentReader::OpenBytes(std::span<const std::uint8_t> bytes) {
    open_ = false;
    bytes_->Release();
    blocks_->Clear();
    bytes_->Reserve(bytes.size());
    if (!bytes.empty()) std::memcpy(bytes_->data(), bytes.data(), bytes.size());
    bytes_->SetSize(bytes.size());
    return Index();
}

const std::uint8_t* QvrDocumentReader::Data() const { return bytes_->data(); }

// Counts the units after the byte order mark: bytes in UTF-8, byte pairs in UTF-16. Rounding up
// keeps a lone last byte in view, so 7 bytes make 4 units and the fourth is reported when its line
// is decoded.
std::size_t QvrDocumentReader::UnitCount() const {
    const std::size_t bytes = bytes_->size() - start_;
    return encoding_ == Encoding::kUtf8 ? bytes : (bytes + 1) / 2;
}

// In UTF-8 a unit is one byte, not a character. In UTF-16 the two bytes are put together by byte
// order: 0x20 0xAC gives 0x20AC in big-endian and 0xAC20 in little-endian.
char16_t QvrDocumentReader::UnitAt(std::size_t i) const {
    switch (encoding_) {
        case Encoding::kUtf8:
            return Data()[start_ + i];
        case Encoding::kUtf16LE:
        case Encoding::kUtf16BE: {
            const std::size_t at = start_ + 2 * i;
            if (at + 1 >= bytes_->size()) return kPhantomUnit;
            const unsigned first = Data()[at], second = Data()[at + 1];
            return static_cast<char16_t>(encoding_ == Encoding::kUtf16LE ? first | (second << 8)
                                                                          : (first << 8) | second);
        }
    }
    return kPhantomUnit;
}

// Returns where the next line starts, or UnitCount() after the last line. contentEnd leaves out
// the LF and one CR just before it: for "a", CR, LF, "b" a call at 0 gives contentEnd 1 and
// returns 3. A CR without an LF stays in the content.
std::size_t QvrDocumentReader::NextLine(std::size_t pos, std::size_t& contentEnd) const {
    const std::size_t n = UnitCount();
    const std::size_t lf = LineEnd(pos);
    contentEnd = lf;
    // The test lf > pos keeps an empty line from looking at the unit before its own start.
    if (lf < n && lf > pos && UnitAt(lf - 1) == u'\r') --contentEnd;
    return lf < n ? lf + 1 : n;
}

// Gives the position of the first LF at or after `from`, or UnitCount() when there is none, so
// callers tell the two apart by comparing with the count.
std::size_t QvrDocumentReader::LineEnd(std::size_t from) const {
    const std::size_t n = UnitCount();
    if (encoding_ == Encoding::kUtf8) {
        // An empty document may own no storage at all, and memchr must not
        // be handed a null pointer even for zero bytes.
        if (from >= n) return n;
        const void* hit = std::memchr(Data() + start_ + from, '\n', n - from);
        return hit == nullptr ? n : static_cast<std::size_t>(static_cast<const std::uint8_t*>(hit) - (Data() + start_));
    }
    while (from < n && UnitAt(from) != u'\n') ++from;
    return from;
}

// An empty range counts as blank, so an empty line and one of only blanks and tabs separate blocks
// alike.
bool QvrDocumentReader::IsBlank(std::size_t begin, std::size_t end) const {
    for (std::size_t i = begin; i < end; ++i) {
        const char16_t c = UnitAt(i);
        if (c != u' ' && c != u'\t') return false;
    }
    return true;
}

// Appends to `out`, so callers clear it first. Returns npos, or the offset of the first bad byte
// counted from the start of the file, byte order mark included.
std::size_t QvrDocumentReader::DecodeLine(std::size_t begin, std::size_t end, std::u16string& out) const {
    if (encoding_ == Encoding::kUtf8) {
        const std::size_t bad = AppendUtf16FromUtf8(Data() + start_ + begin, end - begin, out);
        return bad == npos ? npos : start_ + begin + bad;
    }
    out.reserve(out.size() + (end - begin));
    // False only for a last unit that has just one of its two bytes.
    const auto complete = [this](std::size_t i) { return start_ + 2 * i + 1 < bytes_->size(); };
    for (std::size_t i = begin; i < end; ++i) {
        if (!complete(i)) return start_ + 2 * i;
        const char16_t c = UnitAt(i);
        if (IsHighSurrogate(c) || IsLowSurrogate(c)) {
            // Only a high surrogate followed by a low one is a character.
            if (!IsHighSurrogate(c) || i + 1 >= end || !complete(i + 1) || !IsLowSurrogate(UnitAt(i + 1))) {
                // The bound i + 1 >= end keeps a pair from reaching over the line's end. 0xD83D
                // followed by 0xDE00 passes as one character; 0xD83D alone at unit 5, with start_
                // 2, is reported as byte 12.
                return start_ + 2 * i;
            }
            out.push_back(c);
            ++i;
            out.push_back(UnitAt(i));
            continue;
        }
        out.push_back(c);
    }
    return npos;
}

// badByte counts from 0 at the start of the file, so a caller that holds a position after the byte
// order mark has to add start_.
std::u16string QvrDocumentReader::EncodingError(std::size_t line, std::size_t badByte) const {
    const char16_t* name = encoding_ == Encoding::kUtf8 ? u"UTF-8" : u"UTF-16";
    return LinePrefix(line) + u"not valid " + name + u" at byte " + DecimalText(static_cast<std::int64_t>(badByte));
}

// Appends positions in ascending order, counted after the byte order mark. ParseLines searches the
// list by halves and depends on that order.
void QvrDocumentReader::FindInvalidUtf8(std::size_t from, std::size_t to, std::vector<std::size_t>& found) const {
    const std::uint8_t* data = Data() + start_;
    while (from < to) {
        const std::size_t bad = FirstInvalidUtf8(data + from, to - from);
        if (bad == npos) return;
        // FirstInvalidUtf8 counts from where it was started, so `from` is added back before it
        // moves on: a start at 10 with a result of 5 records 15 and resumes at 16.
        found.push_back(from + bad);
        from += bad + 1;
    }
}

// Turns loaded bytes into an open document or a failure. Only the first line is judged here; a
// faulty header or segment line does not stop the opening and is reported when that part is asked
// for.
ResultCode QvrDocumentReader::Index() {
    const std::size_t size = bytes_->size();
    const std::uint8_t* data = Data();
    start_ = 0;
    encoding_ = Encoding::kUtf8;
    // Without a byte order mark the document is taken as UTF-8, so UTF-16 is recognised only by
    // its mark.
    if (size >= 3 && data[0] == 0xEF && data[1] == 0xBB && data[2] == 0xBF) {
        start_ = 3;
    } else if (size >= 2 && data[0] == 0xFF && data[1] == 0xFE) {
        start_ = 2;
        encoding_ = Encoding::kUtf16LE;
    } else if (size >= 2 && data[0] == 0xFE && data[1] == 0xFF) {
        start_ = 2;
        encoding_ = Encoding::kUtf16BE;
    }

    const std::size_t n = UnitCount();
    std::size_t lineNumber = 1;
    std::size_t pos = 0;
    std::size_t contentEnd = 0;
    std::size_t next = NextLine(pos, contentEnd);
    line_.clear();
    const std::size_t bad = DecodeLine(pos, contentEnd, line_);
    // A view of line_, so line_ must stay unchanged until the last use of `first` below.
    const std::u16string_view first = line_;
    const bool namesVersion = first.substr(0, 4) == u"QVR ";
    // A file whose lines end in CR alone is one long first line; saying so
    // beats quoting its whole header as a version.
    if (namesVersion && first.find(u'\r') != std::u16string_view::npos) {
        return Fail(kCrLineEnds, u"line ends are CR only; QVR lines end with LF");
    }
    if (bad != npos) {
        // Bytes that do not decode in a file not starting with "QVR " say that it is some other
        // kind of file, which is more useful than an encoding error.
        if (!namesVersion) return Fail(kNotQvr, u"not a QVR document (its first line must be \"QVR 1\")");
        return Fail(kHeaderEncoding, EncodingError(1, bad));
    }
    if (first != u"QVR 1") {
        if (namesVersion) return Fail(kUnsupportedVersion, u"unsupported QVR version " + QuotedText(first.substr(4)));
        return Fail(kNotQvr, u"not a QVR document (its first line must be \"QVR 1\")");
    }

    // An empty range to begin with: a document of one line, or with a blank second line, has a
    // header without fields and GetHeader still succeeds.
    headerBegin_ = headerEnd_ = next;
    // Stays empty for UTF-16, where ParseLines checks each line as it decodes it.
    invalidUtf8_.clear();
    if (encoding_ == Encoding::kUtf8) {
        // A large document is checked as its lines are scanned, in pieces.
        if (n - next >= kIndexPiece) return IndexUtf8InPieces(next);
        FindInvalidUtf8(0, n, invalidUtf8_);
    }
    pos = next;
    ++lineNumber;
    bool inHeader = true;
    bool inBlock = false;
    while (pos < n) {
        next = NextLine(pos, contentEnd);
        const bool blank = IsBlank(pos, contentEnd);
        if (inHeader) {
            if (blank) {
                inHeader = false;
            } else {
                headerEnd_ = next;
            }
        } else if (blank) {
            inBlock = false;
        } else if (!inBlock) {
            // Segments are numbered with std::int32_t, so one more block could not be given a
            // number.
            if (blocks_->size() == static_cast<std::size_t>(std::numeric_limits<std::int32_t>::max())) {
                return TooManySegments();
            }
            blocks_->Add(pos, lineNumber);
            inBlock = true;
        }
        pos = next;
        ++lineNumber;
    }
    // Set last, so every failing return above leaves the reader without an open document.
    open_ = true;
    return Succeed();
}

namespace {

// What one piece of a UTF-8 document's lines says about its blocks, found
// apart from the other pieces.
struct IndexPiece {
    std::size_t begin = 0, end = 0;  // units; `begin` starts a line
    std::size_t lines = 0;
    // How the piece meets its neighbours: whether a block starts exactly at the edge depends on
    // the last line of one piece and the first of the next.
    bool firstBlank = false, lastBlank = false;
    std::size_t firstBlankLine = npos;  // of the piece, from 0
    // Counted from the start of the text, unlike `starts`, because it becomes headerEnd_ as it is.
    std::size_t firstBlankOffset = 0;
    // Non-blank lines that follow a blank line of the piece: offset from
    // `begin` and line of the piece, 4 bytes each while they wait.
    std::vector<std::uint32_t> starts, startLines;
    std::vector<std::size_t> invalid;  // where its UTF-8 goes wrong
};

// Touches nothing but `piece` and the shared text it reads, so each thread can run it on its own
// piece.
void ScanPiece(const char* text, IndexPiece& piece) {
    // The line before the piece is not known here. Starting with false leaves a non-blank first
    // line out of `starts`; the joining loop decides about it from the previous piece's lastBlank.
    bool previousBlank = false;
    for (std::size_t pos = piece.begin; pos < piece.end; ++piece.lines) {
        const void* lf = std::memchr(text + pos, '\n', piece.end - pos);
        const std::size_t lineEnd = lf == nullptr ? piece.end : static_cast<std::size_t>(static_cast<const char*>(lf) - text);
        // The line's bytes are checked while they are at hand; a line
        // starts a sequence, as a line end cannot be part of one.
        const auto* bytes = reinterpret_cast<const std::uint8_t*>(text);
        // Records each invalid place and goes on one byte after it, as FindInvalidUtf8 does, so
        // the joined list has the same form.
        for (std::size_t at = pos; at < lineEnd;) {
            const std::size_t bad = FirstInvalidUtf8(bytes + at, lineEnd - at);
            if (bad == npos) break;
            piece.invalid.push_back(at + bad);
            at += bad + 1;
        }
        std::size_t contentEnd = lineEnd;
        if (lf != nullptr && contentEnd > pos && text[contentEnd - 1] == '\r') --contentEnd;
        std::size_t k = pos;
        while (k < contentEnd && (text[k] == ' ' || text[k] == '\t')) ++k;
        const bool blank = k == contentEnd;
        if (piece.lines == 0) piece.firstBlank = blank;
        if (blank && piece.firstBlankLine == npos) {
            piece.firstBlankLine = piece.lines;
            piece.firstBlankOffset = pos;
        }
        // Only the first line after a blank opens a block; further lines belong to the block
        // already begun.
        if (!blank && previousBlank) {
            piece.starts.push_back(static_cast<std::uint32_t>(pos - piece.begin));
            piece.startLines.push_back(static_cast<std::uint32_t>(piece.lines));
        }
        previousBlank = blank;
        pos = lf == nullptr ? piece.end : lineEnd + 1;
    }
    piece.lastBlank = previousBlank;
}

}  // namespace

// Index's loop for a large UTF-8 document: the lines are scanned in pieces
// on several threads, and the pieces' findings joined in order, which gives
// what the loop over all lines gives.
ResultCode QvrDocumentReader::IndexUtf8InPieces(std::size_t from) {
    const std::size_t n = UnitCount();
    const char* text = reinterpret_cast<const char*>(Data() + start_);
    // Each piece under 2 GiB, so that its findings fit in 32 bits.
    const std::size_t count = std::max<std::size_t>(std::min<std::size_t>(UsableCores(), (n - from) / kIndexPiece + 1),
                                                    (n - from) / (std::size_t{1} << 31) + 1);
    // There is at least one piece for each started 2 GiB even with few cores: 5 GiB on two cores
    // makes 3 pieces.
    std::vector<IndexPiece> pieces(count);
    std::size_t begin = from;
    for (std::size_t i = 0; i < count; ++i) {
        // A long line can carry the previous piece past this one's even share; the maximum keeps
        // the end from falling behind the start. The last piece runs to n and so takes what the
        // division left over.
        std::size_t end = i + 1 == count ? n : std::max(begin, from + (n - from) / count * (i + 1));
        // Pieces end after a line end, so that each starts a line.
        if (end < n) {
            const void* lf = std::memchr(text + end, '\n', n - end);
            end = lf == nullptr ? n : static_cast<std::size_t>(static_cast<const char*>(lf) - text) + 1;
        }
        pieces[i].begin = begin;
        pieces[i].end = end;
        begin = end;
    }
    std::vector<std::thread> workers;
    for (std::size_t i = 1; i < count; ++i) workers.emplace_back([&, i] { ScanPiece(text, pieces[i]); });
    ScanPiece(text, pieces[0]);
    // The findings may be read only once every worker is done.
    for (std::thread& worker : workers) worker.join();
    // The first line lies before every piece, so its findings go in first and the pieces' follow
    // in order, which keeps the list sorted.
    FindInvalidUtf8(0, from, invalidUtf8_);  // the first line
    for (const IndexPiece& piece : pieces) invalidUtf8_.insert(invalidUtf8_.end(), piece.invalid.begin(), piece.invalid.end());

    std::size_t lineBase = 2;  // the line after "QVR 1"
    bool inHeader = true;
    bool previousBlank = false;
    // Gives false instead of adding once the blocks reach the largest std::int32_t, so the callers
    // below can stop with one test.
    const auto add = [&](std::size_t pos, std::size_t line) {
        if (blocks_->size() == static_cast<std::size_t>(std::numeric_limits<std::int32_t>::max())) return false;
        blocks_->Add(pos, line);
        return true;
    };
    for (IndexPiece& piece : pieces) {
        // A long line can leave later pieces empty. They must not change previousBlank, or the
        // next piece would be judged by the wrong line.
        if (piece.lines == 0) continue;
        std::size_t from = 0;  // the first of the piece's starts that counts
        if (inHeader) {
            if (piece.firstBlankLine == npos) {
                // No blank line so far, so the whole piece is still header and the next piece goes
                // on with it.
                headerEnd_ = piece.end;
            } else {
                // The header ends where its first blank line starts. Blocks can follow within the
                // same piece.
                headerEnd_ = piece.firstBlankOffset;
                inHeader = false;
                while (from < piece.starts.size() && piece.startLines[from] < piece.firstBlankLine) ++from;
            }
        } else if (!piece.firstBlank && previousBlank) {
            // The blank line ended the previous piece and the text starts this one, so neither
            // scan recorded the block. When the previous piece ended in text, this line just
            // continues its block.
            if (!add(piece.begin, lineBase)) return TooManySegments();
        }
        for (std::size_t k = from; k < piece.starts.size(); ++k) {
            if (!add(piece.begin + piece.starts[k], lineBase + piece.startLines[k])) return TooManySegments();
        }
        previousBlank = piece.lastBlank;
        // Comes after the piece's blocks are added, as they count from the lines of the pieces
        // before it.
        lineBase += piece.lines;
        piece.starts = {};
        piece.startLines = {};
    }
    open_ = true;
    return Succeed();
}

// Empties the index so that no partial list stays behind; open_ is still false at this point.
ResultCode QvrDocumentReader::TooManySegments() {
    blocks_->Clear();
    return Fail(kTooManySegments, u"the document has more segments than can be counted");
}

// Reads "key: value" lines from `begin` up to the first blank line or `end`, and stops at the
// first fault. Callers can pass the document's end for a segment because the blank line ends it
// sooner. A failure can leave some values filled, so callers parse into values of their own and
// hand them on afterwards. isHeader picks the error codes and refuses segment keys.
template <class CharT, class Value>
ResultCode QvrDocumentReader::ParseLines(std::size_t begin, std::size_t end, std::size_t firstLine,
                                         Field<Value>* fields, std::size_t fieldCount, bool isHeader) {
    using View = std::basic_string_view<CharT>;
    // Made only for a block with keys of its own, which is rare.
    std::optional<std::unordered_set<std::basic_string<CharT>>> otherKeys;
    std::size_t lineNumber = firstLine;
    // The next invalid byte at or after the block: lines come in order.
    auto invalid = std::lower_bound(invalidUtf8_.begin(), invalidUtf8_.end(), begin);
    for (std::size_t pos = begin; pos < end; ++lineNumber) {
        View line;
        std::size_t next = 0;
        if constexpr (sizeof(CharT) == 1) {
            // UTF-8: the file was checked once; the line is used where it
            // lies, found with as little as the many lines of a large
            // document allow.
            const char* text = reinterpret_cast<const char*>(Data() + start_);
            const void* lf = std::memchr(text + pos, '\n', end - pos);
            std::size_t contentEnd = lf == nullptr ? end : static_cast<std::size_t>(static_cast<const char*>(lf) - text);
            next = lf == nullptr ? end : contentEnd + 1;
            if (lf != nullptr && contentEnd > pos && text[contentEnd - 1] == '\r') --contentEnd;
            std::size_t k = pos;
            while (k < contentEnd && (text[k] == ' ' || text[k] == '\t')) ++k;
            if (k == contentEnd) break;  // the blank line that ends a block
            while (invalid != invalidUtf8_.end() && *invalid < pos) ++invalid;
            if (invalid != invalidUtf8_.end() && *invalid < contentEnd) {
                // The recorded positions leave out the byte order mark while the message counts
                // it: after a 3-byte mark, position 40 is shown as byte 43.
                return Fail(isHeader ? kHeaderEncoding : kSegmentEncoding, EncodingError(lineNumber, start_ + *invalid));
            }
            line = View(text + pos, contentEnd - pos);
        } else {
            std::size_t contentEnd = 0;
            next = NextLine(pos, contentEnd);
            if (IsBlank(pos, contentEnd)) break;  // the blank line that ends a block
            line_.clear();
            const std::size_t bad = DecodeLine(pos, contentEnd, line_);
            if (bad != npos) return Fail(isHeader ? kHeaderEncoding : kSegmentEncoding, EncodingError(lineNumber, bad));
            // This view lasts only until the next line is decoded into line_, which is why the
            // values are copied out of it.
            line = line_;
        }
        pos = next;

        // Keys are short: a plain loop finds the colon sooner than memchr.
        std::size_t colon = 0;
        while (colon < line.size() && line[colon] != CharT(':')) ++colon;
        if (colon == line.size()) colon = View::npos;
        const ResultCode formCode = isHeader ? kHeaderLineForm : kSegmentLineForm;
        // The colon must have a key before it, so ": text" is refused just like a line without a
        // colon.
        if (colon == View::npos || colon == 0) {
            return Fail(formCode, LinePrefix(lineNumber) + u"not of the form \"key: value\"");
        }
        // Only the first colon divides the line: "note: a:b" has the key "note" and the value
        // "a:b".
        const View key = line.substr(0, colon);
        // Called only when a message is built, so a good line does not pay for decoding its key.
        const auto shownKey = [&] {
            if constexpr (sizeof(CharT) == 1) {
                std::u16string text;
                DecodeInto(key, text);
                return QuotedText(text);
            } else {
                return QuotedText(key);
            }
        };
        for (const CharT c : key) {
            if (!IsKeyCharacter(c)) {
                return Fail(formCode, LinePrefix(lineNumber) + shownKey() + u" is not a key (keys use only a-z, 0-9 and -)");
            }
        }
        // Without this test, a missing blank line after the header would let the first segment
        // pass as header keys nobody looks at.
        if (isHeader && IsSegmentKey(key)) {
            return Fail(kHeaderSegmentKey,
                        LinePrefix(lineNumber) + shownKey() + u" belongs to a segment; a blank line must end the header");
        }
        std::size_t valueStart = colon + 1;
        // Drops one blank at most, so "note:  x" keeps a leading blank in its value. "note:" gives
        // an empty value, as taking the text from the line's very end is allowed.
        if (valueStart < line.size() && line[valueStart] == CharT(' ')) ++valueStart;

        bool duplicate = false;
        Field<Value>* field = nullptr;
        for (std::size_t f = 0; f < fieldCount && field == nullptr; ++f) {
            const std::string_view known = fields[f].key;
            // Comparing the lengths first also keeps key[k] within bounds in the loop below.
            if (key.size() != known.size()) continue;
            std::size_t k = 0;
            while (k < known.size() && static_cast<char32_t>(key[k]) == static_cast<unsigned char>(known[k])) ++k;
            if (k == known.size()) field = &fields[f];
        }
        if (field != nullptr) {
            duplicate = field->seen;
            field->seen = true;
            if (!duplicate) Assign(*field->value, line.substr(valueStart));
        } else {
            if (!otherKeys) otherKeys.emplace();
            // A key outside `fields` is accepted and its value ignored, but it may still appear
            // only once in the block; emplace says whether it was new.
            duplicate = !otherKeys->emplace(key).second;
        }
        if (duplicate) {
            return Fail(isHeader ? kHeaderDuplicateKey : kSegmentDuplicateKey,
                        LinePrefix(lineNumber) + shownKey() + u" appears twice");
        }
    }
    // views_ and scratch_ outlive a call, and after the swaps scratch_ holds the caller's older
    // texts. Without the clearing, a segment with no note would show the note of an earlier one.
    for (std::size_t f = 0; f < fieldCount; ++f) {
        if (!fields[f].seen) Clear(*fields[f].value);
    }
    return kSuccess;
}

ResultCode QvrDocumentReader::GetHeader(DocumentHeader& header) {
    if (!open_) return Fail(kNotOpen, u"no document is open");
    DocumentHeader parsed;
    if (encoding_ == Encoding::kUtf8) {
        // The views point into the document's bytes and are decoded only after the whole header
        // has parsed, so a failing header costs no conversion.
        std::string_view values[5];
        Field<std::string_view> fields[] = {{"source-language", &values[0]}, {"target-language", &values[1]},
                                            {"title", &values[2]},           {"created", &values[3]},
                                            {"creator", &values[4]}};
        const ResultCode code = ParseLines<char>(headerBegin_, headerEnd_, 2, fields, std::size(fields), true);
        if (code != kSuccess) return code;
        std::u16string* targets[] = {&parsed.SourceLanguage, &parsed.TargetLanguage, &parsed.Title, &parsed.Created,
                                     &parsed.Creator};
        for (std::size_t i = 0; i < std::size(values); ++i) DecodeInto(values[i], *targets[i]);
    } else {
        Field<std::u16string> fields[] = {{"source-language", &parsed.SourceLanguage},
                                          {"target-language", &parsed.TargetLanguage},
                                          {"title", &parsed.Title},
                                          {"created", &parsed.Created},
                                          {"creator", &parsed.Creator}};
        const ResultCode code = ParseLines<char16_t>(headerBegin_, headerEnd_, 2, fields, std::size(fields), true);
        if (code != kSuccess) return code;
    }
    // The cast cannot overflow: indexing refuses a document with more blocks than std::int32_t can
    // count.
    parsed.SegmentCount = static_cast<std::int32_t>(blocks_->size());
    header = std::move(parsed);
    return Succeed();
}

bool QvrDocumentReader::HasUtf8Segments() const { return open_ && encoding_ == Encoding::kUtf8; }

// Parses block `index` of a UTF-8 document into views_.
ResultCode QvrDocumentReader::ParseSegmentUtf8(std::int32_t index) {
    // Relies on the range check of GetSegmentUtf8 and GetSegment; an index of 0 would wrap round
    // here.
    const auto i = static_cast<std::size_t>(index) - 1;
    Field<std::string_view> fields[] = {{"source", &views_.SourceText},
                                        {"target", &views_.TargetText},
                                        {"status", &views_.Status},
                                        {"note", &views_.Note}};
    const ResultCode code = ParseLines<char>(blocks_->Begin(i), UnitCount(), blocks_->Line(i), fields, std::size(fields),
                                             false);
    if (code != kSuccess) return code;
    // Asks for the line, not for text: "source:" with nothing after it passes.
    if (!fields[0].seen) return Fail(kSegmentNoSource, LinePrefix(blocks_->Line(i)) + u"no \"source\" line");
    return kSuccess;
}

ResultCode QvrDocumentReader::GetSegmentUtf8(std::int32_t index, SegmentView& view) {
    if (!open_) return Fail(kNotOpen, u"no document is open");
    if (encoding_ != Encoding::kUtf8) return Fail(kNotUtf8, u"the document is not UTF-8");
    if (index < 1 || static_cast<std::size_t>(index) > blocks_->size()) {
        return Fail(kIndexOutOfRange, u"segment " + DecimalText(index) + u" does not exist (the document has " +
                                          DecimalText(static_cast<std::int64_t>(blocks_->size())) + u")");
    }
    const ResultCode code = ParseSegmentUtf8(index);
    if (code != kSuccess) return code;
    // Copies four views, not the texts, so the caller's view is separate from views_ and later
    // calls do not change it.
    view = views_;
    return Succeed();
}

ResultCode QvrDocumentReader::GetSegment(std::int32_t index, SegmentRecord& record) {
    if (!open_) return Fail(kNotOpen, u"no document is open");
    if (index < 1 || static_cast<std::size_t>(index) > blocks_->size()) {
        return Fail(kIndexOutOfRange, u"segment " + DecimalText(index) + u" does not exist (the document has " +
                                          DecimalText(static_cast<std::int64_t>(blocks_->size())) + u")");
    }
    if (encoding_ == Encoding::kUtf8) {
        const ResultCode code = ParseSegmentUtf8(index);
        if (code != kSuccess) return code;
        // The views are known to be valid UTF-8, as ParseLines fails on a line that holds a
        // recorded invalid byte.
        DecodeInto(views_.SourceText, scratch_.SourceText);
        DecodeInto(views_.TargetText, scratch_.TargetText);
        DecodeInto(views_.Status, scratch_.Status);
        DecodeInto(views_.Note, scratch_.Note);
    } else {
        const auto i = static_cast<std::size_t>(index) - 1;
        Field<std::u16string> fields[] = {{"source", &scratch_.SourceText},
                                          {"target", &scratch_.TargetText},
                                          {"status", &scratch_.Status},
                                          {"note", &scratch_.Note}};
        const ResultCode code = ParseLines<char16_t>(blocks_->Begin(i), UnitCount(), blocks_->Line(i), fields,
                                                     std::size(fields), false);
        if (code != kSuccess) return code;
        if (!fields[0].seen) return Fail(kSegmentNoSource, LinePrefix(blocks_->Line(i)) + u"no \"source\" line");
    }
    // Swapping hands the record the new texts and keeps its old buffers for
    // the next call, so a run of GetSegment calls allocates little.
    std::swap(record.SourceText, scratch_.SourceText);
    std::swap(record.TargetText, scratch_.TargetText);
    std::swap(record.Status, scratch_.Status);
    std::swap(record.Note, scratch_.Note);
    return Succeed();
}

// UTF-8 with and without a byte order mark share one internal encoding, so start_ tells them
// apart: it is 3 only after the UTF-8 mark.
QvrEncoding QvrDocumentReader::FileEncoding() const {
    switch (encoding_) {
        case Encoding::kUtf16LE: return QvrEncoding::kUtf16LE;
        case Encoding::kUtf16BE: return QvrEncoding::kUtf16BE;
        case Encoding::kUtf8: break;
    }
    return start_ == 3 ? QvrEncoding::kUtf8WithBom : QvrEncoding::kUtf8;
}

// Includes the byte order mark and shares the reader's memory, so the span must not be used after
// the next Open or OpenBytes.
std::span<const std::uint8_t> QvrDocumentReader::FileBytes() const { return {Data(), bytes_->size()}; }

// The limit matters for a UTF-16 file with a lone last byte: 9 bytes with start_ 2 make 4 units,
// whose end would be byte 10, and the result is 9.
std::size_t QvrDocumentReader::FileOffset(std::size_t unit) const {
    const std::size_t offset = start_ + (encoding_ == Encoding::kUtf8 ? unit : 2 * unit);
    return std::min(offset, bytes_->size());
}

// Lists lines up to a blank one, `end`, or `until` lines. Unlike ParseLines it reports no fault: a
// line that does not decode or has no colon is listed with an empty key, so its bytes can still be
// located.
std::vector<QvrLine> QvrDocumentReader::LinesFrom(std::size_t begin, std::size_t end, std::size_t until) const {
    std::vector<QvrLine> lines;
    std::u16string text;
    for (std::size_t pos = begin; pos < end && lines.size() < until;) {
        std::size_t contentEnd = 0;
        const std::size_t next = NextLine(pos, contentEnd);
        if (IsBlank(pos, contentEnd)) break;
        // All three are byte offsets in the file: the line's start, the end of its content, and
        // the start of the next line, so its line end lies between the last two.
        QvrLine line{FileOffset(pos), FileOffset(contentEnd), FileOffset(next), {}};
        text.clear();
        if (DecodeLine(pos, contentEnd, text) == npos) {
            // Everything before the first colon is taken as it stands, without the check for
            // allowed key characters.
            const std::size_t colon = text.find(u':');
            if (colon != std::u16string::npos) line.key = text.substr(0, colon);
        }
        lines.push_back(std::move(line));
        pos = next;
    }
    return lines;
}

// The limit of 1 stops after the version line, whose key is empty as it holds no colon.
QvrLine QvrDocumentReader::FirstLine() const {
    if (!open_) return {};
    std::vector<QvrLine> lines = LinesFrom(0, headerBegin_, 1);
    return lines.empty() ? QvrLine{} : lines.front();
}

// Ends at headerEnd_, so the blank line after the header is not among the lines.
std::vector<QvrLine> QvrDocumentReader::HeaderLines() const {
    if (!open_) return {};
    return LinesFrom(headerBegin_, headerEnd_, npos);
}

std::vector<QvrLine> QvrDocumentReader::SegmentLines(std::int32_t index) const {
    // A wrong index or a closed document gives an empty list and leaves message_ alone, unlike
    // GetSegment.
    if (!open_ || index < 1 || static_cast<std::size_t>(index) > blocks_->size()) return {};
    return LinesFrom(blocks_->Begin(static_cast<std::size_t>(index) - 1), UnitCount(), npos);
}

ReaderFactory QvrReaderFactory() {
    // Each call makes a reader with a buffer and index of its own, so two runs share no state.
    return [] { return std::make_unique<QvrDocumentReader>(); };
}

}  // namespace morbanek
