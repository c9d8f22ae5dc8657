// The window's output view: a plain text field over OutputLines that lays
// out and paints only the lines in sight, so that a file of millions of
// lines shows as fast as it is written and takes about its own size in
// memory. It offers what the window's text field offers: a cursor, typing,
// selection by mouse and keyboard, copy, cut, paste, undo, a context menu,
// both scroll bars and a screen reader's view of its text. Places given
// to it (TextPos) are moved into the text, never refused. UI thread only,
// as every widget.
#pragma once

#include <QAbstractScrollArea>
#include <QBasicTimer>
#include <QString>
#include <QStringView>
#include <QtGlobal>
#include <vector>

#include "ui/OutputLines.h"

class QMenu;
class QTextLayout;

namespace morbanek {

class OutputText final : public QAbstractScrollArea {
    Q_OBJECT

public:
    // Lines are never wrapped: each line of the text is one line on screen.
    enum LineWrapMode { NoWrap };

    explicit OutputText(QWidget* parent = nullptr);
    ~OutputText() override;

    [[nodiscard]] LineWrapMode lineWrapMode() const { return NoWrap; }
    // The whole text, lines joined by "\n", each character as it was given
    // (no-break spaces and line separators too).
    [[nodiscard]] QString toPlainText() const { return lines_.AllText(); }
    // The text's lines, always at least one.
    [[nodiscard]] qint64 blockCount() const { return lines_.LineCount(); }
    [[nodiscard]] bool isEmpty() const { return lines_.IsEmpty(); }
    [[nodiscard]] const OutputLines& lines() const { return lines_; }

    // Replaces the text, puts the cursor at its start and drops the undo
    // history; CR LF, CR and U+2029 become line breaks, as typed ones do.
    void setPlainText(const QString& text);
    // Empties the field and drops the undo history.
    void clear();
    // Appends lines that are no edit of the user's: `text` (lines joined by
    // "\n") goes after the last character, after a line break first when
    // `newLine` is set and the field holds text. Only "\n" breaks a line
    // here, so that each line of a file stays one line of the view. The
    // cursor and the selection stay where they are; the undo history is
    // dropped. Costs time in proportion to `text`.
    void appendOutput(QStringView text, bool newLine);

    // While read-only, the text takes no edits (the cursor still moves).
    [[nodiscard]] bool isReadOnly() const { return readOnly_; }
    void setReadOnly(bool readOnly);
    // Tab moves the focus on (the default here) or inserts a tab.
    void setTabChangesFocus(bool changes) { tabChangesFocus_ = changes; }
    [[nodiscard]] bool tabChangesFocus() const { return tabChangesFocus_; }

    // The cursor, and the other end of the selection (equal to the cursor
    // when nothing is selected).
    [[nodiscard]] TextPos cursorPosition() const { return cursor_; }
    [[nodiscard]] TextPos anchorPosition() const { return anchor_; }
    [[nodiscard]] bool hasSelection() const { return cursor_ != anchor_; }
    // The selected text, lines joined by "\n".
    [[nodiscard]] QString selectedText() const;
    // Selects from `anchor` to `cursor` (clamped), the cursor at `cursor`,
    // and scrolls it into sight.
    void setSelection(TextPos anchor, TextPos cursor);
    // Puts `text` in place of the selection (or at the cursor), as typing
    // does: an edit that undo takes back. Nothing while read-only.
    void insertText(const QString& text);

    [[nodiscard]] bool isUndoAvailable() const { return !undo_.empty(); }
    [[nodiscard]] bool isRedoAvailable() const { return !redo_.empty(); }
    void undo();
    void redo();
    void cut();
    void copy();
    void paste();
    void selectAll();
    // Deletes the selection (as the context menu's Delete does).
    void deleteSelection();

    // The context menu's entries for `at` (in the viewport): Undo, Redo,
    // Cut, Copy, Paste, Delete and Select All, each enabled when it would
    // do something. The caller owns the menu.
    QMenu* createStandardContextMenu(const QPoint& at);

    // Where `pos` is drawn, in the viewport's coordinates (a rectangle one
    // line high and a pixel wide), and the place drawn at `point`.
    [[nodiscard]] QRect cursorRect(TextPos pos) const;
    [[nodiscard]] TextPos positionAt(const QPoint& point) const;
    // Scrolls as little as it takes to bring `pos` into sight.
    void ensureVisible(TextPos pos);

signals:
    void selectionChanged();
    void cursorPositionChanged();
    void textChanged();

protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void timerEvent(QTimerEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void inputMethodEvent(QInputMethodEvent* event) override;
    [[nodiscard]] QVariant inputMethodQuery(Qt::InputMethodQuery query) const override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;

private:
    // A line is laid out and drawn up to this many characters: one of a huge
    // segment's hundreds of megabytes would take seconds and gigabytes at
    // every paint. The rest of it is in the text, copied and read as usual.
    static constexpr qsizetype kMostShownUnits = qsizetype{1} << 16;

    // One edit, for undo: at `from`, `removed` gave way to `inserted`.
    struct Edit {
        TextPos from;
        QString removed;
        QString inserted;
        bool typed = false;  // a run of typed characters, which the next one may join
    };

    // The text of `line` as it is laid out and drawn: the whole line, or
    // its start when it is very long.
    [[nodiscard]] QString ShownLine(qint64 line) const;
    // Laid out for drawing and for finding places in it.
    void LayOut(QTextLayout& layout) const;
    [[nodiscard]] int LineHeight() const;
    [[nodiscard]] int VisibleLines() const;
    [[nodiscard]] qint64 FirstVisibleLine() const;
    void UpdateMetrics();
    void UpdateScrollBars();
    void EnsureVisible(TextPos pos);
    // Moves the cursor to `pos`; the anchor goes with it unless `select`.
    void MoveCursor(TextPos pos, bool select);
    void TextReplaced();
    // The one way the user's edits change the text.
    void Change(TextPos from, TextPos to, const QString& text, bool typed);
    void Apply(const Edit& edit, bool forward);
    [[nodiscard]] bool Navigate(QKeyEvent& event);
    [[nodiscard]] bool EditByKey(QKeyEvent& event);
    // Where `pos` is drawn, in pixels from the start of its line.
    [[nodiscard]] int TextX(TextPos pos) const;
    [[nodiscard]] TextPos Step(TextPos pos, int direction, bool word) const;
    [[nodiscard]] TextPos WordStartOrEnd(TextPos pos, bool end) const;
    void RestartBlink();
    // Tells assistive technology where the cursor is, when one listens.
    void NotifyCursor();
    void CopyTo(int mode) const;

    OutputLines lines_;
    TextPos cursor_;
    TextPos anchor_;
    bool readOnly_ = false;
    bool tabChangesFocus_ = true;
    std::vector<Edit> undo_;
    std::vector<Edit> redo_;
    int lineHeight_ = 1;
    int charWidth_ = 1;
    int widestSeen_ = 0;      // pixels, of the lines laid out so far
    int preferredX_ = -1;     // where Up and Down aim, in pixels from the text's left
    bool mouseSelecting_ = false;
    QString preedit_;  // what an input method is composing
    QBasicTimer blink_;
    QBasicTimer tripleClick_;  // running for a while after a double click
    QPoint tripleClickAt_;
    bool cursorShown_ = false;
};

}  // namespace morbanek
