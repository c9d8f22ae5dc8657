// How the window takes a document's path: set by its caller, or dropped
// on it.
#include "ui/frmMorbanek.h"

#include <QDir>
#include <QDragEnterEvent>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QLineEdit>
#include <QMimeData>
#include <QUrl>

#include "base/DisplayedPath.h"
#include "base/ReportLines.h"
#include "formats/Formats.h"
#include "platform/Files.h"
#include "platform/PathSyntax.h"
#include "text/Unicode.h"
#include "ui/QtText.h"

namespace morbanek {

namespace {

// The path of the one local file in a drag, empty for anything else.
QString DroppedFile(const QMimeData* data) {
    if (data == nullptr || !data->hasUrls()) return {};
    const QList<QUrl> urls = data->urls();
    if (urls.size() != 1 || !urls.front().isLocalFile()) return {};
    const QFileInfo file(urls.front().toLocalFile());
    if (file.isFile()) return QDir::toNativeSeparators(file.absoluteFilePath());
    // Qt cannot name a file whose name is not UTF-8; find it on the disk.
    const DisplayedPath found = ResolveDisplayedPath(file.absoluteFilePath().toStdU16String());
    FileStatus st;
    const bool isFile = StatusOf(SystemPath(found.path), st) == 0 && st.kind == FileKind::kRegular;
    if (found.outcome == DisplayedPath::Outcome::kAmbiguous || (found.outcome == DisplayedPath::Outcome::kFound && isFile)) {
        return file.absoluteFilePath();
    }
    return {};
}

// Accepts a drag or drop of one local file and returns its path; ignores
// anything else and returns an empty path. Taking a path never moves the
// file, so the action is a copy or a link, never the move a file manager
// may propose.
QString TakeFileDrop(QDropEvent& event) {
    const QString path = DroppedFile(event.mimeData());
    const Qt::DropActions possible = event.possibleActions();
    const Qt::DropAction action = (possible & Qt::CopyAction)   ? Qt::CopyAction
                                  : (possible & Qt::LinkAction) ? Qt::LinkAction
                                                                : Qt::IgnoreAction;
    if (path.isEmpty() || action == Qt::IgnoreAction) {
        event.ignore();
        return {};
    }
    event.setDropAction(action);
    event.accept();
    return path;
}

}  // namespace

void frmMorbanek::SetDocument(const QString& path) {
    SetDocument(PathFromSystem(QFile::encodeName(path).toStdString()));
}

void frmMorbanek::SetDocument(const std::u16string& path) {
    if (path.empty() || busy_) return;
    // Made absolute on the bytes of the name, which Qt could not hold.
    const std::string absolute = NormalAbsolutePath(SystemPath(path));
    documentPath_ = PathFromSystem(absolute);
    shownDocument_ = QFile::decodeName(QByteArray::fromStdString(absolute));
    txtQVR->setText(shownDocument_);
    // Only a path that cannot be read is looked at now, the way Convert
    // would, so that the message is Convert's own; anything else waits for
    // Convert, so that nothing is read before the user asks.
    const InputLook look = LookAtInput(documentPath_, FileName(documentPath_), makeReader_, InputLookDepth::kReadability);
    if (look.unreadable) Tell(QMessageBox::Warning, FromU16(look.reason));
}

void frmMorbanek::dragEnterEvent(QDragEnterEvent* event) {
    if (busy_) {
        event->ignore();
        return;
    }
    TakeFileDrop(*event);
}

void frmMorbanek::dragMoveEvent(QDragMoveEvent* event) {
    if (busy_) {
        event->ignore();
        return;
    }
    TakeFileDrop(*event);
}

void frmMorbanek::dropEvent(QDropEvent* event) {
    if (busy_) {
        event->ignore();
        return;
    }
    const QString path = TakeFileDrop(*event);
    if (!path.isEmpty()) txtQVR->setText(path);
}

}  // namespace morbanek
