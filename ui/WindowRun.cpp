// A run in the window: the controls locked and the progress dialog shown
// while it works, its report when it ends, and its end when the window
// closes.
#include "ui/frmMorbanek.h"

#include <QApplication>
#include <QCloseEvent>
#include <QLineEdit>
#include <QProgressDialog>
#include <QPushButton>
#include <exception>
#include <memory>
#include <utility>

#include "ui/OutputText.h"
#include "ui/RunProgress.h"

namespace morbanek {

namespace {

// The events by which a user acts on a widget.
bool IsUserInput(QEvent::Type type) {
    switch (type) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick:
        case QEvent::Wheel:
        case QEvent::KeyPress:
        case QEvent::KeyRelease:
        case QEvent::ShortcutOverride:
        case QEvent::Shortcut:
        case QEvent::ContextMenu:
        case QEvent::TouchBegin:
        case QEvent::TouchUpdate:
        case QEvent::TouchEnd:
        case QEvent::TabletPress:
        case QEvent::TabletRelease:
        case QEvent::InputMethod: return true;
        default: return false;
    }
}

}  // namespace

void frmMorbanek::StartRun(ConversionRun::Work work, std::function<QString(std::int64_t, std::int64_t)> label,
                           RunReport report) {
    busy_ = true;
    progressLabel_ = std::move(label);
    report_ = std::move(report);
    // Locked before the dialog shows too: nothing may start a second run or
    // change the view the run fills.
    focusBefore_ = QApplication::focusWidget();
    cmdConvert->setEnabled(false);
    cmdBrowse->setEnabled(false);
    viewReadOnly_ = txtXLIFF->isReadOnly();
    txtXLIFF->setReadOnly(true);
    QApplication::setOverrideCursor(Qt::WaitCursor);
    waitCursor_ = true;

    dlgProgress = MakeRunProgress(*this, progressLabel_(0, 0));
    // The dialog is not modal, so that closing the window reaches it; its
    // input is held back here instead (see eventFilter).
    qApp->installEventFilter(this);
    // Over the dialog, the busy cursor would make its Cancel button look dead.
    dlgProgress->installEventFilter(this);
    // Its Cancel button and its close box say canceled(); Escape only
    // rejects the dialog, which must stop the run just the same.
    const auto cancel = [this] {
        if (run_) run_->Cancel();
    };
    connect(dlgProgress, &QProgressDialog::canceled, this, cancel);
    connect(dlgProgress, &QDialog::rejected, this, cancel);

    run_ = std::make_unique<ConversionRun>(*txtXLIFF, std::move(work));
    connect(run_.get(), &ConversionRun::progressed, this, &frmMorbanek::ShowProgress);
    // Queued, so that the run is not deleted from inside its own signal.
    connect(run_.get(), &ConversionRun::finished, this, &frmMorbanek::EndRun, Qt::QueuedConnection);
}

void frmMorbanek::ShowProgress(qint64 done, qint64 total) {
    if (dlgProgress) ShowRunProgress(*dlgProgress, progressLabel_(done, total), done, total);
}

bool frmMorbanek::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::Show && watched == dlgProgress) {
        if (waitCursor_) QApplication::restoreOverrideCursor();
        waitCursor_ = false;
        // As a modal dialog would be, so that Escape reaches it at once.
        dlgProgress->activateWindow();
    }
    // During a run the window and its controls take no input; the dialog,
    // a window of its own, does.
    if (busy_ && IsUserInput(event->type()) && watched->isWidgetType() &&
        static_cast<QWidget*>(watched)->window() == this) {
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

void frmMorbanek::EndRun() {
    if (!run_ || !run_->Ended()) return;  // a stale call for a run abandoned since
    const std::exception_ptr failure = run_->Failure();
    const bool stopped = run_->Stopped();
    run_.reset();
    Unlock();
    const RunReport report = std::move(report_);
    report(failure, stopped);
    busy_ = false;
    emit runFinished();
}

void frmMorbanek::AbandonRun() {
    run_.reset();
    txtXLIFF->clear();
    Unlock();
    report_ = {};
    busy_ = false;
}

void frmMorbanek::Unlock() {
    qApp->removeEventFilter(this);
    DeleteProgress();
    if (waitCursor_) QApplication::restoreOverrideCursor();
    waitCursor_ = false;
    txtXLIFF->setReadOnly(viewReadOnly_);
    cmdBrowse->setEnabled(true);
    cmdConvert->setEnabled(true);
    if (focusBefore_) focusBefore_->setFocus();
    focusBefore_.clear();
}

void frmMorbanek::closeEvent(QCloseEvent* event) {
    if (run_) {
        AbandonRun();
        emit runFinished();
    }
    QWidget::closeEvent(event);
}

}  // namespace morbanek
