// The ad record as the panel sends it: limits and defaults, placement, the image file name and
// what makes a whole list unusable.
#include "models/launch_ad.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QtTest>

namespace {

// Text that is not a JSON object gives an empty one, so a mistyped row would look like a record
// without fields.
QJsonObject object(const QByteArray &json)
{
    return QJsonDocument::fromJson(json).object();
}

// QJsonDocument reads only an object or an array at the top level. The brackets let a bare value
// through as well: "null" becomes "[null]", and its first element is the null value.
QJsonValue value(const QByteArray &json)
{
    return QJsonDocument::fromJson("[" + json + "]").array().first();
}

} // namespace

// Qt Test pairs each method with the _data() method of the same name and runs it once per row;
// storeRoundTrip() has none and runs once.
class TstLaunchAd : public QObject
{
    Q_OBJECT

private slots:
    void limits_data();
    void limits();
    void placement_data();
    void placement();
    void extension_data();
    void extension();
    void lists_data();
    void lists();
    void storeRoundTrip();
};

// Apart from the last row, each record sets at most one field, so the other columns show that
// their defaults of 8, 3 and 1 are left alone. The limits are 3 to 30 for duration, 0 to 30 for
// skip_after and 1 to 10 for weight.
void TstLaunchAd::limits_data()
{
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<int>("duration");
    QTest::addColumn<int>("skipAfter");
    QTest::addColumn<int>("weight");

    QTest::newRow("all missing: defaults") << QByteArray(R"({"id":1})") << 8 << 3 << 1;
    QTest::newRow("duration 1 -> 3") << QByteArray(R"({"id":1,"duration":1})") << 3 << 3 << 1;
    QTest::newRow("duration 99 -> 30") << QByteArray(R"({"id":1,"duration":99})") << 30 << 3 << 1;
    // The fraction is cut off, not rounded: 7.9 gives 7.
    QTest::newRow("duration 7.9 truncated") << QByteArray(R"({"id":1,"duration":7.9})") << 7 << 3 << 1;
    // Numbers sent as text are not converted. The result is the default 8, not 12.
    QTest::newRow("duration as text: default") << QByteArray(R"({"id":1,"duration":"12"})") << 8 << 3 << 1;
    QTest::newRow("skip_after -5 -> 0") << QByteArray(R"({"id":1,"skip_after":-5})") << 8 << 0 << 1;
    QTest::newRow("skip_after 45 -> 30") << QByteArray(R"({"id":1,"skip_after":45})") << 8 << 30 << 1;
    QTest::newRow("skip_after -0.5 -> 0") << QByteArray(R"({"id":1,"skip_after":-0.5})") << 8 << 0 << 1;
    QTest::newRow("weight 0 -> 1") << QByteArray(R"({"id":1,"weight":0})") << 8 << 3 << 1;
    QTest::newRow("weight 50 -> 10") << QByteArray(R"({"id":1,"weight":50})") << 8 << 3 << 10;
    QTest::newRow("weight 3.99 -> 3") << QByteArray(R"({"id":1,"weight":3.99})") << 8 << 3 << 3;
    // Neither number fits an int, and converting such a double is undefined in C++, so the limits
    // have to be applied before the conversion.
    QTest::newRow("huge numbers clamp") << QByteArray(R"({"id":1,"duration":1e300,"weight":-1e300})") << 30 << 3 << 1;
}

void TstLaunchAd::limits()
{
    QFETCH(QByteArray, json);
    QFETCH(int, duration);
    QFETCH(int, skipAfter);
    QFETCH(int, weight);
    const std::optional<LaunchAd> ad = LaunchAd::fromJson(object(json));
    // Ends the run here if no record was made; the lines below dereference it.
    QVERIFY(ad);
    QCOMPARE(ad->duration, duration);
    QCOMPARE(ad->skipAfter, skipAfter);
    QCOMPARE(ad->weight, weight);
}

// Only the exact text "banner" gives a banner. Anything else falls back to "launch" and does not
// reject the record.
void TstLaunchAd::placement_data()
{
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<QString>("placement");
    QTest::newRow("banner") << QByteArray(R"({"id":1,"placement":"banner"})") << "banner";
    QTest::newRow("other case is launch") << QByteArray(R"({"id":1,"placement":"Banner"})") << "launch";
    QTest::newRow("missing is launch") << QByteArray(R"({"id":1})") << "launch";
    QTest::newRow("not text is launch") << QByteArray(R"({"id":1,"placement":7})") << "launch";
}

void TstLaunchAd::placement()
{
    QFETCH(QByteArray, json);
    QFETCH(QString, placement);
    // The result is dereferenced directly, so each row has to carry an id.
    QCOMPARE(LaunchAd::fromJson(object(json))->placement, placement);
}

void TstLaunchAd::extension_data()
{
    QTest::addColumn<QString>("url");
    QTest::addColumn<QString>("extension");
    // The query is cut off first, then the ending is taken as written, so a cached file may be
    // named .JPG.
    QTest::newRow("keeps its case, query ignored") << "https://cdn.example.com/a/b.JPG?x=1"
                                                   << "JPG";
    QTest::newRow("jpeg") << "https://cdn.example.com/b.jpeg"
                          << "jpeg";
    QTest::newRow("webp") << "http://x.tv/banner.webp"
                          << "webp";
    // The .png inside the query must not win over the real ending.
    QTest::newRow("gif before a query") << "http://x.tv/a.gif?v=2.png"
                                        << "gif";
    // Only known image endings are kept; others become the neutral "img".
    QTest::newRow("svg is img") << "https://x.tv/logo.svg"
                                << "img";
    QTest::newRow("png not at the end") << "https://x.tv/a.png.php"
                                        << "img";
    QTest::newRow("no extension") << "https://x.tv/render?id=5"
                                  << "img";
    // Only a question mark ends the path. Here the ending reads "png#top", which is not a known
    // one.
    QTest::newRow("fragment is not a query") << "https://x.tv/a.png#top"
                                             << "img";
    QTest::newRow("empty") << ""
                           << "img";
}

void TstLaunchAd::extension()
{
    QFETCH(QString, url);
    QFETCH(QString, extension);
    QCOMPARE(LaunchAd::imageExtension(url), extension);
    LaunchAd ad;
    ad.id = 42;
    ad.imageUrl = url;
    // The name consists of the id and the ending alone, so nothing else from the address gets into
    // it.
    QCOMPARE(ad.fileName(), QStringLiteral("ad_42.") + extension);
}

void TstLaunchAd::lists_data()
{
    QTest::addColumn<QByteArray>("ads");
    QTest::addColumn<bool>("usable");
    QTest::addColumn<QList<qint64>>("ids");

    // The panel's order is kept, not sorted by id, and an id with a fraction is cut: 1.7 becomes
    // 1.
    QTest::newRow("list in order") << QByteArray(R"([{"id":3},{"id":1.7},{"id":2}])") << true << QList<qint64>{3, 1, 2};
    QTest::newRow("non-objects skipped") << QByteArray(R"([5,{"id":4},"x",null])") << true << QList<qint64>{4};
    // Something other than a list counts as a usable answer with no ads, which is different from
    // an unusable one.
    QTest::newRow("not a list: empty") << QByteArray(R"({"id":4})") << true << QList<qint64>{};
    QTest::newRow("null: empty") << QByteArray("null") << true << QList<qint64>{};
    // An object without a proper id spoils the whole list, even the valid ad 4 before it, whereas
    // elements that are no objects are just skipped.
    QTest::newRow("an id missing: unusable")
        << QByteArray(R"([{"id":4},{"image_url":"http://x/a.png"}])") << false << QList<qint64>{};
    QTest::newRow("an id as text: unusable") << QByteArray(R"([{"id":"4"}])") << false << QList<qint64>{};
}

void TstLaunchAd::lists()
{
    QFETCH(QByteArray, ads);
    QFETCH(bool, usable);
    QFETCH(QList<qint64>, ids);
    const std::optional<QList<LaunchAd>> list = LaunchAd::listFromAnswer(value(ads));
    QCOMPARE(list.has_value(), usable);
    // An unusable answer has no list to walk through, so its ids column is not compared.
    if (!list)
        return;
    QList<qint64> got;
    for (const LaunchAd &ad : *list)
        got.append(ad.id);
    QCOMPARE(got, ids);
}

void TstLaunchAd::storeRoundTrip()
{
    // A panel never names our files; only the cache does.
    const auto fromPanel = LaunchAd::listFromAnswer(
        value(R"([{"id":9,"image_url":"https://x/a.png","click_url":"https://shop","duration":12,"skip_after":0,)"
              R"("weight":4,"placement":"banner","local_path":"/etc/passwd"}])"));
    QVERIFY(fromPanel);
    QVERIFY(!fromPanel->first().localPath);

    LaunchAd ad = fromPanel->first();
    // Set by hand, as the cache would do it, so that the round trip has a path to keep.
    ad.localPath = QStringLiteral("/data/ad_9.png");
    const QList<LaunchAd> back = LaunchAd::listFromStore(LaunchAd::listToStore({ad}));
    QCOMPARE(back, QList<LaunchAd>{ad});

    // A text cut off in the middle gives an empty list; the ad before the break is not rescued.
    QCOMPARE(LaunchAd::listFromStore(QStringLiteral("[{\"id\":1},")), QList<LaunchAd>{});
    QCOMPARE(LaunchAd::listFromStore(QStringLiteral("{}")), QList<LaunchAd>{});
}

QTEST_GUILESS_MAIN(TstLaunchAd)

#include "tst_launch_ad.moc"
