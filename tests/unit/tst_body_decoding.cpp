// How downloaded bodies become text, and how addresses with credentials are made loggable.
#include "services/net_fetch.h"
#include "utils/redact.h"

#include <QtTest>

// Qt Test calls the slot named like a test plus _data first, then runs the test once for each row
// it added. Column names and types are matched to the QFETCH lines by text at run time, so
// renaming a column on one side only still compiles and then fails when run.
class TstBodyDecoding : public QObject
{
    Q_OBJECT

private slots:
    void decodes_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QByteArray>("contentType");
        QTest::addColumn<QString>("text");
        // C3 87 is Ç, C5 9F is ş and C3 BC is ü. A hex escape swallows any hex digits that follow
        // it, so a letter from a to f directly after one would change the byte; the o after \x87
        // ends it cleanly.
        const QByteArray utf8 = "\xC3\x87ocuk \xC5\x9F\xC3\xBC";
        const QString turkish = QStringLiteral("Çocuk şü");
        QTest::newRow("UTF-8, no type") << utf8 << QByteArray() << turkish;
        QTest::newRow("UTF-8 as text/html") << utf8 << QByteArray("text/html") << turkish;
        QTest::newRow("UTF-8 JSON") << utf8 << QByteArray("application/json") << turkish;
        // C7 opens a two-byte UTF-8 sequence, but the o after it is no continuation byte. The body
        // is therefore not UTF-8, and with no charset named each byte is read as Latin-1: C7 gives
        // Ç and F6 gives ö.
        QTest::newRow("Latin-1, no charset")
            << QByteArray("\xC7ocuk G\xF6r") << QByteArray("text/plain") << QStringLiteral("Çocuk Gör");
        // A sequence cut off by the end of the body counts as invalid UTF-8 too, and JSON gets the
        // same fallback as plain text.
        QTest::newRow("Latin-1 JSON") << QByteArray("\xC7") << QByteArray("application/json") << QStringLiteral("Ç");
        // FE is ş in Latin-5 but þ in Latin-1, so this row fails if the named charset is ignored
        // and the fallback is used instead.
        QTest::newRow("named Latin-5") << QByteArray("\xC7ocuk \xFE\xFC")
                                       << QByteArray("text/plain; charset=ISO-8859-9") << turkish;
        // The quotes belong to the header syntax, not to the charset name, and must be removed
        // before the lookup.
        QTest::newRow("quoted charset") << QByteArray("\xFE") << QByteArray("text/plain; charset=\"windows-1254\"")
                                        << QStringLiteral("ş");
        QTest::newRow("named UTF-8") << utf8 << QByteArray("text/plain;charset=UTF-8") << turkish;
        // A charset name nobody knows is no error: the body decodes as if none had been named.
        QTest::newRow("unknown charset") << utf8 << QByteArray("text/plain; charset=x-nonsense") << turkish;
        QTest::newRow("empty") << QByteArray() << QByteArray() << QString();
    }

    void decodes()
    {
        QFETCH(QByteArray, body);
        QFETCH(QByteArray, contentType);
        QFETCH(QString, text);
        QCOMPARE(decodeBodyText(body, contentType), text);
        // The UTF-8 variant must agree with the text variant for every row, so a Latin-5 body
        // comes out re-encoded rather than passed through.
        QCOMPARE(decodeBodyUtf8(body, contentType), text.toUtf8());
        PatientResponse r;
        r.body = body;
        // Rows without a type leave the header out altogether, so text() is also tried on a
        // response that has no content-type entry.
        if (!contentType.isEmpty())
            r.headers.append({"content-type", contentType});
        QCOMPARE(r.text(), text);
    }

    // A body that names UTF-8 itself gets no Latin-1 fallback. The same bytes that decode to Çocuk
    // without a charset must raise UserError here, for text and for JSON.
    void namedUtf8ThatIsNotFails()
    {
        QVERIFY_THROWS_EXCEPTION(UserError, decodeBodyText("\xC7ocuk", "text/plain; charset=utf-8"));
        QVERIFY_THROWS_EXCEPTION(UserError, decodeBodyUtf8("\xC7ocuk", "application/json; charset=utf-8"));
    }

    void fetchableSchemes_data()
    {
        QTest::addColumn<QString>("url");
        QTest::addColumn<bool>("fetchable");
        QTest::newRow("http") << QStringLiteral("http://h/list.m3u") << true;
        // QUrl lower-cases the scheme while parsing, so capitals make no difference.
        QTest::newRow("HTTPS") << QStringLiteral("HTTPS://h:8443/x") << true;
        QTest::newRow("file") << QStringLiteral("file:///etc/passwd") << false;
        // A host does not make a file address fetchable, just as http alone is not enough in the
        // row without a host.
        QTest::newRow("file with host") << QStringLiteral("file://h/etc/passwd") << false;
        QTest::newRow("qrc") << QStringLiteral("qrc:/x") << false;
        QTest::newRow("data") << QStringLiteral("data:text/plain,x") << false;
        QTest::newRow("ftp") << QStringLiteral("ftp://h/x") << false;
        QTest::newRow("no host") << QStringLiteral("http:///x") << false;
        QTest::newRow("relative") << QStringLiteral("/etc/passwd") << false;
    }

    void fetchableSchemes()
    {
        QFETCH(QString, url);
        QFETCH(bool, fetchable);
        QCOMPARE(isFetchableUrl(QUrl(url)), fetchable);
    }

    void redactsCredentials_data()
    {
        QTest::addColumn<QString>("url");
        QTest::addColumn<QString>("redacted");
        // Each query value is masked, even the harmless action, while names and order stay. The
        // password holds an encoded plus sign, and nothing of it may remain.
        QTest::newRow("api query")
            << QStringLiteral("http://h:8080/player_api.php?username=ali&password=s3cr%2Bt&action=get_live_streams")
            << QStringLiteral("http://h:8080/player_api.php?username=***&password=***&action=***");
        QTest::newRow("live path") << QStringLiteral("http://h/live/ali/s3cr3t/123.ts")
                                   << QStringLiteral("http://h/live/***/***/123.ts");
        QTest::newRow("series path") << QStringLiteral("https://h/series/ali/s3cr3t/9.mkv")
                                     << QStringLiteral("https://h/series/***/***/9.mkv");
        // Name and password collapse into a single ***, so not even the presence of a password
        // shows.
        QTest::newRow("user info") << QStringLiteral("http://ali:s3cr3t@h/list.m3u")
                                   << QStringLiteral("http://***@h/list.m3u");
        QTest::newRow("m3u link") << QStringLiteral("http://h/get.php?username=ali&password=s3cr3t&type=m3u_plus")
                                  << QStringLiteral("http://h/get.php?username=***&password=***&type=***");
        // There is no live or series segment to go by here; the shape of three segments, name,
        // password and number, is what gives the credentials away.
        QTest::newRow("short stream form")
            << QStringLiteral("http://h:8080/ali/s3cr3t/123") << QStringLiteral("http://h:8080/***/***/123");
        QTest::newRow("short stream form with extension")
            << QStringLiteral("http://h/ali/s3cr3t/123.m3u8") << QStringLiteral("http://h/***/***/123.m3u8");
        QTest::newRow("nothing secret") << QStringLiteral("http://h/list.m3u") << QStringLiteral("http://h/list.m3u");
    }

    // mpv's log quotes whatever it opens: redirect targets, HLS segments, short stream forms.
    void redactsEveryAddressInALogLine_data()
    {
        QTest::addColumn<QString>("line");
        QTest::addColumn<QString>("expected");
        QTest::newRow("redirect") << QStringLiteral(
                                         "Redirecting to http://cdn.h/live/ali/s3cr3t/1.ts?token=s3cr3t2 now")
                                  << QStringLiteral("Redirecting to http://cdn.h/live/***/***/1.ts?token=*** now");
        // An address ends at its closing quote, and the text around it stays as it was. In the
        // longer path just the two segments after live are masked; 5 and seg1.ts survive.
        QTest::newRow("two segments")
            << QStringLiteral("Opening 'https://h/live/ali/s3cr3t/5/seg1.ts', then \"http://h/ali/s3cr3t/5.ts\"")
            << QStringLiteral("Opening 'https://h/live/***/***/5/seg1.ts', then \"http://h/***/***/5.ts\"");
        // Masking works on addresses, not on known secrets, so the same word outside an address is
        // kept.
        QTest::newRow("no address") << QStringLiteral("demuxer: s3cr3t is only a word here")
                                    << QStringLiteral("demuxer: s3cr3t is only a word here");
    }

    void redactsEveryAddressInALogLine()
    {
        QFETCH(QString, line);
        QFETCH(QString, expected);
        QCOMPARE(redact::inLog(line), expected);
    }

    void redactsCredentials()
    {
        QFETCH(QString, url);
        QFETCH(QString, redacted);
        QCOMPARE(redact::url(QUrl(url)), redacted);
        const QString message = QStringLiteral("Error transferring %1 - server replied: Not Found").arg(url);
        const QString clean = redact::inText(message, QUrl(url));
        // Every password in the rows starts with s3cr, including the one with an encoded
        // character, so this one check finds both encoded and decoded leftovers.
        QVERIFY(!clean.contains(QStringLiteral("s3cr")));
        QVERIFY(clean.contains(redacted));
    }
};

QTEST_GUILESS_MAIN(TstBodyDecoding)
#include "tst_body_decoding.moc"
