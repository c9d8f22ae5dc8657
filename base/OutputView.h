// The view a run writes its output's lines to, as they go to the file.
#pragma once

#include <string_view>

namespace morbanek {

// Where a run (a conversion, a merge) shows the file as it writes it. The
// window's view fills a text field; the command's shows nothing.
class OutputView {
public:
    virtual ~OutputView() = default;
    // Empties the view; called once per run, after the output file is created.
    virtual void Clear() = 0;
    // Appends one line (indentation and text, without its line end); costs
    // time in proportion to the line, not to the view's text.
    virtual void AppendLine(std::u16string_view line) = 0;
    // False for a view that shows nothing, so that the lines need not be
    // made for it.
    [[nodiscard]] virtual bool ShowsLines() const { return true; }
};

// An OutputView that shows nothing, for batch work.
class NullOutputView final : public OutputView {
public:
    void Clear() override {}
    void AppendLine(std::u16string_view) override {}
    [[nodiscard]] bool ShowsLines() const override { return false; }
};

}  // namespace morbanek
