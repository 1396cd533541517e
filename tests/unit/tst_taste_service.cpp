/*
 * Drives TasteService from recording a play to recommending titles. Plays go through record into
 * one JSON setting, storedEvents reads them back newest first, and rank weighs them against the
 * features of candidate titles. recommend joins these steps over a catalogue and falls back to the
 * watch history. Tests that need storage open their own TempStore, so events do not carry over
 * between them, and tests that depend on recorded time hold a TestClock that they advance by hand.
 */
#include "services/database_service.h"
#include "services/store_keys.h"
#include "services/taste_service.h"
#include "services/text_folding.h"
#include "support/await.h"
#include "support/temp_store.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QtTest>

#include <cmath>

using namespace test_support;
using namespace Qt::StringLiterals;

namespace {

// In milliseconds, the unit of the stored time stamps: 60 * 60 * 1000.
constexpr qint64 kHour = 3'600'000;
// A fixed start keeps expected time stamps exact, such as kStart + kHour after one step of the
// clock.
constexpr qint64 kStart = 1'700'000'000'000;

// The genre key is present even when the genre is empty. The 2015 release date matters to
// features(), where it gives the decade 2010 although the name there says 2021.
Channel title(const QString &id, const QString &name, int type = StreamType::Movie,
              const std::optional<QString> &group = u"Aksiyon Filmleri HD"_s, const QString &genre = QString(),
              const QString &poster = u"http://img.test/p.jpg"_s)
{
    Channel c(id, name, u"http://x.test/"_s + id, poster);
    c.streamType = type;
    c.groupTitle = group;
    c.extraHeaders = ExtraHeaders{{u"genre"_s, genre}, {u"rating"_s, u"7"_s}, {u"releaseDate"_s, u"2015-01-01"_s}};
    return c;
}

QList<QJsonObject> events(TempStore &store)
{
    return TasteService::storedEvents(store.db());
}

// Builds features directly, without raw and features, so that the ranking tests control what is
// compared. Kind 1 is what features() gives for a movie; cast, directors, decade and language keep
// their defaults.
TasteService::Features made(const QString &t, const QStringList &categories, const QStringList &genres = {})
{
    TasteService::Features f;
    f.title = t;
    f.kind = 1;
    f.categories = categories;
    f.genres = genres;
    return f;
}

} // namespace

class TestTasteService : public QObject
{
    Q_OBJECT

private slots:
    void liveChannelsAreNotRecorded()
    {
        TempStore store;
        TasteService::record(store.db(), title(u"l"_s, u"Kanal"_s, StreamType::Live));
        // The key itself must be absent, which is stricter than finding an empty array under it.
        QVERIFY(!store.db().getString(StoreKeys::tasteEvents));
    }

    // A replay within six hours refreshes the time stamp only; later ones count, up to five.
    void sixHourRule()
    {
        TestClock clock(kStart);
        TempStore store;
        const Channel heat = title(u"vod_1"_s, u"Heat (1995)"_s);
        TasteService::record(store.db(), heat);
        clock.advance(kHour);
        TasteService::record(store.db(), heat);
        QCOMPARE(events(store).size(), 1);
        QCOMPARE(events(store)[0].value(u"n"_s).toInt(), 1);
        QCOMPARE(events(store)[0].value(u"ts"_s).toDouble(), double(kStart + kHour));

        // The seven hours run from the refreshed time stamp, so this play lies outside the window
        // counted from either earlier one.
        clock.advance(7 * kHour);
        TasteService::record(store.db(), heat);
        QCOMPARE(events(store)[0].value(u"n"_s).toInt(), 2);
        // The count is 2 here; six more plays would bring it to 8, but it stops at 5.
        for (int i = 0; i < 6; ++i) {
            clock.advance(7 * kHour);
            TasteService::record(store.db(), heat);
        }
        QCOMPARE(events(store).size(), 1);
        QCOMPARE(events(store)[0].value(u"n"_s).toInt(), 5);
    }

    void keepsTwoHundredTitles()
    {
        TestClock clock(kStart);
        TempStore store;
        // The <= records 201 titles, numbers 0 to 200, one more than the limit, so number 0 has to
        // give way.
        for (int i = 0; i <= TasteService::kMaxEvents; ++i) {
            // One second between plays gives each event its own time stamp and leaves no doubt
            // about which is oldest.
            clock.advance(1000);
            TasteService::record(store.db(), title(u"vod_%1"_s.arg(i), u"Film Numara %1"_s.arg(i)));
        }
        const QList<QJsonObject> stored = events(store);
        QCOMPARE(stored.size(), TasteService::kMaxEvents);
        // The stored title is the folded one, in lower case, and the newest event stands first.
        QCOMPARE(stored.first().value(u"t"_s).toString(), u"film numara 200"_s);
        QCOMPARE(stored.last().value(u"t"_s).toString(), u"film numara 1"_s);
    }

    // Damaged storage reads as no events; elements that are not objects are skipped.
    void damagedStorage_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<int>("count");
        QTest::newRow("not JSON") << u"{oops"_s << 0;
        QTest::newRow("an object") << u"{\"t\":\"x\"}"_s << 0;
        QTest::newRow("mixed elements") << u"[1, \"x\", {\"t\":\"a\"}, null, {\"t\":\"b\"}]"_s << 2;
    }

    void damagedStorage()
    {
        QFETCH(QString, stored);
        TempStore store;
        // Writes the raw text past record, which would not produce such content, and waits for the
        // write before reading it back.
        await(store.db().setString(StoreKeys::tasteEvents, stored));
        QTEST(int(events(store).size()), "count");
    }

    void features()
    {
        // Each source feeds different features: the name carries a country tag, a year and a
        // language phrase, the group a category, and the genre field two genres.
        Channel c = title(u"vod_1"_s, u"TR: Dune: Çöl Gezegeni (2021) Türkçe Dublaj"_s, StreamType::Movie,
                          u"Aksiyon Filmleri HD 2021"_s, u"Sci-Fi, Macera"_s);
        const TasteService::Features f = TasteService::features(TasteService::raw(
            c, {{u"cast"_s, u"Timothée Chalamet, Zendaya; Al / Rebecca Ferguson | Oscar Isaac, Jason Momoa, "
                            "Josh Brolin, Stellan Skarsgård"_s},
                {u"director"_s, u"Denis Villeneuve"_s},
                {u"releaseDate"_s, QString()}}));
        QCOMPARE(f.kind, 1);
        // The first genre comes from the group title, as neither the name nor the genre field
        // mentions it; Sci-Fi maps to the Turkish key bilimkurgu.
        QCOMPARE(f.genres, (QStringList{u"aksiyon"_s, u"bilimkurgu"_s, u"macera"_s}));
        // The word for films, the quality mark and the year are gone from the group title, so
        // groups that differ in those alone can share a category.
        QCOMPARE(f.categories, QStringList{u"aksiyon"_s});
        // Commas, semicolons, slashes and bars all separate names. Of eight entries the two-letter
        // one is dropped and the list ends after six, which leaves out the last. The é is not a
        // folded letter, so it splits the first name.
        QCOMPARE(f.cast, (QStringList{u"timoth e chalamet"_s, u"zendaya"_s, u"rebecca ferguson"_s, u"oscar isaac"_s,
                                      u"jason momoa"_s, u"josh brolin"_s}));
        QCOMPARE(f.directors, QStringList{u"denis villeneuve"_s});
        // An empty info value falls back to the record's own date, which comes before the name's year.
        QCOMPARE(f.decade, 2010);
        QCOMPARE(f.lang, u"dub"_s);
        QCOMPARE(f.title, u"dune col gezegeni"_s);
    }

    void keywordTables_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("genres");
        QTest::addColumn<QString>("lang");
        QTest::newRow("two-part words") << u"Bilim Kurgu ve Aşk"_s << QStringList{u"bilimkurgu"_s, u"romantik"_s}
                                        << QString();
        // The first word starts with the letters of dram but is a different word, so no genre may
        // be reported.
        QTest::newRow("part of a word") << u"Dramatik Askeri"_s << QStringList{} << QString();
        QTest::newRow("first language wins") << u"Yerli Altyazılı Dublaj"_s << QStringList{} << u"dub"_s;
        // The text names comedy, war and action in that order, yet the keys come out as action,
        // comedy, war.
        QTest::newRow("table order, not text order")
            << u"Comedy  War, Action"_s << QStringList{u"aksiyon"_s, u"komedi"_s, u"savas"_s} << QString();
        QTest::newRow("a phrase at the very end") << u"Film Türkçe Dublaj"_s << QStringList{} << u"dub"_s;
        QTest::newRow("subtitles") << u"Korku [Altyazılı]"_s << QStringList{u"korku"_s} << u"sub"_s;
    }

    void keywordTables()
    {
        QFETCH(QString, text);
        // Normalizing trims the text, so the blanks are put back to give the first and last words
        // the same surroundings as the inner ones.
        const QString padded = u" "_s + normalizeForSearch(text) + u" "_s;
        QTEST(genreKeys(padded), "genres");
        // An absent language is compared as an empty string, which is what the rows without a
        // language expect.
        QTEST(langKey(padded).value_or(QString()), "lang");
    }

    // A time stamp from the future and a huge count neither break nor dominate the ranking.
    void futureTimestampStaysFinite()
    {
        const qint64 now = kStart;
        // The time stamp lies 3650 days ahead of now; the count is then overwritten in the JSON,
        // as a damaged store might hold it.
        QJsonObject stored = TasteService::eventToJson(made(u"seen"_s, {u"aksiyon"_s}), now + 3650LL * 24 * kHour, 1);
        stored.insert(u"n"_s, 1e12);
        const TasteService::Event e = TasteService::eventFromJson(stored, now);
        // Reading back pulls the time stamp down to now and the count down to the limit, before
        // either reaches the ranking.
        QCOMPARE(e.ts, now);
        QCOMPARE(e.count, TasteService::kMaxCount);

        QList<TasteService::Features> candidates;
        for (int i = 0; i < 8; ++i)
            candidates.append(made(u"c%1"_s.arg(i), {i % 2 ? u"aksiyon"_s : u"dram"_s}));
        // The first three candidates get ratings that are not a number, infinite and negative; all
        // eight must still be rankable.
        const QList<double> ratings{std::nan(""), INFINITY, -5, 7, 7, 7, 7, 7};
        // Ratings belong to candidates by position, and the result holds positions in the
        // candidate list, not titles.
        const QList<qsizetype> picks = TasteService::rank({e}, candidates, ratings, now, 42);
        QCOMPARE(picks.size(), TasteService::kPicks);
        for (qsizetype p : picks)
            QVERIFY(p >= 0 && p < candidates.size());
    }

    void sameSeedSamePicks()
    {
        QList<TasteService::Event> history;
        for (int i = 0; i < 5; ++i)
            history.append({made(u"seen %1"_s.arg(i), {u"aksiyon"_s}, {u"aksiyon"_s}), kStart - i * 24 * kHour, 1});
        QList<TasteService::Features> candidates;
        QList<double> ratings;
        // Sixty candidates spread over seven categories with ratings from 0 to 9, far more than
        // are picked, so the seed has room to matter.
        for (int i = 0; i < 60; ++i) {
            candidates.append(made(u"film %1"_s.arg(i), {u"g%1"_s.arg(i % 7)}, {u"aksiyon"_s}));
            ratings.append(i % 10);
        }
        const QList<qsizetype> a = TasteService::rank(history, candidates, ratings, kStart, 1234);
        const QList<qsizetype> b = TasteService::rank(history, candidates, ratings, kStart, 1234);
        QCOMPARE(a.size(), TasteService::kPicks);
        // Comparing the lists checks the order of the picks as well as their choice.
        QCOMPARE(a, b);
        // A seen title is never picked.
        candidates[3].title = u"seen 0"_s;
        QVERIFY(!TasteService::rank(history, candidates, ratings, kStart, 1234).contains(3));
    }

    // Six strong candidates of one category: the first round takes two of them; the rest comes
    // from other categories among the fifteen, or else from the score order.
    void twoPerCategoryInTheFirstRound_data()
    {
        QTest::addColumn<int>("others");
        QTest::addColumn<int>("strongPicked");
        // With five others there are 11 candidates, all within the fifteen: two strong ones and
        // three others make up the five picks.
        QTest::newRow("others available") << 5 << 2;
        // With no others the first round stops at two, and the remaining three places are filled
        // in score order, giving five strong picks.
        QTest::newRow("only one category") << 0 << 5;
    }

    void twoPerCategoryInTheFirstRound()
    {
        QFETCH(int, others);
        const QList<TasteService::Event> liked{
            {made(u"seen"_s, {u"aksiyon"_s}, {u"aksiyon"_s, u"gerilim"_s}), kStart, 5}};
        QList<TasteService::Features> candidates;
        QList<double> ratings;
        for (int i = 0; i < 6; ++i) {
            candidates.append(made(u"strong %1"_s.arg(i), {u"aksiyon"_s}, {u"aksiyon"_s, u"gerilim"_s}));
            ratings.append(10);
        }
        // Every other candidate has a category of its own, so the limit of two does not hold it
        // back, while rating 0 and no shared genre keep its score low.
        for (int i = 0; i < others; ++i) {
            candidates.append(made(u"other %1"_s.arg(i), {u"k%1"_s.arg(i)}));
            ratings.append(0);
        }
        // The limit has to hold whatever the random part of the choice does, hence twenty seeds.
        for (quint64 seed = 1; seed <= 20; ++seed) {
            const QList<qsizetype> picks = TasteService::rank(liked, candidates, ratings, kStart, seed);
            QCOMPARE(picks.size(), qMin<qsizetype>(TasteService::kPicks, candidates.size()));
            // The strong candidates were appended first, so positions 0 to 5 identify them.
            const auto strong = std::count_if(picks.begin(), picks.end(), [](qsizetype p) { return p < 6; });
            QTEST(int(strong), "strongPicked");
        }
    }

    // recommend: posters over http only, nothing from the history, nothing without a profile;
    // with no stored events the history stands in (an episode counts for its series).
    void recommendation()
    {
        TestClock clock(kStart);
        TempStore store;
        // The first four entries must each stay out of the result for a different reason; the
        // eight added below are the valid choices.
        QList<Channel> catalogue{
            title(u"series_1"_s, u"Dark"_s, StreamType::Series, u"Gerilim Dizileri"_s),
            title(u"vod_1"_s, u"Watched One"_s, StreamType::Movie, u"Gerilim"_s),
            title(u"vod_2"_s, u"No Poster"_s, StreamType::Movie, u"Gerilim"_s, QString(), u"/local.jpg"_s),
            title(u"l_1"_s, u"Gerilim TV"_s, StreamType::Live, u"Gerilim"_s),
        };
        for (int i = 0; i < 8; ++i)
            catalogue.append(title(u"vod_c%1"_s.arg(i), u"Aday %1"_s.arg(i), StreamType::Movie, u"Gerilim"_s));
        const auto shared = std::make_shared<const QList<Channel>>(catalogue);

        // Neither events nor history exist yet, so there is no profile and the answer is empty,
        // not a default selection.
        QVERIFY(await(TasteService::recommend(store.db(), shared, 7)).isEmpty());

        // The episode id is not in the catalogue; the part of its name before the season and
        // episode is what ties it to the series Dark.
        WatchUpdate u;
        u.positionSecs = 10;
        u.item = QJsonObject{{u"name"_s, u"Dark · S1 B3"_s}, {u"url"_s, u"http://x.test/e"_s}};
        await(store.db().saveLastWatched(u"ep_55"_s, u));
        await(store.db().saveLastWatched(u"vod_1"_s, WatchUpdate{}));
        const QList<Channel> fromHistory = await(TasteService::recommend(store.db(), shared, 7));
        QCOMPARE(fromHistory.size(), TasteService::kPicks);
        for (const Channel &c : fromHistory) {
            // Not the watched movie, not the poster without http, not the series already seen.
            QVERIFY2(c.id.startsWith(u"vod_c"_s), qPrintable(c.id));
        }
        // The seed and the history are unchanged, so the same picks must come back in the same
        // order.
        QCOMPARE(await(TasteService::recommend(store.db(), shared, 7)), fromHistory);

        // A history whose titles are gone from the catalogue gives nothing.
        TempStore other;
        await(other.db().saveLastWatched(u"gone"_s, WatchUpdate{}));
        QVERIFY(await(TasteService::recommend(other.db(), shared, 7)).isEmpty());
    }
};

// The class with Q_OBJECT is declared in this source file, so the moc output has to be included
// after it.
QTEST_MAIN(TestTasteService)
#include "tst_taste_service.moc"
