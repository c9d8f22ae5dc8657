// The window's keyboard: Enter presses the focused button, shortcuts press
// the buttons, and the output view zooms. Each piece is a child of what it
// serves and goes with it.
#pragma once

#include <QList>
#include <QKeySequence>
#include <QObject>

class QAbstractButton;
class QWidget;

namespace morbanek {

class OutputText;

// Enter and keypad Enter, without Ctrl, Alt or Shift, click `button` while
// it has the focus, as Space does; neither button becomes a default one,
// so Enter elsewhere in the window still does nothing. Held down, Enter
// clicks once. A disabled button has no focus and is not clicked.
void PressOnEnter(QAbstractButton& button);

// Each of `keys`, anywhere in `button`'s window, clicks `button` while it
// is enabled.
void PressOnShortcut(QAbstractButton& button, const QList<QKeySequence>& keys);

// Zooms `view` for the session: Ctrl with the wheel over it (a notch, or
// 120 eighths of a degree from a touchpad, for each point), and Ctrl++
// (Ctrl+=, keypad +), Ctrl+- and Ctrl+0 anywhere in its window. Only the
// point size of its font changes, between kMinZoomPoints and
// kMaxZoomPoints; Ctrl+0 gives back the size it had when this was called.
class OutputZoom final : public QObject {
    Q_OBJECT

public:
    static constexpr int kMinZoomPoints = 6;
    static constexpr int kMaxZoomPoints = 48;

    // A child of `view`; its shortcuts live on `view`'s window.
    explicit OutputZoom(OutputText& view);

    // Makes the font `steps` points larger (smaller when negative), held
    // within the limits.
    void ZoomBy(int steps);
    void Reset();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    OutputText& view_;
    // Kept from the start: the viewport still sends events while the view
    // is being destroyed, when asking the view for it is no longer allowed.
    const QObject* viewport_;
    int startPoints_;
    int wheelEighths_ = 0;  // what the wheel turned since its last whole step
};

}  // namespace morbanek
