// One conversion or merge of the window, run on a thread of its own so that
// the UI thread stays free: the run's lines reach the window's field through
// a QueuedOutputView, put in by the UI thread a slice of time at a time.
#pragma once

#include <QObject>
#include <QTimer>
#include <QtGlobal>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <exception>
#include <functional>
#include <thread>

#include "ui/QueuedOutputView.h"


namespace morbanek {

class OutputText;

class ConversionRun final : public QObject {
    Q_OBJECT

public:
    using Progress = std::function<void(std::int64_t done, std::int64_t total)>;
    // What the run's thread does: converts or merges, showing its lines in
    // `view`, telling `progress` how far it has come, and stopping soon once
    // `cancel` turns true. Returns true when it stopped for `cancel` and
    // wrote nothing; false when it went to its end (refusals included).
    // Whatever it throws ends the run and is kept for Failure.
    using Work = std::function<bool(OutputView& view, const std::atomic<bool>& cancel, const Progress& progress)>;

    // The longest the UI thread spends putting lines into the field before
    // it goes back to its event loop. Short, since a piece takes the view
    // well under a millisecond: on a loaded machine the thread also waits
    // for a core within a slice, and the event loop must turn within 0.1 s.
    static constexpr std::chrono::milliseconds kSlice{20};

    // Starts `work` on a new thread at once. Its lines go into `field`,
    // which must outlive the run and which nothing else may change meanwhile.
    // Lives on the UI thread, as every member function is called there.
    ConversionRun(OutputText& field, Work work);
    // Cancels a run still going and waits for its thread, which takes as
    // long as the work takes to notice; the field keeps what it holds then.
    ~ConversionRun() override;
    ConversionRun(const ConversionRun&) = delete;
    ConversionRun& operator=(const ConversionRun&) = delete;

    // Asks the work to stop; does nothing once the run has ended or when
    // called again. Lines that arrive from now on wait, unshown, until the
    // work returns: when it stopped for the cancel they are dropped and the
    // field is emptied; when it went to its end anyway, they go in as usual.
    void Cancel();

    // True once finished() has been emitted.
    [[nodiscard]] bool Ended() const { return ended_; }
    // Once ended: true when the work stopped for a cancel.
    [[nodiscard]] bool Stopped() const { return stopped_; }
    // Once ended: what the work threw (or the view, at its end), or null.
    [[nodiscard]] std::exception_ptr Failure() const { return failure_; }

signals:
    // The work has reported `done` of `total`; emitted at most once per
    // trip through the event loop, with the latest figures.
    void progressed(qint64 done, qint64 total);
    // The work has returned and its thread has ended; the field holds every
    // line the work showed, or, when it stopped for a cancel, nothing.
    void finished();

private:
    void RunWork();  // on the run's thread
    // Asks for one Pump from the event loop, unless one is already asked
    // for; from any thread.
    void RequestPump();
    // Takes the latest figures and puts the waiting lines in, for a slice.
    void Pump();
    void End();

    OutputText& field_;
    Work work_;
    QueuedOutputView view_;
    std::atomic<bool> cancel_{false};
    std::atomic<bool> pumpRequested_{false};
    std::atomic<std::int64_t> done_{0};
    std::atomic<std::int64_t> total_{0};
    // Set by the run's thread before workReturned_, read after it.
    bool stopped_ = false;
    std::exception_ptr failure_;
    std::atomic<bool> workReturned_{false};
    // The UI thread's own. Pumps run from a zero-time timer rather than from
    // posted events: the event loop serves every posted event before due
    // timers, so pumps posted one after the other would hold timers back
    // for two slices.
    QTimer pumpTimer_;
    std::int64_t shownDone_ = -1;
    std::int64_t shownTotal_ = -1;
    bool cancelled_ = false;
    bool ended_ = false;
    std::thread thread_;
};

}  // namespace morbanek
