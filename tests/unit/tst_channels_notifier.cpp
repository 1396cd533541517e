/*
 * Runs whole playlist loads against a temporary store and a local HTTP server, then checks which
 * channels are published, what is cached and which outcome the caller receives. A typical test
 * seeds the cache, builds a playlist that points at the server, waits for the load and reads the
 * notifier's state. A settable clock ages the cache, and a gate holds a response back so that
 * overlapping loads finish in a chosen order. Where the network does not matter, a lambda takes
 * the place of the channel source. Each test owns its store, so nothing carries over to the next.
 */
#include "providers/channel_source.h"
#include "providers/channels_notifier.h"
#include "services/database_service.h"
#include "support/await.h"
#include "support/channel_fixtures.h"
#include "support/fake_http_server.h"
#include "support/temp_store.h"

#include <QFile>
#include <QtTest>

#include <memory>

using namespace test_support;
using Outcome = ChannelsNotifier::LoadOutcome;

namespace {

// A fixed time in milliseconds, the unit kHour is also given in, so the age of a cache does not
// depend on the real clock.
constexpr qint64 kNow = 1'750'000'000'000;
constexpr qint64 kHour = 3'600'000;

// Ids starting with s come from the server and those starting with c from the cache, so the ids
// alone tell where a published list came from.
const QList<M3uEntry> kServerList = {{QStringLiteral("s1"), QStringLiteral("News"), QStringLiteral("Server One")},
                                     {QStringLiteral("s2"), QStringLiteral("Sport"), QStringLiteral("Server Two")}};
const QList<Channel> kCachedList = {channel(QStringLiteral("c1"), StreamType::Live),
                                    channel(QStringLiteral("c2"), StreamType::Live)};

// A closed port: connections are refused.
QUrl unreachableUrl()
{
    quint16 port = 0;
    {
        // The inner scope matters: the probe server has to be gone before the address is used,
        // because the port accepts connections while it lives. The number is therefore copied out
        // first.
        FakeHttpServer probe;
        port = probe.port();
    }
    return QUrl(QStringLiteral("http://127.0.0.1:%1/list.m3u").arg(port));
}

// Starts a load and records its outcome once it ends.
struct PendingLoad
{
    std::optional<Outcome> outcome;
    QCoro::Task<void> runner;
};

// Lets a test start a load and go on while it is running; the outcome is written through out when
// the load ends. The notifier and the optional are raw pointers and must outlive the coroutine.
// The playlist is taken by value, so the coroutine keeps its own copy across the suspension.
QCoro::Task<void> runLoad(ChannelsNotifier *n, Playlist p, std::optional<Outcome> *out)
{
    auto load = n->loadFromPlaylist(std::move(p));
    *out = co_await std::move(load);
}

} // namespace

class TestChannelsNotifier : public QObject
{
    Q_OBJECT

private slots:
    void loadsByCacheAndSource_data()
    {
        QTest::addColumn<QString>("cache"); // none, fresh (2 h), stale (7 h), corrupt
        QTest::addColumn<bool>("reachable");
        QTest::addColumn<int>("expectedStatus");
        QTest::addColumn<QStringList>("expectedIds");
        // The ids in the first list published, which differ from the final ones when an old cache
        // is shown before its replacement arrives.
        QTest::addColumn<QStringList>("firstShown");
        // Counted at the test's own server. The unreachable rows use another port, so their
        // attempts do not show up and the count stays 0.
        QTest::addColumn<int>("expectedRequests");

        const QStringList cached{QStringLiteral("c1"), QStringLiteral("c2")};
        const QStringList served{QStringLiteral("s1"), QStringLiteral("s2")};
        // Qt Test checks that a value has the type of its column, so the enum values are turned
        // into int first.
        const int ready = ChannelsNotifier::Ready;
        const int failed = ChannelsNotifier::Failed;
        QTest::newRow("fresh cache, no request") << "fresh" << true << ready << cached << cached << 0;
        // The old list is published at once and the served one replaces it after a single request.
        QTest::newRow("stale cache replaced") << "stale" << true << ready << served << cached << 1;
        // The failed download does not take away what is shown: the status is Ready and the cached
        // channels stay.
        QTest::newRow("stale cache kept on failure") << "stale" << false << ready << cached << cached << 0;
        QTest::newRow("no cache, download") << "none" << true << ready << served << served << 1;
        QTest::newRow("no cache, unreachable") << "none" << false << failed << QStringList() << QStringList() << 0;
        // A cache that cannot be read counts as no cache, so nothing is published before the
        // download.
        QTest::newRow("unreadable cache, download") << "corrupt" << true << ready << served << served << 1;
        QTest::newRow("unreadable cache, unreachable")
            << "corrupt" << false << failed << QStringList() << QStringList() << 0;
    }

    void loadsByCacheAndSource()
    {
        QFETCH(QString, cache);
        QFETCH(bool, reachable);
        QFETCH(int, expectedStatus);
        QFETCH(QStringList, expectedIds);
        QFETCH(QStringList, firstShown);
        QFETCH(int, expectedRequests);

        TempStore store;
        // Created before the cache is written, so that the store's timestamps follow this clock
        // and not the real time.
        TestClock clock(kNow);
        FakeHttpServer server;
        server.on(QStringLiteral("/list.m3u"), FakeResponse::text(m3uText(kServerList)));
        const QUrl url = reachable ? server.url(QStringLiteral("/list.m3u")) : unreachableUrl();
        const Playlist playlist = m3uPlaylist(QStringLiteral("100"), QStringLiteral("Ev"), url);

        if (cache != u"none") {
            // The cache is written with the clock turned back and read with it at kNow again,
            // which makes it 7 or 2 hours old. The corrupt case uses 2 hours, so its content is
            // the only thing wrong with it.
            clock.set(kNow - (cache == u"stale" ? 7 : 2) * kHour);
            await(store.db().cacheChannels(playlist.id, kCachedList));
            clock.set(kNow);
            if (cache == u"corrupt") {
                // The file object ends with this block, which flushes and closes the file before
                // the notifier reads it.
                QFile file(store.db().cacheFilePath(playlist.id));
                QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
                file.write("\x01garbage that is neither sealed nor JSON");
            }
        }

        ChannelsNotifier notifier(store.db(), defaultChannelSource());
        QStringList shown; // every list published, in order
        QStringList first;
        // Connected before the load starts, or the first publication would be missed. Once first
        // holds ids, later lists leave it alone.
        connect(&notifier, &ChannelsNotifier::stateChanged, this, [&] {
            if (notifier.hasData() && first.isEmpty())
                first = idsOf(notifier.data());
            if (notifier.hasData())
                shown << idsOf(notifier.data()).join(u',');
        });

        const Outcome outcome = await(notifier.loadFromPlaylist(playlist));

        QCOMPARE(int(notifier.status()), expectedStatus);
        QCOMPARE(idsOf(notifier.data()), expectedIds);
        QCOMPARE(first, firstShown);
        QCOMPARE(server.requestCount(), expectedRequests);
        // The playlist becomes the active one in every row, also when its load fails.
        QCOMPARE(store.db().activePlaylistId(), std::optional<QString>(playlist.id));
        QCOMPARE(notifier.loadedId(), playlist.id);
        if (expectedStatus == ChannelsNotifier::Failed) {
            QCOMPARE(outcome, Outcome::Failed);
            // A message is set only when there is nothing to show. With an old cache on screen the
            // outcome is Failed, yet the message stays empty.
            QVERIFY(!notifier.errorMessage().isEmpty());
        } else {
            QVERIFY(notifier.errorMessage().isEmpty());
        }
        // What was downloaded is the cache of the next start.
        if (expectedRequests > 0) {
            // The clock still stands at kNow, so a cache written by this load has no age and must
            // not be stale.
            const auto again = await(store.db().getCachedChannels(playlist.id));
            QVERIFY(again.has_value());
            QCOMPARE(idsOf(again->channels), expectedIds);
            QVERIFY(!again->stale);
        }
        // A stale cache followed by a failed download reports the failure to its caller only.
        if (cache == u"stale" && !reachable)
            QCOMPARE(outcome, Outcome::Failed);
    }

    void laterLoadWinsEvenWhenEarlierFinishesLast()
    {
        TempStore store;
        FakeHttpServer server;
        // Shared, because the server's response and the test both hold the gate.
        auto gate = std::make_shared<FakeGate>();
        server.on(QStringLiteral("/a.m3u"),
                  FakeResponse::text(m3uText({{QStringLiteral("a1"), QStringLiteral("G"), QStringLiteral("A")}}))
                      .until(gate));
        server.on(QStringLiteral("/b.m3u"),
                  FakeResponse::text(m3uText({{QStringLiteral("b1"), QStringLiteral("G"), QStringLiteral("B")}})));
        const Playlist a = m3uPlaylist(QStringLiteral("1"), QStringLiteral("A"), server.url(QStringLiteral("/a.m3u")));
        const Playlist b = m3uPlaylist(QStringLiteral("2"), QStringLiteral("B"), server.url(QStringLiteral("/b.m3u")));

        ChannelsNotifier notifier(store.db(), defaultChannelSource());
        std::optional<Outcome> first;
        auto pending = runLoad(&notifier, a, &first);
        // Waits until the first request has reached the server. Without this the second load could
        // begin before the first is really under way.
        QTRY_COMPARE(server.requestCount(QStringLiteral("/a.m3u")), 1);

        QCOMPARE(await(notifier.loadFromPlaylist(b)), Outcome::Loaded);
        QCOMPARE(idsOf(notifier.data()), QStringList{QStringLiteral("b1")});

        // Opened only after the second playlist is shown, so the first download is certain to
        // finish last.
        gate->open();
        QTRY_VERIFY(first.has_value());
        // The overtaken caller learns that its result was not shown, which is neither a success
        // nor a failure.
        QCOMPARE(*first, Outcome::Superseded);
        QCOMPARE(idsOf(notifier.data()), QStringList{QStringLiteral("b1")});
        QCOMPARE(notifier.loadedId(), b.id);
        QCOMPARE(store.db().activePlaylistId(), std::optional<QString>(b.id));
        // The overtaken download still serves as its playlist's cache.
        const auto cachedA = await(store.db().getCachedChannels(a.id));
        QVERIFY(cachedA.has_value());
        QCOMPARE(idsOf(cachedA->channels), QStringList{QStringLiteral("a1")});
    }

    void reloadOfShownPlaylistKeepsData()
    {
        TempStore store;
        FakeHttpServer server;
        auto gate = std::make_shared<FakeGate>();
        server.on(QStringLiteral("/a.m3u"), FakeResponse::text(m3uText(kServerList)));
        const Playlist a = m3uPlaylist(QStringLiteral("1"), QStringLiteral("A"), server.url(QStringLiteral("/a.m3u")));
        ChannelsNotifier notifier(store.db(), defaultChannelSource());
        await(notifier.loadFromPlaylist(a));
        // Holding this pointer keeps the old list alive, so a new list cannot get the same address
        // and the pointer comparisons below can be relied on.
        const ChannelList before = notifier.data();
        QVERIFY(before);

        // A fresh cache would satisfy the reload without any request, so it has to go first.
        await(store.db().clearChannelCache(a.id));
        // Registers the same path again, this time with a response that waits for the gate.
        server.on(QStringLiteral("/a.m3u"), FakeResponse::text(m3uText(kServerList)).until(gate));
        QList<int> statuses;
        // Connected after the first load, so the list holds the statuses of the reload alone.
        connect(&notifier, &ChannelsNotifier::stateChanged, this, [&] { statuses << notifier.status(); });
        std::optional<Outcome> outcome;
        auto pending = runLoad(&notifier, a, &outcome);
        // One request from the first load and one from the reload, which is now waiting at the
        // gate.
        QTRY_COMPARE(server.requestCount(), 2);
        // Compares pointers, not contents: during the reload the very same list must still be
        // published.
        QVERIFY(notifier.data() == before);
        QCOMPARE(notifier.status(), ChannelsNotifier::Ready);
        gate->open();
        QTRY_VERIFY(outcome.has_value());
        QVERIFY(!statuses.contains(ChannelsNotifier::Loading));
        // The served channels are the same as before, but the finished reload publishes a new
        // list.
        QVERIFY(notifier.data() != before);
    }

    void mark_data()
    {
        QTest::addColumn<bool>("hideAdult");
        QTest::addColumn<QStringList>("favorites");
        QTest::addColumn<QStringList>("expectedIds");
        QTest::addColumn<QStringList>("expectedFavorite");

        // The id n stands at both ends of the input, so the rows also show that order and
        // duplicates are kept.
        const QStringList all{QStringLiteral("n"), QStringLiteral("x"), QStringLiteral("s"), QStringLiteral("n")};
        QTest::newRow("shown as is") << false << QStringList() << all << QStringList();
        QTest::newRow("adult dropped") << true << QStringList()
                                       << QStringList{QStringLiteral("n"), QStringLiteral("s"), QStringLiteral("n")}
                                       << QStringList();
        // x is a favourite and is still dropped, which leaves s as the only marked channel.
        QTest::newRow("adult favourite dropped too")
            << true << QStringList{QStringLiteral("x"), QStringLiteral("s")}
            << QStringList{QStringLiteral("n"), QStringLiteral("s"), QStringLiteral("n")}
            << QStringList{QStringLiteral("s")};
        QTest::newRow("every copy of an id marked") << false << QStringList{QStringLiteral("n")} << all
                                                    << QStringList{QStringLiteral("n"), QStringLiteral("n")};
    }

    void mark()
    {
        QFETCH(bool, hideAdult);
        QFETCH(QStringList, favorites);
        QFETCH(QStringList, expectedIds);
        QFETCH(QStringList, expectedFavorite);

        // x is the adult channel, recognisable by its group. The last n has no group at all and
        // must not be dropped for that.
        const QList<Channel> input = {channel(QStringLiteral("n"), StreamType::Live, QStringLiteral("News")),
                                      channel(QStringLiteral("x"), StreamType::Live, QStringLiteral("XXX 18+")),
                                      channel(QStringLiteral("s"), StreamType::Movie, QStringLiteral("Sinema")),
                                      channel(QStringLiteral("n"), StreamType::Live, std::nullopt)};
        const QList<Channel> out =
            ChannelsNotifier::mark(input, hideAdult, QSet<QString>(favorites.begin(), favorites.end()));
        QCOMPARE(idsOf(out), expectedIds);
        QStringList marked;
        for (const Channel &c : out) {
            if (c.isFavorite)
                marked << c.id;
        }
        QCOMPARE(marked, expectedFavorite);
    }

    void hideAdultSettingAppliesOnReload()
    {
        TempStore store;
        const Playlist p =
            m3uPlaylist(QStringLiteral("1"), QStringLiteral("A"), QUrl(QStringLiteral("http://x.test/")));
        // Seeds a fresh cache, so both loads below are served from it and the channel source has
        // no reason to run.
        await(store.db().cacheChannels(p.id,
                                       {channel(QStringLiteral("n"), StreamType::Live, QStringLiteral("News")),
                                        channel(QStringLiteral("x"), StreamType::Live, QStringLiteral("XXX 18+"))}));
        await(store.db().setHideAdultContent(false));
        int fetches = 0;
        // Stands in for the download and counts its calls. An unexpected call would also return an
        // empty list, and the id checks would fail.
        ChannelsNotifier notifier(store.db(), [&fetches](Playlist) -> QCoro::Task<QList<Channel>> {
            ++fetches;
            co_return QList<Channel>();
        });
        await(notifier.loadFromPlaylist(p));
        // The extra parentheses keep the commas of the braced list from being read as further
        // arguments of the QCOMPARE macro.
        QCOMPARE(idsOf(notifier.data()), (QStringList{QStringLiteral("n"), QStringLiteral("x")}));

        await(store.db().setHideAdultContent(true));
        // The same playlist loaded again goes through the filter with the new setting. The count
        // of 0 below shows that this needs no download.
        await(notifier.loadFromPlaylist(p));
        QCOMPARE(idsOf(notifier.data()), QStringList{QStringLiteral("n")});
        QCOMPARE(fetches, 0);
    }

    void toggleFavoriteFlipsEveryCopy()
    {
        TempStore store;
        const Playlist p =
            m3uPlaylist(QStringLiteral("1"), QStringLiteral("A"), QUrl(QStringLiteral("http://x.test/")));
        // The id a belongs to a live channel and to a movie, so a toggle that stops at the first
        // match would leave the third flag unchanged.
        await(store.db().cacheChannels(p.id, {channel(QStringLiteral("a"), StreamType::Live),
                                              channel(QStringLiteral("b"), StreamType::Live),
                                              channel(QStringLiteral("a"), StreamType::Movie)}));
        ChannelsNotifier notifier(store.db(), [](Playlist) -> QCoro::Task<QList<Channel>> { co_return {}; });
        await(notifier.loadFromPlaylist(p));

        // Reads the notifier's current list on each call, so it can be used after every toggle.
        const auto favoriteFlags = [&] {
            QList<bool> flags;
            for (const Channel &c : *notifier.data())
                flags << c.isFavorite;
            return flags;
        };
        const ChannelList before = notifier.data();
        await(notifier.toggleFavorite(QStringLiteral("a")));
        QCOMPARE(favoriteFlags(), (QList<bool>{true, false, true}));
        // A toggle publishes a new list; holders of the earlier pointer keep the one they had.
        QVERIFY(notifier.data() != before);
        QVERIFY(store.db().favoriteIdsSync().contains(QStringLiteral("a")));

        await(notifier.toggleFavorite(QStringLiteral("a")));
        QCOMPARE(favoriteFlags(), (QList<bool>{false, false, false}));
        // The second toggle clears both copies and leaves no id behind in the store.
        QVERIFY(store.db().favoriteIdsSync().isEmpty());
    }
};

// Runs without a GUI, as loads need just the event loop of a core application.
QTEST_GUILESS_MAIN(TestChannelsNotifier)
#include "tst_channels_notifier.moc"
