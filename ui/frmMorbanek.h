// frmMorbanek: the program's one window. The user picks a QVR document,
// presses Convert and reads the XLIFF that the conversion writes next to it;
// or picks a translated XLIFF file, and Convert merges it back into its
// document as a new one beside it.
#pragma once

#include <QMessageBox>
#include <QPointer>
#include <QWidget>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "reader/DocumentReader.h"
#include "ui/ConversionRun.h"

class QCloseEvent;
class QDragEnterEvent;
class QDragMoveEvent;
class QDropEvent;
class QFileDialog;
class QLineEdit;
class QProgressDialog;
class QPushButton;

namespace morbanek {

// The window's fixed layout is given in twips, 15 to a pixel at 96 DPI with
// the 8 pt system font it was drawn for; a larger logical DPI or system font
// makes it larger (see LayoutScale). Qt's high-DPI scaling turns logical
// pixels into device pixels.
inline constexpr int kTwipsPerPixel = 15;

class LastOutput;
class OutputChoiceControls;
class OutputText;
struct InputLook;

class frmMorbanek final : public QWidget {
    Q_OBJECT

public:
    // Shows one message to the user and returns once it has been seen.
    using MessageHandler = std::function<void(QMessageBox::Icon icon, const QString& text)>;

    // A window with empty fields. Conversions read documents through
    // readers from `makeReader`, which is called on the run's own thread;
    // an empty factory means QvrDocumentReader. Its layout is scaled for
    // the screen and the font it starts with (LayoutScale). Enter presses
    // the focused button, Ctrl+O "...", Ctrl+Return Convert; the view zooms
    // (OutputZoom), and its context menu opens the folder of the last
    // output or copies its path (LastOutput). Every control has an
    // accessible name, a description and a tooltip.
    explicit frmMorbanek(ReaderFactory makeReader = {}, QWidget* parent = nullptr);
    // Cancels a run still going and waits for its thread.
    ~frmMorbanek() override;

    // Every message of the window goes through `handler` instead of a modal
    // message box; an empty handler restores the message box.
    void SetMessageHandler(MessageHandler handler);

    // Puts `path`, made absolute without resolving links, into txtQVR for
    // Convert, which it does not press. When no file can be read at that
    // path (none is there, a folder, no permission), tells the user at once
    // with the message Convert would give; a file that can be read is left
    // for Convert to judge. An empty path changes nothing.
    void SetDocument(const QString& path);
    // As above for a path as PathFromSystem holds it (the bytes of a
    // command-line argument), which names the file exactly even where Qt
    // cannot show its name.
    void SetDocument(const std::u16string& path);

    // True from a click on Convert that starts a conversion or a merge until
    // it has ended and its messages have been given; the window takes no
    // input meanwhile (and SetDocument changes nothing). A run that lasts
    // longer than kProgressDelayMs shows a progress dialog with a Cancel
    // button; the dialog is not modal, so that closing the window reaches
    // it, and the window holds back its own input instead. Tests wait for it to turn false (see runFinished).
    [[nodiscard]] bool Busy() const { return busy_; }

    // Chooses the output the next Convert writes, by its name (as
    // `--xliff NAME` takes it), and when given whether it copies sources
    // into empty targets, as the user would in the window's list and
    // check box (and remembered alike). False, changing nothing, for a
    // name no output has.
    bool SetOutput(std::u16string_view name, std::optional<bool> copySource = std::nullopt);

    // For tests: `observer` is called on the run's thread with each of its
    // progress reports, before the window sees it, so that a test can hold
    // a run at a known point by waiting in it. Empty: none.
    void SetProgressObserver(ConversionRun::Progress observer);

signals:
    // A run has ended and its messages have been given: Busy() is false.
    void runFinished();

protected:
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    // Closing the window during a run, the dialog shown or not, cancels it
    // and waits for its thread, which stops within a piece of its input.
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // Puts the path of the file chosen in dlgOpen into txtQVR; a cancelled
    // dialog changes nothing.
    void cmdBrowse_Click();
    // Starts converting the document named in txtQVR, if any, and once the
    // run has ended tells the user about a refused document, left-out
    // segments or a failed conversion; a run the user cancelled says nothing.
    void cmdConvert_Click();
    // Starts merging the XLIFF file at `xliff` back into its document, as
    // Convert does for a path that names an XLIFF file, with the reader
    // Convert's `look` at it found.
    void Merge(const std::u16string& xliff, const InputLook& look);
    // What a run tells the user once it has ended: its failure (or null),
    // and whether it stopped for a cancel.
    using RunReport = std::function<void(const std::exception_ptr& failure, bool stopped)>;
    // Starts `work` with the window's controls locked and its progress
    // dialog waiting; `label` gives the dialog's text for a report of the
    // run's progress.
    void StartRun(ConversionRun::Work work, std::function<QString(std::int64_t done, std::int64_t total)> label,
                  RunReport report);
    void ShowProgress(qint64 done, qint64 total);
    // Unlocks the window once the run has ended, then gives its report.
    void EndRun();
    // Stops a run at once (the window is going): cancels it, waits for its
    // thread and unlocks the window, telling nothing; the view is emptied.
    void AbandonRun();
    // What StartRun locked, unlocked again.
    void Unlock();
    void DeleteProgress();
    void Tell(QMessageBox::Icon icon, const QString& text);

    QLineEdit* txtQVR;
    QPushButton* cmdBrowse;
    OutputText* txtXLIFF;
    QPushButton* cmdConvert;
    // One dialog for the window's life, so that it keeps its folder and its
    // last choice between uses.
    QFileDialog* dlgOpen;
    // The file the last run wrote, offered in txtXLIFF's context menu.
    LastOutput* lastOutput_;
    // The output Convert writes (cboOutput) and whether it copies sources
    // (chkCopySource), in the free space of the bottom row.
    OutputChoiceControls* outputChoice_;

    ReaderFactory makeReader_;
    std::u16string documentPath_;  // the last path SetDocument put in txtQVR, exactly
    QString shownDocument_;        // how txtQVR shows it
    MessageHandler tell_;
    ConversionRun::Progress observeProgress_;

    // The run under way, and what goes with it.
    bool busy_ = false;
    std::unique_ptr<ConversionRun> run_;
    QPointer<QProgressDialog> dlgProgress;
    std::function<QString(std::int64_t, std::int64_t)> progressLabel_;
    RunReport report_;
    bool waitCursor_ = false;    // the run has set the busy cursor, which goes once its dialog shows
    bool viewReadOnly_ = false;  // txtXLIFF's own setting, for after the run
    QPointer<QWidget> focusBefore_;
};

}  // namespace morbanek
