// The output of one conversion run: every line goes to the view and, as
// UTF-8, to the output file. It knows no format: a DocumentWriter says what
// the lines are.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "base/StagedFile.h"
#include "base/OutputView.h"
#include "reader/DocumentWriter.h"

namespace morbanek {

class LineWriter final : public LineSink {
public:
    explicit LineWriter(OutputView& view) : view_(view) {}

    // Shows `level` blanks and `text` as one line in the view, then writes
    // them to OutputFile as UTF-8, followed by CR LF. A negative level counts
    // as 0. Throws std::system_error when the file cannot be written and
    // std::length_error for a line of 2 GiB or more.
    void WriteLine(std::int32_t level, std::u16string_view text) override;

    StagedFile OutputFile;

private:
    OutputView& view_;
    std::u16string line_;
    std::vector<std::uint8_t> bytes_;  // the line being written; kept only to spare allocations
};

}  // namespace morbanek
