// What screen readers and tooltips say about the window and its controls.
#pragma once

#include <QString>

class QWidget;

namespace morbanek {

// Gives `control` the accessible name `name` (what a screen reader reads
// for it, in place of a caption such as "...") and `description` as its
// accessible description and its tooltip.
void Describe(QWidget& control, const QString& name, const QString& description);

// Makes assistive technology see every frmMorbanek as a frame (a top-level
// window, "frame" under at-spi) rather than the plain client area that Qt
// reports for a QWidget; its name stays its title. Takes effect for windows
// not yet seen by assistive technology; calling it again changes nothing.
void ReportWindowsAsFrames();

}  // namespace morbanek
