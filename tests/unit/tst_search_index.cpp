/*
 * Tests the search index on small catalogues built in the code. The helpers at the top turn short
 * literals into channels, wrap them in a shared list and build an index on the spot. Queries give
 * row numbers, which the title helpers turn back into names, so one comparison checks both the
 * matches and their order. The tests go from scoring, sorting and filtering to finding a person in
 * cast and director texts or in a list of credits. The last one runs the background builder and
 * holds its first build back so that a later one overtakes it.
 */
#include "services/search_index.h"
#include "services/text_folding.h"

#include <QSemaphore>
#include <QSignalSpy>
#include <QtTest>

#include <atomic>

namespace {

using namespace Qt::StringLiterals;
using Meta = QList<QPair<QAnyStringView, QAnyStringView>>;

QStringList L(std::initializer_list<const char *> texts)
{
    QStringList out;
    for (const char *t : texts)
        out << QString::fromUtf8(t);
    return out;
}

// Sets name and displayName to the same title, so a test that must tell them apart has to change
// one afterwards. Metadata such as cast, rating or added goes into the extra headers, which stay
// unset when meta is empty.
Channel item(QAnyStringView id, int type, QAnyStringView title, const Meta &meta = {},
             const std::optional<QString> &group = std::nullopt)
{
    Channel c(id.toString(), title.toString(), u"http://s.test/"_s + id.toString(), std::nullopt);
    c.displayName = title.toString();
    c.streamType = type;
    c.groupTitle = group;
    if (!meta.isEmpty()) {
        ExtraHeaders h;
        for (const auto &[k, v] : meta)
            h.insert(k.toString(), v.toString());
        c.extraHeaders = h;
    }
    return c;
}

Channel movie(QAnyStringView id, QAnyStringView title, const Meta &meta = {})
{
    return item(id, StreamType::Movie, title, meta);
}

// The channels are moved into a shared const list, the form in which both buildNow() and the
// builder's rebuild() take a catalogue.
ChannelList listOf(QList<Channel> channels)
{
    return std::make_shared<const QList<Channel>>(std::move(channels));
}

// The index is ready on return, with no signal to wait for. Rows count from 0 in the order of the
// given channels, which calls such as year(0) and rating(1) rely on.
SearchIndex::Ptr indexOf(QList<Channel> channels, const SearchIndex::People &people = {})
{
    return SearchIndex::buildNow(listOf(std::move(channels)), people);
}

QStringList titlesOf(const SearchResults &r, const QList<qsizetype> &rows)
{
    QStringList out;
    for (const qsizetype row : rows)
        out << r.at(row).displayName;
    return out;
}

// The sections come in a fixed order, live, movies, then series, whatever the sort. Expected lists
// are therefore sorted within a section and not across them: a live "Zeta TV" stands before the
// movie "alpha" even from A to Z.
QStringList allTitles(const SearchResults &r)
{
    return titlesOf(r, r.live) + titlesOf(r, r.movies) + titlesOf(r, r.series);
}

QStringList namesOf(const QList<Channel> &channels)
{
    QStringList out;
    for (const Channel &c : channels)
        out << c.displayName;
    return out;
}

// The default sort matters: with no query, relevance lists nothing by itself, while the other
// sorts list the catalogue.
SearchFilters filters(SearchSort sort = SearchSort::Relevance, SearchType type = SearchType::All)
{
    SearchFilters f;
    f.sort = sort;
    f.type = type;
    return f;
}

} // namespace

class TestSearchIndex : public QObject
{
    Q_OBJECT

private slots:
    // Lower scores rank higher and -1 means no match. 0 is the whole title, 1 a title that starts
    // with the query, and 3 words found anywhere, even inside another word. "Dark City Knight"
    // gets 2 without holding the phrase, because it starts with the first query word and has the
    // other one later.
    void titleScores_data()
    {
        QTest::addColumn<QString>("query");
        QTest::addColumn<QString>("title");
        QTest::addColumn<int>("score");
        const QString dk = QStringLiteral("dark knight");
        QTest::newRow("exact") << dk << QStringLiteral("Dark Knight") << 0;
        QTest::newRow("prefix") << dk << QStringLiteral("Dark Knight Rises") << 1;
        QTest::newRow("after a blank") << dk << QStringLiteral("The Dark Knight") << 2;
        QTest::newRow("first word first") << dk << QStringLiteral("Dark City Knight") << 2;
        QTest::newRow("words anywhere") << dk << QStringLiteral("Knight of the Dark") << 3;
        QTest::newRow("near miss") << dk << QStringLiteral("Dark Night") << -1;
        QTest::newRow("one word prefix") << QStringLiteral("dark") << QStringLiteral("Darkness Falls") << 1;
        QTest::newRow("inside a word") << QStringLiteral("dark") << QStringLiteral("Endarkened") << 3;
        QTest::newRow("folded query") << QStringLiteral("  DARK:knight!") << QStringLiteral("Dark Knight") << 0;
    }

    // Checks a query in two ways: score() needs the folded query and its tokens, while search()
    // takes the raw text and folds it itself. A score of -1 must mean an empty result.
    void titleScores()
    {
        QFETCH(QString, query);
        QFETCH(QString, title);
        QFETCH(int, score);
        const auto index = indexOf({movie(QStringLiteral("m"), title)});
        // The tokens below are views into these bytes, so q has to stay alive and unchanged until
        // score() has run.
        const QByteArray q = normalizeForSearch(query).toLatin1();
        std::vector<std::string_view> tokens;
        qsizetype start = 0;
        // For "dark knight" the first blank is at 4, which gives a token of 4 bytes. start becomes
        // 5, no blank follows, so end is set to 11 and the second token has 6 bytes. start is then
        // 12 and the loop ends. Two blanks in a row would add an empty token.
        while (start < q.size()) {
            qsizetype end = q.indexOf(' ', start);
            if (end < 0)
                end = q.size();
            tokens.emplace_back(q.constData() + start, end - start);
            start = end + 1;
        }
        QCOMPARE(index->score(0, std::string_view(q.constData(), q.size()), tokens, SearchField::Title), score);
        const SearchResults r = index->search(query, SearchFilters());
        QCOMPARE(r.total(), score < 0 ? 0 : 1);
    }

    void relevanceOrder()
    {
        // In this order the titles score 3, 2, -1, 1, 2 and 0, so the input order cannot pass for
        // the ranking. The tie at 2 is settled by title: "Dark City Knight" comes before "The Dark
        // Knight" although its row is later.
        const auto index = indexOf({movie(QStringLiteral("1"), QStringLiteral("Knight of the Dark")),
                                    movie(QStringLiteral("2"), QStringLiteral("The Dark Knight")),
                                    movie(QStringLiteral("3"), QStringLiteral("Dark Night")),
                                    movie(QStringLiteral("4"), QStringLiteral("Dark Knight Rises")),
                                    movie(QStringLiteral("5"), QStringLiteral("Dark City Knight")),
                                    movie(QStringLiteral("6"), QStringLiteral("Dark Knight"))});
        const SearchResults r = index->search(QStringLiteral("dark knight"), SearchFilters());
        QCOMPARE(titlesOf(r, r.movies),
                 L({"Dark Knight", "Dark Knight Rises", "Dark City Knight", "The Dark Knight", "Knight of the Dark"}));
    }

    // Here 0 stands for the query as whole words in the field's text and 2 for words found apart
    // or inside others. A field is searched alone: "brad nolan" finds nothing in the cast, because
    // its second word is in the director's text.
    void peopleFieldScores_data()
    {
        QTest::addColumn<int>("field");
        QTest::addColumn<QString>("query");
        QTest::addColumn<int>("score");
        QTest::newRow("cast whole name") << int(SearchField::Cast) << QStringLiteral("Brad Pitt") << 0;
        QTest::newRow("cast words apart") << int(SearchField::Cast) << QStringLiteral("brad jolie") << 2;
        QTest::newRow("cast part of a word") << int(SearchField::Cast) << QStringLiteral("pit") << 2;
        QTest::newRow("cast missing word") << int(SearchField::Cast) << QStringLiteral("brad nolan") << -1;
        QTest::newRow("director whole") << int(SearchField::Director) << QStringLiteral("nolan") << 0;
        QTest::newRow("genre whole") << int(SearchField::Genre) << QStringLiteral("Komedi") << 0;
        QTest::newRow("empty genre text") << int(SearchField::Genre) << QStringLiteral("dram") << -1;
    }

    // The score column is used as found or not found. The difference between whole words and parts
    // of words shows in the ranking check at the end.
    void peopleFieldScores()
    {
        QFETCH(int, field);
        QFETCH(QString, query);
        QFETCH(int, score);
        // The row that expects -1 for the genre gets an empty genre, so it tests a field with no
        // text and not merely a different word.
        const QString genre = score == -1 && field == int(SearchField::Genre) ? QString() : QStringLiteral("Komedi");
        const auto index = indexOf(
            {movie(QStringLiteral("m"), QStringLiteral("Film"),
                   {{"cast", "Brad Pitt, Angelina Jolie"}, {"director", "Christopher Nolan"}, {"genre", genre}})});
        SearchFilters f;
        f.field = static_cast<SearchField>(field);
        const SearchResults r = index->search(query, f);
        QCOMPARE(r.total(), score < 0 ? 0 : 1);
        // Whole-word hits rank first.
        if (score >= 0) {
            // Both casts contain "brad" and "pitt", but just the second has them as whole words.
            // Title order would put A first, so B can lead on its score alone.
            const auto two = indexOf({movie(QStringLiteral("a"), QStringLiteral("A"), {{"cast", "Bradley Pitts"}}),
                                      movie(QStringLiteral("b"), QStringLiteral("B"), {{"cast", "Brad Pitt"}})});
            SearchFilters cast;
            cast.field = SearchField::Cast;
            QCOMPARE(allTitles(two->search(QStringLiteral("brad pitt"), cast)), L({"B", "A"}));
        }
    }

    // Dotted and dotless i must fold to one letter in either case. Ordinary lower-casing keeps ı
    // and i apart, and a query would then miss some of the three titles.
    void dottedIMatchesEveryI()
    {
        const auto index = indexOf({movie(QStringLiteral("1"), QStringLiteral("İstanbul Hatırası")),
                                    movie(QStringLiteral("2"), QStringLiteral("ISTANBUL")),
                                    movie(QStringLiteral("3"), QStringLiteral("ıstanbul gece"))});
        for (const QString &q : {QStringLiteral("istanbul"), QStringLiteral("İSTANBUL"), QStringLiteral("ıstanbul")})
            QCOMPARE(index->search(q, SearchFilters()).total(), 3);
    }

    // A query that folds to nothing still lists items if something else asks for a listing, such
    // as a sort other than relevance or a category. A type or a search field is not enough and
    // gives an empty result.
    void emptyQueriesAndListings()
    {
        const auto index = indexOf({item(QStringLiteral("l"), StreamType::Live, QStringLiteral("Zeta TV")),
                                    movie(QStringLiteral("m2"), QStringLiteral("Beta")),
                                    movie(QStringLiteral("m1"), QStringLiteral("alpha")),
                                    item(QStringLiteral("s"), StreamType::Series, QStringLiteral("Gamma"))});
        QCOMPARE(index->search(QStringLiteral("   "), SearchFilters()).total(), 0);
        QCOMPARE(index->search(QStringLiteral("!?*"), SearchFilters()).total(), 0);
        QCOMPARE(index->search(QString(), filters(SearchSort::Relevance, SearchType::Vod)).total(), 0);
        SearchFilters vodField = filters(SearchSort::Relevance, SearchType::Vod);
        vodField.field = SearchField::Genre;
        QCOMPARE(index->search(QString(), vodField).total(), 0);

        // "alpha" before "Beta" shows that title order ignores case; by character code the capital
        // would come first.
        const SearchResults az = index->search(QStringLiteral("   "), filters(SearchSort::Az));
        QCOMPARE(allTitles(az), L({"Zeta TV", "alpha", "Beta", "Gamma"}));
        const SearchResults vod = index->search(QString(), filters(SearchSort::Az, SearchType::Vod));
        QCOMPARE(allTitles(vod), L({"alpha", "Beta"}));
        QCOMPARE(vod.live.size() + vod.series.size(), 0);
        const SearchResults live = index->search(QString(), filters(SearchSort::Az, SearchType::Live));
        QCOMPARE(allTitles(live), L({"Zeta TV"}));

        // The category is compared exactly: "film" differs in case and the third item has no
        // group, so one of three is left. The sort stays at relevance, so the category alone
        // causes the listing.
        SearchFilters category;
        category.category = QStringLiteral("Film");
        const auto grouped =
            indexOf({item(QStringLiteral("a"), StreamType::Movie, QStringLiteral("A"), {}, QStringLiteral("Film")),
                     item(QStringLiteral("b"), StreamType::Movie, QStringLiteral("B"), {}, QStringLiteral("film")),
                     item(QStringLiteral("c"), StreamType::Movie, QStringLiteral("C"))});
        QCOMPARE(allTitles(grouped->search(QString(), category)), L({"A"}));

        QCOMPARE(SearchIndex::empty()->search(QStringLiteral("a"), filters(SearchSort::Az)).total(), 0);
        QCOMPARE(indexOf({})->size(), 0);
    }

    void hugeQueryGivesNothing()
    {
        // The first query repeats the letter the title is made of, yet is far too long to fit in
        // it. The 10000 blanks fold to an empty query, and the person lookup returns an empty
        // optional.
        const auto index = indexOf({movie(QStringLiteral("m"), QStringLiteral("Aaa"))});
        QCOMPARE(index->search(QString(10000, QLatin1Char('a')), SearchFilters()).total(), 0);
        QCOMPARE(index->search(QString(10000, QLatin1Char(' ')), SearchFilters()).total(), 0);
        QVERIFY(!index->findPerson(QString(10000, QLatin1Char('x')), {}));
    }

    void yearRange()
    {
        // With 2020 to 2023 the items of 2019 and 2024 drop out while "Ddd (2023)" stays, so the
        // upper bound is included. The undated item is kept but goes last, though "Aaa" would lead
        // from A to Z.
        const auto index = indexOf({movie(QStringLiteral("u"), QStringLiteral("Aaa undated")),
                                    movie(QStringLiteral("a"), QStringLiteral("Bbb"), {{"releaseDate", "2019-05-01"}}),
                                    movie(QStringLiteral("b"), QStringLiteral("Ccc"), {{"releaseDate", "2021-01-01"}}),
                                    movie(QStringLiteral("c"), QStringLiteral("Ddd (2023)")),
                                    movie(QStringLiteral("d"), QStringLiteral("Eee 2024"))});
        SearchFilters f = filters(SearchSort::Az);
        f.minYear = 2020;
        f.maxYear = 2023;
        QCOMPARE(allTitles(index->search(QString(), f)), L({"Ccc", "Ddd (2023)", "Aaa undated"}));
        // A year range alone lists, in relevance order (title order when there is no query).
        SearchFilters since = SearchFilters();
        // 2024 itself passes, so the lower bound is included too, and without maxYear the range
        // stays open above.
        since.minYear = 2024;
        QCOMPARE(allTitles(index->search(QString(), since)), L({"Eee 2024", "Aaa undated"}));
    }

    // A year is four digits standing on their own, and 0 means none was found. "12019" holds 2019
    // only as part of a longer number, and the underscore in "x_2001" joins it to the word, while
    // the hyphen in the last row separates. 1929 and 2050 lie outside the accepted range.
    void yearsFromDateOrName_data()
    {
        QTest::addColumn<QString>("date");
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("year");
        QTest::newRow("date") << u"2014-05-01"_s << u"Film"_s << 2014;
        QTest::newRow("date wins") << u"2001"_s << u"Film 1999"_s << 2001;
        QTest::newRow("name when no date") << u""_s << u"Film (1999)"_s << 1999;
        QTest::newRow("glued digits") << u"12019"_s << u"Film"_s << 0;
        QTest::newRow("out of range") << u"1929"_s << u"2050"_s << 0;
        QTest::newRow("underscore joins") << u""_s << u"x_2001"_s << 0;
        QTest::newRow("after letters") << u""_s << u"FilmAdı-2003"_s << 2003;
    }

    void yearsFromDateOrName()
    {
        QFETCH(QString, date);
        QFETCH(QString, name);
        QFETCH(int, year);
        // movie() gives name and displayName the same text. Overwriting name alone leaves "X" as
        // the shown title, so a year found without a date must come from name.
        Channel c = movie(QStringLiteral("m"), QStringLiteral("X"), {{"releaseDate", date}});
        c.name = name;
        QCOMPARE(indexOf({c})->year(0), year);
    }

    void sorts()
    {
        const auto index =
            indexOf({movie(QStringLiteral("a"), QStringLiteral("Alpha"),
                           {{"added", "100"}, {"rating", "6.5"}, {"releaseDate", "2001"}}),
                     movie(QStringLiteral("b"), QStringLiteral("Beta"),
                           {{"added", "300"}, {"rating", "x"}, {"releaseDate", "1999"}}),
                     movie(QStringLiteral("c"), QStringLiteral("Gamma"), {{"added", " 200 "}, {"rating", "8.1"}}),
                     item(QStringLiteral("s"), StreamType::Series, QStringLiteral("Delta"),
                          {{"added", "250"}, {"rating", "7"}, {"releaseDate", "2010"}})});
        // With no query the sort alone orders the rows. Sorting works within a section, so Delta,
        // the one series, ends each list whatever its values.
        const auto order = [&](SearchSort sort) {
            const SearchResults r = index->search(QString(), filters(sort));
            return titlesOf(r, r.movies) + titlesOf(r, r.series);
        };
        QCOMPARE(order(SearchSort::Az), L({"Alpha", "Beta", "Gamma", "Delta"}));
        // Newest first: 300, 200, 100. Delta with 250 would stand second if the sections were
        // sorted together.
        QCOMPARE(order(SearchSort::Newest), L({"Beta", "Gamma", "Alpha", "Delta"}));
        // Latest year first, 2001 then 1999; Gamma has no date and follows them.
        QCOMPARE(order(SearchSort::Year), L({"Alpha", "Beta", "Gamma", "Delta"}));
        // 8.1, then 6.5, then Beta, whose rating "x" is not a number and counts as 0.
        QCOMPARE(order(SearchSort::Rating), L({"Gamma", "Alpha", "Beta", "Delta"}));
        QCOMPARE(index->rating(1), 0.0);
        // The stored text is " 200 ", so the blanks around a number must not spoil it.
        QCOMPARE(index->addedAt(2), 200);
    }

    // An empty name means that no person is expected; the count and the role of that row are then
    // not looked at.
    void findPerson_data()
    {
        QTest::addColumn<QList<Channel>>("catalogue");
        QTest::addColumn<QString>("query");
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("count");
        QTest::addColumn<bool>("director");
        const QList<Channel> pitt{movie("1", "A", {{"cast", "Brad Pitt, Angelina Jolie"}})};
        QTest::newRow("three letters") << pitt << QStringLiteral("bra") << QString() << 0 << false;
        QTest::newRow("whole name") << pitt << QStringLiteral("brad pitt") << QStringLiteral("Brad Pitt") << 1 << false;
        QTest::newRow("surname") << pitt << QStringLiteral("JOLIE") << QStringLiteral("Angelina Jolie") << 1 << false;
        QTest::newRow("not a word start") << pitt << QStringLiteral("ngelina") << QString() << 0 << false;
        // A semicolon and a slash must separate names just as a comma does. Otherwise "Tom Hanks;
        // X" and "Tom Hanks / Y" would be two names counted once each, and the expected count of 2
        // would not be reached.
        const QList<Channel> toms{movie("1", "A", {{"cast", "Tom Hardy"}}), movie("2", "B", {{"cast", "Tom Hanks; X"}}),
                                  movie("3", "C", {{"cast", "Tom Hanks / Y"}})};
        QTest::newRow("most counted") << toms << QStringLiteral("tom h") << QStringLiteral("Tom Hanks") << 2 << false;
        const QList<Channel> tie{movie("1", "A", {{"cast", "Tom Hardy"}}), movie("2", "B", {{"cast", "Tom Hanks"}})};
        QTest::newRow("first counted wins a tie")
            << tie << QStringLiteral("tom h") << QStringLiteral("Tom Hardy") << 1 << false;
        // The count adds up both roles and gives 2, while the role stays what the first row said,
        // director.
        const QList<Channel> clint{movie("1", "A", {{"director", "Clint Eastwood"}}),
                                   movie("2", "B", {{"cast", "Clint Eastwood, Meryl Streep"}})};
        QTest::newRow("first sighting decides the role")
            << clint << QStringLiteral("clint") << QStringLiteral("Clint Eastwood") << 2 << true;
        // Hits are counted in row order up to 400: 200 for the first name and 200 of the 300 for
        // the second. That is a tie, which the first counted name wins. Without the stop the
        // second would win by 300 to 200.
        QList<Channel> many;
        for (int i = 0; i < 200; ++i)
            many << movie(QString::number(i), "A", {{"cast", "Anna Adams"}});
        for (int i = 200; i < 500; ++i)
            many << movie(QString::number(i), "B", {{"cast", "Anna Lee"}});
        QTest::newRow("stops after 400 hits")
            << many << QStringLiteral("anna") << QStringLiteral("Anna Adams") << 200 << false;
    }

    void findPerson()
    {
        QFETCH(QList<Channel>, catalogue);
        QFETCH(QString, query);
        QFETCH(QString, name);
        QFETCH(int, count);
        QFETCH(bool, director);
        const auto found = indexOf(catalogue)->findPerson(query, {});
        if (name.isEmpty()) {
            QVERIFY(!found);
            return;
        }
        QVERIFY(found);
        QCOMPARE(*found, (PersonMatch{name, count, director}));
    }

    void findPersonReadsStoredPeople()
    {
        // A stored entry is keyed by item id and holds the cast, a bar, then the director. The
        // second entry has no bar and is all cast, so its name counts 2 as an actor, while the
        // name after the bar counts 1 as a director.
        const SearchIndex::People people{{QStringLiteral("m"), QStringLiteral("Keanu Reeves|Lana Wachowski")},
                                         {QStringLiteral("n"), QStringLiteral("Keanu Reeves")}};
        // The channels carry no cast of their own, so a match can come from the map alone. The map
        // is given to the build as well as to the lookup, because search() below does not take it.
        const auto index = indexOf({movie(QStringLiteral("m"), QStringLiteral("The Matrix")),
                                    movie(QStringLiteral("n"), QStringLiteral("John Wick"))},
                                   people);
        QCOMPARE(index->findPerson(QStringLiteral("keanu"), people),
                 (PersonMatch{QStringLiteral("Keanu Reeves"), 2, false}));
        QCOMPARE(index->findPerson(QStringLiteral("wachowski"), people),
                 (PersonMatch{QStringLiteral("Lana Wachowski"), 1, true}));
        // The stored map joins the indexed texts too.
        SearchFilters director;
        director.field = SearchField::Director;
        QCOMPARE(allTitles(index->search(QStringLiteral("lana wachowski"), director)), L({"The Matrix"}));
    }

    void byPersonFromTexts()
    {
        const SearchIndex::People people{{QStringLiteral("p"), QStringLiteral("Someone|Jane Doe")}};
        // The order is by year, newest first, then undated items by title: 2020, 1999, Across,
        // Stored. "Jane Does" fails because whole words must match, and the live channel is left
        // out although its cast fits. Across is found with the name split between the end of its
        // cast and the start of its director text.
        const auto index = indexOf(
            {movie(QStringLiteral("a"), QStringLiteral("Old"), {{"cast", "Jane Doe, X"}, {"releaseDate", "1999"}}),
             movie(QStringLiteral("b"), QStringLiteral("Pitts"), {{"cast", "Jane Does"}}),
             item(QStringLiteral("l"), StreamType::Live, QStringLiteral("Jane Doe TV"), {{"cast", "Jane Doe"}}),
             item(QStringLiteral("s"), StreamType::Series, QStringLiteral("New"),
                  {{"director", "jane doe"}, {"releaseDate", "2020"}}),
             movie(QStringLiteral("p"), QStringLiteral("Stored")),
             movie(QStringLiteral("x"), QStringLiteral("Across"), {{"cast", "Mary Jane"}, {"director", "Doe Brown"}})});
        QCOMPARE(namesOf(index->byPerson(QStringLiteral("Jane Doe"), {}, people)),
                 L({"New", "Old", "Across", "Stored"}));
        // A name that folds to nothing must match nothing, rather than count as contained in any
        // text.
        QVERIFY(index->byPerson(QStringLiteral("  ?! "), {}, people).isEmpty());
    }

    // Different films can share a title, so the years must be close when both are known: 1 apart
    // passes, 4 apart does not. A missing year on either side, an empty date or 0, does not rule
    // the item out.
    void byPersonFromCredits_data()
    {
        QTest::addColumn<int>("creditYear");
        QTest::addColumn<QString>("date");
        QTest::addColumn<bool>("found");
        QTest::newRow("four years apart") << 2010 << u"2014"_s << false;
        QTest::newRow("one year apart") << 2010 << u"2011"_s << true;
        QTest::newRow("undated item") << 2010 << u""_s << true;
        QTest::newRow("undated credit") << 0 << u"2014"_s << true;
    }

    void byPersonFromCredits()
    {
        QFETCH(int, creditYear);
        QFETCH(QString, date);
        QFETCH(bool, found);
        // The movie matches the credit's second title once "TR:" and "(HD)" are disregarded. The
        // series bears that title too and has no date to rule it out, so a size of 1 shows that a
        // film credit does not pick up a series.
        const auto index =
            indexOf({movie(QStringLiteral("m"), QStringLiteral("TR: Inception (HD)"), {{"releaseDate", date}}),
                     item(QStringLiteral("s"), StreamType::Series, QStringLiteral("Inception"))});
        const QList<PersonCredit> credits{
            {false, QStringLiteral("Başlangıç"), QStringLiteral("Inception"), creditYear}};
        QCOMPARE(index->byPerson(QStringLiteral("Nobody Here"), credits, {}).size(), found ? 1 : 0);
    }

    void byPersonCreditKinds()
    {
        const auto index = indexOf({movie(QStringLiteral("m"), QStringLiteral("Dark")),
                                    item(QStringLiteral("s"), StreamType::Series, QStringLiteral("Dark")),
                                    movie(QStringLiteral("x"), QStringLiteral("X"))});
        // The leading true marks a series credit: of the two items named "Dark" just row 1, the
        // series, is returned.
        const QList<PersonCredit> tv{{true, QStringLiteral("Dark"), QString(), 0}};
        QCOMPARE(index->byPersonRows(QStringLiteral("P"), tv, {}), QList<qsizetype>{1});
        // A clean title shorter than two characters names nothing.
        const QList<PersonCredit> short_{{false, QStringLiteral("X"), QStringLiteral("x"), 0}};
        QVERIFY(index->byPersonRows(QStringLiteral("P"), short_, {}).isEmpty());
    }

    // Starts two builds and lets the first finish last. The overtaken build must count as
    // finished, but neither replace the newer index nor send a signal.
    void overtakenBuildIsDropped()
    {
        // The prepare function below uses these two by reference, so they are declared before the
        // builder and outlive it.
        QSemaphore releaseFirst;
        std::atomic<int> started{0};
        SearchIndexBuilder builder;
        // fetch_add() returns the value before the addition, so the first call alone sees 0 and
        // blocks. The test goes on meanwhile, which works because the preparation does not run on
        // its thread.
        builder.setPrepare([&](SearchIndex::Raw raw) {
            if (started.fetch_add(1) == 0)
                releaseFirst.acquire();
            return SearchIndex::prepare(std::move(raw));
        });
        QSignalSpy changed(&builder, &SearchIndexBuilder::indexChanged);
        builder.rebuild(listOf({movie(QStringLiteral("old"), QStringLiteral("Old"))}), {});
        // The first build must have reached the prepare function before the second is requested;
        // otherwise the second could be the one that sees 0 and is held.
        QTRY_COMPARE_WITH_TIMEOUT(started.load(), 1, 20000);
        builder.rebuild(listOf({movie(QStringLiteral("new"), QStringLiteral("New"))}), {});
        QTRY_COMPARE_WITH_TIMEOUT(changed.count(), 1, 20000);
        // The first build is still blocked here, so building() tells about the newest request and
        // not about work still running.
        QVERIFY(!builder.building());
        releaseFirst.release();
        // The late result has to arrive before the signal count is checked again; an earlier check
        // would pass without proving anything.
        QTRY_COMPARE_WITH_TIMEOUT(builder.finishedBuilds(), 2, 20000);
        QCOMPARE(changed.count(), 1);
        QCOMPARE(builder.index()->items()->first().id, QStringLiteral("new"));

        // An empty catalogue is handled within the call: the shared empty index is in place and
        // the signal is sent when rebuild() returns, so nothing is waited for.
        builder.rebuild(listOf({}), {});
        QCOMPARE(builder.index(), SearchIndex::empty());
        QCOMPARE(changed.count(), 2);
    }
};

QTEST_GUILESS_MAIN(TestSearchIndex)
#include "tst_search_index.moc"
