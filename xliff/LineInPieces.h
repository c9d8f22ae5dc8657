// One output line written in pieces, for a unit too large to hold whole:
// each piece goes to the file as UTF-8 at once, and to the view (which
// holds every line anyway) as a whole line at its end. The XLIFF 1.x and
// XLIFF 2 writers' units in pieces share it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "base/OutputView.h"
#include "base/StagedFile.h"
#include "reader/DocumentWriter.h"
#include "text/Unicode.h"
#include "xliff/Escaping.h"

namespace morbanek {

// Not shared between threads; `file` and `view` outlive it.
template <class CharT>
class LineInPieces {
public:
    LineInPieces(StagedFile& file, OutputView& view, bool showLines) : file_(file), view_(view), showLines_(showLines) {}

    // Writes `piece` (valid UTF-8 or UTF-16) of the line. Throws
    // std::length_error once the line would reach 2 GiB (CheckLineLength),
    // and what writing the file throws.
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
    // Ends the line: CR LF to the file, the whole line to the view.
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

}  // namespace morbanek
