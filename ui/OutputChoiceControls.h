// The window's choice of output: a list of the outputs the conversion can
// write (formats/' OutputChoices, by their labels) and "Copy source into
// empty targets", enabled for an output that can copy. Both are remembered
// between runs (QSettings, the application's), and the next Convert uses
// them.
#pragma once

#include <QObject>
#include <optional>
#include <string>
#include <string_view>

#include "formats/Formats.h"

class QCheckBox;
class QComboBox;
class QWidget;

namespace morbanek {

class OutputChoiceControls final : public QObject {
    Q_OBJECT

public:
    // Makes the two controls as children of `window`, showing what was
    // remembered (the default output, no copying, when nothing or an output
    // this build does not know was). A child of `window`.
    explicit OutputChoiceControls(QWidget& window);

    [[nodiscard]] QComboBox& List() const { return *cboOutput_; }
    [[nodiscard]] QCheckBox& CopySource() const { return *chkCopySource_; }

    // The output chosen now (OutputChoice::name) and its options.
    [[nodiscard]] std::u16string OutputName() const;
    [[nodiscard]] WriterOptions Options() const;

    // Chooses the output named `name` (false, changing nothing, for a name
    // no output has) and, when given, sets copying; remembered as a choice
    // the user makes is.
    bool Choose(std::u16string_view name, std::optional<bool> copySource = std::nullopt);

private:
    void Remember() const;
    void EnableCopying();

    QComboBox* cboOutput_;
    QCheckBox* chkCopySource_;
};

}  // namespace morbanek
