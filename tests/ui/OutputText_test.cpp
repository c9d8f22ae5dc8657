// The window's output view against the plain text field it replaced: the
// same lines, appended as a run appends them, give the same text, the same
// lines and the same copied selections; the same keys give the same edits;
// and the text's store edits as a plain string does.
#include <QAccessible>
#include <QApplication>
#include <QClipboard>
#include <QFont>
#include <QPlainTextEdit>
#include <QRandomGenerator>
#include <QTest>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <chrono>
#include <vector>

#include "CompareText.h"
#include "ui/OutputLines.h"
#include "ui/OutputText.h"
#include "ui/PlainTextOutputView.h"
#include "ui/QueuedOutputView.h"

using morbanek::OutputLines;
using morbanek::OutputText;
using morbanek::PlainTextOutputView;
using morbanek::QueuedOutputView;
using morbanek::TextPos;
using morbanek::test::CompareText;

namespace {

// Time allowed to FillField, about 17 minutes, so that one call takes everything in the queue
// instead of returning with pieces left.
constexpr std::chrono::milliseconds kNoLimit{1000000};

using Lines = QStringList;
// A range to select, in lines and UTF-16 columns: anchor, then cursor.
struct Range {
    // The anchor may come after the cursor: {0, 7} to {0, 0} is a selection made backwards.
    TextPos anchor;
    TextPos cursor;
};
using Ranges = std::vector<Range>;

// Lines of every kind of character a file shows, `count` of them, each
// about `length` units long.
Lines Varied(int count, int length) {
    // The last kind is empty, so each fourth line starts with its number and holds only ASCII. The
    // others mix one-, two-, three- and four-byte UTF-8 characters, which makes byte offsets and
    // UTF-16 columns drift apart.
    const QStringList kinds = {QStringLiteral("<source>plain &amp; text</source>"),
                               QStringLiteral("  <target>Drücken Sie \U0001F600 jetzt</target>"),
                               QStringLiteral("\t<note>ＣＪＫ 漢字 and e\u0301</note>"), QString()};
    Lines lines;
    for (int i = 0; i < count; ++i) {
        // The index at the end makes each line different, so a line lost, doubled or out of place
        // shows in the comparison.
        QString line = kinds[i % kinds.size()] + QString::number(i);
        while (line.size() < length) line += QStringLiteral(" more");
        lines << line;
    }
    return lines;
}

// The plain field's place for `pos`.
int PlainPosition(const QPlainTextEdit& field, TextPos pos) {
    // The plain field counts UTF-16 units and one for each block break, so a block's start plus
    // the column is the position. This needs one block for each line, and a line holding U+2029
    // would break that.
    return field.document()->findBlockByNumber(static_cast<int>(pos.line)).position() + static_cast<int>(pos.column);
}

// Both fields copy to the one clipboard, so the first field's text has to be read before the
// second one copies.
QString Copied() { return QGuiApplication::clipboard()->text(); }

}  // namespace

// QTest::addColumn and QFETCH need a meta type for the type of a column. The macro specialises a
// Qt template, so it has to stand outside the unnamed namespace.
Q_DECLARE_METATYPE(Lines)
Q_DECLARE_METATYPE(Ranges)

class OutputTextTest : public QObject {
    Q_OBJECT

private slots:
    void sameTextAndSelectionsAsThePlainField_data() {
        QTest::addColumn<Lines>("lines");
        QTest::addColumn<Ranges>("ranges");
        // The first range takes "xlif"; the second is made backwards and takes "<xliff/".
        QTest::newRow("one line") << Lines{"<xliff/>"} << Ranges{{{0, 1}, {0, 5}}, {{0, 7}, {0, 0}}};
        // The second range runs from the end of "a" to the start of the next line, so the copied
        // text is a single line break.
        QTest::newRow("empty lines") << Lines{"", "a", "", ""} << Ranges{{{0, 0}, {3, 0}}, {{1, 1}, {2, 0}}};
        QTest::newRow("characters of every kind")
            << Varied(40, 10) << Ranges{{{1, 24}, {1, 26}}, {{2, 3}, {9, 4}}, {{39, 2}, {0, 0}}, {{3, 0}, {4, 0}}};
        // Over a megabyte: lines in several of the view's blocks, selected across them.
        QTest::newRow("several blocks") << Varied(30000, 100)
                                        << Ranges{{{5000, 10}, {25000, 3}}, {{29999, 5}, {12, 0}}, {{10001, 0}, {10002, 7}}};
        // Each x is one byte in UTF-8, so this line alone is 77 bytes more than kBlockBytes. The
        // first range starts and ends in its neighbours and crosses it whole.
        QTest::newRow("a line longer than a block")
            << Lines{"before", QString(int(OutputLines::kBlockBytes) + 77, u'x'), "after"}
            << Ranges{{{0, 3}, {2, 2}}, {{1, 1000}, {1, 1048600}}};
    }
    void sameTextAndSelectionsAsThePlainField() {
        QFETCH(Lines, lines);
        QFETCH(Ranges, ranges);
        QPlainTextEdit plain;
        PlainTextOutputView reference(plain);
        reference.Clear();
        for (const QString& line : lines) reference.AppendLine(line.toStdU16String());
        reference.Flush();

        OutputText view;
        // Old text that must be gone at the end, which shows that the queued Clear reaches the
        // field before the lines do.
        view.setPlainText(QStringLiteral("the previous document"));
        // One thread both fills and empties this queue, so it must hold all the pieces at once; if
        // it were full, AppendLine would wait for a Take that cannot come. The largest row has
        // about 3 million units, or some 750 pieces of 4096, far below the 2^20 there is room for.
        QueuedOutputView queue({}, 1 << 12, 1 << 20);
        queue.Clear();
        for (const QString& line : lines) queue.AppendLine(line.toStdU16String());
        queue.Finish();
        QVERIFY(!FillField(view, queue, kNoLimit));

        CompareText(view.toPlainText(), plain.toPlainText());
        QCOMPARE(view.blockCount(), plain.document()->blockCount());
        // Looks at about 50 lines spread over the text: 30000 lines give a step of 600. With fewer
        // than 50 lines the division gives 0, and the lower bound of 1 keeps the loop moving.
        for (qint64 line = 0; line < view.blockCount(); line += std::max<qint64>(1, view.blockCount() / 50)) {
            QCOMPARE(view.lines().Line(line), plain.document()->findBlockByNumber(static_cast<int>(line)).text());
        }

        for (const Range& range : ranges) {
            view.setSelection(range.anchor, range.cursor);
            view.copy();
            const QString ours = Copied();
            // A QTextCursor made from the document is separate from the field's own, so it has to
            // be set on the field before copy() can see the selection.
            QTextCursor cursor(plain.document());
            cursor.setPosition(PlainPosition(plain, range.anchor));
            cursor.setPosition(PlainPosition(plain, range.cursor), QTextCursor::KeepAnchor);
            plain.setTextCursor(cursor);
            plain.copy();
            CompareText(ours, Copied());
            // QTextCursor gives U+2029 for a block break where the view gives a line feed, so the
            // two are brought to one form first.
            QCOMPARE(view.selectedText(), cursor.selectedText().replace(QChar::ParagraphSeparator, u'\n'));
        }
        view.selectAll();
        view.copy();
        const QString ours = Copied();
        plain.selectAll();
        plain.copy();
        CompareText(ours, Copied());
    }

    // Keys as a user presses them, into both fields: the same text and
    // the same cursor after each.
    void sameEditsByKeyAsThePlainField_data() {
        QTest::addColumn<QString>("before");
        QTest::addColumn<QString>("keys");  // letters typed; [X] a key, [S-X] with Shift
        QTest::newRow("typing and Enter") << "" << "ab[Enter]cd[Enter][Enter]e";
        // Tests joins in both directions. The Backspaces leave "t", Delete pulls up "three", x
        // makes "txthree", and Backspace at the line's start joins it to "one", giving
        // "onetxthree".
        QTest::newRow("Backspace and Delete") << "one\ntwo\nthree" << "[Down][End][Backspace][Backspace][Delete]x[Home][Backspace]";
        QTest::newRow("selected and replaced") << "<a>\n<b>\n<c>" << "[Right][S-Down][S-Right]Z[S-Up][Delete]";
        // The short line holds the cursor at column 2, but the second Down has to go by the place
        // remembered from the end of the first line.
        QTest::newRow("lines of different lengths") << "long line\nab\nlonger line" << "[End][Down][Down]!";
        QTest::newRow("up from the first line, down from the last") << "abc\ndef" << "[Right][Up]1[Down][Down]2[Up][S-Up]3[Down][S-Down]4";
        QTest::newRow("page down and up") << "a\nb\nc\nd" << "[Right][PageDown]x[PageUp]y";
        // The pair takes columns 1 and 2, so the second Right lands on column 3, and Backspace
        // must remove both units to leave "ab".
        QTest::newRow("a surrogate pair") << "a\U0001F600b" << "[Right][Right][Backspace][Right][Left]x";
        // Ends as "yw": the selection from behind the y to the document's end is removed, the z
        // typed earlier with it.
        QTest::newRow("document ends") << "first\nsecond" << "[C-End]z[C-Home]y[S-C-End][Backspace]w";
    }
    void sameEditsByKeyAsThePlainField() {
        QFETCH(QString, before);
        QFETCH(QString, keys);
        QPlainTextEdit plain;
        OutputText view;
        plain.setPlainText(before);
        view.setPlainText(before);
        // Each field gets the whole key string before the next field starts, so neither can affect
        // the other half way.
        for (QWidget* field : {static_cast<QWidget*>(&plain), static_cast<QWidget*>(&view)}) {
            for (qsizetype i = 0; i < keys.size(); ++i) {
                if (keys[i] != u'[') {
                    QTest::keyClicks(field, keys.mid(i, 1));
                    continue;
                }
                const qsizetype end = keys.indexOf(u']', i);
                QString name = keys.mid(i + 1, end - i - 1);
                // Leaves i on the closing bracket, and the loop's own step moves past it.
                i = end;
                Qt::KeyboardModifiers modifiers;
                // Shift is looked for before Control, so a key with both must be written
                // [S-C-End]; the other order would leave a name that is not in the table.
                if (name.startsWith(QStringLiteral("S-"))) {
                    modifiers |= Qt::ShiftModifier;
                    name.remove(0, 2);
                }
                if (name.startsWith(QStringLiteral("C-"))) {
                    modifiers |= Qt::ControlModifier;
                    name.remove(0, 2);
                }
                const QHash<QString, Qt::Key> named = {
                    {"Enter", Qt::Key_Return}, {"Backspace", Qt::Key_Backspace}, {"Delete", Qt::Key_Delete},
                    {"Left", Qt::Key_Left},    {"Right", Qt::Key_Right},         {"Up", Qt::Key_Up},
                    {"Down", Qt::Key_Down},    {"Home", Qt::Key_Home},           {"End", Qt::Key_End},
                    {"PageDown", Qt::Key_PageDown}, {"PageUp", Qt::Key_PageUp}};
                // A name missing from the table gives a default key value here and not an error,
                // so a new key in a row needs its entry above.
                QTest::keyClick(field, named.value(name), modifiers);
            }
        }
        CompareText(view.toPlainText(), plain.toPlainText());
        const QTextCursor cursor = plain.textCursor();
        QCOMPARE(view.cursorPosition().line, cursor.blockNumber());
        QCOMPARE(view.cursorPosition().column, cursor.positionInBlock());
        QCOMPARE(view.selectedText(), cursor.selectedText().replace(QChar::ParagraphSeparator, u'\n'));
        // Holds for each row because each one types or deletes something; a row of cursor moves
        // alone would not belong here.
        QVERIFY(view.isUndoAvailable());
    }

    // A double click selects a word, a third click the line, as in the
    // plain field; the mouse places the cursor where it points.
    void mouseSelectsWordsAndLines() {
        // The frame is declared before its children and so destroyed after them. In the other
        // order it would delete widgets that live on the stack.
        QWidget frame;
        frame.resize(400, 200);
        OutputText view(&frame);
        QPlainTextEdit plain(&frame);
        for (QWidget* field : {static_cast<QWidget*>(&view), static_cast<QWidget*>(&plain)}) {
            field->setGeometry(0, 0, 400, 200);
            field->setFont(QFont(QStringLiteral("Courier New"), 9));
        }
        view.setPlainText(QStringLiteral("<source>press here</source>\nsecond"));
        plain.setPlainText(view.toPlainText());
        frame.show();
        // The points below come from cursorRect, so the window has to be up with its final
        // geometry and font first.
        QVERIFY(QTest::qWaitForWindowExposed(&frame));
        const QRect word = view.cursorRect({0, 10});
        // Column 10 lies before the "e" of "press". Two pixels to the right is still in the left
        // half of that letter, so a click there puts the cursor at 10 and not at 11.
        const QPoint at(word.x() + 2, word.center().y());
        QTest::mouseClick(view.viewport(), Qt::LeftButton, {}, at);
        QCOMPARE(view.cursorPosition(), (TextPos{0, 10}));
        QTest::mouseDClick(view.viewport(), Qt::LeftButton, {}, at);
        QCOMPARE(view.selectedText(), QStringLiteral("press"));
        // A single click at the same point straight after the double click counts as the third.
        // The line it selects includes its line break.
        QTest::mouseClick(view.viewport(), Qt::LeftButton, {}, at);
        QCOMPARE(view.selectedText(), QStringLiteral("<source>press here</source>\n"));
        plain.raise();
        QTextCursor inWord(plain.document());
        inWord.setPosition(11);
        const QPoint plainAt = plain.cursorRect(inWord).center();
        QTest::mouseDClick(plain.viewport(), Qt::LeftButton, {}, plainAt);
        QCOMPARE(plain.textCursor().selectedText(), QStringLiteral("press"));
        QTest::mouseClick(plain.viewport(), Qt::LeftButton, {}, plainAt);
        QCOMPARE(plain.textCursor().selectedText().replace(QChar::ParagraphSeparator, u'\n'), view.selectedText());
    }

    // A line of the output stays one line, whatever characters it holds;
    // the plain field broke it at a paragraph separator and showed a
    // no-break space and a line separator as a blank and a break in its
    // text.
    void outputLinesBreakOnlyAtLineFeeds() {
        OutputText view;
        const QString line = QStringLiteral("a\u2029b\u2028c\u00A0d\re");
        // With true each call begins a line of its own. The first one in an empty view takes the
        // line that is already there, which is why two calls give two lines and not three.
        view.appendOutput(line, true);
        view.appendOutput(QStringLiteral("second"), true);
        QCOMPARE(view.blockCount(), 2);
        QCOMPARE(view.lines().Line(0), line);
        view.selectAll();
        QCOMPARE(view.selectedText(), line + QStringLiteral("\nsecond"));
    }

    // A screen reader reads the view as it reads the plain field: its
    // count of characters, its text, a character or a line at an offset,
    // the cursor; and edits it.
    void screenReaderReadsAsInThePlainField() {
        const QString text = QStringLiteral("<source>first line</source>\n\U0001F600 second\n\nthird");
        QWidget frame;
        OutputText view(&frame);
        QPlainTextEdit plain(&frame);
        view.setPlainText(text);
        plain.setPlainText(text);
        frame.show();
        QVERIFY(QTest::qWaitForWindowExposed(&frame));
        // Puts the cursor behind the emoji and the blank, at offset 31: 27 units of the first
        // line, its break, and 3 columns. A count by characters would report 30.
        view.setSelection({1, 3}, {1, 3});
        QTextCursor cursor(plain.document());
        cursor.setPosition(PlainPosition(plain, {1, 3}));
        plain.setTextCursor(cursor);
        // QAccessible keeps the interfaces it hands out, so the test does not delete them.
        QAccessibleInterface* ours = QAccessible::queryAccessibleInterface(&view);
        QAccessibleInterface* theirs = QAccessible::queryAccessibleInterface(&plain);
        QVERIFY(ours != nullptr && theirs != nullptr);
        QCOMPARE(ours->role(), theirs->role());
        QAccessibleTextInterface* read = ours->textInterface();
        QAccessibleTextInterface* reference = theirs->textInterface();
        QVERIFY(read != nullptr && reference != nullptr);
        QCOMPARE(read->characterCount(), reference->characterCount());
        QCOMPARE(read->cursorPosition(), reference->cursorPosition());
        // Runs from inside the first line over the break and the surrogate pair to the first two
        // letters of "second".
        QCOMPARE(read->text(5, 33), reference->text(5, 33));
        // Covers the offsets where the answer is least plain: the line breaks, the empty line and
        // the middle of the surrogate pair. The start and end returned must agree too, not only
        // the text.
        for (int offset = 0; offset < read->characterCount(); ++offset) {
            for (const QAccessible::TextBoundaryType boundary : {QAccessible::CharBoundary, QAccessible::LineBoundary}) {
                int start = 0, end = 0, referenceStart = 0, referenceEnd = 0;
                const QString got = read->textAtOffset(offset, boundary, &start, &end);
                const QString expected = reference->textAtOffset(offset, boundary, &referenceStart, &referenceEnd);
                QCOMPARE(got, expected);
                QCOMPARE(start, referenceStart);
                QCOMPARE(end, referenceEnd);
            }
        }
        read->setSelection(0, 1, 7);
        QCOMPARE(view.selectedText(), QStringLiteral("source"));
        // Goes in through the accessibility interface, and the next line reads the store, so the
        // edit must reach the widget's own text.
        ours->editableTextInterface()->insertText(0, QStringLiteral("A"));
        QCOMPARE(view.lines().Line(0), QStringLiteral("A<source>first line</source>"));
    }

    // A very long line is laid out only in part, yet the keys still reach
    // its end, and its text is all there.
    void veryLongLineIsEditedToItsEnd() {
        OutputText view;
        // The line has 100004 units: the x's, two for the emoji, then y and z. Columns near the
        // end are written from line.size() below.
        const QString line = QString(100000, u'x') + QStringLiteral("\U0001F600yz");
        view.setPlainText(line + QStringLiteral("\nnext"));
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        QTest::keyClick(&view, Qt::Key_End);
        QCOMPARE(view.cursorPosition(), (TextPos{0, line.size()}));
        // Passes z, y and then the emoji in one step, which takes two units, so three presses move
        // back by four columns.
        for (int i = 0; i < 3; ++i) QTest::keyClick(&view, Qt::Key_Left);
        QCOMPARE(view.cursorPosition(), (TextPos{0, line.size() - 4}));
        QTest::keyClick(&view, Qt::Key_Right);
        QCOMPARE(view.cursorPosition(), (TextPos{0, line.size() - 2}));
        QTest::keyClick(&view, Qt::Key_Right);
        QTest::keyClick(&view, Qt::Key_Right);
        // The two presses before this one reach the line's end; this one crosses the break to the
        // next line.
        QTest::keyClick(&view, Qt::Key_Right);
        QCOMPARE(view.cursorPosition(), (TextPos{1, 0}));
        QTest::keyClick(&view, Qt::Key_Backspace);
        // The first Backspace joined the two lines, and this one removes the z, which is why the
        // expected text lacks the line's last unit.
        QTest::keyClick(&view, Qt::Key_Backspace);
        CompareText(view.toPlainText(), line.chopped(1) + QStringLiteral("next"));
    }

    // Undo takes typing back to the text before it, and redo brings it
    // again; appended output is no edit and ends the history.
    void undoAndRedo() {
        OutputText view;
        view.setPlainText(QStringLiteral("abc\ndef"));
        // Selects "bc\nd", so the first letter typed replaces text across a line break, and undo
        // has to bring back both the text and the break.
        view.setSelection({0, 1}, {1, 1});
        QTest::keyClicks(&view, QStringLiteral("XY"));
        QTest::keyClick(&view, Qt::Key_Return);
        // The loops around the next check run until nothing is left to undo or redo, so the test
        // does not depend on how many keys are merged into one step.
        CompareText(view.toPlainText(), QStringLiteral("aXY\nef"));
        while (view.isUndoAvailable()) view.undo();
        CompareText(view.toPlainText(), QStringLiteral("abc\ndef"));
        while (view.isRedoAvailable()) view.redo();
        CompareText(view.toPlainText(), QStringLiteral("aXY\nef"));
        view.appendOutput(QStringLiteral("<line/>"), true);
        QVERIFY(!view.isUndoAvailable());
        CompareText(view.toPlainText(), QStringLiteral("aXY\nef\n<line/>"));
        // Read-only stops the keys, so the text has to stay as the appended output left it.
        view.setReadOnly(true);
        QTest::keyClicks(&view, QStringLiteral("no"));
        CompareText(view.toPlainText(), QStringLiteral("aXY\nef\n<line/>"));
    }

    // The store against a plain string, through random edits over text of
    // several blocks: the same text, line for line.
    void storeEditsAsAStringDoes() {
        // The fixed seed makes each run do the same edits.
        QRandomGenerator random(20261224);
        QString model;
        // The dashes come after the line feed and so begin the next line; the last line is dashes
        // alone, with no line feed at its end.
        for (int i = 0; i < 60000; ++i) model += QStringLiteral("line %1 \U0001F600 ü\n").arg(i) + QString(20, u'-');
        QVERIFY(model.toUtf8().size() > 2 * qsizetype{OutputLines::kBlockBytes});  // three blocks at least
        OutputLines lines;
        lines.Append(model);
        // The plain way to find an offset, walking the line feeds from the start. It reads the
        // model as it stands at the call, so an offset for an edit must be taken before that edit.
        const auto offsetOf = [&model](TextPos pos) {
            qsizetype at = 0;
            for (qint64 l = 0; l < pos.line; ++l) at = model.indexOf(u'\n', at) + 1;
            return at + pos.column;
        };
        // The empty text makes a round a pure deletion; the others add no line break, one or two,
        // and a surrogate pair.
        const QStringList inserts = {QString(), QStringLiteral("x"), QStringLiteral("\n"), QStringLiteral("a\nb\nc"),
                                     QStringLiteral("\U0001F601\n\n")};
        for (int round = 0; round < 200; ++round) {
            const auto line = [&] { return static_cast<qint64>(random.bounded(static_cast<int>(lines.LineCount()))); };
            TextPos from{line(), 0};
            // The added 1 lets the column fall at the line's end, behind its last unit.
            from.column = random.bounded(static_cast<int>(lines.LineUnits(from.line)) + 1);
            from = lines.Clamped(from);
            TextPos to = round % 10 == 0 ? lines.Clamped({line(), 3}) : lines.Clamped({from.line + random.bounded(3), 2});
            // Each tenth round picks a line anywhere, so the range may span many blocks. The
            // insert for those rounds is the empty one, which makes them large deletions. In the
            // others the range ends at most two lines on, and the clamp brings an end past the
            // text back inside.
            if (to < from) std::swap(from, to);
            // The end may lie before the start, as with {7, 15} and {7, 2}, and is swapped above
            // because the replacement length below must not be negative.
            const QString& text = inserts[round % inserts.size()];
            const qsizetype begin = offsetOf(from);
            model.replace(begin, offsetOf(to) - begin, text);
            lines.Replace(from, to, text);
            // A text has one line more than it has line feeds, so even an empty one counts as one
            // line. These two counts are compared in each round, the full text only once after the
            // loop.
            QCOMPARE(lines.LineCount(), model.count(u'\n') + 1);
            // Units counts UTF-16 units with the line breaks included, as the string's size does.
            QCOMPARE(lines.Units(), model.size());
        }
        CompareText(lines.AllText(), model);
        // Checks the first line, one a third of the way in and the last, in both directions:
        // position to offset and back again.
        for (const qint64 line : {qint64{0}, lines.LineCount() / 3, lines.LineCount() - 1}) {
            const TextPos pos = lines.Clamped({line, 4});
            QCOMPARE(lines.OffsetOf(pos), offsetOf(pos));
            QCOMPARE(lines.PosAt(offsetOf(pos)), pos);
        }
        // The offset behind the last unit is valid and must give the end position.
        QCOMPARE(lines.PosAt(model.size()), lines.End());
    }
};

// Supplies main with a QApplication, which the widgets and the clipboard need. The .moc include
// has to follow because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_MAIN(OutputTextTest)
#include "OutputText_test.moc"
