// morbanek_screenshot FILE PICTURE: opens the window, presses Convert on
// FILE as a user would (path field, Convert button): a QVR document is
// converted, an XLIFF file merged back. Then saves the window's client area
// as PICTURE (PNG). A warning or an error the window would show goes to
// stderr and fails the run, so a picture always shows a clean run; the
// merge's report of its counts goes to stderr only. Meant for
// QT_QPA_PLATFORM=offscreen.
#include <QApplication>
#include <QEventLoop>
#include <QFileInfo>
#include <QLineEdit>
#include <QPixmap>
#include <QPushButton>
#include <cstdio>

#include "ui/frmMorbanek.h"

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    const QStringList arguments = QApplication::arguments();
    if (arguments.size() != 3) {
        std::fputs("usage: morbanek_screenshot FILE PICTURE\n", stderr);
        return 2;
    }
    morbanek::frmMorbanek window;
    bool told = false;
    window.SetMessageHandler([&told](QMessageBox::Icon icon, const QString& text) {
        std::fprintf(stderr, "morbanek_screenshot: the window says: %s\n", qPrintable(text));
        told = told || icon != QMessageBox::Information;
    });
    window.show();
    QApplication::processEvents();

    window.findChild<QLineEdit*>(QStringLiteral("txtQVR"))->setText(QFileInfo(arguments[1]).absoluteFilePath());
    window.findChild<QPushButton*>(QStringLiteral("cmdConvert"))->click();
    // The run goes on a thread of its own; the picture waits for its end.
    while (window.Busy()) QApplication::processEvents(QEventLoop::WaitForMoreEvents);
    if (told) return 1;
    QApplication::processEvents();

    if (!window.grab().save(arguments[2], "PNG")) {
        std::fprintf(stderr, "morbanek_screenshot: cannot write %s\n", qPrintable(arguments[2]));
        return 1;
    }
    return 0;
}
