// The one opener of outside addresses: which addresses reach the browser, and the snack bar
// message when one cannot be opened.
#include "app/link_opener.h"
#include "app/snack_bar.h"
#include "l10n/i18n.h"

#include <QSignalSpy>
#include <QtTest>

using namespace Qt::StringLiterals;

class TstLinkOpener : public QObject
{
    Q_OBJECT

private slots:
    // Runs again before each test function and data row. It undoes the switch to English that
    // failedLaunchShowsTheAddress makes, so the order of the tests does not matter.
    void init() { I18n::setLang(u"tr"_s); }

    void schemes_data()
    {
        QTest::addColumn<QString>("url");
        QTest::addColumn<bool>("opens");

        QTest::newRow("https") << u"https://example.com/promo?x=1"_s << true;
        QTest::newRow("http") << u"http://example.com"_s << true;
        QTest::newRow("capitals") << u"HTTPS://Example.com/a"_s << true;
        QTest::newRow("spaces around") << u"  https://example.com  "_s << true;
        QTest::newRow("ftp") << u"ftp://example.com/file"_s << false;
        QTest::newRow("file") << u"file:///etc/passwd"_s << false;
        QTest::newRow("javascript") << u"javascript:alert(1)"_s << false;
        QTest::newRow("mailto") << u"mailto:a@b.c"_s << false;
        QTest::newRow("no scheme") << u"example.com/promo"_s << false;
        QTest::newRow("no host") << u"https://"_s << false;
        QTest::newRow("empty") << QString() << false;
        // The scheme passes here; the space inside the host is what makes the address unusable.
        QTest::newRow("broken") << u"http://exa mple.com"_s << false;
    }

    void schemes()
    {
        QFETCH(QString, url);
        QFETCH(bool, opens);
        LinkOpener opener;
        QList<QUrl> launched;
        // The launcher reports success, so the result of open() depends on the address check
        // alone.
        opener.setLauncher([&launched](const QUrl &u) {
            launched.append(u);
            return true;
        });
        QSignalSpy snacks(&SnackBar::instance(), &SnackBar::shown);
        QCOMPARE(opener.open(url), opens);
        QCOMPARE(launched.size(), opens ? 1 : 0);
        // A refused address must do both things: leave the launcher uncalled and show exactly one
        // message.
        QCOMPARE(snacks.size(), opens ? 0 : 1);
        // QUrl lower-cases the host, so the "capitals" row also ends up as example.com.
        if (opens)
            QCOMPARE(launched.first().host(), u"example.com"_s);
    }

    void failedLaunchShowsTheAddress()
    {
        LinkOpener opener;
        opener.setLauncher([](const QUrl &) { return false; });
        QSignalSpy snacks(&SnackBar::instance(), &SnackBar::shown);
        QSignalSpy failed(&opener, &LinkOpener::failed);
        QVERIFY(!opener.open(u"https://example.com/p"_s));
        QCOMPARE(snacks.size(), 1);
        QCOMPARE(snacks.first().first().toString(),
                 u"Bağlantı açılamadı. Bu cihazda tarayıcı olmayabilir.\nhttps://example.com/p"_s);
        QCOMPARE(failed.size(), 1);

        // A launcher that throws counts as one that failed.
        opener.setLauncher([](const QUrl &) -> bool { throw std::runtime_error("no launcher"); });
        // The language changes between two calls on the same opener, which shows that the text is
        // looked up when the failure happens. The spy still holds the Turkish message, hence
        // last() below.
        I18n::setLang(u"en"_s);
        QVERIFY(!opener.open(u"https://example.com/q"_s));
        QCOMPARE(snacks.last().first().toString(),
                 u"Couldn't open the link. This device may not have a browser.\nhttps://example.com/q"_s);
    }

    // Ad taps: the same rule, but nothing is shown when it fails.
    void quietOpening()
    {
        LinkOpener opener;
        QList<QUrl> launched;
        bool works = true;
        // Captures by reference, so setting works to false later changes the launcher that is
        // already installed.
        opener.setLauncher([&](const QUrl &u) {
            launched.append(u);
            return works;
        });
        QSignalSpy snacks(&SnackBar::instance(), &SnackBar::shown);
        QSignalSpy failed(&opener, &LinkOpener::failed);
        QVERIFY(opener.openQuietly(u"https://example.com/ad"_s));
        QVERIFY(!opener.openQuietly(u"file:///etc/passwd"_s));
        // The file address was refused before the launcher: the count is still 1 from the https
        // one.
        QCOMPARE(launched.size(), 1);
        works = false;
        QVERIFY(!opener.openQuietly(u"http://example.com/ad"_s));
        // This address did reach the launcher, which returned false, and the failure still stays
        // silent.
        QCOMPARE(launched.size(), 2);
        QCOMPARE(snacks.size(), 0);
        QCOMPARE(failed.size(), 0);
    }
};

QTEST_GUILESS_MAIN(TstLinkOpener)
#include "tst_link_opener.moc"
