// morbanek: shows the window; the program ends when it is closed.
#include <QApplication>

#include "ui/frmMorbanek.h"

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    morbanek::frmMorbanek window;
    window.show();
    return QApplication::exec();
}
