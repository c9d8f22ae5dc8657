// The window's output view: the text it leaves in the field, whatever the
// pieces it inserts in.
#include <QPlainTextEdit>
#include <QTest>
#include <QTextDocument>
#include <string>
#include <vector>

#include "CompareText.h"
#include "support/TestSupport.h"
#include "ui/PlainTextOutputView.h"

using morbanek::PlainTextOutputView;

namespace {

// Line feeds go only between lines, so n lines give n - 1 breaks and an empty last line still
// counts: "a", "" gives "a\n".
QString Joined(const std::vector<std::u16string>& lines) {
    QString text;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (i > 0) text += QChar(u'\n');
        text += QString::fromStdU16String(lines[i]);
    }
    return text;
}

using morbanek::test::CompareText;

}  // namespace

// Each test declares its field before the view built on it, so the field is destroyed last.
class PlainTextOutputViewTest : public QObject {
    Q_OBJECT

private slots:
    void linesKeepTheirOrderAcrossPieces_data() {
        QTest::addColumn<int>("lineCount");
        QTest::addColumn<int>("lineLength");
        QTest::newRow("one line") << 1 << 10;
        QTest::newRow("a few lines") << 5 << 3;
        // Several full pieces and a rest, so later pieces go in after the first.
        QTest::newRow("several pieces") << 5000 << 700;
        // Three lines, each 17 units over kFlushUnits, so no single line fits in one piece.
        QTest::newRow("one line longer than a piece") << 3 << int(PlainTextOutputView::kFlushUnits) + 17;
    }
    void linesKeepTheirOrderAcrossPieces() {
        QFETCH(int, lineCount);
        QFETCH(int, lineLength);
        QPlainTextEdit field;
        std::vector<std::u16string> lines;
        PlainTextOutputView view(field);
        view.Clear();
        for (int i = 0; i < lineCount; ++i) {
            std::u16string line = u"<line " + QString::number(i).toStdU16String() + u" \U0001F600>";
            line.resize(static_cast<std::size_t>(std::max<int>(lineLength, int(line.size()))), u'x');
            view.AppendLine(line);
            lines.push_back(std::move(line));
        }
        view.Flush();
        // One block per line also rules out a stray break at the end, which would add an empty
        // block.
        QCOMPARE(field.document()->blockCount(), lineCount);
        CompareText(field.toPlainText(), Joined(lines));
        QVERIFY(!field.document()->isUndoAvailable());
    }

    void emptyLinesStay() {
        QPlainTextEdit field;
        PlainTextOutputView view(field);
        // Four lines need three breaks. An empty document already has one block, so the leading
        // empty line shows only through the break before "a".
        const std::vector<std::u16string> lines = {u"", u"a", u"", u""};
        for (const auto& line : lines) view.AppendLine(line);
        view.Flush();
        QCOMPARE(field.document()->blockCount(), 4);
        CompareText(field.toPlainText(), QStringLiteral("\na\n\n"));
    }

    void clearEmptiesTheFieldAndDropsWaitingLines() {
        QPlainTextEdit field;
        field.setPlainText(QStringLiteral("typed by the user"));
        PlainTextOutputView view(field);
        view.AppendLine(u"waiting");
        view.Clear();
        QCOMPARE(field.toPlainText(), QString());
        // No break may come before this line: after Clear it is a first line again.
        view.AppendLine(u"after");
        view.Flush();
        CompareText(field.toPlainText(), QStringLiteral("after"));
    }

    void appendsAfterTextAlreadyThere() {
        QPlainTextEdit field;
        field.setPlainText(QStringLiteral("first"));
        PlainTextOutputView view(field);
        view.AppendLine(u"second");
        view.Flush();
        view.AppendLine(u"third");
        view.Flush();
        // Nothing is waiting here, so this second Flush must add neither text nor a break.
        view.Flush();
        CompareText(field.toPlainText(), QStringLiteral("first\nsecond\nthird"));
    }
};

// The tests create widgets, so they need the application object that QTEST_MAIN sets up.
QTEST_MAIN(PlainTextOutputViewTest)
#include "PlainTextOutputView_test.moc"
