// bench_window: the window's Convert, measured off screen
// (QT_QPA_PLATFORM=offscreen).
//
// usage: bench_window DOCUMENT.qvr RUNS
//   Seconds from a click on Convert until the run has ended and the view
//   holds the whole output (window_s), against filling the same view with
//   the same text alone (view_floor_s): a fresh view set up like the
//   window's, pieces of about a million characters appended as the run
//   appends them. Medians of RUNS runs, each in a fresh window and a fresh
//   view; a first run of each warms up and is not counted.
//   prints: window_s SECONDS view_floor_s SECONDS
//
// usage: bench_window --long DOCUMENT.qvr
//   For a large document (1,000,000 segments): one run cancelled from its
//   progress dialog 0.2 s after it showed (the whole run takes
//   not much more than a second), then one run to its end, each
//   in a fresh window, with a 10 ms timer measuring how long the event loop
//   went without turning. bench.py runs it several times, each paired with
//   a run of the command on the same document.
//   prints: dialog_shown_s (click to visible dialog) cancel_s (Cancel to the
//   run's end) max_stall_s (longest time between two timer ticks in either
//   run) full_s (the whole run) rss_after_mib (resident memory once the
//   whole run has ended, the view full) peak_rss_mib (this process's
//   highest, the document read during the run included) max_stall_run (1
//   or 2: the run of the longest wait) max_stall_at_s (when it began, from
//   that run's click)
//
// Both print one line of `key value` pairs, then "view matches file" or
// what differs; the exit status is 1 when anything differs.
#include <QApplication>
#include <QDateTime>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QProgressDialog>
#include <QPushButton>
#include <QString>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "ui/OutputText.h"
#include "ui/frmMorbanek.h"

namespace {

double Median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    const std::size_t n = values.size();
    return n % 2 == 1 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

double Seconds(const QElapsedTimer& timer) { return static_cast<double>(timer.nsecsElapsed()) / 1e9; }

// A figure from /proc/self/status, such as VmRSS, in MiB.
double StatusMiB(const char* key) {
    std::ifstream status("/proc/self/status");
    const std::string prefix = std::string(key) + ":";
    for (std::string line; std::getline(status, line);) {
        if (line.rfind(prefix, 0) == 0) return std::stod(line.substr(prefix.size())) / 1024.0;  // in kB
    }
    return 0;
}

// What the view must hold for `xliff`: its lines without the byte order
// mark and line ends, joined by LF. CR LF becomes LF by hand:
// QString::replace takes the best part of a minute on 200 MB.
QString ViewText(QByteArray xliff) {
    if (xliff.startsWith("\xEF\xBB\xBF")) xliff.remove(0, 3);
    char* const bytes = xliff.data();
    const qsizetype size = xliff.size();
    qsizetype kept = 0;
    for (qsizetype i = 0; i < size; ++i) {
        if (bytes[i] == '\r' && i + 1 < size && bytes[i + 1] == '\n') continue;
        bytes[kept++] = bytes[i];
    }
    xliff.truncate(kept);
    if (xliff.endsWith('\n')) xliff.chop(1);
    return QString::fromUtf8(xliff);
}

QString ReadViewText(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return {};
    return ViewText(file.readAll());
}

QString OutputOf(const QString& document) { return document.left(document.size() - 3) + QStringLiteral("xlf"); }

// Runs an event loop, as QApplication::exec runs one, until `done` holds;
// looks every millisecond.
template <class Done>
void SpinUntil(Done done) {
    if (done()) return;
    QEventLoop loop;
    QTimer poll;
    poll.setTimerType(Qt::PreciseTimer);
    QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
        if (done()) loop.quit();
    });
    poll.start(1);
    loop.exec();
}

struct Window {
    morbanek::frmMorbanek form;
    morbanek::OutputText* view = nullptr;
    QPushButton* convert = nullptr;

    explicit Window(const QString& document) {
        form.SetMessageHandler([](QMessageBox::Icon, const QString&) {});  // left-out segments are expected
        form.findChild<QLineEdit*>(QStringLiteral("txtQVR"))->setText(document);
        view = form.findChild<morbanek::OutputText*>(QStringLiteral("txtXLIFF"));
        convert = form.findChild<QPushButton*>(QStringLiteral("cmdConvert"));
        form.show();
        QApplication::processEvents();
    }

    QProgressDialog* Dialog() const { return form.findChild<QProgressDialog*>(QStringLiteral("dlgProgress")); }
};

// Seconds from the click to the run's end, the view full and the events it
// caused handled.
double TimeWindow(const QString& document) {
    Window window(document);
    QElapsedTimer timer;
    timer.start();
    window.convert->click();
    SpinUntil([&] { return !window.form.Busy(); });
    QApplication::processEvents();
    return Seconds(timer);
}

// A view set up as the window's, in a frame of the window's size.
struct FloorView {
    QWidget frame;
    morbanek::OutputText* view = new morbanek::OutputText(&frame);

    FloorView() {
        const Window model(QString{});
        frame.resize(model.form.size());
        view->setGeometry(model.view->geometry());
        view->setFont(model.view->font());
        view->setHorizontalScrollBarPolicy(model.view->horizontalScrollBarPolicy());
        view->setVerticalScrollBarPolicy(model.view->verticalScrollBarPolicy());
        frame.show();
        QApplication::processEvents();
    }

    // As the run fills it (see the top of the file); a piece never ends
    // inside a surrogate pair.
    void Fill(const QString& text) {
        constexpr qsizetype kPiece = qsizetype{1} << 20;
        for (qsizetype at = 0; at < text.size();) {
            qsizetype size = std::min(kPiece, text.size() - at);
            if (at + size < text.size() && text.at(at + size - 1).isHighSurrogate()) ++size;
            view->appendOutput(QStringView(text).mid(at, size), false);
            at += size;
        }
        QApplication::processEvents();
    }
};

double TimeFloor(const QString& text) {
    FloorView floor;
    QElapsedTimer timer;
    timer.start();
    floor.Fill(text);
    return Seconds(timer);
}

// Prints the verdict on the view; returns the exit status.
int Verdict(const QString& shown, const QString& text) {
    if (shown == text) {
        std::puts("view matches file");
        return 0;
    }
    std::printf("view differs from file: %lld units shown, %lld in the file\n", static_cast<long long>(shown.size()),
                static_cast<long long>(text.size()));
    return 1;
}

int Compare(const QString& document, int runs) {
    Window check(document);
    check.convert->click();
    SpinUntil([&] { return !check.form.Busy(); });
    const QString text = ReadViewText(OutputOf(document));
    if (text.isEmpty()) {
        std::fputs("bench_window: the window wrote no XLIFF file\n", stderr);
        return 1;
    }
    const QString shown = check.view->toPlainText();

    std::vector<double> window, floor;
    (void)TimeWindow(document);
    (void)TimeFloor(text);
    for (int r = 0; r < runs; ++r) {  // interleaved, so that a slow spell of the machine hits both
        window.push_back(TimeWindow(document));
        floor.push_back(TimeFloor(text));
    }
    std::printf("window_s %.6f view_floor_s %.6f\n", Median(window), Median(floor));
    return Verdict(shown, text);
}

// The longest time between two ticks of a 10 ms timer, from Start on.
class StallMeter {
public:
    StallMeter() {
        timer_.setTimerType(Qt::PreciseTimer);
        timer_.setInterval(10);
        QObject::connect(&timer_, &QTimer::timeout, [this] { Tick(); });
    }
    void Start() {
        clock_.start();
        last_ = 0;
        ++run_;
        timer_.start();
    }
    void Stop() {
        timer_.stop();
        Tick();
    }
    [[nodiscard]] double Longest() const { return longest_; }
    // When the longest wait began, in seconds from its run's Start, and
    // which run (1: the cancelled one, 2: the whole one).
    [[nodiscard]] double LongestAt() const { return longestAt_; }
    [[nodiscard]] int LongestRun() const { return longestRun_; }

private:
    void Tick() {
        const double now = Seconds(clock_);
        if (now - last_ > longest_) {
            longest_ = now - last_;
            longestAt_ = last_;
            longestRun_ = run_;
        }
        last_ = now;
    }

    QTimer timer_;
    QElapsedTimer clock_;
    double last_ = 0;
    double longest_ = 0;
    double longestAt_ = 0;
    int longestRun_ = 0;
    int run_ = 0;
};

int Long(const QString& document) {
    const QString output = OutputOf(document);
    const QFileInfo before(output);
    const qint64 sizeBefore = before.exists() ? before.size() : -1;
    const QDateTime timeBefore = before.exists() ? before.lastModified() : QDateTime();
    StallMeter stalls;
    QStringList problems;

    double dialogShown = 0, cancel = 0;
    {
        Window window(document);
        QElapsedTimer clock;
        stalls.Start();
        clock.start();
        window.convert->click();
        SpinUntil([&] { return !window.form.Busy() || (window.Dialog() != nullptr && window.Dialog()->isVisible()); });
        dialogShown = Seconds(clock);
        if (!window.form.Busy()) problems << QStringLiteral("the run ended before its dialog showed");
        const double cancelAt = dialogShown + 0.2;
        SpinUntil([&] { return !window.form.Busy() || Seconds(clock) >= cancelAt; });
        if (QProgressDialog* dialog = window.Dialog()) {
            QPushButton* button = dialog->findChild<QPushButton*>();
            const double pressed = Seconds(clock);
            if (button != nullptr) button->click();
            SpinUntil([&] { return !window.form.Busy(); });
            cancel = Seconds(clock) - pressed;
        } else {
            problems << QStringLiteral("the run ended before Cancel");
        }
        stalls.Stop();
        if (!window.view->isEmpty()) problems << QStringLiteral("the view is not empty after Cancel");
        const QFileInfo after(output);
        if ((after.exists() ? after.size() : -1) != sizeBefore || (after.exists() && after.lastModified() != timeBefore)) {
            problems << QStringLiteral("the output changed although the run was cancelled");
        }
    }

    double full = 0, rssAfter = 0, peak = 0;
    QString shown;
    {
        Window window(document);
        QElapsedTimer clock;
        stalls.Start();
        clock.start();
        window.convert->click();
        SpinUntil([&] { return !window.form.Busy(); });
        QApplication::processEvents();
        full = Seconds(clock);
        stalls.Stop();
        rssAfter = StatusMiB("VmRSS");
        peak = StatusMiB("VmHWM");
        shown = window.view->toPlainText();
    }
    std::printf("dialog_shown_s %.3f cancel_s %.3f max_stall_s %.3f full_s %.3f rss_after_mib %.1f peak_rss_mib %.1f "
                "max_stall_run %d max_stall_at_s %.3f\n",
                dialogShown, cancel, stalls.Longest(), full, rssAfter, peak, stalls.LongestRun(), stalls.LongestAt());
    for (const QString& problem : problems) std::printf("%s\n", qPrintable(problem));
    return Verdict(shown, ReadViewText(output)) | (problems.isEmpty() ? 0 : 1);
}

}  // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    const QStringList arguments = QApplication::arguments();
    if (arguments.size() == 3 && arguments[1] == QStringLiteral("--long")) return Long(arguments[2]);
    if (arguments.size() != 3) {
        std::fputs("usage: bench_window DOCUMENT.qvr RUNS\n       bench_window --long DOCUMENT.qvr\n", stderr);
        return 2;
    }
    return Compare(arguments[1], std::max(1, arguments[2].toInt()));
}
