#include "ui/OpenDialog.h"

#include <QEvent>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QHeaderView>
#include <QScreen>
#include <QTimer>
#include <QTreeView>
#include <algorithm>
#include <cmath>

namespace morbanek {

namespace {

// The detailed list's columns after the name: size, type, date. Qt sizes
// them for short samples ("mp3Folder"), which cuts "plain text document".
constexpr int kFirstFittedColumn = 1;

// Each folder's own needs: widths kept from a folder with longer types
// would push the last column out of sight in the next one.
void FitColumns(QTreeView& list) {
    for (int column = kFirstFittedColumn; column < list.header()->count(); ++column) {
        list.resizeColumnToContents(column);
    }
}

// Widens the columns soon after each folder is read and each time the
// dialog shows: a list not yet shown has laid out none of its rows.
class ColumnFitter final : public QObject {
public:
    ColumnFitter(QFileDialog& dialog, QTreeView& list, QFileSystemModel& model) : QObject(&list), list_(list) {
        connect(&model, &QFileSystemModel::directoryLoaded, this, &ColumnFitter::Soon);
        dialog.installEventFilter(this);
    }

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Show) Soon();
        return false;
    }

private:
    // Once the event loop has put the folder's rows into the list.
    void Soon() {
        QTimer::singleShot(0, this, [this] { FitColumns(list_); });
    }

    QTreeView& list_;
};

}  // namespace

void FitOpenDialog(QFileDialog& dialog, double scale) {
    if (!dialog.testOption(QFileDialog::DontUseNativeDialog)) return;
    QSize size(static_cast<int>(std::lround(kOpenDialogWidth * scale)),
               static_cast<int>(std::lround(kOpenDialogHeight * scale)));
    if (const QScreen* screen = dialog.screen()) size = size.boundedTo(screen->availableSize() * 9 / 10);
    dialog.resize(size.expandedTo(dialog.minimumSizeHint()));

    auto* list = dialog.findChild<QTreeView*>(QStringLiteral("treeView"));
    auto* model = dialog.findChild<QFileSystemModel*>();
    if (list == nullptr || model == nullptr) return;
    new ColumnFitter(dialog, *list, *model);
}

}  // namespace morbanek
