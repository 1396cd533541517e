// The shell's panel feed against a fake panel: heartbeats on a schedule, their answers published
// to the shared state, domain moves of the active playlist, banners and popups.
#include "l10n/locale_notifier.h"
#include "providers/app_provider.h"
#include "providers/panel_feed.h"
#include "services/panel_service.h"
#include "services/store_keys.h"
#include "support/await.h"
#include "support/fake_panel.h"
#include "support/playlist_fixtures.h"
#include "support/temp_store.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QSignalSpy>
#include <QtTest>

using namespace Qt::StringLiterals;
using test_support::await;
using test_support::FakePanel;
using test_support::FakeResponse;
using test_support::TempStore;
using test_support::TestTls;
using test_support::xtreamAccount;

namespace {

const QString kBeat = u"heartbeat.php"_s;

// The first arg() fills both places of %1 and the second fills %2, so note(4, "popup") has the id
// 4 and the title "T4".
QByteArray note(qint64 id, const char *style)
{
    return QStringLiteral(R"({"id":%1,"title":"T%1","style":"%2"})").arg(id).arg(QLatin1String(style)).toUtf8();
}

// Keeps the order of the list, because the tests compare the order shown and not just the set of
// ids.
QList<qint64> idsOf(const QVariantList &maps)
{
    QList<qint64> out;
    for (const QVariant &m : maps)
        out.append(m.toMap().value(u"id"_s).toLongLong());
    return out;
}

} // namespace

// A test scripts the fake panel, calls makeFeed() to wire PanelService, AppState and PanelFeed
// together, and then sends a beat or starts the feed. An answer travels from the fake through the
// service; the state reads announcement, blocking and inbox back from the service through
// functions, while the feed keeps the banners and the waiting popups. The checks are made on the
// state and the feed, which is where the shell would look.
class TstPanelFeed : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void storedAnnouncementShowsBeforeTheFirstBeat();
    void answerReachesTheSharedStateAndTheShell();
    void activePlaylistFollowsADomainMove();
    void domainSyncMovesTheActivePlaylist();
    void failedBeatKeepsWhatIsShown();
    void closingAndDeletingNotifications();
    void stalledPanelNeverHoldsUpTheStart();
    void panelGoingAwayEndsAStalledBeat();

private:
    // Kept apart from init() so that a test can fill the store before the service reads it. The
    // period matters only to tests that call start().
    void makeFeed(std::chrono::milliseconds period = PanelFeed::kPeriod)
    {
        m_panelService = std::make_unique<PanelService>(
            PanelService::Options{m_panel->baseUrl(), &m_store->db(), &m_nam, TestTls::clientConfiguration(), 0.5, [] {
                                      return DeviceFacts{u"den-pc"_s, std::nullopt, u"desktop"_s};
                                  }});
        // Finished before the state is made, because the state takes its panel values from this
        // service.
        await(m_panelService->init());
        // The functions below capture this plain pointer, which does not keep the service alive.
        PanelService *panel = m_panelService.get();
        m_state = std::make_unique<AppState>(AppState::Dependencies{&m_store->db(),
                                                                    m_locale.get(),
                                                                    {},
                                                                    [panel] { return panel->blocked(); },
                                                                    [panel] { return panel->announcement(); }});
        m_state->setInboxSource([panel] { return panel->inbox(); });
        m_feed = std::make_unique<PanelFeed>(PanelFeed::Dependencies{panel, m_state.get(), period});
    }
    // Sends one heartbeat directly, without start(), so no timer is involved and the test picks
    // the moment.
    void beat() { await(m_feed->sendHeartbeat()); }

    std::unique_ptr<TempStore> m_store;
    std::unique_ptr<LocaleNotifier> m_locale;
    std::unique_ptr<FakePanel> m_panel;
    QNetworkAccessManager m_nam;
    std::unique_ptr<PanelService> m_panelService;
    std::unique_ptr<AppState> m_state;
    std::unique_ptr<PanelFeed> m_feed;
};

void TstPanelFeed::init()
{
    m_store = std::make_unique<TempStore>();
    m_locale = std::make_unique<LocaleNotifier>(m_store->db());
    m_panel = std::make_unique<FakePanel>();
}

void TstPanelFeed::cleanup()
{
    // The reverse of the order of creation: the feed holds pointers to the state and the service,
    // the state holds functions that call the service, and both of those use the store's database.
    m_feed.reset();
    m_state.reset();
    m_panelService.reset();
    m_panel.reset();
    m_locale.reset();
    m_store.reset();
}

void TstPanelFeed::storedAnnouncementShowsBeforeTheFirstBeat()
{
    await(m_store->db().setString(StoreKeys::announcement, u"Dünkü duyuru"_s));
    await(m_store->db().setString(StoreKeys::notifInbox, QString::fromUtf8("[" + note(4, "popup") + "]")));
    makeFeed();
    QCOMPARE(m_state->announcement(), u"Dünkü duyuru"_s);
    // The stored note has no field that says whether it was read, and so it counts as unread.
    QCOMPARE(m_state->unreadCount(), 1);
    QVERIFY(!m_state->blocked());
}

void TstPanelFeed::answerReachesTheSharedStateAndTheShell()
{
    m_panel->onApi(kBeat,
                   FakeResponse::json(R"({"announcement":"Duyuru","blocked":true,"notifications":[)" +
                                      note(1, "popup") + "," + note(2, "banner") + "," + note(3, "popup") + "]}"));
    makeFeed();
    const Playlist active = xtreamAccount(u"p1"_s, u"Hat"_s, u"http://line.example.tv:8080"_s);
    await(m_panelService->bindPlaylist(u"p1"_s, u"GOLD"_s));
    m_state->setActivePlaylist(active);
    // The channel has a raw name and a display name that differ, to tell which of them is reported
    // as being watched.
    Channel playing(u"c1"_s, u"TR: Haber"_s, u"http://line.example.tv/1.ts"_s, std::nullopt);
    playing.displayName = u"Haber"_s;
    m_state->setNowPlaying(playing);
    // The spy has to exist before the beat, since a signal sent earlier would not be counted.
    QSignalSpy finished(m_feed.get(), &PanelFeed::heartbeatFinished);

    beat();
    QCOMPARE(finished.size(), 1);
    const QJsonObject sent = QJsonDocument::fromJson(m_panel->apiRequests(kBeat).first().body).object();
    // The bare host: scheme and port of the playlist's address are left out.
    QCOMPARE(sent.value(u"host"_s).toString(), u"line.example.tv"_s);
    QCOMPARE(sent.value(u"pool_code"_s).toString(), u"GOLD"_s);
    QCOMPARE(sent.value(u"username"_s).toString(), u"u"_s);
    QCOMPARE(sent.value(u"watching"_s).toString(), u"Haber"_s);

    QCOMPARE(m_state->announcement(), u"Duyuru"_s);
    QVERIFY(m_state->blocked());
    // The inbox is turned round, newest first: 1, 2, 3 arrived and 3, 2, 1 is listed.
    QCOMPARE(idsOf(m_state->inboxList()), (QList<qint64>{3, 2, 1}));
    QCOMPARE(m_state->unreadCount(), 3);
    QCOMPARE(idsOf(m_feed->bannerList()), QList<qint64>{2});
    QCOMPARE(m_feed->waitingPopups(), 2);
    // Popups come out in order of arrival instead, 1 before 3, each taken once; 2 is a banner and
    // never joins them.
    QCOMPARE(m_feed->takePopup().value(u"id"_s).toLongLong(), 1);
    QCOMPARE(m_feed->takePopup().value(u"id"_s).toLongLong(), 3);
    // With nothing left the result is an empty map, not an error.
    QVERIFY(m_feed->takePopup().isEmpty());

    // The same answer again: nothing is shown twice; a missing "blocked" lets the device back in.
    m_panel->onApi(kBeat, FakeResponse::json(R"({"notifications":[)" + note(1, "popup") + "]}"));
    beat();
    QVERIFY(!m_state->blocked());
    // The answer has no announcement either, and that clears the old text.
    QCOMPARE(m_state->announcement(), QString());
    QCOMPARE(m_feed->waitingPopups(), 0);
    // The banner stays although the second answer no longer lists it; leaving a note out does not
    // close it.
    QCOMPARE(idsOf(m_feed->bannerList()), QList<qint64>{2});
}

void TstPanelFeed::activePlaylistFollowsADomainMove()
{
    // The name equals the host, so the test can see whether the name follows the move as well.
    const Playlist active = xtreamAccount(u"p1"_s, u"line.old.tv"_s, u"http://line.old.tv:8080"_s);
    const Playlist other = xtreamAccount(u"p2"_s, u"Başka"_s, u"http://other.tv"_s);
    await(m_store->db().savePlaylist(active));
    await(m_store->db().savePlaylist(other));
    // The move names old.tv while the playlist uses line.old.tv, so the prefix "line." and the
    // port 8080 have to be carried over.
    m_panel->onApi(kBeat,
                   FakeResponse::json(
                       R"({"pool":{"code":"GOLD","servers":["http://s1"],"moved_from":"old.tv","domain":"new.tv"}})"));
    makeFeed();
    m_state->setActivePlaylist(active);
    await(m_panelService->bindPlaylist(u"p1"_s, u"GOLD"_s));

    beat();
    // Checked before the value is dereferenced in the next lines.
    QVERIFY(m_state->activePlaylist());
    QCOMPARE(m_state->activePlaylist()->xtreamHost, u"http://line.new.tv:8080"_s);
    QCOMPARE(m_state->activePlaylist()->name, u"line.new.tv"_s);
    // The saved copy has to move along with the active one, or the old address would come back
    // with the next load.
    const QList<Playlist> stored = m_state->playlistsProvider()->playlists();
    QCOMPARE(stored.size(), 2);
    QCOMPARE(stored.at(0).xtreamHost, u"http://line.new.tv:8080"_s);
    // Compared as a whole: a playlist on another domain keeps every field.
    QCOMPARE(stored.at(1), other);
}

void TstPanelFeed::domainSyncMovesTheActivePlaylist()
{
    const Playlist active = xtreamAccount(u"p1"_s, u"Hat"_s, u"http://line.old.tv:8080"_s);
    await(m_store->db().savePlaylist(active));
    m_panel->onApi(u"domain.php"_s, FakeResponse::json(R"({"code":"GOLD","moved_from":"old.tv","domain":"new.tv"})"));
    // The heartbeat never answers: the move comes from the domain sync alone.
    m_panel->onApi(kBeat, FakeResponse::stalled());
    makeFeed();
    m_state->setActivePlaylist(active);
    QObject shell;
    m_feed->start(&shell);
    // start() does not wait for the sync, so the result is polled for.
    QTRY_COMPARE_WITH_TIMEOUT(m_state->activePlaylist()->xtreamHost, u"http://line.new.tv:8080"_s, 20000);
    QCOMPARE(m_state->playlistsProvider()->playlists().first().xtreamHost, u"http://line.new.tv:8080"_s);
    // The question carried the host as it was before the move.
    QCOMPARE(m_panel->apiRequests(u"domain.php"_s).first().queryValue(u"host"_s), u"line.old.tv"_s);
}

void TstPanelFeed::failedBeatKeepsWhatIsShown()
{
    m_panel->onApi(kBeat, FakeResponse::json(R"({"announcement":"Duyuru","blocked":true})"));
    makeFeed();
    beat();
    // Made after the good beat, so it counts only the one that fails.
    QSignalSpy finished(m_feed.get(), &PanelFeed::heartbeatFinished);
    m_panel->onApi(kBeat, FakeResponse::withStatus(503));
    beat();
    // A failed beat still announces its end, and awaiting it throws nothing; the feed takes in the
    // error that the service's own heartbeat() would pass on.
    QCOMPARE(finished.size(), 1);
    QCOMPARE(m_state->announcement(), u"Duyuru"_s);
    QVERIFY(m_state->blocked());
}

void TstPanelFeed::closingAndDeletingNotifications()
{
    m_panel->onApi(kBeat, FakeResponse::json(R"({"notifications":[)" + note(1, "banner") + "," + note(2, "banner") +
                                             "," + note(3, "popup") + "," + note(4, "popup") + "]}"));
    m_panel->onApi(u"notification_read.php"_s, FakeResponse::json("{}"));
    makeFeed();
    beat();
    QCOMPARE(m_state->unreadCount(), 4);

    // Closing a banner also marks its note as read. The banner leaves the list at once, while the
    // unread count may follow later and is waited for.
    m_feed->closeBanner(1);
    QCOMPARE(idsOf(m_feed->bannerList()), QList<qint64>{2});
    QTRY_COMPARE_WITH_TIMEOUT(m_state->unreadCount(), 3, 20000);
    // The newest come first, so last() is id 1; it is marked read but stays in the inbox.
    QCOMPARE(m_state->inbox().last().id, 1);
    QVERIFY(m_state->inbox().last().read);

    // Read on opening the inbox: the shared state follows before the panel has answered.
    m_panel->onApi(u"notification_read.php"_s, FakeResponse::stalled());
    m_feed->markRead({QVariant(qint64(2))});
    // No waiting here: the count must have dropped by the time markRead() returns, as the panel's
    // answer never comes.
    QCOMPARE(m_state->unreadCount(), 2);
    m_panel->onApi(u"notification_read.php"_s, FakeResponse::json("{}"));

    // Deleting a waiting popup: it is never shown, and the inbox loses it.
    m_feed->deleteNotifications({QVariant(qint64(3))});
    // Of the waiting popups 3 and 4 only 4 is left, immediately, so the shell cannot take the
    // deleted one while the inbox is still being written.
    QCOMPARE(m_feed->waitingPopups(), 1);
    QTRY_COMPARE_WITH_TIMEOUT(idsOf(m_state->inboxList()), (QList<qint64>{4, 2, 1}), 20000);
    QCOMPARE(m_feed->takePopup().value(u"id"_s).toLongLong(), 4);
}

void TstPanelFeed::stalledPanelNeverHoldsUpTheStart()
{
    m_panel->onApi(kBeat, FakeResponse::stalled());
    // A period of 100 ms lets several ticks fall within the time-out of a single stalled
    // heartbeat.
    makeFeed(std::chrono::milliseconds(100));
    QObject shell;
    // The first heartbeat goes out at once and not after the first period, which is why one is in
    // flight right after this call.
    m_feed->start(&shell);
    // start() returned with the heartbeat still on the wire.
    QCOMPARE(m_feed->heartbeatsInFlight(), 1);
    QVERIFY(m_feed->running());
    // Ticks go on while earlier heartbeats hang.
    QTRY_VERIFY_WITH_TIMEOUT(m_panel->apiCount(kBeat) >= 3, 20000);

    // The next answer that comes through is applied.
    m_panel->onApi(kBeat, FakeResponse::json(R"({"announcement":"Geri geldi"})"));
    // No beat is sent by hand: a later tick has to fetch this answer by itself.
    QTRY_COMPARE_WITH_TIMEOUT(m_state->announcement(), u"Geri geldi"_s, 20000);
}

void TstPanelFeed::panelGoingAwayEndsAStalledBeat()
{
    m_panel->onApi(kBeat, FakeResponse::stalled());
    makeFeed();
    QSignalSpy finished(m_feed.get(), &PanelFeed::heartbeatFinished);
    // The task is kept instead of awaited, because the test has to act while it hangs. A QCoro
    // task starts running when it is called, so the request goes out without an await.
    QCoro::Task<void> beat = m_feed->sendHeartbeat();
    QTRY_COMPARE_WITH_TIMEOUT(m_panel->apiCount(kBeat), 1, 20000);
    QVERIFY(!beat.isReady());

    // The panel client goes while its answer is outstanding (seconds before the time-out): the
    // beat ends inside its destruction instead of waiting on a call nobody can answer any more.
    m_panelService.reset();
    QVERIFY(beat.isReady());
    // Ending through the loss of the service still gives the signal exactly once.
    QCOMPARE(finished.size(), 1);
    // The count of open beats must drop on this path too, or it would stay too high from then on.
    QCOMPARE(m_feed->heartbeatsInFlight(), 0);
    QTRY_COMPARE_WITH_TIMEOUT(m_panel->openConnections(), 0, 20000);
    // Its reply is deleted on a later turn of the event loop: that resumes nothing a second time.
    QTest::qWait(100);
    QCOMPARE(finished.size(), 1);
}

QTEST_GUILESS_MAIN(TstPanelFeed)
#include "tst_panel_feed.moc"
