// The ad cache against a fake panel and a fake image host: which images become cached ads,
// reuse and clean-up, one caching run at a time, the weighted choice, the quick look-up at start,
// the reported events, and a television that keeps the cache but never shows an ad.
#include "services/ad_cache.h"
#include "services/panel_service.h"
#include "services/seeded_random.h"
#include "services/store_keys.h"
#include "support/await.h"
#include "support/fake_panel.h"
#include "support/temp_store.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QSignalSpy>
#include <QtTest>

using namespace Qt::StringLiterals;
using test_support::await;
using test_support::FakeGate;
using test_support::FakeHttpServer;
using test_support::FakePanel;
using test_support::FakeResponse;
using test_support::TempStore;
using test_support::TestTls;

namespace {

// Both names serve twice: a test registers an answer under them with onApi and later counts or
// reads the requests that arrived under the same name.
const QString kAdFile = QStringLiteral("ad.php");
const QString kEventFile = QStringLiteral("ad_event.php");
// The PNG signature followed by 200 filler bytes, 208 in total. It is not a picture that could be
// decoded, so the tests that cache it show that images are stored as bytes without being opened.
const QByteArray kPng = QByteArray("\x89PNG\r\n\x1a\n", 8) + QByteArray(200, 'p');

// Wraps a bare array in an object and takes it out again, so the value has the form it has in a
// panel answer. JSON that does not parse comes out as Undefined, which unusableAnswers shows to
// empty the cache; a slip in a test's JSON therefore looks like an answer without ads, not like an
// error.
QJsonValue adsValue(const QByteArray &json)
{
    return QJsonDocument::fromJson(R"({"ads":)" + json + "}").object().value(u"ads"_s);
}

// Keeps the order of the list, so a comparison with the result checks the order of the ads as well
// as which ones there are.
QList<qint64> idsOf(const QList<LaunchAd> &ads)
{
    QList<qint64> out;
    for (const LaunchAd &ad : ads)
        out.append(ad.id);
    return out;
}

} // namespace

// Runs a real AdCache and PanelService against two local servers, one playing the panel and one
// the image host, with a temporary store for the database and the image files. Before each test
// init() builds the set afresh, and cleanup() takes it down with the users before what they point
// to. A test hands a JSON list to cache(), or lets the cache ask the panel itself, and then
// compares three views of the result: the ads read back, the files in the store's directory and
// the requests the servers saw. Requests and timers need the event loop, so tests wait with
// await() or the QTRY macros instead of blocking.
class TstAdCache : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void cachesWhatDownloads();
    void reusesFilesAndRemovesStrays();
    void unusableAnswers();
    void onlyWebImagesAreFetched();
    void oversizedAndCutOffImagesLeaveNoFile_data();
    void oversizedAndCutOffImagesLeaveNoFile();
    void latestListWinsOverARunningOne();
    void weightedPick();
    void quickFetch();
    void quickFetchWaitsAtMostForCaching();
    void eventsAreReported();
    void televisionKeepsTheCacheButShowsNothing();
    void webClicksOnly();

private:
    // Rebuilds the panel client and the cache for a device type. init() calls it for a desktop,
    // and the television test calls it again on the same store and servers.
    void makeService(const QString &deviceType);
    QString image(const QString &path) const { return m_images->url(path).toString(); }
    // `extra` is raw JSON placed straight after the image URL, so it has to start with a comma:
    // R"(,"weight":3)" for ad 2 gives {"id":2,"image_url":"…","weight":3}.
    QString adJson(qint64 id, const QString &path, const char *extra = "") const
    {
        // The URL and `extra` go in through one arg() call, which replaces both markers in a
        // single pass. Chained calls would search the inserted URL for markers too, and a percent
        // escape in it could be taken for one.
        return QStringLiteral(R"({"id":%1,"image_url":"%2"%3})").arg(id).arg(image(path), QLatin1String(extra));
    }
    // Sorted by name and not in the list's order: after caching ads 6 and 1 the result is
    // ad_1.png, ad_6.png. Hidden files are included so that a leftover cannot escape the check by
    // its attribute.
    QStringList adFiles() const
    {
        return QDir(m_store->dir()).entryList({u"ad_*"_s}, QDir::Files | QDir::Hidden, QDir::Name);
    }
    // Returns when the caching run has ended, so the checks after it see the final files and the
    // stored list. Tests that need a run in progress call cacheAds themselves.
    void cache(const QString &json) { await(m_ads->cacheAds(adsValue(json.toUtf8()))); }

    std::unique_ptr<TempStore> m_store;
    std::unique_ptr<FakePanel> m_panel;
    // Separate from the panel's server, so its request count is the number of image downloads and
    // nothing else.
    std::unique_ptr<FakeHttpServer> m_images;
    // The one network object shared by all tests; the services get its address and must not
    // outlive it.
    QNetworkAccessManager m_nam;
    std::unique_ptr<PanelService> m_service;
    std::unique_ptr<AdCache> m_ads;
    // Shared with the callback given to the cache, so the generator lives as long as either of
    // them needs it.
    std::shared_ptr<SeededRandom> m_random;
};

// The paths registered here are the whole image host: any other path, such as /missing.png, is
// answered with 404. The upper-case suffix and the SVG are there for the file names the cache
// derives from them.
void TstAdCache::init()
{
    m_store = std::make_unique<TempStore>();
    m_panel = std::make_unique<FakePanel>();
    m_images = std::make_unique<FakeHttpServer>();
    m_images->on(u"/a.png"_s, FakeResponse::text(kPng, "image/png"));
    m_images->on(u"/b.JPG"_s, FakeResponse::text(kPng, "image/jpeg"));
    m_images->on(u"/c.svg"_s, FakeResponse::text("<svg/>", "image/svg+xml"));
    m_images->on(u"/empty.png"_s, FakeResponse::text({}, "image/png"));
    m_panel->onApi(kEventFile, FakeResponse::json("{}"));
    makeService(DeviceType::desktop);
}

void TstAdCache::makeService(const QString &deviceType)
{
    // The old cache holds a plain pointer to the panel client that is replaced next, so it has to
    // go first.
    m_ads.reset();
    // A quarter of every time-out: the quick look-up gives up after 0.5 s, caching is awaited
    // 0.75 s, an image may take 5 s.
    m_service = std::make_unique<PanelService>(PanelService::Options{
        m_panel->baseUrl(), &m_store->db(), &m_nam, TestTls::clientConfiguration(), 0.25, [deviceType] {
            // The device type reaches the cache through these facts; with DeviceType::tv the cache
            // keeps images but offers no ad.
            return DeviceFacts{u"den-pc"_s, std::nullopt, deviceType};
        }});
    // The client is initialised before a cache is built on it, so no test meets one that is half
    // ready.
    await(m_service->init());
    // A fixed seed gives the same draws in every run, which keeps the share measured in
    // weightedPick from varying between runs.
    m_random = std::make_shared<SeededRandom>(20240501);
    // The callback gets an exclusive upper bound n and returns a number from 0 to n - 1; the cache
    // draws its weighted choice from it.
    m_ads = std::make_unique<AdCache>(AdCache::Options{m_service.get(), &m_store->db(), m_store->dir(),
                                                       [random = m_random](quint64 n) { return random->below(n); }});
}

void TstAdCache::cleanup()
{
    // Users go before what they use: the cache points to the client and the database, and the
    // client to the database, so the store is last.
    m_ads.reset();
    m_service.reset();
    m_images.reset();
    m_panel.reset();
    m_store.reset();
}

void TstAdCache::cachesWhatDownloads()
{
    // Attached before the run, so it also catches a signal sent while images are still loading.
    QSignalSpy version(m_ads.get(), &AdCache::adsVersionChanged);
    // Five ads, one case each: a banner, a 404, an empty body, an upper-case suffix followed by a
    // query, and an SVG.
    cache(u"["_s + adJson(1, u"/a.png"_s, R"(,"placement":"banner")") + u","_s + adJson(2, u"/missing.png"_s) + u","_s +
          adJson(3, u"/empty.png"_s) + u","_s + adJson(4, u"/b.JPG?x=1"_s) + u","_s + adJson(5, u"/c.svg"_s) + u"]"_s);

    // 404 and an empty body drop their ads; the others keep the list's order.
    const QList<LaunchAd> cached = m_ads->cachedAds();
    QCOMPARE(idsOf(cached), (QList<qint64>{1, 4, 5}));
    // The name is ad_ plus the id plus the suffix of the URL's path. The suffix keeps its case and
    // the query is left out, so /b.JPG?x=1 gives ad_4.JPG; the SVG is stored under .img.
    QCOMPARE(adFiles(), (QStringList{u"ad_1.png"_s, u"ad_4.JPG"_s, u"ad_5.img"_s}));
    for (const LaunchAd &ad : cached) {
        // localPath is optional and is dereferenced in the next lines, so its presence is checked
        // first.
        QVERIFY(ad.localPath);
        QCOMPARE(QFileInfo(*ad.localPath).fileName(), ad.fileName());
        QCOMPARE(QFileInfo(*ad.localPath).absolutePath(), QFileInfo(m_store->dir()).absoluteFilePath());
    }
    QFile png(QDir(m_store->dir()).filePath(u"ad_1.png"_s));
    QVERIFY(png.open(QIODevice::ReadOnly));
    QCOMPARE(png.readAll(), kPng);
    // Three images were stored, but the version counts finished runs and not files.
    QCOMPARE(version.count(), 1);
    QCOMPARE(m_ads->adsVersion(), 1);

    // An ad without a placement counts as a launch ad, so 4 and 5 are found here while ad 1
    // appears among the banners.
    QCOMPARE(idsOf(m_ads->readyAds(LaunchAd::placementLaunch())), (QList<qint64>{4, 5}));
    QCOMPARE(idsOf(m_ads->bannerAds()), QList<qint64>{1});

    // A file that disappears takes its ad out of the ready ones at once.
    QVERIFY(QFile::remove(QDir(m_store->dir()).filePath(u"ad_4.JPG"_s)));
    QCOMPARE(idsOf(m_ads->readyAds(LaunchAd::placementLaunch())), QList<qint64>{5});
}

void TstAdCache::reusesFilesAndRemovesStrays()
{
    cache(u"["_s + adJson(1, u"/a.png"_s) + u","_s + adJson(4, u"/b.JPG"_s) + u"]"_s);
    QCOMPARE(m_images->requestCount(), 2);
    // Has the form of a cached image but belongs to no ad in the next list, so the clean-up has to
    // take it.
    QFile stray(QDir(m_store->dir()).filePath(u"ad_77.gif"_s));
    QVERIFY(stray.open(QIODevice::WriteOnly));
    stray.close();
    // Lies in the same directory without the ad_ prefix; the clean-up must leave such files alone.
    QFile other(QDir(m_store->dir()).filePath(u"notes.txt"_s));
    QVERIFY(other.open(QIODevice::WriteOnly));
    other.close();

    // Ad 1 again (no download), ad 4 gone, ad 6 new.
    m_images->clearRequests();
    cache(u"["_s + adJson(6, u"/a.png"_s) + u","_s + adJson(1, u"/a.png"_s) + u"]"_s);
    // The one request is for ad 6. Ad 1 still has its file, and although both ads name the same
    // URL, ad 6 gets a file of its own: reuse goes by ad and not by address.
    QCOMPARE(m_images->requestCount(), 1);
    // The stored order is that of the new list, 6 before 1, regardless of which image was already
    // there.
    QCOMPARE(idsOf(m_ads->cachedAds()), (QList<qint64>{6, 1}));
    QCOMPARE(adFiles(), (QStringList{u"ad_1.png"_s, u"ad_6.png"_s}));
    QVERIFY(QFileInfo::exists(QDir(m_store->dir()).filePath(u"notes.txt"_s)));
    QCOMPARE(m_ads->adsVersion(), 2);
}

void TstAdCache::unusableAnswers()
{
    cache(u"["_s + adJson(1, u"/a.png"_s) + u"]"_s);
    // The stored text itself is kept for comparison, so even a rewrite with the same ads in
    // another form would be noticed.
    const QString before = m_store->db().getString(StoreKeys::launchAds).value_or(QString());

    // An ad without a numeric id: nothing is fetched or written, the previous cache stays.
    m_images->clearRequests();
    const char *noId = R"(,{"image_url":"x"}])";
    // The usable ad 2 stands before the bad entry. No request for its image therefore means that
    // the whole list is checked before the first download starts.
    cache(u"["_s + adJson(2, u"/b.JPG"_s) + QString::fromUtf8(noId));
    QCOMPARE(m_images->requestCount(), 0);
    QCOMPARE(m_store->db().getString(StoreKeys::launchAds).value_or(QString()), before);
    QCOMPARE(adFiles(), QStringList{u"ad_1.png"_s});
    // The version stays at 1: a refused list is not a change, and listeners are not told of one.
    QCOMPARE(m_ads->adsVersion(), 1);

    // A missing value (an answer without "ads") empties the cache and removes every image.
    await(m_ads->cacheAds(QJsonValue(QJsonValue::Undefined)));
    QCOMPARE(m_ads->cachedAds(), QList<LaunchAd>{});
    QCOMPARE(adFiles(), QStringList{});
    // Emptying the cache is a change like any other and moves the version on.
    QCOMPARE(m_ads->adsVersion(), 2);

    // A damaged stored cache reads as none.
    await(m_store->db().setString(StoreKeys::launchAds, u"[{\"id\":"_s));
    QCOMPARE(m_ads->cachedAds(), QList<LaunchAd>{});
}

void TstAdCache::onlyWebImagesAreFetched()
{
    QTemporaryDir elsewhere;
    const QString secret = elsewhere.filePath(u"secret.png"_s);
    QFile file(secret);
    QVERIFY(file.open(QIODevice::WriteOnly));
    // The local file has the same content as a good image, so if it is refused, that is because of
    // its scheme and not its bytes.
    file.write(kPng);
    file.close();

    const char *shape = R"([{"id":1,"image_url":"%1"},{"id":2,"image_url":"qrc:/Zenvio/x.png"},
        {"id":3,"image_url":"ftp://127.0.0.1/a.png"},{"id":4,"image_url":"%2"}])";
    const QString json = QString::fromUtf8(shape).arg(QUrl::fromLocalFile(secret).toString(), image(u"/a.png"_s));
    cache(json);
    // An ad whose address is not a web address is dropped alone and the rest of the list is kept,
    // unlike an entry without an id, which makes the cache refuse the whole list.
    QCOMPARE(idsOf(m_ads->cachedAds()), QList<qint64>{4});
    QCOMPARE(adFiles(), QStringList{u"ad_4.png"_s});
}

void TstAdCache::oversizedAndCutOffImagesLeaveNoFile_data()
{
    QTest::addColumn<QString>("kind");
    QTest::newRow("announced too large") << "announced";
    QTest::newRow("too large without length") << "unannounced";
    QTest::newRow("connection cut mid-body") << "cut";
}

void TstAdCache::oversizedAndCutOffImagesLeaveNoFile()
{
    QFETCH(QString, kind);
    // One byte more than the cap, the smallest body that has to be refused.
    const QByteArray big(AdCache::kMaxImageBytes + 1, 'x');
    if (kind == u"announced"_s) {
        m_images->on(u"/big.png"_s, FakeResponse::text(big, "image/png"));
    } else if (kind == u"unannounced"_s) {
        FakeResponse r = FakeResponse::text(big, "image/png");
        // Without a Content-Length the size cannot be known beforehand; the cache can notice it
        // only by counting the bytes as they come in.
        r.contentLength = false;
        m_images->on(u"/big.png"_s, r);
    } else {
        // 100,000 bytes are announced and the server stops after 40,000, so the connection ends
        // with 60,000 missing.
        FakeResponse r = FakeResponse::text(QByteArray(100'000, 'x'), "image/png");
        r.stallAfter = 40'000;
        m_images->on(u"/big.png"_s, r);
        // The server is stopped 300 ms after the request, time enough for the first part to
        // arrive. The timer is bound to the server, so it is dropped if the server goes first.
        connect(m_images.get(), &FakeHttpServer::requestReceived, this,
                [this] { QTimer::singleShot(300, m_images.get(), [this] { m_images->die(); }); });
    }
    QElapsedTimer timer;
    timer.start();
    cache(u"["_s + adJson(8, u"/big.png"_s) + u"]"_s);
    QCOMPARE(m_ads->cachedAds(), QList<LaunchAd>{});
    // No half image under the ad's name, and no temporary file left behind.
    QCOMPARE(QDir(m_store->dir()).entryList({u"ad_*"_s}, QDir::Files | QDir::Hidden), QStringList{});
    // The run ended normally with an empty list, and that counts as a change too.
    QCOMPARE(m_ads->adsVersion(), 1);
    // An image may take 5 s at this test's time scale, so a run that ends within 4 s was not ended
    // by the time-out.
    QVERIFY2(timer.elapsed() < 4000, "the download is to stop at the cap or the cut, not at the time-out");
}

void TstAdCache::latestListWinsOverARunningOne()
{
    // The first list's image is held back while a newer list arrives; the newer list wins and
    // neither run removes what the other keeps.
    auto gate = std::make_shared<FakeGate>();
    m_images->on(u"/held.png"_s, FakeResponse::text(kPng, "image/png").until(gate));
    bool firstDone = false;
    bool secondDone = false;
    // The lambda captures nothing on purpose: it is a temporary that is gone once the statement
    // ends, while the coroutine goes on. Parameters are copied into the coroutine's frame and stay
    // valid; captures would not.
    auto first = [](AdCache *ads, QJsonValue v, bool *done) -> QCoro::Task<void> {
        co_await ads->cacheAds(v);
        *done = true;
    }(m_ads.get(), adsValue((u"["_s + adJson(1, u"/held.png"_s) + u"]"_s).toUtf8()), &firstDone);
    // Once the held image has been asked for, the first run is certainly under way, and the second
    // list really arrives in the middle of it.
    QTRY_COMPARE(m_images->requestCount(u"/held.png"_s), 1);
    auto second = [](AdCache *ads, QJsonValue v, bool *done) -> QCoro::Task<void> {
        co_await ads->cacheAds(v);
        *done = true;
    }(m_ads.get(), adsValue((u"["_s + adJson(2, u"/a.png"_s) + u"]"_s).toUtf8()), &secondDone);
    // The second waits for the first: nothing of it has started yet.
    QTest::qWait(200);
    QCOMPARE(m_images->requestCount(u"/a.png"_s), 0);
    gate->open();
    // Both calls have to finish, also the one whose list was overtaken; whoever awaits it would
    // otherwise hang.
    QTRY_VERIFY(firstDone && secondDone);
    // Neither the ad nor the file of the first list is left, although its image was delivered in
    // full once the gate opened.
    QCOMPARE(idsOf(m_ads->cachedAds()), QList<qint64>{2});
    QCOMPARE(adFiles(), QStringList{u"ad_2.png"_s});
    // Only the run that wrote counts.
    QCOMPARE(m_ads->adsVersion(), 1);

    // Three lists at once: only the last is processed after the running one.
    m_images->clearRequests();
    auto gate2 = std::make_shared<FakeGate>();
    // The first gate is open by now, so the path gets a new one to hold the next run back.
    m_images->on(u"/held.png"_s, FakeResponse::text(kPng, "image/png").until(gate2));
    int done = 0;
    auto run = [](AdCache *ads, QJsonValue v, int *count) -> QCoro::Task<void> {
        co_await ads->cacheAds(v);
        ++*count;
    };
    auto r1 = run(m_ads.get(), adsValue((u"["_s + adJson(3, u"/held.png"_s) + u"]"_s).toUtf8()), &done);
    QTRY_COMPARE(m_images->requestCount(u"/held.png"_s), 1);
    // This list is replaced by the next before its turn comes, so its image, /b.JPG, is never
    // requested.
    auto r2 = run(m_ads.get(), adsValue((u"["_s + adJson(4, u"/b.JPG"_s) + u"]"_s).toUtf8()), &done);
    auto r3 = run(m_ads.get(), adsValue((u"["_s + adJson(5, u"/a.png"_s) + u"]"_s).toUtf8()), &done);
    gate2->open();
    // Three finished calls for two processed lists: the skipped call completes as well.
    QTRY_COMPARE(done, 3);
    QCOMPARE(m_images->requestCount(u"/b.JPG"_s), 0);
    QCOMPARE(idsOf(m_ads->cachedAds()), QList<qint64>{5});
    QCOMPARE(adFiles(), QStringList{u"ad_5.png"_s});
}

void TstAdCache::weightedPick()
{
    // With nothing cached there is no ad to choose, and the answer is empty.
    QVERIFY(!m_ads->launchAdFor());
    cache(u"["_s + adJson(1, u"/a.png"_s, R"(,"weight":1)") + u","_s + adJson(2, u"/a.png"_s, R"(,"weight":3)") +
          u","_s + adJson(3, u"/a.png"_s, R"(,"weight":9,"placement":"banner")") + u"]"_s);

    // The draw walks the ads in order: 0 picks the first, 1..3 the second.
    QList<quint64> draws{0, 1, 2, 3};
    // A second cache over the same database and directory finds the ads the first one stored; the
    // draws, however, come from the list above, one for each pick.
    AdCache scripted(AdCache::Options{m_service.get(), &m_store->db(), m_store->dir(), [&draws](quint64 n) {
                                          // QCOMPARE contains a plain return, which does not
                                          // compile in a lambda that returns a number, so it sits
                                          // in a small one without a result. The bound is 1 + 3 =
                                          // 4: the banner's weight of 9 does not count.
                                          [&] { QCOMPARE(n, quint64(4)); }();
                                          return draws.takeFirst();
                                      }});
    QList<qint64> picks;
    for (int i = 0; i < 4; ++i)
        picks.append(scripted.launchAdFor()->id);
    QCOMPARE(picks, (QList<qint64>{1, 2, 2, 2}));

    // With a seeded generator the shares come out near 1:3 (and the banner is never chosen).
    int first = 0;
    // With 4000 draws the share of ad 1 scatters by about 0.007 around 0.25, so the limits 0.22
    // and 0.28 lie more than four times that away.
    constexpr int kDraws = 4000;
    for (int i = 0; i < kDraws; ++i) {
        const std::optional<LaunchAd> ad = m_ads->launchAdFor();
        QVERIFY(ad && ad->id != 3);
        first += ad->id == 1 ? 1 : 0;
    }
    const double share = double(first) / kDraws;
    QVERIFY2(share > 0.22 && share < 0.28, qPrintable(QString::number(share)));
}

void TstAdCache::quickFetch()
{
    // Ties playlist p1 to the provider code GOLD, which the request further down has to carry as
    // its pool.
    await(m_service->bindPlaylist(u"p1"_s, u"GOLD"_s));
    m_panel->onApi(kAdFile, FakeResponse::json((u"{\"ads\":["_s + adJson(7, u"/a.png"_s) + u"]}"_s).toUtf8()));

    const std::optional<LaunchAd> ad = await(m_ads->fetchLaunchAdQuick(u"p1"_s));
    QVERIFY(ad);
    QCOMPARE(ad->id, qint64(7));
    // The quick look-up gives an ad whose image is already on disk, so it can be shown without
    // another download.
    QVERIFY(ad->localPath && QFileInfo::exists(*ad->localPath));
    const auto request = m_panel->apiRequests(kAdFile).first();
    QCOMPARE(request.method, QByteArray("GET"));
    QCOMPARE(request.queryValue(u"type"_s), u"desktop"_s);
    QCOMPARE(request.queryValue(u"pool"_s), u"GOLD"_s);

    // A playlist without a pool sends no pool; a failing or silent panel gives none.
    m_panel->clearRequests();
    m_panel->onApi(kAdFile, FakeResponse::json("{}", 500));
    // p2 was never bound to a provider code, and the panel answers 500: one call covers both the
    // missing pool and the failure.
    QVERIFY(!await(m_ads->fetchLaunchAdQuick(u"p2"_s)));
    QVERIFY(!m_panel->apiRequests(kAdFile).first().hasQuery(u"pool"_s));
    m_panel->onApi(kAdFile, FakeResponse::stalled());
    QElapsedTimer timer;
    timer.start();
    QVERIFY(!await(m_ads->fetchLaunchAdQuick(std::nullopt)));
    // At this time scale the look-up gives up after 0.5 s; 2 s leaves room for a busy machine and
    // still rules out a long wait.
    QVERIFY(timer.elapsed() < 2000);

    // The launch ad is offered once per process.
    QVERIFY(m_ads->takeLaunchAdTurn());
    QVERIFY(!m_ads->takeLaunchAdTurn());
    QVERIFY(!await(m_ads->takeLaunchAd(std::nullopt)));
}

void TstAdCache::quickFetchWaitsAtMostForCaching()
{
    // The image takes longer than the wait: no ad now, but the run goes on for the next start.
    m_images->on(u"/slow.png"_s, FakeResponse::text(kPng, "image/png").after(std::chrono::milliseconds(1500)));
    m_panel->onApi(kAdFile, FakeResponse::json((u"{\"ads\":["_s + adJson(9, u"/slow.png"_s) + u"]}"_s).toUtf8()));
    QElapsedTimer timer;
    timer.start();
    QVERIFY(!await(m_ads->fetchLaunchAdQuick(std::nullopt)));
    // The limit lies below the 1.5 s the image needs, so a call that waited for the image would
    // fail here.
    QVERIFY2(timer.elapsed() < 1400, qPrintable(QString::number(timer.elapsed())));
    // Polling keeps the event loop going, and with it the run the quick call left behind.
    QTRY_COMPARE(idsOf(m_ads->cachedAds()), QList<qint64>{9});
    QCOMPARE(m_ads->launchAdFor()->id, qint64(9));
}

void TstAdCache::eventsAreReported()
{
    await(m_ads->adEvent(12, u"impression"_s));
    // Unlike adEvent this gives nothing to wait for, so the arrival of the second request is
    // polled below.
    m_ads->reportEvent(13, u"click"_s);
    QTRY_COMPARE(m_panel->apiCount(kEventFile), 2);
    const auto requests = m_panel->apiRequests(kEventFile);
    const QJsonObject first = QJsonDocument::fromJson(requests[0].body).object();
    QCOMPARE(first, (QJsonObject{{u"ad_id"_s, 12}, {u"event"_s, u"impression"_s}}));
    QVERIFY(first.value(u"ad_id"_s).isDouble());
    QCOMPARE(QJsonDocument::fromJson(requests[1].body).object().value(u"event"_s).toString(), u"click"_s);

    // Failures are swallowed.
    m_panel->onApi(kEventFile, FakeResponse::dropped());
    // The test goes on only if the dropped connection does not come back as an exception.
    await(m_ads->adEvent(14, u"click"_s));

    // A banner id counts one impression per process, however often it shows.
    m_panel->onApi(kEventFile, FakeResponse::json("{}"));
    m_panel->clearRequests();
    QVERIFY(m_ads->countBannerImpression(20));
    // The return value tells whether the impression was new; a repeated id gives false and sends
    // nothing.
    QVERIFY(!m_ads->countBannerImpression(20));
    QVERIFY(m_ads->countBannerImpression(21));
    QTRY_COMPARE(m_panel->apiCount(kEventFile), 2);
    // Two requests have arrived; the extra 100 ms would let a wrongly sent third one show up
    // before the count is taken again.
    QTest::qWait(100);
    QCOMPARE(m_panel->apiCount(kEventFile), 2);
}

void TstAdCache::televisionKeepsTheCacheButShowsNothing()
{
    // Replaces the desktop services made by init(); the store and both servers stay.
    makeService(DeviceType::tv);
    QVERIFY(!m_ads->adsAllowed());
    cache(u"["_s + adJson(1, u"/a.png"_s) + u","_s + adJson(2, u"/a.png"_s, R"(,"placement":"banner")") + u"]"_s);
    QCOMPARE(idsOf(m_ads->cachedAds()), (QList<qint64>{1, 2}));
    // Both images are on disk, so the empty answers below come from the device type and not from a
    // missing file.
    QCOMPARE(adFiles().size(), 2);
    QCOMPARE(m_ads->readyAds(LaunchAd::placementLaunch()), QList<LaunchAd>{});
    QCOMPARE(m_ads->bannerAds(), QList<LaunchAd>{});
    QVERIFY(m_ads->bannerList().isEmpty());
    QVERIFY(!m_ads->launchAdFor());

    m_panel->onApi(kAdFile, FakeResponse::json((u"{\"ads\":["_s + adJson(3, u"/a.png"_s) + u"]}"_s).toUtf8()));
    QVERIFY(!await(m_ads->takeLaunchAd(std::nullopt)));
    // The panel had an ad ready, yet no request reached it: a television is turned away before the
    // network is used.
    QCOMPARE(m_panel->apiCount(kAdFile), 0);
}

void TstAdCache::webClicksOnly()
{
    QSignalSpy opened(m_ads.get(), &AdCache::openRequested);
    // A script, a local file and an empty address are refused in turn; the result tells the caller
    // whether the link was opened.
    QVERIFY(!m_ads->openClick(1, u"javascript:alert(1)"_s));
    QVERIFY(!m_ads->openClick(1, QUrl::fromLocalFile(u"/etc/hosts"_s).toString()));
    QVERIFY(!m_ads->openClick(1, u""_s));
    QVERIFY(m_ads->openClick(1, u"https://shop.example.com/deal?x=1"_s));
    QCOMPARE(opened.count(), 1);
    QCOMPARE(opened.first().first().toString(), u"https://shop.example.com/deal?x=1"_s);
    // Only the opened one is reported.
    QTRY_COMPARE(m_panel->apiCount(kEventFile), 1);
}

// Runs with a QCoreApplication, which is enough for sockets and timers and needs no display. The
// moc file is included because the Q_OBJECT class is declared in a .cpp.
QTEST_GUILESS_MAIN(TstAdCache)

#include "tst_ad_cache.moc"
