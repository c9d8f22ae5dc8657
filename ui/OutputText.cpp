// The view's drawing, scrolling, focus and cursor; its mouse is in
// OutputTextMouse.cpp, its keys in OutputTextKeys.cpp, its edits in
// OutputTextEdit.cpp, its screen reader's view in OutputTextAccess.cpp.
#include "ui/OutputText.h"

#include <QAccessible>
#include <QApplication>
#include <QClipboard>
#include <QFocusEvent>
#include <QFontMetricsF>
#include <QMenu>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QScrollBar>
#include <QTextLayout>
#include <QTextLine>
#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>

#include "ui/OutputTextAccess.h"

namespace morbanek {

namespace {

// The space around the text, as a text document leaves it.
constexpr int kMargin = 4;
// How far one step of the horizontal scroll bar goes, in pixels.
constexpr int kHorizontalStep = 20;

// Scroll bars count in int, so a count of lines or pixels is cut to what they take. A negative
// value becomes 0: 3 lines in a view of 20 give -17, hence no scrolling. The top is half of int's
// range, which leaves room to add a page to a bar's value without overflow, as ensureVisible does.
int ClampedInt(qint64 value) {
    return static_cast<int>(std::clamp<qint64>(value, 0, std::numeric_limits<int>::max() / 2));
}

}  // namespace

OutputText::OutputText(QWidget* parent) : QAbstractScrollArea(parent) {
    InstallOutputTextAccess();
    setFocusPolicy(Qt::StrongFocus);
    setAttribute(Qt::WA_InputMethodEnabled);
    viewport()->setCursor(Qt::IBeamCursor);
    viewport()->setBackgroundRole(QPalette::Base);
    viewport()->setAutoFillBackground(true);
    verticalScrollBar()->setSingleStep(1);
    horizontalScrollBar()->setSingleStep(kHorizontalStep);
    // The metrics come first, since the scroll ranges are worked out from the line height and
    // character width set here.
    UpdateMetrics();
    UpdateScrollBars();
}

OutputText::~OutputText() = default;

// Both sizes are rounded up and kept at 1 or more, because VisibleLines and positionAt divide by
// the line height. The widest width seen was measured in the old font, so it starts again from 0.
void OutputText::UpdateMetrics() {
    const QFontMetricsF metrics(font());
    lineHeight_ = std::max(1, static_cast<int>(std::ceil(metrics.height())));
    charWidth_ = std::max(1, static_cast<int>(std::ceil(metrics.horizontalAdvance(QLatin1Char('M')))));
    widestSeen_ = 0;
}

int OutputText::LineHeight() const { return lineHeight_; }

// Counts whole lines below the top margin: a viewport 404 pixels high with lines of 16 gives 400 /
// 16 = 25. It stays at 1 for a viewport too low for a line, so that page steps and scrolling still
// move.
int OutputText::VisibleLines() const { return std::max(1, (viewport()->height() - kMargin) / lineHeight_); }

qint64 OutputText::FirstVisibleLine() const { return verticalScrollBar()->value(); }

void OutputText::UpdateScrollBars() {
    const int visible = VisibleLines();
    QScrollBar& vertical = *verticalScrollBar();
    vertical.setRange(0, ClampedInt(lines_.LineCount() - visible));
    vertical.setPageStep(visible);
    // The widest line is not laid out until it is in sight: until then the
    // scroll range takes every byte for a character's width.
    const qint64 widest = std::max<qint64>(std::min<qint64>(lines_.WidestLineBytes(), kMostShownUnits) * charWidth_, widestSeen_);
    QScrollBar& horizontal = *horizontalScrollBar();
    // The horizontal bar counts pixels. The extra one is for the cursor after the last character:
    // a widest line of 1000 in a viewport of 600 gives 1000 + 8 + 1 - 600 = 409.
    horizontal.setRange(0, ClampedInt(widest + 2 * kMargin + 1 - viewport()->width()));
    horizontal.setPageStep(viewport()->width());
}

QString OutputText::ShownLine(qint64 line) const {
    const std::string_view bytes = lines_.LineBytes(line);
    // A code unit takes at least one byte of UTF-8, so a line of no more bytes than the limit
    // can't have more units than it either, and needs no cut.
    if (bytes.size() <= static_cast<std::size_t>(kMostShownUnits)) return lines_.Line(line);
    // No character takes more than three bytes for one code unit.
    std::size_t cut = std::min(bytes.size(), static_cast<std::size_t>(kMostShownUnits) * 3);
    while (cut < bytes.size() && (static_cast<unsigned char>(bytes[cut]) & 0xC0) == 0x80) --cut;
    // The cut has been moved back to the start of a character, so the decoder never meets half of
    // one at the end.
    QString text = QString::fromUtf8(bytes.data(), static_cast<qsizetype>(cut));
    // When the last unit to be kept is the first half of a surrogate pair, the text ends one unit
    // earlier, at 65535 instead of 65536, to keep the pair whole.
    if (text.size() > kMostShownUnits) text.truncate(text.at(kMostShownUnits - 1).isHighSurrogate() ? kMostShownUnits - 1 : kMostShownUnits);
    return text;
}

// Makes exactly one line at the layout's origin, far wider than a viewport, so callers can take
// lineAt(0) and add the margin and scroll offset themselves. Painting and finding places share it,
// so that both agree on where a character is.
void OutputText::LayOut(QTextLayout& layout) const {
    QTextOption option;
    option.setWrapMode(QTextOption::NoWrap);
    layout.setTextOption(option);
    layout.setFont(font());
    layout.setCacheEnabled(true);
    layout.beginLayout();
    QTextLine line = layout.createLine();
    if (line.isValid()) {
        line.setLineWidth(1e7);
        line.setPosition(QPointF(0, 0));
    }
    layout.endLayout();
}

void OutputText::paintEvent(QPaintEvent* event) {
    QPainter painter(viewport());
    const QRect area = event->rect();
    const QPalette& colours = palette();
    painter.setPen(colours.color(QPalette::Text));
    QTextCharFormat selected;
    selected.setBackground(colours.brush(QPalette::Highlight));
    selected.setForeground(colours.brush(QPalette::HighlightedText));
    // TextPos compares by line, then by column, so this puts the two ends in text order even when
    // the selection was made backwards.
    const TextPos from = std::min(cursor_, anchor_);
    const TextPos to = std::max(cursor_, anchor_);
    const int left = kMargin - horizontalScrollBar()->value();
    const int breakWidth = std::max(1, QFontMetrics(font()).horizontalAdvance(QLatin1Char(' ')));
    int widest = widestSeen_;
    int y = kMargin;
    for (qint64 line = FirstVisibleLine(); line < lines_.LineCount() && y < area.bottom() + 1; ++line, y += lineHeight_) {
        // Lines above the area to repaint are passed over before the costly layout; a blink of the
        // cursor thus lays out few lines.
        if (y + lineHeight_ <= area.top()) continue;
        QTextLayout layout(ShownLine(line), font(), viewport());
        if (!preedit_.isEmpty() && line == cursor_.line) layout.setPreeditArea(static_cast<int>(cursor_.column), preedit_);
        LayOut(layout);
        const QTextLine laid = layout.lineAt(0);
        QList<QTextLayout::FormatRange> selections;
        if (from != to && line >= from.line && line <= to.line) {
            const qsizetype start = line == from.line ? from.column : 0;
            const qsizetype end = line == to.line ? to.column : layout.text().size();
            if (end > start) selections.push_back({static_cast<int>(start), static_cast<int>(end - start), selected});
            // The selected line break, as a blank's width of highlight.
            if (line < to.line) {
                painter.fillRect(QRectF(left + laid.naturalTextWidth(), y, breakWidth, lineHeight_),
                                 colours.brush(QPalette::Highlight));
            }
        }
        layout.draw(&painter, QPointF(left, y), selections);
        widest = std::max(widest, static_cast<int>(std::ceil(laid.naturalTextWidth())));
        if (cursorShown_ && line == cursor_.line) {
            // The column counts the text without the composed characters, so their length is added
            // to draw the cursor after them.
            layout.drawCursor(&painter, QPointF(left, y), static_cast<int>(cursor_.column + preedit_.size()), 1);
        }
    }
    // Updating on growth alone lets this settle: painting the same lines again finds nothing wider
    // and queues no further call.
    if (widest > widestSeen_) {
        widestSeen_ = widest;
        // Not while painting: a new range can ask for another paint.
        QMetaObject::invokeMethod(this, [this] { UpdateScrollBars(); }, Qt::QueuedConnection);
    }
}

QRect OutputText::cursorRect(TextPos pos) const {
    pos = lines_.Clamped(pos);
    QTextLayout layout(ShownLine(pos.line), font(), viewport());
    LayOut(layout);
    const qreal x = layout.lineAt(0).cursorToX(static_cast<int>(pos.column));
    // A line far above or below the view is put just beyond its edge.
    const qint64 row = std::clamp<qint64>(pos.line - FirstVisibleLine(), -1, VisibleLines() + 1);
    // The row was limited before this product, as a distance of millions of lines times the line
    // height would not fit an int.
    return QRect(kMargin - horizontalScrollBar()->value() + static_cast<int>(x),
                 kMargin + static_cast<int>(row) * lineHeight_, 1, lineHeight_);
}

// Takes the margin and scroll offset back out of cursorRect, so the result stays the same however
// far the view is scrolled.
int OutputText::TextX(TextPos pos) const { return cursorRect(pos).x() - kMargin + horizontalScrollBar()->value(); }

TextPos OutputText::positionAt(const QPoint& point) const {
    const int y = point.y() - kMargin;
    // Integer division rounds towards zero, so rows above the text are rounded away from it by
    // hand. With lines of 16, y = -1 gives row -1 and y = -17 gives row -2; plain division would
    // give 0 and -1.
    const qint64 row = y < 0 ? -((-y + lineHeight_ - 1) / lineHeight_) : y / lineHeight_;
    const qint64 line = std::clamp<qint64>(FirstVisibleLine() + row, 0, lines_.LineCount() - 1);
    QTextLayout layout(ShownLine(line), font(), viewport());
    LayOut(layout);
    const int column = layout.lineAt(0).xToCursor(point.x() - kMargin + horizontalScrollBar()->value());
    return {line, column};
}

void OutputText::ensureVisible(TextPos pos) {
    pos = lines_.Clamped(pos);
    QScrollBar& vertical = *verticalScrollBar();
    const int visible = VisibleLines();
    if (pos.line < vertical.value()) {
        vertical.setValue(ClampedInt(pos.line));
    } else if (pos.line >= vertical.value() + visible) {
        vertical.setValue(ClampedInt(pos.line - visible + 1));
    }
    QTextLayout layout(ShownLine(pos.line), font(), viewport());
    LayOut(layout);
    const int x = static_cast<int>(layout.lineAt(0).cursorToX(static_cast<int>(pos.column)));
    const int width = viewport()->width() - 2 * kMargin;
    // The line's real width must be noted before the ranges are updated, or the horizontal bar
    // could refuse the value set below.
    widestSeen_ = std::max(widestSeen_, static_cast<int>(std::ceil(layout.lineAt(0).naturalTextWidth())));
    UpdateScrollBars();
    QScrollBar& horizontal = *horizontalScrollBar();
    if (x < horizontal.value()) {
        // Goes a quarter of the width further than needed, so that the next few characters don't
        // each scroll the view. On the right, x = 1000 with a width of 400 scrolls to 700, which
        // leaves 100 pixels after the cursor.
        horizontal.setValue(std::max(0, x - width / 4));
    } else if (x > horizontal.value() + width) {
        horizontal.setValue(x - width + width / 4);
    }
}

void OutputText::resizeEvent(QResizeEvent* event) {
    QAbstractScrollArea::resizeEvent(event);
    UpdateScrollBars();
}

void OutputText::changeEvent(QEvent* event) {
    QAbstractScrollArea::changeEvent(event);
    if (event->type() == QEvent::FontChange) {
        UpdateMetrics();
        UpdateScrollBars();
        viewport()->update();
    } else if (event->type() == QEvent::PaletteChange) {
        viewport()->update();
    }
}

// The distances aren't needed, as each paint reads its place from the scroll bars; the vertical
// one is in lines anyway.
void OutputText::scrollContentsBy(int, int) { viewport()->update(); }

void OutputText::focusInEvent(QFocusEvent* event) {
    QAbstractScrollArea::focusInEvent(event);
    RestartBlink();
}

void OutputText::focusOutEvent(QFocusEvent* event) {
    QAbstractScrollArea::focusOutEvent(event);
    RestartBlink();
}

// The flash time is a full cycle, on and off, so the timer runs at half of it. A time of zero or
// less means no blinking, and the cursor stays on. Setting it shown here keeps it in sight while
// it moves, since MoveCursor restarts the period.
void OutputText::RestartBlink() {
    const bool show = hasFocus() && !readOnly_;
    const int period = QApplication::cursorFlashTime() / 2;
    if (show && period > 0) {
        blink_.start(period, this);
    } else {
        blink_.stop();
    }
    cursorShown_ = show;
    viewport()->update();
}

void OutputText::timerEvent(QTimerEvent* event) {
    if (event->timerId() == tripleClick_.timerId()) {
        // A basic timer repeats until stopped; stopping it at the first tick makes it a single
        // wait.
        tripleClick_.stop();
        return;
    }
    if (event->timerId() != blink_.timerId()) {
        QAbstractScrollArea::timerEvent(event);
        return;
    }
    cursorShown_ = !cursorShown_;
    viewport()->update(cursorRect(cursor_).adjusted(-2, 0, 2, 0));
}

void OutputText::MoveCursor(TextPos pos, bool select) {
    const TextPos oldCursor = cursor_;
    const TextPos oldAnchor = anchor_;
    // Clamped before the anchor copies it, so both ends lie inside the text.
    cursor_ = lines_.Clamped(pos);
    if (!select) anchor_ = cursor_;
    ensureVisible(cursor_);
    RestartBlink();
    if (cursor_ != oldCursor) emit cursorPositionChanged();
    const bool hadSelection = oldCursor != oldAnchor;
    // Moving a bare cursor is no change of selection. The signal needs a selection before or after
    // the move and an end that moved, so dropping a selection counts too.
    if ((hadSelection || hasSelection()) && (cursor_ != oldCursor || anchor_ != oldAnchor)) emit selectionChanged();
    NotifyCursor();
}

}  // namespace morbanek
