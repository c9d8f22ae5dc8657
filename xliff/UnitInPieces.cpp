#include "xliff/UnitInPieces.h"

#include <string>
#include <vector>

#include "xliff/Escaping.h"
#include "xliff/InlineTags.h"
#include "reader/DocumentWriter.h"
#include "xliff/WhitespaceRule.h"
#include "text/Unicode.h"

namespace morbanek {

namespace {

// One line at a time, in pieces: to the file as UTF-8 at once, to the view
// (which holds every line anyway) whole.
template <class CharT>
class LineInPieces {
public:
    LineInPieces(StagedFile& file, OutputView& view, bool showLines) : file_(file), view_(view), showLines_(showLines) {}

    void Append(std::basic_string_view<CharT> piece) {
        bytes_.clear();
        if constexpr (sizeof(CharT) == 1) {
            bytes_.assign(piece.begin(), piece.end());
        } else {
            ForEachUtf8Byte(piece, [this](std::uint8_t b) { bytes_.push_back(static_cast<char>(b)); });
        }
        length_ += bytes_.size();
        CheckLineLength(length_ + 2);
        file_.Write(reinterpret_cast<const std::uint8_t*>(bytes_.data()), bytes_.size());
        if (showLines_) {
            (void)AppendUtf16FromUtf8(reinterpret_cast<const std::uint8_t*>(bytes_.data()), bytes_.size(), viewLine_);
        }
    }
    void Ascii(std::string_view ascii) {
        std::basic_string<CharT> piece;
        AppendAscii(piece, ascii);
        Append(piece);
    }
    void End() {
        static constexpr std::uint8_t kLineEnd[] = {'\r', '\n'};
        file_.Write(kLineEnd, 2);
        if (showLines_) view_.AppendLine(viewLine_);
        viewLine_.clear();
        length_ = 0;
    }

private:
    StagedFile& file_;
    OutputView& view_;
    const bool showLines_;
    std::string bytes_;
    std::u16string viewLine_;
    std::size_t length_ = 0;
};

}  // namespace

template <class CharT>
void WriteUnitInPieces(std::int32_t index, std::basic_string_view<CharT> source, std::basic_string_view<CharT> target,
                       StagedFile& file, OutputView& view, bool showLines, const std::atomic<bool>* cancel) {
    const auto look = [cancel] {
        if (cancel != nullptr && cancel->load(std::memory_order_relaxed)) throw UnitCancelled();
    };
    look();
    TagScratch scratch;
    std::basic_string<CharT> out;
    out.reserve(kDrainAt + 64);
    // The start tag comes first, so the white space is decided before: from
    // the content as it is made, which is then dropped.
    bool preserve = false;
    for (const std::basic_string_view<CharT> text : {source, target}) {
        WhitespaceCheck<CharT> check;
        const ContentDrain<CharT> feed = [&check, &look](std::basic_string<CharT>& piece) {
            look();
            check.Feed(piece);
            piece.clear();
        };
        out.clear();
        AppendInlineTags(text, out, scratch, &feed);
        feed(out);
        preserve = preserve || check.Matters();
    }
    LineInPieces<CharT> line(file, view, showLines);
    const ContentDrain<CharT> write = [&line, &look](std::basic_string<CharT>& piece) {
        look();
        line.Append(piece);
        piece.clear();
    };
    line.Ascii("   <trans-unit id=\"" + std::to_string(index) + (preserve ? "\" xml:space=\"preserve\">" : "\">"));
    line.End();
    const auto element = [&](std::string_view start, std::basic_string_view<CharT> text, std::string_view end) {
        line.Ascii(start);
        out.clear();
        AppendInlineTags(text, out, scratch, &write);
        write(out);
        line.Ascii(end);
        line.End();
    };
    element("    <source>", source, "</source>");
    element("    <target>", target, "</target>");
    line.Ascii("   </trans-unit>");
    line.End();
}

template void WriteUnitInPieces(std::int32_t, std::string_view, std::string_view, StagedFile&, OutputView&, bool,
                                const std::atomic<bool>*);
template void WriteUnitInPieces(std::int32_t, std::u16string_view, std::u16string_view, StagedFile&, OutputView&, bool,
                                const std::atomic<bool>*);

}  // namespace morbanek
