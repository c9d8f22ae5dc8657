#include "ui/WindowKeys.h"

#include <QAbstractButton>
#include <QEvent>
#include <QKeyEvent>
#include <QShortcut>
#include <QWheelEvent>
#include <algorithm>

#include "ui/OutputText.h"

namespace morbanek {

namespace {

// Clicks its button on Enter. A filter rather than a subclass, so that the
// buttons stay plain QPushButtons, found and styled as such.
class EnterFilter final : public QObject {
public:
    explicit EnterFilter(QAbstractButton& button) : QObject(&button), button_(button) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched != &button_ || event->type() != QEvent::KeyPress) return false;
        const auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() != Qt::Key_Return && key->key() != Qt::Key_Enter) return false;
        if ((key->modifiers() & ~Qt::KeypadModifier) != Qt::NoModifier) return false;
        if (!key->isAutoRepeat() && button_.isEnabled()) button_.click();
        return true;
    }

private:
    QAbstractButton& button_;
};

constexpr int kEighthsPerStep = 120;  // one notch of a mouse wheel

}  // namespace

void PressOnEnter(QAbstractButton& button) { button.installEventFilter(new EnterFilter(button)); }

void PressOnShortcut(QAbstractButton& button, const QList<QKeySequence>& keys) {
    auto* shortcut = new QShortcut(button.window());
    shortcut->setKeys(keys);
    shortcut->setContext(Qt::WindowShortcut);
    QObject::connect(shortcut, &QShortcut::activated, &button, [&button] {
        if (button.isEnabled()) button.click();
    });
}

OutputZoom::OutputZoom(OutputText& view)
    : QObject(&view), view_(view), viewport_(view.viewport()), startPoints_(view.font().pointSize()) {
    view_.viewport()->installEventFilter(this);
    QWidget* window = view_.window();
    const auto add = [this, window](const QList<QKeySequence>& keys, auto act) {
        auto* shortcut = new QShortcut(window);
        shortcut->setKeys(keys);
        shortcut->setContext(Qt::WindowShortcut);
        connect(shortcut, &QShortcut::activated, this, act);
    };
    // Ctrl+= is Ctrl++ without Shift, on keyboards where + is Shift+=. The
    // keypad's keys match these by themselves (Qt tries a keypad key also
    // as the plain one).
    add({QKeySequence::ZoomIn, QKeySequence(Qt::CTRL | Qt::Key_Equal)}, [this] { ZoomBy(1); });
    add({QKeySequence::ZoomOut}, [this] { ZoomBy(-1); });
    add({QKeySequence(Qt::CTRL | Qt::Key_0)}, [this] { Reset(); });
}

void OutputZoom::ZoomBy(int steps) {
    QFont font = view_.font();
    const int points = std::clamp(font.pointSize() + steps, kMinZoomPoints, kMaxZoomPoints);
    if (points == font.pointSize()) return;
    font.setPointSize(points);
    view_.setFont(font);
}

void OutputZoom::Reset() { ZoomBy(startPoints_ - view_.font().pointSize()); }

bool OutputZoom::eventFilter(QObject* watched, QEvent* event) {
    if (watched != viewport_ || event->type() != QEvent::Wheel) return false;
    const auto* wheel = static_cast<QWheelEvent*>(event);
    if (!wheel->modifiers().testFlag(Qt::ControlModifier)) {
        wheelEighths_ = 0;
        return false;
    }
    // The view would zoom by itself only while read-only, and by fractions
    // of a point; here it zooms the same way whether or not a run is going.
    wheelEighths_ += wheel->angleDelta().y();
    const int steps = wheelEighths_ / kEighthsPerStep;
    wheelEighths_ -= steps * kEighthsPerStep;
    if (steps != 0) ZoomBy(steps);
    return true;
}

}  // namespace morbanek
