/*
 * Turns one stretch of the file into files and units, on whichever thread calls it. MakeWrapper
 * gathers the start tags open where the stretch begins into one string. Parse puts that string
 * before the stretch's own bytes, feeds both to a fresh parser in one go and then closes whatever
 * is still open with end tags it builds itself. Collector stores what the parser hands out in the
 * Piece, so nothing reaches the real handler here.
 */
#include "xliff/SplitPiece.h"

#include <algorithm>
#include <memory>
#include <string_view>
#include <utility>

namespace morbanek::xliff_detail {

namespace {

class Collector final : public TranslatedHandler {
public:
    explicit Collector(Piece& piece) : piece_(piece) {}
    bool OnFile(const TranslatedFileInfo& file) override {
        // The count of units so far places the file among them: one found after three units gets 3
        // and goes out before units[3].
        piece_.filesAt.push_back(piece_.units.size());
        piece_.files.push_back(file);
        return true;
    }
    bool OnUnit(TranslatedUnit&& unit) override {
        piece_.units.push_back(std::move(unit));
        return true;
    }

private:
    Piece& piece_;
};

std::uint64_t LineBreaks(std::string_view bytes) {
    // As expat counts them: LF, CR LF and CR alone, each one. Counted in
    // loops without branches, which the compiler vectorises: every byte of
    // the file passes here.
    std::uint64_t lf = 0, cr = 0, crlf = 0;
    const std::size_t n = bytes.size();
    for (std::size_t i = 0; i < n; ++i) {
        lf += bytes[i] == '\n';
        cr += bytes[i] == '\r';
    }
    // Each CR LF was counted twice above, so "a\r\nb\r" gives 1 + 2 - 1 = 2. No pair straddles two
    // pieces, since cuts fall just before a '<'.
    for (std::size_t i = 0; i + 1 < n; ++i) {
        crlf += static_cast<std::uint64_t>(bytes[i] == '\r') & static_cast<std::uint64_t>(bytes[i + 1] == '\n');
    }
    return lf + cr - crlf;
}

}  // namespace

bool MakeWrapper(const SplitSource& source, Tags tags, Wrapper& out) {
    out.tags = std::move(tags);
    out.bytes.clear();
    out.at.clear();
    for (const Tag& tag : out.tags) {
        out.at.push_back(out.bytes.size());
        const std::size_t from = out.bytes.size();
        out.bytes.resize(from + tag.length);
        if (!source.read(tag.at, tag.length, out.bytes.data() + from)) return false;
        for (std::size_t i = from; i < out.bytes.size(); ++i) {
            if (out.bytes[i] == '\r' || out.bytes[i] == '\n') out.bytes[i] = ' ';
        }
    }
    return true;
}

void Parse(const SplitSource& source, const Wrapper& wrapper, Piece& piece) {
    // A Piece may come back from the pool or be parsed a second time behind another wrapper, so
    // earlier findings must go first.
    piece.files.clear();
    piece.filesAt.clear();
    piece.units.clear();
    piece.open.clear();
    piece.between = false;
    piece.notes.clear();
    piece.result = {};
    std::string& input = piece.input;
    input.assign(wrapper.bytes);
    // Offsets below w lie in the wrapper, the others in the piece.
    const std::size_t w = input.size();
    input.resize(w + static_cast<std::size_t>(piece.end - piece.begin));
    piece.readable = source.read(piece.begin, input.size() - w, input.data() + w);
    if (!piece.readable) return;
    piece.breaks = LineBreaks(std::string_view(input).substr(w));
    Collector collector(piece);
    const std::unique_ptr<PieceParser> made = source.format.parser(collector);
    PieceParser& parser = *made;
    parser.ReplayUpTo(w);
    parser.KnowInput(input);
    const bool between = parser.Feed(input, piece.last) && !piece.last && parser.BetweenUnits();
    if (between) {
        piece.between = true;
        std::string closers;
        for (const Tag& tag : parser.OpenTags()) {
            if (tag.at < w) {
                const auto j = static_cast<std::size_t>(std::find(wrapper.at.begin(), wrapper.at.end(), tag.at) -
                                                        wrapper.at.begin());
                piece.open.push_back(wrapper.tags.at(j));
            } else {
                // Back to a place in the file, which Delivery compares with the next wrapper's
                // tags: with w 40 and begin 1000, offset 55 becomes 1015.
                piece.open.push_back({piece.begin + (tag.at - w), tag.length});
            }
        }
        const Tags tags = parser.OpenTags();
        // Innermost first, as end tags must nest; the name is cut from the start tag, past its
        // '<'.
        for (auto t = tags.rbegin(); t != tags.rend(); ++t) {
            const std::string_view start = std::string_view(input).substr(static_cast<std::size_t>(t->at) + 1);
            closers += "</";
            closers += start.substr(0, start.find_first_of(" \t\r\n/>"));
            closers += '>';
        }
        (void)parser.Feed(closers, true);
    }
    piece.notes = parser.Notes();
    // No shift is needed: a failed outcome sends Delivery to the serial read, which reports its
    // own.
    piece.result = parser.Outcome(0);
}

}  // namespace morbanek::xliff_detail
