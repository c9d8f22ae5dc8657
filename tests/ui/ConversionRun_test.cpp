// The run below the window: the queue that carries a worker's lines to the
// field, and the run that drives it from the UI thread.
#include <QPlainTextEdit>
#include <QSignalSpy>
#include <QTest>
#include <QTextDocument>
#include <atomic>
#include <chrono>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "CompareText.h"
#include "ui/ConversionRun.h"
#include "ui/OutputText.h"
#include "ui/PlainTextOutputView.h"
#include "ui/QueuedOutputView.h"

using morbanek::ConversionRun;
using morbanek::OutputPiece;
using morbanek::OutputView;
using morbanek::PlainTextOutputView;
using morbanek::QueuedOutputView;
using morbanek::test::CompareText;

namespace {

constexpr std::chrono::milliseconds kNoLimit{1000000};

// What a view is told, as a list: "clear", or the text of a line.
using Script = QStringList;

void Play(const Script& script, OutputView& view) {
    for (const QString& step : script) {
        if (step == QStringLiteral("<clear>")) {
            view.Clear();
        } else {
            view.AppendLine(step.toStdU16String());
        }
    }
}

// Spins the event loop until `condition` holds; false after ten seconds.
template <class Condition>
bool WaitFor(Condition condition) {
    return QTest::qWaitFor(condition, 10000);
}

// `count` numbered lines, joined as the field shows them.
QString NumberedLines(int from, int count) {
    QString text;
    for (int i = from; i < from + count; ++i) {
        if (i > from) text += QChar(u'\n');
        text += QStringLiteral("<line %1/>").arg(i);
    }
    return text;
}

void ShowNumberedLines(OutputView& view, int from, int count) {
    for (int i = from; i < from + count; ++i) view.AppendLine(QStringLiteral("<line %1/>").arg(i).toStdU16String());
}

// Waits until `flag` turns true, for ten seconds at most, so that a broken
// test cannot hang its worker for ever.
void AwaitFlag(const std::atomic<bool>& flag) {
    for (int i = 0; i < 10000 && !flag.load(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

}  // namespace

class ConversionRunTest : public QObject {
    Q_OBJECT

private slots:
    // Whatever the pieces, the field ends up as the window's synchronous
    // view leaves it.
    void fieldEndsAsPlainTextOutputViewLeavesIt_data() {
        QTest::addColumn<QString>("before");  // the field's text before the run
        QTest::addColumn<Script>("script");
        const QString emoji = QStringLiteral("smile \U0001F600");
        QTest::newRow("cleared, then lines") << "old text" << Script{"<clear>", "a", "bb", emoji};
        QTest::newRow("lines after text already there") << "typed" << Script{"a", "b"};
        QTest::newRow("empty lines") << "" << Script{"<clear>", "", "a", "", ""};
        QTest::newRow("one empty line after text") << "typed" << Script{""};
        QTest::newRow("a line longer than a piece") << "" << Script{"<clear>", QString(50, u'x'), "y"};
        QTest::newRow("cleared in the middle") << "" << Script{"<clear>", "one", "two", "<clear>", "three"};
        QTest::newRow("cleared last") << "old" << Script{"a", "<clear>"};
        QTest::newRow("nothing") << "old" << Script{};
    }
    void fieldEndsAsPlainTextOutputViewLeavesIt() {
        QFETCH(QString, before);
        QFETCH(Script, script);
        QPlainTextEdit expected;
        expected.setPlainText(before);
        PlainTextOutputView reference(expected);
        Play(script, reference);
        reference.Flush();

        for (const int pieceUnits : {1, 5, 1 << 18}) {
            morbanek::OutputText field;
            field.setPlainText(before);
            QueuedOutputView view({}, pieceUnits, 1000);
            Play(script, view);
            view.Finish();
            QVERIFY(!FillField(field, view, kNoLimit));
            CompareText(field.toPlainText(), expected.toPlainText());
            QCOMPARE(field.blockCount(), expected.document()->blockCount());
            if (!script.isEmpty()) QVERIFY(!field.isUndoAvailable());
        }
    }

    // The writer waits while the queue is full, goes on once a piece is
    // taken, and never waits once told not to; the pieces keep their order.
    void writerWaitsForRoomUntilToldNotTo() {
        std::atomic<int> queued{0};
        QueuedOutputView view([&queued] { ++queued; }, 1, 2);
        std::atomic<bool> done{false};
        std::thread writer([&] {
            ShowNumberedLines(view, 1, 20);
            view.Finish();
            done = true;
        });
        QVERIFY(WaitFor([&] { return queued.load() == 2; }));
        QTest::qWait(50);
        QCOMPARE(queued.load(), 2);  // the third line waits for room
        OutputPiece piece;
        QVERIFY(view.Take(piece));
        QCOMPARE(piece.text, QStringLiteral("<line 1/>"));
        QVERIFY(piece.startsFirstLine);
        QVERIFY(WaitFor([&] { return queued.load() == 3; }));
        view.StopWaiting();
        QVERIFY(WaitFor([&] { return done.load(); }));
        writer.join();
        QCOMPARE(queued.load(), 20);
        QStringList texts;
        while (view.Take(piece)) texts << piece.text;
        QCOMPARE(texts.size(), 19);
        QCOMPARE(texts.front(), QStringLiteral("\n<line 2/>"));
        QCOMPARE(texts.back(), QStringLiteral("\n<line 20/>"));
    }

    // More pieces than the queue holds, so that the worker waits for the
    // UI thread again and again; every line arrives, in order.
    void linesArriveInOrderThroughAFullQueue() {
        constexpr int kLines = 120000;  // some ten pieces
        morbanek::OutputText field;
        field.setPlainText(QStringLiteral("the previous document"));
        ConversionRun run(field, [](OutputView& view, const std::atomic<bool>&, const ConversionRun::Progress&) {
            view.Clear();
            ShowNumberedLines(view, 1, kLines);
            return false;
        });
        QSignalSpy finished(&run, &ConversionRun::finished);
        QVERIFY(WaitFor([&] { return run.Ended(); }));
        QCOMPARE(finished.size(), 1);
        QVERIFY(!run.Stopped());
        QVERIFY(!run.Failure());
        QCOMPARE(field.blockCount(), kLines);
        CompareText(field.toPlainText(), NumberedLines(1, kLines));
    }

    // A failure on the run's thread reaches the UI thread, and what was
    // shown before it stays in the field.
    void failureReachesTheUiThread() {
        morbanek::OutputText field;
        ConversionRun run(field, [](OutputView& view, const std::atomic<bool>&, const ConversionRun::Progress&) -> bool {
            view.Clear();
            ShowNumberedLines(view, 1, 3);
            throw std::runtime_error("the disk went away");
        });
        QVERIFY(WaitFor([&] { return run.Ended(); }));
        QVERIFY(!run.Stopped());
        QVERIFY(run.Failure());
        try {
            std::rethrow_exception(run.Failure());
        } catch (const std::runtime_error& e) {
            QCOMPARE(QString::fromUtf8(e.what()), QStringLiteral("the disk went away"));
        }
        CompareText(field.toPlainText(), NumberedLines(1, 3));
    }

    // Cancel: a run that stops for it leaves the field empty; one that goes
    // to its end anyway shows all its lines.
    void cancelledRunEmptiesTheFieldUnlessItEndsAnyway_data() {
        QTest::addColumn<bool>("stops");
        QTest::newRow("the work stops") << true;
        QTest::newRow("the work ends anyway") << false;
    }
    void cancelledRunEmptiesTheFieldUnlessItEndsAnyway() {
        QFETCH(bool, stops);
        morbanek::OutputText field;
        constexpr int kLines = 30000;  // a few pieces, shown before the cancel
        ConversionRun run(field, [stops](OutputView& view, const std::atomic<bool>& cancel,
                                         const ConversionRun::Progress&) {
            view.Clear();
            ShowNumberedLines(view, 1, kLines);
            view.AppendLine(u"<last before the cancel/>");
            AwaitFlag(cancel);
            if (stops) return true;
            ShowNumberedLines(view, kLines + 1, 10);
            return false;
        });
        QVERIFY(WaitFor([&] { return field.blockCount() > 1; }));
        run.Cancel();
        run.Cancel();  // a second press changes nothing
        QVERIFY(WaitFor([&] { return run.Ended(); }));
        QCOMPARE(run.Stopped(), stops);
        QVERIFY(!run.Failure());
        if (stops) {
            QCOMPARE(field.toPlainText(), QString());
        } else {
            CompareText(field.toPlainText(), NumberedLines(1, kLines) + QStringLiteral("\n<last before the cancel/>\n") +
                                                 NumberedLines(kLines + 1, 10));
        }
    }

    void progressIsReportedWithTheLatestFigures() {
        morbanek::OutputText field;
        ConversionRun run(field, [](OutputView&, const std::atomic<bool>&, const ConversionRun::Progress& progress) {
            for (int i = 1; i <= 100; ++i) progress(i, 100);
            return false;
        });
        QSignalSpy progressed(&run, &ConversionRun::progressed);
        QVERIFY(WaitFor([&] { return run.Ended(); }));
        QVERIFY(!progressed.isEmpty());
        QCOMPARE(progressed.last().at(0).toLongLong(), 100);
        QCOMPARE(progressed.last().at(1).toLongLong(), 100);
        qint64 last = 0;
        for (const QList<QVariant>& report : progressed) {
            QVERIFY(report.at(0).toLongLong() > last);
            last = report.at(0).toLongLong();
        }
    }

    // A run destroyed while it goes (the window closes) cancels its work
    // and waits for its thread; its field stays as it was.
    void destroyedRunCancelsAndWaitsForItsThread() {
        morbanek::OutputText field;
        std::atomic<bool> sawCancel{false};
        std::atomic<bool> returned{false};
        {
            ConversionRun run(field, [&](OutputView& view, const std::atomic<bool>& cancel,
                                         const ConversionRun::Progress&) {
                view.Clear();
                view.AppendLine(u"shown");
                // More than the queue holds: the thread waits for room when
                // it is cancelled.
                ShowNumberedLines(view, 1, 200000);
                AwaitFlag(cancel);
                sawCancel = cancel.load();
                returned = true;
                return true;
            });
            QVERIFY(WaitFor([&] { return field.blockCount() > 1; }));
        }
        QVERIFY(returned.load());
        QVERIFY(sawCancel.load());
        QVERIFY(field.toPlainText().startsWith(QStringLiteral("shown\n<line 1/>")));
    }
};

QTEST_MAIN(ConversionRunTest)
#include "ConversionRun_test.moc"
