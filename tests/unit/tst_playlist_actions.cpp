/*
 * Runs the playlist actions (use, delete, rename, refresh) against a temporary database and a real
 * AppState, with the channel download replaced by a lambda. Fixture fills the store, makes one
 * playlist active and loads its cached channels; a test then awaits one action and compares the
 * notifiers, the database and the emitted messages. Channel names tell where a list came from:
 * "ch2" is the cached one and "new2" a fresh download. The unbind hook and the interface language
 * are process-wide, so only one Fixture may exist at a time.
 */
#include "l10n/i18n.h"
#include "l10n/locale_notifier.h"
#include "providers/app_provider.h"
#include "screens/playlists/playlist_actions.h"
#include "services/database_service.h"
#include "support/await.h"
#include "support/channel_fixtures.h"
#include "support/temp_store.h"
#include "utils/user_error.h"

#include <QSignalSpy>
#include <QtTest>

using namespace test_support;

namespace {

// Lets the data tables use plain literals; fromUtf8() keeps the Turkish letters intact.
QStringList sl(std::initializer_list<const char *> texts)
{
    QStringList out;
    for (const char *t : texts)
        out << QString::fromUtf8(t);
    return out;
}

// Depends on nothing but the id, so a test can rebuild a stored playlist at will and compare it
// with the original field by field.
Playlist playlist(const QString &id)
{
    return m3uPlaylist(id, QStringLiteral("Liste ") + id, QUrl(QStringLiteral("http://lists.test/") + id));
}

QStringList idsOf(const QList<Playlist> &playlists)
{
    QStringList out;
    for (const Playlist &p : playlists)
        out << p.id;
    return out;
}

// Takes the first argument of each emission in the order emitted, so comparing the result also
// checks the sequence of messages.
QStringList texts(const QSignalSpy &spy)
{
    QStringList out;
    for (const auto &args : spy)
        out << args.first().toString();
    return out;
}

// Three stored playlists (1, 2, 3), each with a cached list of one channel named after it;
// playlist 2 is active and shown. The source fails for every playlist listed in `failing`.
struct Fixture
{
    // The download lambda captures this and uses failing and fetches. Both are declared before
    // state, so they exist for as long as state can call it.
    explicit Fixture(int playlists = 3)
        : locale(store.db())
        , state(AppState::Dependencies{&store.db(),
                                       &locale,
                                       [this](Playlist p) -> QCoro::Task<QList<Channel>> {
                                           // Counted before the failure check, so a failed
                                           // download is a fetch too.
                                           ++fetches;
                                           if (failing.contains(p.id))
                                               throw UserError(QStringLiteral("No response from server"));
                                           co_return QList<Channel>{
                                               channel(QStringLiteral("new") + p.id, StreamType::Live)};
                                       },
                                       {},
                                       {}})
    {
        // The expected messages are Turkish, so the language is set before any action can emit
        // one.
        I18n::setLang(QStringLiteral("tr"));
        for (int i = 1; i <= playlists; ++i) {
            const Playlist p = playlist(QString::number(i));
            await(store.db().savePlaylist(p));
            // With a cached list in place, loading a playlist needs no download, and fetches is
            // still 0 when the constructor ends.
            await(store.db().cacheChannels(p.id, {channel(QStringLiteral("ch") + p.id, StreamType::Live)}));
        }
        actions.setServices(&state, &store.db());
        // The hook is static and shared by all PlaylistActions objects. Here it only records the
        // ids, so a test can see which playlist was unbound.
        PlaylistActions::unbindPlaylistHook() = [this](QString id) -> QCoro::Task<void> {
            unbound << id;
            co_return;
        };
        // Playlist 2 is normally the active one; with a single playlist min() picks 1 instead.
        const Playlist active = playlist(QString::number(std::min(2, playlists)));
        state.setActivePlaylist(active);
        // Awaited so that the cached channels are already shown when a test attaches its spies.
        await(state.channelsProvider()->loadFromPlaylist(active));
    }
    // The hook holds a pointer to this object and would outlive it, so it has to be cleared here.
    ~Fixture() { PlaylistActions::unbindPlaylistHook() = {}; }

    // Comes first, and so is destroyed last, because locale, state and actions are all given its
    // database.
    TempStore store;
    LocaleNotifier locale;
    QSet<QString> failing;
    int fetches = 0;
    QStringList unbound;
    AppState state;
    PlaylistActions actions;
};

} // namespace

class TestPlaylistActions : public QObject
{
    Q_OBJECT

private slots:
    void use()
    {
        Fixture f;
        QSignalSpy messages(&f.actions, &PlaylistActions::message);
        // Playlist 3 is neither active nor shown at this point, so state, store and channel list
        // all have to change.
        await(f.actions.use(playlist(QStringLiteral("3"))));
        QCOMPARE(f.state.activePlaylist()->id, QStringLiteral("3"));
        QCOMPARE(f.store.db().activePlaylistId(), std::optional<QString>(QStringLiteral("3")));
        // "ch3" and not "new3": switching shows the cached list without downloading it again.
        QCOMPARE(idsOf(f.state.channelsProvider()->data()), QStringList{QStringLiteral("ch3")});
        QCOMPARE(texts(messages), QStringList{QStringLiteral("\"Liste 3\" listesine geçildi")});
    }

    void deletePlaylist_data()
    {
        QTest::addColumn<int>("playlists");
        QTest::addColumn<QString>("deleted");
        QTest::addColumn<QStringList>("remaining");
        QTest::addColumn<QString>("expectedActive"); // "" = none
        QTest::addColumn<QStringList>("expectedChannels");
        QTest::addColumn<QStringList>("expectedMessages");
        QTest::addColumn<bool>("toSetup");

        QTest::newRow("inactive") << 3 << "3" << sl({"1", "2"}) << "2" << sl({"ch2"}) << QStringList() << false;
        // Deleting the active playlist moves on to the first one left, so "1" becomes active, its
        // channels are loaded and the switch is announced.
        QTest::newRow("active") << 3 << "2" << sl({"1", "3"}) << "1" << sl({"ch1"})
                                << sl({"\"Liste 1\" listesine geçildi"}) << false;
        // With nothing left there is no active playlist and setup is requested once. The old
        // channel stays in the list, and no message appears.
        QTest::newRow("only") << 1 << "1" << QStringList() << "" << sl({"ch1"}) << QStringList() << true;
    }

    void deletePlaylist()
    {
        QFETCH(int, playlists);
        QFETCH(QString, deleted);
        QFETCH(QStringList, remaining);
        QFETCH(QString, expectedActive);
        QFETCH(QStringList, expectedChannels);
        QFETCH(QStringList, expectedMessages);
        QFETCH(bool, toSetup);

        Fixture f(playlists);
        // Taken before the action so that the check at the end can tell whether the shown list was
        // left alone.
        const ChannelList shownBefore = f.state.channelsProvider()->data();
        QSignalSpy messages(&f.actions, &PlaylistActions::message);
        QSignalSpy setup(&f.actions, &PlaylistActions::setupRequested);
        // Attached after the fixture's own load, so it counts only loads caused by the deletion.
        QSignalSpy loads(f.state.channelsProvider(), &ChannelsNotifier::stateChanged);

        await(f.actions.deletePlaylist(playlist(deleted)));

        QCOMPARE(idsOf(f.state.playlistsProvider()->playlists()), remaining);
        QCOMPARE(idsOf(f.store.db().playlistsSync()), remaining);
        // The pool binding is released exactly once, for the deleted playlist, also when it was
        // not the active one.
        QCOMPARE(f.unbound, QStringList{deleted});
        // The cached channels must go with the playlist, or they would remain in the database
        // under an id that no longer exists.
        QVERIFY(!await(f.store.db().getCachedChannels(deleted)).has_value());
        QCOMPARE(f.state.activePlaylist() ? f.state.activePlaylist()->id : QString(), expectedActive);
        QCOMPARE(idsOf(f.state.channelsProvider()->data()), expectedChannels);
        QCOMPARE(texts(messages), expectedMessages);
        QCOMPARE(setup.count(), toSetup ? 1 : 0);
        // True for the "inactive" and "only" rows. In the "active" row another playlist takes
        // over, so a load is expected there and the check is skipped.
        if (deleted != u"2" || playlists == 1) {
            // Nothing reloads: the very same list stays on screen.
            QCOMPARE(loads.count(), 0);
            QVERIFY(f.state.channelsProvider()->data() == shownBefore);
        }
    }

    void renameKeepsPlace_data()
    {
        QTest::addColumn<QString>("id");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("taken");
        QTest::addColumn<QStringList>("names");
        QTest::addColumn<QString>("activeName");

        // Outer spaces are trimmed before saving: "  Ev  " becomes "Ev".
        QTest::newRow("active") << "2"
                                << "  Ev  " << true << sl({"Liste 1", "Ev", "Liste 3"}) << "Ev";
        QTest::newRow("inactive") << "1"
                                  << "Yazlık" << true << sl({"Yazlık", "Liste 2", "Liste 3"}) << "Liste 2";
        // A name of blanks only is empty once trimmed, so rename() returns false and every name
        // stays as it was.
        QTest::newRow("blank refused") << "1"
                                       << "   " << false << sl({"Liste 1", "Liste 2", "Liste 3"}) << "Liste 2";
    }

    // A name is held in several places: the notifier's list, the database, the active playlist and
    // the map made from it. All of them have to agree after a rename, and the order of the list
    // must not change.
    void renameKeepsPlace()
    {
        QFETCH(QString, id);
        QFETCH(QString, typed);
        QFETCH(bool, taken);
        QFETCH(QStringList, names);
        QFETCH(QString, activeName);

        Fixture f;
        QCOMPARE(await(f.actions.rename(playlist(id), typed)), taken);
        QStringList shown;
        for (const Playlist &p : f.state.playlistsProvider()->playlists())
            shown << p.name;
        QCOMPARE(shown, names);
        QStringList stored;
        for (const Playlist &p : f.store.db().playlistsSync())
            stored << p.name;
        QCOMPARE(stored, names);
        QCOMPARE(f.state.activePlaylist()->name, activeName);
        QCOMPARE(f.state.activePlaylistMap().value(QStringLiteral("name")).toString(), activeName);
        // Everything but the name is kept.
        const Playlist renamed = *f.state.playlistsProvider()->find(id);
        Playlist expected = playlist(id);
        // The name has been checked above and is copied over here, so the comparison covers all
        // the remaining fields.
        expected.name = renamed.name;
        QCOMPARE(renamed, expected);
    }

    void refreshReportsOutcome_data()
    {
        QTest::addColumn<QString>("id");
        QTest::addColumn<bool>("fails");
        QTest::addColumn<QStringList>("expectedMessages");
        QTest::addColumn<QStringList>("expectedChannels");
        QTest::addColumn<int>("expectedFetches");

        QTest::newRow("active, downloaded")
            << "2" << false << sl({"\"Liste 2\" yenileniyor…", "\"Liste 2\" güncellendi"}) << sl({"new2"}) << 1;
        // A failed download leaves the old channels on screen: "ch2" stays, and the failure shows
        // up only in the second message.
        QTest::newRow("active, download failed")
            << "2" << true << sl({"\"Liste 2\" yenileniyor…", "\"Liste 2\" güncellenemedi"}) << sl({"ch2"}) << 1;
        // An inactive playlist is not downloaded, hence 0 fetches. Its cache is dropped, and the
        // shown list still belongs to playlist 2.
        QTest::newRow("inactive: cache dropped only")
            << "3" << false << sl({"\"Liste 3\" yenileniyor…", "\"Liste 3\" güncellendi"}) << sl({"ch2"}) << 0;
    }

    void refreshReportsOutcome()
    {
        QFETCH(QString, id);
        QFETCH(bool, fails);
        QFETCH(QStringList, expectedMessages);
        QFETCH(QStringList, expectedChannels);
        QFETCH(int, expectedFetches);

        Fixture f;
        // Inserted after the fixture is built, though before the refresh, since the lambda looks
        // at the set on each call.
        if (fails)
            f.failing.insert(id);
        QSignalSpy messages(&f.actions, &PlaylistActions::message);
        await(f.actions.refresh(playlist(id)));
        QCOMPARE(texts(messages), expectedMessages);
        QCOMPARE(idsOf(f.state.channelsProvider()->data()), expectedChannels);
        QCOMPARE(f.fetches, expectedFetches);
        // Holds for the failed download too: the notifier must not switch to an error state while
        // it still has channels to show.
        QVERIFY(f.state.channelsProvider()->errorMessage().isEmpty());
        // Without a cached list, the next time this playlist is loaded there is nothing old to
        // show in its place.
        if (id != u"2")
            QVERIFY(!await(f.store.db().getCachedChannels(id)).has_value());
    }

    void playlistsNotifierAddMovesToEnd()
    {
        Fixture f;
        Playlist changed = playlist(QStringLiteral("1"));
        changed.name = QStringLiteral("Yeni");
        // The id is already present, so add() takes the old entry out and appends the changed one:
        // 1, 2, 3 becomes 2, 3, 1.
        await(f.state.playlistsProvider()->add(changed));
        QCOMPARE(idsOf(f.state.playlistsProvider()->playlists()), sl({"2", "3", "1"}));
        // The store keeps its place; the next start shows the stored order again.
        QCOMPARE(idsOf(f.store.db().playlistsSync()), sl({"1", "2", "3"}));
        PlaylistListModel *model = f.state.playlistsProvider()->model();
        // Still three rows, so the old entry was replaced and not duplicated.
        QCOMPARE(model->count(), 3);
        // Row 0 now holds playlist 2, the active one. The active mark follows the playlist and not
        // the row.
        QCOMPARE(model->data(model->index(0), PlaylistListModel::ActiveRole).toBool(), true);
        QCOMPARE(model->data(model->index(2), PlaylistListModel::NameRole).toString(), QStringLiteral("Yeni"));
    }

    void tileSubtitle_data()
    {
        QTest::addColumn<QString>("type");
        QTest::addColumn<QString>("url");  // "-" = none
        QTest::addColumn<QString>("file"); // "-" = none
        QTest::addColumn<QString>("host"); // "-" = none
        QTest::addColumn<QString>("user"); // "-" = none
        QTest::addColumn<QString>("code"); // "" = not bound to a pool
        QTest::addColumn<QString>("expected");
        // The link's query carries a user name and password. The subtitle shows only the host, so
        // neither appears on screen.
        QTest::newRow("m3u link wins over file, server only")
            << "m3u"
            << "http://x.example:8080/get.php?username=u&password=secret"
            << "/a.m3u"
            << "-"
            << "-"
            << ""
            << "M3U · x.example";
        QTest::newRow("m3u file") << "m3u"
                                  << "-"
                                  << "/home/a.m3u"
                                  << "-"
                                  << "-"
                                  << ""
                                  << "M3U · /home/a.m3u";
        QTest::newRow("m3u without source") << "m3u"
                                            << "-"
                                            << "-"
                                            << "-"
                                            << "-"
                                            << ""
                                            << "";
        // The host is shown in lower case and without its port, followed by the user name.
        QTest::newRow("xtream host") << "xtream"
                                     << "-"
                                     << "-"
                                     << "http://Tv.Example:8080"
                                     << "ali"
                                     << ""
                                     << "tv.example · ali";
        // For a playlist bound to a pool the code takes the place of the host, so the server
        // address is not shown.
        QTest::newRow("xtream pool code") << "xtream"
                                          << "-"
                                          << "-"
                                          << "http://s1"
                                          << "ali"
                                          << "ZEN42"
                                          << "Kod ZEN42 · ali";
        // The separator remains even when both parts are empty, unlike the m3u row without a
        // source, which gives an empty text.
        QTest::newRow("xtream, parts missing") << "xtream"
                                               << "-"
                                               << "-"
                                               << "-"
                                               << "-"
                                               << ""
                                               << " · ";
    }

    void tileSubtitle()
    {
        QFETCH(QString, type);
        QFETCH(QString, url);
        QFETCH(QString, file);
        QFETCH(QString, host);
        QFETCH(QString, user);
        QFETCH(QString, code);
        QFETCH(QString, expected);
        // No Fixture is built in this test, so the language has to be set here.
        I18n::setLang(QStringLiteral("tr"));
        // "-" becomes nullopt, while an empty string would remain a value that is present; the
        // tables need to tell the two apart.
        const auto opt = [](const QString &v) { return v == QLatin1String("-") ? std::nullopt : std::optional(v); };
        Playlist p;
        p.type = type == QLatin1String("xtream") ? PlaylistType::xtream : PlaylistType::m3u;
        p.m3uUrl = opt(url);
        p.m3uFilePath = opt(file);
        p.xtreamHost = opt(host);
        p.xtreamUsername = opt(user);
        QCOMPARE(PlaylistActions::subtitle(p, code.isEmpty() ? std::nullopt : std::optional(code)), expected);
    }
};

// No window is opened, so QCoreApplication is enough and the tests run without a display.
QTEST_GUILESS_MAIN(TestPlaylistActions)
#include "tst_playlist_actions.moc"
