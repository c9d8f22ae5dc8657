// The view's keys: moving the cursor and the selection, the keys that edit,
// and what an input method types.
#include <QAccessible>
#include <QGuiApplication>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QScrollBar>
#include <QStyleHints>
#include <QTextLayout>
#include <QTextLine>
#include <algorithm>

#include "ui/OutputText.h"

namespace morbanek {

namespace {

// Keys that move the cursor: the one that moves it and the one that
// selects as it moves.
struct Move {
    QKeySequence::StandardKey move;
    QKeySequence::StandardKey select;
    // A line edge and a block edge share kLineEdge, as a line of the text is one block here.
    enum Kind { kChar, kWord, kLine, kPage, kLineEdge, kDocumentEdge } kind;
    // 1 towards the end of the text, -1 towards its start.
    int direction;
};

// Navigate takes the first row that matches, and event() claims the keys of the whole table from
// the window's shortcuts. A new row needs no other list, but a new kind needs a case in Navigate.
constexpr Move kMoves[] = {
    {QKeySequence::MoveToNextChar, QKeySequence::SelectNextChar, Move::kChar, 1},
    {QKeySequence::MoveToPreviousChar, QKeySequence::SelectPreviousChar, Move::kChar, -1},
    {QKeySequence::MoveToNextWord, QKeySequence::SelectNextWord, Move::kWord, 1},
    {QKeySequence::MoveToPreviousWord, QKeySequence::SelectPreviousWord, Move::kWord, -1},
    {QKeySequence::MoveToNextLine, QKeySequence::SelectNextLine, Move::kLine, 1},
    {QKeySequence::MoveToPreviousLine, QKeySequence::SelectPreviousLine, Move::kLine, -1},
    {QKeySequence::MoveToNextPage, QKeySequence::SelectNextPage, Move::kPage, 1},
    {QKeySequence::MoveToPreviousPage, QKeySequence::SelectPreviousPage, Move::kPage, -1},
    {QKeySequence::MoveToStartOfLine, QKeySequence::SelectStartOfLine, Move::kLineEdge, -1},
    {QKeySequence::MoveToEndOfLine, QKeySequence::SelectEndOfLine, Move::kLineEdge, 1},
    {QKeySequence::MoveToStartOfBlock, QKeySequence::SelectStartOfBlock, Move::kLineEdge, -1},
    {QKeySequence::MoveToEndOfBlock, QKeySequence::SelectEndOfBlock, Move::kLineEdge, 1},
    {QKeySequence::MoveToStartOfDocument, QKeySequence::SelectStartOfDocument, Move::kDocumentEdge, -1},
    {QKeySequence::MoveToEndOfDocument, QKeySequence::SelectEndOfDocument, Move::kDocumentEdge, 1},
};

// Used by event() to claim these keys. A key handled in EditByKey or keyPressEvent but missing
// here could be taken by a window shortcut before it arrives.
constexpr QKeySequence::StandardKey kEditKeys[] = {
    QKeySequence::Copy, QKeySequence::Cut, QKeySequence::Paste, QKeySequence::Undo, QKeySequence::Redo,
    QKeySequence::SelectAll, QKeySequence::Delete, QKeySequence::DeleteStartOfWord, QKeySequence::DeleteEndOfWord,
    QKeySequence::DeleteEndOfLine, QKeySequence::InsertParagraphSeparator, QKeySequence::InsertLineSeparator,
    QKeySequence::Backspace,
};

// Typed text: what a key writes, without Ctrl (Alt Gr may be there).
bool IsTyped(const QKeyEvent& event) {
    const QString text = event.text();
    if (text.isEmpty()) return false;
    // Alt Gr can arrive as Ctrl+Alt, so Ctrl rules a key out only when Alt is not down.
    if (event.modifiers().testFlag(Qt::ControlModifier) && !event.modifiers().testFlag(Qt::AltModifier)) return false;
    // Enter, Escape and Backspace also carry text, but as control characters, which are not
    // printable. Tab is one too and is let in by name.
    return text.front().isPrint() || text.front() == u'\t';
}

}  // namespace

// The place one character or word from `pos`, crossing to the next or previous line at a line's
// edge. At the very start or end of the text it returns `pos`, which callers take as no move.
TextPos OutputText::Step(TextPos pos, int direction, bool word) const {
    const QTextLayout::CursorMode mode = word ? QTextLayout::SkipWords : QTextLayout::SkipCharacters;
    QTextLayout layout(ShownLine(pos.line), font());
    LayOut(layout);
    const auto column = static_cast<int>(pos.column);
    // The layout holds what ShownLine gives, which can be less than the whole line. With 1000
    // units laid out, going forward leaves the layout from column 999 and going back from column
    // 1000. Beyond that `word` is ignored.
    if (layout.text().size() >= kMostShownUnits - 1 && pos.column >= layout.text().size() - (direction < 0 ? 0 : 1)) {
        // Past what is laid out of a very long line: a character at a time.
        const QString around = lines_.Text({pos.line, pos.column - 2}, {pos.line, pos.column + 2});
        // At column 10, `around` covers columns 8 to 12 and `before` 8 to 10, so cutting off the
        // length of `before` leaves what follows the cursor. An empty rest is taken as the line's
        // end.
        const QString before = lines_.Text({pos.line, pos.column - 2}, pos);
        const QString after = around.mid(before.size());
        if (direction > 0) {
            if (after.isEmpty()) return pos.line + 1 < lines_.LineCount() ? TextPos{pos.line + 1, 0} : pos;
            // A character outside the BMP takes two UTF-16 units; a step of one would leave the
            // cursor between its halves.
            return {pos.line, pos.column + (after.front().isHighSurrogate() ? 2 : 1)};
        }
        return {pos.line, pos.column - ((before.size() == 2 && before.at(1).isLowSurrogate()) ? 2 : 1)};
    }
    if (direction > 0) {
        if (column >= layout.text().size()) return pos.line + 1 < lines_.LineCount() ? TextPos{pos.line + 1, 0} : pos;
        return {pos.line, layout.nextCursorPosition(column, mode)};
    }
    if (column <= 0) return pos.line > 0 ? TextPos{pos.line - 1, lines_.LineUnits(pos.line - 1)} : pos;
    return {pos.line, layout.previousCursorPosition(column, mode)};
}

// Returns true for any key in the table, even if the cursor can't move further, so that the key is
// not handled again as something else. Works on a read-only view too.
bool OutputText::Navigate(QKeyEvent& event) {
    for (const Move& move : kMoves) {
        const bool select = event.matches(move.select);
        if (!select && !event.matches(move.move)) continue;
        TextPos to = cursor_;
        const bool vertical = move.kind == Move::kLine || move.kind == Move::kPage;
        // The x to hold over a run of vertical moves, with -1 for none. Starting at x 200, Down
        // through an empty line and on to a long one comes back to 200, not to the empty line's 0.
        if (vertical && preferredX_ < 0) preferredX_ = TextX(cursor_);
        switch (move.kind) {
            case Move::kChar:
                // Without Shift, a selection collapses to the end it is moved towards.
                if (!select && hasSelection()) {
                    to = move.direction > 0 ? std::max(cursor_, anchor_) : std::min(cursor_, anchor_);
                } else {
                    to = Step(cursor_, move.direction, false);
                }
                break;
            case Move::kWord: to = Step(cursor_, move.direction, true); break;
            case Move::kLine:
            case Move::kPage: {
                const qint64 lines = move.kind == Move::kPage ? VisibleLines() : 1;
                const qint64 line = std::clamp<qint64>(cursor_.line + move.direction * lines, 0, lines_.LineCount() - 1);
                // Selecting, Up on the first line goes to its start, Down on
                // the last to its end; moving, they stay.
                if (line == cursor_.line && move.kind == Move::kLine) {
                    if (select) to = {line, move.direction > 0 ? lines_.LineUnits(line) : 0};
                    break;
                }
                if (move.kind == Move::kPage) {
                    QScrollBar& bar = *verticalScrollBar();
                    // The view scrolls by as many lines as the cursor moves, so the cursor keeps
                    // its height in the view. The bar clamps the value itself.
                    bar.setValue(bar.value() + move.direction * static_cast<int>(lines));
                }
                QTextLayout layout(ShownLine(line), font());
                LayOut(layout);
                // An x beyond the end of a shorter line gives that line's last place.
                to = {line, layout.lineAt(0).xToCursor(preferredX_)};
                break;
            }
            case Move::kLineEdge: to = {cursor_.line, move.direction > 0 ? lines_.LineUnits(cursor_.line) : 0}; break;
            case Move::kDocumentEdge: to = move.direction > 0 ? lines_.End() : TextPos{}; break;
        }
        // Held over MoveCursor and put back after a vertical move; any other move forgets it, so
        // the next Up or Down measures anew.
        const int keep = preferredX_;
        MoveCursor(to, select);
        preferredX_ = vertical ? keep : -1;
        return true;
    }
    return false;
}

// Called when the view is not read-only and the key is no move, Copy or Select All. True means the
// key was one of these, even if it changed nothing, such as Undo with no history.
bool OutputText::EditByKey(QKeyEvent& event) {
    if (event.matches(QKeySequence::Cut)) {
        cut();
    } else if (event.matches(QKeySequence::Paste)) {
        paste();
    } else if (event.matches(QKeySequence::Undo)) {
        undo();
    } else if (event.matches(QKeySequence::Redo)) {
        redo();
    } else if (event.matches(QKeySequence::InsertParagraphSeparator) || event.matches(QKeySequence::InsertLineSeparator)) {
        Change(anchor_, cursor_, QStringLiteral("\n"), false);
    } else if (event.matches(QKeySequence::Delete) || event.matches(QKeySequence::Backspace) ||
               event.key() == Qt::Key_Backspace) {
        const bool forward = event.matches(QKeySequence::Delete);
        if (hasSelection()) {
            deleteSelection();
        } else if (forward) {
            // At a line's end Step gives the start of the next line, so the two lines are joined.
            // At the end of the text both ends are equal and Change does nothing.
            Change(cursor_, Step(cursor_, 1, false), QString(), false);
        } else {
            // Backspace takes one code point, not a whole cluster, as a text field does.
            TextPos from = cursor_;
            if (from.column > 0) {
                const QString before = lines_.Text({from.line, from.column - 2}, from);
                // After "e" and a combining accent this takes the accent alone and leaves the "e";
                // an emoji stored as a surrogate pair loses both units at once.
                from.column -= (before.size() == 2 && before.at(1).isLowSurrogate() && before.at(0).isHighSurrogate()) ? 2 : 1;
            } else {
                // At column 0 the range is the previous line's break, which joins the lines; on
                // the first line it is empty.
                from = Step(cursor_, -1, false);
            }
            Change(from, cursor_, QString(), false);
        }
    } else if (event.matches(QKeySequence::DeleteStartOfWord) || event.matches(QKeySequence::DeleteEndOfWord)) {
        const bool forward = event.matches(QKeySequence::DeleteEndOfWord);
        if (hasSelection()) {
            deleteSelection();
        } else {
            Change(cursor_, Step(cursor_, forward ? 1 : -1, true), QString(), false);
        }
    } else if (event.matches(QKeySequence::DeleteEndOfLine)) {
        // With the cursor at the line's end the range is empty, so the line break stays.
        Change(cursor_, {cursor_.line, lines_.LineUnits(cursor_.line)}, QString(), false);
    } else if (IsTyped(event)) {
        // Text typed over a selection is a step of its own, so one undo brings back what it
        // replaced.
        Change(anchor_, cursor_, event.text(), !hasSelection());
    } else {
        return false;
    }
    return true;
}

// Qt asks with ShortcutOverride before it runs a shortcut; accepting makes the key come as an
// ordinary key press instead.
bool OutputText::event(QEvent* event) {
    if (event->type() == QEvent::ShortcutOverride) {
        // The keys the field acts on are its own, not the window's shortcuts.
        auto* key = static_cast<QKeyEvent*>(event);
        bool own = IsTyped(*key);
        for (const Move& move : kMoves) own = own || key->matches(move.move) || key->matches(move.select);
        for (const QKeySequence::StandardKey standard : kEditKeys) own = own || key->matches(standard);
        if (own) {
            event->accept();
            return true;
        }
    } else if (event->type() == QEvent::KeyPress && !tabChangesFocus_) {
        auto* key = static_cast<QKeyEvent*>(event);
        // Tab has to be caught here: QWidget's own event() uses it to move the focus before
        // keyPressEvent would see it. Shift+Tab still moves the focus.
        if (key->key() == Qt::Key_Tab && key->modifiers() == Qt::NoModifier && !readOnly_) {
            Change(anchor_, cursor_, QStringLiteral("\t"), true);
            return true;
        }
    }
    return QAbstractScrollArea::event(event);
}

// Copy and Select All come before the read-only test, so they work in both states. An ignored key
// goes on to the parent widget.
void OutputText::keyPressEvent(QKeyEvent* event) {
    if (Navigate(*event)) {
        event->accept();
    } else if (event->matches(QKeySequence::Copy)) {
        copy();
        event->accept();
    } else if (event->matches(QKeySequence::SelectAll)) {
        selectAll();
        event->accept();
    } else if (!readOnly_ && EditByKey(*event)) {
        event->accept();
    } else {
        event->ignore();
    }
}

void OutputText::inputMethodEvent(QInputMethodEvent* event) {
    if (readOnly_) {
        event->ignore();
        return;
    }
    // One event can bring finished text and the start of the next composition, so the finished
    // text goes in first. It replaces the selection and, without one, joins the undo step of the
    // typing before it.
    if (!event->commitString().isEmpty()) Change(anchor_, cursor_, event->commitString(), !hasSelection());
    // Text still being composed is kept apart from lines_ and makes no undo step. An empty string
    // ends the composition.
    preedit_ = event->preeditString();
    viewport()->update();
    event->accept();
}

// The surrounding text is the cursor's line alone, so the positions are columns in that line and
// not offsets in the whole text.
QVariant OutputText::inputMethodQuery(Qt::InputMethodQuery query) const {
    switch (query) {
        case Qt::ImEnabled: return !readOnly_;
        // In the field's own coordinates, as input methods take them.
        case Qt::ImCursorRectangle: return cursorRect(cursor_).translated(viewport()->pos());
        case Qt::ImFont: return font();
        case Qt::ImCursorPosition: return static_cast<int>(cursor_.column);
        // An anchor on another line has no column here, so it is given as the cursor's own, which
        // reads as no selection.
        case Qt::ImAnchorPosition: return static_cast<int>(anchor_.line == cursor_.line ? anchor_.column : cursor_.column);
        case Qt::ImSurroundingText: return ShownLine(cursor_.line);
        case Qt::ImCurrentSelection: return anchor_.line == cursor_.line ? selectedText() : QString();
        case Qt::ImHints: return static_cast<int>(Qt::ImhMultiLine);
        default: return QAbstractScrollArea::inputMethodQuery(query);
    }
}

}  // namespace morbanek
