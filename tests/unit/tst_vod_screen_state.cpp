#include "l10n/locale_notifier.h"
#include "providers/app_provider.h"
#include "screens/vod/vod_screen_state.h"
#include "services/database_service.h"
#include "support/await.h"
#include "support/channel_fixtures.h"
#include "support/temp_store.h"

#include <QtTest>

using namespace test_support;
using namespace Qt::StringLiterals;

namespace {

struct Meta
{
    QString releaseDate;
    QString rating;
    QString added;
};

Channel vod(const QString &id, const QString &name, const std::optional<QString> &group = u"Aksiyon"_s,
            const std::optional<Meta> &meta = std::nullopt, int type = StreamType::Movie)
{
    Channel c(id, name, u"http://vod.test/"_s + id, u"http://img.test/"_s + id);
    c.streamType = type;
    c.groupTitle = group;
    if (meta) {
        c.extraHeaders = ExtraHeaders{{u"plot"_s, QString()},
                                      {u"rating"_s, meta->rating},
                                      {u"releaseDate"_s, meta->releaseDate},
                                      {u"added"_s, meta->added}};
    }
    return c;
}

// The browser over a temporary store and a shared state publishing a given catalogue.
struct Fixture
{
    explicit Fixture(int streamType = StreamType::Movie)
        : locale(store.db())
        , app(AppState::Dependencies{
              &store.db(), &locale, [this](Playlist) -> QCoro::Task<QList<Channel>> { co_return source; }, {}, {}})
    {
        screen.setContentType(streamType);
        screen.setDependencies(&app);
    }

    void load(const QList<Channel> &channels)
    {
        source = channels;
        // A new playlist each time: the same one would come back from its cache file.
        const QString id = u"p%1"_s.arg(++loads);
        app.setActivePlaylist(m3uPlaylist(id, u"Ev"_s, QUrl(u"http://lists.test/"_s + id)));
        await(app.channelsProvider()->loadFromPlaylist(*app.activePlaylist()));
        QTRY_VERIFY_WITH_TIMEOUT(screen.index().base == app.channelsProvider()->data(), 20000);
    }

    void search(const QString &text)
    {
        screen.setSearchText(text);
        QTRY_COMPARE_WITH_TIMEOUT(screen.query(), text, 20000);
        QTRY_VERIFY_WITH_TIMEOUT(!screen.pending(), 20000);
    }

    QStringList shown() const { return screen.items()->ids(); }

    TempStore store;
    LocaleNotifier locale;
    QList<Channel> source;
    int loads = 0;
    AppState app;
    VodScreenState screen;
};

} // namespace

class TestVodScreenState : public QObject
{
    Q_OBJECT

private slots:
    void sortKeys_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("releaseDate");
        QTest::addColumn<QString>("rating");
        QTest::addColumn<QString>("added");
        QTest::addColumn<int>("year");
        QTest::addColumn<double>("ratingKey");
        QTest::addColumn<qint64>("addedKey");

        QTest::newRow("dated") << u"Heat"_s << u"1995-12-15"_s << u"8.3"_s << u"1700000000"_s << 1995 << 8.3
                               << qint64(1700000000);
        QTest::newRow("year in the name")
            << u"Film (2019)"_s << QString() << u"7"_s << u"5"_s << 2019 << 7.0 << qint64(5);
        QTest::newRow("date before 1930") << u"Old"_s << u"1899-01-01"_s << u"N/A"_s << u"x"_s << 0 << 0.0 << qint64(0);
        QTest::newRow("old date, year in name")
            << u"Old 1931"_s << u"1899-01-01"_s << u""_s << u""_s << 1931 << 0.0 << qint64(0);
        QTest::newRow("date wins over the name")
            << u"Film (2019)"_s << u"2001-05-01"_s << u"nan"_s << u"1.5"_s << 2001 << 0.0 << qint64(0);
        QTest::newRow("year glued to a word")
            << u"A2019 B2020x"_s << QString() << u" 6.5 "_s << u" 12 "_s << 0 << 6.5 << qint64(12);
        QTest::newRow("after 2049") << u"Room 2050"_s << QString() << u"-1"_s << u"-3"_s << 0 << -1.0 << qint64(-3);
        QTest::newRow("2049 as a word") << u"Blade Runner 2049"_s << QString() << QString() << QString() << 2049 << 0.0
                                        << qint64(0);
    }

    void sortKeys()
    {
        QFETCH(QString, name);
        QFETCH(QString, releaseDate);
        QFETCH(QString, rating);
        QFETCH(QString, added);
        const VodIndex::Keys keys = VodIndex::keysOf(vod(u"m"_s, name, u"G"_s, Meta{releaseDate, rating, added}));
        QTEST(keys.year, "year");
        QTEST(keys.rating, "ratingKey");
        QTEST(keys.added, "addedKey");
    }

    // Every order keeps the catalogue order among equal keys; undated items come after dated ones.
    void ordersAreStable()
    {
        const QList<Channel> catalogue{
            vod(u"a"_s, u"Zeta"_s, u"G"_s, Meta{QString(), u"N/A"_s, u"10"_s}),
            vod(u"b"_s, u"alpha (2010)"_s, u"G"_s, Meta{QString(), u"7.5"_s, u"30"_s}),
            vod(u"c"_s, u"Beta"_s, u"G"_s, Meta{u"2015-01-01"_s, u"7.5"_s, u"10"_s}),
            vod(u"d"_s, u"Alpha (2010)"_s, u"G"_s, Meta{QString(), u"9"_s, u"20"_s}),
            vod(u"live"_s, u"Kanal"_s, u"G"_s, std::nullopt, StreamType::Live),
            vod(u"e"_s, u"gamma"_s),
        };
        const VodIndex index = VodIndex::build(std::make_shared<const QList<Channel>>(catalogue), StreamType::Movie);
        const auto ids = [&index](VodIndex::Sort sort) {
            QStringList out;
            for (qsizetype row : index.orders[sort])
                out.append((*index.base)[row].id);
            return out;
        };
        QCOMPARE(ids(VodIndex::Added), (QStringList{u"b"_s, u"d"_s, u"a"_s, u"c"_s, u"e"_s}));
        QCOMPARE(ids(VodIndex::Az), (QStringList{u"b"_s, u"d"_s, u"c"_s, u"e"_s, u"a"_s}));
        QCOMPARE(ids(VodIndex::Year), (QStringList{u"c"_s, u"b"_s, u"d"_s, u"a"_s, u"e"_s}));
        QCOMPARE(ids(VodIndex::Rating), (QStringList{u"d"_s, u"b"_s, u"c"_s, u"a"_s, u"e"_s}));
    }

    // An M3U list has no "added": a favourite toggle (a new snapshot) must not reshuffle the grid.
    void favouriteToggleKeepsTheOrder()
    {
        Fixture f;
        QList<Channel> catalogue;
        for (int i = 0; i < 40; ++i)
            catalogue.append(vod(u"m%1"_s.arg(i), u"Film %1"_s.arg(i % 3), u"G"_s));
        f.load(catalogue);
        const QStringList before = f.shown();
        QCOMPARE(before.size(), 40);
        QCOMPARE(before.first(), u"m0"_s);
        await(f.app.channelsProvider()->toggleFavorite(u"m7"_s));
        QTRY_VERIFY_WITH_TIMEOUT(f.screen.index().base == f.app.channelsProvider()->data(), 20000);
        QCOMPARE(f.shown(), before);
    }

    // The groups count every item of the type whatever the filters; items without a group are
    // "Diğer" and found by choosing it; the header count follows the filters.
    void categoriesAndCounts()
    {
        Fixture f;
        QList<Channel> catalogue;
        for (int i = 0; i < 12; ++i)
            catalogue.append(vod(u"a%1"_s.arg(i), u"Aksiyon %1"_s.arg(i), u"Aksiyon"_s));
        catalogue.append(vod(u"s1"_s, u"Dizi"_s, u"Aksiyon"_s, std::nullopt, StreamType::Series));
        catalogue.append(vod(u"n1"_s, u"Grupsuz"_s, std::nullopt));
        catalogue.append(vod(u"n2"_s, u"Boş grup"_s, QString()));
        catalogue.append(vod(u"k1"_s, u"Komedi 1"_s, u"Komedi"_s));
        f.load(catalogue);

        const QList<VodIndex::Category> expected{{u"Aksiyon"_s, 12}, {u"Diğer"_s, 2}, {u"Komedi"_s, 1}};
        QCOMPARE(f.screen.index().categories, expected);
        QCOMPARE(f.screen.totalCount(), 15);
        QCOMPARE(f.screen.countText(), u"15 içerik"_s);

        f.screen.chooseCategory(u"Aksiyon"_s);
        QCOMPARE(f.screen.countText(), u"12 içerik"_s);
        f.search(u"aksiyon 1"_s);
        QCOMPARE(f.shown(), (QStringList{u"a1"_s, u"a10"_s, u"a11"_s}));
        QCOMPARE(f.screen.index().categories, expected);

        f.search(QString());
        f.screen.chooseCategory(u"Diğer"_s);
        QCOMPARE(f.shown(), (QStringList{u"n1"_s, u"n2"_s}));

        // A dismissed picker keeps the group; the "all" tile clears it.
        f.screen.chooseCategory(QVariant());
        QCOMPARE(f.screen.category(), std::optional<QString>(u"Diğer"_s));
        f.screen.chooseCategory(QString());
        QCOMPARE(f.screen.category(), std::nullopt);
        QCOMPARE(f.shown().size(), 15);
    }

    // A screen that stays open while the language changes shows its texts in the new language.
    void textsFollowTheLanguage()
    {
        Fixture f;
        f.load({vod(u"a1"_s, u"Bir"_s)});
        QCOMPARE(f.screen.title(), u"Filmler"_s);
        QSignalSpy titles(&f.screen, &VodScreenState::contentTypeChanged);
        QSignalSpy sorts(&f.screen, &VodScreenState::sortChanged);
        QSignalSpy counts(&f.screen, &VodScreenState::itemsChanged);
        f.locale.setLocale(u"en"_s);
        QCOMPARE(titles.count(), 1);
        QCOMPARE(sorts.count(), 1);
        QCOMPARE(counts.count(), 1);
        QCOMPARE(f.screen.title(), u"Movies"_s);
        QCOMPARE(f.screen.sortLabels().constFirst(), u"Recently added"_s);
        QCOMPARE(f.screen.categoryLabel(), u"Category"_s);
        f.locale.setLocale(u"tr"_s);
        QCOMPARE(f.screen.title(), u"Filmler"_s);
    }

    // The filter folds case and Turkish letters and needs every word; large lists filter on a
    // worker and give the same answer.
    void foldedFilter_data()
    {
        QTest::addColumn<int>("padding");
        QTest::newRow("small") << 10;
        QTest::newRow("large") << 5000;
    }

    void foldedFilter()
    {
        QFETCH(int, padding);
        Fixture f;
        QList<Channel> catalogue;
        for (int i = 0; i < padding; ++i)
            catalogue.append(vod(u"x%1"_s.arg(i), u"Başka Film %1"_s.arg(i)));
        catalogue.append(vod(u"lotr"_s, u"Yüzüklerin Efendisi: Kralın Dönüşü"_s));
        catalogue.append(vod(u"half"_s, u"Yüzüklerin Kardeşliği"_s));
        f.load(catalogue);

        f.search(u"yuzuklerin efendisi"_s);
        QCOMPARE(f.shown(), QStringList{u"lotr"_s});
        f.search(u"KRALIN  dönüşü"_s);
        QCOMPARE(f.shown(), QStringList{u"lotr"_s});
        f.search(u"yüzük"_s);
        QCOMPARE(f.shown(), (QStringList{u"lotr"_s, u"half"_s}));
    }

    // A new catalogue keeps the group, the text and the order.
    void newCatalogueKeepsTheChoices()
    {
        Fixture f(StreamType::Series);
        f.load({vod(u"s1"_s, u"Dark"_s, u"Gerilim"_s, Meta{u"2017"_s, u"8.7"_s, u"1"_s}, StreamType::Series),
                vod(u"s2"_s, u"Darkwing"_s, u"Gerilim"_s, Meta{u"1991"_s, u"7"_s, u"2"_s}, StreamType::Series),
                vod(u"m1"_s, u"Dark Movie"_s, u"Gerilim"_s)});
        f.screen.chooseCategory(u"Gerilim"_s);
        f.screen.setSort(VodIndex::Year);
        f.search(u"dark"_s);
        QCOMPARE(f.shown(), (QStringList{u"s1"_s, u"s2"_s}));

        f.load({vod(u"s3"_s, u"Dark Matter"_s, u"Gerilim"_s, Meta{u"2024"_s, u"7"_s, u"3"_s}, StreamType::Series),
                vod(u"s1"_s, u"Dark"_s, u"Gerilim"_s, Meta{u"2017"_s, u"8.7"_s, u"1"_s}, StreamType::Series),
                vod(u"s4"_s, u"Dark"_s, u"Komedi"_s, std::nullopt, StreamType::Series)});
        QCOMPARE(f.screen.category(), std::optional<QString>(u"Gerilim"_s));
        QCOMPARE(f.screen.query(), u"dark"_s);
        QCOMPARE(f.screen.sort(), int(VodIndex::Year));
        QCOMPARE(f.shown(), (QStringList{u"s3"_s, u"s1"_s}));
    }

    void tileWidths()
    {
        QCOMPARE(VodScreenState::maxTileWidth(900), 160.0);
        QCOMPARE(VodScreenState::maxTileWidth(899), 124.0);
    }
};

QTEST_MAIN(TestVodScreenState)
#include "tst_vod_screen_state.moc"
