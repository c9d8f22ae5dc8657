#include "ui/ConversionRun.h"

#include <QMetaObject>
#include <utility>

#include "ui/OutputText.h"

namespace morbanek {

ConversionRun::ConversionRun(OutputText& field, Work work)
    : field_(field), work_(std::move(work)), view_([this] { RequestPump(); }) {
    pumpTimer_.setSingleShot(true);
    pumpTimer_.setInterval(0);
    connect(&pumpTimer_, &QTimer::timeout, this, &ConversionRun::Pump);
    thread_ = std::thread([this] { RunWork(); });
}

ConversionRun::~ConversionRun() {
    Cancel();
    // Once the thread has ended nothing asks for a Pump any more, and
    // QObject's destructor drops the one that may still be posted.
    if (thread_.joinable()) thread_.join();
}

void ConversionRun::RunWork() {
    bool stopped = false;
    std::exception_ptr failure;
    try {
        stopped = work_(view_, cancel_, [this](std::int64_t done, std::int64_t total) {
            done_.store(done, std::memory_order_relaxed);
            total_.store(total, std::memory_order_relaxed);
            RequestPump();
        });
    } catch (...) {
        failure = std::current_exception();
    }
    // What was shown before a failure stays visible with its message.
    try {
        view_.Finish();
    } catch (...) {
        if (!failure) failure = std::current_exception();
    }
    stopped_ = stopped;
    failure_ = failure;
    workReturned_.store(true, std::memory_order_release);
    RequestPump();
}

void ConversionRun::RequestPump() {
    if (pumpRequested_.exchange(true)) return;
    // A timer is started on its own thread only.
    QMetaObject::invokeMethod(
        this, [this] { pumpTimer_.start(); }, Qt::QueuedConnection);
}

void ConversionRun::Pump() {
    // Cleared first, so that a piece queued from now on asks again.
    pumpRequested_.store(false);
    if (ended_) return;
    const std::int64_t done = done_.load(std::memory_order_relaxed);
    const std::int64_t total = total_.load(std::memory_order_relaxed);
    if (done != shownDone_ || total != shownTotal_) {
        shownDone_ = done;
        shownTotal_ = total;
        emit progressed(done, total);
    }
    // Read before the pieces are taken: once it is true, every piece is queued.
    const bool returned = workReturned_.load(std::memory_order_acquire);
    if (returned && stopped_) {
        view_.Drop();
        field_.clear();
        End();
        return;
    }
    if (cancelled_ && !returned) return;  // the work will say how it ended
    if (FillField(field_, view_, kSlice)) {
        pumpTimer_.start();
    } else if (returned) {
        End();
    }
}

void ConversionRun::Cancel() {
    if (ended_ || cancelled_) return;
    cancelled_ = true;
    cancel_.store(true, std::memory_order_relaxed);
    view_.StopWaiting();
}

void ConversionRun::End() {
    thread_.join();  // it has returned from the work; only its last steps remain
    ended_ = true;
    emit finished();
}

}  // namespace morbanek
