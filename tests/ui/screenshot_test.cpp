// The committed pictures of the window, docs/screenshot.png,
// docs/screenshot-merge.png and docs/screenshot-menu.png, against fresh ones drawn the way
// scripts/screenshot.sh draws them: a change to the window or to the
// examples that changes what the window shows fails here until the pictures
// are made again, so that the README and the metainfo never show an older
// program. Pixels are compared, not PNG bytes, which encoders may vary.
#include <QImage>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

namespace {

QString SourcePath(const QString& path) { return QStringLiteral(MORBANEK_SOURCE_DIR "/") + path; }

// What differs between two pictures of the same size: how many pixels, and
// where the first one is, for a message.
struct PixelDifference {
    qint64 count = 0;
    QPoint first;
};

PixelDifference Difference(const QImage& a, const QImage& b) {
    const QImage left = a.convertToFormat(QImage::Format_ARGB32);
    const QImage right = b.convertToFormat(QImage::Format_ARGB32);
    PixelDifference difference;
    for (int y = 0; y < left.height(); ++y) {
        for (int x = 0; x < left.width(); ++x) {
            if (left.pixel(x, y) == right.pixel(x, y)) continue;
            if (difference.count++ == 0) difference.first = QPoint(x, y);
        }
    }
    return difference;
}

}  // namespace

class ScreenshotTest : public QObject {
    Q_OBJECT

private slots:
    void committedPicturesAreCurrent_data() {
        QTest::addColumn<QString>("input");
        QTest::addColumn<QString>("picture");
        QTest::addColumn<QString>("remake");
        QTest::addColumn<QString>("option");  // for the program, or none
        QTest::newRow("converted") << "manual.qvr"
                                   << "docs/screenshot.png"
                                   << "scripts/screenshot.sh" << QString();
        QTest::newRow("merged") << "returned.xlf"
                                << "docs/screenshot-merge.png"
                                << "scripts/screenshot.sh --merge" << QString();
        QTest::newRow("context menu") << "manual.qvr"
                                      << "docs/screenshot-menu.png"
                                      << "scripts/screenshot.sh --menu" << "--menu";
    }
    void committedPicturesAreCurrent() {
        QFETCH(QString, input);
        QFETCH(QString, picture);
        QFETCH(QString, remake);
        QFETCH(QString, option);
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString fresh = dir.filePath(QStringLiteral("fresh.png"));
        QProcess render;
        render.setProcessChannelMode(QProcess::MergedChannels);
        QStringList arguments = {SourcePath(QStringLiteral("scripts/render-screenshot.sh")),
                                 QStringLiteral(MORBANEK_SCREENSHOT_PROGRAM), input, fresh};
        if (!option.isEmpty()) arguments << option;
        render.start(QStringLiteral("bash"), arguments);
        QVERIFY(render.waitForFinished(60000));
        const QByteArray said = render.readAll();
        // 3: this machine lets no user make a mount namespace, which the
        // made-up home of the picture needs; nothing can be compared.
        if (render.exitCode() == 3) QSKIP(said.constData());
        QVERIFY2(render.exitStatus() == QProcess::NormalExit && render.exitCode() == 0, said.constData());

        const QImage committed(SourcePath(picture));
        const QImage drawn(fresh);
        QVERIFY2(!committed.isNull(), qPrintable(picture + QStringLiteral(" cannot be read")));
        QVERIFY2(!drawn.isNull(), "the fresh picture cannot be read");
        const QString advice = QStringLiteral("; run %1 and commit %2").arg(remake, picture);
        QVERIFY2(committed.size() == drawn.size(),
                 qPrintable(QStringLiteral("%1 is %2x%3, the window now %4x%5")
                                .arg(picture)
                                .arg(committed.width())
                                .arg(committed.height())
                                .arg(drawn.width())
                                .arg(drawn.height()) +
                            advice));
        const PixelDifference difference = Difference(committed, drawn);
        QVERIFY2(difference.count == 0,
                 qPrintable(QStringLiteral("%1 is not what the window shows now: %2 pixels differ, the first at (%3, %4)")
                                .arg(picture)
                                .arg(difference.count)
                                .arg(difference.first.x())
                                .arg(difference.first.y()) +
                            advice));
    }
};

QTEST_GUILESS_MAIN(ScreenshotTest)
#include "screenshot_test.moc"
