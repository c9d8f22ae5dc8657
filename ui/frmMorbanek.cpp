#include "ui/frmMorbanek.h"

#include <QApplication>
#include <QAbstractItemView>
#include <QCheckBox>
#include <QComboBox>
#include <QCompleter>
#include <QFileDialog>
#include <QDir>
#include <QFont>
#include <QFontDatabase>
#include <QFontInfo>
#include <QIcon>
#include <QLineEdit>
#include <QProgressDialog>
#include <QPushButton>
#include <atomic>
#include <exception>
#include <memory>
#include <system_error>
#include <utility>

#include "base/DisplayedPath.h"
#include "base/OutputRules.h"
#include "conversion/ConvertReport.h"
#include "conversion/modMorbanek.h"
#include "formats/Formats.h"
#include "merge/MergeDocument.h"
#include "merge/MergeReport.h"
#include "platform/Files.h"
#include "platform/PathSyntax.h"
#include "text/MessageText.h"
#include "text/Unicode.h"
#include "ui/LastOutput.h"
#include "ui/OpenDialog.h"
#include "ui/OutputChoiceControls.h"
#include "ui/OutputText.h"
#include "ui/QtText.h"
#include "ui/RunProgress.h"
#include "ui/WindowAccess.h"
#include "ui/WindowKeys.h"
#include "ui/WindowScale.h"

namespace morbanek {

namespace {

QRect Twips(int left, int top, int width, int height, double scale) {
    return ScaledTwips(QRect(left, top, width, height), scale);
}

constexpr int kClientWidth = 6615;
constexpr int kClientHeight = 6315;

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

// The theme's icon where the desktop has the package's installed, so that
// it matches the launcher's; otherwise the one built in.
QIcon WindowIcon() {
    QIcon builtIn;
    for (const int size : {16, 22, 24, 32, 48, 64, 128, 256}) {
        builtIn.addFile(QStringLiteral(":/morbanek/icons/%1x%1/apps/org.morbanek.Morbanek.png").arg(size), QSize(size, size));
    }
    return QIcon::fromTheme(QStringLiteral("org.morbanek.Morbanek"), builtIn);
}

}  // namespace

frmMorbanek::frmMorbanek(ReaderFactory makeReader, QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::MSWindowsFixedSizeDialogHint | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint),
      txtQVR(new QLineEdit(this)),
      cmdBrowse(new QPushButton(QStringLiteral("..."), this)),
      txtXLIFF(new OutputText(this)),
      cmdConvert(new QPushButton(QStringLiteral("Convert"), this)),
      dlgOpen(new QFileDialog(this)),
      outputChoice_(new OutputChoiceControls(*this)),
      makeReader_(std::move(makeReader)) {
    if (!makeReader_) makeReader_ = ReaderFor(u"");

    setObjectName(QStringLiteral("frmMorbanek"));
    setWindowTitle(QStringLiteral("QVR to XLIFF"));
    setWindowIcon(WindowIcon());
    ReportWindowsAsFrames();
    const double scale = LayoutScale(*this);
    setFixedSize(ScaledTwips(QSize(kClientWidth, kClientHeight), scale));
    // Drops land on the window, whichever control is under the pointer.
    setAcceptDrops(true);

    txtQVR->setObjectName(QStringLiteral("txtQVR"));
    txtQVR->setGeometry(Twips(60, 60, 6075, 315, scale));
    txtQVR->setReadOnly(true);
    txtQVR->setAcceptDrops(false);

    cmdBrowse->setObjectName(QStringLiteral("cmdBrowse"));
    cmdBrowse->setGeometry(Twips(6240, 60, 315, 315, scale));

    txtXLIFF->setObjectName(QStringLiteral("txtXLIFF"));
    txtXLIFF->setGeometry(Twips(60, 480, 6495, 5295, scale));
    txtXLIFF->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    txtXLIFF->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    txtXLIFF->setFont(OutputFont());
    // Tab moves on along the tab order, as in the other controls.
    txtXLIFF->setTabChangesFocus(true);
    txtXLIFF->setAcceptDrops(false);
    txtXLIFF->viewport()->setAcceptDrops(false);

    cmdConvert->setObjectName(QStringLiteral("cmdConvert"));
    cmdConvert->setGeometry(Twips(5460, 5880, 1095, 375, scale));
    // The output's choice in the row's free space, to the left of Convert.
    outputChoice_->List().setGeometry(Twips(60, 5895, 1575, 345, scale));
    outputChoice_->CopySource().setGeometry(Twips(1755, 5895, 3300, 345, scale));

    for (QPushButton* button : {cmdBrowse, cmdConvert}) {
        button->setAutoDefault(false);
        button->setDefault(false);
        PressOnEnter(*button);
    }
    PressOnShortcut(*cmdBrowse, {QKeySequence(Qt::CTRL | Qt::Key_O)});
    PressOnShortcut(*cmdConvert, {QKeySequence(Qt::CTRL | Qt::Key_Return), QKeySequence(Qt::CTRL | Qt::Key_Enter)});
    new OutputZoom(*txtXLIFF);

    const QString documentTip = QStringLiteral("The QVR document to convert, or the translated XLIFF file to merge back");
    Describe(*txtQVR, QStringLiteral("Document"), documentTip);
    Describe(*cmdBrowse, QStringLiteral("Choose a document"),
             QStringLiteral("Choose a QVR document or a translated XLIFF file (Ctrl+O)"));
    Describe(*txtXLIFF, QStringLiteral("XLIFF output"),
             QStringLiteral("The XLIFF written by the last conversion, or the document a merge wrote"));
    Describe(*cmdConvert, QStringLiteral("Convert"),
             QStringLiteral("Convert the document into XLIFF beside it, or merge the XLIFF file back (Ctrl+Return)"));
    lastOutput_ = new LastOutput(*txtXLIFF, *txtQVR, documentTip,
                                 [this](const QString& text) { Tell(QMessageBox::Warning, text); });

    dlgOpen->setObjectName(QStringLiteral("dlgOpen"));
    // Qt's own dialog: it keeps its state in this object between uses, and
    // it behaves the same on every platform.
    dlgOpen->setOption(QFileDialog::DontUseNativeDialog);
    dlgOpen->setAcceptMode(QFileDialog::AcceptOpen);
    dlgOpen->setFileMode(QFileDialog::ExistingFile);
    // "*" rather than "*.*", which would hide names without a dot.
    dlgOpen->setNameFilters({QStringLiteral("KORV documents (*.qvr)"), QStringLiteral("XLIFF files (*.xlf)"),
                              QStringLiteral("All files (*)")});
    dlgOpen->setDefaultSuffix(QStringLiteral("qvr"));
    FitOpenDialog(*dlgOpen, scale);

    setTabOrder(txtQVR, cmdBrowse);
    setTabOrder(cmdBrowse, txtXLIFF);
    setTabOrder(txtXLIFF, cmdConvert);
    setTabOrder(cmdConvert, &outputChoice_->List());
    setTabOrder(&outputChoice_->List(), &outputChoice_->CopySource());
    txtQVR->setFocus();

    connect(cmdBrowse, &QPushButton::clicked, this, &frmMorbanek::cmdBrowse_Click);
    connect(cmdConvert, &QPushButton::clicked, this, &frmMorbanek::cmdConvert_Click);
}

frmMorbanek::~frmMorbanek() {
    // Before the controls go, since the run fills one of them.
    run_.reset();
    DeleteProgress();
    if (waitCursor_) QApplication::restoreOverrideCursor();
}

void frmMorbanek::DeleteProgress() {
    if (!dlgProgress) return;
    // Its last events (it hides as it goes) are no business of the window's.
    dlgProgress->removeEventFilter(this);
    delete dlgProgress;
}

void frmMorbanek::SetMessageHandler(MessageHandler handler) { tell_ = std::move(handler); }

void frmMorbanek::SetProgressObserver(ConversionRun::Progress observer) { observeProgress_ = std::move(observer); }

bool frmMorbanek::SetOutput(std::u16string_view name, std::optional<bool> copySource) {
    return outputChoice_->Choose(name, copySource);
}

void frmMorbanek::Tell(QMessageBox::Icon icon, const QString& text) {
    if (tell_) {
        tell_(icon, text);
        return;
    }
    QMessageBox box(icon, windowTitle(), text, QMessageBox::Ok, this);
    box.exec();
}

void frmMorbanek::cmdBrowse_Click() {
    if (busy_) return;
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
    if (busy_) return;
    const QString shown = txtQVR->text();
    if (shown.isEmpty()) return;
    // The path SetDocument was given, when the field still shows it: it
    // names the file exactly, which the field's text may not.
    DisplayedPath document{DisplayedPath::Outcome::kFound, documentPath_};
    if (shown != shownDocument_) document = ResolveDisplayedPath(shown.toStdU16String());
    if (document.outcome == DisplayedPath::Outcome::kAmbiguous) {
        Tell(QMessageBox::Warning, FromU16(AmbiguousNameSentence(document.path)));
        return;
    }

    if (const InputLook look = LookAtInput(document.path, FileName(document.path), makeReader_);
        look.kind == InputKind::kTranslated) {
        Merge(document.path, look);
        return;
    }

    // Shared with the run's thread, which fills it in before the run ends.
    auto result = std::make_shared<ConvertResult>();
    const std::u16string path = document.path;
    ConversionRun::Work work = [path, makeReader = makeReader_, observe = observeProgress_, result,
                                output = outputChoice_->OutputName(), writerOptions = outputChoice_->Options()](
                                   OutputView& view, const std::atomic<bool>& cancel,
                                   const ConversionRun::Progress& progress) {
        ConvertOptions options;
        options.cancel = &cancel;
        options.progress = [&](std::int64_t done, std::int64_t total) {
            if (observe) observe(done, total);
            progress(done, total);
        };
        *result = ConvertDocument(path, makeReader, *WriterFor(output, writerOptions), view, options);
        return result->outcome == ConvertResult::Outcome::kCancelled;
    };
    StartRun(
        std::move(work), [path](std::int64_t done, std::int64_t total) { return ConvertingLabel(path, done, total); },
        [this, path, result](const std::exception_ptr& failure, bool stopped) {
            const std::u16string_view name = FileName(path);
            if (failure) {
                Tell(QMessageBox::Critical, FromU16(FailureSentence(path, failure, NotConvertedOutcome(path))));
            } else if (stopped) {
                // The user asked for it; the old output is as it was.
            } else if (!result->Converted()) {
                Tell(QMessageBox::Warning, FromU16(RefusedSentence(name, *result)));
            } else {
                lastOutput_->Set(result->outputPath);
                if (!result->leftOut.empty()) Tell(QMessageBox::Warning, FromU16(LeftOutSentence(name, *result)));
            }
        });
}

void frmMorbanek::Merge(const std::u16string& xliff, const InputLook& look) {
    auto result = std::make_shared<MergeResult>();
    // The look's reader, so that the run reads the file's start no second time.
    ConversionRun::Work work = [xliff, look, observe = observeProgress_, result](OutputView& view,
                                                                          const std::atomic<bool>& cancel,
                                                                          const ConversionRun::Progress& progress) {
        MergeRequest request;
        request.xliff = xliff;
        MergeOptions options;
        options.cancel = &cancel;
        options.progress = [&](std::int64_t done, std::int64_t total) {
            if (observe) observe(done, total);
            progress(done, total);
        };
        *result = MergeDocument(request, look, view, options);
        return result->outcome == MergeResult::Outcome::kCancelled;
    };
    StartRun(
        std::move(work), [xliff](std::int64_t, std::int64_t) { return MergingLabel(xliff); },
        [this, xliff, result](const std::exception_ptr& failure, bool stopped) {
            const std::u16string_view name = FileName(xliff);
            if (failure) {
                Tell(QMessageBox::Critical, FromU16(FailureSentence(xliff, failure, NotMergedOutcome(), Task::kMerge)));
            } else if (stopped) {
                // The user asked for it; any earlier merged document is as it was.
            } else if (!result->Merged()) {
                Tell(QMessageBox::Warning, FromU16(MergeRefusedSentence(name, *result)));
            } else {
                lastOutput_->Set(result->outputPath);
                Tell(result->leftOut.empty() ? QMessageBox::Information : QMessageBox::Warning,
                     FromU16(MergedSentence(name, *result)));
            }
        });
}

}  // namespace morbanek
