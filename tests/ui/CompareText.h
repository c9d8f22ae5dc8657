// Text comparison for the window's tests: a failure prints a line diff.
#pragma once

#include <QString>
#include <QTest>

#include "support/TestSupport.h"

namespace morbanek::test {

// Fails the current test with a diff of the two texts when they differ.
inline void CompareText(const QString& actual, const QString& expected) {
    if (actual == expected) return;
    QFAIL(("the text differs:\n" + Diff(expected.toStdString(), actual.toStdString())).c_str());
}

}  // namespace morbanek::test
