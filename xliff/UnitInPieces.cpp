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
void WriteUnitInPieces(std::int32_t index, const UnitTexts<CharT>& texts, const UnitForm& form, StagedFile& file,
                       OutputView& view, bool showLines, const std::atomic<bool>* cancel) {
    const auto look = [cancel] {
        if (cancel != nullptr && cancel->load(std::memory_order_relaxed)) throw UnitCancelled();
    };
    look();
    const UnitParts<CharT> parts = PartsOf(texts, form);
    TagScratch scratch;
    InlineIds<CharT> numbers;
    InlineIds<CharT>* ids = form.xliff12 ? &numbers : nullptr;
    // Each pass numbers the source's elements, then the target's by them.
    const auto begin = [&](bool source) {
        if (ids == nullptr) return;
        if (source) {
            ids->BeginSource(texts.source);
        } else {
            ids->BeginTarget();
        }
    };
    std::basic_string<CharT> out;
    out.reserve(kDrainAt + 64);
    // The start tag comes first, so the white space is decided before: from
    // the content as it is made, which is then dropped.
    bool preserve = false;
    for (const bool source : {true, false}) {
        WhitespaceCheck<CharT> check;
        const ContentDrain<CharT> feed = [&check, &look](std::basic_string<CharT>& piece) {
            look();
            check.Feed(piece);
            piece.clear();
        };
        out.clear();
        begin(source);
        AppendInlineTags(source ? texts.source : parts.target, out, scratch, &feed, ids);
        feed(out);
        preserve = preserve || check.Matters();
    }
    LineInPieces<CharT> line(file, view, showLines);
    const ContentDrain<CharT> write = [&line, &look](std::basic_string<CharT>& piece) {
        look();
        line.Append(piece);
        piece.clear();
    };
    std::basic_string<CharT> tag;
    AppendUnitStart(index, preserve, parts, form, tag);
    line.Append(tag);
    line.End();
    const auto element = [&](std::basic_string_view<CharT> start, std::basic_string_view<CharT> text, bool source,
                             std::string_view end) {
        line.Append(start);
        out.clear();
        begin(source);
        AppendInlineTags(text, out, scratch, &write, ids);
        write(out);
        line.Ascii(end);
        line.End();
    };
    tag.clear();
    AppendAscii(tag, "    <source>");
    element(tag, texts.source, true, "</source>");
    tag.clear();
    AppendTargetStart(parts, form, tag);
    element(tag, parts.target, false, "</target>");
    if (form.xliff12 && !texts.note.empty()) {
        tag.clear();
        AppendNoteLine(texts.note, tag);
        line.Append(tag);
        line.End();
    }
    line.Ascii("   </trans-unit>");
    line.End();
}

template void WriteUnitInPieces(std::int32_t, const UnitTexts<char>&, const UnitForm&, StagedFile&, OutputView&, bool,
                                const std::atomic<bool>*);
template void WriteUnitInPieces(std::int32_t, const UnitTexts<char16_t>&, const UnitForm&, StagedFile&, OutputView&,
                                bool, const std::atomic<bool>*);

}  // namespace morbanek
