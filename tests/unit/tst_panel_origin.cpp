// The panel address may be overridden at run time only for this machine.
#include "services/panel_origin.h"

#include <QtTest>

class TestPanelOrigin : public QObject
{
    Q_OBJECT

private slots:
    // An accepted override is plain http to a loopback host with an explicit port and nothing more
    // than a trailing slash, which is dropped. Anything else silently gives the built-in address,
    // so a bad value never leaves the result empty.
    void onlyLoopbackOverridesAreTaken_data()
    {
        QTest::addColumn<QString>("override");
        QTest::addColumn<QString>("expected");
        const QString builtIn = QStringLiteral("https://panel.example.com");
        QTest::newRow("none") << QString() << builtIn;
        QTest::newRow("127.0.0.1") << QStringLiteral("http://127.0.0.1:47800")
                                   << QStringLiteral("http://127.0.0.1:47800");
        QTest::newRow("localhost, trailing slash")
            << QStringLiteral("http://localhost:47800/") << QStringLiteral("http://localhost:47800");
        QTest::newRow("another host") << QStringLiteral("https://example.org") << builtIn;
        QTest::newRow("another host on http") << QStringLiteral("http://example.org:47800") << builtIn;
        QTest::newRow("loopback-looking name") << QStringLiteral("http://127.0.0.1.evil.example:80") << builtIn;
        QTest::newRow("user info") << QStringLiteral("http://evil@127.0.0.1:47800") << builtIn;
        QTest::newRow("no port") << QStringLiteral("http://127.0.0.1") << builtIn;
        QTest::newRow("a path") << QStringLiteral("http://127.0.0.1:47800/x") << builtIn;
        QTest::newRow("not http") << QStringLiteral("file://127.0.0.1:1/etc") << builtIn;
        QTest::newRow("garbage") << QStringLiteral("::::") << builtIn;
    }

    void onlyLoopbackOverridesAreTaken()
    {
        QFETCH(QString, override);
        QFETCH(QString, expected);
        // The first argument must equal builtIn in the data function, since rejected rows expect
        // it back.
        QCOMPARE(panel_origin::resolve(QStringLiteral("https://panel.example.com"), override), expected);
    }
};

QTEST_GUILESS_MAIN(TestPanelOrigin)
#include "tst_panel_origin.moc"
