// morbanek [FILE]: shows the window, with FILE in it when one is named (as
// the desktop entry's %f passes a document opened from the file manager);
// the program ends when the window is closed.
#include <QApplication>
#include <QStringList>
#include <QTimer>
#include <cstdio>
#include <cstring>

#include "ui/frmMorbanek.h"

namespace {

constexpr const char* kUsage =
    "usage: morbanek [FILE]\n"
    "Opens the window that converts a QVR document into an XLIFF 1.1 file next\n"
    "to it. With FILE, the window starts with FILE chosen, ready for Convert.\n"
    "\n"
    "  --help     show this text and exit\n"
    "  --version  show the version and exit\n"
    "\n"
    "Qt's own options, such as -platform NAME, are accepted too.\n"
    "Exit status: 0 once the window is closed, 2 for a usage error.\n";

int UsageError(const char* problem, const QString& argument) {
    std::fprintf(stderr, "morbanek: %s%s\n%s", problem, qPrintable(argument), kUsage);
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    // Before QApplication, which needs a display, so that these two work
    // without one, as the command's do.
    for (int i = 1; i < argc && std::strcmp(argv[i], "--") != 0; ++i) {
        if (std::strcmp(argv[i], "--help") == 0) {
            std::fputs(kUsage, stdout);
            return 0;
        }
        if (std::strcmp(argv[i], "--version") == 0) {
            std::printf("morbanek %s\n", MORBANEK_VERSION);
            return 0;
        }
    }

    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("morbanek"));
    QApplication::setApplicationVersion(QStringLiteral(MORBANEK_VERSION));
    // Wayland compositors find the window's icon and name through its entry.
    QGuiApplication::setDesktopFileName(QStringLiteral("org.morbanek.Morbanek"));

    // QApplication has taken out the options it knows.
    const QStringList arguments = QApplication::arguments();
    QStringList files;
    bool optionsEnded = false;
    for (qsizetype i = 1; i < arguments.size(); ++i) {
        const QString& arg = arguments[i];
        if (!optionsEnded && arg == QStringLiteral("--")) {
            optionsEnded = true;
        } else if (!optionsEnded && arg.size() > 1 && arg.startsWith(QChar(u'-'))) {
            return UsageError("unknown option ", arg);
        } else {
            files << arg;
        }
    }
    if (files.size() > 1) return UsageError("one FILE at most; given: ", QString::number(files.size()));

    morbanek::frmMorbanek window;
    window.show();
    if (!files.isEmpty()) {
        // From the event loop, so that a message about FILE appears over
        // the window rather than before it.
        QTimer::singleShot(0, &window, [&window, file = files.front()] { window.SetDocument(file); });
    }
    return QApplication::exec();
}
