// The window's progress dialog for a run, and the words it shows.
#pragma once

#include <QString>
#include <cstdint>
#include <string_view>

class QProgressDialog;
class QWidget;

namespace morbanek {

// How long a run goes before its dialog appears: a run that ends sooner
// never shows one.
inline constexpr int kProgressDelayMs = 500;

// A QProgressDialog over `window`, not modal, with `label`, a Cancel
// button and an empty bar; named "dlgProgress". It appears by itself once
// kProgressDelayMs have passed, unless it is deleted or cancelled first,
// and never closes or resets itself when its bar is full. The caller owns
// it (it is a child of `window`, so it goes at the latest with it).
[[nodiscard]] QProgressDialog* MakeRunProgress(QWidget& window, const QString& label);

// Shows `done` of `total` in the dialog's bar, and `label`. Unlike
// QProgressDialog::setValue it never runs the event loop, so that it can be
// called from anywhere. A `total` of 0 or less leaves the bar empty; `done`
// is held between 0 and `total`.
void ShowRunProgress(QProgressDialog& dialog, const QString& label, std::int64_t done, std::int64_t total);

// "Converting manual.qvr: 12,345 of 1,000,000 segments" for the document at
// `path`, or "Converting manual.qvr" while `total` is 0 or less.
[[nodiscard]] QString ConvertingLabel(std::u16string_view path, std::int64_t done, std::int64_t total);

// "Merging manual.xlf back into its document" for the XLIFF file at `path`.
[[nodiscard]] QString MergingLabel(std::u16string_view path);

}  // namespace morbanek
