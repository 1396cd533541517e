/*
 * Drives DatabaseService and SecretBox against real files in temporary folders and checks both
 * what the getters return and what lies on disk. Writes are coroutine tasks: await runs one to its
 * end and lets its exception out, so a test must await a write before it reopens the store or
 * reads the file. After reopen(), a correct getter proves that the value came from the file and
 * not from memory. Raw reads through a second SQLite connection show whether secrets were sealed.
 * Tests that need a store build it in their own body, so they share no data and can run in any
 * order.
 */
#include "services/database_service.h"
#include "services/secret_box.h"
#include "services/store_keys.h"
#include "support/await.h"
#include "support/temp_store.h"
#include "utils/user_error.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QtTest>

#include <csignal>
#include <sys/resource.h>

using test_support::await;
using test_support::TempStore;
using test_support::TestClock;

namespace {

// Milliseconds since the epoch. A fixed start makes time stamps exact, for example kStart + 2000
// after two one-second steps of the test clock.
constexpr qint64 kStart = 1'700'000'000'000;

// The result depends on n and tag alone, so a test can call this again to build the list it
// expects instead of keeping a copy. Names contain "Kanal" and addresses contain "s3cretPass", the
// two strings the cache test searches for in the file bytes.
QList<Channel> sampleChannels(int n, const QString &tag)
{
    QList<Channel> out;
    for (int i = 0; i < n; ++i) {
        Channel c(QStringLiteral("%1_%2").arg(tag).arg(i), QStringLiteral("Kanal %1").arg(i),
                  QStringLiteral("http://h:8080/live/user/s3cretPass/%1.ts").arg(i), std::nullopt);
        c.groupTitle = tag;
        out.append(c);
    }
    return out;
}

// Two calls with the same arguments compare equal, because the creation time is a fixed UTC moment
// and not the current time. That lets tests compare a whole Playlist after a round trip.
Playlist xtreamPlaylist(const QString &id, const QString &password)
{
    Playlist p;
    p.id = id;
    p.name = QStringLiteral("Hesap ") + id;
    p.type = PlaylistType::xtream;
    p.xtreamHost = QStringLiteral("http://h:8080");
    p.xtreamUsername = QStringLiteral("user");
    p.xtreamPassword = password;
    p.createdAt = QDateTime::fromMSecsSinceEpoch(kStart, Qt::UTC);
    return p;
}

// The raw value of a key as the SQLite file holds it, read through a second connection.
QString rawStored(const QString &dbPath, const QString &key)
{
    // Stays a null string if the file can't be opened or the key has no row.
    QString value;
    {
        // The inner block ends the life of the query and the database handle before removeDatabase
        // runs. Qt requires this: removing a connection that is still in use leaves its queries
        // broken and prints a warning.
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("peek"));
        db.setDatabaseName(dbPath);
        if (db.open()) {
            QSqlQuery q(db);
            q.prepare(QStringLiteral("SELECT value FROM kv WHERE key = ?"));
            q.addBindValue(key);
            if (q.exec() && q.next())
                value = q.value(0).toString();
        }
    }
    QSqlDatabase::removeDatabase(QStringLiteral("peek"));
    return value;
}

// Caps the size of any file this process writes (a full disk, as far as a writer can tell);
// the signal such a write raises is ignored so the write fails with an error instead.
class FileSizeLimit
{
public:
    // The limit holds for the whole process, SQLite's files included, so keep an instance in a
    // narrow scope around the one write that has to fail.
    explicit FileSizeLimit(rlim_t bytes)
    {
        ::getrlimit(RLIMIT_FSIZE, &m_saved);
        // Ignored before the limit drops, because the default action of SIGXFSZ ends the process.
        // With the signal ignored, a write past the limit returns an error to its caller.
        m_handler = std::signal(SIGXFSZ, SIG_IGN);
        rlimit limit = m_saved;
        // Lowers just the soft limit. The hard limit keeps its saved value, since an unprivileged
        // process that lowered it could not raise it again in the destructor.
        limit.rlim_cur = bytes;
        ::setrlimit(RLIMIT_FSIZE, &limit);
    }
    ~FileSizeLimit()
    {
        ::setrlimit(RLIMIT_FSIZE, &m_saved);
        // Put back after the limit is lifted, so there is no moment in which a small limit meets
        // the default, process-ending action.
        std::signal(SIGXFSZ, m_handler);
    }
    // A copy would restore the limit a second time when it is destroyed, possibly while the first
    // object's scope still counts on the cap.
    FileSizeLimit(const FileSizeLimit &) = delete;
    FileSizeLimit &operator=(const FileSizeLimit &) = delete;

private:
    rlimit m_saved{};
    // The signal handling found at construction, kept so that the destructor can reinstate it.
    void (*m_handler)(int) = nullptr;
};

} // namespace

// Qt Test runs each private slot as a test. A slot named like another with "_data" added is not a
// test itself: it fills the table, and the matching test runs once per row, reading columns with
// QFETCH or comparing against them with QTEST.
class TestDatabaseService : public QObject
{
    Q_OBJECT

private slots:
    void valuesSurviveReopen()
    {
        TempStore s;
        await(s.db().setString(QStringLiteral("k_str"), QStringLiteral("değer")));
        // 1LL << 40 is 1099511627776, which does not fit in 32 bits, so a narrowing anywhere on
        // the way to the file and back would show.
        await(s.db().setInt(QStringLiteral("k_int"), 1LL << 40));
        // A stored false has to come back as a value and must not be confused with a key that was
        // never written.
        await(s.db().setBool(QStringLiteral("k_bool"), false));
        // The empty string in the middle checks that the list encoding keeps empty items and their
        // position, and the "ç" that it keeps text outside ASCII.
        await(s.db().setStringList(QStringLiteral("k_list"), {QStringLiteral("a"), QString(), QStringLiteral("ç")}));
        await(s.db().setString(QStringLiteral("gone"), QStringLiteral("x")));
        await(s.db().remove(QStringLiteral("gone")));
        s.reopen();
        QCOMPARE(s.db().getString(QStringLiteral("k_str")), QStringLiteral("değer"));
        QCOMPARE(s.db().getInt(QStringLiteral("k_int")), 1LL << 40);
        QCOMPARE(s.db().getBool(QStringLiteral("k_bool")), false);
        QCOMPARE(s.db().getStringList(QStringLiteral("k_list")),
                 QStringList({QStringLiteral("a"), QString(), QStringLiteral("ç")}));
        QVERIFY(!s.db().containsKey(QStringLiteral("gone")));
    }

    void writesAreVisibleBeforeCommitAndLastWriteWins()
    {
        TempStore s;
        // Neither task is awaited before the read below, so the getter must already see the second
        // value while the writes may still be on their way to the file. The reopen afterwards
        // checks that they reached it in call order.
        auto first = s.db().setString(QStringLiteral("k"), QStringLiteral("1"));
        auto second = s.db().setString(QStringLiteral("k"), QStringLiteral("2"));
        QCOMPARE(s.db().getString(QStringLiteral("k")), QStringLiteral("2"));
        await(std::move(first));
        await(std::move(second));
        s.reopen();
        QCOMPARE(s.db().getString(QStringLiteral("k")), QStringLiteral("2"));
    }

    void settingsDefaultsAndClamps_data()
    {
        QTest::addColumn<QVariant>("liveBuffer");
        QTest::addColumn<QVariant>("videoFit");
        QTest::addColumn<int>("expectedBuffer");
        QTest::addColumn<int>("expectedFit");
        // An invalid QVariant means that nothing is stored, so 6 and 2 are the defaults.
        QTest::newRow("absent") << QVariant() << QVariant() << 6 << 2;
        QTest::newRow("accepted") << QVariant::fromValue<qint64>(20) << QVariant::fromValue<qint64>(0) << 20 << 0;
        QTest::newRow("fast") << QVariant::fromValue<qint64>(2) << QVariant::fromValue<qint64>(1) << 2 << 1;
        // 15 lies between the accepted 12 and 20 and still reads as 6, so the buffer takes
        // particular values and not a range; other numbers fall back to the default.
        QTest::newRow("out of range") << QVariant::fromValue<qint64>(15) << QVariant::fromValue<qint64>(7) << 6 << 2;
        // The fit behaves differently from the buffer: -1 reads as 0, the nearest end, and not as
        // the default 2.
        QTest::newRow("negative fit") << QVariant::fromValue<qint64>(12) << QVariant::fromValue<qint64>(-1) << 12 << 0;
        // Types are not converted on reading. The text "20" does not become 20 and true does not
        // become 1, so both settings give their defaults.
        QTest::newRow("foreign types") << QVariant(QStringLiteral("20")) << QVariant(true) << 6 << 2;
    }

    void settingsDefaultsAndClamps()
    {
        QFETCH(QVariant, liveBuffer);
        QFETCH(QVariant, videoFit);
        TempStore s;
        // Writes through the typed setter that matches the variant, under the full prefixed key,
        // so a row can store a type the getter does not expect. setSetting is not involved. An
        // invalid variant matches no branch and leaves the key absent.
        const auto put = [&s](const QString &name, const QVariant &v) {
            const QString key = StoreKeys::settingPrefix + name;
            if (v.metaType().id() == QMetaType::LongLong)
                await(s.db().setInt(key, v.toLongLong()));
            else if (v.metaType().id() == QMetaType::Bool)
                await(s.db().setBool(key, v.toBool()));
            else if (v.isValid())
                await(s.db().setString(key, v.toString()));
        };
        put(Settings::liveBuffer, liveBuffer);
        put(Settings::videoFit, videoFit);
        s.reopen();
        QTEST(s.db().liveBuffer(), "expectedBuffer");
        QTEST(s.db().videoFit(), "expectedFit");
    }

    void genericSettings()
    {
        TempStore s;
        // Nothing has been stored yet, so these three are the built-in defaults. Two of them are
        // then overwritten with different values to show that a stored value wins.
        QCOMPARE(s.db().audioLang(), QStringLiteral("tr"));
        QCOMPARE(s.db().subLang(), QStringLiteral("tr"));
        QCOMPARE(s.db().miniOnExit(), true);
        await(s.db().setSetting(Settings::subLang, QStringLiteral("off")));
        await(s.db().setSetting(Settings::miniOnExit, false));
        await(s.db().setSetting(QStringLiteral("volume"), 70));
        s.reopen();
        QCOMPARE(s.db().subLang(), QStringLiteral("off"));
        QCOMPARE(s.db().miniOnExit(), false);
        // Spells out the full key, which pins the stored name. A changed prefix or setting name
        // would make settings in existing stores unreadable.
        QCOMPARE(s.db().getBool(QStringLiteral("setting_mini_on_exit")), false);
        // The second argument is the default and also fixes the type that is read: an int default
        // reads the stored 70.
        QCOMPARE(s.db().getSetting(QStringLiteral("volume"), 0), 70);
        // A stored value of another type reads as the caller's default.
        QCOMPARE(s.db().getSetting(QStringLiteral("volume"), QStringLiteral("x")), QStringLiteral("x"));
        QCOMPARE(s.db().hideAdultContent(), true);
        QCOMPARE(s.db().onboarded(), false);
        QCOMPARE(s.db().smartRecs(), true);
    }

    void playlistsKeepOrderAndSealPasswords()
    {
        TempStore s;
        await(s.db().savePlaylist(xtreamPlaylist(QStringLiteral("1"), QStringLiteral("pässwörd-1"))));
        await(s.db().savePlaylist(xtreamPlaylist(QStringLiteral("2"), QStringLiteral("pässwörd-2"))));
        // Same id as the first playlist, so this save must replace that entry where it stands.
        // Afterwards the list still has two entries with id "1" in front, not three and not a
        // reordered pair.
        Playlist renamed = xtreamPlaylist(QStringLiteral("1"), QStringLiteral("pässwörd-1"));
        renamed.name = QStringLiteral("Yeni ad");
        await(s.db().savePlaylist(renamed));
        s.reopen();
        const QList<Playlist> list = s.db().playlistsSync();
        QCOMPARE(list.size(), 2);
        QCOMPARE(list[0], renamed);
        QCOMPARE(list[1].xtreamPassword, QStringLiteral("pässwörd-2"));

        // The name is looked for first: finding it proves that the row was really read, which
        // gives the missing password below its meaning.
        const QString raw = rawStored(s.storePath(), StoreKeys::playlists);
        QVERIFY(raw.contains(QStringLiteral("Yeni ad")));
        QVERIFY(!raw.contains(QStringLiteral("pässwörd")));

        await(s.db().deletePlaylist(QStringLiteral("1")));
        s.reopen();
        // The entry that remains must still open after its neighbour is gone, so deleting must not
        // disturb what is sealed for the others.
        QCOMPARE(s.db().playlistsSync().size(), 1);
        QCOMPARE(s.db().playlistsSync().first().xtreamPassword, QStringLiteral("pässwörd-2"));
    }

    void clearPasswordsStoredEarlierAreRead()
    {
        TempStore s;
        // The brackets turn one playlist object into the array the key holds. Writing it with
        // setString goes round savePlaylist, the step that seals passwords.
        const QByteArray legacy = "[" + xtreamPlaylist(QStringLiteral("7"), QStringLiteral("clear-pw")).toJson() + "]";
        await(s.db().setString(StoreKeys::playlists, QString::fromUtf8(legacy)));
        QCOMPARE(s.db().playlistsSync().first().xtreamPassword, QStringLiteral("clear-pw"));
        // The next write stores it protected.
        await(s.db().savePlaylist(s.db().playlistsSync().first()));
        QVERIFY(!rawStored(s.storePath(), StoreKeys::playlists).contains(QStringLiteral("clear-pw")));
    }

    void corruptPlaylistsReadAsEmpty()
    {
        TempStore s;
        // Text that does not parse and, below, a value of the wrong type both read as an empty
        // list. The getter must not throw, since one bad value would then block every caller that
        // lists playlists.
        await(s.db().setString(StoreKeys::playlists, QStringLiteral("{not json")));
        QVERIFY(s.db().playlistsSync().isEmpty());
        await(s.db().setInt(StoreKeys::playlists, 5));
        QVERIFY(s.db().playlistsSync().isEmpty());
    }

    void pinHash_data()
    {
        QTest::addColumn<QString>("pin");
        QTest::addColumn<QString>("hash");
        // Each step multiplies by 31 and adds the next character code: 97 * 961 + 98 * 31 + 99 =
        // 96354, which is 17862 in hex.
        QTest::newRow("abc") << QStringLiteral("abc") << QStringLiteral("17862");
        QTest::newRow("empty") << QString() << QStringLiteral("0");
        // Same arithmetic as Java's String.hashCode, read as unsigned: -1867378635 for "123456789".
        QTest::newRow("wraps at 2^32") << QStringLiteral("123456789") << QStringLiteral("90b21035");
        // The sum is 1509442, or 170842 in hex. Padding to eight digits would give 00170842 and no
        // longer match hashes already stored.
        QTest::newRow("no leading zeros") << QStringLiteral("1234") << QStringLiteral("170842");
    }

    void pinHash()
    {
        QFETCH(QString, pin);
        QTEST(DatabaseService::hashPin(pin), "hash");
    }

    // With no PIN set, verifyParentalPin accepts any input, so a caller that has to know whether a
    // PIN exists must ask hasParentalPin.
    void parentalPin()
    {
        TempStore s;
        QVERIFY(!s.db().hasParentalPin());
        QVERIFY(s.db().verifyParentalPin(QStringLiteral("9999")));
        await(s.db().setParentalPin(QStringLiteral("1234")));
        QVERIFY(s.db().hasParentalPin());
        QVERIFY(s.db().verifyParentalPin(QStringLiteral("1234")));
        QVERIFY(!s.db().verifyParentalPin(QStringLiteral("4321")));
        // Pins the stored form, the same hash as the "1234" row above. Changing hashPin would lock
        // out users whose PIN is already saved.
        QCOMPARE(s.db().getString(StoreKeys::parentalPinHash).value_or(QString()), QStringLiteral("170842"));
    }

    // A position save reseals only the address it brings: the other entries keep their sealed
    // form byte for byte (sealing anew would give each a fresh nonce).
    void historySealsEachAddressOnce()
    {
        TempStore s;
        const auto item = [](const QString &n) {
            return QJsonObject{{QStringLiteral("name"), n},
                               {QStringLiteral("url"), QStringLiteral("http://h/movie/u/pw/%1.mkv").arg(n)}};
        };
        await(s.db().saveLastWatched(QStringLiteral("a"), WatchUpdate{10, 100, item(QStringLiteral("a"))}));
        await(s.db().saveLastWatched(QStringLiteral("b"), WatchUpdate{10, 100, item(QStringLiteral("b"))}));
        // Reads the address of one entry as the file holds it, past any copy in memory. An unknown
        // id gives a null string.
        const auto sealedOf = [&s](const QString &id) {
            for (const QJsonValue v :
                 QJsonDocument::fromJson(rawStored(s.storePath(), StoreKeys::watchHistory).toUtf8()).array()) {
                if (v[QStringLiteral("id")].toString() == id)
                    return v[QStringLiteral("item")][QStringLiteral("url")].toString();
            }
            return QString();
        };
        const QString sealedA = sealedOf(QStringLiteral("a"));
        // Without this check the comparisons below would also hold for an address left in the
        // clear or for two null strings.
        QVERIFY(SecretBox::isSealedText(sealedA));
        await(s.db().saveLastWatched(QStringLiteral("b"), WatchUpdate{20, 100, item(QStringLiteral("b"))}));
        QCOMPARE(sealedOf(QStringLiteral("a")), sealedA);
        // The reopen drops whatever the store remembered, so the next save of "b" has to carry
        // over the sealed address of "a" from the stored row.
        s.reopen();
        await(s.db().saveLastWatched(QStringLiteral("b"), WatchUpdate{30, 100, item(QStringLiteral("b"))}));
        QCOMPARE(sealedOf(QStringLiteral("a")), sealedA);
        // Keeping the sealed form must not cost readability: the entry still opens to the address
        // first saved.
        QCOMPARE(s.db().watchEntry(QStringLiteral("a"))->item->value(QStringLiteral("url")).toString(),
                 QStringLiteral("http://h/movie/u/pw/a.mkv"));
    }

    void favoritesToggle()
    {
        TempStore s;
        await(s.db().toggleFavorite(QStringLiteral("a")));
        await(s.db().toggleFavorite(QStringLiteral("b")));
        const QSet<QString> before = await(s.db().getFavoriteIds());
        // Toggling twice has to cancel out. The second toggle removes the id, and the stored list
        // below still holds "a" and "b" in the order they were added.
        await(s.db().toggleFavorite(QStringLiteral("c")));
        await(s.db().toggleFavorite(QStringLiteral("c")));
        QCOMPARE(await(s.db().getFavoriteIds()), before);
        QCOMPARE(s.db().getStringList(StoreKeys::favorites), QStringList({QStringLiteral("a"), QStringLiteral("b")}));
    }

    void watchHistoryKeepsOldValues()
    {
        TempStore s;
        TestClock clock(kStart);
        const QJsonObject item{{QStringLiteral("name"), QStringLiteral("Film")},
                               {QStringLiteral("url"), QStringLiteral("http://h/movie/user/s3cretPass/1.mp4")}};
        await(
            s.db().saveLastWatched(QStringLiteral("vod_1"), {.positionSecs = 100, .durationSecs = 600, .item = item}));
        clock.advance(1000);
        await(s.db().saveLastWatched(QStringLiteral("vod_2"), {.positionSecs = 5}));
        clock.advance(1000);
        // Without an update the save refreshes the time stamp and moves the entry to the front,
        // but keeps the position, duration and item saved before. Hence vod_1 comes first with
        // kStart + 2000 and still has 100, 600 and its item.
        await(s.db().saveLastWatched(QStringLiteral("vod_1")));
        s.reopen();
        const QList<WatchEntry> list = s.db().watchEntryList();
        QCOMPARE(list.size(), 2);
        QCOMPARE(list[0].id, QStringLiteral("vod_1"));
        QCOMPARE(list[0].ts, kStart + 2000);
        QCOMPARE(list[0].pos, 100);
        QCOMPARE(list[0].dur, 600);
        QCOMPARE(list[0].item, item);
        // vod_2 was saved without a duration, which must stay absent and not turn into 0.
        QCOMPARE(list[1].dur, std::nullopt);
        // The stream address carries the account password: never in the clear on disk.
        const QString raw = rawStored(s.storePath(), StoreKeys::watchHistory);
        // Also pins the field order. QJsonObject sorts its keys, which would put "dur" before
        // "id", so the entry text can't come from serializing a plain QJsonObject.
        QVERIFY(raw.startsWith(QStringLiteral("[{\"id\":\"vod_1\",\"ts\":")));
        QVERIFY(!raw.contains(QStringLiteral("s3cretPass")));
    }

    void watchHistoryCap()
    {
        TempStore s;
        // The loop includes the cap itself, so it saves one entry more than fits. id0, the oldest,
        // falls out and id300 down to id1 remain. The literal id300 ties this test to a cap of
        // 300. Saves may share a millisecond, so the order must follow the saves and not rest on
        // time stamps alone.
        for (int i = 0; i <= DatabaseService::kHistoryCap; ++i)
            await(s.db().saveLastWatched(QStringLiteral("id%1").arg(i), {.positionSecs = i}));
        QCOMPARE(s.db().watchEntryList().size(), DatabaseService::kHistoryCap);
        QVERIFY(!s.db().watchEntry(QStringLiteral("id0")));
        QCOMPARE(s.db().watchEntryList().first().id, QStringLiteral("id300"));
        QCOMPARE(s.db().watchEntryList().last().id, QStringLiteral("id1"));
    }

    void progress_data()
    {
        QTest::addColumn<qint64>("pos");
        QTest::addColumn<qint64>("dur");
        QTest::addColumn<double>("progress"); // -1: none
        QTest::addColumn<bool>("watched");
        QTest::addColumn<qint64>("lastPosition"); // -1: none
        // 552 / 600 is exactly 0.92 and already counts as watched. A watched entry has no last
        // position, so playback starts from the beginning.
        QTest::newRow("watched at 92 %") << qint64(552) << qint64(600) << 0.92 << true << qint64(-1);
        // 551 / 600 is about 0.918, below the threshold, so the position is kept for resuming.
        QTest::newRow("just below") << qint64(551) << qint64(600) << 551.0 / 600 << false << qint64(551);
        // A zero duration gives no progress at all instead of a division by zero, while the
        // position can still be resumed.
        QTest::newRow("zero duration") << qint64(30) << qint64(0) << -1.0 << false << qint64(30);
        // 700 / 600 would be about 1.17; progress is capped at 1.
        QTest::newRow("past the end") << qint64(700) << qint64(600) << 1.0 << true << qint64(-1);
    }

    void progress()
    {
        QFETCH(qint64, pos);
        QFETCH(qint64, dur);
        QFETCH(double, progress);
        QFETCH(qint64, lastPosition);
        TempStore s;
        const QString id = QStringLiteral("vod_9");
        await(s.db().saveLastWatched(id, {.positionSecs = pos, .durationSecs = dur}));
        const auto p = s.db().progressOf(id);
        // The table uses -1 for "none", so a non-negative expected value means that the optional
        // must be filled.
        QCOMPARE(p.has_value(), progress >= 0);
        if (p)
            QVERIFY(qAbs(*p - progress) < 1e-9);
        QTEST(s.db().isWatched(id), "watched");
        QCOMPARE(await(s.db().getLastPosition(id)).value_or(-1), lastPosition);
        QCOMPARE(await(s.db().getLastPosition(QStringLiteral("unknown"))), std::nullopt);
    }

    void removeAndClearHistory()
    {
        TempStore s;
        await(s.db().saveLastWatched(QStringLiteral("a")));
        await(s.db().saveLastWatched(QStringLiteral("b")));
        await(s.db().removeWatchEntry(QStringLiteral("a")));
        s.reopen();
        QCOMPARE(s.db().watchEntryList().size(), 1);
        await(s.db().clearWatchHistory());
        s.reopen();
        QVERIFY(s.db().watchEntryList().isEmpty());
        // Clearing removes the key itself and does not leave an empty list behind.
        QVERIFY(!s.db().containsKey(StoreKeys::watchHistory));
    }

    void knownPeople()
    {
        TempStore s;
        // The third argument is the photo address. A person without one is not stored.
        await(s.db().saveKnownPerson(QStringLiteral("Nobody"), QStringLiteral("Oyuncu"), QString()));
        QVERIFY(s.db().knownPeople().isEmpty());
        // Saves P0 to P154, five more than the cap of 150, so P0 to P4 drop out. Saving P100 again
        // then moves it to the front with its new role and photo, leaves P154 second and must not
        // create a second P100.
        for (int i = 0; i < DatabaseService::kKnownPeopleCap + 5; ++i)
            await(s.db().saveKnownPerson(QStringLiteral("P%1").arg(i), QStringLiteral("Oyuncu"),
                                         QStringLiteral("http://p/%1").arg(i)));
        await(s.db().saveKnownPerson(QStringLiteral("P100"), QStringLiteral("Yönetmen"), QStringLiteral("http://new")));
        s.reopen();
        const QList<KnownPerson> people = s.db().knownPeople();
        QCOMPARE(people.size(), DatabaseService::kKnownPeopleCap);
        // KnownPerson lists name, address, role, while saveKnownPerson takes name, role, address.
        // All three are strings, so the compiler won't notice a swap.
        QCOMPARE(people[0],
                 (KnownPerson{QStringLiteral("P100"), QStringLiteral("http://new"), QStringLiteral("Yönetmen")}));
        QCOMPARE(people[1].name, QStringLiteral("P154"));
        QCOMPARE(std::count_if(people.begin(), people.end(),
                               [](const KnownPerson &p) { return p.name == QLatin1String("P100"); }),
                 1);

        // The number 1 is not an object and is skipped alone; the valid entry next to it survives.
        // Text that is not JSON, below, gives an empty list.
        await(s.db().setString(StoreKeys::knownPeople, QStringLiteral("[1, {\"n\":\"A\",\"r\":\"x\",\"p\":\"y\"}]")));
        QCOMPARE(s.db().knownPeople().size(), 1);
        await(s.db().setString(StoreKeys::knownPeople, QStringLiteral("garbage")));
        QVERIFY(s.db().knownPeople().isEmpty());
    }

    void vodPeopleCapKeepsNewest()
    {
        TempStore s;
        // Both halves around the bar are blank, so there is nothing worth keeping and no entry is
        // made.
        await(s.db().saveVodPeople(QStringLiteral("vod_x"), QStringLiteral(" | ")));
        QVERIFY(s.db().vodPeople().isEmpty());
        // Fills the map exactly to the cap, so that the next new id forces one entry out.
        for (int i = 0; i < DatabaseService::kVodPeopleCap; ++i)
            await(s.db().saveVodPeople(QStringLiteral("vod_%1").arg(i), QStringLiteral("Cast %1|Dir").arg(i)));
        // Re-saving the oldest with new text makes it the newest, so vod_1 is dropped next.
        await(s.db().saveVodPeople(QStringLiteral("vod_0"), QStringLiteral("New cast|Dir")));
        await(s.db().saveVodPeople(QStringLiteral("vod_new"), QStringLiteral("A|B")));
        s.reopen();
        const auto map = s.db().vodPeople();
        QCOMPARE(map.size(), DatabaseService::kVodPeopleCap);
        QCOMPARE(map.value(QStringLiteral("vod_0")), QStringLiteral("New cast|Dir"));
        QVERIFY(!map.contains(QStringLiteral("vod_1")));
        // Together with the missing vod_1 this shows that exactly one entry was dropped, and that
        // it was the oldest.
        QVERIFY(map.contains(QStringLiteral("vod_2")));
        QCOMPARE(map.value(QStringLiteral("vod_new")), QStringLiteral("A|B"));
    }

    void cacheStaleness_data()
    {
        QTest::addColumn<qint64>("age");
        QTest::addColumn<bool>("stale");
        QTest::newRow("fresh") << qint64(0) << false;
        // The age must exceed the limit to be stale; an age equal to it is still fresh.
        QTest::newRow("exactly six hours") << DatabaseService::kCacheStaleAfterMs << false;
        QTest::newRow("six hours and 1 ms") << DatabaseService::kCacheStaleAfterMs + 1 << true;
    }

    void cacheStaleness()
    {
        QFETCH(qint64, age);
        TempStore s;
        // Set before the cache is written, so the stored time and the later age check use the same
        // test clock.
        TestClock clock(kStart);
        const QList<Channel> channels = sampleChannels(3, QStringLiteral("a"));
        await(s.db().cacheChannels(QStringLiteral("1"), channels));
        clock.advance(age);
        const auto cache = await(s.db().getCachedChannels(QStringLiteral("1")));
        QVERIFY(cache);
        // Staleness is just a flag: an old cache still delivers its channels, and the caller
        // decides whether to refresh.
        QCOMPARE(cache->channels, channels);
        QTEST(cache->stale, "stale");
    }

    void cacheIsSealedAndClearFilesStillRead()
    {
        TempStore s;
        const QList<Channel> channels = sampleChannels(50, QStringLiteral("grp"));
        await(s.db().cacheChannels(QStringLiteral("1"), channels));
        QFile f(s.db().cacheFilePath(QStringLiteral("1")));
        QVERIFY(f.open(QIODevice::ReadOnly));
        const QByteArray bytes = f.readAll();
        f.close();
        QVERIFY(!bytes.contains("s3cretPass"));
        QVERIFY(!bytes.contains("Kanal"));
        QVERIFY(!QFile::exists(f.fileName() + QStringLiteral(".tmp")));

        // A file written in the clear by an older build.
        QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        // Overwrites the file alone, so the time stamp from cacheChannels stays and the cache
        // still counts as present. Ten channels instead of fifty prove that the read goes to the
        // file and not to a copy in memory.
        f.write(Channel::listToJson(channels.mid(0, 10)));
        f.close();
        QCOMPARE(await(s.db().getCachedChannels(QStringLiteral("1")))->channels, channels.mid(0, 10));
    }

    void cacheWithoutTimestampOrFileIsNone()
    {
        TempStore s;
        await(s.db().cacheChannels(QStringLiteral("1"), sampleChannels(2, QStringLiteral("a"))));
        // A cache needs both its time key and its file. With either one missing the result is
        // "none" and not an error. The second half uses a fresh id, because id 1 has already lost
        // its time stamp.
        await(s.db().remove(QStringLiteral("channels_1_ts")));
        QCOMPARE(await(s.db().getCachedChannels(QStringLiteral("1"))).has_value(), false);

        await(s.db().cacheChannels(QStringLiteral("2"), sampleChannels(2, QStringLiteral("a"))));
        QVERIFY(QFile::remove(s.db().cacheFilePath(QStringLiteral("2"))));
        QCOMPARE(await(s.db().getCachedChannels(QStringLiteral("2"))).has_value(), false);
    }

    void corruptCacheFails_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::newRow("not json") << QByteArray("[{\"id\":");
        // Valid JSON, but the elements are not objects, so parsing the text is not enough to
        // accept it.
        QTest::newRow("not channels") << QByteArray("[1,2,3]");
        QTest::newRow("damaged seal") << QByteArray(
            "ZSB1\nxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx");
    }

    void corruptCacheFails()
    {
        QFETCH(QByteArray, content);
        TempStore s;
        // A real cache is written first so that its time stamp exists. Without it the read would
        // report "none" and never reach the damaged content. Unlike a missing file, a damaged one
        // must throw.
        await(s.db().cacheChannels(QStringLiteral("1"), sampleChannels(2, QStringLiteral("a"))));
        QFile f(s.db().cacheFilePath(QStringLiteral("1")));
        QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(content);
        f.close();
        bool failed = false;
        try {
            await(s.db().getCachedChannels(QStringLiteral("1")));
        } catch (...) {
            failed = true;
        }
        QVERIFY(failed);
    }

    // A write cut off half-way (the file size limit stands in for a full disk) leaves the old
    // cache whole and no temporary file behind.
    void failedWriteKeepsPreviousCache()
    {
        TempStore s;
        const QList<Channel> old = sampleChannels(5, QStringLiteral("old"));
        await(s.db().cacheChannels(QStringLiteral("1"), old));
        const QStringList before = QDir(s.dir()).entryList(QDir::Files);
        bool failed = false;
        {
            // 16384 bytes leave room for five channels but not for 2000, whose addresses alone
            // come to more than 78000 bytes before sealing. The block ends before the checks
            // below, so they run with the limit lifted.
            FileSizeLimit limit(16 * 1024);
            try {
                await(s.db().cacheChannels(QStringLiteral("1"), sampleChannels(2000, QStringLiteral("new"))));
            } catch (const UserError &e) {
                failed = true;
                // The Turkish word means "could not be saved": the user gets a readable message
                // and not a raw system error.
                QVERIFY2(e.message().contains(QStringLiteral("kaydedilemedi")), qPrintable(e.message()));
            }
        }
        QVERIFY(failed);
        QCOMPARE(await(s.db().getCachedChannels(QStringLiteral("1")))->channels, old);
        // Comparing the whole listing catches a leftover temporary file whatever its name.
        QCOMPARE(QDir(s.dir()).entryList(QDir::Files), before);
    }

    // Two downloads of one playlist finishing together: each write has its own temporary file,
    // and the cache ends up holding the one asked for last, whole.
    void concurrentCacheWritesKeepTheLatest()
    {
        TempStore s;
        std::vector<QCoro::Task<void>> writes;
        // The tasks are started without waiting, so the writes overlap. Each list has its own
        // length and tag, which makes a mix of two writes visible. The last call has i = 7, so 207
        // channels tagged w7 must win, even if another write finishes later.
        for (int i = 0; i < 8; ++i)
            writes.push_back(
                s.db().cacheChannels(QStringLiteral("1"), sampleChannels(200 + i, QStringLiteral("w%1").arg(i))));
        for (auto &w : writes)
            await(std::move(w));
        const auto cached = await(s.db().getCachedChannels(QStringLiteral("1")));
        QVERIFY(cached);
        QCOMPARE(cached->channels, sampleChannels(207, QStringLiteral("w7")));
        // The pattern also matches temporary files that begin like the cache file, so exactly one
        // match means that none stayed behind.
        const QStringList files = QDir(s.dir()).entryList({QStringLiteral("channels_*")}, QDir::Files);
        QCOMPARE(files, QStringList{QStringLiteral("channels_1.json")});
    }

    // A write the store refuses (here: "disk full" from SQLite itself) puts the old value back
    // in memory and says so plainly.
    void failedWriteRestoresMemory()
    {
        TempStore s;
        await(s.db().setString(QStringLiteral("k"), QStringLiteral("old")));
        {
            // The triggers are installed over a second connection, so the store under test knows
            // nothing of them and meets the refusal inside its own statement.
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("trigger"));
            db.setDatabaseName(s.storePath());
            QVERIFY(db.open());
            QSqlQuery q(db);
            QVERIFY(q.exec(QStringLiteral("CREATE TRIGGER full BEFORE UPDATE ON kv BEGIN "
                                          "SELECT RAISE(ABORT, 'database or disk is full'); END")));
            // Inserts are refused as well as updates, so the test does not depend on which of the
            // two the store uses to write a key. RAISE(ABORT) undoes the statement and reports the
            // given text; nothing but that text says that the disk is full.
            QVERIFY(q.exec(QStringLiteral("CREATE TRIGGER full2 BEFORE INSERT ON kv BEGIN "
                                          "SELECT RAISE(ABORT, 'database or disk is full'); END")));
            db.close();
        }
        QSqlDatabase::removeDatabase(QStringLiteral("trigger"));
        auto writing = s.db().setString(QStringLiteral("k"), QStringLiteral("new"));
        try {
            await(std::move(writing));
            QFAIL("a refused write reported success");
        } catch (const UserError &e) {
            // "Disk dolu" is Turkish for "disk full", so the database error has to be translated
            // for the user.
            QVERIFY2(e.message().startsWith(QStringLiteral("Disk dolu")), qPrintable(e.message()));
        }
        // Memory holds the stored value again once the write failed, as a restart would show.
        QCOMPARE(s.db().getString(QStringLiteral("k")), QStringLiteral("old"));
    }

    // Saving one playlist never rewrites the others: an entry this build cannot read and a
    // password that cannot be opened now both survive.
    void savingOnePlaylistKeepsTheOthersAsStored()
    {
        TempStore s;
        await(s.db().savePlaylist(xtreamPlaylist(QStringLiteral("1"), QStringLiteral("pw-1"))));
        QJsonArray stored = QJsonDocument::fromJson(rawStored(s.storePath(), StoreKeys::playlists).toUtf8()).array();
        QJsonObject damaged = stored.at(0).toObject();
        // A password that can't be opened. The playlist must still be listed, just without a
        // password, as the check after the read shows.
        damaged.insert(QStringLiteral("xtreamPassword"), QStringLiteral("zsb1:not-a-sealed-value"));
        stored.replace(0, damaged);
        // The type is one the reader does not know, so it can't become a Playlist. Reading skips
        // it, but its stored JSON must outlive later saves.
        const QJsonObject unreadable{{QStringLiteral("id"), QStringLiteral("future")},
                                     {QStringLiteral("type"), QStringLiteral("hologram")}};
        stored.append(unreadable);
        await(s.db().setString(StoreKeys::playlists,
                               QString::fromUtf8(QJsonDocument(stored).toJson(QJsonDocument::Compact))));
        QCOMPARE(s.db().playlistsSync().size(), 1); // the unreadable one is skipped when reading …
        QVERIFY(!s.db().playlistsSync().first().xtreamPassword);

        await(s.db().savePlaylist(xtreamPlaylist(QStringLiteral("2"), QStringLiteral("pw-2"))));
        const QJsonArray after =
            QJsonDocument::fromJson(rawStored(s.storePath(), StoreKeys::playlists).toUtf8()).array();
        QCOMPARE(after.size(), 3); // … but never dropped by a save
        // Whole objects are compared, so the save must carry entries over as stored JSON.
        // Rebuilding them from parsed playlists would lose the damaged password and the unknown
        // entry.
        QCOMPARE(after.at(0).toObject(), damaged);
        QCOMPARE(after.at(1).toObject(), unreadable);
        QCOMPARE(after.at(2).toObject().value(QStringLiteral("id")).toString(), QStringLiteral("2"));
    }

    // The M3U link carries the account: sealed at rest, read back as it was.
    void m3uLinkIsSealedAtRest()
    {
        TempStore s;
        Playlist p = xtreamPlaylist(QStringLiteral("m"), QStringLiteral("x"));
        p.type = PlaylistType::m3u;
        // Removes the password so that the link is the one place where the account appears.
        p.xtreamPassword.reset();
        p.m3uUrl = QStringLiteral("http://h/get.php?username=ali&password=s3cr3t&type=m3u_plus");
        await(s.db().savePlaylist(p));
        QVERIFY(!rawStored(s.storePath(), StoreKeys::playlists).contains(QStringLiteral("s3cr3t")));
        s.reopen();
        QCOMPARE(s.db().playlistsSync().first().m3uUrl, p.m3uUrl);
    }

    // The store, the cache and the key are the user's alone.
    void filesArePrivate()
    {
        TempStore s;
        // Both writes are needed before the check, because they make sure that the store, the
        // cache file and the key exist.
        await(s.db().setString(QStringLiteral("k"), QStringLiteral("v")));
        await(s.db().cacheChannels(QStringLiteral("1"), sampleChannels(1, QStringLiteral("a"))));
        const auto owner = QFileDevice::ReadOwner | QFileDevice::WriteOwner;
        for (const QString &path : {s.storePath(), s.db().cacheFilePath(QStringLiteral("1")), s.keyPath()}) {
            const auto perms = QFile::permissions(path);
            // Neither group nor others may read or write. The second check makes sure that the
            // owner can still do both, so a file with no permissions at all does not pass.
            QVERIFY2(!(perms & (QFileDevice::ReadGroup | QFileDevice::ReadOther | QFileDevice::WriteGroup |
                                QFileDevice::WriteOther)),
                     qPrintable(path));
            QVERIFY2((perms & owner) == owner, qPrintable(path));
        }
    }

    // A key file of the wrong size is moved aside, never overwritten: putting it back brings
    // every sealed value back.
    void damagedKeyIsKeptAside()
    {
        QTemporaryDir dir;
        const QString keyPath = dir.filePath(QStringLiteral("secret.key"));
        QString sealed;
        {
            // The key file exists once sealText has returned. The scope ends this box before the
            // file is changed behind its back.
            SecretBox box(keyPath);
            sealed = box.sealText(QStringLiteral("gizli"));
        }
        QFile key(keyPath);
        QVERIFY(key.open(QIODevice::ReadOnly));
        const QByteArray good = key.readAll();
        key.close();
        QVERIFY(key.open(QIODevice::WriteOnly | QIODevice::Append));
        key.write("x"); // one byte too many
        key.close();

        SecretBox damaged(keyPath);
        // The damaged key can't open the text, so this must throw. The attempt also makes the box
        // look at the key file, after which damagedKeyPath names the copy set aside.
        QVERIFY_THROWS_EXCEPTION(std::exception, (void)damaged.openText(sealed));
        const QString aside = damaged.damagedKeyPath();
        QVERIFY(!aside.isEmpty());
        QFile kept(aside);
        QVERIFY(kept.open(QIODevice::ReadOnly));
        // The copy must hold the damaged file byte for byte, extra byte included, so that a user
        // can still recover the key from it.
        QCOMPARE(kept.readAll(), good + "x");

        // remove() fails on a missing file, so this also shows that a file is in place at the key
        // path again. It has to go before the good key can be put back.
        QVERIFY(QFile::remove(keyPath));
        QFile restored(keyPath);
        QVERIFY(restored.open(QIODevice::WriteOnly));
        restored.write(good);
        restored.close();
        // Uses a new box, which has to load the key from the restored file.
        QCOMPARE(SecretBox(keyPath).openText(sealed), QStringLiteral("gizli"));
    }

    void playlistIdsCannotEscapeTheFolder_data()
    {
        QTest::addColumn<QString>("id");
        QTest::newRow("parent dirs") << QStringLiteral("../../etc/passwd");
        QTest::newRow("absolute") << QStringLiteral("/tmp/x");
        QTest::newRow("backslash") << QStringLiteral("..\\..\\x");
        QTest::newRow("web id") << QStringLiteral("web_42");
        QTest::newRow("unicode") << QStringLiteral("liste ğ");
    }

    // A cache file name is built from the playlist id, so an id with separators or ".." must still
    // end up as a single name directly in the store folder. Writing and reading through it shows
    // that the name is usable. Ids that differ by just a trailing dot must give different paths,
    // so characters can't simply be dropped.
    void playlistIdsCannotEscapeTheFolder()
    {
        QFETCH(QString, id);
        TempStore s;
        const QString path = s.db().cacheFilePath(id);
        const QFileInfo info(path);
        QCOMPARE(QDir::cleanPath(info.absolutePath()), QDir::cleanPath(s.dir()));
        QVERIFY(info.fileName().startsWith(QStringLiteral("channels_")));
        QVERIFY(!info.fileName().contains(QLatin1Char('/')) && !info.fileName().contains(QLatin1Char('\\')));
        await(s.db().cacheChannels(id, sampleChannels(1, QStringLiteral("a"))));
        QCOMPARE(await(s.db().getCachedChannels(id))->channels.size(), 1);
        // Distinct ids never share a file.
        QVERIFY(s.db().cacheFilePath(id) != s.db().cacheFilePath(id + QLatin1Char('.')));
    }

    void clearChannelCaches()
    {
        TempStore s;
        await(s.db().savePlaylist(xtreamPlaylist(QStringLiteral("1"), QStringLiteral("p"))));
        await(s.db().savePlaylist(xtreamPlaylist(QStringLiteral("2"), QStringLiteral("p"))));
        await(s.db().cacheChannels(QStringLiteral("1"), sampleChannels(1, QStringLiteral("a"))));
        await(s.db().setInt(QStringLiteral("channels_2_ts"), 5)); // a time key without a file
        // A value under the bare channels_ key, beside the time key. Clearing has to remove both,
        // even though this playlist has no cache file.
        await(s.db().setString(QStringLiteral("channels_2"), QStringLiteral("legacy")));
        await(s.db().clearAllChannelCaches());
        QVERIFY(!QFile::exists(s.db().cacheFilePath(QStringLiteral("1"))));
        for (const char *key : {"channels_1_ts", "channels_2_ts", "channels_2"})
            QVERIFY2(!s.db().containsKey(QString::fromLatin1(key)), key);
    }

    // A store can go while work it started is still out (a test's store, a start that gave up):
    // the work then ends without touching the store, which would be a use after free.
    void workOutlivingTheStoreLeavesItAlone()
    {
        QTemporaryDir dir;
        SecretBox box(dir.filePath(QStringLiteral("secret.key")));
        // Holds a pointer to the box, so the box is declared first and outlives every store built
        // from these options.
        const DatabaseService::Options options{dir.filePath(QStringLiteral("prefs.sqlite")), dir.path(), &box};

        auto db = std::make_unique<DatabaseService>(options);
        // init() has been started but not awaited when the store is destroyed. Awaiting the task
        // afterwards must still finish, so the coroutine may not reach for members of the store
        // once it resumes.
        auto opening = db->init();
        db.reset();
        await(std::move(opening));

        db = std::make_unique<DatabaseService>(options);
        await(db->init());
        await(db->savePlaylist(xtreamPlaylist(QStringLiteral("1"), QStringLiteral("p"))));
        await(db->cacheChannels(QStringLiteral("1"), sampleChannels(1, QStringLiteral("a"))));
        // Gives the clear below a second key to remove. Whether this key is still there at the end
        // shows how far the interrupted work got.
        await(db->setString(QStringLiteral("channels_1"), QStringLiteral("legacy")));
        auto clearing = db->clearChannelCache(QStringLiteral("1"));
        db.reset();
        await(std::move(clearing));

        db = std::make_unique<DatabaseService>(options);
        await(db->init());
        await(db->cacheChannels(QStringLiteral("1"), sampleChannels(1, QStringLiteral("a"))));
        // The same check for the call that clears all caches, with the cache written again so that
        // there is something to remove.
        auto clearingAll = db->clearAllChannelCaches();
        db.reset();
        await(std::move(clearingAll));

        // What was queued before the store went is written; what would have followed is not.
        db = std::make_unique<DatabaseService>(options);
        await(db->init());
        // The time key and the file are gone because their removal was under way before the store
        // went. The "legacy" value would have been removed in a later step, so it must still be
        // there. Reordering the steps of clearing changes what this test expects.
        QVERIFY(!db->containsKey(QStringLiteral("channels_1_ts")));
        QCOMPARE(db->getString(QStringLiteral("channels_1")), QStringLiteral("legacy"));
        QVERIFY(!QFile::exists(db->cacheFilePath(QStringLiteral("1"))));
    }
};

// Creates the application object without a GUI, so the tests run without a display. The moc
// include has to follow because the Q_OBJECT class is defined in this source file and not in a
// header.
QTEST_GUILESS_MAIN(TestDatabaseService)
#include "tst_database_service.moc"
