#include "ui/LastOutput.h"

#include <QAction>
#include <QClipboard>
#include <QDesktopServices>
#include <QFile>
#include <QGuiApplication>
#include <QLineEdit>
#include <QMenu>
#include <QUrl>
#include <memory>
#include <system_error>
#include <utility>

#include "conversion/ConvertReport.h"
#include "platform/PathSyntax.h"
#include "text/MessageText.h"
#include "text/Unicode.h"
#include "ui/OutputText.h"
#include "ui/QtText.h"

namespace morbanek {

namespace {

// The folder that holds `path` (a path as PathFromSystem holds it), as the
// bytes the system names it by.
std::string FolderOf(const std::u16string& path) { return ParentPath(SystemPath(path)); }

}  // namespace

LastOutput::LastOutput(OutputText& view, QLineEdit& field, const QString& fieldTip, Warn warn)
    : QObject(&view),
      view_(view),
      field_(field),
      fieldTip_(fieldTip),
      warn_(std::move(warn)),
      actOpenFolder_(new QAction(QStringLiteral("Open Containing Folder"), this)),
      actCopyPath_(new QAction(QStringLiteral("Copy Output Path"), this)) {
    actOpenFolder_->setObjectName(QStringLiteral("actOpenContainingFolder"));
    actCopyPath_->setObjectName(QStringLiteral("actCopyOutputPath"));
    for (QAction* action : {actOpenFolder_, actCopyPath_}) action->setEnabled(false);
    connect(actOpenFolder_, &QAction::triggered, this, &LastOutput::OpenContainingFolder);
    connect(actCopyPath_, &QAction::triggered, this, &LastOutput::CopyPath);
    view_.setContextMenuPolicy(Qt::CustomContextMenu);
    connect(&view_, &QWidget::customContextMenuRequested, this, &LastOutput::ShowMenu);
}

void LastOutput::Set(const std::u16string& path) {
    if (path.empty()) return;
    const std::string absolute = NormalAbsolutePath(SystemPath(path));
    path_ = PathFromSystem(absolute);
    shown_ = QFile::decodeName(QByteArray::fromStdString(absolute));
    // Escaped, and after the fixed first line, so that no name can make the
    // tooltip rich text or break its lines.
    field_.setToolTip(fieldTip_ + QChar(u'\n') + QStringLiteral("Last output: %1").arg(FromU16(Escaped(path_))));
    for (QAction* action : {actOpenFolder_, actCopyPath_}) action->setEnabled(true);
}

void LastOutput::ShowMenu(const QPoint& at) {
    // The view's own entries (Copy, Select All, ...) stay, with ours after them.
    const std::unique_ptr<QMenu> menu(view_.createStandardContextMenu(at));
    menu->setObjectName(QStringLiteral("mnuOutput"));
    menu->addSeparator();
    menu->addAction(actOpenFolder_);
    menu->addAction(actCopyPath_);
    // The position is the viewport's, as for every scroll area.
    menu->exec(view_.viewport()->mapToGlobal(at));
}

void LastOutput::OpenContainingFolder() {
    if (path_.empty()) return;
    const std::string folder = FolderOf(path_);
    const QString shown = QFile::decodeName(QByteArray::fromStdString(folder));
    if (QDesktopServices::openUrl(QUrl::fromLocalFile(shown))) return;
    if (warn_) warn_(FromU16(FolderNotOpenedSentence(PathFromSystem(folder))));
}

void LastOutput::CopyPath() {
    if (path_.empty()) return;
    QGuiApplication::clipboard()->setText(shown_);
}

}  // namespace morbanek
