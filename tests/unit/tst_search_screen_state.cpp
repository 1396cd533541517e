/*
 * Tests the state objects behind the search screen and the person page, with a temporary store, a
 * small catalogue and a fake panel call. A fixture publishes the catalogue to the application
 * state and waits for its index; the screen states are then pointed at the same objects. Tests
 * drive a state through its setters and read back its models, the shared query and filters, and
 * the people recorded in the database. The panel call can be held until its gate is opened, so the
 * state before and after the answer can be checked in turn.
 */
#include "l10n/locale_notifier.h"
#include "providers/app_provider.h"
#include "screens/person/person_screen_state.h"
#include "screens/search/person_photos.h"
#include "screens/search/search_screen_state.h"
#include "services/database_service.h"
#include "support/await.h"
#include "support/channel_fixtures.h"
#include "support/fake_http_server.h"
#include "support/temp_store.h"

#include <QCoroSignal>
#include <QSignalSpy>
#include <QtTest>

#include <memory>

using namespace test_support;
using namespace Qt::StringLiterals;

namespace {

// The group can be unset, an empty string or a name, and the first two are different values.
// Metadata such as cast or releaseDate goes into the extra headers.
Channel item(const QString &id, int type, const QString &title, const std::optional<QString> &group = std::nullopt,
             const QList<QPair<QString, QString>> &meta = {})
{
    Channel c(id, title, u"http://s.test/"_s + id, std::nullopt);
    c.streamType = type;
    c.groupTitle = group;
    if (!meta.isEmpty()) {
        ExtraHeaders h;
        for (const auto &[k, v] : meta)
            h.insert(k, v);
        c.extraHeaders = h;
    }
    return c;
}

// A panel call that answers only when the test opens its gate.
struct HeldFetch
{
    std::shared_ptr<FakeGate> gate = std::make_shared<FakeGate>();
    std::optional<PersonInfo> answer;
    QStringList asked;

    PersonPhotos::Fetch fn()
    {
        // The gate and the answer are copied into locals before the wait. The captures live in the
        // lambda object, which may be gone together with its page when the gate opens, so nothing
        // but locals is used afterwards. It also means that answer must be set before the call is
        // made.
        return [this](QString name, bool director) -> QCoro::Task<std::optional<PersonInfo>> {
            asked << name + (director ? u"|director"_s : u"|cast"_s);
            const std::shared_ptr<FakeGate> held = gate;
            const std::optional<PersonInfo> a = answer;
            // With a gate that is already open the wait is skipped and the answer comes at once.
            if (!held->isOpen()) {
                auto opened = qCoro(held.get(), &FakeGate::opened);
                co_await std::move(opened);
            }
            co_return a;
        };
    }
};

// Members are built in the order of their declaration: store comes first because locale, app and
// photos take its database, and fetch comes before photos. The lambdas keep pointers into this
// object, so a Fixture must stay where it was made.
struct Fixture
{
    Fixture()
        : locale(store.db())
        , app(AppState::Dependencies{
              &store.db(), &locale, [this](Playlist) -> QCoro::Task<QList<Channel>> { co_return source; }, {}, {}})
        , photos(&store.db(), fetch.fn())
    {}

    // Publishes a catalogue and waits for its index.
    void load(const QList<Channel> &channels)
    {
        // The loader given to app reads source when it is called, so source has to be filled
        // before the playlist is loaded.
        source = channels;
        app.searchIndexProvider();
        app.setActivePlaylist(m3uPlaylist(u"p1"_s, u"Ev"_s, QUrl(u"http://lists.test/p1"_s)));
        await(app.channelsProvider()->loadFromPlaylist(*app.activePlaylist()));
        // The size is checked as well, because a provider that is not building may still hold an
        // earlier index.
        QTRY_VERIFY_WITH_TIMEOUT(!app.searchIndexProvider()->building() && app.searchIndex()->size() == channels.size(),
                                 20000);
    }

    TempStore store;
    LocaleNotifier locale;
    QList<Channel> source;
    AppState app;
    HeldFetch fetch;
    PersonPhotos photos;
};

// Gives 8 live channels, 25 movies and 21 series, and the tests below rely on these counts. Even
// movies go to Dram (13) and odd ones to Aksiyon (12), all with the same cast. The last series has
// an empty group.
QList<Channel> catalogue()
{
    QList<Channel> out;
    for (int i = 0; i < 8; ++i)
        out << item(u"l%1"_s.arg(i), StreamType::Live, u"Kanal %1"_s.arg(i), u"Haber"_s);
    for (int i = 0; i < 25; ++i)
        out << item(u"m%1"_s.arg(i), StreamType::Movie, u"Film %1"_s.arg(i, 2, 10, QLatin1Char('0')),
                    i % 2 ? u"Aksiyon"_s : u"Dram"_s, {{u"cast"_s, u"Brad Pitt, Jane Roe"_s}});
    for (int i = 0; i < 20; ++i)
        out << item(u"s%1"_s.arg(i), StreamType::Series, u"Dizi %1"_s.arg(i), u"Yerli"_s);
    out << item(u"s_none"_s, StreamType::Series, u"Dizi x"_s, QString());
    return out;
}

} // namespace

class TestSearchScreenState : public QObject
{
    Q_OBJECT

private slots:
    // A row holds its kind, section, first item, number of items and the section's total. 5 series
    // in 2 columns give rows from 0, 2 and 4, the last with 1 item. When capped, 20 movies shrink
    // to one row of 2 while the heading still says 20. An empty section gets no heading.
    void rowsLayout_data()
    {
        using R = SearchRowsModel::Row;
        QTest::addColumn<QList<int>>("lengths");
        QTest::addColumn<bool>("capped");
        QTest::addColumn<QList<R>>("rows");
        QTest::newRow("capped") << QList<int>{8, 20, 0} << true
                                << QList<R>{{SearchRowsModel::Heading, SearchRowsModel::LiveSection, 0, 0, 8},
                                            {SearchRowsModel::LiveRow, SearchRowsModel::LiveSection, 0, 1, 8},
                                            {SearchRowsModel::LiveRow, SearchRowsModel::LiveSection, 1, 1, 8},
                                            {SearchRowsModel::Heading, SearchRowsModel::MovieSection, 0, 0, 20},
                                            {SearchRowsModel::PosterRow, SearchRowsModel::MovieSection, 0, 2, 20}};
        QTest::newRow("whole") << QList<int>{0, 0, 5} << false
                               << QList<R>{{SearchRowsModel::Heading, SearchRowsModel::SeriesSection, 0, 0, 5},
                                           {SearchRowsModel::PosterRow, SearchRowsModel::SeriesSection, 0, 2, 5},
                                           {SearchRowsModel::PosterRow, SearchRowsModel::SeriesSection, 2, 2, 5},
                                           {SearchRowsModel::PosterRow, SearchRowsModel::SeriesSection, 4, 1, 5}};
        QTest::newRow("nothing") << QList<int>{0, 0, 0} << true << QList<R>{};
    }

    void rowsLayout()
    {
        QFETCH(QList<int>, lengths);
        QFETCH(bool, capped);
        QFETCH(QList<SearchRowsModel::Row>, rows);
        // A cap of -1 means no limit, and the final 2 is the number of columns.
        QCOMPARE(SearchRowsModel::layout(lengths[0], lengths[1], lengths[2], capped ? 2 : -1, capped ? 2 : -1, 2),
                 rows);
    }

    void typingWaitsForAPause()
    {
        Fixture f;
        SearchScreenState s;
        s.setDependencies(&f.app, &f.store.db(), &f.photos);
        QSignalSpy queries(&f.app, &AppState::searchQueryProviderChanged);
        // Without the second argument the query waits for a pause in typing, while text() follows
        // at once. "abc" is replaced before it is sent, so two calls lead to one change.
        s.search(u"abc"_s);
        s.search(u"abcd"_s);
        QCOMPARE(s.text(), u"abcd"_s);
        QTRY_COMPARE_WITH_TIMEOUT(f.app.searchQuery(), u"abcd"_s, 20000);
        QCOMPARE(queries.count(), 1);
        // true skips the pause, so the query can be compared without waiting.
        s.search(u"now"_s, true);
        QCOMPARE(f.app.searchQuery(), u"now"_s);
        s.search(u"later"_s);
        // clear() empties the query and the text at once, even with a search still waiting for its
        // pause.
        s.clear();
        QCOMPARE(f.app.searchQuery(), QString());
        QCOMPARE(s.text(), QString());

        // The text comes back with a new screen.
        s.search(u"kept"_s, true);
        SearchScreenState again;
        again.setDependencies(&f.app, &f.store.db(), &f.photos);
        QCOMPARE(again.text(), u"kept"_s);
    }

    void filtersAndCategories()
    {
        Fixture f;
        f.load(catalogue());
        SearchScreenState s;
        s.setDependencies(&f.app, &f.store.db(), &f.photos);
        QVERIFY(s.categories().isEmpty());
        // Names are distinct and sorted: the first movie belongs to Dram, yet Aksiyon leads.
        QCOMPARE(s.categoriesFor(SearchType::Vod), (QStringList{u"Aksiyon"_s, u"Dram"_s}));
        QCOMPARE(s.categoriesFor(SearchType::Live), QStringList{u"Haber"_s});

        s.setType(int(SearchType::Series));
        // The empty group of the last series makes no category.
        QCOMPARE(s.categories(), QStringList{u"Yerli"_s});
        s.setCategory(u"Yerli"_s);
        QCOMPARE(f.app.searchFilters().category, std::optional<QString>(u"Yerli"_s));
        // Changing the type drops the category; "Yerli" holds series, so keeping it would leave no
        // movie to show.
        s.setType(int(SearchType::Vod));
        QVERIFY(!f.app.searchFilters().category);

        // A year range chosen before still filters under live TV, where its menu is hidden.
        s.setYearRow(2);
        s.setType(int(SearchType::Live));
        QCOMPARE(s.yearRow(), 2);
        QCOMPARE(f.app.searchFilters().minYear, std::optional<int>(2020));
        QCOMPARE(f.app.searchFilters().maxYear, std::optional<int>(2023));
        // Row 6 has an upper bound alone, so it must also remove the lower bound that row 2 had
        // set.
        s.setYearRow(6);
        QVERIFY(!f.app.searchFilters().minYear);
        QCOMPARE(f.app.searchFilters().maxYear, std::optional<int>(1989));
        s.setYearRow(0);
        // Comparing whole filter objects shows that no year or category is left over, just the
        // type.
        QCOMPARE(f.app.searchFilters(), ([] {
                     SearchFilters x;
                     x.type = SearchType::Live;
                     return x;
                 }()));
    }

    void allViewCapsRowsButCountsEverything()
    {
        Fixture f;
        f.load(catalogue());
        SearchScreenState s;
        s.setDependencies(&f.app, &f.store.db(), &f.photos);
        // Poster rows are cut to this width, so the row counts below hold for 6 columns.
        s.setColumns(6);
        QVERIFY(s.idle());
        QCOMPARE(s.rows()->count(), 0);
        // Choosing a sort is enough to end the idle state and list the catalogue without a query.
        s.setSort(int(SearchSort::Az));
        QVERIFY(!s.idle());
        QCOMPARE(s.live()->count(), 8);
        QCOMPARE(s.movies()->count(), 25);
        QCOMPARE(s.series()->count(), 21);
        // 6 live rows, 18 posters in 3 lines each for movies and series, and three headings.
        QCOMPARE(s.rows()->count(), 3 + 6 + 3 + 3);
        // Row 0 is the live heading and rows 1 to 6 are live rows, so row 7 is the movie heading.
        // It carries the full 25, not the 18 shown.
        QCOMPARE(s.rows()->rows().at(7).total, 25);
        s.setType(int(SearchType::Vod));
        // With one type chosen the cap is gone: 25 movies in 6 columns make four full rows and one
        // with a single poster, under one heading.
        QCOMPARE(s.rows()->count(), 1 + 5);

        s.search(u"zzzz"_s, true);
        QVERIFY(s.nothingFound());
    }

    void personOffer()
    {
        Fixture f;
        f.load(catalogue());
        f.fetch.answer = PersonInfo{u"Brad Pitt"_s, u"https://img.test/brad.jpg"_s, {}, {}, {}, {}};
        SearchScreenState s;
        s.setDependencies(&f.app, &f.store.db(), &f.photos);

        s.setField(int(SearchField::Cast));
        // Three letters are too few to bring up a person, so the shortcut is offered instead, with
        // a role that follows the chosen field.
        s.search(u"bra"_s, true);
        QVERIFY(!s.personShown());
        QVERIFY(s.shortcutShown());
        QCOMPARE(s.shortcutRole(), u"Oyuncu"_s);
        s.setField(int(SearchField::Director));
        QCOMPARE(s.shortcutRole(), u"Yönetmen"_s);

        s.setField(int(SearchField::Cast));
        // The fourth letter brings up the person and the shortcut goes away. The count is 25
        // because each movie has the name in its cast.
        s.search(u"brad"_s, true);
        QVERIFY(s.personShown());
        QVERIFY(!s.shortcutShown());
        QCOMPARE(s.personName(), u"Brad Pitt"_s);
        QCOMPARE(s.personCount(), 25);
        QVERIFY(!s.personDirector());

        s.setField(int(SearchField::Genre));
        QVERIFY(!s.personShown());
        QVERIFY(!s.shortcutShown());

        // The panel is asked once per name in a run; its answer becomes a known person.
        s.setField(int(SearchField::Title));
        // The person was shown under Cast, hidden under Genre and is now back, yet the panel has
        // been asked just once.
        QVERIFY(s.personShown());
        QCOMPARE(f.fetch.asked, QStringList{u"Brad Pitt|cast"_s});
        f.fetch.gate->open();
        QTRY_COMPARE_WITH_TIMEOUT(s.personPhoto(), u"https://img.test/brad.jpg"_s, 20000);
        QCOMPARE(f.store.db().knownPeople().size(), 1);
        QCOMPARE(f.store.db().knownPeople().first(),
                 (KnownPerson{u"Brad Pitt"_s, u"https://img.test/brad.jpg"_s, u"Oyuncu"_s}));
        // A second screen on the same app and photos takes over the query and shows the photo at
        // once, without another call.
        SearchScreenState other;
        other.setDependencies(&f.app, &f.store.db(), &f.photos);
        QVERIFY(other.personShown());
        QCOMPARE(other.personPhoto(), u"https://img.test/brad.jpg"_s);
        QCOMPARE(f.fetch.asked.size(), 1);
    }

    void personPageListsPanelTitles()
    {
        Fixture f;
        f.load({item(u"m1"_s, StreamType::Movie, u"The Matrix"_s, {}, {{u"releaseDate"_s, u"1999"_s}}),
                item(u"m2"_s, StreamType::Movie, u"Matrix Reloaded"_s, {}, {{u"releaseDate"_s, u"2003"_s}}),
                item(u"m3"_s, StreamType::Movie, u"john wick"_s, {}, {{u"cast"_s, u"Keanu Reeves"_s}}),
                item(u"m4"_s, StreamType::Movie, u"IRMAK"_s, {}, {{u"cast"_s, u"Keanu Reeves"_s}})});
        auto page = std::make_unique<PersonScreenState>();
        page->setName(u"Keanu Reeves"_s);
        page->setDependencies(&f.app, &f.store.db(), f.fetch.fn());
        // Before the answer: the catalogue's own texts.
        QCOMPARE(page->itemCount(), 2);
        QVERIFY(page->loading());
        f.fetch.answer = PersonInfo{
            u"Keanu Reeves"_s,
            u"https://img.test/k.jpg"_s,
            u"Bio"_s,
            u"1964-09-02"_s,
            u"Beyrut"_s,
            {{false, u"Matrix"_s, u"The Matrix"_s, 1999}, {false, u"Matrix 2"_s, u"Matrix Reloaded"_s, 2003}}};
        page->load();
        f.fetch.gate->open();
        QTRY_VERIFY_WITH_TIMEOUT(!page->loading(), 20000);
        // The credits add the two Matrix films, whose own texts do not name the person.
        QCOMPARE(page->itemCount(), 4);
        QCOMPARE(page->birthYear(), u"1964"_s);
        QCOMPARE(page->shownName(), u"Keanu Reeves"_s);
        QVERIFY(!page->mixedKinds());
        // Newest first, 2003 then 1999, followed by the undated items in title order, which puts
        // m4 before m3.
        QCOMPARE(page->movies()->ids(), (QStringList{u"m2"_s, u"m1"_s, u"m4"_s, u"m3"_s}));

        page->setFilterText(u"matr"_s);
        QCOMPARE(page->movies()->ids(), (QStringList{u"m2"_s, u"m1"_s}));
        // The filter treats dotted and dotless i alike, so "ırmak" finds "IRMAK".
        page->setFilterText(u"ırmak"_s);
        QCOMPARE(page->movies()->ids(), QStringList{u"m4"_s});
        page->setFilterText(QString());
        page->setSort(PersonScreenState::kSortName);
        // Plain text order: an upper-case initial sorts before a lower-case one.
        QCOMPARE(page->movies()->ids(), (QStringList{u"m4"_s, u"m2"_s, u"m1"_s, u"m3"_s}));
        page->setKind(2);
        QCOMPARE(page->movies()->count(), 0);
    }

    void birthYearNeedsFourCharacters_data()
    {
        QTest::addColumn<QString>("birthday");
        QTest::addColumn<QString>("year");
        QTest::newRow("date") << u"1974-11-11"_s << u"1974"_s;
        QTest::newRow("short") << u"74"_s << QString();
        QTest::newRow("empty") << QString() << QString();
    }

    // The gate is opened beforehand, so load() gets its answer without being held. "74" is too
    // short to hold a year and gives an empty text rather than the two digits.
    void birthYearNeedsFourCharacters()
    {
        QFETCH(QString, birthday);
        QFETCH(QString, year);
        Fixture f;
        f.fetch.answer = PersonInfo{u"A"_s, {}, {}, birthday, {}, {}};
        f.fetch.gate->open();
        PersonScreenState page;
        page.setName(u"A"_s);
        page.setDependencies(&f.app, &f.store.db(), f.fetch.fn());
        page.load();
        QTRY_VERIFY_WITH_TIMEOUT(!page.loading(), 20000);
        QCOMPARE(page.birthYear(), year);
    }

    // The role is set before load() because it decides whether the panel is asked for a director.
    // The page is destroyed while the call is waiting, and the person must still be stored when
    // the answer comes. The name stored is the page's own, as the answer has an empty one.
    void closedPageStillRecordsThePerson()
    {
        Fixture f;
        f.fetch.answer = PersonInfo{QString(), u"https://img.test/d.jpg"_s, {}, {}, {}, {}};
        auto page = std::make_unique<PersonScreenState>();
        page->setName(u"Nuri Bilge Ceylan"_s);
        page->setRole(u"Yönetmen"_s);
        page->setDependencies(&f.app, &f.store.db(), f.fetch.fn());
        page->load();
        QCOMPARE(f.fetch.asked, QStringList{u"Nuri Bilge Ceylan|director"_s});
        page.reset();
        f.fetch.gate->open();
        QTRY_COMPARE_WITH_TIMEOUT(f.store.db().knownPeople().size(), 1, 20000);
        QCOMPARE(f.store.db().knownPeople().first(),
                 (KnownPerson{u"Nuri Bilge Ceylan"_s, u"https://img.test/d.jpg"_s, u"Yönetmen"_s}));
    }
};

QTEST_GUILESS_MAIN(TestSearchScreenState)
#include "tst_search_screen_state.moc"
