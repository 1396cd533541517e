// The patient download against the fake server, with every wait a hundred times shorter than
// the product's (a 30 s silence is 300 ms here).
#include "services/net_fetch.h"
#include "support/await.h"
#include "support/fake_http_server.h"
#include "support/fake_xtream.h"
#include "support/slowdown.h"

#include <QElapsedTimer>
#include <QNetworkAccessManager>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

using namespace std::chrono_literals;
using test_support::await;
using test_support::FakeHttpServer;
using test_support::FakeResponse;
using test_support::slow;

namespace {

// These limits, the server's delays and the expected times in the tests all go through slow(), so
// they stay in step with each other on a slow machine. Giving only one side a plain duration would
// break the comparisons.
PatientTimings scaled()
{
    PatientTimings t;
    t.slice = slow(20ms);
    t.headSilence = slow(300ms);
    t.headCap = slow(1800ms);
    t.bodySilence = slow(450ms);
    t.total = slow(3000ms);
    return t;
}

// A body that keeps the server busy: `chunks` pieces, one every 50 ms.
FakeResponse streaming(int chunks)
{
    // Ten bytes go into each piece, so streaming(40) is 400 bytes sent over about 2 s, and the
    // test can check for exactly that size.
    FakeResponse r = FakeResponse::text(QByteArray(chunks * 10, 'x'));
    r.trickle(10, slow(50ms));
    return r;
}

struct Outcome
{
    // Stays empty when the fetch threw a UserError; error then holds its message. The elapsed time
    // is filled in either way.
    std::optional<PatientResponse> response;
    QString error;
    qint64 elapsedMs = 0;
};

// The address is taken by value because the coroutine outlives the call expression: a reference to
// the caller's temporary QUrl would dangle after the first suspension.
QCoro::Task<Outcome> timedFetch(QUrl url, QNetworkAccessManager *network = nullptr)
{
    Outcome out;
    QElapsedTimer t;
    t.start();
    try {
        auto download = fetchPatient(std::move(url), network);
        out.response = co_await std::move(download);
    } catch (const UserError &e) {
        // Catching here rather than in the tests lets a failed fetch be timed like a successful
        // one. Exceptions of other kinds pass on to whoever awaits the task.
        out.error = e.message();
    }
    out.elapsedMs = t.elapsed();
    co_return out;
}

} // namespace

// The oversized-body test passes its responses through a data column, which needs the type to be
// known to Qt's meta-type system.
Q_DECLARE_METATYPE(test_support::FakeResponse)

class TstNetFetch : public QObject
{
    Q_OBJECT

private slots:
    // Some tests change a single limit, so the scaled set is put back before each test and each
    // data row.
    void init() { PatientTimings::setCurrent(scaled()); }
    void cleanupTestCase() { PatientTimings::setCurrent({}); }

    void lateHeadIsTakenWhileAnotherStreams();
    void silentServerAloneGivesUp();
    void silentServerGivesUpAtTheCapWhileOthersStream();
    void bodyPausingBelowTheLimitCompletes();
    void stalledBodyFailsAndClosesTheClient_data();
    void stalledBodyFailsAndClosesTheClient();
    void errorStatusIsReturnedWithItsBody();
    void refusedConnectionIsTheClientsError();
    void onlyHttpAndHttpsAreFetched_data();
    void onlyHttpAndHttpsAreFetched();
    void redirectToLocalFileIsRefused();
    void oversizedBodiesAreCutOff_data();
    void oversizedBodiesAreCutOff();
    void tricklingBodyEndsAtTheOverallDeadline();
    void damagedBodyIsAnError();
    void everyStatusIsAnAnswer_data();
    void everyStatusIsAnAnswer();
};

void TstNetFetch::lateHeadIsTakenWhileAnotherStreams()
{
    FakeHttpServer server;
    // The late answer comes after 1 s ("100 s"), far past the 300 ms silence; the other
    // download sends a piece every 50 ms for 2 s and vouches for it.
    server.on(QStringLiteral("/late"), FakeResponse::text("late body").after(slow(1000ms)));
    server.on(QStringLiteral("/busy"), streaming(40));
    // A QCoro task starts running when it is called, so /busy is under way before /late is asked
    // for. Awaiting the late one runs the event loop for both, and the busy result is collected
    // afterwards.
    auto busy = timedFetch(server.url(QStringLiteral("/busy")));
    const Outcome late = await(timedFetch(server.url(QStringLiteral("/late"))));
    QVERIFY2(late.response, qPrintable(late.error));
    QCOMPARE(late.response->status, 200);
    QCOMPARE(late.response->body, QByteArray("late body"));
    // The server's delay runs on a coarse timer, which may fire up to 5 % early.
    QVERIFY2(late.elapsedMs >= slow(950ms).count(), QByteArray::number(late.elapsedMs));
    const Outcome other = await(std::move(busy));
    QVERIFY2(other.response, qPrintable(other.error));
    // 40 pieces of 10 bytes: the download that carried the other one along arrived whole itself.
    QCOMPARE(other.response->body.size(), 400);
    QVERIFY(NetActivity::last() > 0);
}

void TstNetFetch::silentServerAloneGivesUp()
{
    FakeHttpServer server;
    server.on(QStringLiteral("/hang"), FakeResponse::stalled());
    const Outcome out = await(timedFetch(server.url(QStringLiteral("/hang"))));
    QVERIFY(!out.response);
    QCOMPARE(out.error, QStringLiteral("No response from server"));
    // The silence rule, not the cap: after 300 ms of nothing, well before 1.8 s.
    QVERIFY2(out.elapsedMs >= slow(300ms).count() && out.elapsedMs < slow(1800ms).count(),
             QByteArray::number(out.elapsedMs));
    // Giving up is final: the request is not sent a second time.
    QCOMPARE(server.requestCount(QStringLiteral("/hang")), 1);
}

void TstNetFetch::silentServerGivesUpAtTheCapWhileOthersStream()
{
    PatientTimings t = scaled();
    // The cap is lowered from 1800 to 900 ms so that it falls well inside the 2 s during which
    // /busy streams. Otherwise only about 200 ms would separate the cap from the end of the other
    // download.
    t.headCap = slow(900ms);
    PatientTimings::setCurrent(t);
    FakeHttpServer server;
    server.on(QStringLiteral("/hang"), FakeResponse::stalled());
    server.on(QStringLiteral("/busy"), streaming(40));
    auto busy = timedFetch(server.url(QStringLiteral("/busy")));
    const Outcome out = await(timedFetch(server.url(QStringLiteral("/hang"))));
    QCOMPARE(out.error, QStringLiteral("No response from server"));
    // Lasting 900 ms rather than 300 shows that the other stream put off the silence rule and that
    // the cap ended the wait.
    QVERIFY2(out.elapsedMs >= slow(900ms).count(), QByteArray::number(out.elapsedMs));
    // The request was sent once and kept running across the slices.
    QCOMPARE(server.requestCount(QStringLiteral("/hang")), 1);
    // One request giving up must not take its neighbour with it.
    QVERIFY(await(std::move(busy)).response);
}

void TstNetFetch::bodyPausingBelowTheLimitCompletes()
{
    PatientTimings t = scaled();
    // Raised from 450 ms, so the pause of 350 ms stays below the limit by 250 ms instead of 100
    // and a late timer does not fail the test.
    t.bodySilence = slow(600ms);
    PatientTimings::setCurrent(t);
    FakeHttpServer server;
    // The halves use different letters, so a lost, doubled or swapped half would show in the
    // comparison.
    FakeResponse r = FakeResponse::text(QByteArray(64, 'a') + QByteArray(64, 'b'));
    r.trickle(64, slow(350ms)); // half, a pause of 350 ms, the other half
    server.on(QStringLiteral("/pause"), r);
    const Outcome out = await(timedFetch(server.url(QStringLiteral("/pause"))));
    QVERIFY2(out.response, qPrintable(out.error));
    QCOMPARE(out.response->body, QByteArray(64, 'a') + QByteArray(64, 'b'));
    // Proves that the pause really took place and the body did not arrive in one go.
    QVERIFY(out.elapsedMs >= slow(350ms).count());
}

void TstNetFetch::stalledBodyFailsAndClosesTheClient_data()
{
    QTest::addColumn<bool>("sharedManager");
    QTest::newRow("client of its own") << false;
    QTest::newRow("caller's manager") << true;
}

void TstNetFetch::stalledBodyFailsAndClosesTheClient()
{
    QFETCH(bool, sharedManager);
    // This manager lives until the test returns. In the shared case the connection therefore
    // cannot close just because its manager was destroyed; the fetch itself has to drop it.
    QNetworkAccessManager nam;
    FakeHttpServer server;
    FakeResponse r = FakeResponse::text(QByteArray(1000, 'z'));
    // The head and 100 of the 1000 bytes arrive, then nothing more. That brings the body's limit
    // of 450 ms into play and not the one for a missing head.
    r.stallAfter = 100;
    server.on(QStringLiteral("/stall"), r);
    const Outcome out = await(timedFetch(server.url(QStringLiteral("/stall")), sharedManager ? &nam : nullptr));
    QCOMPARE(out.error, QStringLiteral("Download stalled"));
    QVERIFY2(out.elapsedMs >= slow(450ms).count(), QByteArray::number(out.elapsedMs));
    // The server left the connection open; only the client giving up closes it.
    QTRY_COMPARE_WITH_TIMEOUT(server.openConnections(), 0, 2000);
}

void TstNetFetch::errorStatusIsReturnedWithItsBody()
{
    FakeHttpServer server;
    server.on(QStringLiteral("/gone"), FakeResponse::text("no such list", "text/plain", 404));
    server.on(QStringLiteral("/down"), FakeResponse::text("busy", "text/plain", 503));
    // Awaited with no catch around it, since an HTTP error status is an ordinary result here: 404
    // and 503 come back as values and exceptions are left for failures of the transfer.
    const PatientResponse gone = await(fetchPatient(server.url(QStringLiteral("/gone"))));
    QCOMPARE(gone.status, 404);
    QCOMPARE(gone.body, QByteArray("no such list"));
    QCOMPARE(gone.header("content-type"), QByteArray("text/plain"));
    QCOMPARE(gone.request.url(), server.url(QStringLiteral("/gone")));
    const PatientResponse down = await(fetchPatient(server.url(QStringLiteral("/down"))));
    QCOMPARE(down.status, 503);
    QCOMPARE(down.body, QByteArray("busy"));
}

void TstNetFetch::refusedConnectionIsTheClientsError()
{
    // The query carries a password so that the check below can prove the error message leaves it
    // out.
    const QUrl url(test_support::closedOrigin() + QStringLiteral("/player_api.php?username=u&password=s3cr3t"));
    try {
        await(fetchPatient(url));
        QFAIL("fetched");
    } catch (const NetworkError &e) {
        QCOMPARE(e.code(), QNetworkReply::ConnectionRefusedError);
        QVERIFY(!e.message().contains(QStringLiteral("s3cr3t")));
    }
}

void TstNetFetch::onlyHttpAndHttpsAreFetched_data()
{
    QTest::addColumn<QString>("address");
    // The test puts the path of a file that really exists in place of %1, so this row cannot pass
    // merely because there was nothing to read.
    QTest::newRow("file") << QStringLiteral("file://%1");
    QTest::newRow("qrc") << QStringLiteral("qrc:/zenvio/translations.tsv");
    QTest::newRow("data") << QStringLiteral("data:text/plain,%23EXTM3U");
    QTest::newRow("ftp") << QStringLiteral("ftp://127.0.0.1/list.m3u");
    QTest::newRow("no scheme") << QStringLiteral("%1");
}

void TstNetFetch::onlyHttpAndHttpsAreFetched()
{
    QFETCH(QString, address);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("list.m3u"));
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    // If a local address were fetched after all, these 8 bytes would come back and be named in the
    // failure text.
    f.write("#EXTM3U\n");
    f.close();
    // Only addresses with %1 may go through arg(). It replaces the lowest-numbered marker it
    // finds, so in the data: row it would take %23, an encoded "#", for a marker and put the path
    // there.
    const QUrl url(address.contains(QLatin1String("%1")) ? address.arg(path) : address);
    try {
        const PatientResponse r = await(fetchPatient(url));
        QFAIL(qPrintable(QStringLiteral("fetched %1 bytes").arg(r.body.size())));
    } catch (const NetworkError &e) {
        // The same code is expected for every row. It tells a refusal by scheme from a missing
        // file or a failed connection, which would carry other codes.
        QCOMPARE(e.code(), QNetworkReply::ProtocolUnknownError);
    }
}

void TstNetFetch::redirectToLocalFileIsRefused()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("secret.txt"));
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    // A text to search for: finding it in a returned body would mean the redirect had been
    // followed to the file.
    f.write("local secret");
    f.close();
    FakeHttpServer server;
    server.on(QStringLiteral("/moved"),
              FakeResponse::withStatus(302).header("Location", QUrl::fromLocalFile(path).toEncoded()));
    try {
        const PatientResponse r = await(fetchPatient(server.url(QStringLiteral("/moved"))));
        QVERIFY2(!r.body.contains("local secret"), r.body.constData());
    } catch (const NetworkError &) {
        // refused: as good as a 302 handed back
    }
}

// A server announcing a huge body is refused before its body is read; one sending forever is cut
// off once it passes the limit. Either way the connection is closed and memory stays bounded.
void TstNetFetch::oversizedBodiesAreCutOff_data()
{
    QTest::addColumn<FakeResponse>("response");
    FakeResponse announced = FakeResponse::text(QByteArray(100, 'x'));
    // The server's own length header is switched off, so the announced size does not compete with
    // the real one of 100 bytes. The announced 2147483648 is one more than a signed 32-bit integer
    // can hold.
    announced.contentLength = false;
    announced.header("Content-Length", "2147483648");
    // The connection is held open after these 100 bytes, so it is up to the client to end the
    // exchange.
    announced.stallAfter = 100;
    QTest::newRow("announces 2 GB") << announced;
    const QByteArray piece(64 * 1024, 'y');
    // The function hands out a piece whenever it is asked, so the stream has no end of its own.
    // Sixteen pieces of 64 KB make exactly 1 MB, and the seventeenth goes past the limit.
    QTest::newRow("sends forever") << FakeResponse::streamed([piece] { return std::optional<QByteArray>(piece); }, 1ms,
                                                             "text/plain");
}

void TstNetFetch::oversizedBodiesAreCutOff()
{
    QFETCH(FakeResponse, response);
    FakeHttpServer server;
    server.on(QStringLiteral("/big"), response);
    constexpr qint64 kLimit = 1024 * 1024;
    try {
        await(fetchPatient(server.url(QStringLiteral("/big")), nullptr, kLimit));
        QFAIL("a body past the limit was accepted");
    } catch (const TooLargeError &e) {
        // The message names the limit passed in, 1024 * 1024 bytes as 1 MB, and not the size the
        // server announced.
        QCOMPARE(e.message(), QStringLiteral("Download is larger than 1 MB"));
    }
    QTRY_COMPARE_WITH_TIMEOUT(server.openConnections(), 0, 5000);
}

// A server that sends a byte now and then is alive to the silence rule, but the whole download
// still has a deadline.
void TstNetFetch::tricklingBodyEndsAtTheOverallDeadline()
{
    FakeHttpServer server;
    // One byte every 100 ms keeps each silence far below the 450 ms limit, so only the total of
    // 3000 ms can end this, after roughly 30 bytes.
    server.on(QStringLiteral("/slow"),
              FakeResponse::streamed([] { return std::optional<QByteArray>("x"); }, slow(100ms), "text/plain"));
    const Outcome out = await(timedFetch(server.url(QStringLiteral("/slow"))));
    QCOMPARE(out.error, QStringLiteral("Download took too long"));
    QVERIFY2(out.elapsedMs >= slow(3000ms).count(), QByteArray::number(out.elapsedMs));
    QTRY_COMPARE_WITH_TIMEOUT(server.openConnections(), 0, 5000);
}

// A 200 whose compressed body cannot be unpacked is not a complete answer.
void TstNetFetch::damagedBodyIsAnError()
{
    FakeHttpServer server;
    // The Content-Encoding header makes Qt unpack the body itself, so the damage comes to light
    // only after a good status has arrived. Judging by the status alone would hand on a broken or
    // cut-off body.
    server.on(QStringLiteral("/broken"),
              FakeResponse::text(QByteArray::fromHex("1f8b0800000000000003ffffffff") + "garbage", "text/plain")
                  .header("Content-Encoding", "gzip"));
    try {
        const PatientResponse r = await(fetchPatient(server.url(QStringLiteral("/broken"))));
        QFAIL(
            qPrintable(QStringLiteral("damaged body handed on as %1 with %2 bytes").arg(r.status).arg(r.body.size())));
    } catch (const NetworkError &e) {
        // Only the start is compared, which leaves room for details after it; the whole message is
        // printed on a mismatch.
        QVERIFY2(e.message().startsWith(QStringLiteral("Download arrived damaged")), qPrintable(e.message()));
    }
}

// Whatever Qt makes of a status, the caller gets it with its body.
void TstNetFetch::everyStatusIsAnAnswer_data()
{
    QTest::addColumn<int>("status");
    // Qt turns these into quite different errors, such as AuthenticationRequiredError for 401,
    // ProxyAuthenticationRequiredError for 407 and UnknownContentError for 418. Each must still
    // reach the caller as a plain response.
    for (const int status : {400, 401, 403, 407, 418, 429, 500, 502})
        QTest::addRow("%d", status) << status;
}

void TstNetFetch::everyStatusIsAnAnswer()
{
    QFETCH(int, status);
    FakeHttpServer server;
    server.on(QStringLiteral("/s"), FakeResponse::text("why", "text/plain", status));
    const PatientResponse r = await(fetchPatient(server.url(QStringLiteral("/s"))));
    QCOMPARE(r.status, status);
    QCOMPARE(r.body, QByteArray("why"));
}

// The fetches and the fake server share one thread's event loop, which a QCoreApplication provides
// without a display.
QTEST_GUILESS_MAIN(TstNetFetch)
#include "tst_net_fetch.moc"
