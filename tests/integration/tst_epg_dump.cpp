// epg_dump run as a user would run it: its last line on good guides, its error and exit code
// on bad ones.
#include "support/gzip.h"
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <zlib.h>

using namespace Qt::StringLiterals;

using test_support::gzip;

namespace {

// Four programmes on two channels, of which the tool is expected to count three: the last one
// stops at 09:00, before its 10:00 start, and is left out. Channel b has no channel element and is
// known only from its programmes, yet it counts towards the two channels.
const QByteArray kGuide = R"(<?xml version="1.0" encoding="UTF-8"?>
<tv>
<channel id="a"><display-name>A</display-name></channel>
<programme start="20261215100000 +0300" stop="20261215110000 +0300" channel="a"><title>1</title></programme>
<programme start="20261215110000 +0300" stop="20261215120000 +0300" channel="a"><title>2</title></programme>
<programme start="20261215100000 -0500" stop="20261215110000 -0500" channel="b"><title>3</title></programme>
<programme start="20261215100000" stop="20261215090000" channel="b"><title>reversed</title></programme>
</tv>
)";

} // namespace

class TestEpgDump : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    // Read once, when the test object is built. With ZENVIO_BUILD_DIR unset the path becomes
    // /bin/epg_dump.
    QString m_tool = qEnvironmentVariable("ZENVIO_BUILD_DIR") + u"/bin/epg_dump"_s;

    // Returns the full path, or an empty string when the file cannot be opened. The QFile closes
    // as it goes out of scope, so the bytes are on disk before the tool starts.
    QString write(const QString &name, const QByteArray &data)
    {
        const QString path = QDir(m_dir.path()).filePath(name);
        QFile f(path);
        if (!f.open(QIODevice::WriteOnly))
            return {};
        f.write(data);
        return path;
    }

private slots:
    void runs_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QString>("output"); // last line of stdout, or a piece of stderr
        QTest::newRow("plain") << write(u"guide.xml"_s, kGuide) << 0 << u"channels=2 programmes=3"_s;
        QTest::newRow("gzip named xml") << write(u"gz.xml"_s, gzip(kGuide)) << 0 << u"channels=2 programmes=3"_s;
        // The first 80 bytes keep the gzip header but lose the end of the stream, so unpacking
        // starts and then runs out of input.
        QTest::newRow("truncated gzip") << write(u"cut.xml.gz"_s, gzip(kGuide).left(80)) << 1
                                        << u"compressed data ends early"_s;
        QTest::newRow("malformed") << write(u"bad.xml"_s, "<tv><programme></tv>") << 1 << u"Malformed guide XML"_s;
        QTest::newRow("missing file") << QDir(m_dir.path()).filePath(u"none.xml"_s) << 1 << u"Cannot open none.xml"_s;
    }
    void runs()
    {
        QFETCH(QString, file);
        QFETCH(int, exitCode);
        QFETCH(QString, output);
        QProcess p;
        p.start(m_tool, {file});
        // Also false when the tool could not be started, so a wrong path fails here and not at the
        // exit code.
        QVERIFY(p.waitForFinished(60000));
        QCOMPARE(p.exitCode(), exitCode);
        if (exitCode == 0) {
            // Without trimming, the newline at the end of the output would make the last piece an
            // empty one.
            const QList<QByteArray> lines = p.readAllStandardOutput().trimmed().split('\n');
            QCOMPARE(QString::fromUtf8(lines.last()), output);
        } else {
            const QString err = QString::fromUtf8(p.readAllStandardError());
            QVERIFY2(err.contains(output), qPrintable(err));
        }
    }
};

QTEST_GUILESS_MAIN(TestEpgDump)
#include "tst_epg_dump.moc"
