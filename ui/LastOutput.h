// Where the window's last run wrote: the output view's context menu offers
// to open its folder or copy its path, and the path field's tooltip names it.
#pragma once

#include <QObject>
#include <QPoint>
#include <QString>
#include <functional>
#include <string>

class QAction;
class QLineEdit;

namespace morbanek {

class OutputText;

class LastOutput final : public QObject {
    Q_OBJECT

public:
    // Tells the user that the folder could not be opened.
    using Warn = std::function<void(const QString& text)>;

    // Takes over `view`'s context menu: its own entries, then "Open
    // Containing Folder" and "Copy Output Path", disabled until Set is
    // called. `field`'s tooltip becomes `fieldTip`, followed by the last
    // output's path once there is one. A child of `view`; `field` must
    // outlive it.
    LastOutput(OutputText& view, QLineEdit& field, const QString& fieldTip, Warn warn);

    // `path` (as PathFromSystem holds it, made absolute here) is the file the
    // last conversion or merge wrote. An empty path changes nothing.
    void Set(const std::u16string& path);

    // The path of the last output as Qt shows it, empty before the first.
    [[nodiscard]] QString Shown() const { return shown_; }

private:
    void ShowMenu(const QPoint& at);
    void OpenContainingFolder();
    void CopyPath();

    OutputText& view_;
    QLineEdit& field_;
    QString fieldTip_;
    Warn warn_;
    std::u16string path_;  // exactly, for the folder
    QString shown_;
    QAction* actOpenFolder_;
    QAction* actCopyPath_;
};

}  // namespace morbanek
