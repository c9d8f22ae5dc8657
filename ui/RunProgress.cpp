#include "ui/RunProgress.h"

#include <QProgressBar>
#include <QProgressDialog>
#include <QWidget>
#include <algorithm>

#include "conversion/ConvertReport.h"
#include "text/MessageText.h"
#include "ui/QtText.h"

namespace morbanek {

namespace {

// The bar's own range; the run's counts may pass what an int holds.
constexpr int kBarSteps = 10000;

}  // namespace

QProgressDialog* MakeRunProgress(QWidget& window, const QString& label) {
    auto* dialog = new QProgressDialog(label, QStringLiteral("Cancel"), 0, kBarSteps, &window);
    dialog->setObjectName(QStringLiteral("dlgProgress"));
    dialog->setWindowTitle(window.windowTitle());
    // Not modal: the window system's request to close a window that a modal
    // dialog blocks never reaches it, and closing the window must stop the
    // run. The window takes no input meanwhile by itself (frmMorbanek).
    dialog->setWindowModality(Qt::NonModal);
    dialog->setAutoClose(false);
    dialog->setAutoReset(false);
    // The dialog's clock starts at its minimum value; before that it would
    // appear after its default of four seconds.
    dialog->setMinimumDuration(kProgressDelayMs);
    dialog->setValue(0);
    return dialog;
}

void ShowRunProgress(QProgressDialog& dialog, const QString& label, std::int64_t done, std::int64_t total) {
    if (dialog.labelText() != label) dialog.setLabelText(label);
    auto* bar = dialog.findChild<QProgressBar*>();
    if (bar == nullptr || total <= 0) return;
    const double share = static_cast<double>(std::clamp<std::int64_t>(done, 0, total)) / static_cast<double>(total);
    // The bar is set directly: the dialog's setValue runs the event loop
    // once the dialog is up.
    bar->setValue(static_cast<int>(share * kBarSteps));
}

QString ConvertingLabel(std::u16string_view path, std::int64_t done, std::int64_t total) {
    const QString name = FromU16(Escaped(FileName(path)));
    if (total <= 0) return QStringLiteral("Converting %1").arg(name);
    return QStringLiteral("Converting %1: %2 of %3 %4")
        .arg(name, FromU16(GroupedDecimalText(done)), FromU16(GroupedDecimalText(total)),
             total == 1 ? QStringLiteral("segment") : QStringLiteral("segments"));
}

QString MergingLabel(std::u16string_view path) {
    return QStringLiteral("Merging %1 back into its document").arg(FromU16(Escaped(FileName(path))));
}

}  // namespace morbanek
