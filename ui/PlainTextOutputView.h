// An output view over a QPlainTextEdit: the conversion's lines go into it,
// collected and inserted in large pieces. The window's own view
// (OutputText) replaced it, as the field laid out every line it held; it
// stays as the plain way of showing a run, which that view is tested
// against.
#pragma once

#include <QString>

#include "base/OutputView.h"

class QPlainTextEdit;

namespace morbanek {

// Fills a QPlainTextEdit with the lines of one conversion run, one line per
// text block. Lines wait in memory and go into the field in pieces of
// kFlushUnits code units or more, because inserting them one by one costs
// many times what the field needs to hold the text. Whoever runs the
// conversion calls Flush at its end, on every way out, to put the rest in.
// The field's undo history is dropped: the inserted text is not an edit.
class PlainTextOutputView final : public OutputView {
public:
    static constexpr qsizetype kFlushUnits = qsizetype{1} << 20;

    // `field` must outlive the view.
    explicit PlainTextOutputView(QPlainTextEdit& field) : field_(field) {}
    PlainTextOutputView(const PlainTextOutputView&) = delete;
    PlainTextOutputView& operator=(const PlainTextOutputView&) = delete;

    // Empties the field and drops the lines still waiting.
    void Clear() override;

    // Queues `line` after the field's text (after a line break when the
    // field or the queue holds text already); the cost follows the line,
    // apart from an occasional flush of a full piece.
    void AppendLine(std::u16string_view line) override;

    // Puts every waiting line into the field, in order; does nothing when
    // none waits.
    void Flush();

private:
    QPlainTextEdit& field_;
    QString pending_;
    bool hasLine_ = false;  // a line was appended since the last Clear
};

}  // namespace morbanek
