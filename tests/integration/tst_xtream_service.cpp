// The Xtream client against a fake Xtream server: request addresses, the account check, the
// catalogues and their failure rules, series and movie information, and quiet credentials.
#include "services/net_fetch.h"
#include "services/xtream_service.h"
#include "support/await.h"
#include "support/fake_xtream.h"
#include "support/quick_timings.h"

#include <QJsonObject>
#include <QLoggingCategory>
#include <QtTest>

#include <memory>

using namespace std::chrono_literals;
using test_support::await;
using test_support::FakeGate;
using test_support::FakeRequest;
using test_support::FakeResponse;
using test_support::FakeXtream;

namespace {

const QString kUser = QStringLiteral("ali");
// The reserved characters and the blank make the encoding visible in requestAddresses(), while the
// plain start of the password is what the log test searches for.
const QString kPassword = QStringLiteral("s3cr3t+&= x");

Playlist playlistOn(const QString &host)
{
    Playlist p;
    p.id = QStringLiteral("1700000000000");
    p.name = QStringLiteral("Test");
    p.type = PlaylistType::xtream;
    p.xtreamHost = host;
    p.xtreamUsername = kUser;
    p.xtreamPassword = kPassword;
    return p;
}

// Turns a thrown UserError into its text so that it can be compared in one line. Other exceptions
// pass through and fail the test, and the marker text matches no expected message, so a call that
// wrongly succeeds is noticed.
QString errorOf(const std::function<void()> &fn)
{
    try {
        fn();
    } catch (const UserError &e) {
        return e.message();
    }
    return QStringLiteral("<no error>");
}

// Keeps the order of the list, so comparing the ids also checks how the catalogue is sorted.
QStringList ids(const QList<Channel> &channels)
{
    QStringList out;
    for (const Channel &c : channels)
        out << c.id;
    return out;
}

// A catalogue small enough to read: a string id, a movie without extension, one series.
void serveCatalogue(FakeXtream &x)
{
    // Tests call this first and then set one action again; the later answer replaces the one given
    // here, so a single part of the catalogue can be broken at a time.
    x.onAction(QStringLiteral("get_live_categories"),
               FakeResponse::json(R"([{"category_id":"1","category_name":"Ulusal"}])"));
    x.onAction(QStringLiteral("get_live_streams"),
               FakeResponse::json(R"([{"name":"Show TV","stream_id":"123","category_id":"1","tv_archive":1}])"));
    // With no movie categories, category "7" of the movie below has no name to resolve to.
    x.onAction(QStringLiteral("get_vod_categories"), FakeResponse::json("[]"));
    x.onAction(QStringLiteral("get_vod_streams"),
               FakeResponse::json(R"([{"name":"Film","stream_id":55,"category_id":"7"}])"));
    x.onAction(QStringLiteral("get_series_categories"),
               FakeResponse::json(R"([{"category_id":"3","category_name":"Dizi"}])"));
    x.onAction(QStringLiteral("get_series"),
               FakeResponse::json(R"([{"name":"Dizi","series_id":9,"category_id":"3"}])"));
}

// Gives the pairs in the order they were sent, as the list type of the expected values, since
// QCOMPARE needs the same type on both sides.
QList<QPair<QString, QString>> queryOf(const FakeRequest &r)
{
    return r.query;
}

} // namespace

class TstXtreamService : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { test_support::useQuickPatientTimings(); }

    void requestAddresses();
    void userInfo_data();
    void userInfo();
    void getAllKeepsSixRequestsInFlight();
    void catalogueFieldsFromTheServer();
    void failedCategoriesLeaveIds_data();
    void failedCategoriesLeaveIds();
    void listFailures_data();
    void listFailures();
    void getAllFailsWithAnyCatalogue();
    void seriesInfo();
    void vodInfo();
    void credentialsStayOutOfTheLog();
};

void TstXtreamService::requestAddresses()
{
    FakeXtream x;
    x.onAction(QString(), FakeResponse::json(R"({"user_info":{"auth":1}})"));
    x.onAction(QStringLiteral("get_vod_info"), FakeResponse::json(R"({"info":{},"movie_data":{}})"));
    XtreamService service(playlistOn(x.origin()));
    await(service.getUserInfo());
    await(service.getVodInfo(42));
    const QList<FakeRequest> requests = x.requests();
    QCOMPARE(requests.size(), 2);
    QCOMPARE(requests.at(0).path, QStringLiteral("/player_api.php"));
    // Lists are compared, so the order of the parameters counts as well as their values. The
    // account check carries the login and no action.
    QCOMPARE(queryOf(requests.at(0)), (QList<QPair<QString, QString>>{{QStringLiteral("username"), kUser},
                                                                      {QStringLiteral("password"), kPassword}}));
    QCOMPARE(queryOf(requests.at(1)),
             (QList<QPair<QString, QString>>{{QStringLiteral("username"), kUser},
                                             {QStringLiteral("password"), kPassword},
                                             {QStringLiteral("action"), QStringLiteral("get_vod_info")},
                                             {QStringLiteral("vod_id"), QStringLiteral("42")}}));
    // Reserved characters travel percent-encoded, so "+" is not a blank on a PHP server.
    QVERIFY(requests.at(0).target.contains("s3cr3t%2B%26%3D%20x"));
}

void TstXtreamService::userInfo_data()
{
    // Each row gives the server's answer and the message the account check must end with.
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QString>("error"); // empty: accepted
    const QString bad = QStringLiteral("Kullanıcı adı veya şifre hatalı");
    QTest::newRow("auth number 1") << 200 << QByteArray(R"({"user_info":{"auth":1},"server_info":{"port":"80"}})")
                                   << QString();
    QTest::newRow("auth text 1") << 200 << QByteArray(R"({"user_info":{"auth":"1"}})") << QString();
    // An object that says the login is wrong and an answer of the wrong shape lead to the same
    // message.
    QTest::newRow("auth 0") << 200 << QByteArray(R"({"user_info":{"auth":0}})") << bad;
    // Only the number 1 and the text "1" are accepted in these rows; a JSON true is not taken for
    // 1.
    QTest::newRow("auth true") << 200 << QByteArray(R"({"user_info":{"auth":true}})") << bad;
    QTest::newRow("no user_info") << 200 << QByteArray(R"({"server_info":{}})") << bad;
    QTest::newRow("user_info not an object") << 200 << QByteArray(R"({"user_info":[1]})") << bad;
    QTest::newRow("array") << 200 << QByteArray("[]") << bad;
    QTest::newRow("invalid JSON") << 200 << QByteArray("<html>") << xtream::invalidJsonMessage();
    // The body would be accepted on its own, so the row shows that the status decides before the
    // content does.
    QTest::newRow("401") << 401 << QByteArray(R"({"user_info":{"auth":1}})") << QStringLiteral("API hatası: 401");
    // Worded differently from the 401 above: a 503 is reported with the plain HTTP text.
    QTest::newRow("503 without a pool") << 503 << QByteArray() << QStringLiteral("HTTP 503");
}

void TstXtreamService::userInfo()
{
    QFETCH(int, status);
    QFETCH(QByteArray, body);
    QFETCH(QString, error);
    FakeXtream x;
    x.onAction(QString(), FakeResponse::json(body, status));
    XtreamService service(playlistOn(x.origin()));
    // A row without an error expects the whole answer back unchanged, server_info included, and
    // not just the user part.
    if (error.isEmpty()) {
        const QJsonObject info = await(service.getUserInfo());
        QCOMPARE(info, QJsonDocument::fromJson(body).object());
    } else {
        QCOMPARE(errorOf([&] { await(service.getUserInfo()); }), error);
    }
    QCOMPARE(x.requestCount(), 1); // no retry without a pool
}

void TstXtreamService::getAllKeepsSixRequestsInFlight()
{
    FakeXtream x;
    // Shared by the handler and the test, so that one open() releases all the held answers.
    auto gate = std::make_shared<FakeGate>();
    // Every answer is held until the test opens the gate: all six must be asked first.
    x.on(test_support::kXtreamApiPath, [gate](const FakeRequest &r) {
        // One handler serves all actions, since the action is a query parameter and the path is
        // the same. The three category requests keep the empty list set as the default.
        const QString action = r.queryValue(QStringLiteral("action"));
        FakeResponse out = FakeResponse::json("[]");
        if (action == QLatin1String("get_live_streams"))
            out = FakeResponse::json(R"([{"name":"Show TV","stream_id":"123","category_id":"1"}])");
        else if (action == QLatin1String("get_vod_streams"))
            out = FakeResponse::json(R"([{"name":"Film","stream_id":55}])");
        else if (action == QLatin1String("get_series"))
            out = FakeResponse::json(R"([{"name":"Dizi","series_id":9}])");
        // The gate holds back the answer and not the request, so the request count grows while no
        // answer has been sent.
        return out.until(gate);
    });
    XtreamService service(playlistOn(x.origin()));
    // The task is kept instead of awaited, because the test has to look at the server while the
    // call is still waiting.
    auto all = service.getAll();
    // A client that asked for one list after another would stop at the first held answer, and the
    // count would stay below 6 until the three seconds ran out.
    QTRY_COMPARE_WITH_TIMEOUT(x.requestCount(), 6, 3000);
    QStringList actions;
    for (const FakeRequest &r : x.requests())
        actions << r.queryValue(QStringLiteral("action"));
    // Parallel requests may arrive in any order, so the names are sorted before they are compared.
    actions.sort();
    QCOMPARE(actions, (QStringList{QStringLiteral("get_live_categories"), QStringLiteral("get_live_streams"),
                                   QStringLiteral("get_series"), QStringLiteral("get_series_categories"),
                                   QStringLiteral("get_vod_categories"), QStringLiteral("get_vod_streams")}));
    gate->open();
    const QList<Channel> channels = await(std::move(all));
    // Answers may finish in any order, but the result runs live, movies, series. The prefixes keep
    // a movie or series from sharing an id with a live channel of the same number.
    QCOMPARE(ids(channels), (QStringList{QStringLiteral("123"), QStringLiteral("vod_55"), QStringLiteral("series_9")}));
    QCOMPARE(x.requestCount(), 6);
}

void TstXtreamService::catalogueFieldsFromTheServer()
{
    FakeXtream x;
    serveCatalogue(x);
    XtreamService service(playlistOn(x.origin()));
    const QList<Channel> live = await(service.getLiveStreams());
    QCOMPARE(live.size(), 1);
    // The server sends the id as text. It is kept as the channel id and also read as a number,
    // "123" giving 123.
    QCOMPARE(live[0].id, QStringLiteral("123"));
    QCOMPARE(live[0].streamId, qint64(123));
    // In the stream address the password stands in the path just as it was entered, unlike in the
    // query of the API requests.
    QCOMPARE(live[0].streamUrl, x.origin() + QStringLiteral("/live/ali/") + kPassword + QStringLiteral("/123.ts"));
    QVERIFY(live[0].streamUrl.endsWith(QLatin1String("/123.ts")));
    // Category "1" of the stream is looked up in the category list and replaced by its name.
    QCOMPARE(live[0].groupTitle, QStringLiteral("Ulusal"));
    QVERIFY(live[0].hasCatchup);

    const QList<Channel> movies = await(service.getVodStreams());
    QCOMPARE(movies.size(), 1);
    // The movie has no container_extension, so mp4 is used both for the address and for the field.
    QVERIFY(movies[0].streamUrl.endsWith(QLatin1String("/55.mp4")));
    QCOMPARE(movies[0].containerExtension, QStringLiteral("mp4"));
    QCOMPARE(movies[0].groupTitle, QStringLiteral("7")); // empty category list: the id

    const QList<Channel> series = await(service.getSeriesAsChannels());
    QCOMPARE(series.size(), 1);
    // A series cannot be played itself; the addresses belong to the episodes that getSeriesInfo()
    // returns.
    QCOMPARE(series[0].streamUrl, QString());
    QCOMPARE(series[0].groupTitle, QStringLiteral("Dizi"));
}

void TstXtreamService::failedCategoriesLeaveIds_data()
{
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("body");
    // Both error rows carry a usable category list. A client that ignored the status would show
    // "Ulusal" instead of the id and fail the test.
    QTest::newRow("500") << 500 << QByteArray(R"([{"category_id":"1","category_name":"Ulusal"}])");
    QTest::newRow("404") << 404 << QByteArray(R"([{"category_id":"1","category_name":"Ulusal"}])");
    QTest::newRow("invalid JSON") << 200 << QByteArray("[{");
    // Valid JSON of the wrong shape: the names are there, but not as a list of categories.
    QTest::newRow("object") << 200 << QByteArray(R"({"1":"Ulusal"})");
    QTest::newRow("empty list") << 200 << QByteArray("[]");
}

void TstXtreamService::failedCategoriesLeaveIds()
{
    QFETCH(int, status);
    QFETCH(QByteArray, body);
    FakeXtream x;
    serveCatalogue(x);
    // Replaces only the category answer; the stream list from serveCatalogue() stays intact.
    x.onAction(QStringLiteral("get_live_categories"), FakeResponse::json(body, status));
    XtreamService service(playlistOn(x.origin()));
    const QList<Channel> live = await(service.getLiveStreams());
    QCOMPARE(live.size(), 1);
    // Names are an extra: when they cannot be had, the streams are still delivered, with the
    // category id "1" as group title.
    QCOMPARE(live[0].groupTitle, QStringLiteral("1"));
}

void TstXtreamService::listFailures_data()
{
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QString>("error"); // empty: an empty catalogue
    // Valid JSON that is not a list counts as an empty catalogue and not as an error, whatever
    // type it has in these three rows.
    QTest::newRow("object body") << 200 << QByteArray(R"({"user_info":{"auth":1}})") << QString();
    QTest::newRow("null body") << 200 << QByteArray("null") << QString();
    QTest::newRow("string body") << 200 << QByteArray("\"none\"") << QString();
    // Text cut off in the middle must be an error. Treated as empty, it would look like a provider
    // without any movies.
    QTest::newRow("invalid JSON") << 200 << QByteArray("[{\"name\":") << xtream::invalidJsonMessage();
    // The error rows carry a valid empty list, so the message can only come from the status.
    QTest::newRow("401") << 401 << QByteArray("[]") << QStringLiteral("API hatası: 401");
    QTest::newRow("404") << 404 << QByteArray("[]") << QStringLiteral("API hatası: 404");
    QTest::newRow("503") << 503 << QByteArray("[]") << QStringLiteral("HTTP 503");
}

void TstXtreamService::listFailures()
{
    QFETCH(int, status);
    QFETCH(QByteArray, body);
    QFETCH(QString, error);
    FakeXtream x;
    serveCatalogue(x);
    // Only the movie list is changed. Its categories are answered normally, so the outcome belongs
    // to the list itself.
    x.onAction(QStringLiteral("get_vod_streams"), FakeResponse::json(body, status));
    XtreamService service(playlistOn(x.origin()));
    if (error.isEmpty())
        QVERIFY(await(service.getVodStreams()).isEmpty());
    else
        QCOMPARE(errorOf([&] { await(service.getVodStreams()); }), error);
    // Without a pool a failing list is asked for once, 503 included.
    QCOMPARE(x.actionCount(QStringLiteral("get_vod_streams")), 1);
}

void TstXtreamService::getAllFailsWithAnyCatalogue()
{
    FakeXtream x;
    serveCatalogue(x);
    // Five of the six answers are good, yet the whole call fails. A failed list is not dropped
    // from the result, whereas a failed category request only costs the names.
    x.onAction(QStringLiteral("get_series"), FakeResponse::withStatus(502));
    XtreamService service(playlistOn(x.origin()));
    QCOMPARE(errorOf([&] { await(service.getAll()); }), QStringLiteral("HTTP 502"));
}

void TstXtreamService::seriesInfo()
{
    FakeXtream x;
    // Two season keys, one of them not a number. The episode under "x" gives its numbers as text
    // and lacks a title and an extension, so it also shows the defaults.
    x.onAction(QStringLiteral("get_series_info"), FakeResponse::json(R"({"info":{"name":"Dizi"},"episodes":{
        "1":[{"id":"101","episode_num":1,"title":"Bir","container_extension":"mkv","info":{"plot":"P"}}],
        "x":[{"id":"201","episode_num":"2","season":"2"}]}})"));
    XtreamService service(playlistOn(x.origin()));
    const auto seasons = await(service.getSeriesInfo(9));
    QCOMPARE(x.actionRequests(QStringLiteral("get_series_info")).first().queryValue(QStringLiteral("series_id")),
             QStringLiteral("9"));
    // The key "x" falls back to season 1, so both keys land on one entry.
    QCOMPARE(seasons.keys(), QList<int>{1});
    const QList<SeriesEpisode> one = seasons.value(1);
    QCOMPARE(one.size(), 1);
    QCOMPARE(one[0].id, QStringLiteral("201")); // "x" is season 1 too and replaced the list of "1"
    // No title was sent, so one is made from the episode number: "2" gives "Episode 2".
    QCOMPARE(one[0].title, QStringLiteral("Episode 2"));
    // The episode's own season field wins over the key it is filed under, so an episode of season
    // 2 sits in the list for season 1.
    QCOMPARE(one[0].season, 2);
    // The address is built from the episode id, with mp4 for the missing extension.
    QCOMPARE(one[0].streamUrl, x.origin() + QStringLiteral("/series/ali/") + kPassword + QStringLiteral("/201.mp4"));
}

void TstXtreamService::vodInfo()
{
    FakeXtream x;
    x.onAction(QStringLiteral("get_vod_info"),
               FakeResponse::json(R"({"info":{"plot":"Film"},"movie_data":{"stream_id":5}})"));
    XtreamService service(playlistOn(x.origin()));
    const QJsonObject info = await(service.getVodInfo(5));
    QCOMPARE(info.value(QLatin1String("info")).toObject().value(QLatin1String("plot")).toString(),
             QStringLiteral("Film"));
    x.onAction(QStringLiteral("get_vod_info"), FakeResponse::json("[]"));
    // For a single movie, an array in place of the object is an error; a list request answered
    // with the wrong type gives an empty result instead.
    QVERIFY_THROWS_EXCEPTION(UserError, await(service.getVodInfo(5)));
}

namespace {
// Qt's message handler is a plain function that carries no context, so the list to fill is reached
// through this pointer. While it is null, messages are discarded.
QStringList *g_log = nullptr;
void captureLog(QtMsgType, const QMessageLogContext &, const QString &message)
{
    if (g_log)
        g_log->append(message);
}
} // namespace

void TstXtreamService::credentialsStayOutOfTheLog()
{
    QStringList log;
    // Set before the handler is installed, so the first message already finds its list.
    g_log = &log;
    QLoggingCategory::setFilterRules(QStringLiteral("zenvio.*=true"));
    const QtMessageHandler previous = qInstallMessageHandler(captureLog);

    FakeXtream x;
    serveCatalogue(x);
    // The failed category request is tolerated by getLiveStreams(), so one call sends the log both
    // good and failed requests.
    x.onAction(QStringLiteral("get_live_categories"), FakeResponse::withStatus(500));
    XtreamService good(playlistOn(x.origin()));
    await(good.getLiveStreams());
    // Nothing listens at this origin. Network errors often quote the address, so this failure
    // tests the message shown to the user as well as the log.
    XtreamService refused(playlistOn(test_support::closedOrigin()));
    const QString error = errorOf([&] { await(refused.getUserInfo()); });

    // Everything is put back before the checks, because a failing QVERIFY returns at once and
    // would leave the handler installed, pointing at a list that no longer exists.
    qInstallMessageHandler(previous);
    QLoggingCategory::setFilterRules(QString());
    g_log = nullptr;
    // Without this check an empty log would pass the loop below without proving anything.
    QVERIFY(!log.isEmpty()); // the requests were logged …
    for (const QString &line : std::as_const(log)) {
        // Searches for the part of the password without reserved characters, which is the same in
        // its raw and its percent-encoded form.
        QVERIFY2(!line.contains(QStringLiteral("s3cr3t")), qPrintable(line)); // … without the password
        QVERIFY2(!line.contains(QStringLiteral("username=ali")), qPrintable(line));
    }
    QVERIFY(!error.contains(QStringLiteral("s3cr3t")));
}

QTEST_GUILESS_MAIN(TstXtreamService)
#include "tst_xtream_service.moc"
