// The starting size of the window's file dialog (Qt's own one), so that its
// list shows each file's name, size, type and date whole.
#pragma once

class QFileDialog;

namespace morbanek {

// The size that `dialog` opens with the first time, in logical pixels at
// scale 1: room for the side bar and the four columns of its detailed list.
inline constexpr int kOpenDialogWidth = 880;
inline constexpr int kOpenDialogHeight = 520;

// Gives `dialog` a starting size of kOpenDialogWidth by kOpenDialogHeight
// times `scale` (see LayoutScale), held within its screen, and sizes its
// list's size, type and date columns to what the folder shown needs, each
// time a folder is read and each time the dialog shows. The user's own
// size of the dialog is kept between uses. Does nothing to a native dialog.
void FitOpenDialog(QFileDialog& dialog, double scale);

}  // namespace morbanek
