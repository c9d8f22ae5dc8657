// Runs in the window: Convert starts a conversion or a merge on a thread of
// its own, a run that lasts shows the progress dialog, Cancel stops it and
// leaves everything as it was, and the window takes no input meanwhile.
// A run is held at a known point by a gate its reader (or the window's
// progress observer) waits at, so that nothing here depends on timing.
#include <QAbstractButton>
#include <QApplication>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QProgressDialog>
#include <QPushButton>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

#include "CompareText.h"
#include "WaitForRun.h"
#include "WindowFiles.h"
#include "qvr/QvrDocumentReader.h"
#include "ui/OutputText.h"
#include "ui/frmMorbanek.h"

// The window system's request to close a window, as the platform plugin
// makes it when the user clicks the close box: Qt's own entry point (its
// private interface, exported from Qt Gui), declared here as Qt declares it,
// since QWidget::close() would bypass the check that a modal window blocks
// the window.
class QWindowSystemInterface {
public:
    struct SynchronousDelivery {};
    template <typename Delivery>
    static bool handleCloseEvent(QWindow* window);
};

using morbanek::frmMorbanek;
using morbanek::test::CompareText;
using morbanek::test::Entries;
using morbanek::test::ReadBytes;
using morbanek::test::ViewTextOf;
using morbanek::test::WaitForIdle;
using morbanek::test::WriteBytes;

namespace {

// Where a run's thread waits until the test lets it go on. It opens by
// itself after ten seconds, so that a test that fails half-way cannot hang.
class Gate {
public:
    void Wait() {
        std::unique_lock<std::mutex> lock(mutex_);
        reached_ = true;
        changed_.notify_all();
        changed_.wait_for(lock, std::chrono::seconds(10), [this] { return open_; });
    }
    void Open() {
        const std::lock_guard<std::mutex> lock(mutex_);
        open_ = true;
        changed_.notify_all();
    }
    [[nodiscard]] bool Reached() {
        const std::lock_guard<std::mutex> lock(mutex_);
        return reached_;
    }

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    bool reached_ = false;
    bool open_ = false;
};

// A reader of `segments` short segments (or of one huge one, `hugeSource`)
// that calls `onSegment` with each index before it reads it, and counts the
// readers alive.
class ScriptedReader final : public morbanek::DocumentReader {
public:
    ScriptedReader(std::int32_t segments, std::function<void(std::int32_t)> onSegment,
                   std::shared_ptr<std::atomic<int>> alive, std::shared_ptr<const std::u16string> hugeSource = {})
        : segments_(segments), onSegment_(std::move(onSegment)), alive_(std::move(alive)),
          hugeSource_(std::move(hugeSource)) {
        ++*alive_;
    }
    ~ScriptedReader() override { --*alive_; }

    morbanek::ResultCode Open(const std::u16string&) override { return morbanek::kSuccess; }
    morbanek::ResultCode GetHeader(morbanek::DocumentHeader& header) override {
        header = {};
        header.SourceLanguage = u"en";
        header.SegmentCount = segments_;
        return morbanek::kSuccess;
    }
    morbanek::ResultCode GetSegment(std::int32_t index, morbanek::SegmentRecord& record) override {
        onSegment_(index);
        record = {};
        record.SourceText = hugeSource_ ? *hugeSource_ : u"the source text of a segment, long enough to fill pieces";
        record.TargetText = u"der Zieltext";
        return morbanek::kSuccess;
    }
    std::u16string Message() const override { return {}; }

private:
    std::int32_t segments_;
    std::function<void(std::int32_t)> onSegment_;
    std::shared_ptr<std::atomic<int>> alive_;
    std::shared_ptr<const std::u16string> hugeSource_;
};

struct Message {
    QMessageBox::Icon icon;
    QString text;
};

// The window, its messages recorded, reading through `onSegment` readers
// of `segments` segments (or QvrDocumentReader when `onSegment` is empty).
class Window {
public:
    explicit Window(std::int32_t segments = 0, std::function<void(std::int32_t)> onSegment = {},
                    std::shared_ptr<const std::u16string> hugeSource = {})
        : form(onSegment ? morbanek::ReaderFactory([=, this]() -> std::unique_ptr<morbanek::DocumentReader> {
              ++readersMade;
              return std::make_unique<ScriptedReader>(segments, onSegment, readersAlive, hugeSource);
          })
                         : morbanek::ReaderFactory()) {
        form.SetMessageHandler([this](QMessageBox::Icon icon, const QString& text) { messages.push_back({icon, text}); });
        txtQVR = form.findChild<QLineEdit*>(QStringLiteral("txtQVR"));
        txtXLIFF = form.findChild<morbanek::OutputText*>(QStringLiteral("txtXLIFF"));
        cmdConvert = form.findChild<QPushButton*>(QStringLiteral("cmdConvert"));
        cmdBrowse = form.findChild<QPushButton*>(QStringLiteral("cmdBrowse"));
        form.show();
    }

    // Presses Convert on `path` and returns at once, the run going.
    void Start(const QString& path) {
        txtQVR->setText(path);
        QTest::mouseClick(cmdConvert, Qt::LeftButton);
    }

    [[nodiscard]] QProgressDialog* Dialog() const {
        return form.findChild<QProgressDialog*>(QStringLiteral("dlgProgress"));
    }

    // Waits until the run's progress dialog is up, as it is once the run
    // has gone on for half a second.
    [[nodiscard]] bool WaitForDialog() const {
        return QTest::qWaitFor([this] { return Dialog() != nullptr && Dialog()->isVisible(); }, 10000);
    }

    [[nodiscard]] bool ViewHasText() const { return txtXLIFF->blockCount() > 1; }

    std::atomic<int> readersMade{0};
    std::shared_ptr<std::atomic<int>> readersAlive = std::make_shared<std::atomic<int>>(0);
    frmMorbanek form;
    QList<Message> messages;
    QLineEdit* txtQVR = nullptr;
    morbanek::OutputText* txtXLIFF = nullptr;
    QPushButton* cmdConvert = nullptr;
    QPushButton* cmdBrowse = nullptr;
};

// A QVR document of `segments` segments of some length, and an XLIFF file
// that translates every one, as the merge takes them back.
struct Documents {
    QByteArray qvr = "QVR 1\nsource-language: en\n";
    QByteArray xliff;
    explicit Documents(int segments) {
        const QByteArray filler(300, 'x');
        QByteArray units;
        for (int i = 1; i <= segments; ++i) {
            const QByteArray source = "segment " + QByteArray::number(i) + " " + filler;
            qvr += "\nsource: " + source + "\n";
            units += "   <trans-unit id=\"" + QByteArray::number(i) + "\">\r\n    <source>" + source +
                     "</source>\r\n    <target>Segment " + QByteArray::number(i) + "</target>\r\n   </trans-unit>\r\n";
        }
        xliff = "\xEF\xBB\xBF<?xml version=\"1.0\"?>\r\n<xliff version=\"1.1\">\r\n <file original=\"doc.qvr\" "
                "source-language=\"en\" datatype=\"QVR\">\r\n  <body>\r\n" +
                units + "  </body>\r\n </file>\r\n</xliff>\r\n";
    }
};

// Drags one local file over the window and drops it; true when the window
// took it.
bool DropFile(frmMorbanek& form, const QString& path) {
    QMimeData data;
    data.setUrls({QUrl::fromLocalFile(path)});
    const QPoint over = form.rect().center();
    QDragEnterEvent enter(over, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&form, &enter);
    QDropEvent drop(QPointF(over), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&form, &drop);
    return enter.isAccepted() && drop.isAccepted();
}

}  // namespace

class RunTest : public QObject {
    Q_OBJECT

private slots:
    void cleanup() {
        while (QApplication::overrideCursor() != nullptr) QApplication::restoreOverrideCursor();
    }

    // A long run cancelled from its dialog, by its button or by Escape: the
    // old output stays byte for byte, the folder holds what it held, the
    // view is empty and nothing is said. A document of one huge segment
    // (written alone, in pieces) stops the same way.
    void cancelLeavesEverythingAsItWas_data() {
        QTest::addColumn<bool>("merge");
        QTest::addColumn<bool>("escape");
        QTest::addColumn<bool>("huge");
        QTest::newRow("conversion, Cancel button") << false << false << false;
        QTest::newRow("conversion, Escape") << false << true << false;
        QTest::newRow("merge, Cancel button") << true << false << false;
        QTest::newRow("merge, Escape") << true << true << false;
        QTest::newRow("conversion of one huge segment, Escape") << false << true << true;
    }
    void cancelLeavesEverythingAsItWas() {
        QFETCH(bool, merge);
        QFETCH(bool, escape);
        QFETCH(bool, huge);
        QTemporaryDir dir;
        const QByteArray old = "the output of an earlier run\r\n";
        QString input;
        Gate gate;
        // A conversion waits in its reader after some thousand segments, a
        // merge at its first report once it writes (after its first MiB):
        // either way, the view already shows some of the new output.
        std::unique_ptr<Window> made;
        if (merge) {
            const Documents documents(6000);
            QVERIFY(WriteBytes(dir.filePath(QStringLiteral("doc.qvr")), documents.qvr));
            QVERIFY(WriteBytes(dir.filePath(QStringLiteral("doc.xlf")), documents.xliff));
            QVERIFY(WriteBytes(dir.filePath(QStringLiteral("doc.translated.qvr")), old));
            input = dir.filePath(QStringLiteral("doc.xlf"));
            made = std::make_unique<Window>();
            made->form.SetProgressObserver([&gate](std::int64_t done, std::int64_t total) {
                if (done >= total / 2) gate.Wait();
            });
        } else if (huge) {
            // Held as its one segment, 32 MiB of markup, is read: the cancel
            // is then seen while that segment is written.
            QVERIFY(WriteBytes(dir.filePath(QStringLiteral("doc.xlf")), old));
            input = dir.filePath(QStringLiteral("doc.qvr"));
            auto source = std::make_shared<std::u16string>();
            for (int i = 0; i < (1 << 20); ++i) source->append(u"a <b>c</b> &amp; d ");
            made = std::make_unique<Window>(1, [&gate](std::int32_t) { gate.Wait(); }, std::move(source));
        } else {
            QVERIFY(WriteBytes(dir.filePath(QStringLiteral("doc.xlf")), old));
            input = dir.filePath(QStringLiteral("doc.qvr"));
            made = std::make_unique<Window>(1000000, [&gate](std::int32_t index) {
                if (index == 9000) gate.Wait();
            });
        }
        Window& window = *made;
        const auto release = qScopeGuard([&] { gate.Open(); });
        const QString output = merge ? dir.filePath(QStringLiteral("doc.translated.qvr")) : dir.filePath(QStringLiteral("doc.xlf"));
        const QStringList before = Entries(dir);

        window.Start(input);
        QVERIFY(window.form.Busy());
        QVERIFY(window.WaitForDialog());
        QProgressDialog* dialog = window.Dialog();
        // Not modal, so that the window system's close reaches the window.
        QCOMPARE(dialog->windowModality(), Qt::NonModal);
        QVERIFY(QGuiApplication::modalWindow() == nullptr);
        // (The few lines before a huge segment wait in the view's queue.)
        QVERIFY(huge || QTest::qWaitFor([&] { return window.ViewHasText(); }, 10000));
        QVERIFY(QTest::qWaitFor([&] { return gate.Reached(); }, 10000));
        if (escape) {
            QTest::keyClick(dialog, Qt::Key_Escape);
        } else {
            auto* cancel = dialog->findChild<QPushButton*>();
            QVERIFY(cancel != nullptr);
            QCOMPARE(cancel->text(), QStringLiteral("Cancel"));
            QTest::mouseClick(cancel, Qt::LeftButton);
        }
        gate.Open();
        QVERIFY(WaitForIdle(window.form));

        QCOMPARE(ReadBytes(output), old);
        QCOMPARE(Entries(dir), before);
        QCOMPARE(window.txtXLIFF->toPlainText(), QString());
        QCOMPARE(window.messages.size(), 0);
        QVERIFY(window.Dialog() == nullptr);
        QVERIFY(QApplication::overrideCursor() == nullptr);
        QVERIFY(window.cmdConvert->isEnabled());
        QCOMPARE(window.readersAlive->load(), 0);
    }

    // A run long enough for the dialog, which shows the document's name and
    // the count so far, runs to its end: the view then shows the file as
    // it is written, line for line.
    void longConversionShowsItsProgressAndTheWholeFile() {
        QTemporaryDir dir;
        const QString document = dir.filePath(QStringLiteral("long.qvr"));
        QVERIFY(WriteBytes(document, Documents(10000).qvr));
        Gate gate;
        Window window;
        const auto release = qScopeGuard([&] { gate.Open(); });
        // Held at its second report, the first one shown.
        window.form.SetProgressObserver([&gate](std::int64_t done, std::int64_t) {
            if (done == 8192) gate.Wait();
        });
        window.Start(document);
        QVERIFY(window.WaitForDialog());
        QProgressDialog* dialog = window.Dialog();
        QVERIFY(QTest::qWaitFor(
            [&] { return dialog->labelText() == QStringLiteral("Converting long.qvr: 4,096 of 10,000 segments"); },
            10000));
        QCOMPARE(dialog->windowTitle(), window.form.windowTitle());
        // The busy cursor goes with the dialog up, so that Cancel looks alive.
        QVERIFY(QApplication::overrideCursor() == nullptr);
        gate.Open();
        QVERIFY(WaitForIdle(window.form));
        QCOMPARE(window.messages.size(), 0);
        CompareText(window.txtXLIFF->toPlainText(),
                    ViewTextOf(ReadBytes(dir.filePath(QStringLiteral("long.xlf")))));
        QCOMPARE(window.txtXLIFF->blockCount(), 10000 * 4 + 7);
        QVERIFY(window.Dialog() == nullptr);
    }

    // While a run goes, before its dialog shows too, nothing starts another
    // one or changes what the window shows; afterwards all works again.
    void windowTakesNoInputWhileARunGoes() {
        QTemporaryDir dir;
        const QString other = dir.filePath(QStringLiteral("other.qvr"));
        QVERIFY(WriteBytes(other, "QVR 1\n\nsource: a\n"));
        Gate gate;
        Window window(10, [&gate](std::int32_t index) {
            if (index == 1) gate.Wait();
        });
        const auto release = qScopeGuard([&] { gate.Open(); });
        const QString document = dir.filePath(QStringLiteral("doc.qvr"));
        window.txtXLIFF->setFocus();
        window.Start(document);
        // The dialog waits its half second before it shows.
        QVERIFY(window.Dialog() != nullptr);
        QVERIFY(!window.Dialog()->isVisible());
        QVERIFY(QTest::qWaitFor([&] { return gate.Reached(); }, 10000));
        QVERIFY(window.form.Busy());
        QVERIFY(!window.cmdConvert->isEnabled());
        QVERIFY(!window.cmdBrowse->isEnabled());
        QVERIFY(window.txtXLIFF->isReadOnly());
        QTest::mouseClick(window.cmdConvert, Qt::LeftButton);
        QTest::keyClick(window.cmdConvert, Qt::Key_Space);
        QVERIFY(!DropFile(window.form, other));
        window.form.SetDocument(other);
        QCOMPARE(window.txtQVR->text(), document);
        QCOMPARE(window.readersMade.load(), 1);

        gate.Open();
        QVERIFY(WaitForIdle(window.form));
        QCOMPARE(window.readersMade.load(), 1);
        QCOMPARE(window.messages.size(), 0);
        QVERIFY(window.cmdConvert->isEnabled());
        QVERIFY(window.cmdBrowse->isEnabled());
        QVERIFY(!window.txtXLIFF->isReadOnly());
        QVERIFY(window.txtXLIFF->toPlainText().contains(QStringLiteral("<source>the source text")));
        QVERIFY(DropFile(window.form, other));
        QCOMPARE(window.txtQVR->text(), other);
    }

    // Closing the window in the middle of a run cancels the run and waits
    // for its thread: the old output stays, no file is left behind, and the
    // reader is gone by the time close() returns.
    void closingTheWindowMidRunIsClean() {
        QTemporaryDir dir;
        QVERIFY(WriteBytes(dir.filePath(QStringLiteral("doc.xlf")), "earlier output"));
        auto window = std::make_unique<Window>(1000000, [](std::int32_t index) {
            if (index > 5000) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        });
        const std::shared_ptr<std::atomic<int>> alive = window->readersAlive;
        window->Start(dir.filePath(QStringLiteral("doc.qvr")));
        QVERIFY(window->WaitForDialog());
        QCOMPARE(alive->load(), 1);
        QVERIFY(window->form.close());
        QCOMPARE(alive->load(), 0);
        QVERIFY(!window->form.Busy());
        QCOMPARE(window->messages.size(), 0);
        QVERIFY(QApplication::overrideCursor() == nullptr);
        window.reset();
        QCOMPARE(ReadBytes(dir.filePath(QStringLiteral("doc.xlf"))), QByteArray("earlier output"));
        QCOMPARE(Entries(dir), QStringList{QStringLiteral("doc.xlf")});
    }

    // A merge whose XLIFF holds a comment of 48 MiB after its first units,
    // stopped while the parser is inside the comment: by Escape on the
    // dialog, by the window system closing the window while the dialog
    // shows, or by closing the window before the dialog shows. After the
    // comment comes what would refuse the file, which the merge never reads:
    // nothing is said, the old output stays byte for byte, nothing is left,
    // and a closed window is closed with its run's thread joined.
    void stopInsideABigToken_data() {
        QTest::addColumn<QString>("how");
        QTest::newRow("Escape") << QStringLiteral("escape");
        QTest::newRow("window system's close, dialog shown") << QStringLiteral("close");
        QTest::newRow("close before the dialog shows") << QStringLiteral("early close");
    }
    void stopInsideABigToken() {
        QFETCH(QString, how);
        QTemporaryDir dir;
        const Documents documents(256);
        QByteArray xliff = documents.xliff;
        xliff.insert(xliff.indexOf("  </body>"), "<!--" + QByteArray(48 << 20, 'c') + "-->\r\n<<");
        QVERIFY(WriteBytes(dir.filePath(QStringLiteral("doc.qvr")), documents.qvr));
        QVERIFY(WriteBytes(dir.filePath(QStringLiteral("doc.xlf")), xliff));
        const QByteArray old = "the merged document of last week\n";
        QVERIFY(WriteBytes(dir.filePath(QStringLiteral("doc.translated.qvr")), old));
        const QStringList before = Entries(dir);
        Gate gate;
        auto window = std::make_unique<Window>();
        // The first report comes with the 256th unit, right before the comment.
        window->form.SetProgressObserver([&gate](std::int64_t, std::int64_t) { gate.Wait(); });
        const auto release = qScopeGuard([&] { gate.Open(); });
        window->Start(dir.filePath(QStringLiteral("doc.xlf")));
        QVERIFY(QTest::qWaitFor([&] { return gate.Reached(); }, 10000));
        if (how == QStringLiteral("early close")) {
            QVERIFY(!window->Dialog()->isVisible());
            gate.Open();
            QVERIFY(window->form.close());
        } else {
            QVERIFY(window->WaitForDialog());
            if (how == QStringLiteral("escape")) {
                QTest::keyClick(window->Dialog(), Qt::Key_Escape);
                gate.Open();
            } else {
                // Let go first: the close waits for the run's thread.
                gate.Open();
                QVERIFY(QWindowSystemInterface::handleCloseEvent<QWindowSystemInterface::SynchronousDelivery>(
                    window->form.windowHandle()));
            }
            QVERIFY(WaitForIdle(window->form));
        }
        QVERIFY(!window->form.Busy());
        QCOMPARE(window->form.isVisible(), how == QStringLiteral("escape"));
        QCOMPARE(window->messages.size(), 0);
        QVERIFY(window->Dialog() == nullptr);
        QCOMPARE(window->txtXLIFF->toPlainText(), QString());
        window.reset();
        QCOMPARE(ReadBytes(dir.filePath(QStringLiteral("doc.translated.qvr"))), old);
        QCOMPARE(Entries(dir), before);
    }
};

QTEST_MAIN(RunTest)
#include "frmMorbanek_run_test.moc"
