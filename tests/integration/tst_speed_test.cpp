// The speed test against the demo provider's panel: latency, the two-connection download,
// the provider's latency, the verdicts and the page's run.
#include "demo_panel.h"
#include "screens/settings/speed_test_screen_state.h"
#include "services/speed_test.h"
#include "support/await.h"
#include "support/channel_fixtures.h"
#include "support/fake_http_server.h"

#include <QElapsedTimer>
#include <QSignalSpy>
#include <QUrlQuery>
#include <QtTest>

#include <memory>

using namespace Qt::StringLiterals;
using test_support::await;
using test_support::FakeHttpServer;
using test_support::FakeRequest;
using test_support::FakeResponse;

namespace {

// Checks the speed test twice over: first its separate steps, awaited one by one, then the page
// state that runs them in sequence. Requests go over plain HTTP to a local fake server, where a
// stubbed path takes the place of the demo panel's answer and the server's request log shows what
// was really asked. Pacing switches make the transfer rate predictable, so measured speeds can be
// compared with calculated ones. The pure functions for targets, verdicts and the gauge are
// checked from data tables without a network.
const QString kPayloadPath = u"/zenviopanel/api/speedtest.php"_s;

// The demo panel on a plain-HTTP test server; `extra` query items are added to every payload
// request (the demo's pacing and cut-off switches).
struct DemoServer
{
    // The panel's configuration needs the server's origin, so `server` must stay declared before
    // `panel`: members are initialised in declaration order, whatever this list says.
    DemoServer()
        : panel(demo::DemoPanel::Config{server.origin(), {}, u"DEMO"_s, u"demo"_s, u"demo"_s, nullptr, {}, 0})
    {
        // The handler captures `this` and reads `extra` at each request, so a test can set the
        // switches after construction. The object must stay where it was built, as a moved or
        // copied one would leave the handler pointing at the old address.
        server.setFallback([this](const FakeRequest &request) {
            // Trace requests and other paths pass through unchanged, so pacing the download does
            // not slow the latency measurement.
            if (request.path == kPayloadPath && request.method == "GET" && !extra.isEmpty()) {
                FakeRequest paced = request;
                paced.query.append(extra);
                return panel.answer(paced);
            }
            return panel.answer(request);
        });
    }

    // Endpoint and panel origin both point at the same local server. A `timeScale` below 1
    // shortens the time limits: at 0.1 the 10 s download limit becomes one second.
    SpeedTest::Config config(double timeScale = 1.0)
    {
        SpeedTest::Config c;
        c.endpoint = server.url(kPayloadPath);
        c.panelOrigin = QUrl(server.origin());
        c.timeScale = timeScale;
        return c;
    }

    FakeHttpServer server;
    demo::DemoPanel panel;
    QList<QPair<QString, QString>> extra;
};

} // namespace

class TstSpeedTest : public QObject
{
    Q_OBJECT

private slots:
    void payloadUrlCarriesBytesAndTime()
    {
        // The clock gives milliseconds, so this is scaled to microseconds. A `t` in milliseconds
        // would be about a thousand times smaller and fail the check below.
        const qint64 before = QDateTime::currentMSecsSinceEpoch() * 1000;
        const QUrl url = SpeedTest::payloadUrl(QUrl(u"https://panel.test/zenviopanel/api/speedtest.php"_s), 26214400);
        const QUrlQuery query(url);
        QCOMPARE(url.path(), u"/zenviopanel/api/speedtest.php"_s);
        QCOMPARE(query.queryItemValue(u"bytes"_s), u"26214400"_s);
        QVERIFY(query.queryItemValue(u"t"_s).toLongLong() >= before);
    }

    // Five requests to the trace path; the first is not counted.
    void pingUsesTheTracePath()
    {
        DemoServer demo;
        const auto ms = await(SpeedTest::ping(demo.config()));
        QVERIFY(ms.has_value());
        QVERIFY(*ms >= 0);
        // The uncounted first request is still sent, so the server sees it among the five.
        QCOMPARE(demo.server.requestCount(u"/cdn-cgi/trace"_s), 5);
        QCOMPARE(demo.server.requestCount(kPayloadPath), 0);
    }

    // Without a trace path the empty payload is timed instead.
    void pingFallsBackToThePayload()
    {
        DemoServer demo;
        // A stub set with `on()` wins over the fallback, so the panel never sees this path.
        demo.server.on(u"/cdn-cgi/trace"_s, FakeResponse::withStatus(404));
        const auto ms = await(SpeedTest::ping(demo.config()));
        QVERIFY(ms.has_value());
        QCOMPARE(demo.server.requestCount(kPayloadPath), 5);
        // Asking for zero bytes keeps the transfer time of a body out of the latency.
        QCOMPARE(demo.server.requestsTo(kPayloadPath).first().queryValue(u"bytes"_s), u"0"_s);
    }

    // With both the trace path and its fallback failing, the result is empty rather than a zero
    // that could pass for a very fast connection.
    void pingFailsWhenNeitherAnswers()
    {
        DemoServer demo;
        demo.server.on(u"/cdn-cgi/trace"_s, FakeResponse::withStatus(500));
        demo.server.on(kPayloadPath, FakeResponse::withStatus(503));
        QCOMPARE(await(SpeedTest::ping(demo.config())), std::nullopt);
    }

    // Both connections paced at 400 KiB/s: the measured rate is the pace of the two together.
    void downloadMeasuresWhatTheServerSent()
    {
        DemoServer demo;
        demo.extra = {{u"kbps"_s, u"400"_s}};
        SpeedTest::Config config = demo.config();
        config.downloadBytes = 1200 * 1024; // three seconds per connection
        QList<QPair<double, double>> progress;
        const auto mbps = await(SpeedTest::download(config, [&](double rate, double fraction) {
            progress.append({rate, fraction});
        }));
        QVERIFY(mbps.has_value());
        // 2 × 400 × 1024 × 8 / 1,000,000 gives 6.55 Mbps, so with the 10% margin about 5.9 to 7.2
        // passes. Counting only one connection would give 3.28 and fail.
        const double sent = 2 * 400.0 * 1024 * 8 / 1e6; // Mbps
        QVERIFY2(std::abs(*mbps - sent) <= 0.1 * sent, qPrintable(u"%1 vs %2"_s.arg(*mbps).arg(sent)));
        // Two connections of their own, each asked for the whole payload.
        const auto requests = demo.server.requestsTo(kPayloadPath);
        QCOMPARE(requests.size(), 2);
        for (const FakeRequest &r : requests)
            QCOMPARE(r.queryValue(u"bytes"_s), QString::number(1200 * 1024));
        QVERIFY(!progress.isEmpty());
        // The callback must never report a zero rate or a fraction outside (0, 1], not even on its
        // first call.
        for (const auto &[rate, fraction] : std::as_const(progress)) {
            QVERIFY(rate > 0);
            QVERIFY(fraction > 0 && fraction <= 1);
        }
    }

    // The connections close after part of the body: the bytes that came still give a rate.
    void droppedConnectionStillGivesARate()
    {
        DemoServer demo;
        // At 400 KiB/s the cut comes after about 0.75 s on each connection.
        demo.extra = {{u"kbps"_s, u"400"_s}, {u"cut"_s, QString::number(300 * 1024)}};
        SpeedTest::Config config = demo.config();
        // 4 MiB at this pace would need 10.24 s, so neither a complete body nor the time limit can
        // explain an end before 9 s.
        config.downloadBytes = 4 * 1024 * 1024;
        QElapsedTimer clock;
        clock.start();
        const auto mbps = await(SpeedTest::download(config, {}));
        QVERIFY(mbps.has_value());
        QVERIFY(*mbps > 0);
        // Well before the 10 s limit: the drop ended the measurement.
        QVERIFY(clock.elapsed() < 9000);
    }

    // A body that never ends stops at the limit (here shortened to a tenth) with a rate.
    void limitEndsAnEndlessDownload()
    {
        DemoServer demo;
        demo.extra = {{u"kbps"_s, u"200"_s}};
        const auto mbps = await(SpeedTest::download(demo.config(0.1), {}));
        QVERIFY(mbps.has_value());
        QVERIFY(*mbps > 0);
    }

    void downloadFailures_data()
    {
        QTest::addColumn<int>("status");
        QTest::newRow("status 404") << 404;
        QTest::newRow("status 500") << 500;
        QTest::newRow("no answer") << 0;
    }

    void downloadFailures()
    {
        QFETCH(int, status);
        DemoServer demo;
        // Status 0 is this table's mark for a server that accepts the request but does not answer;
        // it is not sent as a status. The 0.05 scale cuts the wait for that row to about half a
        // second.
        demo.server.on(kPayloadPath, status == 0 ? FakeResponse::stalled() : FakeResponse::withStatus(status));
        QCOMPARE(await(SpeedTest::download(demo.config(0.05), {})), std::nullopt);
    }

    // An M3U playlist is reduced to scheme, host and port, dropping path and query. An Xtream one
    // keeps its login, because its target is the player API.
    void providerTargets_data()
    {
        QTest::addColumn<Playlist>("playlist");
        QTest::addColumn<QString>("target"); // "" = none
        Playlist m3u = test_support::m3uPlaylist(u"1"_s, u"M"_s, QUrl(u"http://host.test:8080/get.php?u=1"_s));
        QTest::newRow("m3u") << m3u << u"http://host.test:8080/"_s;
        Playlist m3uNoPort = test_support::m3uPlaylist(u"2"_s, u"M"_s, QUrl(u"https://lists.test/a/b.m3u"_s));
        QTest::newRow("m3u without port") << m3uNoPort << u"https://lists.test/"_s;
        Playlist noUrl = m3u;
        noUrl.m3uUrl = QString();
        QTest::newRow("m3u without address") << noUrl << QString();
        Playlist file = m3u;
        // A local path has no server to time, so it gives no target, just like an empty address.
        file.m3uUrl = u"/home/user/list.m3u"_s;
        QTest::newRow("local file") << file << QString();
        Playlist xtream;
        xtream.id = u"3"_s;
        xtream.type = PlaylistType::xtream;
        xtream.xtreamHost = u"http://old.test:8000"_s;
        xtream.xtreamUsername = u"ali"_s;
        xtream.xtreamPassword = u"p+w"_s;
        // The plus sign must arrive as %2B, since a bare + in a query can be read as a space and
        // would change the password.
        QTest::newRow("xtream, moved host")
            << xtream << u"http://new.test:8000/player_api.php?username=ali&password=p%2Bw"_s;
    }

    void providerTargets()
    {
        QFETCH(Playlist, playlist);
        QFETCH(QString, target);
        // Stands in for host resolution. Only the Xtream row contains the old host, so that row
        // alone shows that the resolver is applied.
        const auto resolve = [](const QString &url) { return QString(url).replace(u"old.test"_s, u"new.test"_s); };
        const auto got = SpeedTest::providerTarget(playlist, resolve);
        if (target.isEmpty()) {
            QCOMPARE(got, std::nullopt);
            return;
        }
        QVERIFY(got.has_value());
        // Compared fully encoded, because the default text form could hide a difference in
        // escaping.
        QCOMPARE(got->toString(QUrl::FullyEncoded), target);
    }

    // Three requests at the server's root; the answer's status does not matter.
    void providerLatencyOfAnM3uPlaylist()
    {
        FakeHttpServer provider;
        provider.on(u"/"_s, FakeResponse::withStatus(403));
        // The playlist's own address is /get.php, which lets the counts below prove that only the
        // root is requested and the list is not downloaded.
        const Playlist p = test_support::m3uPlaylist(u"1"_s, u"M"_s, provider.url(u"/get.php"_s));
        const auto ms = await(SpeedTest::providerLatency(SpeedTest::Config{}, p));
        QVERIFY(ms.has_value());
        QCOMPARE(provider.requestCount(u"/"_s), 3);
        QCOMPARE(provider.requestCount(u"/get.php"_s), 0);
        QCOMPARE(await(SpeedTest::providerLatency(SpeedTest::Config{}, std::nullopt)), std::nullopt);
    }

    // Each threshold belongs to the better verdict: 25 is enough for 4K, 24.99 is not. The rows
    // sit on both sides of 25, 10 and 5 to catch a changed comparison.
    void verdicts_data()
    {
        QTest::addColumn<double>("mbps");
        QTest::addColumn<QString>("verdict");
        QTest::newRow("25") << 25.0 << u"4K için uygun"_s;
        QTest::newRow("24.99") << 24.99 << u"Full HD için uygun"_s;
        QTest::newRow("10") << 10.0 << u"Full HD için uygun"_s;
        QTest::newRow("9.99") << 9.99 << u"HD için uygun"_s;
        QTest::newRow("5") << 5.0 << u"HD için uygun"_s;
        QTest::newRow("4.99") << 4.99 << u"Bağlantı yavaş, görüntü takılabilir"_s;
        QTest::newRow("0") << 0.0 << u"Bağlantı yavaş, görüntü takılabilir"_s;
    }

    void verdicts()
    {
        QFETCH(double, mbps);
        QFETCH(QString, verdict);
        QCOMPARE(SpeedTest::verdictKey(mbps), verdict);
    }

    // The fraction is log(1 + mbps) / log(501), held between 0 and 1, so 10.4 Mbps already fills
    // about 0.39 of the gauge. The text is not clamped: 900 still reads "900" on a full gauge.
    void gauge_data()
    {
        QTest::addColumn<double>("mbps");
        QTest::addColumn<QString>("text");
        QTest::addColumn<double>("fraction");
        QTest::newRow("0") << 0.0 << u"0.0"_s << 0.0;
        // The number of decimals is chosen before rounding: 9.96 is below 10, keeps one decimal
        // and therefore reads "10.0", while 10.4 reads "10".
        QTest::newRow("9.96") << 9.96 << u"10.0"_s << std::log(10.96) / std::log(501.0);
        QTest::newRow("10.4") << 10.4 << u"10"_s << std::log(11.4) / std::log(501.0);
        QTest::newRow("500") << 500.0 << u"500"_s << 1.0;
        QTest::newRow("beyond") << 900.0 << u"900"_s << 1.0;
        QTest::newRow("negative") << -3.0 << u"-3.0"_s << 0.0;
    }

    void gauge()
    {
        QFETCH(double, mbps);
        QFETCH(QString, text);
        QFETCH(double, fraction);
        QCOMPARE(SpeedTest::gaugeText(mbps), text);
        // An absolute tolerance, which also suits the rows that expect exactly 0.
        QVERIFY(std::abs(SpeedTest::gaugeFraction(mbps) - fraction) < 1e-9);
    }

    // A whole run on the page: phases in order, the tiles, the verdict and one report; with no
    // active playlist the provider tile stays empty and the run still ends.
    void pageRun()
    {
        DemoServer demo;
        demo.extra = {{u"kbps"_s, u"400"_s}};
        SpeedTestScreenState page;
        QList<QPair<int, double>> reports;
        SpeedTest::Config config = demo.config();
        // About one second of download per connection at the pace set above.
        config.downloadBytes = 400 * 1024;
        page.setServices({config, [] { return std::optional<Playlist>(); },
                          [&](int ping, double down) -> QCoro::Task<void> {
                              reports.append({ping, down});
                              co_return;
                          }});
        QList<int> phases;
        // Connected before `start()` so that the first phase is not missed. The signal also fires
        // within a phase, so repeats are folded, but a return to an earlier phase would still show
        // up in the list.
        connect(&page, &SpeedTestScreenState::changed, &page, [&] {
            if (phases.isEmpty() || phases.last() != page.phase())
                phases.append(page.phase());
        });
        QCOMPARE(page.statusText(), u"Bağlantı hızını ölç"_s);
        page.start();
        QTRY_COMPARE_WITH_TIMEOUT(page.phase(), int(SpeedTestScreenState::Done), 20000);
        QCOMPARE(phases, (QList<int>{SpeedTestScreenState::Ping, SpeedTestScreenState::Download,
                                     SpeedTestScreenState::Provider, SpeedTestScreenState::Done}));
        QVERIFY(page.pingMs().has_value());
        QCOMPARE(page.providerText(), u"—"_s);
        QVERIFY(page.downloadText().endsWith(u" Mbps"_s));
        QCOMPARE(page.statusText(), SpeedTest::verdictKey(*page.downloadMbps()));
        // Waited for separately, so the report may arrive after the page has already reached Done.
        QTRY_COMPARE_WITH_TIMEOUT(reports.size(), 1, 20000);
        QCOMPARE(reports.first().first, *page.pingMs());
        QCOMPARE(reports.first().second, *page.downloadMbps());
    }

    // Only the payload path is broken, so the latency step can still succeed. The run must
    // nevertheless end in Failed, with no speed shown and no report sent.
    void pageRunFailsWithoutDownload()
    {
        DemoServer demo;
        demo.server.on(kPayloadPath, FakeResponse::withStatus(500));
        SpeedTestScreenState page;
        int reports = 0;
        page.setServices({demo.config(0.05), {}, [&](int, double) -> QCoro::Task<void> {
                              ++reports;
                              co_return;
                          }});
        page.start();
        QTRY_COMPARE_WITH_TIMEOUT(page.phase(), int(SpeedTestScreenState::Failed), 20000);
        QCOMPARE(page.statusText(), u"Test tamamlanamadı. İnternet bağlantını kontrol et."_s);
        QCOMPARE(page.downloadText(), u"—"_s);
        QCOMPARE(reports, 0);
    }

    // The page closes during the download: that run reports nothing. A second page's complete
    // run on the same server afterwards gives the one report.
    void closingMidRunReportsNothing()
    {
        DemoServer demo;
        demo.extra = {{u"kbps"_s, u"400"_s}};
        SpeedTest::Config config = demo.config();
        config.downloadBytes = 600 * 1024;
        QList<QString> reports;
        // Builds one reporter per page. `who` is copied into each, while `reports` is shared by
        // reference and is declared before the pages so that it outlives them.
        auto reporter = [&](QString who) {
            return [&reports, who](int, double) -> QCoro::Task<void> {
                reports.append(who);
                co_return;
            };
        };
        auto first = std::make_unique<SpeedTestScreenState>();
        first->setServices({config, {}, reporter(u"first"_s)});
        first->start();
        QTRY_COMPARE_WITH_TIMEOUT(first->phase(), int(SpeedTestScreenState::Download), 20000);
        // The phase alone could mean that the download has only been requested; progress above
        // zero shows that data is flowing when the page is destroyed.
        QTRY_VERIFY_WITH_TIMEOUT(first->progress() > 0, 20000);
        first.reset();

        SpeedTestScreenState second;
        second.setServices({config, {}, reporter(u"second"_s)});
        second.start();
        QTRY_COMPARE_WITH_TIMEOUT(second.phase(), int(SpeedTestScreenState::Done), 20000);
        // Comparing the whole list also catches a late report from the closed page, which has had
        // the length of the second run to arrive.
        QTRY_COMPARE_WITH_TIMEOUT(reports, QList<QString>{u"second"_s}, 20000);
    }
};

// No window is needed, but the network calls, timers and coroutines need the event loop of the
// core application this creates.
QTEST_GUILESS_MAIN(TstSpeedTest)
#include "tst_speed_test.moc"
