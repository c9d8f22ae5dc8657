// Waiting for the window's runs: a conversion or a merge goes on a thread
// of its own, so a click on Convert returns at once, and a test spins the
// event loop until the window is idle again before it looks at the result.
#pragma once

#include <QTest>

#include "ui/frmMorbanek.h"

namespace morbanek::test {

// Spins the event loop until `form` has ended its run and given its
// messages (at once when none runs). False after `timeoutMs`, which is
// generous, since a sanitizer build on a busy machine is slow.
[[nodiscard]] inline bool WaitForIdle(const frmMorbanek& form, int timeoutMs = 60000) {
    return QTest::qWaitFor([&form] { return !form.Busy(); }, timeoutMs);
}

}  // namespace morbanek::test
