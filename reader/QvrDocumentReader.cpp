#include "reader/QvrDocumentReader.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <algorithm>
#include <limits>
#include <new>
#include <string_view>
#include <unordered_set>
#include <utility>

#include "text/MessageText.h"
#include "text/Unicode.h"

namespace morbanek {

namespace {

constexpr std::size_t npos = std::u16string::npos;
constexpr char16_t kPhantomUnit = 0xFFFF;  // stands for a lone byte at the end of a UTF-16 file

std::u16string LinePrefix(std::size_t line) { return u"line " + DecimalText(static_cast<std::int64_t>(line)) + u": "; }

bool IsSegmentKey(std::u16string_view key) {
    return key == u"source" || key == u"target" || key == u"status" || key == u"note";
}

bool IsKeyCharacter(char16_t c) { return (c >= u'a' && c <= u'z') || (c >= u'0' && c <= u'9') || c == u'-'; }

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

struct QvrDocumentReader::Field {
    std::u16string_view key;
    std::u16string* value;
    bool seen = false;
};

ResultCode QvrDocumentReader::Fail(ResultCode code, std::u16string message) {
    message_ = std::move(message);
    return code;
}

ResultCode QvrDocumentReader::Succeed() {
    message_.clear();
    return kSuccess;
}

ResultCode QvrDocumentReader::Open(const std::u16string& path) {
    open_ = false;
    bytes_.clear();
    blocks_.clear();
    const std::string name = SystemPath(path);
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
    if (::fstat(fd.get(), &st) != 0) return failure(errno);
    if (S_ISDIR(st.st_mode)) return failure(EISDIR);
    if (!S_ISREG(st.st_mode)) return Fail(kCannotOpen, u"cannot open " + QuotedPath(path) + u": not a regular file");
    std::vector<std::uint8_t> bytes;
    std::size_t used = 0;
    try {
        bytes.resize(static_cast<std::size_t>(st.st_size) + 1);  // one spare byte shows a file that grew
        for (;;) {
            if (used == bytes.size()) bytes.resize(bytes.size() * 2);
            const ssize_t got = ::read(fd.get(), bytes.data() + used, bytes.size() - used);
            if (got < 0) {
                if (errno == EINTR) continue;
                return failure(errno);
            }
            if (got == 0) break;
            used += static_cast<std::size_t>(got);
        }
    } catch (const std::bad_alloc&) {
        bytes = {};
        return Fail(kOutOfMemory, u"not enough memory to read " + QuotedPath(path) + u" (" +
                                      SizeText(std::max<std::uint64_t>(used, static_cast<std::uint64_t>(st.st_size))) + u")");
    }
    bytes.resize(used);
    return OpenBytes(std::move(bytes));
}

ResultCode QvrDocumentReader::OpenBytes(std::vector<std::uint8_t> bytes) {
    open_ = false;
    blocks_.clear();
    bytes_ = std::move(bytes);
    const std::size_t size = bytes_.size();
    start_ = 0;
    encoding_ = Encoding::kUtf8;
    if (size >= 3 && bytes_[0] == 0xEF && bytes_[1] == 0xBB && bytes_[2] == 0xBF) {
        start_ = 3;
    } else if (size >= 2 && bytes_[0] == 0xFF && bytes_[1] == 0xFE) {
        start_ = 2;
        encoding_ = Encoding::kUtf16LE;
    } else if (size >= 2 && bytes_[0] == 0xFE && bytes_[1] == 0xFF) {
        start_ = 2;
        encoding_ = Encoding::kUtf16BE;
    }
    oddByte_ = encoding_ != Encoding::kUtf8 && (size - start_) % 2 != 0;
    const ResultCode code = Index();
    open_ = code == kSuccess;
    if (!open_) blocks_.clear();
    return code;
}

std::size_t QvrDocumentReader::UnitCount() const {
    const std::size_t bytes = bytes_.size() - start_;
    return encoding_ == Encoding::kUtf8 ? bytes : (bytes + 1) / 2;
}

char16_t QvrDocumentReader::UnitAt(std::size_t i) const {
    switch (encoding_) {
        case Encoding::kUtf8:
            return bytes_[start_ + i];
        case Encoding::kUtf16LE:
        case Encoding::kUtf16BE: {
            const std::size_t at = start_ + 2 * i;
            if (at + 1 >= bytes_.size()) return kPhantomUnit;
            const unsigned first = bytes_[at], second = bytes_[at + 1];
            return static_cast<char16_t>(encoding_ == Encoding::kUtf16LE ? first | (second << 8)
                                                                          : (first << 8) | second);
        }
    }
    return kPhantomUnit;
}

std::size_t QvrDocumentReader::NextLine(std::size_t pos, std::size_t& contentEnd) const {
    const std::size_t n = UnitCount();
    const std::size_t lf = LineEnd(pos);
    contentEnd = lf;
    if (lf < n && lf > pos && UnitAt(lf - 1) == u'\r') --contentEnd;
    return lf < n ? lf + 1 : n;
}

std::size_t QvrDocumentReader::LineEnd(std::size_t from) const {
    const std::size_t n = UnitCount();
    if (encoding_ == Encoding::kUtf8) {
        // An empty vector may own no storage at all, and memchr must not be
        // handed its null pointer even for zero bytes.
        if (from >= n) return n;
        const void* hit = std::memchr(bytes_.data() + start_ + from, '\n', n - from);
        return hit == nullptr ? n : static_cast<const std::uint8_t*>(hit) - (bytes_.data() + start_);
    }
    while (from < n && UnitAt(from) != u'\n') ++from;
    return from;
}

bool QvrDocumentReader::IsBlank(std::size_t begin, std::size_t end) const {
    for (std::size_t i = begin; i < end; ++i) {
        const char16_t c = UnitAt(i);
        if (c != u' ' && c != u'\t') return false;
    }
    return true;
}

std::size_t QvrDocumentReader::DecodeLine(std::size_t begin, std::size_t end, std::u16string& out) const {
    if (encoding_ == Encoding::kUtf8) {
        const std::size_t bad = AppendUtf16FromUtf8(bytes_.data() + start_ + begin, end - begin, out);
        return bad == npos ? npos : start_ + begin + bad;
    }
    out.reserve(out.size() + (end - begin));
    const auto complete = [this](std::size_t i) { return start_ + 2 * i + 1 < bytes_.size(); };
    for (std::size_t i = begin; i < end; ++i) {
        if (!complete(i)) return start_ + 2 * i;
        const char16_t c = UnitAt(i);
        if (IsHighSurrogate(c) || IsLowSurrogate(c)) {
            // Only a high surrogate followed by a low one is a character.
            if (!IsHighSurrogate(c) || i + 1 >= end || !complete(i + 1) || !IsLowSurrogate(UnitAt(i + 1))) {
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

std::u16string QvrDocumentReader::EncodingError(std::size_t line, std::size_t badByte) const {
    const char16_t* name = encoding_ == Encoding::kUtf8 ? u"UTF-8" : u"UTF-16";
    return LinePrefix(line) + u"not valid " + name + u" at byte " + DecimalText(static_cast<std::int64_t>(badByte));
}

ResultCode QvrDocumentReader::Index() {
    const std::size_t n = UnitCount();
    std::size_t lineNumber = 1;
    std::size_t pos = 0;
    std::size_t contentEnd = 0;
    std::size_t next = NextLine(pos, contentEnd);
    line_.clear();
    const std::size_t bad = DecodeLine(pos, contentEnd, line_);
    const std::u16string_view first = line_;
    const bool namesVersion = first.substr(0, 4) == u"QVR ";
    // A file whose lines end in CR alone is one long first line; saying so
    // beats quoting its whole header as a version.
    if (namesVersion && first.find(u'\r') != std::u16string_view::npos) {
        return Fail(kCrLineEnds, u"line ends are CR only; QVR lines end with LF");
    }
    if (bad != npos) {
        if (!namesVersion) return Fail(kNotQvr, u"not a QVR document (its first line must be \"QVR 1\")");
        return Fail(kHeaderEncoding, EncodingError(1, bad));
    }
    if (first != u"QVR 1") {
        if (namesVersion) return Fail(kUnsupportedVersion, u"unsupported QVR version " + QuotedText(first.substr(4)));
        return Fail(kNotQvr, u"not a QVR document (its first line must be \"QVR 1\")");
    }

    header_ = Span{next, next, 2};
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
                header_.end = next;
            }
        } else if (blank) {
            inBlock = false;
        } else {
            if (!inBlock) {
                if (blocks_.size() == static_cast<std::size_t>(std::numeric_limits<std::int32_t>::max())) {
                    return Fail(kTooManySegments, u"the document has more segments than can be counted");
                }
                blocks_.push_back(Span{pos, next, lineNumber});
                inBlock = true;
            }
            blocks_.back().end = next;
        }
        pos = next;
        ++lineNumber;
    }
    return Succeed();
}

ResultCode QvrDocumentReader::ParseLines(const Span& span, Field* fields, std::size_t fieldCount,
                                         bool isHeader) {
    std::unordered_set<std::u16string> otherKeys;  // stays empty, without allocating, in the usual case
    std::size_t lineNumber = span.firstLine;
    for (std::size_t pos = span.begin; pos < span.end; ++lineNumber) {
        std::size_t contentEnd = 0;
        const std::size_t next = NextLine(pos, contentEnd);
        line_.clear();
        const std::size_t bad = DecodeLine(pos, contentEnd, line_);
        pos = next;
        if (bad != npos) return Fail(isHeader ? kHeaderEncoding : kSegmentEncoding, EncodingError(lineNumber, bad));

        const std::u16string_view line = line_;
        const std::size_t colon = line.find(u':');
        const ResultCode formCode = isHeader ? kHeaderLineForm : kSegmentLineForm;
        if (colon == npos || colon == 0) {
            return Fail(formCode, LinePrefix(lineNumber) + u"not of the form \"key: value\"");
        }
        const std::u16string_view key = line.substr(0, colon);
        for (const char16_t c : key) {
            if (!IsKeyCharacter(c)) {
                return Fail(formCode, LinePrefix(lineNumber) + QuotedText(key) +
                                          u" is not a key (keys use only a-z, 0-9 and -)");
            }
        }
        if (isHeader && IsSegmentKey(key)) {
            return Fail(kHeaderSegmentKey, LinePrefix(lineNumber) + QuotedText(key) +
                                               u" belongs to a segment; a blank line must end the header");
        }
        std::size_t valueStart = colon + 1;
        if (valueStart < line.size() && line[valueStart] == u' ') ++valueStart;

        bool duplicate = false;
        Field* field = nullptr;
        for (std::size_t f = 0; f < fieldCount; ++f) {
            if (fields[f].key == key) field = &fields[f];
        }
        if (field != nullptr) {
            duplicate = field->seen;
            field->seen = true;
            if (!duplicate) field->value->assign(line.substr(valueStart));
        } else {
            duplicate = !otherKeys.emplace(key).second;
        }
        if (duplicate) {
            return Fail(isHeader ? kHeaderDuplicateKey : kSegmentDuplicateKey,
                        LinePrefix(lineNumber) + QuotedText(key) + u" appears twice");
        }
    }
    for (std::size_t f = 0; f < fieldCount; ++f) {
        if (!fields[f].seen) fields[f].value->clear();
    }
    return kSuccess;
}

ResultCode QvrDocumentReader::GetHeader(DocumentHeader& header) {
    if (!open_) return Fail(kNotOpen, u"no document is open");
    DocumentHeader parsed;
    Field fields[] = {
        {u"source-language", &parsed.SourceLanguage}, {u"target-language", &parsed.TargetLanguage},
        {u"title", &parsed.Title},                     {u"created", &parsed.Created},
        {u"creator", &parsed.Creator},
    };
    const ResultCode code = ParseLines(header_, fields, std::size(fields), true);
    if (code != kSuccess) return code;
    parsed.SegmentCount = static_cast<std::int32_t>(blocks_.size());
    header = std::move(parsed);
    return Succeed();
}

ResultCode QvrDocumentReader::GetSegment(std::int32_t index, SegmentRecord& record) {
    if (!open_) return Fail(kNotOpen, u"no document is open");
    if (index < 1 || static_cast<std::size_t>(index) > blocks_.size()) {
        return Fail(kIndexOutOfRange, u"segment " + DecimalText(index) + u" does not exist (the document has " +
                                          DecimalText(static_cast<std::int64_t>(blocks_.size())) + u")");
    }
    Field fields[] = {
        {u"source", &scratch_.SourceText},
        {u"target", &scratch_.TargetText},
        {u"status", &scratch_.Status},
        {u"note", &scratch_.Note},
    };
    const Span& block = blocks_[static_cast<std::size_t>(index) - 1];
    const ResultCode code = ParseLines(block, fields, std::size(fields), false);
    if (code != kSuccess) return code;
    if (!fields[0].seen) {
        return Fail(kSegmentNoSource, LinePrefix(block.firstLine) + u"no \"source\" line");
    }
    // Swapping hands the record the new texts and keeps its old buffers for
    // the next call, so a run of GetSegment calls allocates little.
    std::swap(record.SourceText, scratch_.SourceText);
    std::swap(record.TargetText, scratch_.TargetText);
    std::swap(record.Status, scratch_.Status);
    std::swap(record.Note, scratch_.Note);
    return Succeed();
}

QvrEncoding QvrDocumentReader::FileEncoding() const {
    switch (encoding_) {
        case Encoding::kUtf16LE: return QvrEncoding::kUtf16LE;
        case Encoding::kUtf16BE: return QvrEncoding::kUtf16BE;
        case Encoding::kUtf8: break;
    }
    return start_ == 3 ? QvrEncoding::kUtf8WithBom : QvrEncoding::kUtf8;
}

std::size_t QvrDocumentReader::FileOffset(std::size_t unit) const {
    const std::size_t offset = start_ + (encoding_ == Encoding::kUtf8 ? unit : 2 * unit);
    return std::min(offset, bytes_.size());
}

std::vector<QvrLine> QvrDocumentReader::LinesOf(const Span& span) const {
    std::vector<QvrLine> lines;
    std::u16string text;
    for (std::size_t pos = span.begin; pos < span.end;) {
        std::size_t contentEnd = 0;
        const std::size_t next = NextLine(pos, contentEnd);
        QvrLine line{FileOffset(pos), FileOffset(contentEnd), FileOffset(next), {}};
        text.clear();
        if (DecodeLine(pos, contentEnd, text) == npos) {
            const std::size_t colon = text.find(u':');
            if (colon != std::u16string::npos) line.key = text.substr(0, colon);
        }
        lines.push_back(std::move(line));
        pos = next;
    }
    return lines;
}

QvrLine QvrDocumentReader::FirstLine() const {
    if (!open_) return {};
    std::vector<QvrLine> lines = LinesOf(Span{0, header_.begin, 1});
    return lines.empty() ? QvrLine{} : lines.front();
}

std::vector<QvrLine> QvrDocumentReader::HeaderLines() const {
    if (!open_) return {};
    return LinesOf(header_);
}

std::vector<QvrLine> QvrDocumentReader::SegmentLines(std::int32_t index) const {
    if (!open_ || index < 1 || static_cast<std::size_t>(index) > blocks_.size()) return {};
    return LinesOf(blocks_[static_cast<std::size_t>(index) - 1]);
}

ReaderFactory QvrReaderFactory() {
    return [] { return std::make_unique<QvrDocumentReader>(); };
}

}  // namespace morbanek
