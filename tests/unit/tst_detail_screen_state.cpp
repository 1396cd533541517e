/*
 * Drives the state behind a movie's or series' detail page and checks what it shows, stores and
 * asks the player to open. A Fixture joins a temporary store, the app state and the page, and
 * stands in for the server with answers the test sets. The usual path is to fill in answers and
 * watch history, start the page, wait until loading ends, then read its labels and lists. Answers
 * pass a gate, so a test can look at the page while it waits or destroy it first. Play requests
 * are seen through ContentOpener's shared instance, which outlives each test.
 */
#include "app/content_opener.h"
#include "l10n/locale_notifier.h"
#include "providers/app_provider.h"
#include "screens/detail/detail_screen_state.h"
#include "services/database_service.h"
#include "services/store_keys.h"
#include "support/await.h"
#include "support/fake_http_server.h"
#include "support/playlist_fixtures.h"
#include "support/temp_store.h"
#include "utils/user_error.h"

#include <QCoroSignal>
#include <QSignalSpy>
#include <QtTest>

#include <memory>

using namespace test_support;
using namespace Qt::StringLiterals;

namespace {

// A movie with a plot of its own, a rating of "N/A" and otherwise empty details, so a test can
// tell the record's values from the server's. The stream id 7 is what the server is asked for.
Channel movie(const QString &id = u"vod_7"_s)
{
    Channel c(id, u"Heat"_s, u"http://x.test/movie/u/p/7.mp4"_s, u"http://img.test/heat.jpg"_s);
    c.streamType = StreamType::Movie;
    c.streamId = 7;
    c.groupTitle = u"Aksiyon Filmleri"_s;
    c.extraHeaders = ExtraHeaders{{u"plot"_s, u"Own plot"_s}, {u"cast"_s, QString()},  {u"director"_s, QString()},
                                  {u"genre"_s, QString()},    {u"rating"_s, u"N/A"_s}, {u"releaseDate"_s, QString()},
                                  {u"added"_s, u"1"_s}};
    return c;
}

// Has no stream URL of its own, since the episodes carry theirs.
Channel series()
{
    Channel c(u"series_9"_s, u"Dark"_s, QString(), u"http://img.test/dark.jpg"_s);
    c.streamType = StreamType::Series;
    c.streamId = 9;
    return c;
}

// The id is the bare one from the server; the page puts "ep_" in front of it for playback and
// history.
SeriesEpisode episode(const QString &id, int season, int number)
{
    SeriesEpisode e;
    e.id = id;
    e.title = u"Bölüm "_s + QString::number(number);
    e.season = season;
    e.episodeNum = number;
    e.streamUrl = u"http://x.test/series/u/p/"_s + id + u".mkv"_s;
    return e;
}

using Seasons = QMap<int, QList<SeriesEpisode>>;

// Two seasons, listed out of order inside each season.
Seasons twoSeasons()
{
    // QMap sorts the seasons by number whatever order they are written in, but the lists inside
    // keep theirs. Episode 2 stands before episode 1 here, so the order the tests expect has to
    // come from the page.
    return {{2, {episode(u"e4"_s, 2, 2), episode(u"e3"_s, 2, 1)}},
            {1, {episode(u"e2"_s, 1, 2), episode(u"e1"_s, 1, 1)}}};
}

// A detail page over a temporary store, an Xtream (or M3U) playlist and answers given by the
// test, optionally held back until the gate opens.
struct Fixture
{
    // Members are built in the order they are declared, not in the order of this list: the store
    // first, then the locale that needs its database, then the app state that needs both.
    explicit Fixture(bool xtream = true)
        : locale(store.db())
        , app(AppState::Dependencies{
              &store.db(), &locale, [this](Playlist) -> QCoro::Task<QList<Channel>> { co_return catalogue; }, {}, {}})
        , page(std::make_unique<DetailScreenState>())
    {
        // Open from the start, so answers come without a wait unless holdAnswers puts a closed
        // gate in its place.
        gate->open();
        // The kind of playlist decides whether there is a server to ask: with the M3U link,
        // m3uMovieAsksNothing counts no calls.
        app.setActivePlaylist(xtream ? xtreamAccount(u"p1"_s, u"Ev"_s, u"http://x.test"_s)
                                     : m3uLink(u"p1"_s, u"http://lists.test/p1"_s));
        page->setDependencies(&app, &store.db(), sources());
    }

    // The answers are coroutines of their own with the fixture as a parameter: a lambda's
    // captures would be gone with the page that holds the lambda.
    // What both answers do before they answer: note the id, wait for the gate, count it.
    static QCoro::Task<void> heldAnswer(Fixture *f, qint64 id)
    {
        // Works through the raw fixture pointer, so the fixture has to outlive an answer that is
        // still waiting.
        f->lastId = id;
        // A copy of the shared pointer keeps this gate alive while the coroutine waits on it, even
        // if the fixture is given another gate.
        const std::shared_ptr<FakeGate> held = f->gate;
        // The wait is for the next time the signal is sent. A gate that is already open has sent
        // it, so waiting there would not end.
        if (!held->isOpen()) {
            auto opened = qCoro(held.get(), &FakeGate::opened);
            co_await std::move(opened);
        }
        // Raised after the gate, while the call counters rise before it. A test can therefore tell
        // "asked" from "answered".
        ++f->answered;
    }

    static QCoro::Task<QJsonObject> answerVod(Fixture *f, qint64 id)
    {
        ++f->vodCalls;
        auto waiting = heldAnswer(f, id);
        co_await std::move(waiting);
        // The failure comes after the gate too, so the page sees it as a request that went out and
        // then failed. The answer is also read here, not at the call.
        if (f->fail)
            throw UserError(u"Unexpected movie information"_s);
        co_return f->vodAnswer;
    }

    static QCoro::Task<Seasons> answerSeries(Fixture *f, qint64 id)
    {
        ++f->seriesCalls;
        auto waiting = heldAnswer(f, id);
        co_await std::move(waiting);
        if (f->fail)
            throw UserError(u"Unexpected series information"_s);
        co_return f->seasons;
    }

    DetailScreenState::Sources sources()
    {
        return {[this](Playlist, qint64 id) { return answerVod(this, id); },
                [this](Playlist, qint64 id) { return answerSeries(this, id); }};
    }

    // Answers wait until the test opens the gate.
    void holdAnswers() { gate = std::make_shared<FakeGate>(); }

    // The macro returns from this function when the time runs out, not from the calling test,
    // which then goes on with the failure recorded.
    void startAndWait(const Channel &c)
    {
        page->start(c);
        QTRY_VERIFY_WITH_TIMEOUT(!page->loading(), 20000);
    }

    // Saves the entry and then raises the history version, so readers that follow the version look
    // again. Without a duration the entry is stored with none, not with zero.
    void watched(const QString &id, qint64 pos, std::optional<qint64> dur = std::nullopt)
    {
        WatchUpdate u;
        u.positionSecs = pos;
        u.durationSecs = dur;
        await(store.db().saveLastWatched(id, u));
        app.bumpHistoryVersion();
    }

    // The order of these members matters: later ones hold pointers to earlier ones and are
    // destroyed before them. The page comes last, so it goes while the store and app state still
    // exist.
    TempStore store;
    LocaleNotifier locale;
    QList<Channel> catalogue;
    AppState app;
    std::shared_ptr<FakeGate> gate = std::make_shared<FakeGate>();
    QJsonObject vodAnswer;
    Seasons seasons;
    bool fail = false;
    int vodCalls = 0;
    int seriesCalls = 0;
    int answered = 0;
    qint64 lastId = 0;
    // Held by pointer so that lateAnswerAfterClose can destroy the page while the rest of the
    // fixture lives on.
    std::unique_ptr<DetailScreenState> page;
};

// Keeps the queue's order, because the tests compare the sequence and not just the set of ids.
QStringList queueIds(const QVariantList &queue)
{
    QStringList out;
    for (const QVariant &v : queue)
        out.append(v.toMap().value(u"id"_s).toString());
    return out;
}

} // namespace

class TestDetailScreenState : public QObject
{
    Q_OBJECT

private slots:
    // restartSavesZeroFirst connects a lambda that refers to its local variables. The shared
    // opener would keep that connection, and a later play request would reach variables that are
    // gone.
    void init() { ContentOpener::instance().disconnect(this); }

    // An M3U movie has nothing to ask: no call, not loading from the start.
    void m3uMovieAsksNothing()
    {
        Fixture f(false);
        f.page->start(movie());
        QVERIFY(!f.page->loading());
        QCOMPARE(f.vodCalls, 0);
        QCOMPARE(f.page->plot(), u"Own plot"_s);
        QCOMPARE(f.page->playLabel(), u"İzle"_s);
    }

    // The server's information fills only the empty fields; the people are stored for search,
    // with a "|" inside a name list kept out of the separator.
    void movieInfoFillsEmptyFields()
    {
        Fixture f;
        // The plot and rating compete with values the record already has, and the genre is nothing
        // but spaces.
        f.vodAnswer = QJsonDocument::fromJson(R"({"info":{"plot":"Server plot","cast":"Ann|Bob, Cem",
            "director":"Dir","rating":7.5,"releasedate":"2019-03-01","duration":"01:30:00","genre":"   "}})")
                          .object();
        f.startAndWait(movie());
        QCOMPARE(f.vodCalls, 1);
        QCOMPARE(f.lastId, 7);
        QCOMPARE(f.page->plot(), u"Own plot"_s);
        QCOMPARE(f.page->infoValue(u"cast"_s), u"Ann|Bob, Cem"_s);
        // "N/A" in the record counts as filled in, so the server's 7.5 does not replace it.
        QCOMPARE(f.page->infoValue(u"rating"_s), u"N/A"_s);
        QCOMPARE(f.page->infoValue(u"releaseDate"_s), u"2019-03-01"_s);
        QCOMPARE(f.page->infoValue(u"duration"_s), u"01:30:00"_s);
        // A text of spaces counts as no value.
        QCOMPARE(f.page->infoValue(u"genre"_s), QString());
        QCOMPARE(f.page->directors(), QStringList{u"Dir"_s});
        // Stored as cast, "|", directors. The "|" inside "Ann|Bob, Cem" becomes a comma, which
        // leaves one separator in the entry.
        QCOMPARE(f.store.db().vodPeople().value(u"vod_7"_s), u"Ann,Bob, Cem|Dir"_s);

        QStringList facts;
        for (const QVariant &v : f.page->facts())
            facts.append(v.toMap().value(u"text"_s).toString());
        // No star for "N/A"; the year, the duration and the cleaned group.
        QCOMPARE(facts, (QStringList{u"2019"_s, u"01:30:00"_s, u"Aksiyon Filmleri"_s}));
    }

    // Answers that are not what a movie's information should be leave the record's own metadata.
    void badMovieAnswers_data()
    {
        QTest::addColumn<QByteArray>("answer");
        QTest::addColumn<bool>("fails");
        // The text of the answer plays no part here, since the source throws before it returns
        // one.
        QTest::newRow("fails") << QByteArray("{}") << true;
        QTest::newRow("info is a list") << QByteArray(R"({"info":[1,2]})") << false;
        QTest::newRow("info is text") << QByteArray(R"({"info":"N/A"})") << false;
        QTest::newRow("no info") << QByteArray(R"({"movie_data":{}})") << false;
        // The cast is an object where text is expected and must come out empty, not as some
        // converted form.
        QTest::newRow("N/A everywhere") << QByteArray(R"({"info":{"plot":"N/A","rating":"N/A","cast":{"a":1}}})")
                                        << false;
    }

    void badMovieAnswers()
    {
        QFETCH(QByteArray, answer);
        QFETCH(bool, fails);
        Fixture f;
        f.fail = fails;
        f.vodAnswer = QJsonDocument::fromJson(answer).object();
        f.startAndWait(movie());
        QCOMPARE(f.page->plot(), u"Own plot"_s);
        QCOMPARE(f.page->infoValue(u"cast"_s), QString());
        QCOMPARE(f.page->playLabel(), u"İzle"_s);
        // With no usable rating, date or duration, the group is the one fact the record can still
        // give.
        QVERIFY(f.page->facts().size() <= 1);
    }

    // The page closed before the server answered: the answer changes nothing.
    void lateAnswerAfterClose_data()
    {
        QTest::addColumn<bool>("isSeries");
        QTest::newRow("movie") << false;
        QTest::newRow("series") << true;
    }

    void lateAnswerAfterClose()
    {
        QFETCH(bool, isSeries);
        Fixture f;
        // Has to come before start, because an answer takes the gate that is in place when it is
        // asked for.
        f.holdAnswers();
        f.vodAnswer = QJsonDocument::fromJson(R"({"info":{"cast":"Ann","director":"Dir"}})").object();
        f.seasons = twoSeasons();
        f.page->start(isSeries ? series() : movie());
        // Waits until the request is really out. Closing the page earlier could mean that no
        // answer was pending at all.
        QTRY_COMPARE_WITH_TIMEOUT(f.vodCalls + f.seriesCalls, 1, 20000);
        f.page.reset();
        f.gate->open();
        QTRY_COMPARE_WITH_TIMEOUT(f.answered, 1, 20000);
        // Lets whatever the finished answer has queued run before the store is checked. The answer
        // names a cast and a director, so a page that still acted on it would leave an entry.
        QCoreApplication::processEvents();
        QVERIFY(f.store.db().vodPeople().isEmpty());
    }

    void resumeThresholds_data()
    {
        QTest::addColumn<qint64>("pos");
        QTest::addColumn<qint64>("dur");
        QTest::addColumn<QString>("label");
        QTest::addColumn<bool>("restart");
        QTest::addColumn<double>("progress");
        // The offer to resume needs more than 10 seconds: 10 is still a fresh start and 11 is not.
        // A progress of -1 means there is no bar to show.
        QTest::newRow("10 s") << qint64(10) << qint64(0) << u"İzle"_s << false << -1.0;
        QTest::newRow("11 s, no duration") << qint64(11) << qint64(0) << u"Devam et · 00:11"_s << true << -1.0;
        QTest::newRow("11 s of 100") << qint64(11) << qint64(100) << u"Devam et · 00:11"_s << true << 0.11;
        // 3723 seconds are 3600 + 120 + 3, shown as 1:02:03, and the bar stands at 3723 / 7200, a
        // little over half.
        QTest::newRow("over an hour") << qint64(3723) << qint64(7200) << u"Devam et · 1:02:03"_s << true
                                      << 3723.0 / 7200.0;
        // So near the end the movie counts as watched, and it is offered from the start again.
        QTest::newRow("92 %") << qint64(92) << qint64(100) << u"İzle"_s << false << -1.0;
    }

    void resumeThresholds()
    {
        QFETCH(qint64, pos);
        QFETCH(qint64, dur);
        Fixture f(false);
        // A duration of 0 in the table stands for "not known" and is saved as missing.
        f.watched(u"vod_7"_s, pos, dur > 0 ? std::optional<qint64>(dur) : std::nullopt);
        f.page->start(movie());
        QTEST(f.page->playLabel(), "label");
        QTEST(f.page->resumable(), "restart");
        QTEST(f.page->progressValue(), "progress");
    }

    // A position saved while the page was covered (the mini player took over) shows once the
    // page is shown again.
    void refreshReadsTheHistoryAgain()
    {
        Fixture f(false);
        f.page->start(movie());
        QCOMPARE(f.page->playLabel(), u"İzle"_s);
        WatchUpdate u;
        u.positionSecs = 30;
        u.durationSecs = 600;
        // Written straight to the store without raising the history version, so the new label has
        // to come from refresh itself.
        await(f.store.db().saveLastWatched(u"vod_7"_s, u));
        f.page->refresh();
        QCOMPARE(f.page->playLabel(), u"Devam et · 00:30"_s);
        // 30 of 600 seconds.
        QCOMPARE(f.page->progressValue(), 0.05);
    }

    void clockText_data()
    {
        QTest::addColumn<qint64>("seconds");
        QTest::addColumn<QString>("text");
        QTest::newRow("zero") << qint64(0) << u"00:00"_s;
        // 425 seconds. Below an hour the minutes have two digits; from an hour on, the hour is
        // written without a leading zero.
        QTest::newRow("minutes") << qint64(7 * 60 + 5) << u"07:05"_s;
        QTest::newRow("one hour") << qint64(3723) << u"1:02:03"_s;
        QTest::newRow("many hours") << qint64(36000) << u"10:00:00"_s;
    }

    void clockText()
    {
        QFETCH(qint64, seconds);
        QTEST(DetailScreenState::clockText(seconds), "text");
    }

    // The history of the episodes picks the one to offer and the season shown.
    void resumeEpisode_data()
    {
        QTest::addColumn<QStringList>("history"); // oldest first: id:pos:dur
        QTest::addColumn<QString>("label");
        QTest::addColumn<int>("season");
        QTest::newRow("never watched") << QStringList{} << u"İzle: S1 · B1"_s << 1;
        // e1 was played to its end, but e3 is newer and stands at 20 of 100, so e3 is offered and
        // its season is opened.
        QTest::newRow("last watched, unfinished")
            << QStringList{u"e1:100:100"_s, u"e3:20:100"_s} << u"Devam et: S2 · B1"_s << 2;
        // e2, at 95 of 100, counts as finished and is the last of season 1, so the offer crosses
        // into season 2 and lands on e3.
        QTest::newRow("next after a finished one")
            << QStringList{u"e3:5:100"_s, u"e2:95:100"_s} << u"Devam et: S2 · B1"_s << 2;
        // Nothing follows e4, so a finished last episode stays on offer itself.
        QTest::newRow("the very last") << QStringList{u"e1:10:100"_s, u"e4:99:100"_s} << u"Devam et: S2 · B2"_s << 2;
        // The newest entry belongs to no episode of this series and is passed over; e2, at 30 of
        // 100, is the latest that does.
        QTest::newRow("an older entry is not the latest")
            << QStringList{u"e2:30:100"_s, u"other:5:10"_s} << u"Devam et: S1 · B2"_s << 1;
    }

    void resumeEpisode()
    {
        QFETCH(QStringList, history);
        // The clock is moved on before each entry, so no two share a time and "latest" has one
        // answer.
        TestClock clock(1'700'000'000'000);
        Fixture f;
        for (const QString &h : history) {
            const QStringList parts = h.split(u':');
            clock.advance(60'000);
            // "e3:20:100" becomes the entry ep_e3 at 20 of 100 seconds.
            f.watched(u"ep_"_s + parts[0], parts[1].toLongLong(), parts[2].toLongLong());
        }
        f.seasons = twoSeasons();
        // Held so that the label and the disabled button can be seen while the episodes are still
        // loading.
        f.holdAnswers();
        f.page->start(series());
        QCOMPARE(f.page->playLabel(), u"Bölümler yükleniyor…"_s);
        QVERIFY(!f.page->playEnabled());
        f.gate->open();
        QTRY_VERIFY_WITH_TIMEOUT(!f.page->loading(), 20000);
        QTEST(f.page->playLabel(), "label");
        QTEST(f.page->season(), "season");
        QVERIFY(f.page->playEnabled());
    }

    // Episodes play as "ep_" channels named after the series, with every episode in order as
    // the queue; the taste profile hears of the series.
    void episodesPlayWithTheirQueue()
    {
        Fixture f;
        f.seasons = twoSeasons();
        // An id with a hyphen, to show that ids need not be plain numbers or words.
        f.seasons[2].append(episode(u"x-7"_s, 2, 3));
        f.startAndWait(series());
        QSignalSpy played(&ContentOpener::instance(), &ContentOpener::vodPlayRequested);
        f.page->setSeason(2);
        const QVariantList rows = f.page->episodes();
        QCOMPARE(rows.size(), 3);
        QCOMPARE(rows[0].toMap().value(u"id"_s).toString(), u"ep_e3"_s);
        // The index counts within the season shown, after sorting: e3, e4, x-7. Index 1 is
        // therefore e4.
        f.page->playEpisodeAt(1);
        QCOMPARE(played.size(), 1);
        const QVariantMap channel = played[0][0].toMap();
        QCOMPARE(channel.value(u"id"_s).toString(), u"ep_e4"_s);
        QCOMPARE(channel.value(u"displayName"_s).toString(), u"Dark · S2 B2"_s);
        QCOMPARE(channel.value(u"streamType"_s).toInt(), 1);
        QCOMPARE(channel.value(u"logoUrl"_s).toString(), u"http://img.test/dark.jpg"_s);
        // The queue holds both seasons although season 2 is on show, so playback can run from one
        // season into the next.
        QCOMPARE(queueIds(played[0][1].toList()),
                 (QStringList{u"ep_e1"_s, u"ep_e2"_s, u"ep_e3"_s, u"ep_e4"_s, u"ep_x-7"_s}));
        // The quotes are part of the search, and the name "Dark" is stored in lower case.
        QVERIFY(f.store.db().getString(StoreKeys::tasteEvents).value_or(QString()).contains(u"\"dark\""_s));
    }

    // Missing seasons, a failure, or only episodes without ids: a clear "nothing" state.
    void seriesWithoutEpisodes_data()
    {
        QTest::addColumn<bool>("fails");
        QTest::addColumn<bool>("noIds");
        QTest::newRow("no seasons") << false << false;
        QTest::newRow("fails") << true << false;
        QTest::newRow("episodes without ids") << false << true;
    }

    void seriesWithoutEpisodes()
    {
        QFETCH(bool, fails);
        QFETCH(bool, noIds);
        Fixture f;
        f.fail = fails;
        // Empty ids and ids of spaces are dropped, and a season left without episodes goes with
        // them.
        if (noIds)
            f.seasons = {{1, {episode(QString(), 1, 1), episode(u"  "_s, 1, 2)}}};
        f.startAndWait(series());
        QCOMPARE(f.page->playLabel(), u"Bölüm bulunamadı"_s);
        QVERIFY(!f.page->playEnabled());
        QVERIFY(f.page->seasonNumbers().isEmpty());
        // The season number stays at 1 even with no season to choose.
        QCOMPARE(f.page->season(), 1);
        QSignalSpy played(&ContentOpener::instance(), &ContentOpener::vodPlayRequested);
        // With no episode to play, the call must end quietly and send no request.
        f.page->play();
        QCOMPARE(played.size(), 0);
    }

    // "Baştan başla" stores position 0 before the player is asked to open.
    void restartSavesZeroFirst()
    {
        Fixture f(false);
        f.watched(u"vod_7"_s, 300, 1000);
        f.page->start(movie());
        QVERIFY(f.page->resumable());
        std::optional<qint64> seenByPlayer;
        // The check runs inside the signal, so it reads the store at the very moment the player
        // would. Reading it after restart returned could not show which came first.
        connect(&ContentOpener::instance(), &ContentOpener::vodPlayRequested, this,
                [&f, &seenByPlayer](const QVariantMap &channel, const QVariantList &queue) {
                    QVERIFY(queue.isEmpty());
                    QCOMPARE(channel.value(u"id"_s).toString(), u"vod_7"_s);
                    seenByPlayer = f.store.db().watchEntry(u"vod_7"_s)->pos;
                });
        f.page->restart();
        // The save has to finish before the request goes out, so the request may come after
        // restart has returned.
        QTRY_VERIFY_WITH_TIMEOUT(seenByPlayer.has_value(), 20000);
        QCOMPARE(*seenByPlayer, 0);
        QCOMPARE(f.page->playLabel(), u"İzle"_s);
    }

    void peopleNames_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("names");
        // Commas, semicolons and slashes all split the text. The five parts are Ann, Bob, Cem, Ann
        // and X; the second Ann and the single letter are left out.
        QTest::newRow("mixed separators") << u"Ann, Bob; Cem / Ann / X"_s << QStringList{u"Ann"_s, u"Bob"_s, u"Cem"_s};
        QTest::newRow("empty") << QString() << QStringList{};
        QTest::newRow("only separators") << u" ,;/ "_s << QStringList{};
        QStringList many;
        for (int i = 0; i < 20; ++i)
            many.append(u"Name %1"_s.arg(i));
        // Twenty names go in, and the first fifteen come out in their order.
        QTest::newRow("at most 15") << many.join(u", "_s) << many.mid(0, 15);
    }

    void peopleNames()
    {
        QFETCH(QString, text);
        QTEST(DetailScreenState::peopleNames(text), "names");
    }

    void favouriteFollowsTheCatalogue()
    {
        Fixture f(false);
        Channel m = movie();
        // Set before the load, because the loader returns the catalogue as it is when it runs.
        f.catalogue = {m};
        await(f.app.channelsProvider()->loadFromPlaylist(*f.app.activePlaylist()));
        f.page->start(m);
        QVERIFY(!f.page->favorite());
        f.page->toggleFavorite();
        // The change arrives some time after the call, so both directions are waited for. The
        // second toggle must start from a finished first one.
        QTRY_VERIFY_WITH_TIMEOUT(f.page->favorite(), 20000);
        f.page->toggleFavorite();
        QTRY_VERIFY_WITH_TIMEOUT(!f.page->favorite(), 20000);
    }
};

QTEST_MAIN(TestDetailScreenState)
#include "tst_detail_screen_state.moc"
