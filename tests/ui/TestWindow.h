// The main window as the window's tests drive it: every control found by
// its object name, and its messages recorded instead of shown.
#pragma once

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFileDialog>
#include <QLineEdit>
#include <QList>
#include <QMessageBox>
#include <QPushButton>
#include <QSettings>
#include <QString>
#include <QTest>
#include <utility>

#include "WaitForRun.h"
#include "ui/OutputText.h"
#include "ui/frmMorbanek.h"

namespace morbanek::test {

struct Message {
    QMessageBox::Icon icon;
    QString text;
};

// What the window remembers between runs, forgotten (unless `keep`), so
// that every window of a test starts as a first run's does; the settings
// are the test program's own (XDG_CONFIG_HOME in the build tree).
struct Remembered {
    explicit Remembered(bool keep) {
        if (!keep) QSettings().clear();
    }
};

class Window {
public:
    explicit Window(ReaderFactory makeReader = {}, bool keepSettings = false)
        : remembered(keepSettings), form(std::move(makeReader)) {
        form.SetMessageHandler([this](QMessageBox::Icon icon, const QString& text) {
            messages.push_back({icon, text});
        });
        txtQVR = form.findChild<QLineEdit*>(QStringLiteral("txtQVR"));
        cmdBrowse = form.findChild<QPushButton*>(QStringLiteral("cmdBrowse"));
        txtXLIFF = form.findChild<morbanek::OutputText*>(QStringLiteral("txtXLIFF"));
        cmdConvert = form.findChild<QPushButton*>(QStringLiteral("cmdConvert"));
        dlgOpen = form.findChild<QFileDialog*>(QStringLiteral("dlgOpen"));
        cboOutput = form.findChild<QComboBox*>(QStringLiteral("cboOutput"));
        chkCopySource = form.findChild<QCheckBox*>(QStringLiteral("chkCopySource"));
    }

    bool Show() {
        form.show();
        return QTest::qWaitForWindowExposed(&form);
    }

    // Shown and the active window, as keys and shortcuts need it.
    bool ShowActive() {
        if (!Show()) return false;
        QApplication::setActiveWindow(&form);
        return QTest::qWaitForWindowActive(&form);
    }

    // Presses Convert on `document` and waits for the run to end.
    void Convert(const QString& document) {
        txtQVR->setText(document);
        QTest::mouseClick(cmdConvert, Qt::LeftButton);
        QVERIFY2(WaitForIdle(form), "the run did not end");
    }

    Remembered remembered;
    frmMorbanek form;
    QList<Message> messages;
    QLineEdit* txtQVR = nullptr;
    QPushButton* cmdBrowse = nullptr;
    morbanek::OutputText* txtXLIFF = nullptr;
    QPushButton* cmdConvert = nullptr;
    QFileDialog* dlgOpen = nullptr;
    QComboBox* cboOutput = nullptr;
    QCheckBox* chkCopySource = nullptr;
};

}  // namespace morbanek::test
