// frmMorbanek: the program's one window. The user picks a QVR document,
// presses Convert and reads the XLIFF that the conversion writes next to it;
// or picks a translated XLIFF file, and Convert merges it back into its
// document as a new one beside it.
#pragma once

#include <QMessageBox>
#include <QWidget>
#include <functional>
#include <string>

#include "reader/DocumentReader.h"

class QDragEnterEvent;
class QDragMoveEvent;
class QDropEvent;
class QFileDialog;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;

namespace morbanek {

// The window's fixed layout is given in twips; Qt's high-DPI scaling turns
// logical pixels into device pixels.
inline constexpr int kTwipsPerPixel = 15;

class frmMorbanek final : public QWidget {
    Q_OBJECT

public:
    // Shows one message to the user and returns once it has been seen.
    using MessageHandler = std::function<void(QMessageBox::Icon icon, const QString& text)>;

    // A window with empty fields. Conversions read documents through
    // readers from `makeReader`; an empty factory means QvrDocumentReader.
    explicit frmMorbanek(ReaderFactory makeReader = {}, QWidget* parent = nullptr);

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

protected:
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    // Puts the path of the file chosen in dlgOpen into txtQVR; a cancelled
    // dialog changes nothing.
    void cmdBrowse_Click();
    // Converts the document named in txtQVR, if any, and tells the user
    // about a refused document, left-out segments or a failed conversion.
    void cmdConvert_Click();
    // Merges the XLIFF file at `xliff` back into its document, as Convert
    // does for a path that names an XLIFF file.
    void Merge(const std::u16string& xliff);
    void Tell(QMessageBox::Icon icon, const QString& text);

    QLineEdit* txtQVR;
    QPushButton* cmdBrowse;
    QPlainTextEdit* txtXLIFF;
    QPushButton* cmdConvert;
    // One dialog for the window's life, so that it keeps its folder and its
    // last choice between uses.
    QFileDialog* dlgOpen;

    ReaderFactory makeReader_;
    std::u16string documentPath_;  // the last path SetDocument put in txtQVR, exactly
    QString shownDocument_;        // how txtQVR shows it
    MessageHandler tell_;
};

}  // namespace morbanek
