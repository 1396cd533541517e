// The demo panel's ad answers end to end: the player's ad cache against the demo's sets of
// awkward images, and the events the demo counts.
#include "demo_panel.h"
#include "services/ad_cache.h"
#include "services/panel_service.h"
#include "support/await.h"
#include "support/temp_store.h"

#include <QDir>
#include <QJsonArray>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QtTest>

using namespace Qt::StringLiterals;
using test_support::await;
using test_support::FakeHttpServer;
using test_support::FakeRequest;
using test_support::TempStore;

class TstDemoAds : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void oddSetKeepsOnlyWhatAPlayerCanShow();
    void missingAdsEmptyTheCache();
    void eventsAreCounted();

private:
    // Builds the panel client first and the cache on top of it, with the server and the store made
    // by init().
    void makeCache(const QString &deviceType);
    QStringList adFiles() const
    {
        return QDir(m_store->dir()).entryList({u"ad_*"_s}, QDir::Files | QDir::Hidden, QDir::Name);
    }
    QCoro::Task<void> cacheFromAdPhp();

    std::unique_ptr<FakeHttpServer> m_server;
    std::unique_ptr<demo::DemoPanel> m_demo;
    std::unique_ptr<TempStore> m_store;
    QNetworkAccessManager m_nam;
    std::unique_ptr<PanelService> m_panel;
    std::unique_ptr<AdCache> m_ads;
};

void TstDemoAds::init()
{
    // The server comes first because the demo panel's configuration needs its origin.
    m_server = std::make_unique<FakeHttpServer>();
    demo::DemoPanel::Config config;
    config.origin = m_server->origin();
    m_demo = std::make_unique<demo::DemoPanel>(config);
    // m_demo is looked up when a request arrives, so the demo has to exist for as long as the
    // server is answering.
    m_server->setFallback([this](const FakeRequest &r) { return m_demo->answer(r); });
    m_store = std::make_unique<TempStore>();
    makeCache(u"desktop"_s);
}

void TstDemoAds::makeCache(const QString &deviceType)
{
    // The cache points to the client replaced below, so it is dropped before it.
    m_ads.reset();
    // A quarter of every time-out: the demo's slow image (6 s) outlasts the 5 s left to it.
    m_panel = std::make_unique<PanelService>(PanelService::Options{
        m_server->origin(), &m_store->db(), &m_nam, QSslConfiguration::defaultConfiguration(), 0.25, [deviceType] {
            return DeviceFacts{u"demo-pc"_s, std::nullopt, deviceType};
        }});
    await(m_panel->init());
    m_ads = std::make_unique<AdCache>(AdCache::Options{m_panel.get(), &m_store->db(), m_store->dir(), {}});
}

void TstDemoAds::cleanup()
{
    // Torn down from the user to the used: cache, client, store, demo, and the server at the end.
    m_ads.reset();
    m_panel.reset();
    m_store.reset();
    m_demo.reset();
    m_server.reset();
}

QCoro::Task<void> TstDemoAds::cacheFromAdPhp()
{
    const auto answer = co_await m_panel->api().get(u"ad.php"_s, {{u"type"_s, u"desktop"_s}}, std::chrono::seconds(8));
    // Stays Undefined if the call fails or the status is not 200, so the cache is handed the same
    // value as for an answer without "ads" and empties itself.
    QJsonValue ads(QJsonValue::Undefined);
    if (answer && answer->status == 200)
        ads = answer->json().object().value(u"ads"_s);
    co_await m_ads->cacheAds(ads);
}

void TstDemoAds::oddSetKeepsOnlyWhatAPlayerCanShow()
{
    // setFeed returns an error text; an empty one means that the switch was accepted.
    QCOMPARE(m_demo->setFeed({{u"ads"_s, u"odd"_s}}), QString());
    await(cacheFromAdPhp());
    // 13 is a 404, 14 an empty body, 15 too slow, 16 larger than the cap.
    QList<qint64> ids;
    for (const LaunchAd &ad : m_ads->cachedAds())
        ids.append(ad.id);
    QCOMPARE(ids, (QList<qint64>{11, 12}));
    // One name keeps its upper-case suffix and the other falls back to .img, the same rule as with
    // the fake image host.
    QCOMPARE(adFiles(), (QStringList{u"ad_11.JPG"_s, u"ad_12.img"_s}));
    QCOMPARE(m_ads->launchAdFor()->id, qint64(11));

    // An unknown set is refused with a text.
    QVERIFY(!m_demo->setFeed({{u"ads"_s, u"plenty"_s}}).isEmpty());
}

void TstDemoAds::missingAdsEmptyTheCache()
{
    await(cacheFromAdPhp());
    // The default set leaves three files, so the empty directory further down is the work of the
    // second run.
    QCOMPARE(adFiles().size(), 3);
    QCOMPARE(m_demo->setFeed({{u"ads"_s, u"missing"_s}}), QString());
    await(cacheFromAdPhp());
    QCOMPARE(m_ads->cachedAds(), QList<LaunchAd>{});
    QCOMPARE(adFiles(), QStringList{});
}

void TstDemoAds::eventsAreCounted()
{
    await(m_ads->adEvent(2, u"impression"_s));
    await(m_ads->adEvent(2, u"impression"_s));
    await(m_ads->adEvent(1, u"click"_s));
    // The demo counts under "id:event": two impressions of ad 2 give "2:impression" the value 2.
    const QJsonObject events = m_demo->feedState().value(u"ad_events"_s).toObject();
    QCOMPARE(events, (QJsonObject{{u"2:impression"_s, 2}, {u"1:click"_s, 1}}));
}

QTEST_GUILESS_MAIN(TstDemoAds)

#include "tst_demo_ads.moc"
