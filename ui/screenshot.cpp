// morbanek_screenshot [--menu] FILE PICTURE: opens the window, presses
// Convert on FILE as a user would (path field, Convert button): a QVR
// document is converted, an XLIFF file merged back. Then saves the window's
// client area as PICTURE (PNG); with --menu, with the output view's context
// menu open over it, as a right click in the view opens it. A warning or an error the window would show goes to
// stderr and fails the run, so a picture always shows a clean run; the
// merge's report of its counts goes to stderr only. Meant for
// QT_QPA_PLATFORM=offscreen.
#include <QAbstractScrollArea>
#include <QApplication>
#include <QContextMenuEvent>
#include <QEventLoop>
#include <QFileInfo>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>
#include <QTimer>
#include <cstdio>

namespace {

// The window with its view's context menu open at `at` (in the view's
// viewport), drawn over the window where it shows on the screen.
QPixmap GrabWithMenu(QWidget& window, const QPoint& at) {
    QPixmap picture;
    auto* view = window.findChild<QAbstractScrollArea*>(QStringLiteral("txtXLIFF"));
    QWidget* viewport = view->viewport();
    // The menu runs its own event loop; the picture is taken from inside it.
    QTimer::singleShot(100, &window, [&] {
        picture = window.grab();
        if (auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget())) {
            QPainter painter(&picture);
            painter.drawPixmap(window.mapFromGlobal(menu->pos()), menu->grab());
            menu->close();
        }
    });
    QContextMenuEvent event(QContextMenuEvent::Mouse, at, viewport->mapToGlobal(at));
    QApplication::sendEvent(viewport, &event);
    return picture;
}

}  // namespace

#include "ui/frmMorbanek.h"

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QStringList arguments = QApplication::arguments();
    const bool menu = arguments.size() == 4 && arguments[1] == QStringLiteral("--menu");
    if (menu) arguments.removeAt(1);
    if (arguments.size() != 3) {
        std::fputs("usage: morbanek_screenshot [--menu] FILE PICTURE\n", stderr);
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

    const QPixmap picture = menu ? GrabWithMenu(window, QPoint(150, 40)) : window.grab();
    if (picture.isNull() || !picture.save(arguments[2], "PNG")) {
        std::fprintf(stderr, "morbanek_screenshot: cannot write %s\n", qPrintable(arguments[2]));
        return 1;
    }
    return 0;
}
