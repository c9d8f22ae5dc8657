#include "ui/PlainTextOutputView.h"

#include <QPlainTextEdit>
#include <QStringView>
#include <QTextCursor>
#include <QTextDocument>

namespace morbanek {

void PlainTextOutputView::Clear() {
    pending_.clear();
    hasLine_ = false;
    field_.clear();
}

void PlainTextOutputView::AppendLine(std::u16string_view line) {
    // The separator goes before a line, not after it, so that the field
    // does not end in an empty line that the file does not have.
    if (hasLine_ || !field_.document()->isEmpty()) pending_ += QChar(u'\n');
    hasLine_ = true;
    pending_ += QStringView(line.data(), static_cast<qsizetype>(line.size()));
    if (pending_.size() >= kFlushUnits) Flush();
}

void PlainTextOutputView::Flush() {
    if (pending_.isEmpty()) return;
    QTextDocument& document = *field_.document();
    if (document.isEmpty()) {
        // The fast path for the first piece; it also drops the undo history.
        field_.setPlainText(pending_);
    } else {
        const bool undo = document.isUndoRedoEnabled();
        document.setUndoRedoEnabled(false);
        QTextCursor cursor(&document);
        cursor.movePosition(QTextCursor::End);
        cursor.insertText(pending_);
        document.setUndoRedoEnabled(undo);
    }
    pending_.clear();
}

}  // namespace morbanek
