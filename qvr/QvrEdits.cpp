/*
 * Collects line replacements and insertions as byte edits over an open document and merges them
 * with its untouched bytes in one pass. Texts are first encoded as the document is, so an edit is
 * just an offset, a count of bytes to drop and the bytes to put there. Nothing is written until
 * WriteTo, which orders the edits by offset and copies the stretches between them straight from
 * the reader's bytes. The same output also feeds a splitter that cuts it back into decoded lines
 * when the view shows them.
 */
#include "qvr/QvrEdits.h"

#include <algorithm>
#include <utility>

#include "text/Unicode.h"

namespace morbanek {

namespace {

bool IsUtf16(QvrEncoding encoding) { return encoding == QvrEncoding::kUtf16LE || encoding == QvrEncoding::kUtf16BE; }

// Splits the bytes of a document, fed in pieces, into lines for a view:
// without the byte order mark and line ends, decoded (bytes that are not
// valid as U+FFFD, as the view cannot show them otherwise).
class LineSplitter {
public:
    LineSplitter(QvrEncoding encoding, OutputView& view) : encoding_(encoding), view_(view) {}

    void Feed(const std::uint8_t* data, std::size_t size) {
        pending_.append(reinterpret_cast<const char*>(data), size);
        const std::size_t unit = IsUtf16(encoding_) ? 2 : 1;
        std::size_t start = 0;
        // Steps by whole units from a line's start, so a UTF-16 line feed is not mistaken across
        // two characters; a unit cut by the end of a piece waits in pending_ for the next Feed.
        for (std::size_t i = 0; i + unit <= pending_.size(); i += unit) {
            if (IsLineFeed(i)) {
                Emit(std::string_view(pending_).substr(start, i - start));
                start = i + unit;
            }
        }
        pending_.erase(0, start);
    }

    // Shows a last line that has no line end. After a final line feed pending_ is empty, so no
    // extra blank line appears.
    void Finish() {
        if (!pending_.empty()) Emit(pending_);
        pending_.clear();
    }

private:
    [[nodiscard]] bool IsLineFeed(std::size_t i) const {
        switch (encoding_) {
            case QvrEncoding::kUtf16LE: return pending_[i] == '\n' && pending_[i + 1] == '\0';
            case QvrEncoding::kUtf16BE: return pending_[i] == '\0' && pending_[i + 1] == '\n';
            default: return pending_[i] == '\n';
        }
    }

    void Emit(std::string_view bytes) {
        if (first_) {
            first_ = false;
            const std::string_view mark = encoding_ == QvrEncoding::kUtf8WithBom ? "\xEF\xBB\xBF"
                                          : encoding_ == QvrEncoding::kUtf16LE   ? "\xFF\xFE"
                                          : encoding_ == QvrEncoding::kUtf16BE   ? "\xFE\xFF"
                                                                                 : "";
            if (bytes.substr(0, mark.size()) == mark) bytes.remove_prefix(mark.size());
        }
        std::u16string text;
        if (IsUtf16(encoding_)) {
            const bool little = encoding_ == QvrEncoding::kUtf16LE;
            for (std::size_t i = 0; i + 1 < bytes.size(); i += 2) {
                const auto a = static_cast<std::uint8_t>(bytes[i]), b = static_cast<std::uint8_t>(bytes[i + 1]);
                // The bytes 41 00 give 0x0041 in little endian and 0x4100 in big endian.
                text.push_back(static_cast<char16_t>(little ? a | (b << 8) : (a << 8) | b));
            }
        } else {
            text = FromUtf8Lossy(bytes);
        }
        // Feed cut the line at its LF, so the CR of a CR LF is still here.
        if (!text.empty() && text.back() == u'\r') text.pop_back();
        view_.AppendLine(text);
    }

    QvrEncoding encoding_;
    OutputView& view_;
    std::string pending_;
    bool first_ = true;
};

}  // namespace

QvrEdits::QvrEdits(const QvrDocumentReader& document)
    : document_(document), encoding_(document.FileEncoding()) {
    const QvrLine first = document.FirstLine();
    const std::span<const std::uint8_t> bytes = document.FileBytes();
    // A first line with a line end lends its exact bytes, already in the document's encoding; one
    // that runs to the end of the file has none to lend.
    if (first.end > first.contentEnd) {
        lineEnd_.assign(bytes.begin() + static_cast<std::ptrdiff_t>(first.contentEnd),
                        bytes.begin() + static_cast<std::ptrdiff_t>(first.end));
    } else {
        lineEnd_ = EncodedAs(encoding_, u"\n");
    }
}

std::string EncodedAs(QvrEncoding encoding, std::u16string_view text) {
    if (!IsUtf16(encoding)) return ToUtf8(text);
    std::string out;
    out.reserve(2 * text.size());
    const bool little = encoding == QvrEncoding::kUtf16LE;
    for (const char16_t c : text) {
        const auto high = static_cast<char>(c >> 8), low = static_cast<char>(c & 0xFF);
        out.push_back(little ? low : high);
        out.push_back(little ? high : low);
    }
    return out;
}

void QvrEdits::ReplaceLine(const QvrLine& line, std::u16string_view text) {
    ReplaceLineEncoded(line, EncodedAs(encoding_, text));
}

// Only the text is dropped, up to contentEnd. A line may be replaced once at most, since WriteTo
// needs removed ranges that do not overlap.
void QvrEdits::ReplaceLineEncoded(const QvrLine& line, std::string text) {
    edits_.push_back(Edit{line.begin, line.contentEnd - line.begin, std::move(text), edits_.size()});
}

void QvrEdits::InsertLineAfter(const QvrLine& line, std::u16string_view text) {
    InsertLineAfterEncoded(line, EncodedAs(encoding_, text));
}

// With "a" CR LF at offset 0, adding "b" puts "b" CR LF at offset 3. If "a" ends the file instead,
// the line end goes in front of "b" at offset 1.
void QvrEdits::InsertLineAfterEncoded(const QvrLine& line, std::string text) {
    const std::span<const std::uint8_t> bytes = document_.FileBytes();
    std::string added;
    if (line.end > line.contentEnd) {
        added = std::move(text);
        added.append(bytes.begin() + static_cast<std::ptrdiff_t>(line.contentEnd),
                     bytes.begin() + static_cast<std::ptrdiff_t>(line.end));
    } else {
        added = lineEnd_ + text;
    }
    edits_.push_back(Edit{line.end, 0, std::move(added), edits_.size()});
}

bool QvrEdits::WriteTo(StagedFile& file, OutputView& view, const WriteProgress& progress) const {
    std::vector<const Edit*> ordered;
    ordered.reserve(edits_.size());
    for (const Edit& edit : edits_) ordered.push_back(&edit);
    // At one offset, added lines come before a replaced line that starts
    // there: they belong after the line that ends there.
    const auto before = [](const Edit* a, const Edit* b) {
        if (a->at != b->at) return a->at < b->at;
        // A line added at offset 10 precedes a replacement of bytes 10 to 15; the other way round,
        // the copying below would have to go back from 15 to 10. Lines added at one offset compare
        // equal, so the sort must be stable to keep their order.
        return (a->remove > 0) < (b->remove > 0);
    };
    // A merge edits the segments in the document's order: the edits come
    // sorted already, which a look tells at a fraction of a sort's cost,
    // and a stable sort would leave them as they are.
    if (!std::is_sorted(ordered.begin(), ordered.end(), before)) std::stable_sort(ordered.begin(), ordered.end(), before);
    const std::span<const std::uint8_t> bytes = document_.FileBytes();
    std::size_t total = bytes.size();
    for (const Edit& edit : edits_) total = total - edit.remove + edit.bytes.size();
    LineSplitter lines(encoding_, view);
    const bool shown = view.ShowsLines();
    // The untouched stretches between edits can be the whole document; in
    // pieces, so that a stop takes effect soon.
    constexpr std::size_t kPiece = std::size_t{1} << 20;
    std::size_t written = 0;
    std::size_t nextReport = kPiece;
    bool going = true;
    // Once progress has returned false, this does nothing, so the loop over the edits runs out
    // without writing more.
    const auto put = [&](const std::uint8_t* data, std::size_t size) {
        while (going && size > 0) {
            const std::size_t n = std::min(size, kPiece);
            file.Write(data, n);
            if (shown) lines.Feed(data, n);
            data += n;
            size -= n;
            written += n;
            // The report at the full size is left to the end of WriteTo, so it comes once: 2.5 MiB
            // without edits report at 1 MiB, 2 MiB and the end.
            if (progress && written >= nextReport && written < total) {
                nextReport = written + kPiece;
                going = progress(written, total);
            }
        }
    };
    // The document's bytes before this offset have been copied or dropped.
    std::size_t at = 0;
    for (const Edit* edit : ordered) {
        put(bytes.data() + at, edit->at - at);
        put(reinterpret_cast<const std::uint8_t*>(edit->bytes.data()), edit->bytes.size());
        at = edit->at + edit->remove;
    }
    put(bytes.data() + at, bytes.size() - at);
    if (!going) return false;
    if (shown) lines.Finish();
    // A false from this last report is returned too, though every byte has been written by then.
    return !progress || progress(written, total);
}

}  // namespace morbanek
