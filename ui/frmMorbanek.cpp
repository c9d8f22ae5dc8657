#include "ui/frmMorbanek.h"

#include <QApplication>
#include <QAbstractItemView>
#include <QCompleter>
#include <QDir>
#include <QDragEnterEvent>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QFont>
#include <QFontDatabase>
#include <QFontInfo>
#include <QLineEdit>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QUrl>
#include <exception>
#include <memory>
#include <system_error>
#include <utility>

#include "conversion/modMorbanek.h"
#include "reader/QvrDocumentReader.h"
#include "ui/PlainTextOutputView.h"

namespace morbanek {

namespace {

constexpr QRect Twips(int left, int top, int width, int height) {
    return {left / kTwipsPerPixel, top / kTwipsPerPixel, width / kTwipsPerPixel, height / kTwipsPerPixel};
}

constexpr int kClientWidth = 6615;
constexpr int kClientHeight = 6315;
// How many left-out segment indexes a message lists before "and N more".
constexpr std::size_t kIndexesShown = 10;

// Courier New where it exists (fontconfig also maps the name to a
// metric-compatible face), otherwise the system's fixed-pitch font, so that
// the indentation of the XLIFF lines stays visible.
QFont OutputFont() {
    QFont font(QStringLiteral("Courier New"), 9);
    font.setStyleHint(QFont::TypeWriter);
    if (QFontInfo(font).fixedPitch()) return font;
    font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    font.setPointSize(9);
    return font;
}

// The path of the one local file in a drag, empty for anything else.
QString DroppedFile(const QMimeData* data) {
    if (data == nullptr || !data->hasUrls()) return {};
    const QList<QUrl> urls = data->urls();
    if (urls.size() != 1 || !urls.front().isLocalFile()) return {};
    const QFileInfo file(urls.front().toLocalFile());
    if (!file.isFile()) return {};
    return QDir::toNativeSeparators(file.absoluteFilePath());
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

QString ShownName(const QString& path) {
    const QString name = QFileInfo(path).fileName();
    return name.isEmpty() ? path : name;
}

QString FromU16(std::u16string_view text) {
    return QStringView(text.data(), static_cast<qsizetype>(text.size())).toString();
}

QString RefusedMessage(const QString& document, const ConvertResult& result) {
    const bool unreadable = result.outcome == ConvertResult::Outcome::kOpenFailed ||
                            result.outcome == ConvertResult::Outcome::kHeaderFailed;
    const QString verb = unreadable ? QStringLiteral("could not be read") : QStringLiteral("was not converted");
    return QStringLiteral("%1 %2: %3.").arg(ShownName(document), verb, FromU16(result.message));
}

QString LeftOutMessage(const QString& document, const ConvertResult& result) {
    const std::size_t count = result.leftOut.size();
    QString indexes;
    for (std::size_t i = 0; i < count && i < kIndexesShown; ++i) {
        if (i > 0) indexes += QStringLiteral(", ");
        indexes += QString::number(result.leftOut[i]);
    }
    if (count > kIndexesShown) indexes += QStringLiteral(" and %1 more").arg(count - kIndexesShown);
    const QString output = ShownName(FromU16(result.outputPath));
    if (count == 1) {
        return QStringLiteral("%1 was converted to %2, but segment %3 could not be read and was left out.")
            .arg(ShownName(document), output, indexes);
    }
    return QStringLiteral("%1 was converted to %2, but %3 segments could not be read and were left out: %4.")
        .arg(ShownName(document), output, QString::number(count), indexes);
}

QString FailureMessage(const QString& document, const QString& error) {
    const QString output = ShownName(FromU16(OutputPathFor(document.toStdU16String())));
    return QStringLiteral("%1\n\n%2 was not converted; any earlier %3 is as it was.")
        .arg(error, ShownName(document), output);
}

// Shows the busy cursor for as long as it lives.
class BusyCursor {
public:
    BusyCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~BusyCursor() { QApplication::restoreOverrideCursor(); }
    BusyCursor(const BusyCursor&) = delete;
    BusyCursor& operator=(const BusyCursor&) = delete;
};

}  // namespace

frmMorbanek::frmMorbanek(ReaderFactory makeReader, QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::MSWindowsFixedSizeDialogHint | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint),
      txtQVR(new QLineEdit(this)),
      cmdBrowse(new QPushButton(QStringLiteral("..."), this)),
      txtXLIFF(new QPlainTextEdit(this)),
      cmdConvert(new QPushButton(QStringLiteral("Convert"), this)),
      dlgOpen(new QFileDialog(this)),
      makeReader_(std::move(makeReader)) {
    if (!makeReader_) makeReader_ = [] { return std::make_unique<QvrDocumentReader>(); };

    setObjectName(QStringLiteral("frmMorbanek"));
    setWindowTitle(QStringLiteral("QVR to XLIFF"));
    setFixedSize(Twips(0, 0, kClientWidth, kClientHeight).size());
    // Drops land on the window, whichever control is under the pointer.
    setAcceptDrops(true);

    txtQVR->setObjectName(QStringLiteral("txtQVR"));
    txtQVR->setGeometry(Twips(60, 60, 6075, 315));
    txtQVR->setReadOnly(true);
    txtQVR->setAcceptDrops(false);

    cmdBrowse->setObjectName(QStringLiteral("cmdBrowse"));
    cmdBrowse->setGeometry(Twips(6240, 60, 315, 315));

    txtXLIFF->setObjectName(QStringLiteral("txtXLIFF"));
    txtXLIFF->setGeometry(Twips(60, 480, 6495, 5295));
    txtXLIFF->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    txtXLIFF->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    txtXLIFF->setLineWrapMode(QPlainTextEdit::NoWrap);
    txtXLIFF->setFont(OutputFont());
    // Tab moves on along the tab order, as in the other controls.
    txtXLIFF->setTabChangesFocus(true);
    txtXLIFF->setAcceptDrops(false);
    txtXLIFF->viewport()->setAcceptDrops(false);

    cmdConvert->setObjectName(QStringLiteral("cmdConvert"));
    cmdConvert->setGeometry(Twips(5460, 5880, 1095, 375));

    for (QPushButton* button : {cmdBrowse, cmdConvert}) {
        button->setAutoDefault(false);
        button->setDefault(false);
    }

    dlgOpen->setObjectName(QStringLiteral("dlgOpen"));
    // Qt's own dialog: it keeps its state in this object between uses, and
    // it behaves the same on every platform.
    dlgOpen->setOption(QFileDialog::DontUseNativeDialog);
    dlgOpen->setAcceptMode(QFileDialog::AcceptOpen);
    dlgOpen->setFileMode(QFileDialog::ExistingFile);
    // "*" rather than "*.*", which would hide names without a dot.
    dlgOpen->setNameFilters({QStringLiteral("KORV documents (*.qvr)"), QStringLiteral("All files (*)")});
    dlgOpen->setDefaultSuffix(QStringLiteral("qvr"));

    setTabOrder(txtQVR, cmdBrowse);
    setTabOrder(cmdBrowse, txtXLIFF);
    setTabOrder(txtXLIFF, cmdConvert);
    txtQVR->setFocus();

    connect(cmdBrowse, &QPushButton::clicked, this, &frmMorbanek::cmdBrowse_Click);
    connect(cmdConvert, &QPushButton::clicked, this, &frmMorbanek::cmdConvert_Click);
}

void frmMorbanek::SetMessageHandler(MessageHandler handler) { tell_ = std::move(handler); }

void frmMorbanek::Tell(QMessageBox::Icon icon, const QString& text) {
    if (tell_) {
        tell_(icon, text);
        return;
    }
    QMessageBox box(icon, windowTitle(), text, QMessageBox::Ok, this);
    box.exec();
}

void frmMorbanek::cmdBrowse_Click() {
    const int answer = dlgOpen->exec();
    // The file name's completion list can outlive the dialog when Enter closes
    // both at once; left open, it would swallow the next click in the window.
    for (QCompleter* completer : dlgOpen->findChildren<QCompleter*>()) {
        if (completer->popup() != nullptr) completer->popup()->hide();
    }
    if (answer != QDialog::Accepted) return;
    const QStringList files = dlgOpen->selectedFiles();
    if (files.isEmpty() || files.front().isEmpty()) return;
    txtQVR->setText(QDir::toNativeSeparators(files.front()));
}

void frmMorbanek::cmdConvert_Click() {
    const QString document = txtQVR->text();
    if (document.isEmpty()) return;

    ConvertResult result;
    QString failure;
    {
        const BusyCursor busy;
        PlainTextOutputView view(*txtXLIFF);
        try {
            try {
                result = ConvertDocument(document.toStdU16String(), makeReader_, view);
            } catch (...) {
                // What was written before the failure stays visible with
                // the message.
                view.Flush();
                throw;
            }
            view.Flush();
        } catch (const std::system_error& error) {
            failure = QStringLiteral("Error %1: %2.").arg(error.code().value()).arg(QString::fromUtf8(error.what()));
        } catch (const std::exception& error) {
            failure = QStringLiteral("Error: %1.").arg(QString::fromUtf8(error.what()));
        } catch (...) {
            failure = QStringLiteral("Error: an unknown failure.");
        }
    }

    if (!failure.isEmpty()) {
        Tell(QMessageBox::Critical, FailureMessage(document, failure));
    } else if (!result.Converted()) {
        Tell(QMessageBox::Warning, RefusedMessage(document, result));
    } else if (!result.leftOut.empty()) {
        Tell(QMessageBox::Warning, LeftOutMessage(document, result));
    }
}

void frmMorbanek::SetDocument(const QString& path) {
    if (path.isEmpty()) return;
    const QFileInfo file(path);
    const QString document = QDir::toNativeSeparators(file.absoluteFilePath());
    txtQVR->setText(document);
    // Only a path that cannot be read is opened now, by the reader Convert
    // would use, so that the message is Convert's own; anything else waits
    // for Convert, so that nothing is read before the user asks.
    if (file.isFile() && file.isReadable()) return;
    ConvertResult refused;
    try {
        const std::unique_ptr<DocumentReader> reader = makeReader_();
        refused.readerCode = reader->Open(document.toStdU16String());
        refused.message = reader->Message();
    } catch (...) {
        return;  // Convert reports what went wrong, with the whole conversion's handling
    }
    if (refused.readerCode == kSuccess) return;  // readable after all: Convert's to judge
    refused.outcome = ConvertResult::Outcome::kOpenFailed;
    Tell(QMessageBox::Warning, RefusedMessage(document, refused));
}

void frmMorbanek::dragEnterEvent(QDragEnterEvent* event) { TakeFileDrop(*event); }

void frmMorbanek::dragMoveEvent(QDragMoveEvent* event) { TakeFileDrop(*event); }

void frmMorbanek::dropEvent(QDropEvent* event) {
    const QString path = TakeFileDrop(*event);
    if (!path.isEmpty()) txtQVR->setText(path);
}

}  // namespace morbanek
