// The view's edits, undo and context menu (its keys: OutputTextKeys.cpp).
#include <QAccessible>
#include <QAction>
#include <QClipboard>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QIcon>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QMimeData>
#include <QScrollBar>
#include <QStyleHints>
#include <QTextLayout>
#include <QTextLine>
#include <algorithm>

#include "ui/OutputText.h"

namespace morbanek {

namespace {

// An edit that takes away or puts in more than this keeps no undo step (and
// ends the history), so that undo never holds a copy of a whole big file.
constexpr qsizetype kMostUndoUnits = qsizetype{1} << 24;

// Line breaks as a text field takes them when text is typed or pasted.
QString WithLineBreaks(QString text) {
    // Text without a '\r' skips both passes below.
    if (text.contains(u'\r')) {
        // Pairs go first: if lone '\r' were turned first, "a\r\nb" would become "a\n\nb", with an
        // empty line too many.
        text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
        text.replace(u'\r', u'\n');
    }
    text.replace(QChar::ParagraphSeparator, u'\n');
    return text;
}

// The place after `text` inserted at `from`.
TextPos After(TextPos from, QStringView text) {
    // Inserting "ab\ncd" at {3, 5}: one break, at index 2 of 5 units, so the end is {4, 5 - 2 - 1}
    // = {4, 2}. Without a break the column just grows by the text's length.
    const qsizetype lastBreak = text.lastIndexOf(u'\n');
    if (lastBreak < 0) return {from.line, from.column + text.size()};
    return {from.line + text.count(u'\n'), text.size() - lastBreak - 1};
}

// The tab makes the menu show what follows as the shortcut column. It is display text and
// registers no shortcut, so the keys still reach the view's own key handling.
QString ShortcutText(QKeySequence::StandardKey key) {
    if (QCoreApplication::testAttribute(Qt::AA_DontShowShortcutsInContextMenus) ||
        !QGuiApplication::styleHints()->showShortcutsInContextMenus()) {
        return {};
    }
    return QChar(u'\t') + QKeySequence(key).toString(QKeySequence::NativeText);
}

}  // namespace

void OutputText::setReadOnly(bool readOnly) {
    if (readOnly_ == readOnly) return;
    readOnly_ = readOnly;
    // While this is off, Qt sends the widget no input method events, so nothing can be composed in
    // a read-only view.
    setAttribute(Qt::WA_InputMethodEnabled, !readOnly);
    RestartBlink();
    if (QAccessible::isActive()) {
        // The set bits name the states that changed, not their new values, so both are true in
        // either direction.
        QAccessible::State changed;
        changed.readOnly = true;
        changed.editable = true;
        QAccessibleStateChangeEvent event(this, changed);
        QAccessible::updateAccessibility(&event);
    }
}

// Shared last step after the text was replaced. textChanged goes out from here, before the
// caller's MoveCursor, so its receivers see the clamped cursor and not yet the final one.
void OutputText::TextReplaced() {
    // Until the caller moves them, both ends stay inside the text.
    cursor_ = lines_.Clamped(cursor_);
    anchor_ = lines_.Clamped(anchor_);
    UpdateScrollBars();
    viewport()->update();
    emit textChanged();
}

// The history goes with the text, as its steps hold positions in the text that is gone.
void OutputText::clear() {
    lines_.Clear();
    cursor_ = anchor_ = {};
    undo_.clear();
    redo_.clear();
    preferredX_ = -1;
    widestSeen_ = 0;
    verticalScrollBar()->setValue(0);
    horizontalScrollBar()->setValue(0);
    TextReplaced();
}

// textChanged is emitted twice, first by clear() with the text empty and then with the new text in
// place.
void OutputText::setPlainText(const QString& text) {
    clear();
    lines_.Append(WithLineBreaks(text));
    TextReplaced();
}

// Works on a read-only view too, since it does not go through Change. The cursor and the selection
// stay where they are, and `text` is stored without WithLineBreaks, so its breaks must be '\n'
// already.
void OutputText::appendOutput(QStringView text, bool newLine) {
    // Counted before the append: the paint test below asks whether the old last line, where the
    // new text starts, was in view.
    const qint64 before = lines_.LineCount();
    if (newLine && !lines_.IsEmpty()) lines_.Append(u"\n");
    lines_.Append(text);
    undo_.clear();
    redo_.clear();
    UpdateScrollBars();
    // Lines below the view's last need no paint.
    if (before <= FirstVisibleLine() + VisibleLines()) viewport()->update();
    emit textChanged();
}

QString OutputText::selectedText() const { return hasSelection() ? lines_.Text(anchor_, cursor_) : QString(); }

// The anchor is set first, because MoveCursor with true leaves it in place and moves the other
// end.
void OutputText::setSelection(TextPos anchor, TextPos cursor) {
    anchor_ = lines_.Clamped(anchor);
    MoveCursor(cursor, true);
}

// Sets both ends without MoveCursor, so it has to repaint, signal and notify by itself.
void OutputText::selectAll() {
    anchor_ = {};
    cursor_ = lines_.End();
    viewport()->update();
    emit selectionChanged();
    NotifyCursor();
}

void OutputText::copy() {
    if (hasSelection()) CopyTo(QClipboard::Clipboard);
}

void OutputText::cut() {
    if (readOnly_ || !hasSelection()) return;
    copy();
    deleteSelection();
}

void OutputText::paste() {
    if (readOnly_) return;
    const QMimeData* mime = QGuiApplication::clipboard()->mimeData();
    if (mime == nullptr || !mime->hasText()) return;
    insertText(mime->text());
}

void OutputText::deleteSelection() {
    if (hasSelection()) Change(anchor_, cursor_, QString(), false);
}

// Replaces the selection, or inserts at the cursor when anchor and cursor are the same.
void OutputText::insertText(const QString& text) { Change(anchor_, cursor_, WithLineBreaks(text), false); }

// User edits go through here: it checks read-only, orders the two ends, records the undo step,
// replaces the text and puts the cursor after what was inserted. The ends may come in either
// order; an empty range with no text is no edit and leaves the history alone.
void OutputText::Change(TextPos from, TextPos to, const QString& text, bool typed) {
    if (readOnly_) return;
    from = lines_.Clamped(from);
    to = lines_.Clamped(to);
    if (to < from) std::swap(from, to);
    if (from == to && text.isEmpty()) return;
    // The removed text has to be read before Replace takes it out of lines_.
    Edit edit{from, lines_.Text(from, to), text, typed};
    // An edit too big to record must also end the older history: its steps hold positions in the
    // text as it was before this edit.
    if (edit.removed.size() + edit.inserted.size() > kMostUndoUnits) {
        undo_.clear();
    } else if (typed && edit.removed.isEmpty() && !undo_.empty() && undo_.back().typed &&
               undo_.back().removed.isEmpty() && After(undo_.back().from, undo_.back().inserted) == from) {
        // Typing "a" and then "b" at {0, 0}: the last step ends at {0, 1}, just where "b" goes in,
        // so it grows to "ab" and one undo takes both. Typing elsewhere starts a new step.
        undo_.back().inserted += text;
    } else {
        undo_.push_back(std::move(edit));
    }
    // Undone steps fit the text before this edit and can't be applied to the new one.
    redo_.clear();
    const TextPos end = lines_.Replace(from, to, text);
    preferredX_ = -1;
    TextReplaced();
    MoveCursor(end, false);
}

// A step keeps no end position; it follows from the text being taken out. Undoing "ab" replaced by
// "xyz" at {0, 2} replaces {0, 2} to {0, 5} with "ab".
void OutputText::Apply(const Edit& edit, bool forward) {
    const QString& out = forward ? edit.removed : edit.inserted;
    const QString& in = forward ? edit.inserted : edit.removed;
    const TextPos end = lines_.Replace(edit.from, After(edit.from, out), in);
    TextReplaced();
    MoveCursor(end, false);
}

void OutputText::undo() {
    if (readOnly_ || undo_.empty()) return;
    // The step moves from one stack to the other around Apply. Going through Change instead would
    // record a new step and clear the redo stack.
    Edit edit = std::move(undo_.back());
    undo_.pop_back();
    Apply(edit, false);
    redo_.push_back(std::move(edit));
}

void OutputText::redo() {
    if (readOnly_ || redo_.empty()) return;
    Edit edit = std::move(redo_.back());
    redo_.pop_back();
    Apply(edit, true);
    undo_.push_back(std::move(edit));
}

// The caller deletes the menu after use; otherwise it lives as long as the view. What is enabled
// is settled here once, so a menu kept for later would show an old state.
QMenu* OutputText::createStandardContextMenu(const QPoint&) {
    auto* menu = new QMenu(this);
    const auto add = [menu](const QString& text, const char* name, QKeySequence::StandardKey key, bool enabled, auto act) {
        QAction* action = menu->addAction(text + (key == QKeySequence::UnknownKey ? QString() : ShortcutText(key)));
        action->setObjectName(QLatin1String(name));
        action->setIcon(QIcon::fromTheme(QLatin1String(name)));
        action->setEnabled(enabled);
        // With the menu as context, the connection ends when the menu is deleted.
        QObject::connect(action, &QAction::triggered, menu, act);
    };
    const bool clipboardText = [] {
        const QMimeData* mime = QGuiApplication::clipboard()->mimeData();
        return mime != nullptr && mime->hasText() && !mime->text().isEmpty();
    }();
    if (!readOnly_) {
        add(tr("&Undo"), "edit-undo", QKeySequence::Undo, isUndoAvailable(), [this] { undo(); });
        add(tr("&Redo"), "edit-redo", QKeySequence::Redo, isRedoAvailable(), [this] { redo(); });
        menu->addSeparator();
        add(tr("Cu&t"), "edit-cut", QKeySequence::Cut, hasSelection(), [this] { cut(); });
    }
    add(tr("&Copy"), "edit-copy", QKeySequence::Copy, hasSelection(), [this] { copy(); });
    if (!readOnly_) {
        add(tr("&Paste"), "edit-paste", QKeySequence::Paste, clipboardText, [this] { paste(); });
        add(tr("Delete"), "edit-delete", QKeySequence::UnknownKey, hasSelection(), [this] { deleteSelection(); });
    }
    menu->addSeparator();
    add(tr("Select All"), "select-all", QKeySequence::SelectAll, !isEmpty(), [this] { selectAll(); });
    return menu;
}

}  // namespace morbanek
