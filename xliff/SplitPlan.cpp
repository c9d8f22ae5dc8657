#include "xliff/SplitPlan.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "base/ForkJoin.h"

namespace morbanek::xliff_detail {

namespace {

// Candidates kept after each multiple of pieceBytes: enough that one of
// them stands outside a comment in any real file; a cell without one only
// makes its piece longer.
constexpr std::size_t kCandidatesPerCell = 8;
constexpr std::size_t kBlock = 1024 * 1024;
// Enough to see a unit's tag ("<trans-unit", "<unit") and the character
// after it, or "<![CDATA[".
constexpr std::size_t kLookAhead = 16;

struct ChunkMarks {
    std::vector<std::uint64_t> marks;       // every "<!" and "<?"
    std::vector<std::uint64_t> candidates;  // the unit's tag followed by white space, '>' or '/'
    bool failed = false;                    // its bytes could not be read
};

bool Delimits(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '>' || c == '/'; }

void ScanChunk(const SplitSource& source, std::uint64_t begin, std::uint64_t end, std::size_t pieceBytes,
               ChunkMarks& out) {
    const std::string_view tag = source.format.unitTag;
    const char second = tag[1];
    std::string block;
    std::uint64_t cell = UINT64_MAX;
    std::size_t inCell = 0;
    for (std::uint64_t at = begin; at < end; at += kBlock) {
        const std::uint64_t stop = std::min<std::uint64_t>(end, at + kBlock);
        const std::uint64_t readEnd = std::min<std::uint64_t>(source.size, stop + kLookAhead);
        block.resize(static_cast<std::size_t>(readEnd - at));
        if (!source.read(at, block.size(), block.data())) {
            out.failed = true;
            return;
        }
        const char* const base = block.data();
        const char* const last = base + (stop - at);
        const char* const limit = base + block.size();
        for (const char* p = base; (p = static_cast<const char*>(std::memchr(p, '<', static_cast<std::size_t>(last - p))));
             ++p) {
            if (p + 1 >= limit) break;
            const char next = p[1];
            const std::uint64_t place = at + static_cast<std::uint64_t>(p - base);
            if (next == '!' || next == '?') {
                out.marks.push_back(place);
            } else if (next == second && static_cast<std::size_t>(limit - p) > tag.size() &&
                       std::memcmp(p, tag.data(), tag.size()) == 0 && Delimits(p[tag.size()])) {
                const std::uint64_t its = place / pieceBytes;
                if (its != cell) {
                    cell = its;
                    inCell = 0;
                }
                if (inCell++ < kCandidatesPerCell) out.candidates.push_back(place);
            }
        }
    }
}

// The place just after the first `needle` at or after `from`; nullopt when
// there is none or the bytes cannot be read.
std::optional<std::uint64_t> EndOf(const SplitSource& source, std::uint64_t from, std::string_view needle) {
    std::string block;
    for (std::uint64_t at = from; at < source.size;) {
        const std::size_t n = static_cast<std::size_t>(std::min<std::uint64_t>(source.size - at, 64 * 1024));
        block.resize(n);
        if (!source.read(at, n, block.data())) return std::nullopt;
        // std::string_view::find, not memmem, which MinGW's C library lacks.
        const std::size_t found = std::string_view(block.data(), n).find(needle);
        if (found != std::string_view::npos) return at + found + needle.size();
        if (at + n == source.size) break;
        at += n - (needle.size() - 1);  // a needle may straddle two blocks
    }
    return std::nullopt;
}

}  // namespace

bool ReadsAsUtf8(std::string_view start) {
    if (start.substr(0, 3) == "\xEF\xBB\xBF") start.remove_prefix(3);
    if (start.empty()) return false;
    // UTF-16 and UTF-32 show as a byte order mark or zero bytes at the start.
    const auto first = static_cast<unsigned char>(start[0]);
    if (first == 0xFE || first == 0xFF || start.substr(0, 4).find('\0') != std::string_view::npos) return false;
    if (start.substr(0, 5) != "<?xml" || start.size() < 6 || !Delimits(start[5])) return true;
    const std::size_t close = start.find("?>");
    if (close == std::string_view::npos) return false;
    const std::string_view declaration = start.substr(0, close);
    const std::size_t name = declaration.find("encoding");
    if (name == std::string_view::npos) return true;
    std::size_t i = name + 8;
    const auto blanks = [&] {
        while (i < declaration.size() && Delimits(declaration[i]) && declaration[i] != '>' && declaration[i] != '/') ++i;
    };
    blanks();
    if (i >= declaration.size() || declaration[i] != '=') return false;
    ++i;
    blanks();
    if (i >= declaration.size() || (declaration[i] != '"' && declaration[i] != '\'')) return false;
    const char quote = declaration[i++];
    const std::size_t end = declaration.find(quote, i);
    if (end == std::string_view::npos) return false;
    std::string value(declaration.substr(i, end - i));
    for (char& c : value) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    return value == "utf-8";
}

std::optional<std::vector<std::uint64_t>> PlanCuts(const SplitSource& source, const SplitOptions& options) {
    const std::size_t pieceBytes = std::max<std::size_t>(options.pieceBytes, 1);
    const std::string_view tag = source.format.unitTag;
    if (source.size < 2 || tag.size() < 2 || tag.size() + 1 > kLookAhead || tag[0] != '<') return std::nullopt;
    std::string start(static_cast<std::size_t>(std::min<std::uint64_t>(source.size, 4096)), '\0');
    if (!source.read(0, start.size(), start.data()) || !ReadsAsUtf8(start)) return std::nullopt;

    // The scan, on every thread: chunks of whole cells, so that a cell's
    // candidates are counted in one chunk.
    const std::uint64_t cells = (source.size + pieceBytes - 1) / pieceBytes;
    const std::uint64_t chunkCells = std::max<std::uint64_t>(1, (cells + options.threads - 1) / std::max(options.threads, 1u));
    const std::size_t chunks = static_cast<std::size_t>((cells + chunkCells - 1) / chunkCells);
    std::vector<ChunkMarks> found(chunks);
    RunPieces(chunks, [&](std::size_t i) {
        const std::uint64_t begin = i * chunkCells * pieceBytes;
        ScanChunk(source, begin, std::min<std::uint64_t>(source.size, begin + chunkCells * pieceBytes), pieceBytes,
                  found[i]);
    });

    // Comments, CDATA sections and processing instructions, in order; a
    // mark inside one is part of it.
    std::vector<std::pair<std::uint64_t, std::uint64_t>> inside;
    std::uint64_t covered = 0;
    for (const ChunkMarks& chunk : found) {
        if (chunk.failed) return std::nullopt;
        for (const std::uint64_t mark : chunk.marks) {
            if (mark < covered) continue;
            char head[9] = {};
            const std::size_t n = static_cast<std::size_t>(std::min<std::uint64_t>(source.size - mark, sizeof head));
            if (!source.read(mark, n, head)) return std::nullopt;
            const std::string_view seen(head, n);
            std::optional<std::uint64_t> end;
            if (seen.substr(0, 4) == "<!--") {
                end = EndOf(source, mark + 4, "-->");
            } else if (seen == "<![CDATA[") {
                end = EndOf(source, mark + 9, "]]>");
            } else if (seen.substr(0, 2) == "<?") {
                end = EndOf(source, mark + 2, "?>");
            }
            // A document type declaration, or markup no parse can take.
            if (!end) return std::nullopt;
            inside.emplace_back(mark, *end);
            covered = *end;
        }
    }
    const auto outside = [&](std::uint64_t place) {
        const auto after = std::upper_bound(inside.begin(), inside.end(), std::make_pair(place, UINT64_MAX));
        return after == inside.begin() || std::prev(after)->second <= place;
    };

    std::vector<std::uint64_t> cuts{0};
    std::uint64_t cell = 0;
    for (const ChunkMarks& chunk : found) {
        for (const std::uint64_t candidate : chunk.candidates) {
            const std::uint64_t its = candidate / pieceBytes;
            if (its == 0 || its == cell || candidate <= cuts.back() || !outside(candidate)) continue;
            cell = its;
            cuts.push_back(candidate);
        }
    }
    if (cuts.size() < 2) return std::nullopt;
    const std::uint64_t longest = options.mostPieceBytes;
    for (std::size_t i = 0; i < cuts.size(); ++i) {
        const std::uint64_t end = i + 1 < cuts.size() ? cuts[i + 1] : source.size;
        if (end - cuts[i] > longest) return std::nullopt;
    }
    return cuts;
}

}  // namespace morbanek::xliff_detail
