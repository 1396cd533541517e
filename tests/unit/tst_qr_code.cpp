// The pairing QR code, decoded back by a real reader (zbarimg from zbar-tools), also with the
// brand mark covering its centre as the pairing panel shows it.
#include "widgets/qr_code.h"

#include <QPainter>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

using namespace Qt::StringLiterals;

class TstQrCode : public QObject
{
    Q_OBJECT

private slots:
    void decodesBackToTheAddress_data();
    void decodesBackToTheAddress();
    void emptyTextPaintsNothing();

private:
    // What zbarimg reads from the image; "" when it finds no code.
    static QString decode(const QImage &image)
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(u"qr.png"_s);
        if (!image.save(path))
            return u"<not saved>"_s;
        QProcess zbar;
        zbar.start(u"zbarimg"_s, {u"--raw"_s, u"-q"_s, path});
        if (!zbar.waitForFinished(20000))
            return u"<zbarimg hung>"_s;
        return QString::fromUtf8(zbar.readAllStandardOutput()).trimmed();
    }
};

void TstQrCode::decodesBackToTheAddress_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("side");
    // How much of the code's side a square over its centre hides (0: nothing).
    QTest::addColumn<int>("coverPercent");
    const QString pairing = u"https://zenvioplayer.com/tv/?code=7KQ2XM&mac=00:1A:2B:3C:4D:5E"_s;
    QTest::newRow("pairing page") << pairing << 460 << 0;
    QTest::newRow("brand mark over the centre") << pairing << 460 << 20;
    QTest::newRow("compact size with the mark") << pairing << 158 << 20;
    // Only the highest correction level reads through this much.
    QTest::newRow("a third hidden") << pairing << 460 << 33;
    QTest::newRow("long address with the mark")
        << u"https://panel.example.com/zenviopanel/tv/pair.php?device=3f9a1c2e-8d7b-4e6f-a5b4-c3d2e1f0a9b8&lang=tr&ref=app"_s
        << 460 << 20;
}

void TstQrCode::decodesBackToTheAddress()
{
    QFETCH(QString, text);
    QFETCH(int, side);
    QFETCH(int, coverPercent);
    QVERIFY2(!QStandardPaths::findExecutable(u"zbarimg"_s).isEmpty(),
             "zbarimg (zbar-tools) is needed; scripts/setup installs it");

    QImage image = QrCodeItem::toImage(text, side);
    if (coverPercent > 0) {
        // The panel puts the brand mark on a white square of a fifth of the code's side.
        QPainter painter(&image);
        const int mark = side * coverPercent / 100;
        painter.fillRect(QRect((side - mark) / 2, (side - mark) / 2, mark, mark), Qt::white);
        painter.setBrush(QColor(0xF1, 0x0F, 0x4A));
        painter.drawEllipse(QRect((side - mark) / 2 + 4, (side - mark) / 2 + 4, mark - 8, mark - 8));
    }
    QCOMPARE(decode(image), text);
}

void TstQrCode::emptyTextPaintsNothing()
{
    QCOMPARE(QrCodeItem::encode(QString()).side, 0);
    const QImage image = QrCodeItem::toImage(QString(), 100);
    QCOMPARE(image.pixelColor(50, 50), QColor(Qt::white));
    QCOMPARE(decode(image), QString());
}

QTEST_MAIN(TstQrCode)
#include "tst_qr_code.moc"
