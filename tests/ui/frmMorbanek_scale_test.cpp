// The window's layout with larger system fonts and screens: the twips grow
// by the logical DPI and by the font's size over 8 pt in quarter steps, so
// that every control's text fits it. CTest runs this at 96 DPI and, with a
// screen from tests/data/ui/dpi144.json, at 144 DPI; MORBANEK_TEST_DPI says
// which, so that a screen setting that did not take fails here.
#include <QApplication>
#include <QFontMetrics>
#include <QLineEdit>
#include <QPushButton>
#include <QStyle>
#include <QStyleOptionButton>
#include <QStyleOptionFrame>
#include <QTest>
#include <cmath>

#include "ui/OutputText.h"
#include "ui/frmMorbanek.h"

namespace {

int Edge(int twips, double scale) { return static_cast<int>(std::lround(twips * scale / 15.0)); }

QRect Expected(const QRect& twips, double scale) {
    const int left = Edge(twips.left(), scale);
    const int top = Edge(twips.top(), scale);
    return {left, top, Edge(twips.left() + twips.width(), scale) - left, Edge(twips.top() + twips.height(), scale) - top};
}

// Where a line edit draws its text: the style's contents, less Qt's margin
// of one pixel above and below.
int LineEditTextHeight(QLineEdit& edit) {
    QStyleOptionFrame option;
    option.initFrom(&edit);
    option.rect = edit.rect();
    option.lineWidth = edit.hasFrame() ? edit.style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &option, &edit) : 0;
    option.state |= QStyle::State_Sunken;
    return edit.style()->subElementRect(QStyle::SE_LineEditContents, &option, &edit).height() - 2;
}

QRect ButtonContents(QPushButton& button) {
    QStyleOptionButton option;
    option.initFrom(&button);
    option.rect = button.rect();
    option.text = button.text();
    return button.style()->subElementRect(QStyle::SE_PushButtonContents, &option, &button);
}

}  // namespace

class ScaleTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { startFont_ = QApplication::font(); }
    void cleanup() { QApplication::setFont(startFont_); }

    void screenIsTheOneAskedFor() {
        const QByteArray asked = qgetenv("MORBANEK_TEST_DPI");
        QVERIFY2(!asked.isEmpty(), "MORBANEK_TEST_DPI is not set");
        morbanek::frmMorbanek form;
        QCOMPARE(form.logicalDpiY(), asked.toInt());
    }

    void layoutGrowsWithTheFont_data() {
        QTest::addColumn<double>("points");
        QTest::addColumn<double>("fontScale");  // over the DPI's own
        QTest::newRow("8 pt, as drawn") << 8.0 << 1.0;
        QTest::newRow("9 pt, which the layout holds") << 9.0 << 1.0;
        QTest::newRow("11 pt") << 11.0 << 1.25;
        QTest::newRow("14 pt") << 14.0 << 1.75;
    }
    void layoutGrowsWithTheFont() {
        QFETCH(double, points);
        QFETCH(double, fontScale);
        QFont font = startFont_;
        font.setPointSizeF(points);
        QApplication::setFont(font);
        morbanek::frmMorbanek form;
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        const double scale = form.logicalDpiY() / 96.0 * fontScale;

        QCOMPARE(form.size(), QSize(Edge(6615, scale), Edge(6315, scale)));
        const struct {
            const char* name;
            QRect twips;
        } controls[] = {{"txtQVR", {60, 60, 6075, 315}},
                        {"cmdBrowse", {6240, 60, 315, 315}},
                        {"txtXLIFF", {60, 480, 6495, 5295}},
                        {"cmdConvert", {5460, 5880, 1095, 375}}};
        for (const auto& control : controls) {
            auto* widget = form.findChild<QWidget*>(QString::fromLatin1(control.name));
            QVERIFY2(widget != nullptr, control.name);
            QCOMPARE(widget->geometry(), Expected(control.twips, scale));
        }

        // Nothing is clipped: the path's descenders, the captions whole.
        auto* path = form.findChild<QLineEdit*>(QStringLiteral("txtQVR"));
        const int textHeight = QFontMetrics(path->font()).height();
        QVERIFY2(LineEditTextHeight(*path) >= textHeight,
                 qPrintable(QStringLiteral("txtQVR draws text %1 px high in %2 px")
                                .arg(textHeight)
                                .arg(LineEditTextHeight(*path))));
        for (const char* name : {"cmdBrowse", "cmdConvert"}) {
            auto* button = form.findChild<QPushButton*>(QString::fromLatin1(name));
            const QFontMetrics metrics(button->font());
            const QSize text(metrics.horizontalAdvance(button->text()), metrics.height());
            const QRect contents = ButtonContents(*button);
            QVERIFY2(contents.width() >= text.width() && contents.height() >= text.height(),
                     qPrintable(QStringLiteral("%1: caption %2x%3 in %4x%5")
                                    .arg(QString::fromLatin1(name))
                                    .arg(text.width())
                                    .arg(text.height())
                                    .arg(contents.width())
                                    .arg(contents.height())));
            // The height the style asks for; its width has a floor of its own
            // (80 pixels in Fusion) that no caption here needs.
            if (points > 9) QVERIFY(button->sizeHint().height() <= button->height());
        }
        if (points > 9) QVERIFY(path->sizeHint().height() <= path->height());
        auto* view = form.findChild<morbanek::OutputText*>(QStringLiteral("txtXLIFF"));
        QVERIFY(view->minimumSizeHint().width() <= view->width() && view->minimumSizeHint().height() <= view->height());
        QCOMPARE(view->font().pointSize(), 9);
    }

private:
    QFont startFont_;
};

QTEST_MAIN(ScaleTest)
#include "frmMorbanek_scale_test.moc"
