/*
 * Carries output lines from the thread that makes them to the one that owns the field. AppendLine
 * gathers lines without a lock, so one thread alone may call it, Clear and Finish; full pieces go
 * through Queue into a bounded list under mutex_. The other side calls FillField, which takes
 * pieces in order until its time is used up. Finish has to end a run, or the last part piece stays
 * behind.
 */
#include "ui/QueuedOutputView.h"

#include <QElapsedTimer>
#include <QStringView>
#include <utility>

#include "ui/OutputText.h"

namespace morbanek {

QueuedOutputView::QueuedOutputView(std::function<void()> pieceQueued, qsizetype pieceUnits, std::size_t mostWaiting)
    : pieceQueued_(std::move(pieceQueued)), pieceUnits_(pieceUnits), mostWaiting_(mostWaiting) {}

// Waiting pieces are dropped at once, but the field is emptied later, when the clearFirst piece is
// taken.
void QueuedOutputView::Clear() {
    gathering_ = {};
    hasLine_ = false;
    {
        const std::lock_guard<std::mutex> lock(mutex_);
        waiting_.clear();
    }
    room_.notify_all();
    Queue(OutputPiece{true, false, {}});
}

void QueuedOutputView::AppendLine(std::u16string_view line) {
    // A piece handed on leaves an empty string without capacity, so each new one reserves its
    // space once.
    if (gathering_.text.capacity() == 0) gathering_.text.reserve(pieceUnits_ + 1024);
    // The line break goes before a line, not after it, so that the field
    // does not end in an empty line that the file does not have.
    if (hasLine_) {
        gathering_.text += QChar(u'\n');
    } else {
        gathering_.startsFirstLine = true;
    }
    hasLine_ = true;
    gathering_.text += QStringView(line.data(), static_cast<qsizetype>(line.size()));
    if (gathering_.text.size() >= pieceUnits_) Queue(std::exchange(gathering_, {}));
}

void QueuedOutputView::Finish() {
    // A run of one empty line has no text, but startsFirstLine is set and it must still be queued.
    if (gathering_.text.isEmpty() && !gathering_.startsFirstLine) return;
    Queue(std::exchange(gathering_, {}));
}

void QueuedOutputView::Queue(OutputPiece piece) {
    {
        std::unique_lock<std::mutex> lock(mutex_);
        // Holds the producer back while the list is full. After StopWaiting it goes on at once and
        // the list may outgrow the limit.
        room_.wait(lock, [this] { return waiting_.size() < mostWaiting_ || !mayWait_; });
        waiting_.push_back(std::move(piece));
    }
    // Called without the lock, so the callback may call Take or HasPieces.
    if (pieceQueued_) pieceQueued_();
}

bool QueuedOutputView::Take(OutputPiece& piece) {
    {
        const std::lock_guard<std::mutex> lock(mutex_);
        if (waiting_.empty()) return false;
        piece = std::move(waiting_.front());
        waiting_.pop_front();
    }
    room_.notify_one();
    return true;
}

bool QueuedOutputView::HasPieces() const {
    const std::lock_guard<std::mutex> lock(mutex_);
    return !waiting_.empty();
}

void QueuedOutputView::StopWaiting() {
    {
        const std::lock_guard<std::mutex> lock(mutex_);
        mayWait_ = false;
    }
    room_.notify_all();
}

void QueuedOutputView::Drop() {
    {
        const std::lock_guard<std::mutex> lock(mutex_);
        waiting_.clear();
    }
    room_.notify_all();
}

// Takes at least one piece if there is one, even with a budget of 0. True means pieces are left
// and it should be called again.
bool FillField(OutputText& field, QueuedOutputView& source, std::chrono::milliseconds budget) {
    QElapsedTimer clock;
    clock.start();
    OutputPiece piece;
    while (source.Take(piece)) {
        if (piece.clearFirst) field.clear();
        field.appendOutput(piece.text, piece.startsFirstLine);
        if (clock.elapsed() >= budget.count()) break;
    }
    return source.HasPieces();
}

}  // namespace morbanek
