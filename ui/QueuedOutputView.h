// The output view of a run on a worker thread and the window's field at the
// other end: the worker's lines are gathered into pieces of text that wait
// in a short queue until the UI thread puts them into the field, a slice of
// time at a time, so that neither thread waits long for the other and the
// text in between stays a few megabytes whatever the document.
#pragma once

#include <QString>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>

#include "base/OutputView.h"


namespace morbanek {

class OutputText;

// Lines for the field, in order.
struct OutputPiece {
    bool clearFirst = false;       // the field is emptied before the text goes in
    bool startsFirstLine = false;  // the text begins with the first line since the view was made or cleared
    QString text;                  // the lines, each after the first preceded by a line break
};

// Gathers the lines of one run into pieces of about `pieceUnits` UTF-16
// code units and queues them, at most `mostWaiting` at a time: the thread
// that writes waits while the queue is full, until the UI thread takes a
// piece or StopWaiting is called. The writing side (OutputView's calls and
// Finish) may be called from any thread, one call at a time, as
// ConvertDocument and MergeDocument make them; the reading side (Take,
// HasPieces, StopWaiting, Drop) from any other, usually the UI thread.
// What the field ends up holding is what PlainTextOutputView would put in it.
class QueuedOutputView final : public OutputView {
public:
    static constexpr qsizetype kPieceUnits = qsizetype{1} << 18;
    static constexpr std::size_t kMostWaiting = 8;

    // `pieceQueued` runs on the writing thread, with no lock held, after
    // each piece it queues; it must not call back into the view's writing side.
    explicit QueuedOutputView(std::function<void()> pieceQueued, qsizetype pieceUnits = kPieceUnits,
                              std::size_t mostWaiting = kMostWaiting);
    QueuedOutputView(const QueuedOutputView&) = delete;
    QueuedOutputView& operator=(const QueuedOutputView&) = delete;

    // Drops the lines gathered and the pieces waiting, and queues the
    // emptying of the field.
    void Clear() override;
    // Gathers `line`; queues a piece once enough have gathered, waiting for
    // room as said above. A line longer than a piece makes a piece of its own.
    void AppendLine(std::u16string_view line) override;
    // Queues what has gathered since the last piece, if anything, waiting
    // for room as AppendLine does. The run calls it once, after its last line.
    void Finish();

    // Moves the oldest waiting piece into `piece` and returns true; returns
    // false, leaving `piece` alone, when none waits.
    bool Take(OutputPiece& piece);
    [[nodiscard]] bool HasPieces() const;
    // From now on the writing side never waits: pieces queue without limit.
    // For a run that is to stop, so that it cannot hang on a full queue.
    void StopWaiting();
    // Drops every waiting piece.
    void Drop();

private:
    void Queue(OutputPiece piece);

    const std::function<void()> pieceQueued_;
    const qsizetype pieceUnits_;
    const std::size_t mostWaiting_;

    // The writing side's own.
    OutputPiece gathering_;
    bool hasLine_ = false;  // a line was appended since the view was made or cleared

    mutable std::mutex mutex_;
    std::condition_variable room_;
    std::deque<OutputPiece> waiting_;
    bool mayWait_ = true;
};

// Puts pieces from `source` into `field`, oldest first, until none waits or
// `budget` has passed (the piece under way always goes in whole, so a slice
// can overrun by one piece). A piece with clearFirst empties the field first.
// The inserted text is no edit the user made: the field's undo history is
// dropped, and its cursor and selection stay. Returns true when pieces
// still wait. UI thread only.
bool FillField(OutputText& field, QueuedOutputView& source, std::chrono::milliseconds budget);

}  // namespace morbanek
