// morbanek: shows the window; the program ends when it is closed.
#include <QApplication>

#include "conversion/SignalCleanup.h"
#include "ui/frmMorbanek.h"

int main(int argc, char** argv) {
    // Logging out ends the program with SIGHUP or SIGTERM; a conversion
    // running then must not leave its temporary file behind.
    morbanek::RemoveTemporaryFilesOnSignals();
    QApplication app(argc, argv);
    morbanek::frmMorbanek window;
    window.show();
    return QApplication::exec();
}
