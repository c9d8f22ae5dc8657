// A Qt style plugin that reports what a running morbanek shows, for the
// package's checks: loaded into the installed program from outside
// (QT_PLUGIN_PATH, QT_STYLE_OVERRIDE=morbanekprobe), so that the program
// under test is the packaged one, unchanged. It draws as Fusion and prints
//   message: TEXT        for each message box, which it then closes, noting
//                        "(before the window)" when the window was not shown
//   txtQVR: TEXT         once the window is idle: shown, no message open
//   font: FAMILY         the family the XLIFF view's font resolved to
//   icon: SOURCE         the window's icon: "theme NAME" when the icon
//                        theme had it, "built-in", or "none"
//   class: NAME          the class of the window's WM_CLASS, which Qt's X
//                        platform takes from the application's name
// and then quits the program. After 20 s without an idle window it prints
// "probe: timed out" and quits.
#include <QApplication>
#include <QElapsedTimer>
#include <QFontInfo>
#include <QIcon>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QProxyStyle>
#include <QStyleFactory>
#include <QStylePlugin>
#include <QTimer>
#include <cstdio>

namespace {

void Print(const char* label, const QString& text) {
    std::printf("%s: %s\n", label, qPrintable(text));
    std::fflush(stdout);
}

class ProbeStyle final : public QProxyStyle {
public:
    ProbeStyle() : QProxyStyle(QStyleFactory::create(QStringLiteral("Fusion"))) {}

    void polish(QWidget* widget) override {
        QProxyStyle::polish(widget);
        if (auto* box = qobject_cast<QMessageBox*>(widget)) {
            const QWidget* window = box->parentWidget();
            const bool overWindow = window != nullptr && window->isVisible();
            QPointer<QMessageBox> shown(box);
            QTimer::singleShot(0, box, [shown, overWindow] {
                if (shown.isNull()) return;
                Print(overWindow ? "message" : "message (before the window)", shown->text());
                shown->accept();
            });
        } else if (widget->objectName() == QStringLiteral("frmMorbanek") && !watching_) {
            watching_ = true;
            Watch(widget);
        }
    }

private:
    // Polls rather than waiting for one event, since a message box may come
    // and go first.
    static void Watch(QWidget* window) {
        auto* timer = new QTimer(window);
        auto* clock = new QElapsedTimer;
        clock->start();
        QObject::connect(timer, &QTimer::timeout, window, [window, timer, clock] {
            const bool idle = window->isVisible() && QApplication::activeModalWidget() == nullptr;
            const bool late = clock->elapsed() > 20000;
            if (!idle && !late) return;
            timer->stop();
            delete clock;
            if (late) {
                Print("probe", QStringLiteral("timed out"));
            } else {
                const auto* path = window->findChild<QLineEdit*>(QStringLiteral("txtQVR"));
                const auto* view = window->findChild<QWidget*>(QStringLiteral("txtXLIFF"));
                Print("txtQVR", path != nullptr ? path->text() : QStringLiteral("<none>"));
                Print("font", view != nullptr ? QFontInfo(view->font()).family() : QStringLiteral("<none>"));
                const QIcon icon = window->windowIcon();
                Print("icon", icon.isNull()           ? QStringLiteral("none")
                              : icon.name().isEmpty() ? QStringLiteral("built-in")
                                                      : QStringLiteral("theme ") + icon.name());
                Print("class", QApplication::applicationName());
            }
            QApplication::quit();
        });
        // Later than the program's own zero-time start-up work.
        timer->start(50);
    }

    bool watching_ = false;
};

}  // namespace

class MorbanekProbePlugin final : public QStylePlugin {
    Q_OBJECT
    Q_PLUGIN_METADATA(IID QStyleFactoryInterface_iid FILE "morbanekprobe.json")

public:
    QStyle* create(const QString& key) override {
        return key.compare(QStringLiteral("morbanekprobe"), Qt::CaseInsensitive) == 0 ? new ProbeStyle : nullptr;
    }
};

#include "MorbanekProbe.moc"
