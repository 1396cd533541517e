// Mapping of Xtream answers to records: every field of the three catalogues, category maps,
// series episodes and the text forms of JSON values.
#include "models/vod_series.h"
#include "services/catchup_url.h"
#include "services/xtream_lists.h"
#include "utils/json_text.h"
#include "utils/user_error.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QtTest>

using xtream::Account;
using xtream::CategoryMap;

namespace {

// The "+" in the password shows in the expected addresses that credentials are inserted as they
// are, without percent-encoding.
const Account kAccount{QStringLiteral("http://srv:8080"), QStringLiteral("u"), QStringLiteral("p+w")};
// Category keys are text, so a numeric category_id has to be turned into text before the lookup.
const CategoryMap kCategories{{QStringLiteral("10"), QStringLiteral("Ulusal")},
                              {QStringLiteral("20"), QStringLiteral("Spor")}};

QString meta(const Channel &c, const char *key)
{
    return c.extraHeaders ? c.extraHeaders->value(QString::fromLatin1(key)) : QStringLiteral("<none>");
}

} // namespace

// The catalogue tests hand raw bytes to the xtream parsers and compare the resulting Channel
// records field by field. The episode tests start from a QJsonObject instead, so the text forms of
// values are checked along both routes.
class TstXtreamLists : public QObject
{
    Q_OBJECT

private slots:
    void textForms_data();
    void textForms();
    void parseInt_data();
    void parseInt();
    void live();
    void vod();
    void series();
    void nonArrayBodiesGiveEmptyLists_data();
    void nonArrayBodiesGiveEmptyLists();
    void invalidJsonThrowsTheDecodingError();
    void categories();
    void seriesEpisode_data();
    void seriesEpisode();
    void seriesInfoSeasons();
};

void TstXtreamLists::textForms_data()
{
    QTest::addColumn<QByteArray>("json"); // {"v": …}
    // The channel's id, in which null and missing become empty.
    QTest::addColumn<QString>("text");
    // The same value as it stands in the stream address, in which null and missing become the word
    // "null".
    QTest::addColumn<QString>("sent");
    QTest::addColumn<QString>("qtText"); // QJsonValue keeps no trace of "7.0" being a fraction
    QTest::newRow("string") << QByteArray(R"({"v":"123"})") << QStringLiteral("123") << QStringLiteral("123")
                            << QStringLiteral("123");
    QTest::newRow("integer") << QByteArray(R"({"v":123})") << QStringLiteral("123") << QStringLiteral("123")
                             << QStringLiteral("123");
    QTest::newRow("fraction") << QByteArray(R"({"v":3.7})") << QStringLiteral("3.7") << QStringLiteral("3.7")
                              << QStringLiteral("3.7");
    // The list mapper keeps the ".0" of the source text, while a QJsonValue holds just the number
    // and writes "7".
    QTest::newRow("whole double") << QByteArray(R"({"v":7.0})") << QStringLiteral("7.0") << QStringLiteral("7.0")
                                  << QStringLiteral("7");
    QTest::newRow("bool") << QByteArray(R"({"v":true})") << QStringLiteral("true") << QStringLiteral("true")
                          << QStringLiteral("true");
    QTest::newRow("null") << QByteArray(R"({"v":null})") << QString() << QStringLiteral("null") << QString();
    // The object stays empty, so the live mapper sees an entry with no stream_id at all and must
    // treat it like null.
    QTest::newRow("missing") << QByteArray(R"({})") << QString() << QStringLiteral("null") << QString();
}

// The text form as the list mapper (simdjson) and the small-answer reader (QJsonValue) write it.
void TstXtreamLists::textForms()
{
    QFETCH(QByteArray, json);
    QFETCH(QString, text);
    QFETCH(QString, sent);
    QFETCH(QString, qtText);
    // A missing key gives an undefined value, not a null one; both are checked below.
    const QJsonValue v = QJsonDocument::fromJson(json).object().value(QLatin1String("v"));
    QCOMPARE(jsontext::of(v), qtText);
    QCOMPARE(jsontext::asSent(v), v.isNull() || v.isUndefined() ? QStringLiteral("null") : qtText);
    // The live mapper writes "stream_id" as the id (text form) and into the address (as sent).
    const QByteArray live = "[" + json.replace("\"v\"", "\"stream_id\"") + "]";
    const QList<Channel> channels = xtream::parseLive(live, {}, kAccount);
    // Even an entry with a null or missing id gives a channel; it is not dropped.
    QCOMPARE(channels.size(), 1);
    QCOMPARE(channels.first().id, text);
    QCOMPARE(channels.first().streamUrl, QStringLiteral("http://srv:8080/live/u/p+w/") + sent + QStringLiteral(".ts"));
}

void TstXtreamLists::parseInt_data()
{
    QTest::addColumn<QString>("text");
    // Since -1 means none, the signed row uses -4 to show that negative numbers are accepted.
    QTest::addColumn<qint64>("value"); // -1: none
    QTest::newRow("digits") << QStringLiteral("123") << qint64(123);
    QTest::newRow("signed") << QStringLiteral("-4") << qint64(-4);
    QTest::newRow("plus") << QStringLiteral("+4") << qint64(4);
    // Blanks at either end are ignored.
    QTest::newRow("spaces") << QStringLiteral(" 12 ") << qint64(12);
    // A fraction is refused even when its value is whole; it is not cut down to 1.
    QTest::newRow("fraction") << QStringLiteral("1.0") << qint64(-1);
    QTest::newRow("word") << QStringLiteral("x") << qint64(-1);
    QTest::newRow("empty") << QString() << qint64(-1);
    // One sign at most: the plus must not be stripped and the rest then parsed as -1.
    QTest::newRow("double sign") << QStringLiteral("+-1") << qint64(-1);
}

void TstXtreamLists::parseInt()
{
    QFETCH(QString, text);
    QFETCH(qint64, value);
    const auto n = jsontext::parseInt(text);
    QCOMPARE(n.value_or(-1), value);
}

void TstXtreamLists::live()
{
    // Numbers and strings are mixed on purpose for the same fields: ids, categories and archive
    // flags come in both forms.
    const QByteArray json = R"([
        {"num":1,"name":"TR: Show TV HD","stream_id":"123","stream_icon":"http://i/show.png",
         "epg_channel_id":"show.tr","category_id":"10","tv_archive":1},
        {"name":"Spor 1","stream_id":7,"stream_icon":"","epg_channel_id":null,"category_id":20,"tv_archive":"0"},
        "not an object", 5,
        {"name":"Lost","stream_id":"abc","category_id":"99"},
        {"name":"No category","stream_id":8},
        {"name":"Arşiv","stream_id":9,"tv_archive":1,"tv_archive_duration":"5"},
        {"name":"Arşiv 2","stream_id":10,"tv_archive":1,"tv_archive_duration":0},
        {"name":"Arşiv 3","stream_id":11,"tv_archive":1,"tv_archive_duration":1e300},
        {"name":"Kapalı","stream_id":12,"tv_archive":0,"tv_archive_duration":3}
    ])";
    const QList<Channel> c = xtream::parseLive(json, kCategories, kAccount);
    // Ten entries, of which the string and the bare 5 are passed over without an error. The
    // indexes below therefore count objects only, and c[2] is "Lost".
    QCOMPARE(c.size(), 8);

    QCOMPARE(c[0].id, QStringLiteral("123"));
    QCOMPARE(c[0].name, QStringLiteral("TR: Show TV HD"));
    QCOMPARE(c[0].displayName, Channel::cleanName(QStringLiteral("TR: Show TV HD")));
    QCOMPARE(c[0].streamUrl, QStringLiteral("http://srv:8080/live/u/p+w/123.ts"));
    QCOMPARE(c[0].logoUrl, QStringLiteral("http://i/show.png"));
    QCOMPARE(c[0].groupTitle, QStringLiteral("Ulusal"));
    QCOMPARE(c[0].epgChannelId, QStringLiteral("show.tr"));
    QVERIFY(c[0].hasCatchup);
    QCOMPARE(c[0].streamType, StreamType::Live);
    // The id stays text while streamId is its parsed number; here both come from the string "123".
    QCOMPARE(c[0].streamId, qint64(123));
    // The address ends in ".ts", yet live channels record no container extension.
    QCOMPARE(c[0].containerExtension, std::nullopt);
    QCOMPARE(c[0].extraHeaders, std::nullopt);
    QVERIFY(!c[0].isFavorite);

    QCOMPARE(c[1].id, QStringLiteral("7"));
    // An empty icon address counts as none, so a caller needs to test only for the missing value.
    QCOMPARE(c[1].logoUrl, std::nullopt);
    QCOMPARE(c[1].groupTitle, QStringLiteral("Spor")); // numeric id finds the text key
    QCOMPARE(c[1].epgChannelId, std::nullopt);
    // The flag came as the string "0", which must be read as a number: taken as a non-empty text
    // it would switch catch-up on.
    QVERIFY(!c[1].hasCatchup);
    QCOMPARE(c[1].streamId, qint64(7));

    QCOMPARE(c[2].groupTitle, QStringLiteral("99")); // unknown category: the id itself
    // "abc" is no number, so there is no streamId, but the text still serves as the id and in the
    // address.
    QCOMPARE(c[2].streamId, std::nullopt);
    QCOMPARE(c[2].streamUrl, QStringLiteral("http://srv:8080/live/u/p+w/abc.ts"));

    // Without a category_id the group is empty, unlike an unknown id, which is shown itself.
    QCOMPARE(c[3].groupTitle, QString());

    // The archive's reach in days, kept only when the channel has one and the number is sane.
    QCOMPARE(c[4].extraHeaders,
             std::optional<ExtraHeaders>(ExtraHeaders{{QStringLiteral("catchupDays"), QStringLiteral("5")}}));
    // A reach of zero days says nothing useful and is not stored.
    QCOMPARE(c[5].extraHeaders, std::nullopt);
    // 1e300 is far beyond the range of an integer, so it has to be rejected before any conversion.
    QCOMPARE(c[6].extraHeaders, std::nullopt);
    // Three days are given, but the archive flag is 0, and without an archive the number is
    // ignored.
    QCOMPARE(c[7].extraHeaders, std::nullopt);
    // Reads back the "catchupDays" text stored by the mapper; a channel without it gives 0.
    QCOMPARE(catchup::archiveDaysOf(c[4]), 5);
    QCOMPARE(catchup::archiveDaysOf(c[6]), 0);
}

void TstXtreamLists::vod()
{
    // The raw string needs its own delimiter because the title "Film (2020)" contains a bracket
    // followed by a quote, which would end a plain one.
    const QByteArray json = R"json([
        {"name":"Film (2020)","stream_id":200001,"stream_icon":"http://i/f.jpg","category_id":"10",
         "container_extension":"mkv","rating":7.5,"added":"1672518628","plot":"Bir film.",
         "cast":"A, B","director":"C","genre":"Dram","releaseDate":"2020-01-02","year":"2019"},
        {"name":"Old","stream_id":"42","category_id":"5","year":"1976","added":1600000000},
        {"name":"Empty ext","stream_id":43,"container_extension":""}
    ])json";
    const QList<Channel> c = xtream::parseVod(json, kCategories, kAccount);
    QCOMPARE(c.size(), 3);

    // The prefix keeps a film apart from a live channel with the same number. The address and
    // streamId use the bare number.
    QCOMPARE(c[0].id, QStringLiteral("vod_200001"));
    QCOMPARE(c[0].streamUrl, QStringLiteral("http://srv:8080/movie/u/p+w/200001.mkv"));
    QCOMPARE(c[0].containerExtension, QStringLiteral("mkv"));
    QCOMPARE(c[0].streamType, StreamType::Movie);
    QCOMPARE(c[0].streamId, qint64(200001));
    QCOMPARE(c[0].groupTitle, QStringLiteral("Ulusal"));
    QCOMPARE(c[0].logoUrl, QStringLiteral("http://i/f.jpg"));
    QCOMPARE(c[0].epgChannelId, std::nullopt);
    QVERIFY(!c[0].hasCatchup);
    QVERIFY(c[0].extraHeaders);
    // The seven keys checked below. The year is not among them: it serves only as a substitute
    // release date, and here the real date wins over 2019.
    QCOMPARE(c[0].extraHeaders->size(), 7);
    QCOMPARE(meta(c[0], "plot"), QStringLiteral("Bir film."));
    QCOMPARE(meta(c[0], "cast"), QStringLiteral("A, B"));
    QCOMPARE(meta(c[0], "director"), QStringLiteral("C"));
    QCOMPARE(meta(c[0], "genre"), QStringLiteral("Dram"));
    // The rating came as a number and is stored as text, like the other values.
    QCOMPARE(meta(c[0], "rating"), QStringLiteral("7.5"));
    QCOMPARE(meta(c[0], "releaseDate"), QStringLiteral("2020-01-02"));
    QCOMPARE(meta(c[0], "added"), QStringLiteral("1672518628"));

    // No extension: mp4 in the address and the record.
    QCOMPARE(c[1].id, QStringLiteral("vod_42"));
    QCOMPARE(c[1].streamUrl, QStringLiteral("http://srv:8080/movie/u/p+w/42.mp4"));
    QCOMPARE(c[1].containerExtension, QStringLiteral("mp4"));
    QCOMPARE(c[1].streamId, qint64(42));
    // Category 5 is not in the map, so its id becomes the group, as for live channels.
    QCOMPARE(c[1].groupTitle, QStringLiteral("5"));
    QCOMPARE(meta(c[1], "releaseDate"), QStringLiteral("1976")); // year stands in
    QCOMPARE(meta(c[1], "added"), QStringLiteral("1600000000"));
    QCOMPARE(meta(c[1], "plot"), QString());
    // The absent fields are stored as empty texts, so the map has the same seven keys however
    // little the server sent.
    QCOMPARE(c[1].extraHeaders->size(), 7);

    QCOMPARE(c[2].containerExtension, QStringLiteral("mp4")); // empty counts as missing for movies
}

void TstXtreamLists::series()
{
    const QByteArray json = R"([
        {"name":"Dizi","series_id":5,"cover":"http://i/d.jpg","category_id":"20","plot":"P","cast":"K",
         "director":"D","genre":null,"rating":"8","year":"2001","last_modified":"1710848342","added":"x"},
        {"name":"No id","cover":""}
    ])";
    // The second entry has no series_id and is still kept, so both appear in the result.
    const QList<Channel> c = xtream::parseSeries(json, kCategories, kAccount);
    QCOMPARE(c.size(), 2);
    QCOMPARE(c[0].id, QStringLiteral("series_5"));
    QCOMPARE(c[0].streamUrl, QString()); // never played itself
    QCOMPARE(c[0].logoUrl, QStringLiteral("http://i/d.jpg"));
    QCOMPARE(c[0].groupTitle, QStringLiteral("Spor"));
    QCOMPARE(c[0].streamType, StreamType::Series);
    QCOMPARE(c[0].streamId, qint64(5));
    QCOMPARE(c[0].containerExtension, std::nullopt);
    // A JSON null gives an empty text here, not the word "null".
    QCOMPARE(meta(c[0], "genre"), QString());
    QCOMPARE(meta(c[0], "releaseDate"), QStringLiteral("2001"));
    QCOMPARE(meta(c[0], "added"), QStringLiteral("1710848342")); // last_modified, not added
    // The id is built from the value as sent, so a missing one gives "null" after the prefix,
    // whereas a live channel's id would be empty.
    QCOMPARE(c[1].id, QStringLiteral("series_null"));
    QCOMPARE(c[1].logoUrl, std::nullopt);
    QCOMPARE(c[1].streamId, std::nullopt);
}

void TstXtreamLists::nonArrayBodiesGiveEmptyLists_data()
{
    QTest::addColumn<QByteArray>("json");
    // Valid JSON of the wrong shape is an empty list, not an error; the exception is reserved for
    // text that is not JSON.
    QTest::newRow("object") << QByteArray(R"({"user_info":{"auth":0}})");
    QTest::newRow("null") << QByteArray("null");
    QTest::newRow("empty array") << QByteArray("[]");
    // The three bytes EF BB BF in front of the array must be skipped, or a valid answer would be
    // rejected as invalid JSON.
    QTest::newRow("byte-order mark") << QByteArray("\xEF\xBB\xBF[]");
}

void TstXtreamLists::nonArrayBodiesGiveEmptyLists()
{
    QFETCH(QByteArray, json);
    // The same body goes through all four parsers, since each has to cope with the wrong shape.
    QVERIFY(xtream::parseLive(json, kCategories, kAccount).isEmpty());
    QVERIFY(xtream::parseVod(json, kCategories, kAccount).isEmpty());
    QVERIFY(xtream::parseSeries(json, kCategories, kAccount).isEmpty());
    QVERIFY(xtream::parseCategories(json).isEmpty());
}

void TstXtreamLists::invalidJsonThrowsTheDecodingError()
{
    // An array cut short, an HTML page and an empty body. The empty body is an error, unlike the
    // JSON null above, which is a valid answer with nothing in it.
    for (const QByteArray &bad : {QByteArray("[{\"name\":"), QByteArray("<html>"), QByteArray()}) {
        try {
            xtream::parseVod(bad, {}, kAccount);
            // Reached only when nothing was thrown.
            QFAIL(bad.constData());
        } catch (const UserError &e) {
            QCOMPARE(e.message(), xtream::invalidJsonMessage());
        }
    }
}

void TstXtreamLists::categories()
{
    const CategoryMap map = xtream::parseCategories(R"([
        {"category_id":"1","category_name":"Haber"},
        {"category_id":2,"category_name":"Spor"},
        {"category_id":"1","category_name":"Haber HD"},
        {"category_name":"Orphan"},
        "junk"
    ])");
    // The later entry for "1" replaces the earlier one, the number 2 becomes the key "2", the
    // entry without an id goes under the empty key, and the bare string is passed over.
    QCOMPARE(map, (CategoryMap{{QStringLiteral("1"), QStringLiteral("Haber HD")},
                               {QStringLiteral("2"), QStringLiteral("Spor")},
                               {QString(), QStringLiteral("Orphan")}}));
}

void TstXtreamLists::seriesEpisode_data()
{
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<QString>("id");
    QTest::addColumn<QString>("title");
    QTest::addColumn<int>("season");
    QTest::addColumn<int>("episode");
    QTest::addColumn<QString>("plot"); // "<none>" for none
    QTest::addColumn<QString>("url");
    // The common start of the expected addresses; the episode's id and extension follow.
    const QString b = QStringLiteral("http://srv:8080/series/u/p+w/");
    // The season is a number and the episode a string, and both end up as integers. The plot is
    // taken from the nested info object.
    QTest::newRow("full") << QByteArray(R"({"id":"9001","title":"Pilot","season":2,"episode_num":"3",
                                           "container_extension":"mkv","info":{"plot":"Başlangıç","movie_image":"i"}})")
                          << QStringLiteral("9001") << QStringLiteral("Pilot") << 2 << 3 << QStringLiteral("Başlangıç")
                          << b + QStringLiteral("9001.mkv");
    // The season "x" does not parse and becomes 1, the title is made from the episode number, and
    // a missing extension becomes mp4.
    QTest::newRow("no title, no extension")
        << QByteArray(R"({"id":9002,"episode_num":4,"season":"x"})") << QStringLiteral("9002")
        << QStringLiteral("Episode 4") << 1 << 4 << QStringLiteral("<none>") << b + QStringLiteral("9002.mp4");
    // Only a missing extension is replaced, so an empty one leaves the address ending in a dot.
    // Films differ: there an empty extension also becomes mp4.
    QTest::newRow("empty extension kept")
        << QByteArray(R"({"id":"1","title":"T","container_extension":""})") << QStringLiteral("1")
        << QStringLiteral("T") << 1 << 1 << QStringLiteral("<none>") << b + QStringLiteral("1.");
    // The title uses the episode value as sent, hence "Episode null", while the number itself
    // falls back to 1. The id is likewise empty in the record but "null" in the address.
    QTest::newRow("nothing") << QByteArray("{}") << QString() << QStringLiteral("Episode null") << 1 << 1
                             << QStringLiteral("<none>") << b + QStringLiteral("null.mp4");
}

void TstXtreamLists::seriesEpisode()
{
    QFETCH(QByteArray, json);
    QFETCH(QString, id);
    QFETCH(QString, title);
    QFETCH(int, season);
    QFETCH(int, episode);
    QFETCH(QString, plot);
    QFETCH(QString, url);
    // The episode mapper takes a Qt object and the three account values one by one, where the list
    // parsers take bytes and the whole account.
    const SeriesEpisode e = SeriesEpisode::fromXtream(QJsonDocument::fromJson(json).object(), kAccount.base,
                                                      kAccount.username, kAccount.password);
    QCOMPARE(e.id, id);
    QCOMPARE(e.title, title);
    QCOMPARE(e.season, season);
    QCOMPARE(e.episodeNum, episode);
    // value_or() lets a plain string column express a plot that is absent, so it is not confused
    // with an empty one.
    QCOMPARE(e.plot.value_or(QStringLiteral("<none>")), plot);
    QCOMPARE(e.streamUrl, url);
}

void TstXtreamLists::seriesInfoSeasons()
{
    // "x" does not parse: it is season 1 too, and its list replaces that of "1".
    const QByteArray json = R"({"info":{},"episodes":{
        "1":[{"id":"11","title":"A"},{"id":"12","title":"B"}],
        "2":[{"id":"21","title":"C"}],
        "x":[{"id":"99","title":"X"}]}})";
    const auto seasons = xtream::parseSeriesInfo(json, kAccount);
    // Three keys in the document but two seasons, because "x" falls back to 1.
    QCOMPARE(seasons.keys(), (QList<int>{1, 2}));
    // One episode, not three: the lists of "1" and "x" are not merged.
    QCOMPARE(seasons.value(1).size(), 1);
    QCOMPARE(seasons.value(1).first().id, QStringLiteral("99"));
    QCOMPARE(seasons.value(2).first().streamUrl, QStringLiteral("http://srv:8080/series/u/p+w/21.mp4"));

    // Document order decides, not key order.
    const auto reversed = xtream::parseSeriesInfo(R"({"episodes":{"x":[{"id":"99"}],"1":[{"id":"11"}]}})", kAccount);
    // Here "1" comes after "x" and so wins. Reading the keys in sorted order would put "x" last
    // and give 99.
    QCOMPARE(reversed.value(1).first().id, QStringLiteral("11"));

    // An answer without episodes is a series with no seasons, not an error.
    QVERIFY(xtream::parseSeriesInfo(R"({"info":{}})", kAccount).isEmpty());
    // The wrong shape does throw here, unlike in the catalogue parsers: episodes must be an object
    // keyed by season, and a list is refused.
    QVERIFY_THROWS_EXCEPTION(UserError, xtream::parseSeriesInfo(R"({"episodes":[1]})", kAccount));
    QVERIFY_THROWS_EXCEPTION(UserError, xtream::parseSeriesInfo("{", kAccount));
}

QTEST_GUILESS_MAIN(TstXtreamLists)
#include "tst_xtream_lists.moc"
