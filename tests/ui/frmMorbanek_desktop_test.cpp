// The window as a desktop program: where the output went (the view's
// context menu, the path field's tooltip), the keyboard (Enter on a
// button, shortcuts, zoom), what screen readers see, its icon, and the
// starting size of its file dialog.
#include <QAccessible>
#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QHeaderView>
#include <QIcon>
#include <QImage>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>
#include <QTextDocument>
#include <QTimer>
#include <QTreeView>
#include <QUrl>
#include <QWheelEvent>
#include <functional>
#include <memory>

#include "WaitForRun.h"
#include "TestWindow.h"
#include "WindowFiles.h"
#include "ui/frmMorbanek.h"

namespace {

QString Fixture(const QString& name) { return QStringLiteral(MORBANEK_UI_TEST_DATA "/") + name; }

using morbanek::test::ReadBytes;
using morbanek::test::WriteBytes;

using morbanek::test::Window;

// Opens the view's context menu as a right click does and runs `act` on it
// once it is up; the menu is closed afterwards if `act` left it open.
// Returns whether a menu came up.
bool WithContextMenu(Window& window, const std::function<void(QMenu&)>& act) {
    bool shown = false;
    QTimer::singleShot(50, &window.form, [&] {
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        if (menu == nullptr) return;
        shown = true;
        act(*menu);
        if (menu->isVisible()) menu->close();
    });
    QWidget* viewport = window.txtXLIFF->viewport();
    const QPoint at = viewport->rect().center();
    QContextMenuEvent event(QContextMenuEvent::Mouse, at, viewport->mapToGlobal(at));
    QApplication::sendEvent(viewport, &event);
    return shown;
}

QAction* Entry(QMenu& menu, const QString& text) {
    for (QAction* action : menu.actions()) {
        if (action->text() == text) return action;
    }
    return nullptr;
}

// Takes the file URLs QDesktopServices is asked to open, in place of the
// desktop's file manager.
class UrlCatcher : public QObject {
    Q_OBJECT

public:
    UrlCatcher() { QDesktopServices::setUrlHandler(QStringLiteral("file"), this, "open"); }
    ~UrlCatcher() override { QDesktopServices::unsetUrlHandler(QStringLiteral("file")); }
    QList<QUrl> opened;

public slots:
    void open(const QUrl& url) { opened << url; }
};

// Runs `act` on `dialog` once it is the modal window (the click that opens
// it returns only when it closes), and rejects it afterwards.
std::shared_ptr<bool> WhenShown(QFileDialog* dialog, std::function<void(QFileDialog&)> act) {
    auto acted = std::make_shared<bool>(false);
    auto* timer = new QTimer(dialog);
    auto tries = std::make_shared<int>(0);
    QObject::connect(timer, &QTimer::timeout, dialog, [=] {
        const bool up = QApplication::activeModalWidget() == dialog && dialog->isVisible();
        if (!up && ++*tries <= 500) return;
        timer->stop();
        timer->deleteLater();
        if (up) {
            *acted = true;
            act(*dialog);
        }
        if (dialog->isVisible()) dialog->reject();
    });
    timer->start(10);
    return acted;
}

}  // namespace

class DesktopTest : public QObject {
    Q_OBJECT

private slots:
    // Before any run the menu has the view's own entries and ours, disabled;
    // after a conversion they name the XLIFF file, after a merge the merged
    // document, and a later refused run leaves them as they were.
    void contextMenuOffersTheLastOutput() {
        QTemporaryDir dir;
        const QString document = dir.filePath(QStringLiteral("first.qvr"));
        QVERIFY(QFile::copy(Fixture(QStringLiteral("first.qvr")), document));
        Window window;
        QVERIFY(window.ShowActive());
        bool enabledBefore = true;
        bool hasCopy = false;
        QVERIFY(WithContextMenu(window, [&](QMenu& menu) {
            hasCopy = Entry(menu, QStringLiteral("&Copy\tCtrl+C")) != nullptr ||
                      Entry(menu, QStringLiteral("&Copy")) != nullptr;
            QAction* open = Entry(menu, QStringLiteral("Open Containing Folder"));
            QAction* copy = Entry(menu, QStringLiteral("Copy Output Path"));
            QVERIFY(open != nullptr && copy != nullptr);
            enabledBefore = open->isEnabled() || copy->isEnabled();
        }));
        QVERIFY2(hasCopy, "the view's own entries are gone");
        QVERIFY(!enabledBefore);

        window.Convert(document);
        QCOMPARE(window.messages.size(), 0);
        const QString xliff = dir.filePath(QStringLiteral("first.xlf"));
        QVERIFY(QFileInfo::exists(xliff));
        QApplication::clipboard()->clear();
        QVERIFY(WithContextMenu(window, [&](QMenu& menu) {
            QAction* copy = Entry(menu, QStringLiteral("Copy Output Path"));
            QVERIFY(copy != nullptr && copy->isEnabled());
            copy->trigger();
        }));
        QCOMPARE(QApplication::clipboard()->text(), xliff);

        UrlCatcher catcher;
        QVERIFY(WithContextMenu(window, [&](QMenu& menu) {
            QAction* open = Entry(menu, QStringLiteral("Open Containing Folder"));
            QVERIFY(open != nullptr && open->isEnabled());
            open->trigger();
        }));
        QCOMPARE(catcher.opened, QList<QUrl>({QUrl::fromLocalFile(dir.path())}));
        QCOMPARE(window.messages.size(), 0);

        // The merge writes the merged document beside the original.
        window.Convert(xliff);
        QCOMPARE(window.messages.size(), 1);
        QApplication::clipboard()->clear();
        QVERIFY(WithContextMenu(window, [&](QMenu& menu) { Entry(menu, QStringLiteral("Copy Output Path"))->trigger(); }));
        QCOMPARE(QApplication::clipboard()->text(), dir.filePath(QStringLiteral("first.translated.qvr")));

        QVERIFY(WriteBytes(dir.filePath(QStringLiteral("bad.qvr")), "not QVR\n"));
        window.Convert(dir.filePath(QStringLiteral("bad.qvr")));
        QCOMPARE(window.messages.size(), 2);
        QVERIFY(WithContextMenu(window, [&](QMenu& menu) { Entry(menu, QStringLiteral("Copy Output Path"))->trigger(); }));
        QCOMPARE(QApplication::clipboard()->text(), dir.filePath(QStringLiteral("first.translated.qvr")));
    }

    // The tooltip names the output after its fixed first line, escaped, so
    // that no file name turns it into rich text or adds lines to it.
    void pathTooltipNamesTheLastOutput_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("shown");  // the output's name in the tooltip
        QTest::newRow("plain") << "first.qvr" << "first.xlf";
        QTest::newRow("markup in the name") << "<b>bold&amp;<b>.qvr" << "<b>bold&amp;<b>.xlf";
        QTest::newRow("a line break in the name") << "two\nlines.qvr" << "two\\x0alines.xlf";
    }
    void pathTooltipNamesTheLastOutput() {
        QFETCH(QString, name);
        QFETCH(QString, shown);
        QTemporaryDir dir;
        QVERIFY(QFile::copy(Fixture(QStringLiteral("first.qvr")), dir.filePath(name)));
        Window window;
        QVERIFY(window.ShowActive());
        const QString before = window.txtQVR->toolTip();
        QVERIFY(!before.isEmpty());
        QVERIFY(!before.contains(QStringLiteral("Last output")));
        window.Convert(dir.filePath(name));
        QCOMPARE(window.messages.size(), 0);
        const QString tip = window.txtQVR->toolTip();
        QCOMPARE(tip, before + QStringLiteral("\nLast output: ") + dir.path() + QChar(u'/') + shown);
        QVERIFY(!Qt::mightBeRichText(tip));
    }

    // Enter and keypad Enter press the focused button as Space does, and
    // neither button turns into the window's default button.
    void enterPressesTheFocusedButton_data() {
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("modifiers");
        QTest::addColumn<bool>("converts");
        QTest::newRow("Return") << int(Qt::Key_Return) << int(Qt::NoModifier) << true;
        QTest::newRow("keypad Enter") << int(Qt::Key_Enter) << int(Qt::KeypadModifier) << true;
        QTest::newRow("Space, as before") << int(Qt::Key_Space) << int(Qt::NoModifier) << true;
        QTest::newRow("Shift+Return") << int(Qt::Key_Return) << int(Qt::ShiftModifier) << false;
    }
    void enterPressesTheFocusedButton() {
        QFETCH(int, key);
        QFETCH(int, modifiers);
        QFETCH(bool, converts);
        QTemporaryDir dir;
        const QString document = dir.filePath(QStringLiteral("first.qvr"));
        QVERIFY(QFile::copy(Fixture(QStringLiteral("first.qvr")), document));
        Window window;
        QVERIFY(window.ShowActive());
        window.txtQVR->setText(document);
        window.cmdConvert->setFocus();
        QTest::keyClick(window.cmdConvert, Qt::Key(key), Qt::KeyboardModifiers(modifiers));
        QVERIFY(morbanek::test::WaitForIdle(window.form));
        QCOMPARE(QFileInfo::exists(dir.filePath(QStringLiteral("first.xlf"))), converts);
        QCOMPARE(window.messages.size(), 0);
        for (QPushButton* button : {window.cmdBrowse, window.cmdConvert}) {
            QVERIFY(!button->isDefault());
            QVERIFY(!button->autoDefault());
        }
    }

    void enterOnBrowseOpensTheDialog() {
        Window window;
        QVERIFY(window.ShowActive());
        window.cmdBrowse->setFocus();
        const auto acted = WhenShown(window.dlgOpen, [](QFileDialog&) {});
        QTest::keyClick(window.cmdBrowse, Qt::Key_Return);
        QVERIFY(*acted);
        QCOMPARE(window.txtQVR->text(), QString());
    }

    // Ctrl+O is "...", Ctrl+Return and Ctrl+keypad Enter are Convert, from
    // any control, the view included.
    void shortcutsPressTheButtons_data() {
        QTest::addColumn<QString>("focus");
        QTest::newRow("from the path field") << "txtQVR";
        QTest::newRow("from the view") << "txtXLIFF";
    }
    void shortcutsPressTheButtons() {
        QFETCH(QString, focus);
        QTemporaryDir dir;
        const QString document = dir.filePath(QStringLiteral("first.qvr"));
        QVERIFY(QFile::copy(Fixture(QStringLiteral("first.qvr")), document));
        Window window;
        QVERIFY(window.ShowActive());
        auto* focused = window.form.findChild<QWidget*>(focus);
        focused->setFocus();
        const auto acted = WhenShown(window.dlgOpen, [](QFileDialog&) {});
        QTest::keyClick(focused, Qt::Key_O, Qt::ControlModifier);
        QVERIFY2(*acted, "Ctrl+O did not open the dialog");
        // As the window system does once the dialog has gone.
        QApplication::setActiveWindow(&window.form);
        QVERIFY(QTest::qWaitForWindowActive(&window.form));

        window.txtQVR->setText(document);
        focused->setFocus();
        QTest::keyClick(focused, Qt::Key_Return, Qt::ControlModifier);
        QVERIFY(morbanek::test::WaitForIdle(window.form));
        const QString xliff = dir.filePath(QStringLiteral("first.xlf"));
        QVERIFY2(QFileInfo::exists(xliff), "Ctrl+Return did not convert");
        QVERIFY(!window.txtXLIFF->toPlainText().endsWith(QChar(u'\n')));
        QVERIFY(QFile::remove(xliff));
        focused->setFocus();
        QTest::keyClick(focused, Qt::Key_Enter, Qt::ControlModifier | Qt::KeypadModifier);
        QVERIFY(morbanek::test::WaitForIdle(window.form));
        QVERIFY2(QFileInfo::exists(xliff), "Ctrl+keypad Enter did not convert");
        QCOMPARE(window.messages.size(), 0);
    }

    // Ctrl+wheel and Ctrl++/Ctrl+-/Ctrl+0 change only the view's point size.
    void viewZooms() {
        Window window;
        QVERIFY(window.ShowActive());
        const QFont start = window.txtXLIFF->font();
        QCOMPARE(start.pointSize(), 9);
        const auto points = [&] { return window.txtXLIFF->font().pointSize(); };
        QWidget* viewport = window.txtXLIFF->viewport();
        const auto wheel = [&](int eighths, Qt::KeyboardModifiers modifiers) {
            const QPointF at = viewport->rect().center();
            QWheelEvent event(at, viewport->mapToGlobal(at), QPoint(), QPoint(0, eighths), Qt::NoButton, modifiers,
                              Qt::NoScrollPhase, false);
            QApplication::sendEvent(viewport, &event);
        };
        wheel(120, Qt::ControlModifier);
        QCOMPARE(points(), 10);
        wheel(-240, Qt::ControlModifier);
        QCOMPARE(points(), 8);
        // A touchpad turns in small steps, which add up.
        wheel(60, Qt::ControlModifier);
        QCOMPARE(points(), 8);
        wheel(60, Qt::ControlModifier);
        QCOMPARE(points(), 9);
        wheel(120, Qt::NoModifier);
        QCOMPARE(points(), 9);

        window.txtXLIFF->setFocus();
        QTest::keyClick(window.txtXLIFF, Qt::Key_Plus, Qt::ControlModifier);
        QCOMPARE(points(), 10);
        QTest::keyClick(window.txtXLIFF, Qt::Key_Equal, Qt::ControlModifier);
        QCOMPARE(points(), 11);
        QTest::keyClick(window.txtQVR, Qt::Key_Minus, Qt::ControlModifier);
        QCOMPARE(points(), 10);
        QTest::keyClick(window.txtXLIFF, Qt::Key_Plus, Qt::ControlModifier | Qt::KeypadModifier);
        QCOMPARE(points(), 11);
        QTest::keyClick(window.txtXLIFF, Qt::Key_0, Qt::ControlModifier);
        QCOMPARE(points(), 9);
        for (int i = 0; i < 60; ++i) QTest::keyClick(window.txtXLIFF, Qt::Key_Minus, Qt::ControlModifier);
        QVERIFY(points() >= 6);
        QCOMPARE(window.txtXLIFF->font().family(), start.family());
        QCOMPARE(window.txtXLIFF->toPlainText(), QString());
    }

    void accessibleNamesAndTooltips_data() {
        QTest::addColumn<QString>("control");
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("role");
        QTest::newRow("txtQVR") << "txtQVR" << "Document" << int(QAccessible::EditableText);
        QTest::newRow("cmdBrowse") << "cmdBrowse" << "Choose a document" << int(QAccessible::Button);
        QTest::newRow("txtXLIFF") << "txtXLIFF" << "XLIFF output" << int(QAccessible::EditableText);
        QTest::newRow("cmdConvert") << "cmdConvert" << "Convert" << int(QAccessible::Button);
        // On Linux Qt names a list by what it shows (a label would be a
        // relation), which says what the list is.
        QTest::newRow("cboOutput") << "cboOutput" << "XLIFF 1.1" << int(QAccessible::ComboBox);
        QTest::newRow("chkCopySource") << "chkCopySource" << "Copy source into empty targets" << int(QAccessible::CheckBox);
    }
    void accessibleNamesAndTooltips() {
        QFETCH(QString, control);
        QFETCH(QString, name);
        QFETCH(int, role);
        Window window;
        QVERIFY(window.ShowActive());
        auto* widget = window.form.findChild<QWidget*>(control);
        QAccessibleInterface* access = QAccessible::queryAccessibleInterface(widget);
        QVERIFY(access != nullptr);
        QCOMPARE(access->text(QAccessible::Name), name);
        QCOMPARE(int(access->role()), role);
        const QString description = access->text(QAccessible::Description);
        QVERIFY2(description.size() > name.size(), qPrintable(description));
        QCOMPARE(widget->toolTip(), description);
        QCOMPARE(access->parent()->object(), &window.form);
    }

    void windowIsAFrameWithItsTitleAndIcon() {
        Window window;
        QVERIFY(window.ShowActive());
        QAccessibleInterface* access = QAccessible::queryAccessibleInterface(&window.form);
        QVERIFY(access != nullptr);
        QCOMPARE(access->role(), QAccessible::Window);
        QCOMPARE(access->text(QAccessible::Name), QStringLiteral("QVR to XLIFF"));
        QCOMPARE(access->childCount(), 6);
        // No theme here has the package's icon, so it is the built-in one.
        const QIcon icon = window.form.windowIcon();
        QVERIFY(!icon.isNull());
        QVERIFY(!icon.pixmap(48, 48).isNull());
        QVERIFY(icon.availableSizes().contains(QSize(256, 256)));
    }

    // Where the desktop's icon theme has the package's icon, the window
    // shows that one, as its launcher does.
    void windowIconComesFromTheTheme() {
        QTemporaryDir dir;
        const QString apps = dir.filePath(QStringLiteral("hicolor/48x48/apps"));
        QVERIFY(QDir().mkpath(apps));
        QVERIFY(WriteBytes(dir.filePath(QStringLiteral("hicolor/index.theme")),
                           "[Icon Theme]\nName=Hicolor\nDirectories=48x48/apps\n\n"
                           "[48x48/apps]\nSize=48\nContext=Applications\nType=Threshold\n"));
        QImage red(48, 48, QImage::Format_ARGB32);
        red.fill(Qt::red);
        QVERIFY(red.save(apps + QStringLiteral("/org.morbanek.Morbanek.png")));
        const QStringList paths = QIcon::themeSearchPaths();
        const QString theme = QIcon::themeName();
        QIcon::setThemeSearchPaths({dir.path()});
        QIcon::setThemeName(QStringLiteral("hicolor"));
                // Looked at before the theme goes back: a theme icon looks itself up
        // again once the theme changes.
        const QIcon icon = morbanek::frmMorbanek().windowIcon();
        const QString name = icon.name();
        const QColor colour = icon.pixmap(48, 48).toImage().pixelColor(24, 24);
        QIcon::setThemeSearchPaths(paths);
        QIcon::setThemeName(theme);
        QCOMPARE(name, QStringLiteral("org.morbanek.Morbanek"));
        QCOMPARE(colour, QColor(Qt::red));
    }

    // The detailed list shows each file's size, type and date whole, and
    // all four columns fit the list without scrolling sideways.
    void fileDialogShowsWholeColumns_data() {
        QTest::addColumn<bool>("entered");
        QTest::newRow("the folder it opens in") << false;
        QTest::newRow("a folder the user goes to") << true;
    }
    void fileDialogShowsWholeColumns() {
        QFETCH(bool, entered);
        QTemporaryDir dir;
        QVERIFY(QFile::copy(Fixture(QStringLiteral("first.qvr")), dir.filePath(QStringLiteral("a document.qvr"))));
        QVERIFY(WriteBytes(dir.filePath(QStringLiteral("notes.txt")), QByteArray(267, 'a')));
        Window window;
        QVERIFY(window.ShowActive());
        QStringList cut;
        QString widths;
        window.dlgOpen->selectNameFilter(QStringLiteral("All files (*)"));
        if (!entered) window.dlgOpen->setDirectory(dir.path());
        const auto acted = WhenShown(window.dlgOpen, [&](QFileDialog& dialog) {
            if (entered) dialog.setDirectory(dir.path());
            auto* list = dialog.findChild<QTreeView*>(QStringLiteral("treeView"));
            QVERIFY(list != nullptr);
            QTRY_COMPARE(list->model()->rowCount(list->rootIndex()), 2);
            QHeaderView* header = list->header();
            const auto cells = [&] {
                QStringList found;
                for (int row = 0; row < list->model()->rowCount(list->rootIndex()); ++row) {
                    for (int column = 1; column < header->count(); ++column) {
                        const QModelIndex cell = list->model()->index(row, column, list->rootIndex());
                        if (list->sizeHintForIndex(cell).width() > header->sectionSize(column)) {
                            found << cell.data().toString();
                        }
                    }
                }
                return found;
            };
            // The columns fit once the folder's rows are in.
            const auto fits = [&] { return header->length() <= list->viewport()->width(); };
            (void)QTest::qWaitFor([&] { return cells().isEmpty() && fits(); }, 5000);
            cut = cells();
            if (!fits()) {
                widths = QStringLiteral("columns %1 wide in a list %2 wide").arg(header->length()).arg(list->viewport()->width());
            }
        });
        QTest::mouseClick(window.cmdBrowse, Qt::LeftButton);
        QVERIFY(*acted);
        QCOMPARE(cut, QStringList());
        QVERIFY2(widths.isEmpty(), qPrintable(widths));
    }
};

QTEST_MAIN(DesktopTest)
#include "frmMorbanek_desktop_test.moc"
