/*
 * Checks a recommender that filters a list of channels by a set of answers, gives up softer
 * conditions while too few titles match, and returns ranked items with a flag saying whether that
 * added any. Short rows are turned into channels and wrapped in a shared, read-only list, which is
 * the snapshot the robot works on. The direct call takes the year and a seed, so its results can
 * be repeated. The asynchronous calls take neither and keep prepared data for a snapshot, which
 * the last tests examine.
 */
#include "services/content_robot.h"

#include "support/await.h"

#include <QSet>
#include <QtTest>

#include <memory>

using namespace test_support;

namespace {

// Passed in as the current year, so results do not change with the calendar. With 2026 the period
// "new" includes 2023 and excludes 2022.
constexpr int kYear = 2026;

// Holds just what the tests vary. The type defaults to a movie, and text left out stays empty.
struct Item
{
    QString id;
    int type = StreamType::Movie;
    QString name;
    QString genre;
    QString rating;
    QString released;
};

Channel make(const Item &i)
{
    Channel c(i.id, i.name, QStringLiteral("http://s.test/") + i.id, std::nullopt);
    c.streamType = i.type;
    c.groupTitle = QStringLiteral("Filmler");
    // The three keys are set even when the item has no value for them, so the robot meets empty
    // text here, not a missing header.
    c.extraHeaders = ExtraHeaders{{QStringLiteral("genre"), i.genre},
                                  {QStringLiteral("rating"), i.rating},
                                  {QStringLiteral("releaseDate"), i.released}};
    return c;
}

ChannelList listOf(const QList<Item> &items)
{
    QList<Channel> out;
    for (const Item &i : items)
        out << make(i);
    // Each call makes a new shared list. Two calls with equal items therefore give two different
    // snapshots, which the preparation test relies on.
    return std::make_shared<const QList<Channel>>(out);
}

// Drops the order, which has a random part, so tests can compare which titles were chosen.
QSet<QString> idSet(const robot::Result &r)
{
    QSet<QString> out;
    for (const Channel &c : r.items)
        out.insert(c.id);
    return out;
}

// Empty text for an answer means no preference; the period test leaves four of the five empty in
// this way.
robot::Answers answers(const QString &type, const QString &lang, const QString &genre, const QString &era,
                       const QString &rating)
{
    return {{robot::kType, type},
            {robot::kLang, lang},
            {robot::kGenre, genre},
            {robot::kEra, era},
            {robot::kRating, rating}};
}

// Horror movies that each fail one more of the softer conditions than the one before, plus
// comedies that meet everything else.
QList<Item> ladder()
{
    // The language shows in the names, as "Altyazılı" or "Dublaj". The genre is written both as
    // "Korku" and as "Horror", and the answer "korku" has to find either one.
    return {
        // Exact: subtitled, new, rated.
        {QStringLiteral("exact"), StreamType::Movie, QStringLiteral("Gece Altyazılı"), QStringLiteral("Korku"),
         QStringLiteral("7.5"), QStringLiteral("2024-01-01")},
        // Old, otherwise fine: comes back once the period is dropped.
        {QStringLiteral("old"), StreamType::Movie, QStringLiteral("Eski Altyazılı"), QStringLiteral("Horror"),
         QStringLiteral("8.0"), QStringLiteral("2001-01-01")},
        // Old and weak: needs the rating dropped too.
        {QStringLiteral("weak"), StreamType::Movie, QStringLiteral("Zayıf Altyazılı"), QStringLiteral("Korku"),
         QStringLiteral("5.0"), QStringLiteral("1990")},
        // Dubbed, old, weak: needs the language dropped too.
        {QStringLiteral("dubbed"), StreamType::Movie, QStringLiteral("Dublaj Film"), QStringLiteral("Korku"),
         QStringLiteral("4.0"), QString()},
        // Comedies: never, whatever is dropped.
        {QStringLiteral("comedy1"), StreamType::Movie, QStringLiteral("Komik Altyazılı"), QStringLiteral("Komedi"),
         QStringLiteral("9"), QStringLiteral("2025")},
        {QStringLiteral("comedy2"), StreamType::Movie, QStringLiteral("Komik 2 Altyazılı"), QStringLiteral("Komedi"),
         QStringLiteral("9"), QStringLiteral("2025")},
        // A horror series: the kind is a hard condition.
        {QStringLiteral("series"), StreamType::Series, QStringLiteral("Dizi Altyazılı"), QStringLiteral("Korku"),
         QStringLiteral("9"), QStringLiteral("2025")},
        {QStringLiteral("live"), StreamType::Live, QStringLiteral("Korku TV Altyazılı"), QStringLiteral("Korku"),
         QStringLiteral("9"), QStringLiteral("2025")},
    };
}

} // namespace

class TestContentRobot : public QObject
{
    Q_OBJECT

private slots:
    void relaxesEraThenRatingThenLanguageNeverGenre()
    {
        // Only four horror movies exist, fewer than the six that end the relaxing, so period,
        // rating and language are all dropped in turn.
        const robot::Result r =
            robot::run(listOf(ladder()),
                       answers(QStringLiteral("movie"), QStringLiteral("sub"), QStringLiteral("korku"),
                               QStringLiteral("new"), QStringLiteral("high")),
                       kYear, 1);
        // The comedies, the series and the live channel stay out even though the list is still
        // short of six.
        QCOMPARE(idSet(r), (QSet<QString>{QStringLiteral("exact"), QStringLiteral("old"), QStringLiteral("weak"),
                                          QStringLiteral("dubbed")}));
        QVERIFY(r.relaxed);
        // The exact match stands first whatever the random spread.
        QCOMPARE(r.items.first().id, QStringLiteral("exact"));
    }

    void relaxingStopsOnceSixMatch_data()
    {
        QTest::addColumn<int>("extraOld");
        // Ids that must not appear. A title that needs one more condition dropped shows whether
        // relaxing went a step too far.
        QTest::addColumn<QStringList>("absent");
        // Five more old-but-rated subtitled horror films: era dropped gives 7 rows; rating stays.
        QTest::newRow("era enough") << 5 << QStringList{QStringLiteral("weak"), QStringLiteral("dubbed")};
        // Only three: era dropped gives 5 rows, rating dropped gives 6; language stays.
        QTest::newRow("rating enough") << 3 << QStringList{QStringLiteral("dubbed")};
    }

    void relaxingStopsOnceSixMatch()
    {
        QFETCH(int, extraOld);
        QFETCH(QStringList, absent);
        QList<Item> items = ladder();
        // These fail the period alone: 1995 is not new, but 7.1 still counts as a high rating.
        for (int i = 0; i < extraOld; ++i)
            items << Item{
                QStringLiteral("old%1").arg(i), StreamType::Movie,     QStringLiteral("Eski %1 Altyazılı").arg(i),
                QStringLiteral("Korku"),        QStringLiteral("7.1"), QStringLiteral("1995")};
        const robot::Result r =
            robot::run(listOf(items),
                       answers(QStringLiteral("movie"), QStringLiteral("sub"), QStringLiteral("korku"),
                               QStringLiteral("new"), QStringLiteral("high")),
                       kYear, 2);
        const QSet<QString> ids = idSet(r);
        QVERIFY(ids.contains(QStringLiteral("exact")));
        QVERIFY(ids.contains(QStringLiteral("old")));
        // The message names the id, since a failure inside the loop would not otherwise say which
        // one was found.
        for (const QString &id : absent)
            QVERIFY2(!ids.contains(id), qPrintable(id));
        QVERIFY(r.relaxed);
    }

    void relaxingThatAddsNothingIsNotReported()
    {
        // Four horror films, all meeting everything: relaxing is tried but finds no more.
        QList<Item> items;
        for (int i = 0; i < 4; ++i)
            items << Item{QStringLiteral("h%1").arg(i), StreamType::Movie,   QStringLiteral("H %1 Altyazılı").arg(i),
                          QStringLiteral("Korku"),      QStringLiteral("8"), QStringLiteral("2025")};
        // The comedy meets all the conditions but the genre. It would be the fifth title if the
        // genre were ever dropped.
        items << Item{QStringLiteral("c"),      StreamType::Movie,   QStringLiteral("C"),
                      QStringLiteral("Komedi"), QStringLiteral("8"), QStringLiteral("2025")};
        const robot::Result r =
            robot::run(listOf(items),
                       answers(QStringLiteral("movie"), QStringLiteral("sub"), QStringLiteral("korku"),
                               QStringLiteral("new"), QStringLiteral("high")),
                       kYear, 3);
        QCOMPARE(r.items.size(), 4);
        // The flag reports a gain, not an attempt: the four titles met all the answers from the
        // start.
        QVERIFY(!r.relaxed);
    }

    void periods_data()
    {
        QTest::addColumn<QString>("era");
        QTest::addColumn<QString>("released");
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("matches");
        QTest::newRow("new: 2023 in") << "new"
                                      << "2023-02-01"
                                      << "Film" << true;
        QTest::newRow("new: 2022 out") << "new"
                                       << "2022-12-31"
                                       << "Film" << false;
        // The release date is empty, so the year comes from the parentheses in the name.
        QTest::newRow("new: year from the name") << "new"
                                                 << ""
                                                 << "Film (2026)" << true;
        QTest::newRow("2010s: 2019 in") << "2010"
                                        << "2019"
                                        << "Film" << true;
        QTest::newRow("2010s: 2020 out") << "2010"
                                         << "2020"
                                         << "Film" << false;
        QTest::newRow("2000s: 2000 in") << "2000"
                                        << "2000"
                                        << "Film" << true;
        QTest::newRow("classic: 1960 in") << "classic"
                                          << "1960"
                                          << "Film" << true;
        // The year 2000 belongs to the period "2000", as a row above shows, so "classic" ends
        // before it.
        QTest::newRow("classic: 2000 out") << "classic"
                                           << "2000"
                                           << "Film" << false;
        QTest::newRow("undated: new") << "new"
                                      << ""
                                      << "Film" << false;
        // A title without a year matches neither the newest nor the oldest period; a missing date
        // is not taken as an early one.
        QTest::newRow("undated: classic") << "classic"
                                          << ""
                                          << "Film" << false;
        // "120245" contains 2024, which would count as new. The digits on both sides show that it
        // is not a year.
        QTest::newRow("part of a longer number") << "new"
                                                 << "120245"
                                                 << "Film" << false;
    }

    void periods()
    {
        QFETCH(QString, era);
        QFETCH(QString, released);
        QFETCH(QString, name);
        QFETCH(bool, matches);
        // The period is the only condition: a miss relaxes it, so the answer is in `relaxed`.
        const robot::Result r = robot::run(listOf({{QStringLiteral("a"), StreamType::Movie, name,
                                                    QStringLiteral("Dram"), QStringLiteral("6"), released}}),
                                           answers(QString(), QString(), QString(), era, QString()), kYear, 4);
        // The title is returned in either case, because a missed period is dropped and the title
        // comes back. Only the flag tells the cases apart.
        QCOMPARE(r.items.size(), 1);
        QCOMPARE(r.relaxed, !matches);
    }

    void noPreferenceListsMoviesAndSeriesUpToSixty()
    {
        QList<Item> items;
        // 80 titles are more than the limit, every third one is a series, and the ratings run
        // through 0 to 9.
        for (int i = 0; i < 80; ++i)
            items << Item{QStringLiteral("m%1").arg(i), i % 3 == 0 ? StreamType::Series : StreamType::Movie,
                          QStringLiteral("T%1").arg(i), QString(),
                          QString::number(i % 10),      QString()};
        // Has the highest rating of all, so it would rank near the top if live channels were let
        // in.
        items << Item{QStringLiteral("live"), StreamType::Live, QStringLiteral("L"), QString(),
                      QStringLiteral("10"),   QString()};
        const robot::Result r = robot::run(listOf(items), {}, kYear, 5);
        QCOMPARE(r.items.size(), robot::kMaxItems);
        QVERIFY(!r.relaxed);
        QVERIFY(!idSet(r).contains(QStringLiteral("live")));
        // Ordered by rating with at most 2.5 points of spread.
        for (qsizetype i = 1; i < r.items.size(); ++i) {
            // A title may follow a lower-rated one only if the gap is below the spread. With 2.5
            // points a 9 may come after a 7, since 9 is below 9.5, but not after a 6, which allows
            // less than 8.5.
            const double before = r.items[i - 1].extraHeaders->value(u"rating").toDouble();
            const double after = r.items[i].extraHeaders->value(u"rating").toDouble();
            QVERIFY(after < before + robot::kSpread);
        }
    }

    void kindIsHard()
    {
        const ChannelList list = listOf(ladder());
        // One match is far below six, yet the kind is not given up to find more.
        const robot::Result series = robot::run(list, {{robot::kType, QStringLiteral("series")}}, kYear, 6);
        QCOMPARE(idSet(series), QSet<QString>{QStringLiteral("series")});
        // With no answers given, a list of live channels alone still yields nothing.
        const robot::Result none = robot::run(
            listOf({{QStringLiteral("l"), StreamType::Live, QStringLiteral("L"), QString(), QString(), QString()}}), {},
            kYear, 6);
        QVERIFY(none.items.isEmpty());
        // A null list pointer is accepted and gives an empty result.
        QVERIFY(robot::run(ChannelList(), {}, kYear, 6).items.isEmpty());
    }

    void seedFixesTheOrder()
    {
        QList<Item> items;
        // Equal ratings leave the order to the seed. With 40 titles, below the limit of 60, all
        // are returned each time, so two results can differ in order alone.
        for (int i = 0; i < 40; ++i)
            items << Item{QStringLiteral("m%1").arg(i), StreamType::Movie, QStringLiteral("T%1").arg(i), QString(),
                          QStringLiteral("7"),          QString()};
        const ChannelList list = listOf(items);
        const auto ids = [&](quint64 seed) {
            QStringList out;
            for (const Channel &c : robot::run(list, {}, kYear, seed).items)
                out << c.id;
            return out;
        };
        QCOMPARE(ids(11), ids(11));
        QVERIFY(ids(11) != ids(12));
    }

    void asyncRunsReuseTheFoldingOfASnapshot()
    {
        const ChannelList list = listOf(ladder());
        // Language, period and rating are left open, so all four horror movies match without any
        // relaxing.
        const robot::Answers asked =
            answers(QStringLiteral("movie"), QString(), QStringLiteral("korku"), QString(), QString());
        const robot::Result first = await(robot::runAsync(list, asked));
        // Passes the same pointer, hence the same snapshot. Sets are compared because the call
        // takes no seed that would fix the order.
        const robot::Result second = await(robot::runAsync(list, asked));
        QCOMPARE(idSet(first), idSet(second));
        QCOMPARE(idSet(first), (QSet<QString>{QStringLiteral("exact"), QStringLiteral("old"), QStringLiteral("weak"),
                                              QStringLiteral("dubbed")}));
        // Another snapshot is folded anew.
        QList<Item> more = ladder();
        // This title exists only in the second list. Data kept from the first snapshot would not
        // contain it, so finding it shows that the new list was processed.
        more << Item{QStringLiteral("new"),    StreamType::Movie, QStringLiteral("Yeni"),
                     QStringLiteral("Horror"), QString(),         QString()};
        QVERIFY(idSet(await(robot::runAsync(listOf(more), asked))).contains(QStringLiteral("new")));
    }

    void preparingFoldsASnapshotAheadOfItsRun()
    {
        const ChannelList list = listOf(ladder());
        // Same titles, different pointer: a snapshot is recognised by its identity, not by its
        // contents.
        const ChannelList other = listOf(ladder());
        QVERIFY(!robot::isPrepared(list));
        await(robot::prepareAsync(list));
        // Preparing is finished once the awaited call returns, before any run has asked for the
        // data.
        QVERIFY(robot::isPrepared(list));
        // A copy with the same titles is another snapshot.
        QVERIFY(!robot::isPrepared(other));
        const robot::Answers asked =
            answers(QStringLiteral("movie"), QString(), QStringLiteral("korku"), QString(), QString());
        // The two calls may use different years and seeds. That does not matter here, since no
        // period was asked for and sets ignore the order.
        QCOMPARE(idSet(await(robot::runAsync(list, asked))), idSet(robot::run(list, asked, 2025, 1)));
        QVERIFY(robot::isPrepared(list));
        // Running on a list that was not prepared also prepares it, and this pushes out the
        // earlier one. Switching back and forth between two lists therefore repeats the work each
        // time.
        await(robot::runAsync(other, asked));
        QVERIFY(robot::isPrepared(other));
        QVERIFY(!robot::isPrepared(list));
    }
};

// As in the other tests, the moc output follows the class because Q_OBJECT is used in a .cpp file.
QTEST_GUILESS_MAIN(TestContentRobot)
#include "tst_content_robot.moc"
