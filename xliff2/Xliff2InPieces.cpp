// Xliff2Writer::WriteUnitInPieces: a unit too large to hold whole, written
// straight to the file by the lines AppendUnit makes.
#include "xliff2/Xliff2Writer.h"

#include <string>

#include "text/Unicode.h"
#include "xliff/InlineTags.h"
#include "xliff/LineInPieces.h"
#include "xliff/WhitespaceRule.h"
#include "xliff2/Xliff2Unit.h"

namespace morbanek::xliff2 {

namespace {

// WriteUnitLines' Out for a unit written in pieces, each line by
// LineInPieces; `look` is called before each piece, to cancel.
template <class CharT, class Look>
class PiecesOut {
public:
    PiecesOut(const CodePlan<CharT>& plan, StagedFile& file, OutputView& view, bool showLines, const Look& look)
        : plan_(plan), pieces_(file, view, showLines), look_(look),
          drain_([this](std::basic_string<CharT>& piece) {
              look_();
              pieces_.Append(piece);
              piece.clear();
          }) {}

    std::basic_string<CharT>& Line() { return line_; }
    [[nodiscard]] const ContentDrain<CharT>* Drain() const { return &drain_; }
    void Content(int which, std::basic_string_view<CharT> text, std::basic_string<CharT>& line) {
        AppendCodes(text, which, plan_, line, &drain_);
    }
    void EndLine() {
        look_();
        pieces_.Append(line_);
        line_.clear();
        pieces_.End();
    }

private:
    const CodePlan<CharT>& plan_;
    LineInPieces<CharT> pieces_;
    const Look& look_;
    const ContentDrain<CharT> drain_;
    std::basic_string<CharT> line_;
};

template <class CharT>
void WriteInPieces(std::int32_t index, const UnitTexts<CharT>& texts, StagedFile& file, OutputView& view,
                   bool showLines, const std::atomic<bool>* cancel) {
    const auto look = [cancel] {
        if (cancel != nullptr && cancel->load(std::memory_order_relaxed)) throw UnitCancelled();
    };
    look();
    CodePlan<CharT> plan;
    plan.Make(texts.source, texts.target);
    // The start tag comes first, so the white space is decided before: from
    // the content as it is made, which is then dropped.
    bool preserve = false;
    std::basic_string<CharT> out;
    for (const int which : {CodePlan<CharT>::kSource, CodePlan<CharT>::kTarget}) {
        WhitespaceCheck<CharT> check;
        const ContentDrain<CharT> feed = [&check, &look](std::basic_string<CharT>& piece) {
            look();
            check.Feed(piece);
            piece.clear();
        };
        out.clear();
        AppendCodes(which == CodePlan<CharT>::kSource ? texts.source : texts.target, which, plan, out, &feed);
        feed(out);
        preserve = preserve || check.Matters();
    }
    PiecesOut<CharT, decltype(look)> pieces(plan, file, view, showLines, look);
    WriteUnitLines(index, texts, plan, preserve, pieces);
}

}  // namespace

void Xliff2Writer::WriteUnitInPieces(std::int32_t index, const UnitTexts<char>& texts, StagedFile& file,
                                     OutputView& view, bool showLines, const std::atomic<bool>* cancel) const {
    WriteInPieces(index, texts, file, view, showLines, cancel);
}

void Xliff2Writer::WriteUnitInPieces(std::int32_t index, const UnitTexts<char16_t>& texts, StagedFile& file,
                                     OutputView& view, bool showLines, const std::atomic<bool>* cancel) const {
    WriteInPieces(index, texts, file, view, showLines, cancel);
}

}  // namespace morbanek::xliff2
