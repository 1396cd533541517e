// The notification record as the panel sends it and the inbox stores it; relative times.
#include "l10n/i18n.h"
#include "services/panel_notification.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QtTest>

using namespace Qt::StringLiterals;

namespace {

// Passed in as the current time, so relative texts and fallback dates do not depend on the
// machine's clock.
constexpr qint64 kNow = 1'741'168'800'000; // 2025-03-05T10:00:00Z

// Text that does not parse gives an empty object, which reads the same as a record without an id.
QJsonObject object(const QByteArray &json)
{
    return QJsonDocument::fromJson(json).object();
}

} // namespace

class TstPanelNotification : public QObject
{
    Q_OBJECT

private slots:
    // The language is process-wide and agoIsTranslated() switches it to English, so it is set
    // again before each test and each data row.
    void init() { I18n::setLang(u"tr"_s); }

    void readsFields_data();
    void readsFields();
    void idMustBeAUsableNumber_data();
    void idMustBeAUsableNumber();
    void writesTheTenKeysInOrderAndReadsThemBack();
    void ago_data();
    void ago();
    void agoIsTranslated();
};

// Each row holds the id plus the fields under test, so the remaining expectations show the
// defaults: a popup, no image, no link, unread.
void TstPanelNotification::readsFields_data()
{
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<bool>("popup");
    QTest::addColumn<QString>("image");
    QTest::addColumn<QString>("link");
    QTest::addColumn<bool>("onImage");
    QTest::addColumn<bool>("read");

    // A bare key and value without braces; the "image link" row joins it after a trailing comma
    // and adds the closing brace.
    const QByteArray img = R"("image_url":"https://x.tv/a.png")";
    QTest::newRow("banner") << QByteArray(R"({"id":1,"style":"banner"})") << false << ""
                            << "" << false << false;
    QTest::newRow("popup") << QByteArray(R"({"id":1,"style":"popup"})") << true << ""
                           << "" << false << false;
    QTest::newRow("no style") << QByteArray(R"({"id":1})") << true << ""
                              << "" << false << false;
    // The style is compared with case: only the exact text "banner" turns the popup off, and
    // anything else, or nothing, leaves it on.
    QTest::newRow("other style") << QByteArray(R"({"id":1,"style":"Banner"})") << true << ""
                                 << "" << false << false;
    QTest::newRow("ftp link") << QByteArray(R"({"id":1,"link_url":"ftp://x"})") << true << ""
                              << "" << false << false;
    QTest::newRow("link without scheme") << QByteArray(R"({"id":1,"link_url":"x.tv/p"})") << true << ""
                                         << "" << false << false;
    // The scheme is matched without regard to case, but the link is kept as it was written.
    QTest::newRow("link in capitals") << QByteArray(R"({"id":1,"link_url":"HTTPS://x.tv/p"})") << true << ""
                                      << "HTTPS://x.tv/p" << false << false;
    // Link mode "image" takes effect only when there is an image to carry the link; here the link
    // itself survives and linkOnImage is false.
    QTest::newRow("image link without image")
        << QByteArray(R"({"id":1,"link_url":"http://x.tv","link_mode":"image"})") << true << ""
        << "http://x.tv" << false << false;
    QTest::newRow("image link") << QByteArray(R"({"id":1,"link_url":"http://x.tv","link_mode":"image",)" + img + "}")
                                << true << "https://x.tv/a.png"
                                << "http://x.tv" << true << false;
    // A file address is not accepted as an image. Dropping it also turns linkOnImage off, though
    // the mode asks for it, while the http link stays.
    QTest::newRow("local image dropped")
        << QByteArray(R"({"id":1,"image_url":"file:///etc/passwd","link_url":"http://x.tv","link_mode":"image"})")
        << true << ""
        << "http://x.tv" << false << false;
    QTest::newRow("read true") << QByteArray(R"({"id":1,"read":true})") << true << ""
                               << "" << false << true;
    // Only a JSON true marks a record as read; the text "true" and the number 1 do not.
    QTest::newRow("read as text") << QByteArray(R"({"id":1,"read":"true"})") << true << ""
                                  << "" << false << false;
    QTest::newRow("read as one") << QByteArray(R"({"id":1,"read":1})") << true << ""
                                 << "" << false << false;
}

void TstPanelNotification::readsFields()
{
    QFETCH(QByteArray, json);
    QFETCH(bool, popup);
    QFETCH(QString, image);
    QFETCH(QString, link);
    QFETCH(bool, onImage);
    QFETCH(bool, read);
    const auto n = PanelNotification::fromJson(object(json), kNow);
    // Ends the row before the empty optional would be dereferenced.
    QVERIFY(n);
    QCOMPARE(n->isPopup, popup);
    QCOMPARE(n->imageUrl, image);
    QCOMPARE(n->linkUrl, link);
    QCOMPARE(n->hasLink(), !link.isEmpty());
    QCOMPARE(n->linkOnImage, onImage);
    QCOMPARE(n->read, read);
}

// An id must be a JSON number no larger than 2^53, up to which a double holds every whole number
// exactly. Fractions are cut, so 42.9 gives 42. A rejected id rejects the whole record.
void TstPanelNotification::idMustBeAUsableNumber_data()
{
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<bool>("valid");
    QTest::addColumn<qint64>("id");

    QTest::newRow("integer") << QByteArray(R"({"id":42})") << true << qint64(42);
    QTest::newRow("fraction cut") << QByteArray(R"({"id":42.9})") << true << qint64(42);
    QTest::newRow("2^53") << QByteArray(R"({"id":9007199254740992})") << true << qint64(9007199254740992);
    // This is the next value a double can hold above 2^53, so the row sits right at the limit.
    QTest::newRow("beyond 2^53") << QByteArray(R"({"id":9007199254740994})") << false << qint64(0);
    // Far outside qint64. Converting such a double is undefined in C++, so the range has to be
    // checked before the conversion, for negative values as well.
    QTest::newRow("1e300") << QByteArray(R"({"id":1e300})") << false << qint64(0);
    QTest::newRow("-1e300") << QByteArray(R"({"id":-1e300})") << false << qint64(0);
    QTest::newRow("text") << QByteArray(R"({"id":"42"})") << false << qint64(0);
    QTest::newRow("null") << QByteArray(R"({"id":null})") << false << qint64(0);
    QTest::newRow("missing") << QByteArray(R"({"title":"x"})") << false << qint64(0);
}

void TstPanelNotification::idMustBeAUsableNumber()
{
    QFETCH(QByteArray, json);
    QFETCH(bool, valid);
    QFETCH(qint64, id);
    const auto n = PanelNotification::fromJson(object(json), kNow);
    QCOMPARE(bool(n), valid);
    // The id column means nothing in rejected rows, where it is just 0.
    if (n)
        QCOMPARE(n->id, id);
}

// The input keys are shuffled on purpose to show that the output order does not come from them.
// QJsonObject sorts its keys by name, so writing one out directly would not give this order
// either. Comparing the exact bytes fixes the order, the escaping and the time format together.
void TstPanelNotification::writesTheTenKeysInOrderAndReadsThemBack()
{
    const auto n = PanelNotification::fromJson(
        object(R"({"link_mode":"image","link_label":"Bak","link_url":"https://x.tv/p","read":true,
                   "created":"2025-03-01T08:30:00+02:00","style":"banner","image_url":"https://x.tv/i.png",
                   "body":"Satır\n\"iki\"","title":7,"id":5})"),
        kNow);
    QVERIFY(n);
    QCOMPARE(n->title, u"7"_s); // a number written as text
    // 08:30 at +02:00 is 06:30 in UTC, and UTC is also what gets written, with milliseconds and a
    // Z.
    QCOMPARE(n->created, QDateTime(QDate(2025, 3, 1), QTime(6, 30), Qt::UTC));
    const QByteArray json = n->toJson();
    QCOMPARE(json, QByteArray(R"({"id":5,"title":"7","body":"Satır\n\"iki\"","image_url":"https://x.tv/i.png",)"
                              R"("style":"banner","created":"2025-03-01T06:30:00.000Z","read":true,)"
                              R"("link_url":"https://x.tv/p","link_label":"Bak","link_mode":"image"})"));
    // Reading the output back must give an equal record, so anything normalised on the first
    // reading, such as the title 7 turned into "7", has to stay stable on the second.
    QCOMPARE(PanelNotification::fromJson(object(json), kNow), n);

    // Missing texts are empty; a missing or unreadable time is the moment of reading.
    const auto bare = PanelNotification::fromJson(object(R"({"id":1,"title":null,"created":"gestern"})"), kNow);
    QVERIFY(bare);
    QCOMPARE(bare->title, QString());
    QCOMPARE(bare->created.toMSecsSinceEpoch(), kNow);
    // A record without a link mode is written with "button", so the key is present even when the
    // input lacked it.
    QVERIFY(bare->toJson().contains(R"("link_mode":"button")"));
}

// Units are cut, never rounded up, and the rows sit on the edges: 3599 s is still 59 minutes,
// 86399 s is 23 hours and 604799 s is 6 days. Eight days back from 5 March is shown as a date, 25
// February.
void TstPanelNotification::ago_data()
{
    QTest::addColumn<qint64>("secondsAgo");
    QTest::addColumn<QString>("text");

    // A negative age puts the time an hour ahead of now, as a clock difference could; it reads as
    // "just now" instead of a negative count.
    QTest::newRow("future") << qint64(-3600) << u"az önce"_s;
    QTest::newRow("now") << qint64(0) << u"az önce"_s;
    QTest::newRow("59 s") << qint64(59) << u"az önce"_s;
    QTest::newRow("1 min") << qint64(60) << u"1 dk önce"_s;
    QTest::newRow("59 min") << qint64(59 * 60 + 59) << u"59 dk önce"_s;
    QTest::newRow("1 h") << qint64(3600) << u"1 sa önce"_s;
    QTest::newRow("23 h") << qint64(24 * 3600 - 1) << u"23 sa önce"_s;
    QTest::newRow("25 h") << qint64(25 * 3600) << u"1 gün önce"_s;
    QTest::newRow("6 days") << qint64(7 * 86400 - 1) << u"6 gün önce"_s;
    QTest::newRow("8 days") << qint64(8 * 86400) << u"25.02.2025"_s;
}

void TstPanelNotification::ago()
{
    QFETCH(qint64, secondsAgo);
    QFETCH(QString, text);
    // The rows count seconds while ago() takes milliseconds, hence the factor of 1000.
    QCOMPARE(notification_text::ago(kNow - secondsAgo * 1000, kNow), text);
}

// 5 * 60'000 ms is five minutes. The texts follow the language set at the moment of the call.
void TstPanelNotification::agoIsTranslated()
{
    I18n::setLang(u"en"_s);
    QCOMPARE(notification_text::ago(kNow - 5 * 60'000, kNow), u"5 min ago"_s);
    QCOMPARE(notification_text::ago(kNow, kNow), u"just now"_s);
}

QTEST_GUILESS_MAIN(TstPanelNotification)
#include "tst_panel_notification.moc"
