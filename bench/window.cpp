// bench_window: how long the window takes from a click on Convert to the
// view holding the whole document, against the least a view can take to
// show the same text: QPlainTextEdit::setPlainText into a fresh view set up
// like the window's. Each run uses a fresh window, as a user's first
// conversion does; the first run of each kind only warms up and is not
// counted. Run it off screen (QT_QPA_PLATFORM=offscreen).
//
// usage: bench_window DOCUMENT.qvr RUNS
// prints: window SECONDS floor SECONDS (medians), then "view matches file"
// or what differs.
#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QString>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <vector>

#include "ui/frmMorbanek.h"

namespace {

double Median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    const std::size_t n = values.size();
    return n % 2 == 1 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

// What the view must hold for `xliff`: its lines without the byte order
// mark and line ends, one line per text block.
QString ViewText(const QByteArray& xliff) {
    QString text = QString::fromUtf8(xliff.startsWith("\xEF\xBB\xBF") ? xliff.mid(3) : xliff);
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    if (text.endsWith(u'\n')) text.chop(1);
    return text;
}

struct Window {
    morbanek::frmMorbanek form;
    QPlainTextEdit* view = nullptr;
    QPushButton* convert = nullptr;

    explicit Window(const QString& document) {
        form.SetMessageHandler([](QMessageBox::Icon, const QString&) {});  // left-out segments are expected
        form.findChild<QLineEdit*>(QStringLiteral("txtQVR"))->setText(document);
        view = form.findChild<QPlainTextEdit*>(QStringLiteral("txtXLIFF"));
        convert = form.findChild<QPushButton*>(QStringLiteral("cmdConvert"));
        form.show();
        QApplication::processEvents();
    }
};

// Seconds from the click to the view holding the document and the events
// it caused being handled.
double TimeWindow(const QString& document) {
    Window window(document);
    QElapsedTimer timer;
    timer.start();
    window.convert->click();
    QApplication::processEvents();
    return static_cast<double>(timer.nsecsElapsed()) / 1e9;
}

double TimeFloor(const QPlainTextEdit& model, const QString& text) {
    QWidget frame;
    frame.resize(model.window()->size());
    QPlainTextEdit view(&frame);
    view.setGeometry(model.geometry());
    view.setFont(model.font());
    view.setLineWrapMode(model.lineWrapMode());
    view.setHorizontalScrollBarPolicy(model.horizontalScrollBarPolicy());
    view.setVerticalScrollBarPolicy(model.verticalScrollBarPolicy());
    frame.show();
    QApplication::processEvents();
    QElapsedTimer timer;
    timer.start();
    view.setPlainText(text);
    QApplication::processEvents();
    return static_cast<double>(timer.nsecsElapsed()) / 1e9;
}

}  // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    if (argc != 3) {
        std::fputs("usage: bench_window DOCUMENT.qvr RUNS\n", stderr);
        return 2;
    }
    const QString document = QString::fromLocal8Bit(argv[1]);
    const int runs = std::max(1, std::atoi(argv[2]));

    Window check(document);
    check.convert->click();
    QApplication::processEvents();
    QFile output(document.left(document.size() - 3) + QStringLiteral("xlf"));
    if (!output.open(QIODevice::ReadOnly)) {
        std::fputs("bench_window: the window wrote no XLIFF file\n", stderr);
        return 1;
    }
    const QString text = ViewText(output.readAll());
    const QString shown = check.view->toPlainText();
    const bool matches = shown == text;

    std::vector<double> window, floor;
    (void)TimeWindow(document);
    (void)TimeFloor(*check.view, text);
    for (int r = 0; r < runs; ++r) {
        window.push_back(TimeWindow(document));
        floor.push_back(TimeFloor(*check.view, text));
    }
    std::printf("window %.6f floor %.6f\n", Median(window), Median(floor));
    if (matches) {
        std::puts("view matches file");
    } else {
        std::printf("view differs from file: %lld units shown, %lld in the file\n",
                    static_cast<long long>(shown.size()), static_cast<long long>(text.size()));
    }
    return matches ? 0 : 1;
}
