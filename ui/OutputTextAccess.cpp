/*
 * Lets assistive technology read, select and edit the output view through Qt's accessibility
 * interfaces. Those count places as int offsets into the whole text, while the view counts lines
 * and columns, so calls pass through Pos on the way in and Offset on the way out. The adapter
 * keeps no text or selection of its own and asks the view each time. The view's constructor
 * installs the factory, from which Qt gets an adapter when it needs one. News goes the other way
 * through NotifyCursor, which reports the cursor or selection after a move.
 */
#include "ui/OutputTextAccess.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QTextBoundaryFinder>
#include <QWidget>
#include <algorithm>
#include <limits>

#include "ui/OutputText.h"

namespace morbanek {

namespace {

// The whole text as the field's value only up to this size: a screen
// reader reads a big text through the text interface, a piece at a time.
constexpr qint64 kMostValueUnits = qint64{1} << 20;

class OutputTextAccessible final : public QAccessibleWidget,
                                   public QAccessibleTextInterface,
                                   public QAccessibleEditableTextInterface {
public:
    explicit OutputTextAccessible(QWidget* widget) : QAccessibleWidget(widget, QAccessible::EditableText) {}

    // Each interface is a separate base with its own address inside the object. The cast to the
    // exact base must come before the pointer turns into void*, or Qt would call through the wrong
    // table.
    void* interface_cast(QAccessible::InterfaceType type) override {
        if (type == QAccessible::TextInterface) return static_cast<QAccessibleTextInterface*>(this);
        if (type == QAccessible::EditableTextInterface) return static_cast<QAccessibleEditableTextInterface*>(this);
        return QAccessibleWidget::interface_cast(type);
    }

    QAccessible::State state() const override {
        QAccessible::State state = QAccessibleWidget::state();
        state.multiLine = true;
        state.selectableText = true;
        state.readOnly = View().isReadOnly();
        state.editable = !View().isReadOnly();
        return state;
    }

    // A text above the limit gives an empty value, which spares building one huge string; its
    // pieces can still be read by offset.
    QString text(QAccessible::Text kind) const override {
        if (kind == QAccessible::Value) {
            return View().lines().Units() <= kMostValueUnits ? View().toPlainText() : QString();
        }
        return QAccessibleWidget::text(kind);
    }

    // QAccessibleTextInterface
    void selection(int index, int* start, int* end) const override {
        *start = *end = 0;
        // There is at most one selection, so any other index leaves both ends at 0.
        if (index != 0 || !View().hasSelection()) return;
        const int a = Offset(View().anchorPosition());
        const int c = Offset(View().cursorPosition());
        *start = std::min(a, c);
        *end = std::max(a, c);
    }
    int selectionCount() const override { return View().hasSelection() ? 1 : 0; }
    // The view holds a single selection, so adding one replaces the one before.
    void addSelection(int start, int end) override { setSelection(0, start, end); }
    // Brings the anchor to the cursor, which drops the selection and leaves the cursor where it
    // was.
    void removeSelection(int) override {
        const TextPos at = View().cursorPosition();
        View().setSelection(at, at);
    }
    void setSelection(int, int start, int end) override { View().setSelection(Pos(start), Pos(end)); }
    int cursorPosition() const override { return Offset(View().cursorPosition()); }
    void setCursorPosition(int position) override { View().setSelection(Pos(position), Pos(position)); }
    QString text(int start, int end) const override { return View().lines().Text(Pos(start), Pos(end)); }
    // Limited to what an int holds; offsets past that can't be expressed in this interface.
    int characterCount() const override { return Clamped(View().lines().Units()); }
    QRect characterRect(int offset) const override {
        const TextPos at = Pos(offset);
        QRect rect = View().cursorRect(at);
        const QRect next = View().cursorRect({at.line, at.column + 1});
        // The width is the distance to the next column. At a line's end, or where the next column
        // is the second half of a surrogate pair, clamping brings both to the same x and the
        // rectangle keeps its width of one pixel.
        if (next.x() > rect.x()) rect.setWidth(next.x() - rect.x());
        return QRect(View().viewport()->mapToGlobal(rect.topLeft()), rect.size());
    }
    int offsetAtPoint(const QPoint& point) const override {
        return Offset(View().positionAt(View().viewport()->mapFromGlobal(point)));
    }
    void scrollToSubstring(int start, int) override { View().ensureVisible(Pos(start)); }
    // The text has no formatting, so one run without attributes covers all of it, whatever the
    // offset.
    QString attributes(int offset, int* start, int* end) const override {
        *start = 0;
        *end = characterCount();
        (void)offset;
        return {};
    }
    // Qt's own versions take the whole text for each call; these look at
    // the line that holds the offset.
    QString textAtOffset(int offset, QAccessible::TextBoundaryType boundary, int* start, int* end) const override {
        *start = *end = -1;
        const int count = characterCount();
        // An offset equal to the count is allowed, as it is the place after the last character. A
        // refused offset leaves both ends at -1, which the two methods below rely on.
        if (offset < 0 || offset > count) return {};
        if (boundary == QAccessible::NoBoundary) {
            *start = 0;
            *end = count;
            return text(0, count);
        }
        const TextPos at = Pos(offset);
        const int lineStart = Offset({at.line, 0});
        // A line is read without its line break, which is a character of its own.
        const QString line = View().lines().Line(at.line);
        const bool hasBreak = at.line + 1 < View().lines().LineCount();
        // In "ab\ncde", offset 4 lies on the second line, which starts at 3, so the local place is
        // 1 and the character is "d".
        const auto local = static_cast<qsizetype>(offset - lineStart);
        // A line or paragraph boundary has no branch below and keeps this range, the whole line.
        qsizetype from = 0;
        qsizetype to = line.size();
        if (boundary == QAccessible::CharBoundary) {
            if (local >= line.size()) {
                // After the last line there is no break to report, so the end of the text has no
                // character.
                if (!hasBreak) return {};
                *start = offset;
                *end = offset + 1;
                return QStringLiteral("\n");
            }
            from = local;
            // A surrogate pair is one character of two units and is given whole.
            to = local + ((line.at(local).isHighSurrogate() && local + 1 < line.size()) ? 2 : 1);
        } else if (boundary == QAccessible::WordBoundary || boundary == QAccessible::SentenceBoundary) {
            QTextBoundaryFinder finder(boundary == QAccessible::WordBoundary ? QTextBoundaryFinder::Word
                                                                             : QTextBoundaryFinder::Sentence,
                                       line);
            finder.setPosition(local);
            // Steps back to the start of the piece unless already on a boundary. In "one two",
            // offset 1 goes back to 0 and gives "one", while offset 3 stays and gives the blank.
            if (!finder.isAtBoundary()) finder.toPreviousBoundary();
            from = std::max<qsizetype>(0, finder.position());
            finder.setPosition(from);
            to = finder.toNextBoundary();
            // The finder answers -1 when no boundary follows, as at the line's end; the piece then
            // stops there and is empty.
            if (to < 0) to = line.size();
        }
        *start = lineStart + static_cast<int>(from);
        *end = lineStart + static_cast<int>(to);
        return line.mid(from, to - from);
    }
    // Finds the piece at the offset, then the one that holds the unit just before its start. The
    // first search writes to locals, so its range doesn't reach the caller.
    QString textBeforeOffset(int offset, QAccessible::TextBoundaryType boundary, int* start, int* end) const override {
        int atStart = 0, atEnd = 0;
        textAtOffset(offset, boundary, &atStart, &atEnd);
        *start = *end = -1;
        // Covers both a failed search (-1) and a piece that starts the text (0), which has nothing
        // before it.
        if (atStart <= 0) return {};
        return textAtOffset(atStart - 1, boundary, start, end);
    }
    // The mirror of textBeforeOffset: looks again from the end of the piece found. By character in
    // "abc", offset 0 ends at 1, and the answer is "b" from 1 to 2.
    QString textAfterOffset(int offset, QAccessible::TextBoundaryType boundary, int* start, int* end) const override {
        int atStart = 0, atEnd = 0;
        textAtOffset(offset, boundary, &atStart, &atEnd);
        *start = *end = -1;
        if (atEnd < 0 || atEnd >= characterCount()) return {};
        return textAtOffset(atEnd, boundary, start, end);
    }

    // QAccessibleEditableTextInterface
    void deleteText(int start, int end) override { replaceText(start, end, QString()); }
    void insertText(int offset, const QString& text) override { replaceText(offset, offset, text); }
    // Takes the same way as typing, so undo can take the edit back. Both offsets become places
    // before the text changes, since the edit would shift them. Deleting is a replacement by
    // nothing, and inserting one of an empty range.
    void replaceText(int start, int end, const QString& text) override {
        View().setSelection(Pos(start), Pos(end));
        View().insertText(text);
    }

private:
    // The cast holds because the factory below makes this adapter for no class but OutputText.
    OutputText& View() const { return *static_cast<OutputText*>(widget()); }
    static int Clamped(qint64 value) {
        return static_cast<int>(std::clamp<qint64>(value, 0, std::numeric_limits<int>::max()));
    }
    int Offset(TextPos pos) const { return Clamped(View().lines().OffsetOf(pos)); }
    TextPos Pos(int offset) const { return View().lines().PosAt(offset); }
};

// Qt asks every installed factory for each class of an object's hierarchy,
// most derived first; this one answers for the view's own class only.
QAccessibleInterface* OutputTextInterface(const QString& className, QObject* object) {
    // The test for a widget must come before the static_cast below, which checks nothing itself.
    if (object == nullptr || !object->isWidgetType()) return nullptr;
    if (className != QLatin1String(OutputText::staticMetaObject.className())) return nullptr;
    // Qt takes over the new object and deletes it; nothing here keeps a pointer to it.
    return new OutputTextAccessible(static_cast<QWidget*>(object));
}

}  // namespace

// Qt keeps one entry for a factory installed twice.
void InstallOutputTextAccess() { QAccessible::installFactory(&OutputTextInterface); }

void OutputText::NotifyCursor() {
    // Working out an offset costs time in proportion to a block, which each move of the cursor
    // would pay even with nobody listening.
    if (!QAccessible::isActive()) return;
    const auto offset = static_cast<int>(std::clamp<qint64>(lines_.OffsetOf(cursor_), 0, std::numeric_limits<int>::max()));
    if (hasSelection()) {
        const auto other = static_cast<int>(std::clamp<qint64>(lines_.OffsetOf(anchor_), 0, std::numeric_limits<int>::max()));
        QAccessibleTextSelectionEvent event(this, std::min(offset, other), std::max(offset, other));
        // The event takes its range in text order, so the cursor, which may be at either end, is
        // given separately.
        event.setCursorPosition(offset);
        QAccessible::updateAccessibility(&event);
    } else {
        QAccessibleTextCursorEvent event(this, offset);
        QAccessible::updateAccessibility(&event);
    }
}

}  // namespace morbanek
