// The heartbeat against a fake panel: what it sends, the order in which the answer is applied,
// the notifications inbox and the web revision bookkeeping.
#include "services/panel_service.h"
#include "services/store_keys.h"
#include "support/await.h"
#include "support/fake_panel.h"
#include "support/temp_store.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QtTest>

using namespace Qt::StringLiterals;
using test_support::await;
using test_support::FakePanel;
using test_support::FakeRequest;
using test_support::FakeResponse;
using test_support::TempStore;
using test_support::TestTls;

namespace {

const QString kBeat = QStringLiteral("heartbeat.php");
const QString kRead = QStringLiteral("notification_read.php");

// The first arg() fills id, title and body alike, so note(3) has the title "T3" and the body "B3",
// by which a test can tell the notes apart.
QByteArray note(qint64 id, const char *style = "popup")
{
    return QStringLiteral(R"({"id":%1,"title":"T%1","body":"B%1","style":"%2","created":"2025-03-05T10:00:00Z"})")
        .arg(id)
        .arg(QLatin1String(style))
        .toUtf8();
}

// Keeps the order of the ids given, which matters because the service queues and stores notes in
// the order they are sent. No ids give "[]".
QByteArray notes(std::initializer_list<qint64> ids)
{
    QByteArrayList parts;
    for (const qint64 id : ids)
        parts.append(note(id));
    return "[" + parts.join(',') + "]";
}

QList<qint64> idsOf(const QList<PanelNotification> &list)
{
    QList<qint64> out;
    for (const PanelNotification &n : list)
        out.append(n.id);
    return out;
}

} // namespace

// Here the service is driven directly, with no feed in between, so failures reach the test as
// exceptions. init() builds store, fake panel and service anew; a test sets the scripted body with
// answer(), sends it through with beat() and checks the service's getters and the stored values.
// The steps of an answer run in a fixed order, announcement, blocking, notifications, ads, pool
// and web revision, and a step that throws leaves the earlier ones in place and the later ones
// undone.
class TstPanelHeartbeat : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void requestBody_data();
    void requestBody();
    void answerIsAppliedInOrder();
    void announcementAndBlocking_data();
    void announcementAndBlocking();
    void webRevision_data();
    void webRevision();
    void duplicatesAreQueuedOnceAndAgainAfterDeletion();
    void fullInboxKeepsTheNewestFirst();
    void malformedElementsAreSkipped();
    void failedBeatsChangeNothing_data();
    void failedBeatsChangeNothing();
    void unreadableInboxEntryIsSkipped();
    void markingReadIsLocalFirst();

private:
    PanelService &service() { return *m_service; }
    // Every heartbeat answers with this body (status 200).
    void answer(const QByteArray &body) { m_panel->onApi(kBeat, FakeResponse::json(body)); }
    // Host, user name and channel are the same in every beat; only the playlist id varies, and it
    // decides whether the last two are sent. An exception from heartbeat() passes through await()
    // to the caller, on which the throwing checks rely.
    void beat(const std::optional<QString> &id = std::nullopt)
    {
        await(service().heartbeat(QStringLiteral("line.example.tv"), id, QStringLiteral("user1"),
                                  QStringLiteral("Kanal 1")));
    }
    void set(const QString &key, const QString &value) { await(m_store->db().setString(key, value)); }
    std::optional<QString> stored(const QString &key) const { return m_store->db().getString(key); }

    std::unique_ptr<TempStore> m_store;
    std::unique_ptr<FakePanel> m_panel;
    QNetworkAccessManager m_nam;
    std::unique_ptr<PanelService> m_service;
};

void TstPanelHeartbeat::init()
{
    m_store = std::make_unique<TempStore>();
    m_panel = std::make_unique<FakePanel>();
    // Time-outs at half: a stalled answer fails after 4 s, while a loaded machine still has
    // time for every real answer.
    m_service = std::make_unique<PanelService>(
        PanelService::Options{m_panel->baseUrl(), &m_store->db(), &m_nam, TestTls::clientConfiguration(), 0.5, [] {
                                  return DeviceFacts{QStringLiteral("den-pc"), std::nullopt, QStringLiteral("desktop")};
                              }});
    // Awaited so that the service is ready before a test sends its first beat.
    await(service().init());
}

void TstPanelHeartbeat::cleanup()
{
    // The service holds a pointer to the store's database, so it has to go before the store.
    m_service.reset();
    m_panel.reset();
    m_store.reset();
}

void TstPanelHeartbeat::requestBody_data()
{
    QTest::addColumn<QString>("playlistId");
    QTest::addColumn<QString>("boundCode"); // "" = the playlist is not bound to a pool
    QTest::addColumn<QString>("poolCode");
    QTest::addColumn<QString>("username");
    QTest::addColumn<QString>("watching");

    // With a bound pool the user name and the channel given to the beat are passed on.
    QTest::newRow("pool-bound") << "p1"
                                << "GOLD"
                                << "GOLD"
                                << "user1"
                                << "Kanal 1";
    // Without a pool code the beat still goes out, but code, user name and channel are sent as
    // empty text even though beat() supplies the last two.
    QTest::newRow("m3u or xtream without code") << "p1"
                                                << ""
                                                << ""
                                                << ""
                                                << "";
    // The test always binds p1, so this beat for p2 shows that a code stored for another playlist
    // is not used.
    QTest::newRow("another playlist bound") << "p2"
                                            << "GOLD"
                                            << ""
                                            << ""
                                            << "";
}

void TstPanelHeartbeat::requestBody()
{
    QFETCH(QString, playlistId);
    QFETCH(QString, boundCode);
    QFETCH(QString, poolCode);
    QFETCH(QString, username);
    QFETCH(QString, watching);
    if (!boundCode.isEmpty())
        await(service().bindPlaylist(QStringLiteral("p1"), boundCode));
    answer("{}");
    // The empty object is a complete answer: no field is required, so the beat succeeds.
    beat(playlistId);

    QCOMPARE(m_panel->apiCount(kBeat), 1);
    const FakeRequest request = m_panel->apiRequests(kBeat).first();
    QCOMPARE(request.method, QByteArray("POST"));
    const QJsonObject body = QJsonDocument::fromJson(request.body).object();
    const QStringList keys{u"device_id"_s,   u"pool_code"_s,   u"host"_s,     u"username"_s,   u"watching"_s,
                           u"device_name"_s, u"device_type"_s, u"platform"_s, u"app_version"_s};
    // The keys in their fixed order, every value text.
    QStringList order;
    // Each search starts at the place of the key before. If "host" came ahead of "pool_code" in
    // the text, the search for it would give -1 and fail. This needs the raw body, since a parsed
    // QJsonObject no longer shows the order that was sent.
    qsizetype from = 0;
    for (const QString &key : keys) {
        // The quotes and the colon belong to the pattern, so neither a value nor a longer key with
        // the same ending can match.
        const qsizetype at = request.body.indexOf('"' + key.toUtf8() + "\":", from);
        QVERIFY2(at >= 0, qPrintable(key));
        order.append(key);
        from = at;
        QVERIFY2(body.value(key).isString(), qPrintable(key));
    }
    // All listed keys were found, so equal sizes mean that there is no further one.
    QCOMPARE(body.size(), keys.size());
    QCOMPARE(body.value(u"device_id"_s).toString(), service().deviceId());
    QCOMPARE(body.value(u"pool_code"_s).toString(), poolCode);
    QCOMPARE(body.value(u"host"_s).toString(), QStringLiteral("line.example.tv"));
    QCOMPARE(body.value(u"username"_s).toString(), username);
    QCOMPARE(body.value(u"watching"_s).toString(), watching);
    QCOMPARE(body.value(u"device_name"_s).toString(), QStringLiteral("den-pc"));
    // The version is written out here, so this line has to change together with the one the
    // service reports.
    QCOMPARE(body.value(u"app_version"_s).toString(), QStringLiteral("1.0.0"));
}

void TstPanelHeartbeat::answerIsAppliedInOrder()
{
    await(service().bindPlaylist(QStringLiteral("p1"), QStringLiteral("GOLD")));
    QJsonValue ads;
    // The handler receives the plain JSON value and writes to a local by reference, so no beat may
    // run after this function has returned.
    service().setAdsHandler([&ads](const QJsonValue &v) { ads = v; });
    const QByteArray pool = R"({"code":"GOLD","servers":["http://s1.new.tv"],"moved_from":"old.tv","domain":"new.tv"})";

    // A web revision that is no number fails the last step: everything before it stays.
    answer(R"({"announcement":"Bakım","blocked":true,"notifications":)" + notes({1, 2}) +
           R"(,"ads":[{"id":9}],"pool":)" + pool + R"(,"web_rev":"x"})");
    // Any std::exception passes; what counts is that the beat fails and what it has left behind.
    QVERIFY_THROWS_EXCEPTION(std::exception, beat(QStringLiteral("p1")));
    QCOMPARE(service().announcement(), QStringLiteral("Bakım"));
    QVERIFY(service().blocked());
    QCOMPARE(stored(StoreKeys::announcement), QStringLiteral("Bakım"));
    QCOMPARE(idsOf(service().inbox()), (QList<qint64>{2, 1}));
    QCOMPARE(ads.toArray().first().toObject().value(u"id"_s).toInt(), 9);
    // The pool step comes right before the failing one, so its move was stored although the beat
    // as a whole threw.
    QCOMPARE(stored(StoreKeys::domainMoves), QStringLiteral(R"({"old.tv":"new.tv"})"));
    QCOMPARE(service().poolServers(QStringLiteral("GOLD")), QStringList{QStringLiteral("http://s1.new.tv")});
    // Still the value from before the first beat: a revision that cannot be read is not taken over
    // in part.
    QCOMPARE(service().webRev(), qint64(0));

    // An announcement of the wrong type fails the first step: nothing of this answer applies.
    answer(R"({"announcement":5,"blocked":false,"notifications":)" + notes({3}) + R"(,"web_rev":4})");
    QVERIFY_THROWS_EXCEPTION(std::exception, beat(QStringLiteral("p1")));
    QCOMPARE(service().announcement(), QStringLiteral("Bakım"));
    // The answer said false, but blocking is applied after the announcement, so it was never
    // reached.
    QVERIFY(service().blocked());
    QCOMPARE(idsOf(service().inbox()), (QList<qint64>{2, 1}));
    QCOMPARE(service().webRev(), qint64(0));

    // A good answer applies whole.
    answer(R"({"announcement":"Yeni","notifications":)" + notes({3}) + R"(,"web_rev":4})");
    beat(QStringLiteral("p1"));
    QCOMPARE(service().announcement(), QStringLiteral("Yeni"));
    // This answer has no "blocked" at all, which lifts the block.
    QVERIFY(!service().blocked());
    QCOMPARE(idsOf(service().inbox()), (QList<qint64>{3, 2, 1}));
    // With every step passing, the last one is reached and the revision goes from 0 to 4.
    QCOMPARE(service().webRev(), qint64(4));
}

void TstPanelHeartbeat::announcementAndBlocking_data()
{
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QString>("announcement");
    QTest::addColumn<bool>("blocked");

    QTest::newRow("text and true") << QByteArray(R"({"announcement":"Duyuru","blocked":true})") << "Duyuru" << true;
    // null counts as missing here, unlike a number, which makes the whole beat throw.
    QTest::newRow("null clears") << QByteArray(R"({"announcement":null,"blocked":true})") << "" << true;
    QTest::newRow("missing clears, missing unblocks") << QByteArray("{}") << "" << false;
    // Only the JSON value true blocks; text or a number that might be read as true does not, and
    // does not fail the beat either.
    QTest::newRow("text true is no true") << QByteArray(R"({"announcement":"A","blocked":"true"})") << "A" << false;
    QTest::newRow("one is no true") << QByteArray(R"({"blocked":1})") << "" << false;
}

void TstPanelHeartbeat::announcementAndBlocking()
{
    QFETCH(QByteArray, body);
    QFETCH(QString, announcement);
    QFETCH(bool, blocked);
    // An earlier beat left an announcement and a blocked device.
    answer(R"({"announcement":"Eski","blocked":true})");
    beat();
    // Makes sure the block was really set, or the rows that expect false would prove nothing.
    QVERIFY(service().blocked());

    answer(body);
    beat();
    QCOMPARE(service().announcement(), announcement);
    // A cleared announcement is stored as empty text: with the key missing, the optional would be
    // empty and differ from "".
    QCOMPARE(stored(StoreKeys::announcement), announcement);
    QCOMPARE(service().blocked(), blocked);
}

void TstPanelHeartbeat::webRevision_data()
{
    QTest::addColumn<QString>("synced");    // stored "web_rev"; "" = none
    QTest::addColumn<QByteArray>("first");  // web_rev of the first answer
    QTest::addColumn<QByteArray>("second"); // of the second; "" = missing
    QTest::addColumn<bool>("secondFails");
    QTest::addColumn<qint64>("rev");
    QTest::addColumn<bool>("changed");

    // The second answer leaves the 7 of the first in place, and 7 against the synced 3 is a
    // change.
    QTest::newRow("missing keeps the old") << "3" << QByteArray("7") << QByteArray() << false << qint64(7) << true;
    QTest::newRow("null keeps the old") << "" << QByteArray("7") << QByteArray("null") << false << qint64(7) << true;
    // 5 would have been a change, but the latest answer counts, and its 7 equals the synced
    // revision.
    QTest::newRow("synced is no change") << "7" << QByteArray("5") << QByteArray("7") << false << qint64(7) << false;
    // 0 differs from the synced 3 and still reports no change, so zero is an exception to the
    // plain comparison.
    QTest::newRow("zero never counts") << "3" << QByteArray("5") << QByteArray("0") << false << qint64(0) << false;
    QTest::newRow("zero against none") << "" << QByteArray("0") << QByteArray("0") << false << qint64(0) << false;
    // 9.8 becomes 9: the fraction is dropped, not rounded.
    QTest::newRow("fraction is cut") << "" << QByteArray("2") << QByteArray("9.8") << false << qint64(9) << true;
    // 1e300 does not fit into 64 bits. The beat throws and the 2 from before stays, which is still
    // a change because nothing was synced.
    QTest::newRow("out of range fails") << "" << QByteArray("2") << QByteArray("1e300") << true << qint64(2) << true;
    // Stored text that is no number is treated like a missing revision, so 2 counts as a change
    // and nothing throws.
    QTest::newRow("unparsable stored is none") << "x" << QByteArray("2") << QByteArray() << false << qint64(2) << true;
}

void TstPanelHeartbeat::webRevision()
{
    QFETCH(QString, synced);
    QFETCH(QByteArray, first);
    QFETCH(QByteArray, second);
    QFETCH(bool, secondFails);
    QFETCH(qint64, rev);
    QFETCH(bool, changed);
    if (!synced.isEmpty())
        set(StoreKeys::webRev, synced);
    answer(R"({"web_rev":)" + first + "}");
    beat();
    // An empty column value leaves the key out altogether, which is a different case from sending
    // null.
    answer(second.isEmpty() ? QByteArray("{}") : R"({"web_rev":)" + second + "}");
    if (secondFails)
        QVERIFY_THROWS_EXCEPTION(std::exception, beat());
    else
        beat();
    QCOMPARE(service().webRev(), rev);
    QCOMPARE(service().webPlaylistsChanged(), changed);

    // Recording the current revision as synced ends the change. Rows that had none pass through
    // here as well and must stay that way.
    await(service().setSyncedWebRev(rev));
    QCOMPARE(stored(StoreKeys::webRev), QString::number(rev));
    QVERIFY(!service().webPlaylistsChanged());
}

void TstPanelHeartbeat::duplicatesAreQueuedOnceAndAgainAfterDeletion()
{
    answer(R"({"notifications":)" + notes({1, 2}) + "}");
    beat();
    // The same ids again before the shell took them: neither queued nor stored twice.
    beat();
    // The queue keeps the order in which the notes were sent, while the inbox puts the newest
    // first.
    QCOMPARE(idsOf(service().takePendingNotifications()), (QList<qint64>{1, 2}));
    QCOMPARE(idsOf(service().inbox()), (QList<qint64>{2, 1}));
    // Taking the notes empties the queue, so each one is handed to the shell once.
    QVERIFY(service().takePendingNotifications().isEmpty());

    // Taken and read: the inbox still knows them.
    await(service().markNotificationsRead({1}));
    answer(R"({"notifications":)" + notes({1, 2, 3}) + "}");
    beat();
    // The queue was empty before this beat, so it cannot be what holds back 1 and 2; the inbox has
    // to be what recognises them.
    QCOMPARE(idsOf(service().takePendingNotifications()), QList<qint64>{3});
    QCOMPARE(idsOf(service().inbox()), (QList<qint64>{3, 2, 1}));

    // Deleted: the panel may send it again, and then it counts as new.
    await(service().deleteNotifications({1}));
    QCOMPARE(idsOf(service().inbox()), (QList<qint64>{3, 2}));
    // The same answer with 1, 2 and 3 is still in force, and only the deleted 1 is missing from
    // the inbox.
    beat();
    QCOMPARE(idsOf(service().takePendingNotifications()), QList<qint64>{1});
    // The order follows arrival and not the number: 1 comes back at the front, before 3.
    QCOMPARE(idsOf(service().inbox()), (QList<qint64>{1, 3, 2}));
    // It was marked read before it was deleted, and that mark is not remembered.
    QVERIFY(!service().inbox().first().read);

    // Deleting a notification that still waits to be shown drops it from the waiting list.
    answer(R"({"notifications":)" + notes({4, 5}) + "}");
    beat();
    await(service().deleteNotifications({4}));
    // 4 was deleted before the shell had taken it, so only 5 is handed out.
    QCOMPARE(idsOf(service().takePendingNotifications()), QList<qint64>{5});
}

void TstPanelHeartbeat::fullInboxKeepsTheNewestFirst()
{
    QByteArrayList stored;
    // Counted down because the stored list has the newest first. The 50 entries fill the inbox
    // exactly, so the next note has to push one out.
    for (qint64 id = 50; id >= 1; --id)
        stored.append(note(id));
    set(StoreKeys::notifInbox, QString::fromUtf8("[" + stored.join(',') + "]"));
    QCOMPARE(service().inbox().size(), 50);

    answer(R"({"notifications":)" + notes({101, 102, 103}) + "}");
    beat();
    const QList<qint64> ids = idsOf(service().inbox());
    QCOMPARE(ids.size(), 50);
    // Three came in, so three had to go: 50 + 3 is 53, and the oldest, 3, 2 and 1, fall off the
    // end, which leaves 4 as the last.
    QCOMPARE(ids.mid(0, 4), (QList<qint64>{103, 102, 101, 50}));
    QCOMPARE(ids.last(), qint64(4));
}

void TstPanelHeartbeat::malformedElementsAreSkipped()
{
    // Between two good notes stand an id that is text, a missing id, an id too large for 64 bits
    // and an element that is no object. Each is passed over by itself, so the note after them has
    // to come through.
    answer(R"({"announcement":"A","notifications":[)" + note(1) +
           R"(,{"id":"seven","title":"no number"},{"title":"no id"},{"id":1e300},"text",)" + note(2, "banner") +
           R"(],"web_rev":6})");
    beat();
    const QList<PanelNotification> pending = service().takePendingNotifications();
    QCOMPARE(idsOf(pending), (QList<qint64>{1, 2}));
    // The style decides: "popup" sets the flag and "banner" does not.
    QVERIFY(pending.at(0).isPopup);
    QVERIFY(!pending.at(1).isPopup);
    QCOMPARE(idsOf(service().inbox()), (QList<qint64>{2, 1}));
    // The steps after the notifications still applied.
    QCOMPARE(service().webRev(), qint64(6));
    QCOMPARE(stored(StoreKeys::announcement), QStringLiteral("A"));
}

void TstPanelHeartbeat::failedBeatsChangeNothing_data()
{
    // The number is an index into the list of failures in the test function, so rows and list have
    // to keep the same order.
    QTest::addColumn<int>("kind");
    QTest::newRow("503") << 0;
    QTest::newRow("stall") << 1;
    QTest::newRow("list body") << 2;
    QTest::newRow("not json") << 3;
}

void TstPanelHeartbeat::failedBeatsChangeNothing()
{
    QFETCH(int, kind);
    const QByteArray good =
        R"({"announcement":"İlk","blocked":true,"notifications":)" + notes({1}) + R"(,"web_rev":3})";
    answer(good);
    beat();
    // The whole entries are kept, not just the ids, so a changed read mark or text would show as
    // well.
    const QList<PanelNotification> inbox = service().inbox();
    // Two of the failing answers carry an announcement "X", one under status 503 and one inside a
    // list. If either were applied, the check of the announcement below would show it.
    const QList<FakeResponse> failures{FakeResponse::json(R"({"announcement":"X"})", 503), FakeResponse::stalled(),
                                       FakeResponse::json(R"([{"announcement":"X"}])"),
                                       FakeResponse::text("<html>", "text/html")};
    m_panel->onApi(kBeat, failures.at(kind));
    // All four kinds reach the caller as an exception and not as a beat that quietly did nothing.
    QVERIFY_THROWS_EXCEPTION(std::exception, beat());
    QCOMPARE(service().announcement(), QStringLiteral("İlk"));
    QVERIFY(service().blocked());
    QCOMPARE(service().inbox(), inbox);
    QCOMPARE(service().webRev(), qint64(3));

    // The next beat works.
    answer(R"({"announcement":"Sonra","notifications":)" + notes({2}) + "}");
    beat();
    QCOMPARE(service().announcement(), QStringLiteral("Sonra"));
    QVERIFY(!service().blocked());
    // The first note is still there, and the new one goes in front of it as if the failure had not
    // happened.
    QCOMPARE(idsOf(service().inbox()), (QList<qint64>{2, 1}));
}

void TstPanelHeartbeat::unreadableInboxEntryIsSkipped()
{
    set(StoreKeys::notifInbox, QString::fromUtf8("[" + note(3) + R"(,{"id":"x"},7,)" + note(1) + "]"));
    // An object whose id is text and a bare 7 are passed over. The list was written after init(),
    // so inbox() has to read the store and cannot answer from an earlier copy.
    QCOMPARE(idsOf(service().inbox()), (QList<qint64>{3, 1}));

    // The next write keeps the good entries.
    answer(R"({"notifications":)" + notes({4}) + "}");
    beat();
    QCOMPARE(idsOf(service().inbox()), (QList<qint64>{4, 3, 1}));

    // Text that is no list at all reads as empty and is replaced by the next write.
    set(StoreKeys::notifInbox, QStringLiteral("{broken"));
    // Reading does not throw on broken text; otherwise one bad value would make each later beat
    // fail at its notifications.
    QVERIFY(service().inbox().isEmpty());
    answer(R"({"notifications":)" + notes({5}) + "}");
    beat();
    QCOMPARE(idsOf(service().inbox()), QList<qint64>{5});
}

void TstPanelHeartbeat::markingReadIsLocalFirst()
{
    answer(R"({"notifications":)" + notes({1, 2, 3}) + "}");
    beat();
    // The panel fails the report; the local inbox is marked all the same.
    m_panel->onApi(kRead, FakeResponse::withStatus(500));
    // 3 is given twice, and the report below must hold it once. The status 500 does not come back
    // as an exception: the call ends normally.
    await(service().markNotificationsRead({1, 3, 3}));
    const QList<PanelNotification> inbox = service().inbox();
    QCOMPARE(idsOf(inbox), (QList<qint64>{3, 2, 1}));
    QCOMPARE(inbox.at(0).read, true);
    // 2 was not named and stays unread between two entries that were marked.
    QCOMPARE(inbox.at(1).read, false);
    QCOMPARE(inbox.at(2).read, true);
    // Marking rewrites the stored list, so the other fields have to survive that.
    QCOMPARE(inbox.at(0).title, QStringLiteral("T3"));

    QCOMPARE(m_panel->apiCount(kRead), 1);
    const QJsonObject body = QJsonDocument::fromJson(m_panel->apiRequests(kRead).first().body).object();
    QCOMPARE(body.value(u"device_id"_s).toString(), service().deviceId());
    QList<qint64> ids;
    for (const QJsonValue v : body.value(u"ids"_s).toArray()) {
        // The ids have to be JSON numbers; sent as text they would fail here.
        QVERIFY(v.isDouble());
        ids.append(v.toInteger());
    }
    // Sorted because the order in the report does not matter. A repeated 3 would still show, as
    // the list would then be 1, 3, 3.
    std::sort(ids.begin(), ids.end());
    QCOMPARE(ids, (QList<qint64>{1, 3}));

    // Nothing to mark: no call at all.
    await(service().markNotificationsRead({}));
    // The count is still the one from before, so an empty list is dropped ahead of the network.
    QCOMPARE(m_panel->apiCount(kRead), 1);
}

QTEST_GUILESS_MAIN(TstPanelHeartbeat)
#include "tst_panel_heartbeat.moc"
