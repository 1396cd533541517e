/*
 * Checks the logic behind the catalogue screens without building any of them: how wide images are
 * decoded and which addresses may load, where a chosen entry leads, what a poster shows of the
 * watch history, and how category tiles are labelled and selected. The image and category rules
 * are plain static calls. ContentOpener is driven with a ChannelListModel and a row, and its two
 * signals are caught by spies, whose arguments carry the record and, for playing, a list to zap
 * through. PosterMarks reads from a temporary store that the test writes to first.
 */
#include "app/content_opener.h"
#include "models/channel_qml.h"
#include "support/await.h"
#include "support/channel_fixtures.h"
#include "support/temp_store.h"
#include "widgets/category_ui.h"
#include "widgets/net_image_rules.h"
#include "widgets/poster_marks.h"

#include <QSignalSpy>
#include <QtTest>

using namespace test_support;
using namespace Qt::StringLiterals;

class TestCatalogueCards : public QObject
{
    Q_OBJECT

private slots:
    void decodeWidthIsClamped_data()
    {
        QTest::addColumn<double>("width");
        QTest::addColumn<double>("ratio");
        QTest::addColumn<int>("expected");
        // The width is multiplied by the ratio, rounded and then held between 48 and 720: 20 × 1 =
        // 20 becomes 48.
        QTest::newRow("tiny logo raised to 48") << 20.0 << 1.0 << 48;
        QTest::newRow("zero width") << 0.0 << 1.0 << 48;
        QTest::newRow("inside the range") << 150.0 << 1.0 << 150;
        QTest::newRow("device pixels") << 150.0 << 2.0 << 300;
        // 100.4 × 1.5 = 150.6, which gives 151; cutting off the fraction would give 150.
        QTest::newRow("rounded to the nearest pixel") << 100.4 << 1.5 << 151;
        // The limits apply after the multiplication: 30 × 2 = 60 is inside the range, while
        // raising 30 to 48 first would give 96.
        QTest::newRow("small logo on a dense screen") << 30.0 << 2.0 << 60;
        QTest::newRow("hero lowered to 720") << 1280.0 << 1.0 << 720;
        // 361 × 2 = 722, two pixels over the upper limit.
        QTest::newRow("just above the cap") << 361.0 << 2.0 << 720;
        // Multiplying by a ratio of 0 would shrink the image to the minimum of 48, so 0 has to be
        // replaced by 1 first.
        QTest::newRow("no ratio counts as 1") << 200.0 << 0.0 << 200;
    }
    void decodeWidthIsClamped()
    {
        QFETCH(double, width);
        QFETCH(double, ratio);
        QFETCH(int, expected);
        QCOMPARE(NetImageRules::decodeWidth(width, ratio), expected);
    }

    // Only http(s) addresses reach the network; everything else shows the placeholder.
    void onlyHttpAddressesLoad_data()
    {
        QTest::addColumn<QString>("url");
        QTest::addColumn<bool>("loads");
        QTest::newRow("http") << u"http://logos.test/trt1.png"_s << true;
        QTest::newRow("https") << u"https://logos.test/a.jpg?w=200"_s << true;
        QTest::newRow("upper-case scheme") << u"HTTPS://logos.test/a.png"_s << true;
        QTest::newRow("empty") << u""_s << false;
        QTest::newRow("ftp") << u"ftp://logos.test/a.png"_s << false;
        QTest::newRow("file") << u"file:///etc/passwd"_s << false;
        QTest::newRow("relative path") << u"images/logo.png"_s << false;
        QTest::newRow("absolute path") << u"/var/logo.png"_s << false;
        QTest::newRow("data url") << u"data:image/png;base64,AAAA"_s << false;
        QTest::newRow("resource") << u"qrc:/Zenvio/assets/images/logo_mark_tight.png"_s << false;
        QTest::newRow("http without host") << u"http:///logo.png"_s << false;
        // The whole scheme has to match; a test for text starting with http would let this one
        // through.
        QTest::newRow("look-alike scheme") << u"httpx://logos.test/a.png"_s << false;
    }
    void onlyHttpAddressesLoad()
    {
        QFETCH(QString, url);
        QFETCH(bool, loads);
        QCOMPARE(NetImageRules::isNetworkUrl(url), loads);
    }

    void openContentRoutes_data()
    {
        QTest::addColumn<QString>("id");
        QTest::addColumn<int>("streamType");
        QTest::addColumn<bool>("plays");
        QTest::newRow("live channel") << u"trt1"_s << StreamType::Live << true;
        QTest::newRow("episode") << u"ep_4711"_s << StreamType::Series << true;
        // The ep_ prefix of the id decides before the stream type does, so an episode plays even
        // when it is typed as a movie.
        QTest::newRow("episode typed as movie") << u"ep_12"_s << StreamType::Movie << true;
        QTest::newRow("movie") << u"vod_12"_s << StreamType::Movie << false;
        // The series type alone does not play: a series as a whole leads to its detail page, just
        // its episodes go to the player.
        QTest::newRow("series") << u"series_9"_s << StreamType::Series << false;
        // The prefix counts at the start of the id and nowhere else.
        QTest::newRow("ep inside an id") << u"vod_ep_1"_s << StreamType::Movie << false;
    }
    void openContentRoutes()
    {
        QFETCH(QString, id);
        QFETCH(int, streamType);
        QFETCH(bool, plays);
        ContentOpener opener;
        // Both spies must exist before openContent runs, as a spy records nothing that was emitted
        // earlier.
        QSignalSpy played(&opener, &ContentOpener::playRequested);
        QSignalSpy detailed(&opener, &ContentOpener::detailRequested);
        ChannelListModel list;
        // The entry sits in row 1 between two live channels, so an opener that is off by one row
        // returns the id of a neighbour and fails.
        list.reset(QList<Channel>{channel(QStringLiteral("before"), StreamType::Live), channel(id, streamType),
                                  channel(QStringLiteral("after"), StreamType::Live)});

        opener.openContent(&list, 1);
        // Exactly one of the two signals fires for an entry, never both.
        QCOMPARE(played.count(), plays ? 1 : 0);
        QCOMPARE(detailed.count(), plays ? 0 : 1);
        // Both signals carry the record as a map in their first argument, so the checks below
        // serve either route.
        const QVariantMap shown = (plays ? played : detailed).at(0).at(0).toMap();
        QCOMPARE(shown.value(QStringLiteral("id")).toString(), id);
        // Both get the whole record: the detail page plays from it and shows its metadata.
        QCOMPARE(shown.value(QStringLiteral("streamUrl")).toString(), list.at(1).streamUrl);
        QCOMPARE(shown.value(QStringLiteral("name")).toString(), list.at(1).name);
        if (plays) {
            // The second argument of playRequested is the list to zap through. It holds all three
            // rows in their order, not just the chosen one.
            const auto *zap = played.at(0).at(1).value<ChannelListModel *>();
            QCOMPARE(zap->ids(), (QStringList{u"before"_s, id, u"after"_s}));
            QCOMPARE(opener.lastChannel().id, id);
        }
    }

    // A detail page gets the metadata and the server id of its title, which it loads more with.
    void detailPageGetsTheWholeRecord()
    {
        ContentOpener opener;
        QSignalSpy detailed(&opener, &ContentOpener::detailRequested);
        Channel movie = channel(u"vod_5"_s, StreamType::Movie, u"Aksiyon"_s, 1700000000);
        movie.streamId = 5;
        movie.containerExtension = u"mkv"_s;
        ChannelListModel list;
        list.reset(QList<Channel>{movie});
        opener.openContent(&list, 0);
        QCOMPARE(detailed.count(), 1);
        // The map is turned back into a Channel, so a field that gets lost on the way in or out
        // shows up as a difference below.
        const Channel shown = channel_qml::playableFromMap(detailed.at(0).at(0).toMap());
        QCOMPARE(shown.streamId, movie.streamId);
        QCOMPARE(shown.extraHeaders, movie.extraHeaders);
        QCOMPARE(shown.containerExtension, movie.containerExtension);
        QCOMPARE(shown.groupTitle, movie.groupTitle);
    }

    // The player gets the list as it was when the channel was chosen; a poster opens without one.
    void zapListIsFrozenAndOptional()
    {
        ContentOpener opener;
        QSignalSpy played(&opener, &ContentOpener::playRequested);
        ChannelListModel list;
        list.reset(QList<Channel>{channel(QStringLiteral("a"), StreamType::Live),
                                  channel(QStringLiteral("b"), StreamType::Live)});
        opener.openContent(&list, 0);
        auto *zap = played.at(0).at(1).value<ChannelListModel *>();
        // The source list is replaced after the channel was opened. The player's list must still
        // hold a and b, which works only if it is separate from the model it was taken from.
        list.reset(QList<Channel>{channel(QStringLiteral("z"), StreamType::Live)});
        QCOMPARE(zap->ids(), (QStringList{u"a"_s, u"b"_s}));

        // With false as the third argument the signal still carries a list object, but an empty
        // one, so receivers can ask for its count without a null check.
        opener.openContent(&list, 0, false);
        QCOMPARE(played.count(), 2);
        QCOMPARE(played.at(1).at(1).value<ChannelListModel *>()->count(), 0);
        // The record comes from the list as it is now: row 0 has been z since the reset.
        QCOMPARE(opener.lastChannel().id, QStringLiteral("z"));

        // Row 5 is past the end of a list with one row, and the second call has no list at all.
        // Both are ignored without a signal, so the count stays at 2.
        opener.openContent(&list, 5);
        opener.openContent(nullptr, 0);
        QCOMPARE(played.count(), 2);
    }

    // 1 % shows nothing, 50 % half a bar, 92 % the u"İzlendi"_s badge without a bar.
    void posterMarksFollowTheHistory_data()
    {
        QTest::addColumn<qint64>("position");
        QTest::addColumn<bool>("watched");
        QTest::addColumn<double>("bar");
        QTest::newRow("1 %") << qint64(1) << false << 0.0;
        // The lower limit is exclusive: exactly 2 % still shows no bar.
        QTest::newRow("2 % exactly") << qint64(2) << false << 0.0;
        QTest::newRow("50 %") << qint64(50) << false << 0.5;
        QTest::newRow("92 %") << qint64(92) << true << 0.0;
    }
    void posterMarksFollowTheHistory()
    {
        QFETCH(qint64, position);
        QFETCH(bool, watched);
        QFETCH(double, bar);
        // The store is declared before the marks, so it is destroyed after them and the pointer
        // handed over below stays valid for as long as they exist.
        TempStore store;
        PosterMarks marks;
        marks.setStore(&store.db());
        // Asking before anything is saved gives empty marks. It also means that the second
        // question, after the save, must not be answered from what was known at the first.
        QCOMPARE(marks.marksOf(QStringLiteral("vod_1")), (PosterMarks::Marks{false, 0}));
        // The save is asynchronous and has to finish before the marks are read again. The duration
        // is 100, so the position is directly the percentage.
        await(store.db().saveLastWatched(QStringLiteral("vod_1"), WatchUpdate{position, 100, std::nullopt}));
        const PosterMarks::Marks m = marks.marksOf(QStringLiteral("vod_1"));
        QCOMPARE(m.watched, watched);
        QCOMPARE(m.bar, bar);
    }

    // The picker's tiles: u"all"_s first (empty group title), then the groups as given; the
    // selected one by its stored title, u"all"_s when none is selected.
    void pickerTilesMarkTheSelection()
    {
        // A category may come as a pair of title and count or as a map with those keys; one of
        // each is passed, and both must give the same kind of tile.
        const QVariantList categories{QVariantList{QStringLiteral("TR ★ Spor"), 12},
                                      QVariantMap{{u"title"_s, QStringLiteral("UK| News")}, {u"count"_s, 3}}};
        // An invalid QVariant stands for no selection. The total for the first tile is passed in
        // by the caller, here 12 + 3 = 15.
        QVariantList tiles = CategoryUi::pickerTiles(categories, QVariant(), 15);
        QCOMPARE(tiles.size(), 3);
        QVariantMap all = tiles[0].toMap();
        QCOMPARE(all.value(u"groupTitle"_s).toString(), QString());
        QCOMPARE(all.value(u"count"_s).toInt(), 15);
        QCOMPARE(all.value(u"icon"_s).toString(), QStringLiteral("apps"));
        QVERIFY(all.value(u"all"_s).toBool());
        QVERIFY(all.value(u"selected"_s).toBool());
        // The label loses the country prefix, whether ★ or | divides it from the name, while
        // groupTitle keeps the stored text because that is what identifies the group.
        QCOMPARE(tiles[1].toMap().value(u"label"_s).toString(), QStringLiteral("Spor"));
        QCOMPARE(tiles[1].toMap().value(u"groupTitle"_s).toString(), QStringLiteral("TR ★ Spor"));
        QCOMPARE(tiles[2].toMap().value(u"label"_s).toString(), QStringLiteral("News"));
        QCOMPARE(tiles[2].toMap().value(u"icon"_s).toString(), QStringLiteral("newspaper"));

        // The selection is compared with the stored title UK| News, not with the shortened label
        // News.
        tiles = CategoryUi::pickerTiles(categories, QStringLiteral("UK| News"), 15);
        QVERIFY(!tiles[0].toMap().value(u"selected"_s).toBool());
        QVERIFY(!tiles[1].toMap().value(u"selected"_s).toBool());
        QVERIFY(tiles[2].toMap().value(u"selected"_s).toBool());
        // An empty text is a group title like any other: it does not select u"all"_s.
        tiles = CategoryUi::pickerTiles(categories, QString(u""_s), 15);
        QVERIFY(!tiles[0].toMap().value(u"selected"_s).toBool());
    }

    // An _outlined ending is dropped to get the glyph name, and a name without it passes through
    // unchanged. The icon of a category is picked from its title.
    void glyphsOfOutlinedIcons()
    {
        QCOMPARE(CategoryUi::glyphOf(QStringLiteral("movie_outlined")), QStringLiteral("movie"));
        QCOMPARE(CategoryUi::glyphOf(QStringLiteral("sports_soccer")), QStringLiteral("sports_soccer"));
        QCOMPARE(CategoryUi::icon(QStringLiteral("Yerel")), QStringLiteral("location_on"));
    }
};

QTEST_GUILESS_MAIN(TestCatalogueCards)
#include "tst_catalogue_cards.moc"
