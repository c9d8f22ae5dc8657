// The view's mouse: clicks that place the cursor and select a word or a
// line, the selection the mouse gives the desktop, the context menu.
#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QGuiApplication>
#include <QMenu>
#include <QMouseEvent>

#include "ui/OutputText.h"

namespace morbanek {

void OutputText::mousePressEvent(QMouseEvent* event) {
    const TextPos at = positionAt(event->position().toPoint());
    // Qt reports a third click as a plain press. It is told apart by the timer that the double
    // click started and by being close to where that was.
    if (event->button() == Qt::LeftButton && tripleClick_.isActive() &&
        (event->position().toPoint() - tripleClickAt_).manhattanLength() < QApplication::startDragDistance()) {
        // A third click selects the line, with its line break.
        tripleClick_.stop();
        // The first call puts both ends at the line's start, the second moves the cursor alone.
        // The last line has no break to take in, so there the selection ends with its text.
        MoveCursor({at.line, 0}, false);
        MoveCursor(at.line + 1 < lines_.LineCount() ? TextPos{at.line + 1, 0} : TextPos{at.line, lines_.LineUnits(at.line)},
                   true);
        if (hasSelection()) CopyTo(QClipboard::Selection);
    } else if (event->button() == Qt::LeftButton) {
        preferredX_ = -1;
        mouseSelecting_ = true;
        MoveCursor(at, event->modifiers().testFlag(Qt::ShiftModifier));
    } else if (event->button() == Qt::MiddleButton && !readOnly_ && QGuiApplication::clipboard()->supportsSelection()) {
        // The cursor goes to the click first, which drops the selection, so the text is inserted
        // there and replaces nothing.
        MoveCursor(at, false);
        insertText(QGuiApplication::clipboard()->text(QClipboard::Selection));
    }
    event->accept();
}

void OutputText::mouseMoveEvent(QMouseEvent* event) {
    // A drag counts if its press began here as a plain click; after a double or triple click,
    // moving the mouse leaves the selection alone.
    if (!mouseSelecting_ || !event->buttons().testFlag(Qt::LeftButton)) return;
    MoveCursor(positionAt(event->position().toPoint()), true);
}

void OutputText::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return;
    mouseSelecting_ = false;
    if (hasSelection()) CopyTo(QClipboard::Selection);
}

void OutputText::mouseDoubleClickEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return;
    const TextPos at = positionAt(event->position().toPoint());
    // The start goes first and sets the anchor; the second call extends to the end.
    MoveCursor(WordStartOrEnd(at, false), false);
    MoveCursor(WordStartOrEnd(at, true), true);
    if (hasSelection()) CopyTo(QClipboard::Selection);
    tripleClick_.start(QApplication::doubleClickInterval(), this);
    tripleClickAt_ = event->position().toPoint();
}

// In "foo_bar baz", column 2 gives 0 and 7. On the space at column 7 it gives 7 and 8, so a double
// click there selects that one character. Surrogates count as word characters, so the loops don't
// stop inside a pair.
TextPos OutputText::WordStartOrEnd(TextPos pos, bool end) const {
    const QString text = ShownLine(pos.line);
    const auto inWord = [&text](qsizetype i) {
        const QChar c = text.at(i);
        return c.isLetterOrNumber() || c.isMark() || c.isSurrogate() || c == u'_';
    };
    // ShownLine can be shorter than the line, so the column is brought into the range that
    // text.at() allows.
    qsizetype column = std::clamp<qsizetype>(pos.column, 0, text.size());
    if (end) {
        if (column < text.size() && !inWord(column)) return {pos.line, column + 1};
        while (column < text.size() && inWord(column)) ++column;
    } else {
        if (column < text.size() && !inWord(column)) return {pos.line, column};
        while (column > 0 && inWord(column - 1)) --column;
    }
    return {pos.line, column};
}

void OutputText::contextMenuEvent(QContextMenuEvent* event) {
    const std::unique_ptr<QMenu> menu(createStandardContextMenu(event->pos()));
    menu->exec(event->globalPos());
}

// `mode` is a QClipboard::Mode. Where the desktop has no mouse selection, that mode does nothing,
// so callers needn't ask first.
void OutputText::CopyTo(int mode) const {
    QClipboard& clipboard = *QGuiApplication::clipboard();
    const auto where = static_cast<QClipboard::Mode>(mode);
    if (where == QClipboard::Selection && !clipboard.supportsSelection()) return;
    clipboard.setText(selectedText(), where);
}

}  // namespace morbanek
