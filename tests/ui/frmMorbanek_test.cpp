// The main window, driven as a user drives it: its fixed layout, the file
// dialog, the Convert button, the messages and dropped files.
#include <QAbstractItemView>
#include <QApplication>
#include <QCompleter>
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QFontInfo>
#include <QLineEdit>
#include <QListView>
#include <QMenuBar>
#include <QMimeData>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QUrl>
#include <cerrno>
#include <functional>
#include <memory>
#include <stdexcept>
#include <system_error>

#include "CompareText.h"
#include "WaitForRun.h"
#include "TestWindow.h"
#include "WindowFiles.h"
#include "support/TestSupport.h"
#include "ui/frmMorbanek.h"

using morbanek::frmMorbanek;
using morbanek::kTwipsPerPixel;

namespace {

// The macro has to expand to a quoted string literal: it is joined with the slash while compiling,
// inside QStringLiteral, so a value known only at run time would not build.
QString Fixture(const QString& name) { return QStringLiteral(MORBANEK_UI_TEST_DATA "/") + name; }

using morbanek::test::Entries;
using morbanek::test::ReadBytes;
using morbanek::test::ViewTextOf;
using morbanek::test::WriteBytes;

// Gives a test its own copy of a fixture, so that the files a run writes beside its document land
// in the temporary folder and the fixture itself stays as it is. QFile::copy does not overwrite,
// so a name can be copied once per folder.
QString CopyFixture(const QTemporaryDir& dir, const QString& name) {
    const QString target = dir.filePath(name);
    QFile::copy(Fixture(name), target);
    return target;
}

using morbanek::test::Window;

// Runs `act` on `dialog` once it is up as the modal window, from a timer,
// since the click that opens it returns only when it closes. Gives up and
// rejects the dialog after a few seconds so a broken test cannot hang.
// Returns a flag that turns true once `act` has run.
std::shared_ptr<bool> WhenShown(QFileDialog* dialog, std::function<void(QFileDialog&)> act) {
    // The flag and the counter live on the heap because the timer's lambda runs long after this
    // function has returned. The lambda holds its own copies of the pointers, while the caller
    // shares the flag and reads it once the dialog has closed.
    auto acted = std::make_shared<bool>(false);
    auto* timer = new QTimer(dialog);
    auto tries = std::make_shared<int>(0);
    // The dialog is both the timer's parent and the connection's context, so neither can outlive
    // it and tick on a dialog that is gone. The test for the active modal widget matters as well
    // as the one for visibility: before the dialog is modal, keys sent to it would not meet it as
    // a user's do.
    QObject::connect(timer, &QTimer::timeout, dialog, [=] {
        if (QApplication::activeModalWidget() == dialog && dialog->isVisible()) {
            // The timer stops before the action runs, since an action that lets the event loop
            // turn would otherwise be started again by the next tick. It is deleted later rather
            // than at once because this lambda is being called from its own signal.
            timer->stop();
            timer->deleteLater();
            *acted = true;
            act(*dialog);
            // A dialog the action could not close would wait for ever; the
            // test then fails on what it finds instead of hanging.
            QTimer::singleShot(10000, dialog, [dialog] {
                // A dialog that the action has closed is left alone. When the test ends within the
                // ten seconds, the window takes the dialog with it and this call is dropped, since
                // the dialog is its context.
                if (dialog->isVisible()) dialog->reject();
            });
        } else if (++*tries > 500) {
            // At 10 ms a tick, the 501st tick without the dialog comes after about five seconds.
            // Whatever modal widget is up instead is closed, so that a click blocked in it
            // returns; the flag stays false and the test's check of it fails.
            timer->stop();
            timer->deleteLater();
            if (QWidget* modal = QApplication::activeModalWidget()) modal->close();
        }
    });
    // Call this before the click that opens the dialog. The function returns at once, and the
    // ticks arrive in the event loop that the open dialog runs; after the click it would be too
    // late, since the click is still waiting.
    timer->start(10);
    return acted;
}

// Finds the name field by the object name that Qt's own dialog gives it, which a native dialog
// does not have. The field is cleared first because the dialog may have put a name there, and the
// text goes in key by key so that completion behaves as it does for a user.
void TypeAndEnter(QFileDialog& dialog, const QString& text) {
    auto* edit = dialog.findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
    QVERIFY(edit != nullptr);
    edit->clear();
    QTest::keyClicks(edit, text);
    QTest::keyClick(edit, Qt::Key_Return);
}

// Types `text` and presses Enter until the dialog closes. When the name's
// completion list has come up by the time Enter arrives (a busy machine
// lists the folder sooner than the keys are typed), that Enter only picks a
// completion, which may be another name of the folder; the user then puts
// the name back and presses Enter again, with the list closed.
void TypeAndAccept(QFileDialog& dialog, const QString& text) {
    TypeAndEnter(dialog, text);
    auto* edit = dialog.findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
    // The retries run from a timer because the first Enter may need the event loop before the
    // dialog closes. The reference to the dialog stays good after this function returns: it names
    // the dialog itself, and the timer is that dialog's child.
    auto* retry = new QTimer(&dialog);
    auto presses = std::make_shared<int>(0);
    QObject::connect(retry, &QTimer::timeout, &dialog, [=, &dialog] {
        // A dialog closed by the first Enter ends the retries at their first tick. One that stays
        // open gets 50 more presses, about five seconds at 100 ms each, and is then left to the
        // ten-second limit set in WhenShown.
        if (!dialog.isVisible() || ++*presses > 50) {
            retry->stop();
            retry->deleteLater();
            return;
        }
        // An open completion list takes the key presses meant for the field, so it is hidden
        // before Enter is sent again.
        if (QCompleter* completer = edit->completer(); completer != nullptr && completer->popup() != nullptr) {
            completer->popup()->hide();
        }
        // Setting the text replaces a wrongly picked completion in one step, and since no key is
        // typed the completion list does not come up again before Enter.
        edit->setText(text);
        QTest::keyClick(edit, Qt::Key_Return);
    });
    retry->start(100);
}

// The names the dialog lists in its current folder.
QStringList Listed(QFileDialog& dialog) {
    // Reads the names from the list's model below its root index, because that model covers more
    // of the file system than the folder on show. Folders are listed in the background, so callers
    // compare with QTRY_COMPARE; sorting makes the result independent of the order of arrival. A
    // missing list gives a name that no test expects, so the comparison fails with a readable
    // text.
    auto* list = dialog.findChild<QListView*>(QStringLiteral("listView"));
    if (list == nullptr) return {QStringLiteral("<no list view>")};
    QStringList names;
    const QAbstractItemModel* model = list->model();
    const QModelIndex root = list->rootIndex();
    for (int row = 0; row < model->rowCount(root); ++row) names << model->index(row, 0, root).data().toString();
    names.sort();
    return names;
}

// A reader whose every step is a function the test sets.
class ScriptedReader final : public morbanek::DocumentReader {
public:
    // Both hooks do nothing until a test sets them, so a reader left alone opens, reports one
    // segment and succeeds at each step. A hook makes a step fail by throwing, and the exception
    // leaves the step before it returns a result.
    std::function<void()> onOpen = [] {};
    std::function<void()> onSegment = [] {};
    std::int32_t segments = 1;

    // The path is ignored, so a test can convert a document that does not exist on disk, as
    // readerErrorsAreShown does with doc.qvr.
    morbanek::ResultCode Open(const std::u16string&) override {
        onOpen();
        return morbanek::kSuccess;
    }
    // The header is reset before it is filled, so nothing of what the caller passed in remains in
    // the fields not set here.
    morbanek::ResultCode GetHeader(morbanek::DocumentHeader& header) override {
        header = {};
        header.SourceLanguage = u"en";
        header.SegmentCount = segments;
        return morbanek::kSuccess;
    }
    // The hook runs before the record is touched, so a hook that throws leaves the caller's record
    // as it was. The index plays no part: whichever segment is asked for reads "text".
    morbanek::ResultCode GetSegment(std::int32_t, morbanek::SegmentRecord& record) override {
        onSegment();
        record = {};
        record.SourceText = u"text";
        return morbanek::kSuccess;
    }
    // There is nothing to report, since the steps return success or throw.
    std::u16string Message() const override { return {}; }
};

using morbanek::test::CompareText;

// What a translator's tool gives back: first.qvr of `dir` converted in
// `window`, its XLIFF with `from` replaced by `to`, saved as `name` in
// `dir` (first.xlf itself, or first.xlf removed). False when the conversion
// said anything or its XLIFF does not hold `from`.
bool ConvertAndTranslate(Window& window, const QTemporaryDir& dir, const QByteArray& from, const QByteArray& to,
                         const QString& name = QStringLiteral("first.xlf")) {
    // The folder must not yet hold first.qvr, and the window must have no messages from before,
    // since the check below takes any message as a failed conversion.
    window.Convert(CopyFixture(dir, QStringLiteral("first.qvr")));
    const QString converted = dir.filePath(QStringLiteral("first.xlf"));
    QByteArray xliff = ReadBytes(converted);
    // Without the check for the wanted text, the replacement would change nothing and a test would
    // go on to merge an untranslated file. The comparison is on the file's bytes, so both texts
    // must be given escaped, as in &lt; for a less-than sign.
    if (!window.messages.isEmpty() || !xliff.contains(from)) return false;
    // This replaces each occurrence: with an empty target as the text sought, all the empty
    // targets of the file get the same translation.
    xliff.replace(from, to);
    // With the default name the edited file simply overwrites the converted one. With another name
    // first.xlf goes first, so that the renamed file is the only XLIFF beside the document and a
    // merge cannot succeed by way of the old one.
    if (dir.filePath(name) != converted && !QFile::remove(converted)) return false;
    return WriteBytes(dir.filePath(name), xliff);
}

}  // namespace

// Qt Test runs each private slot as a test, apart from cleanup, which follows every test or table
// row, and the slots ending in _data, which fill the table for the test of the same name. The
// tests build their own windows and folders, so they can run singly and in any order.
class WindowTest : public QObject {
    Q_OBJECT

private slots:
    void cleanup() {
        // A test that failed half-way must not leave the busy cursor for the next.
        while (QApplication::overrideCursor() != nullptr) QApplication::restoreOverrideCursor();
    }

    void layoutInTwips_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QRect>("twips");
        QTest::newRow("txtQVR") << "txtQVR" << QRect(60, 60, 6075, 315);
        QTest::newRow("cmdBrowse") << "cmdBrowse" << QRect(6240, 60, 315, 315);
        QTest::newRow("txtXLIFF") << "txtXLIFF" << QRect(60, 480, 6495, 5295);
        QTest::newRow("cmdConvert") << "cmdConvert" << QRect(5460, 5880, 1095, 375);
        // The output's choice, in the bottom row's free space.
        QTest::newRow("cboOutput") << "cboOutput" << QRect(60, 5895, 1575, 345);
        // The check box begins 120 twips after the list ends (60 + 1575 = 1635) and ends at 5055,
        // which leaves 405 before the Convert button at 5460. List, check box and button share one
        // middle line: 5895 + 345 / 2 and 5880 + 375 / 2 both give 6067.5.
        QTest::newRow("chkCopySource") << "chkCopySource" << QRect(1755, 5895, 3300, 345);
    }
    void layoutInTwips() {
        QFETCH(QString, name);
        QFETCH(QRect, twips);
        Window window;
        QVERIFY(window.Show());
        auto* control = window.form.findChild<QWidget*>(name);
        QVERIFY2(control != nullptr, qPrintable(name));
        // A widget's geometry is relative to its parent, so the numbers below are positions in the
        // window only while the window itself is the parent.
        QCOMPARE(control->parentWidget(), &window.form);
        const QRect g = control->geometry();
        // The pixels are turned back into twips, which compares exactly because the table's values
        // are whole pixels at 15 twips each: 6075 is 405 pixels and 315 is 21. No scale is
        // applied, so this holds at 96 DPI with a font at which the layout does not grow.
        QCOMPARE(QRect(g.x() * kTwipsPerPixel, g.y() * kTwipsPerPixel, g.width() * kTwipsPerPixel,
                       g.height() * kTwipsPerPixel),
                 twips);
    }

    void frameIsFixedWithCloseBoxOnly() {
        Window window;
        QVERIFY(window.Show());
        QCOMPARE(window.form.windowTitle(), QStringLiteral("QVR to XLIFF"));
        // The size leaves the same margin of 60 twips all round: cmdBrowse ends at 6240 + 315 =
        // 6555 of 6615, and cmdConvert at 5880 + 375 = 6255 of 6315.
        QCOMPARE(window.form.size() * kTwipsPerPixel, QSize(6615, 6315));
        // Equal smallest and largest sizes are what keep the user from resizing the window. With
        // positions set by hand there must be no layout either, since one would move the controls.
        QCOMPARE(window.form.minimumSize(), window.form.maximumSize());
        const Qt::WindowFlags flags = window.form.windowFlags();
        QVERIFY(flags.testFlag(Qt::Window));
        QVERIFY(flags.testFlag(Qt::WindowCloseButtonHint));
        QVERIFY(!flags.testFlag(Qt::WindowMaximizeButtonHint));
        QVERIFY(window.form.findChildren<QMenuBar*>().isEmpty());
        QVERIFY(window.form.layout() == nullptr);
    }

    // The window is not shown here, so these values must already hold once it is constructed.
    void controlsAreSetUp() {
        Window window;
        QCOMPARE(window.cmdBrowse->text(), QStringLiteral("..."));
        QCOMPARE(window.cmdConvert->text(), QStringLiteral("Convert"));
        QVERIFY(window.txtQVR->isReadOnly());
        QCOMPARE(window.txtQVR->text(), QString());
        QCOMPARE(window.txtXLIFF->toPlainText(), QString());
        QCOMPARE(window.txtXLIFF->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
        QCOMPARE(window.txtXLIFF->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
        QCOMPARE(window.txtXLIFF->lineWrapMode(), morbanek::OutputText::NoWrap);
        const QFont font = window.txtXLIFF->font();
        QCOMPARE(font.pointSize(), 9);
        QVERIFY(!font.bold() && !font.italic());
        // QFontInfo describes the font that the system really supplies, while QFont only repeats
        // what was asked for. A missing font replaced by a proportional one is therefore caught
        // here, and the message names the replacement.
        QVERIFY2(QFontInfo(font).fixedPitch(), qPrintable(QFontInfo(font).family()));
        for (QPushButton* button : {window.cmdBrowse, window.cmdConvert}) {
            QVERIFY(!button->isDefault());
            QVERIFY(!button->autoDefault());
        }
    }

    void tabOrderAndStartingFocus() {
        Window window;
        QVERIFY(window.Show());
        // No widget has the focus until the application has an active window, so the window is
        // activated and waited for before the starting focus is read.
        QApplication::setActiveWindow(&window.form);
        QVERIFY(QTest::qWaitForWindowActive(&window.form));
        QCOMPARE(QApplication::focusWidget(), window.txtQVR);
        // The walk starts from txtQVR, which is why that field comes last: six presses of Tab make
        // one full round and show that the chain closes.
        const QList<QWidget*> order = {window.cmdBrowse, window.txtXLIFF, window.cmdConvert, window.cboOutput,
                                       window.chkCopySource, window.txtQVR};
        // Index 1 is XLIFF 1.2, which enables the check box; Tab passes over disabled controls.
        // Setting the index from code leaves the focus where it is, so the walk still begins at
        // txtQVR.
        window.cboOutput->setCurrentIndex(1);  // so that the check box takes the focus
        for (QWidget* next : order) {
            // The key goes to whichever control has the focus at that moment, so each step also
            // tests how that control treats Tab, which a text view could take as input.
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            QCOMPARE(QApplication::focusWidget(), next);
        }
        // Tab moved on rather than typing into the view.
        QCOMPARE(window.txtXLIFF->toPlainText(), QString());
    }

    // The list holds every output by its label, the default first; the
    // check box is for an output that copies sources alone.
    void outputChoiceOffersEveryOutput() {
        Window window;
        QVERIFY(window.cboOutput != nullptr && window.chkCopySource != nullptr);
        QStringList labels;
        for (int i = 0; i < window.cboOutput->count(); ++i) labels << window.cboOutput->itemText(i);
        // The order counts as well as the labels, since the tests choose outputs by index: 0 is
        // 1.1, 1 is 1.2 and 2 is 2.0.
        QCOMPARE(labels, QStringList({QStringLiteral("XLIFF 1.1"), QStringLiteral("XLIFF 1.2"), QStringLiteral("XLIFF 2.0"),
                                      QStringLiteral("XLIFF 2.1"), QStringLiteral("XLIFF 2.2")}));
        QCOMPARE(window.cboOutput->currentIndex(), 0);
        QCOMPARE(window.chkCopySource->text(), QStringLiteral("Copy source into empty targets"));
        QVERIFY(!window.chkCopySource->isChecked());
        QVERIFY(!window.chkCopySource->isEnabled());
        window.cboOutput->setCurrentIndex(1);
        QVERIFY(window.chkCopySource->isEnabled());
        // An unknown output is refused with false and must leave the earlier choice, index 1, in
        // place.
        QVERIFY(!window.form.SetOutput(u"3"));
        QCOMPARE(window.cboOutput->currentIndex(), 1);
        window.cboOutput->setCurrentIndex(2);
        QVERIFY(!window.chkCopySource->isEnabled());
        // Asking for copying together with 1.1 is accepted, but the check box stays disabled,
        // since that output does not offer copying.
        QVERIFY(window.form.SetOutput(u"1.1", true));
        QCOMPARE(window.cboOutput->currentIndex(), 0);
        QVERIFY(!window.chkCopySource->isEnabled());
    }

    // The choice is what the next Convert writes, and what the next window
    // (the program started again) shows.
    void outputChoiceIsUsedAndRemembered() {
        QTemporaryDir dir;
        const QString document = dir.filePath(QStringLiteral("doc.qvr"));
        // The first segment has no target, so it shows whether its source is copied, and the bold
        // text shows how markup is carried over. The second already has a target.
        QVERIFY(WriteBytes(document, "QVR 1\nsource-language: en\n\nsource: <b>a</b>\n\nsource: b\ntarget: c\n"));
        const QString output = dir.filePath(QStringLiteral("doc.xlf"));
        {
            Window window;
            window.cboOutput->setCurrentIndex(1);
            window.chkCopySource->setChecked(true);
            window.Convert(document);
            QVERIFY(window.messages.isEmpty());
            const QByteArray bytes = ReadBytes(output);
            QVERIFY2(bytes.contains("<xliff version=\"1.2\" xmlns=\"urn:oasis:names:tc:xliff:document:1.2\">"),
                     bytes.constData());
            // With copying on, the empty target holds the source with its markup and is marked as
            // still needing translation. The same segment with copying off gives the empty target
            // with the state "new" that is checked further down.
            QVERIFY2(bytes.contains("<target state=\"needs-translation\"><g id=\"1\" ctype=\"bold\">a</g></target>"),
                     bytes.constData());
        }
        {
            // The braces have ended the first window, so what this one shows must come from stored
            // settings. The true passed here goes with the windows that are to find the choice of
            // an earlier one.
            Window again({}, true);
            QCOMPARE(again.cboOutput->currentText(), QStringLiteral("XLIFF 1.2"));
            QVERIFY(again.chkCopySource->isChecked());
            QVERIFY(again.chkCopySource->isEnabled());
            // Copying off, then 1.1: the 1.1 file, whatever the box said.
            again.chkCopySource->setChecked(false);
            again.Convert(document);
            QVERIFY(ReadBytes(output).contains("<target state=\"new\"></target>"));
            again.chkCopySource->setChecked(true);
            // The box is left checked on purpose: 1.1 must come out as usual, and the next window
            // must still show the box checked although it is disabled.
            again.cboOutput->setCurrentIndex(0);
            again.Convert(document);
            QVERIFY(ReadBytes(output).contains("<xliff version=\"1.1\">"));
        }
        Window third({}, true);
        QCOMPARE(third.cboOutput->currentText(), QStringLiteral("XLIFF 1.1"));
        QVERIFY(third.chkCopySource->isChecked());
        QVERIFY(!third.chkCopySource->isEnabled());
        // An output this build does not know, remembered by another, gives the default.
        QSettings().setValue(QStringLiteral("conversion/output"), QStringLiteral("9.9"));
        Window fourth({}, true);
        QCOMPARE(fourth.cboOutput->currentIndex(), 0);
    }

    void dialogSettings() {
        Window window;
        QVERIFY(window.dlgOpen != nullptr);
        QCOMPARE(window.dlgOpen->parent(), &window.form);
        // The helpers above look for the dialog's name field and file list as child widgets, which
        // exist only in Qt's own dialog, so these tests depend on this option.
        QVERIFY(window.dlgOpen->testOption(QFileDialog::DontUseNativeDialog));
        QCOMPARE(window.dlgOpen->nameFilters(),
                 QStringList({QStringLiteral("KORV documents (*.qvr)"), QStringLiteral("XLIFF files (*.xlf)"),
                              QStringLiteral("All files (*)")}));
        QCOMPARE(window.dlgOpen->defaultSuffix(), QStringLiteral("qvr"));
        QCOMPARE(window.dlgOpen->fileMode(), QFileDialog::ExistingFile);
        QCOMPARE(window.dlgOpen->acceptMode(), QFileDialog::AcceptOpen);
    }

    void filtersListTheirFiles() {
        QTemporaryDir dir;
        for (const char* name : {"a.qvr", "a.xlf", "b.txt", "notes"}) QVERIFY(WriteBytes(dir.filePath(name), "x"));
        Window window;
        window.dlgOpen->setDirectory(dir.path());
        window.dlgOpen->selectNameFilter(QStringLiteral("KORV documents (*.qvr)"));
        // The dialog lists its folder in the background and applies a new filter in its own time,
        // so the comparison is repeated until it holds or times out.
        QTRY_COMPARE(Listed(*window.dlgOpen), QStringList({"a.qvr"}));
        window.dlgOpen->selectNameFilter(QStringLiteral("XLIFF files (*.xlf)"));
        QTRY_COMPARE(Listed(*window.dlgOpen), QStringList({"a.xlf"}));
        // "*" rather than "*.*", which would hide names without a dot.
        window.dlgOpen->selectNameFilter(QStringLiteral("All files (*)"));
        QTRY_COMPARE(Listed(*window.dlgOpen), QStringList({"a.qvr", "a.xlf", "b.txt", "notes"}));
    }

    // An XLIFF file in the path field is merged back into the document
    // beside it: the merged document appears as a new file, the view shows
    // it, and one message gives the counts.
    void convertMergesAnXliffFileBack() {
        QTemporaryDir dir;
        const QString document = dir.filePath(QStringLiteral("first.qvr"));
        Window window;
        QVERIFY(window.Show());
        QVERIFY(ConvertAndTranslate(window, dir, "<target></target>", "<target>Noch nicht &lt;fertig&gt;</target>"));

        window.Convert(dir.filePath(QStringLiteral("first.xlf")));
        const QString merged = dir.filePath(QStringLiteral("first.translated.qvr"));
        QVERIFY(QFileInfo::exists(merged));
        QCOMPARE(window.messages.size(), 1);
        QCOMPARE(window.messages[0].icon, QMessageBox::Information);
        QVERIFY2(window.messages[0].text.startsWith(QStringLiteral("first.xlf was merged into first.translated.qvr: ")),
                 qPrintable(window.messages[0].text));
        // The translation was written with &lt; and &gt; in the XLIFF and must stand escaped in
        // the document too, where a bare angle bracket would read as markup.
        QVERIFY(ReadBytes(merged).contains("target: Noch nicht &lt;fertig&gt;"));
        // The view shows the merged file without its final line break, so that one character is
        // taken off before comparing.
        CompareText(window.txtXLIFF->toPlainText(), QString::fromUtf8(ReadBytes(merged)).chopped(1));
        // The source document must be byte for byte what the fixture is: a merge writes its result
        // to a new file and leaves the original alone.
        QCOMPARE(ReadBytes(document), ReadBytes(Fixture(QStringLiteral("first.qvr"))));
    }

    // An XLIFF file merges whatever its name: the window tells it by its
    // root element, not by the end of its name.
    void xliffUnderAnyNameMerges_data() {
        QTest::addColumn<QString>("name");
        QTest::newRow("xliff") << QStringLiteral("first.xliff");
        QTest::newRow("xml") << QStringLiteral("first.XML");
        QTest::newRow("no extension") << QStringLiteral("first-translated");
    }
    void xliffUnderAnyNameMerges() {
        QFETCH(QString, name);
        QTemporaryDir dir;
        const QString document = dir.filePath(QStringLiteral("first.qvr"));
        Window window;
        QVERIFY(window.Show());
        QVERIFY(ConvertAndTranslate(window, dir, "<target></target>", "<target>Noch nicht fertig</target>", name));

        window.Convert(dir.filePath(name));
        // The merged name is the same for each row. In the last one the file is called
        // first-translated, with no extension to strip, and the result must still be
        // first.translated.qvr.
        const QString merged = dir.filePath(QStringLiteral("first.translated.qvr"));
        QVERIFY(QFileInfo::exists(merged));
        QVERIFY(!window.messages.isEmpty());
        QVERIFY2(window.messages[0].text.startsWith(name + QStringLiteral(" was merged into ")),
                 qPrintable(window.messages[0].text));
        QVERIFY(ReadBytes(merged).contains("target: Noch nicht fertig"));
        QCOMPARE(ReadBytes(document), ReadBytes(Fixture(QStringLiteral("first.qvr"))));
    }

    // The message names each left-out segment as a segment, so that its
    // number never reads as a count ("2 were left out: 1 source text differs").
    void mergeNamesTheSegmentsLeftOut() {
        QTemporaryDir dir;
        Window window;
        QVERIFY(window.Show());
        // Changing "now" to "later" in the source makes segment 1 differ from the document, so it
        // cannot be matched. Segment 3 has an empty target, and of the three segments that leaves
        // one translated.
        QVERIFY(ConvertAndTranslate(window, dir, "<source>Press <g id=\"b\">OK</g> now.</source>",
                                    "<source>Press <g id=\"b\">OK</g> later.</source>"));

        window.Convert(dir.filePath(QStringLiteral("first.xlf")));
        QCOMPARE(window.messages.size(), 1);
        QCOMPARE(window.messages[0].icon, QMessageBox::Warning);
        QCOMPARE(window.messages[0].text,
                 QStringLiteral("first.xlf was merged into first.translated.qvr: 1 of 3 segments translated.\n"
                                "2 were left out:\nsegment 1: source text differs\nsegment 3: no translation"));
    }

    void convertWithEmptyFieldDoesNothing() {
        Window window;
        QVERIFY(window.Show());
        window.txtXLIFF->setPlainText(QStringLiteral("typed by the user"));
        QTest::mouseClick(window.cmdConvert, Qt::LeftButton);
        // The test waits until the window is idle before it looks, so that anything the click
        // might have started would have had its effect by then.
        QVERIFY(morbanek::test::WaitForIdle(window.form));
        QCOMPARE(window.txtXLIFF->toPlainText(), QStringLiteral("typed by the user"));
        QCOMPARE(window.messages.size(), 0);
        QVERIFY(QApplication::overrideCursor() == nullptr);
    }

    // One dialog serves every browse and keeps the folder the user went to:
    // the second pick needs only the file's name.
    void browseAcceptedKeepsTheDialogsState() {
        QTemporaryDir dir;
        const QString first = CopyFixture(dir, QStringLiteral("first.qvr"));
        const QString second = CopyFixture(dir, QStringLiteral("second.qvr"));
        Window window;
        QVERIFY(window.Show());
        QFileDialog* dialog = window.dlgOpen;

        // The lambda may hold references to this test's locals because the click below returns
        // only after the dialog has closed, while they are still alive.
        auto acted = WhenShown(dialog, [&](QFileDialog& d) {
            d.setDirectory(dir.path());  // as the user goes to the folder
            TypeAndAccept(d, QStringLiteral("first.qvr"));
        });
        QTest::mouseClick(window.cmdBrowse, Qt::LeftButton);
        QVERIFY(*acted);
        QCOMPARE(window.txtQVR->text(), first);
        // Both paths are made canonical because a temporary folder can be reached through a
        // symbolic link, and the two spellings would then differ as text.
        QCOMPARE(QDir(dialog->directory()).canonicalPath(), QDir(dir.path()).canonicalPath());

        // No folder is set this time. The bare name can lead to the full path checked below only
        // if the dialog is still in the folder of the first pick.
        acted = WhenShown(dialog, [&](QFileDialog& d) { TypeAndAccept(d, QStringLiteral("second.qvr")); });
        QTest::mouseClick(window.cmdBrowse, Qt::LeftButton);
        QVERIFY(*acted);
        QCOMPARE(window.txtQVR->text(), second);
        QCOMPARE(window.form.findChildren<QFileDialog*>().size(), 1);
        QCOMPARE(window.messages.size(), 0);
    }

    // The first click after the dialog closes must reach the button under the
    // pointer: typing a name opens the dialog's completion list, and one left
    // open after Enter would swallow that click.
    void firstClickAfterBrowsingConverts() {
        QTemporaryDir dir;
        const QString first = CopyFixture(dir, QStringLiteral("first.qvr"));
        Window window;
        QVERIFY(window.Show());
        // The full path is typed here, since nothing has set the dialog's folder.
        auto acted = WhenShown(window.dlgOpen, [&](QFileDialog& d) { TypeAndAccept(d, first); });
        // Clicks go to the window, as the window system delivers them.
        QWindow* handle = window.form.windowHandle();
        // The window handle takes positions in the window, so a control's centre is converted from
        // the control's own coordinates. The handle exists only after the window has been shown.
        const auto centre = [&](QWidget* w) { return w->mapTo(&window.form, w->rect().center()); };
        QTest::mouseClick(handle, Qt::LeftButton, {}, centre(window.cmdBrowse));
        QTRY_VERIFY(*acted);
        QTRY_COMPARE(window.txtQVR->text(), first);
        // There is exactly one click and no retry. Sent through the window, it goes to an open
        // popup first, as a real one does; sent straight to the button, it would arrive even with
        // the list open and prove nothing.
        QTest::mouseClick(handle, Qt::LeftButton, {}, centre(window.cmdConvert));
        QVERIFY(morbanek::test::WaitForIdle(window.form));
        QVERIFY(QFileInfo::exists(dir.filePath(QStringLiteral("first.xlf"))));
        QCOMPARE(window.messages.size(), 0);
    }

    void browseCancelledChangesNothing_data() {
        QTest::addColumn<QString>("before");
        QTest::newRow("empty field") << QString();
        QTest::newRow("field with a path") << QStringLiteral("/somewhere/else.qvr");
    }
    void browseCancelledChangesNothing() {
        QFETCH(QString, before);
        QTemporaryDir dir;
        const QString document = CopyFixture(dir, QStringLiteral("first.qvr"));
        Window window;
        QVERIFY(window.Show());
        window.txtQVR->setText(before);
        // A file chosen in the dialog but cancelled does not count.
        auto acted = WhenShown(window.dlgOpen, [&](QFileDialog& d) {
            // Selecting the file first gives the dialog something it could return, so the test
            // tells a cancelled dialog from one in which nothing was chosen.
            d.selectFile(document);
            QTest::keyClick(&d, Qt::Key_Escape);
        });
        QTest::mouseClick(window.cmdBrowse, Qt::LeftButton);
        QVERIFY(*acted);
        QVERIFY(!window.dlgOpen->isVisible());
        QCOMPARE(window.txtQVR->text(), before);
        QCOMPARE(window.messages.size(), 0);
    }

    void viewShowsTheFileText_data() {
        QTest::addColumn<QByteArray>("document");
        const QByteArray utf8 = ReadBytes(Fixture(QStringLiteral("first.qvr")));
        QByteArray crlf = utf8;
        crlf.replace("\n", "\r\n");
        const QString text = QString::fromUtf8(utf8);
        QByteArray utf16le("\xFF\xFE", 2);
        // Each QChar is written with its low byte first. The smile U+1F600 is two QChars, D83D and
        // DE00, and so becomes the bytes 3D D8 00 DE.
        for (QChar c : text) utf16le.append(char(c.unicode() & 0xFF)).append(char(c.unicode() >> 8));
        QTest::newRow("UTF-8, LF") << utf8;
        QTest::newRow("UTF-8, CR LF") << crlf;
        QTest::newRow("UTF-16 LE with byte order mark") << utf16le;
    }
    void viewShowsTheFileText() {
        QFETCH(QByteArray, document);
        QTemporaryDir dir;
        QVERIFY(WriteBytes(dir.filePath(QStringLiteral("doc.qvr")), document));
        Window window;
        QVERIFY(window.Show());
        window.Convert(dir.filePath(QStringLiteral("doc.qvr")));
        QCOMPARE(window.messages.size(), 0);
        const QByteArray file = ReadBytes(dir.filePath(QStringLiteral("doc.xlf")));
        // The output is UTF-8 with a byte order mark for each row, whatever encoding or line ends
        // the document had.
        QVERIFY(file.startsWith("\xEF\xBB\xBF<?xml"));
        const QString view = window.txtXLIFF->toPlainText();
        QVERIFY(!view.contains(QChar(u'\r')));
        QVERIFY(view.contains(QStringLiteral("Smile \U0001F600 &amp; <x id=\"br\"/> wave.")));
        CompareText(view, ViewTextOf(file));
        QVERIFY(QApplication::overrideCursor() == nullptr);
    }

    void convertingTwiceShowsOnlyTheSecond() {
        QTemporaryDir dir;
        const QString first = CopyFixture(dir, QStringLiteral("first.qvr"));
        const QString second = CopyFixture(dir, QStringLiteral("second.qvr"));
        Window window;
        QVERIFY(window.Show());
        window.Convert(first);
        QVERIFY(window.txtXLIFF->toPlainText().contains(QStringLiteral("Window test")) ||
                window.txtXLIFF->toPlainText().contains(QStringLiteral("Press")));
        window.Convert(second);
        QCOMPARE(window.messages.size(), 0);
        const QString view = window.txtXLIFF->toPlainText();
        // "Press" occurs in the first document, so finding it here would mean that the second
        // output was added to the view rather than replacing it.
        QVERIFY(!view.contains(QStringLiteral("Press")));
        CompareText(view, ViewTextOf(ReadBytes(dir.filePath(QStringLiteral("second.xlf")))));
    }

    void refusedDocumentKeepsTheView_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("content");  // null: no such file
        QTest::addColumn<QString>("expected");    // the message, or its start when it ends in "*"
        QTest::newRow("header key twice") << "duplicate-title.qvr"
                                          << ReadBytes(Fixture(QStringLiteral("duplicate-title.qvr")))
                                          << "duplicate-title.qvr could not be read: line 4: \"title\" appears twice.";
        QTest::newRow("not a QVR document")
            << "plain.qvr" << QByteArray("hello\n")
            << "plain.qvr could not be read: not a QVR document (its first line must be \"QVR 1\").";
        // The reason after "cannot open" comes from the system and can vary, so this row gives
        // only the start of the message and marks that with the asterisk.
        QTest::newRow("no such file") << "missing.qvr" << QByteArray() << "missing.qvr could not be read: cannot open *";
        // A name ending in xlf is an XLIFF file to merge back, and this one is not XLIFF.
        QTest::newRow("a QVR document named as XLIFF")
            << "doc.xlf" << ReadBytes(Fixture(QStringLiteral("second.qvr")))
            << "doc.xlf was not merged: line 1, column 1: syntax error.";
    }
    void refusedDocumentKeepsTheView() {
        QFETCH(QString, name);
        QFETCH(QByteArray, content);
        QFETCH(QString, expected);
        QTemporaryDir dir;
        // A null array means that no file is to be written, which differs from an empty one: that
        // would give an empty file.
        if (!content.isNull()) QVERIFY(WriteBytes(dir.filePath(name), content));
        // The folder is listed before the run and again after it, so that a refused document is
        // seen to leave neither an output nor a half-written file behind.
        const QStringList before = Entries(dir);
        Window window;
        QVERIFY(window.Show());
        window.txtXLIFF->setPlainText(QStringLiteral("<xliff>the previous document</xliff>"));
        window.Convert(dir.filePath(name));
        QCOMPARE(window.txtXLIFF->toPlainText(), QStringLiteral("<xliff>the previous document</xliff>"));
        QCOMPARE(window.messages.size(), 1);
        QCOMPARE(window.messages[0].icon, QMessageBox::Warning);
        const QString& text = window.messages[0].text;
        // The asterisk is a mark of this table and not part of the message, so it is cut off
        // before comparing. The full stop is still required at the end.
        if (expected.endsWith(QChar(u'*'))) {
            QVERIFY2(text.startsWith(expected.chopped(1)) && text.endsWith(QChar(u'.')), qPrintable(text));
        } else {
            QCOMPARE(text, expected);
        }
        QCOMPARE(Entries(dir), before);
        QVERIFY(QApplication::overrideCursor() == nullptr);
    }

    void tooShortPathIsRefused() {
        Window window;
        window.Convert(QStringLiteral("ab"));
        QCOMPARE(window.messages.size(), 1);
        QCOMPARE(window.messages[0].text, QStringLiteral("ab was not converted: its name \"ab\" is shorter than three characters, so no XLIFF name can be made from it."));
    }

    void leftOutSegmentsAreNamed_data() {
        QTest::addColumn<QList<int>>("damaged");
        QTest::addColumn<int>("segments");
        QTest::addColumn<QString>("expected");
        // A single left-out segment is named within the sentence, while two or more are counted
        // and then listed one to a line.
        QTest::newRow("one") << QList<int>{2} << 3
                             << "doc.qvr was converted to doc.xlf, but segment 2 could not be read and was left out: "
                                "line 6: no \"source\" line.";
        QTest::newRow("a few") << QList<int>{1, 3} << 4
                               << "doc.qvr was converted to doc.xlf, but 2 segments could not be read and were "
                                  "left out:\nsegment 1: line 4: no \"source\" line\nsegment 3: line 8: no \"source\" line";
        QList<int> many;
        QString manyText = QStringLiteral("doc.qvr was converted to doc.xlf, but 25 segments could not be read and were "
                                          "left out:");
        for (int i = 1; i <= 25; ++i) {
            many << i;
            if (i <= 20) manyText += QStringLiteral("\nsegment %1: line %2: no \"source\" line").arg(i).arg(2 * i + 2);
        }
        manyText += QStringLiteral("\nand 5 more");
        // There are 26 segments for 25 damaged ones, so one good segment remains and the
        // conversion still has something to write.
        QTest::newRow("many, with the first twenty reasons") << many << 26 << manyText;
    }
    void leftOutSegmentsAreNamed() {
        QFETCH(QList<int>, damaged);
        QFETCH(int, segments);
        QFETCH(QString, expected);
        QByteArray document("QVR 1\nsource-language: en\n");
        for (int i = 1; i <= segments; ++i) {
            // A damaged segment has a target line in place of its source line. It takes up as many
            // lines as a good one, which keeps the line numbers in the expected messages simple.
            document += damaged.contains(i) ? QByteArray("\ntarget: no source\n")
                                            : "\nsource: segment " + QByteArray::number(i) + "\n";
        }
        QTemporaryDir dir;
        QVERIFY(WriteBytes(dir.filePath(QStringLiteral("doc.qvr")), document));
        Window window;
        QVERIFY(window.Show());
        window.Convert(dir.filePath(QStringLiteral("doc.qvr")));
        QCOMPARE(window.messages.size(), 1);
        QCOMPARE(window.messages[0].icon, QMessageBox::Warning);
        QCOMPARE(window.messages[0].text, expected);
        CompareText(window.txtXLIFF->toPlainText(), ViewTextOf(ReadBytes(dir.filePath(QStringLiteral("doc.xlf")))));
    }

    // The output name is taken by a folder, which the finished file cannot
    // replace; the user sees the error, removes the folder and converts again.
    void writeFailureIsShownAndTheWindowStaysUsable() {
        QTemporaryDir dir;
        const QString document = CopyFixture(dir, QStringLiteral("second.qvr"));
        QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("second.xlf")));
        Window window;
        QVERIFY(window.Show());
        window.Convert(document);
        QCOMPARE(window.messages.size(), 1);
        QCOMPARE(window.messages[0].icon, QMessageBox::Critical);
        const QString& text = window.messages[0].text;
        // Number and text are both taken from the system's own EISDIR, so the test does not depend
        // on how a platform numbers or words that error.
        QVERIFY2(text.startsWith(QStringLiteral("Error %1: ").arg(EISDIR)), qPrintable(text));
        QVERIFY2(text.contains(QString::fromStdString(std::generic_category().message(EISDIR))), qPrintable(text));
        QVERIFY2(text.contains(QStringLiteral("second.qvr was not converted")), qPrintable(text));
        QVERIFY(QApplication::overrideCursor() == nullptr);
        // Only the document and the folder may be left: a temporary file from the failed write
        // would appear in this list.
        QCOMPARE(Entries(dir), QStringList({"second.qvr", "second.xlf"}));
        QVERIFY(QFileInfo(dir.filePath(QStringLiteral("second.xlf"))).isDir());

        QVERIFY(window.form.isVisible());
        QVERIFY(window.cmdConvert->isEnabled());
        QVERIFY(QDir(dir.filePath(QStringLiteral("second.xlf"))).removeRecursively());
        // The messages gather over the life of the window, so they are cleared to let the count
        // below speak for the second run alone. That run is a plain click, with the path still in
        // its field from the first.
        window.messages.clear();
        QTest::mouseClick(window.cmdConvert, Qt::LeftButton);
        QVERIFY(morbanek::test::WaitForIdle(window.form));
        QCOMPARE(window.messages.size(), 0);
        CompareText(window.txtXLIFF->toPlainText(),
                    ViewTextOf(ReadBytes(dir.filePath(QStringLiteral("second.xlf")))));
    }

    // Errors thrown from inside a run: the message carries the number when
    // there is one, the busy cursor goes, an earlier output stays.
    void readerErrorsAreShown_data() {
        QTest::addColumn<bool>("onOpen");
        QTest::addColumn<bool>("systemError");
        QTest::addColumn<QString>("expectedStart");
        // A std::system_error carries a number, which the message must show after "Error". The
        // other row throws a std::runtime_error, which has none, so its message starts with
        // "Error:" alone.
        QTest::newRow("system error on open") << true << true << QStringLiteral("Error %1: cannot reserve: ").arg(ENOSPC);
        QTest::newRow("other error in a segment") << false << false << QStringLiteral("Error: the disk went away.\n");
    }
    void readerErrorsAreShown() {
        QFETCH(bool, onOpen);
        QFETCH(bool, systemError);
        QFETCH(QString, expectedStart);
        QTemporaryDir dir;
        QVERIFY(WriteBytes(dir.filePath(QStringLiteral("doc.xlf")), "earlier output"));
        bool fail = true;
        bool busyDuringRun = false;
        // The hook notes the cursor from inside the run, the only time at which it should be the
        // busy one. It then throws, or returns quietly once the test has set fail to false.
        const auto thrower = [&] {
            busyDuringRun = QApplication::overrideCursor() != nullptr &&
                            QApplication::overrideCursor()->shape() == Qt::WaitCursor;
            if (!fail) return;
            if (systemError) throw std::system_error(ENOSPC, std::generic_category(), "cannot reserve");
            throw std::runtime_error("the disk went away");
        };
        // The window gets a function that makes readers rather than one reader. Each reader's hook
        // refers to the same local flags, so changing fail later also affects the next run. The
        // flags are declared before the window and therefore outlive it.
        Window window([&]() -> std::unique_ptr<morbanek::DocumentReader> {
            auto reader = std::make_unique<ScriptedReader>();
            (onOpen ? reader->onOpen : reader->onSegment) = thrower;
            return reader;
        });
        QVERIFY(window.Show());
        window.Convert(dir.filePath(QStringLiteral("doc.qvr")));
        QVERIFY(busyDuringRun);
        QVERIFY(QApplication::overrideCursor() == nullptr);
        QCOMPARE(window.messages.size(), 1);
        QCOMPARE(window.messages[0].icon, QMessageBox::Critical);
        QVERIFY2(window.messages[0].text.startsWith(expectedStart), qPrintable(window.messages[0].text));
        QVERIFY2(window.messages[0].text.endsWith(QStringLiteral("any earlier doc.xlf is as it was.")),
                 qPrintable(window.messages[0].text));
        // The file written at the start must keep its bytes, and the folder must hold nothing
        // else: a run that fails may neither touch the earlier output nor leave a part of a new
        // one.
        QCOMPARE(ReadBytes(dir.filePath(QStringLiteral("doc.xlf"))), QByteArray("earlier output"));
        QCOMPARE(Entries(dir), QStringList({"doc.xlf"}));

        // The same window is used again with the fault switched off, which shows that an exception
        // does not leave it stuck in a running state.
        fail = false;
        window.messages.clear();
        QTest::mouseClick(window.cmdConvert, Qt::LeftButton);
        QVERIFY(morbanek::test::WaitForIdle(window.form));
        QCOMPARE(window.messages.size(), 0);
        QVERIFY(window.txtXLIFF->toPlainText().contains(QStringLiteral("<source>text</source>")));
    }

    // Qt shows a file name that is not UTF-8 with U+FFFD and hands that text
    // back; the window still converts the file the user dropped, and never
    // a different one that really has U+FFFD in its name.
    void fileNamesThatAreNotUtf8_data() {
        QTest::addColumn<bool>("lookalike");
        QTest::newRow("the only file of that look") << false;
        QTest::newRow("another file looks the same") << true;
    }
    void fileNamesThatAreNotUtf8() {
        QFETCH(bool, lookalike);
        // Qt cannot remove what it cannot name, so the folder is one of ours.
        morbanek::test::TempDir dir;
        const QByteArray folder = QByteArray::fromStdString(dir.path());
        // The byte E9 is an accented e in Latin-1, but on its own it is not valid UTF-8, so Qt
        // shows it as U+FFFD.
        morbanek::test::WriteFile(dir.File("caf\xE9.qvr"), "QVR 1\n\nsource: the Latin-1 one\n");
        // EF BF BD is U+FFFD itself in UTF-8. This name is valid, yet on screen it is the same as
        // the other one.
        if (lookalike) morbanek::test::WriteFile(dir.File("caf\xEF\xBF\xBD.qvr"), "QVR 1\n\nsource: x\n");
        const std::vector<std::string> before = dir.Entries();

        Window window;
        QVERIFY(window.Show());
        QMimeData data;
        // The name is given percent-encoded, as %E9, so that the raw byte reaches the window
        // within the URL; a QString path could not carry it. The folder's slashes are exempt from
        // the encoding so that it remains a path.
        data.setUrls({QUrl::fromEncoded("file://" + folder.toPercentEncoding("/") + "/caf%E9.qvr")});
        const QPoint over = window.txtXLIFF->geometry().center();
        QDragEnterEvent enter(over, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(&window.form, &enter);
        QVERIFY(enter.isAccepted());
        QDropEvent drop(QPointF(over), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(&window.form, &drop);
        QCOMPARE(window.txtQVR->text(), QString::fromStdString(dir.path()) + QStringLiteral("/caf\uFFFD.qvr"));
        QTest::mouseClick(window.cmdConvert, Qt::LeftButton);
        QVERIFY(morbanek::test::WaitForIdle(window.form));
        if (!lookalike) {
            QCOMPARE(window.messages.size(), 0);
            // The output's name must carry the original byte E9, not the three bytes of the
            // replacement character that the path field shows.
            QVERIFY(morbanek::test::ReadFile(dir.File("caf\xE9.xlf")).find("the Latin-1 one") != std::string::npos);
            return;
        }
        QCOMPARE(window.messages.size(), 1);
        QCOMPARE(window.messages[0].text,
                 QStringLiteral("caf\uFFFD.qvr was not converted: more than one file in its folder shows as this "
                                "name, since their names are not valid UTF-8; rename the one you mean."));
        // When the name fits two files, neither is converted and nothing new appears in the
        // folder.
        QVERIFY(dir.Entries() == before);
    }

    void controlCharactersInMessagesAreEscaped() {
        QTemporaryDir dir;
        // The bytes 1B and 07 are the control characters ESC and BEL. In the message each must
        // appear as four visible characters, \x1b and \x07, while the printable text between them
        // stays as it is.
        QVERIFY(WriteBytes(dir.filePath(QStringLiteral("evil.qvr")), "QVR \x1B]0;owned\x07\n"));
        Window window;
        QVERIFY(window.Show());
        window.Convert(dir.filePath(QStringLiteral("evil.qvr")));
        QCOMPARE(window.messages.size(), 1);
        QCOMPARE(window.messages[0].text,
                 QStringLiteral("evil.qvr could not be read: unsupported QVR version \"\\x1b]0;owned\\x07\"."));
    }

    void dropOfOneFileFillsThePath_data() {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<bool>("taken");
        QTest::newRow("one local file") << "file" << true;
        QTest::newRow("two local files") << "two" << false;
        QTest::newRow("a folder") << "folder" << false;
        QTest::newRow("a file that does not exist") << "missing" << false;
        QTest::newRow("a web address") << "web" << false;
        QTest::newRow("plain text") << "text" << false;
    }
    void dropOfOneFileFillsThePath() {
        QFETCH(QString, kind);
        QFETCH(bool, taken);
        QTemporaryDir dir;
        const QString document = CopyFixture(dir, QStringLiteral("first.qvr"));
        const QString other = CopyFixture(dir, QStringLiteral("second.qvr"));
        QMimeData data;
        if (kind == "file") data.setUrls({QUrl::fromLocalFile(document)});
        if (kind == "two") data.setUrls({QUrl::fromLocalFile(document), QUrl::fromLocalFile(other)});
        if (kind == "folder") data.setUrls({QUrl::fromLocalFile(dir.path())});
        if (kind == "missing") data.setUrls({QUrl::fromLocalFile(dir.filePath(QStringLiteral("gone.qvr")))});
        if (kind == "web") data.setUrls({QUrl(QStringLiteral("https://example.org/a.qvr"))});
        // The text is the path of a file that exists, so this row shows that only URLs count as a
        // drop and that text is not read as a path.
        if (kind == "text") data.setText(document);

        Window window;
        QVERIFY(window.Show());
        window.txtQVR->setText(QStringLiteral("/before.qvr"));
        // Neither text field takes drops itself, so drops over them reach the window.
        QVERIFY(!window.txtQVR->acceptDrops());
        // Drops over a scrolling view are delivered to its viewport, so the viewport has to refuse
        // them as well as the view itself.
        QVERIFY(!window.txtXLIFF->acceptDrops() && !window.txtXLIFF->viewport()->acceptDrops());
        QVERIFY(window.form.acceptDrops());

        const QPoint over = window.txtXLIFF->geometry().center();
        // Both actions are offered, and the window must settle on copying: after an accepted move,
        // the program the file was dragged from may delete it.
        const Qt::DropActions offered = Qt::CopyAction | Qt::MoveAction;
        QDragEnterEvent enter(over, offered, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(&window.form, &enter);
        QCOMPARE(enter.isAccepted(), taken);
        if (taken) QCOMPARE(enter.dropAction(), Qt::CopyAction);
        // The drop is sent even when the enter event was refused, which a window system would not
        // do, so the window has to check the data again rather than rely on the earlier answer.
        QDropEvent drop(QPointF(over), offered, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(&window.form, &drop);
        QCOMPARE(drop.isAccepted(), taken);
        QCOMPARE(window.txtQVR->text(), taken ? document : QStringLiteral("/before.qvr"));
        // A drop only fills in the path. The view stays empty and no message appears, since the
        // conversion waits for the Convert button.
        QCOMPARE(window.txtXLIFF->toPlainText(), QString());
        QCOMPARE(window.messages.size(), 0);
    }
};

// Supplies the main function with a QApplication, which widgets need before they can be made. The
// moc output is included after it because a class with Q_OBJECT defined in a source file needs its
// generated code in the same file.
QTEST_MAIN(WindowTest)
#include "frmMorbanek_test.moc"
