// Cast and crew information from the panel's person.php.
#include "services/panel_service.h"
#include "support/await.h"
#include "support/fake_panel.h"
#include "support/slowdown.h"
#include "support/temp_store.h"

#include <QElapsedTimer>
#include <QNetworkAccessManager>
#include <QtTest>

using test_support::await;
using test_support::FakePanel;
using test_support::FakeResponse;
using test_support::TempStore;
using test_support::TestTls;

namespace {
const QString kPerson = QStringLiteral("person.php");
} // namespace

// Most tests here go through fetchPerson and a fake panel, so the request, the HTTP status and the
// parsing are checked together. wrongTypesAndUnsafePhotos instead calls the static parsePerson,
// which tests the field rules without any network.
class TstPanelPerson : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void foundPersonIsRead();
    void answersThatGiveNone_data();
    void answersThatGiveNone();
    void wrongTypesAndUnsafePhotos_data();
    void wrongTypesAndUnsafePhotos();
    void stalledPanelGivesNoneAfterTheLimit();

private:
    // The service is given pointers to the store's database and to m_nam, so it is declared after
    // both: members are destroyed in reverse order and the service goes first. m_nam is the one
    // object that lives across tests.
    std::unique_ptr<TempStore> m_store;
    std::unique_ptr<FakePanel> m_panel;
    QNetworkAccessManager m_nam;
    std::unique_ptr<PanelService> m_service;
};

// Qt Test runs this before every test function and every data row, so no row sees another's
// requests or stored values. The store and the panel must exist first because the options take
// their database and base URL.
void TstPanelPerson::init()
{
    m_store = std::make_unique<TempStore>();
    m_panel = std::make_unique<FakePanel>();
    // Time-outs at 1/20: the 10 s limit becomes half a second.
    m_service = std::make_unique<PanelService>(PanelService::Options{
        m_panel->baseUrl(), &m_store->db(), &m_nam, TestTls::clientConfiguration(), test_support::kSlowdown / 20.0});
}

// The service goes first, while the database and the panel it was built on still exist.
void TstPanelPerson::cleanup()
{
    m_service.reset();
    m_panel.reset();
    m_store.reset();
}

// Follows one complete answer through every field, then checks the query that asked for it. Four
// credit entries are sent and three come back: the bare string "junk" is dropped, while an object
// with only a title is kept.
void TstPanelPerson::foundPersonIsRead()
{
    m_panel->onApi(kPerson, FakeResponse::json(R"({"found":true,"name":"Nuri Bilge Ceylan",
        "photo":"https://img.test/p/nbc.jpg","bio":"<b>Yönetmen</b> ve fotoğrafçı.","birthday":"1959-01-26",
        "place":"İstanbul","credits":[{"type":"movie","title":"Kış Uykusu","original":"Winter Sleep","year":2014},
        {"type":"tv","title":"Dizi","original":"Series","year":"2009"},"junk",{"title":"Bare"}]})"));
    const auto info = await(m_service->fetchPerson(QStringLiteral("Nuri Bilge Ceylan"), true));
    // QVERIFY leaves the function on failure, so the lines below never dereference an empty
    // optional.
    QVERIFY(info);
    QCOMPARE(info->name, QStringLiteral("Nuri Bilge Ceylan"));
    QCOMPARE(info->photo, QStringLiteral("https://img.test/p/nbc.jpg"));
    // Plain text: markup stays as written, the screen never renders it.
    QCOMPARE(info->bio, QStringLiteral("<b>Yönetmen</b> ve fotoğrafçı."));
    QCOMPARE(info->birthday, QStringLiteral("1959-01-26"));
    QCOMPARE(info->place, QStringLiteral("İstanbul"));
    // The year may be a number or text: "2009" becomes 2009. A missing type counts as a film, a
    // missing original title is empty and a missing year is 0.
    const QList<PersonCredit> expected{{false, QStringLiteral("Kış Uykusu"), QStringLiteral("Winter Sleep"), 2014},
                                       {true, QStringLiteral("Dizi"), QStringLiteral("Series"), 2009},
                                       {false, QStringLiteral("Bare"), QString(), 0}};
    QCOMPARE(info->credits, expected);

    const auto requests = m_panel->apiRequests(kPerson);
    QCOMPARE(requests.size(), 1);
    QCOMPARE(requests.first().queryValue(QStringLiteral("name")), QStringLiteral("Nuri Bilge Ceylan"));
    QCOMPARE(requests.first().queryValue(QStringLiteral("role")), QStringLiteral("director"));
    // Only the query matters here, so the result is ignored. An unescaped ampersand would end the
    // name early, at "A ". The flag picks the role: true sent director above, false sends cast.
    await(m_service->fetchPerson(QStringLiteral("A & B"), false));
    QCOMPARE(m_panel->apiRequests(kPerson).last().queryValue(QStringLiteral("name")), QStringLiteral("A & B"));
    QCOMPARE(m_panel->apiRequests(kPerson).last().queryValue(QStringLiteral("role")), QStringLiteral("cast"));
}

// Only the JSON boolean true under "found", in an object sent with a success status, counts as a
// person. The text "true" and the number 1 are refused.
void TstPanelPerson::answersThatGiveNone_data()
{
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("body");
    QTest::newRow("not found") << 200 << QByteArray(R"({"found":false,"name":"X"})");
    QTest::newRow("true as text") << 200 << QByteArray(R"({"found":"true","name":"X"})");
    QTest::newRow("one as number") << 200 << QByteArray(R"({"found":1,"name":"X"})");
    QTest::newRow("no found key") << 200 << QByteArray(R"({"name":"X"})");
    QTest::newRow("list body") << 200 << QByteArray(R"([{"found":true}])");
    QTest::newRow("html body") << 200 << QByteArray("<html>oops</html>");
    // This body would be accepted with status 200, so the row shows that the status alone is
    // enough to reject an answer.
    QTest::newRow("server error") << 500 << QByteArray(R"({"found":true,"name":"X"})");
}

void TstPanelPerson::answersThatGiveNone()
{
    QFETCH(int, status);
    QFETCH(QByteArray, body);
    m_panel->onApi(kPerson, FakeResponse::json(body, status));
    QVERIFY(!await(m_service->fetchPerson(QStringLiteral("X"), false)));
}

// The credits column is the expected number of entries, not their content.
void TstPanelPerson::wrongTypesAndUnsafePhotos_data()
{
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("photo");
    QTest::addColumn<QString>("birthday");
    QTest::addColumn<int>("credits");
    QTest::newRow("only found") << QByteArray(R"({"found":true})") << QString() << QString() << QString() << 0;
    // Objects and lists do not turn into text, so name and photo end up empty, but the number 1974
    // becomes "1974". Credits that are not a list count as none.
    QTest::newRow("numbers and objects")
        << QByteArray(R"({"found":true,"name":{"x":1},"photo":["https://a.test/p.jpg"],"birthday":1974,
            "credits":{"title":"not a list"}})")
        << QString() << QString() << QStringLiteral("1974") << 0;
    // A photo with a scheme other than http or https is emptied, while the rest of the person is
    // kept.
    QTest::newRow("local file photo") << QByteArray(R"({"found":true,"name":"A","photo":"file:///etc/passwd"})")
                                      << QStringLiteral("A") << QString() << QString() << 0;
    QTest::newRow("script photo") << QByteArray("{\"found\":true,\"name\":\"A\",\"photo\":\"javascript:alert(1)\"}")
                                  << QStringLiteral("A") << QString() << QString() << 0;
    // Surrounding spaces are cut from both fields, and the photo must still be recognised as http
    // with a space in front of it.
    QTest::newRow("http photo") << QByteArray(R"({"found":true,"name":" A ","photo":" http://a.test/p.png "})")
                                << QStringLiteral("A") << QStringLiteral("http://a.test/p.png") << QString() << 0;
    // A bad year never drops the credit: text without a number, a value far beyond int, null and a
    // missing year all give 0, so four entries remain. The numeric type 5 is not taken for a
    // series.
    QTest::newRow("credit years")
        << QByteArray(R"({"found":true,"credits":[{"year":"soon"},{"year":1e300},{"year":null},{"type":5}]})")
        << QString() << QString() << QString() << 4;
}

void TstPanelPerson::wrongTypesAndUnsafePhotos()
{
    QFETCH(QByteArray, body);
    QFETCH(QString, name);
    QFETCH(QString, photo);
    QFETCH(QString, birthday);
    QFETCH(int, credits);
    const auto info = PanelService::parsePerson(QJsonDocument::fromJson(body));
    QVERIFY(info);
    QCOMPARE(info->name, name);
    QCOMPARE(info->photo, photo);
    QCOMPARE(info->birthday, birthday);
    QCOMPARE(info->credits.size(), credits);
    // One check fits every row because none of them holds a usable year or a series. With no
    // credits the loop does not run.
    for (const PersonCredit &c : info->credits) {
        QCOMPARE(c.year, 0);
        QVERIFY(!c.isTv);
    }
}

// The panel accepts the request but never completes an answer, so only the service's own limit can
// end the wait. The 20 s given to await is just a backstop, far above that limit.
void TstPanelPerson::stalledPanelGivesNoneAfterTheLimit()
{
    m_panel->onApi(kPerson, FakeResponse::stalled());
    // Started before the request, so the measured time covers the whole limit. The lower bound of
    // 450 ms leaves 50 ms of slack for a timer that fires slightly early.
    QElapsedTimer timer;
    timer.start();
    QVERIFY(!await(m_service->fetchPerson(QStringLiteral("X"), false), std::chrono::seconds(20)));
    // The scaled limit is 500 ms; the answer must not come before it.
    QVERIFY(timer.elapsed() >= 450);
}

QTEST_MAIN(TstPanelPerson)
#include "tst_panel_person.moc"
