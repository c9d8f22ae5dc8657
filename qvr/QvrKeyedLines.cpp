// Finding the lines a merge edits in a segment: for a UTF-8 document by
// their bytes, which the editor does for every merged segment on the
// thread that collects the edits.
#include <algorithm>
#include <cstring>
#include <string_view>
#include <vector>

#include "base/Cores.h"
#include "base/ForkJoin.h"
#include "qvr/BlockIndex.h"
#include "qvr/QvrDocumentReader.h"

namespace morbanek {

namespace {

// Whether units [begin, end) of a line hold a byte that is not UTF-8, by
// the document's list of them, which Open made: the first one in a line is
// the one a check of that line alone finds.
bool Holds(const std::vector<std::size_t>& invalid, std::size_t begin, std::size_t end) {
    const auto at = std::lower_bound(invalid.begin(), invalid.end(), begin);
    return at != invalid.end() && *at < end;
}

}  // namespace

QvrDocumentReader::KeyedLines QvrDocumentReader::SegmentKeyedLines(std::int32_t index) const {
    KeyedLines found;
    if (!open_ || index < 1 || static_cast<std::size_t>(index) > blocks_->size()) return found;
    if (encoding_ != Encoding::kUtf8) {
        for (QvrLine& line : SegmentLines(index)) {
            if (line.key == u"source") found.source = std::move(line);
            if (line.key == u"target") found.target = std::move(line);
            if (line.key == u"status") found.status = std::move(line);
        }
        return found;
    }
    const auto i = static_cast<std::size_t>(index) - 1;
    BlockPlace end;
    found = KeyedLinesAt(BlockAt(i), end);
    // Its blank line, or the end, is where its last line ends, as
    // SegmentLines leaves it.
    BlockEndsAt(i, end);
    return found;
}

QvrDocumentReader::KeyedLines QvrDocumentReader::KeyedLinesAt(BlockPlace block, BlockPlace& end) const {
    KeyedLines found;
    const std::uint8_t* data = Data() + start_;
    std::size_t pos = block.begin;
    std::size_t lines = 0;
    // NextLine and IsBlank on the bytes themselves: the editor walks the
    // blocks of every merged segment.
    for (const std::size_t n = UnitCount(); pos < n; ++lines) {
        const void* hit = std::memchr(data + pos, '\n', n - pos);
        const std::size_t lf = hit == nullptr ? n : static_cast<std::size_t>(static_cast<const std::uint8_t*>(hit) - data);
        const std::size_t contentEnd = lf < n && lf > pos && data[lf - 1] == '\r' ? lf - 1 : lf;
        const std::size_t next = lf < n ? lf + 1 : n;
        std::size_t text = pos;
        while (text < contentEnd && (data[text] == ' ' || data[text] == '\t')) ++text;
        if (text == contentEnd) break;
        // SegmentLines' key is the text before the first colon of a line
        // that decodes; a colon is one byte, never part of a longer
        // sequence, so the bytes before it are the key's.
        const void* colon = std::memchr(data + pos, ':', contentEnd - pos);
        if (colon != nullptr) {
            const auto keyEnd = static_cast<std::size_t>(static_cast<const std::uint8_t*>(colon) - data);
            const std::string_view key(reinterpret_cast<const char*>(data + pos), keyEnd - pos);
            std::optional<QvrLine>* slot = key == "source"   ? &found.source
                                           : key == "target" ? &found.target
                                           : key == "status" ? &found.status
                                                             : nullptr;
            if (slot != nullptr && !Holds(invalidUtf8_, pos, contentEnd)) {
                // Offsets in a UTF-8 document are its units past the byte order mark.
                *slot = QvrLine{start_ + pos, start_ + contentEnd, start_ + next, std::u16string(key.begin(), key.end())};
            }
        }
        pos = next;
    }
    end = {std::min(pos, UnitCount()), block.line + lines};
    return found;
}

std::vector<QvrDocumentReader::KeyedLines> QvrDocumentReader::SegmentKeyedLinesOf(
    std::span<const std::int32_t> indexes) const {
    std::vector<KeyedLines> found(indexes.size());
    if (indexes.empty()) return found;
    if (!open_ || encoding_ != Encoding::kUtf8) {
        for (std::size_t k = 0; k < indexes.size(); ++k) found[k] = SegmentKeyedLines(indexes[k]);
        return found;
    }
    // Each thread walks its own run of the indexes from the block the
    // index keeps before its first, block to block: the reader's memory of
    // the last block is one thread's.
    constexpr std::size_t kRun = 2048;
    const std::size_t runs = (indexes.size() + kRun - 1) / kRun;
    const std::size_t threads = std::min<std::size_t>(UsableCores(), runs);
    RunPieces(threads, [&](std::size_t piece) {
        for (std::size_t run = piece; run < runs; run += threads) {
            const std::size_t first = run * kRun;
            const std::size_t last = std::min(indexes.size(), first + kRun);
            std::size_t at = static_cast<std::size_t>(indexes[first]) - 1;
            const BlockIndex::Kept kept = blocks_->Nearest(at);
            BlockPlace place{kept.begin, kept.line};
            for (std::size_t walk = kept.walk; walk > 0; --walk) WalkToNextBlock(place);
            for (std::size_t k = first; k < last; ++k) {
                const auto i = static_cast<std::size_t>(indexes[k]) - 1;
                for (; at < i; ++at) WalkToNextBlock(place);
                BlockPlace end;
                found[k] = KeyedLinesAt(place, end);
                place = PastBlankLines(end);
                ++at;
            }
        }
    });
    return found;
}

}  // namespace morbanek
