/*
 * Builds a list of outputs and a check box, restores both from the settings, and answers which
 * output and options apply now. The two widgets hold the state themselves, so there is no second
 * copy to keep in step. A change, by the user or through Choose, comes back as a widget signal,
 * which stores both values and, for the list, first decides whether the box is enabled.
 */
#include "ui/OutputChoiceControls.h"

#include <QAbstractItemView>
#include <QCheckBox>
#include <QComboBox>
#include <QSettings>
#include <QWidget>

#include "ui/QtText.h"
#include "ui/WindowAccess.h"

namespace morbanek {

namespace {

// Where the choice is kept in the application's settings.
const QString kOutputKey = QStringLiteral("conversion/output");
const QString kCopySourceKey = QStringLiteral("conversion/copySource");

}  // namespace

OutputChoiceControls::OutputChoiceControls(QWidget& window)
    : QObject(&window), cboOutput_(new QComboBox(&window)), chkCopySource_(new QCheckBox(&window)) {
    cboOutput_->setObjectName(QStringLiteral("cboOutput"));
    // Its list takes the focus while it is open: a screen reader names it.
    cboOutput_->view()->setAccessibleName(QStringLiteral("Outputs"));
    // The label is what the user reads; the name rides along as item data, and lookups and the
    // settings go by the name.
    for (const OutputChoice& output : OutputChoices()) cboOutput_->addItem(FromU16(output.label), FromU16(output.name));
    chkCopySource_->setObjectName(QStringLiteral("chkCopySource"));
    chkCopySource_->setText(QStringLiteral("Copy source into empty targets"));
    // Under at-spi Qt names the list by the output it shows, which says
    // what it is; elsewhere by this name.
    Describe(*cboOutput_, QStringLiteral("Output"),
             QStringLiteral("The XLIFF that Convert writes: 1.1, or 1.2 for translation tools such as Poedit, "
                            "Lokalize and OmegaT"));
    Describe(*chkCopySource_, QStringLiteral("Copy source into empty targets"),
             QStringLiteral("An empty target gets a copy of its source, marked as not translated, as OmegaT needs "
                            "(XLIFF 1.2)"));

    const QSettings settings;
    const QString remembered = settings.value(kOutputKey).toString();
    const int index = cboOutput_->findData(remembered);
    cboOutput_->setCurrentIndex(index >= 0 ? index : 0);
    chkCopySource_->setChecked(settings.value(kCopySourceKey, false).toBool());
    EnableCopying();

    // Connected only after restoring: otherwise setCurrentIndex above could run Remember while the
    // box is still unticked, and overwrite the stored tick before it is read.
    connect(cboOutput_, &QComboBox::currentIndexChanged, this, [this] {
        EnableCopying();
        Remember();
    });
    connect(chkCopySource_, &QCheckBox::toggled, this, [this] { Remember(); });
}

std::u16string OutputChoiceControls::OutputName() const {
    return cboOutput_->currentData().toString().toStdU16String();
}

WriterOptions OutputChoiceControls::Options() const {
    WriterOptions options;
    // The box keeps its tick while disabled, so the tick alone does not mean that copying applies.
    options.copySource = chkCopySource_->isEnabled() && chkCopySource_->isChecked();
    return options;
}

bool OutputChoiceControls::Choose(std::u16string_view name, std::optional<bool> copySource) {
    // Looked up before anything is set, so an unknown name leaves the copying choice alone too.
    const int index = cboOutput_->findData(FromU16(name));
    if (index < 0) return false;
    cboOutput_->setCurrentIndex(index);
    if (copySource) chkCopySource_->setChecked(*copySource);
    return true;
}

void OutputChoiceControls::EnableCopying() {
    const OutputChoice* output = OutputNamed(OutputName());
    chkCopySource_->setEnabled(output != nullptr && output->copiesSource);
}

void OutputChoiceControls::Remember() const {
    QSettings settings;
    settings.setValue(kOutputKey, cboOutput_->currentData().toString());
    // Stored even while the box is disabled, so the tick survives a spell with an output that
    // cannot copy.
    settings.setValue(kCopySourceKey, chkCopySource_->isChecked());
}

}  // namespace morbanek
