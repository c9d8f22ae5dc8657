// frmMorbanek::SetDocument, what `morbanek FILE` does with FILE: the path
// goes into the window for Convert, and a path that cannot be read is told
// at once with the message Convert gives.
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <memory>

#include "WaitForRun.h"
#include "formats/Formats.h"
#include "qvr/QvrDocumentReader.h"
#include "ui/OutputText.h"
#include "ui/frmMorbanek.h"

namespace {

struct Message {
    QMessageBox::Icon icon;
    QString text;
};

QString Fixture(const QString& name) { return QStringLiteral(MORBANEK_UI_TEST_DATA "/") + name; }

QStringList Entries(const QString& folder) {
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
}

// The window with its messages recorded, and a count of the readers its
// conversions made, so that a test sees whether anything was read.
class Window {
public:
    // `nullReaders`: a broken factory, which returns null.
    explicit Window(bool nullReaders = false)
        : form([this, nullReaders]() -> std::unique_ptr<morbanek::DocumentReader> {
              ++readersMade;
              return nullReaders ? nullptr : morbanek::QvrReaderFactory()();
          }) {
        form.SetMessageHandler([this](QMessageBox::Icon icon, const QString& text) {
            messages.push_back({icon, text});
        });
        txtQVR = form.findChild<QLineEdit*>(QStringLiteral("txtQVR"));
        txtXLIFF = form.findChild<morbanek::OutputText*>(QStringLiteral("txtXLIFF"));
        cmdConvert = form.findChild<QPushButton*>(QStringLiteral("cmdConvert"));
    }

    int readersMade = 0;
    morbanek::frmMorbanek form;
    QList<Message> messages;
    QLineEdit* txtQVR = nullptr;
    morbanek::OutputText* txtXLIFF = nullptr;
    QPushButton* cmdConvert = nullptr;
};

// Sets the current folder for as long as it lives.
class CurrentFolder {
public:
    explicit CurrentFolder(const QString& path) : previous_(QDir::currentPath()) { QDir::setCurrent(path); }
    ~CurrentFolder() { QDir::setCurrent(previous_); }
    CurrentFolder(const CurrentFolder&) = delete;
    CurrentFolder& operator=(const CurrentFolder&) = delete;

private:
    QString previous_;
};

}  // namespace

class DocumentTest : public QObject {
    Q_OBJECT

private slots:
    // Whatever a readable file holds, it waits for Convert: nothing is read,
    // written or said until then, and Convert then takes the path as given.
    void readableFileWaitsForConvert_data() {
        QTest::addColumn<QString>("fixture");
        QTest::addColumn<QString>("afterConvert");  // a file Convert writes, or the start of its message
        QTest::newRow("a document") << "first.qvr"
                                    << "file:first.xlf";
        QTest::newRow("a document Convert refuses") << "duplicate-title.qvr"
                                                    << "message:duplicate-title.qvr could not be read: line 4";
    }
    void readableFileWaitsForConvert() {
        QFETCH(QString, fixture);
        QFETCH(QString, afterConvert);
        QTemporaryDir dir;
        const QString document = dir.filePath(fixture);
        QVERIFY(QFile::copy(Fixture(fixture), document));
        Window window;
        window.form.SetDocument(document);
        QCOMPARE(window.txtQVR->text(), QDir::toNativeSeparators(document));
        QCOMPARE(window.messages.size(), 0);
        QCOMPARE(window.readersMade, 0);
        QCOMPARE(window.txtXLIFF->toPlainText(), QString());
        QCOMPARE(Entries(dir.path()), QStringList{fixture});

        QTest::mouseClick(window.cmdConvert, Qt::LeftButton);
        QVERIFY(morbanek::test::WaitForIdle(window.form));
        QCOMPARE(window.readersMade, 1);
        if (afterConvert.startsWith(QStringLiteral("file:"))) {
            QCOMPARE(window.messages.size(), 0);
            QVERIFY(QFileInfo(dir.filePath(afterConvert.mid(5))).isFile());
        } else {
            QCOMPARE(window.messages.size(), 1);
            QVERIFY2(window.messages[0].text.startsWith(afterConvert.mid(8)), qPrintable(window.messages[0].text));
        }
    }

    // The shell passes what the user typed; Convert needs the full path.
    void relativePathBecomesAbsolute() {
        QTemporaryDir dir;
        QVERIFY(QFile::copy(Fixture(QStringLiteral("first.qvr")), dir.filePath(QStringLiteral("doc.qvr"))));
        QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("sub")));
        Window window;
        {
            const CurrentFolder here(dir.filePath(QStringLiteral("sub")));
            window.form.SetDocument(QStringLiteral("../doc.qvr"));
        }
        QCOMPARE(window.txtQVR->text(), QDir::toNativeSeparators(dir.filePath(QStringLiteral("doc.qvr"))));
        QCOMPARE(window.messages.size(), 0);
    }

    // A link keeps its own name in the field, as a dropped file does.
    void linkIsNotResolved() {
        QTemporaryDir dir;
        QVERIFY(QFile::copy(Fixture(QStringLiteral("first.qvr")), dir.filePath(QStringLiteral("doc.qvr"))));
        const QString link = dir.filePath(QStringLiteral("link.qvr"));
        QVERIFY(QFile::link(dir.filePath(QStringLiteral("doc.qvr")), link));
        Window window;
        window.form.SetDocument(link);
        QCOMPARE(window.txtQVR->text(), QDir::toNativeSeparators(link));
        QCOMPARE(window.messages.size(), 0);
    }

    void unreadablePathIsToldAsConvertTellsIt_data() {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("reason");  // what the message says after "cannot open "PATH": "
        QTest::newRow("no such file") << "missing" << "No such file or directory.";
        QTest::newRow("a folder") << "folder" << "Is a directory.";
        QTest::newRow("a named pipe") << "fifo" << "not a regular file.";
        QTest::newRow("no read permission") << "unreadable" << "Permission denied.";
        QTest::newRow("a link to nothing") << "dangling" << "No such file or directory.";
    }
    void unreadablePathIsToldAsConvertTellsIt() {
        QFETCH(QString, kind);
        QFETCH(QString, reason);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("doc.qvr"));
        if (kind == QStringLiteral("folder")) {
            QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("doc.qvr")));
        } else if (kind == QStringLiteral("fifo")) {
            QCOMPARE(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
        } else if (kind == QStringLiteral("unreadable")) {
            QVERIFY(QFile::copy(Fixture(QStringLiteral("first.qvr")), path));
            QCOMPARE(::chmod(QFile::encodeName(path).constData(), 0), 0);
            if (::access(QFile::encodeName(path).constData(), R_OK) == 0) {
                QSKIP("this user reads files without read permission (root)");
            }
        } else if (kind == QStringLiteral("dangling")) {
            QVERIFY(QFile::link(dir.filePath(QStringLiteral("gone.qvr")), path));
        }
        const QStringList before = Entries(dir.path());

        Window window;
        window.form.SetDocument(path);
        QCOMPARE(window.txtQVR->text(), QDir::toNativeSeparators(path));
        QCOMPARE(window.messages.size(), 1);
        QCOMPARE(window.messages[0].icon, QMessageBox::Warning);
        QCOMPARE(window.messages[0].text,
                 QStringLiteral("doc.qvr could not be read: cannot open \"%1\": %2").arg(path, reason));

        // Convert, pressed now, says the very same.
        QTest::mouseClick(window.cmdConvert, Qt::LeftButton);
        QVERIFY(morbanek::test::WaitForIdle(window.form));
        QCOMPARE(window.messages.size(), 2);
        QCOMPARE(window.messages[1].icon, window.messages[0].icon);
        QCOMPARE(window.messages[1].text, window.messages[0].text);
        QCOMPARE(Entries(dir.path()), before);
    }

    // An XLIFF file that cannot be read is told as Convert's merge tells it,
    // and the look at it writes nothing.
    void missingXliffIsToldAsConvertWould() {
        QTemporaryDir dir;
        QVERIFY(QFile::copy(Fixture(QStringLiteral("first.qvr")), dir.filePath(QStringLiteral("gone.qvr"))));
        const QString path = dir.filePath(QStringLiteral("gone.xlf"));
        const QStringList before = Entries(dir.path());
        Window window;
        window.form.SetDocument(path);
        QCOMPARE(window.messages.size(), 1);
        QCOMPARE(window.messages[0].icon, QMessageBox::Warning);
        QVERIFY2(window.messages[0].text.startsWith(QStringLiteral("gone.xlf")), qPrintable(window.messages[0].text));
        QCOMPARE(Entries(dir.path()), before);

        QTest::mouseClick(window.cmdConvert, Qt::LeftButton);
        QVERIFY(morbanek::test::WaitForIdle(window.form));
        QCOMPARE(window.messages.size(), 2);
        QCOMPARE(window.messages[1].text, window.messages[0].text);
        QCOMPARE(Entries(dir.path()), before);
    }

    // A factory that breaks its contract is Convert's to report, as an
    // error; the look SetDocument takes at an unreadable path stays quiet.
    void brokenFactoryIsReportedByConvert() {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("gone.qvr"));
        Window window(/*nullReaders=*/true);
        window.form.SetDocument(path);
        QCOMPARE(window.txtQVR->text(), QDir::toNativeSeparators(path));
        QCOMPARE(window.messages.size(), 0);
        QTest::mouseClick(window.cmdConvert, Qt::LeftButton);
        QVERIFY(morbanek::test::WaitForIdle(window.form));
        QCOMPARE(window.messages.size(), 1);
        QCOMPARE(window.messages[0].icon, QMessageBox::Critical);
        QVERIFY2(window.messages[0].text.startsWith(QStringLiteral("Error: ")), qPrintable(window.messages[0].text));
        QVERIFY2(window.messages[0].text.endsWith(QStringLiteral("gone.qvr was not converted; any earlier gone.xlf is as it was.")),
                 qPrintable(window.messages[0].text));
        QCOMPARE(Entries(dir.path()), QStringList());
    }

    void emptyPathChangesNothing() {
        Window window;
        window.txtQVR->setText(QStringLiteral("/somewhere/doc.qvr"));
        window.form.SetDocument(QString());
        QCOMPARE(window.txtQVR->text(), QStringLiteral("/somewhere/doc.qvr"));
        QCOMPARE(window.messages.size(), 0);
        QCOMPARE(window.readersMade, 0);
    }
};

QTEST_MAIN(DocumentTest)
#include "frmMorbanek_document_test.moc"
