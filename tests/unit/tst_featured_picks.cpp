/*
 * Checks the seeded generator and shuffle, then the movies and people chosen with a seed, and last
 * the rating, year and genres read from a channel. One seed stands for one result, so several
 * tests repeat a call with the same seed or compare with a fixed list. The channels are made in
 * memory by movie and catalogue. fallbackRows answers with row numbers, which mean something only
 * in the list it was given.
 */
#include "services/database_service.h"
#include "services/featured_picks.h"
#include "services/seeded_random.h"

#include <QSet>
#include <QtTest>

#include <numeric>

#include <algorithm>
#include <optional>

namespace {

// A null rating leaves the key out altogether, unlike a rating that is there but is no number.
// Without netPoster the poster is a local file, which keeps the movie out of the picks.
Channel movie(const QString &id, const QString &rating, bool netPoster = true, int type = StreamType::Movie)
{
    Channel c(id, id, QStringLiteral("http://s.test/") + id,
              netPoster ? std::optional<QString>(QStringLiteral("http://img.test/") + id + QStringLiteral(".jpg"))
                        : std::optional<QString>(QStringLiteral("file:///p.jpg")));
    c.streamType = type;
    ExtraHeaders meta;
    if (!rating.isNull())
        meta.insert(QStringLiteral("rating"), rating);
    c.extraHeaders = meta;
    return c;
}

// The first letter of an id tells the groups apart: "g" is rated from 7.0 up to 8.9, starting over
// every 20 movies, and "o" from 1.0 up to 5.9, starting over every 50. No "o" reaches the 7.0 that
// counts as well rated.
QList<Channel> catalogue(int good, int others)
{
    QList<Channel> list;
    for (int i = 0; i < good; ++i)
        list << movie(QStringLiteral("g%1").arg(i), QStringLiteral("%1").arg(7.0 + (i % 20) * 0.1));
    for (int i = 0; i < others; ++i)
        list << movie(QStringLiteral("o%1").arg(i), QString::number(1.0 + (i % 50) * 0.1, 'f', 1));
    return list;
}

QStringList idsAt(const QList<Channel> &channels, const QList<qsizetype> &rows)
{
    QStringList out;
    for (const qsizetype r : rows)
        out << channels[r].id;
    return out;
}

} // namespace

class TestFeaturedPicks : public QObject
{
    Q_OBJECT

private slots:
    void shuffleIsAPermutationFixedBySeed()
    {
        QList<int> base(50);
        std::iota(base.begin(), base.end(), 0);
        QList<int> a = base, b = base, c = base;
        // Each list has a generator of its own, since every draw moves the generator on; a shared
        // one would give a and b different orders.
        SeededRandom ra(42), rb(42), rc(43);
        seededShuffle(a, ra);
        seededShuffle(b, rb);
        seededShuffle(c, rc);
        QCOMPARE(a, b);
        QVERIFY(a != c);
        QVERIFY(a != base);
        // Sorting comes last because it destroys the order compared above. Getting base back shows
        // that no element was lost or doubled.
        std::sort(a.begin(), a.end());
        QCOMPARE(a, base);
    }

    void shuffleOrderIsTheSameEverywhere()
    {
        // The order of a seed is part of the product (the carousel of a run must not depend on
        // the platform): pinned here.
        QList<int> list{0, 1, 2, 3, 4, 5, 6, 7, 8, 9};
        // One draw more or less, or swaps made in another order, would change this list, even if
        // the result were still a good shuffle.
        SeededRandom random(2024);
        seededShuffle(list, random);
        // Worked out apart from this code, from the published SplitMix64 constants.
        QCOMPARE(list, (QList<int>{9, 0, 6, 3, 4, 2, 5, 7, 8, 1}));
    }

    void drawsStayInRange()
    {
        SeededRandom random(7);
        QSet<quint64> seen;
        for (int i = 0; i < 2000; ++i) {
            const quint64 v = random.below(6);
            QVERIFY(v < 6);
            seen.insert(v);
            const double u = random.unit();
            QVERIFY(u >= 0.0 && u < 1.0);
        }
        // All of 0 to 5 came up, so the upper end of the range is reached as well as respected.
        QCOMPARE(seen.size(), 6);
        // An empty range gives 0, which is no valid index into an empty list, so a caller has to
        // check for that itself.
        QCOMPARE(random.below(0), quint64(0));
    }

    void fallbackDrawsFiveWellRatedMovies()
    {
        const QList<Channel> list = catalogue(12, 60);
        // 12 well-rated movies are enough to draw from them alone; the 60 others must not appear.
        const QList<qsizetype> rows = featured::fallbackRows(list, 99);
        QCOMPARE(rows.size(), featured::kPicks);
        for (const qsizetype r : rows)
            QVERIFY2(featured::ratingOf(list[r]) >= 7.0, qPrintable(list[r].id));
        // As a set the rows keep their number, so no movie is picked twice.
        QCOMPARE(QSet<qsizetype>(rows.begin(), rows.end()).size(), featured::kPicks);
        // Same seed, same picks in the same order; another seed draws others.
        QCOMPARE(featured::fallbackRows(list, 99), rows);
        QVERIFY(featured::fallbackRows(list, 100) != rows);
    }

    void fallbackWithFewWellRatedTakesTheFortyBest()
    {
        // 9 rated 7 or more: too few; the 40 best of all movies are the pool.
        const QList<Channel> list = catalogue(9, 200);
        QList<double> ratings;
        for (const Channel &c : list)
            ratings << featured::ratingOf(c);
        std::sort(ratings.begin(), ratings.end(), std::greater<>());
        // The 200 others hold each rating from 1.0 to 5.9 four times. After the 9 good ones there
        // is room for 31: all four of each rating from 5.9 down to 5.3, then three of the four at
        // 5.2. The limit is thus 5.2, and comparing ratings rather than ids leaves open which of
        // the equal ones get in.
        const double fortieth = ratings[39];
        QSet<QString> drawn;
        for (quint64 seed = 1; seed <= 40; ++seed) {
            for (const qsizetype r : featured::fallbackRows(list, seed)) {
                QVERIFY(featured::ratingOf(list[r]) >= fortieth);
                drawn.insert(list[r].id);
            }
        }
        // Not only the nine good ones come up.
        QVERIFY(std::any_of(drawn.begin(), drawn.end(), [](const QString &id) { return id.startsWith(u'o'); }));
    }

    void fallbackSkipsWhatItCannotShow_data()
    {
        QTest::addColumn<QList<Channel>>("channels");
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("no movies") << QList<Channel>{movie(QStringLiteral("s"), QStringLiteral("9"), true,
                                                           StreamType::Series)}
                                   << QStringList();
        QTest::newRow("local posters only")
            << QList<Channel>{movie(QStringLiteral("a"), QStringLiteral("9"), false)} << QStringList();
        // Two movies are fewer than kPicks, and both are returned instead of none.
        QTest::newRow("unrated counts as 0, still shown")
            << QList<Channel>{movie(QStringLiteral("a"), QString()), movie(QStringLiteral("b"), QStringLiteral("x"))}
            << QStringList{QStringLiteral("a"), QStringLiteral("b")};
    }

    void fallbackSkipsWhatItCannotShow()
    {
        QFETCH(QList<Channel>, channels);
        QFETCH(QStringList, expected);
        // The drawn order depends on the seed, so the ids are sorted, and the expected ones must
        // be written in ascending order.
        QStringList got = idsAt(channels, featured::fallbackRows(channels, 5));
        got.sort();
        QCOMPARE(got, expected);
    }

    void peopleRowIsShuffledCutAndNeedsThree()
    {
        QList<KnownPerson> people;
        for (int i = 0; i < 25; ++i)
            people << KnownPerson{QStringLiteral("P%1").arg(i), QStringLiteral("http://p/%1").arg(i),
                                  QStringLiteral("Oyuncu")};
        const QList<KnownPerson> row = featured::peopleRow(people, 3);
        QCOMPARE(row.size(), featured::kMaxPeople);
        QCOMPARE(featured::peopleRow(people, 3), row);
        QVERIFY(row != people.mid(0, 20));
        // Two people give an empty row rather than a short one; three are the fewest that are
        // shown.
        QCOMPARE(featured::peopleRow(people.mid(0, 2), 3).size(), 0);
        QCOMPARE(featured::peopleRow(people.mid(0, 3), 3).size(), 3);
    }

    void heroFacts_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("rating");
        QTest::addColumn<QString>("released");
        QTest::addColumn<QString>("genre");
        QTest::addColumn<QString>("ratingText");
        QTest::addColumn<int>("year");
        QTest::addColumn<QString>("genres");
        // 7.46 is rounded to one decimal. Both the comma and the slash separate genres, and only
        // the first two are kept, so "Suç" is dropped.
        QTest::newRow("all") << "Film"
                             << "7.46"
                             << "2019-05-01"
                             << "Aksiyon, Dram / Suç"
                             << "7.5" << 2019 << "Aksiyon · Dram";
        // A rating of 0 gives an empty text. Without a release date the year comes from the name,
        // and the empty genre before the comma is skipped.
        QTest::newRow("year from the name") << "Film (1999)"
                                            << "0"
                                            << ""
                                            << " , Komedi"
                                            << "" << 1999 << "Komedi";
        // Neither 3000 from the date nor 1899 from the name is accepted, which leaves 0 as the
        // year; a rating that is no number gives an empty text.
        QTest::newRow("out of range") << "Film 1899"
                                      << "bad"
                                      << "3000-01-01"
                                      << ""
                                      << "" << 0 << "";
    }

    void heroFacts()
    {
        QFETCH(QString, name);
        QFETCH(QString, rating);
        QFETCH(QString, released);
        QFETCH(QString, genre);
        Channel c(QStringLiteral("vod_1"), name, QStringLiteral("u"), std::nullopt);
        c.streamType = StreamType::Movie;
        c.extraHeaders = ExtraHeaders{{QStringLiteral("rating"), rating},
                                      {QStringLiteral("releaseDate"), released},
                                      {QStringLiteral("genre"), genre}};
        const featured::HeroFacts facts = featured::heroFacts(c);
        // QTEST compares with the named column of the current row; "ratingText" is the expected
        // text, while "rating" is the raw input.
        QTEST(facts.rating, "ratingText");
        QTEST(facts.year, "year");
        QTEST(facts.genres, "genres");
    }
};

QTEST_GUILESS_MAIN(TestFeaturedPicks)
#include "tst_featured_picks.moc"
