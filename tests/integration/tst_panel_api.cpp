// The panel's HTTP conventions: endpoint paths, POST and GET shapes, whole-exchange time-outs,
// body decoding and the errors of calls whose answer the caller needs.
#include "models/panel_models.h"
#include "services/panel_api.h"
#include "support/await.h"
#include "support/fake_panel.h"
#include "support/pending.h"
#include "support/slowdown.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QtTest>

using namespace std::chrono_literals;
using test_support::await;
using test_support::FakePanel;
using test_support::FakeRequest;
using test_support::FakeResponse;
using test_support::TestTls;

// Each test starts its own FakePanel, scripts the answer of one endpoint, sends a call through a
// PanelApi and awaits it. A call ends in an optional: a set one carries status and body, even for
// an error status, and an empty one means that no usable exchange took place. The tests look at
// both ends, the value handed to the caller and the request the fake recorded.
class TstPanelApi : public QObject
{
    Q_OBJECT

private slots:
    void postSendsJsonWithOneContentType();
    void getCarriesQueryArguments();
    void timeOutCoversTheWholeExchange();
    void decodesBodies_data();
    void decodesBodies();
    void requireMapsFailures_data();
    void requireMapsFailures();
    void untrustedCertificateIsNoAnswer();
    void callsEndWhenTheirOwnerOrManagerGoes();

private:
    // The scale multiplies the time-out given to each call, so 8 s at 0.5 would be 4 s. The
    // TestTls configuration is what makes the fake's certificate acceptable; a test that needs
    // other settings builds its PanelApi itself.
    PanelApi api(const FakePanel &panel, double scale = 1.0)
    {
        return PanelApi({panel.baseUrl(), &m_nam, TestTls::clientConfiguration(), scale});
    }

    // Lent to the clients by pointer. The test about owners and managers makes its own instead,
    // because it has to destroy it.
    QNetworkAccessManager m_nam;
};

void TstPanelApi::postSendsJsonWithOneContentType()
{
    FakePanel panel;
    panel.onApi(QStringLiteral("heartbeat.php"), FakeResponse::json(R"({"ok":true})"));
    PanelApi client = api(panel);
    QCOMPARE(client.panelUrl(), panel.baseUrl() + QStringLiteral("/zenviopanel"));
    // One text and one number, so the comparison below also shows that value types survive: 3 has
    // to arrive as a number.
    const QJsonObject body{{QStringLiteral("device_id"), QStringLiteral("abc")}, {QStringLiteral("n"), 3}};
    const auto answer = await(client.post(QStringLiteral("heartbeat.php"), body, 8s));
    QVERIFY(answer);
    QCOMPARE(answer->status, 200);

    const auto requests = panel.apiRequests(QStringLiteral("heartbeat.php"));
    QCOMPARE(requests.size(), 1);
    const FakeRequest &r = requests.first();
    QVERIFY(r.secure);
    QCOMPARE(r.method, QByteArray("POST"));
    // The whole value is compared, so an added charset parameter would fail here.
    QCOMPARE(r.header("content-type"), QByteArray("application/json"));
    // Compared as parsed objects, so key order and white space in the sent text play no part.
    QCOMPARE(QJsonDocument::fromJson(r.body).object(), body);
    QVERIFY(r.query.isEmpty());
}

void TstPanelApi::getCarriesQueryArguments()
{
    FakePanel panel;
    panel.onApi(QStringLiteral("person.php"), FakeResponse::json("{}"));
    // Reserved characters must survive: a PHP server reads "+" as a blank.
    const QString name = QStringLiteral("Ayşe & Co + \"x\"=y?");
    await(api(panel).get(QStringLiteral("person.php"),
                         {{QStringLiteral("name"), name}, {QStringLiteral("lang"), QStringLiteral("tr")}}, 10s));
    const auto requests = panel.apiRequests(QStringLiteral("person.php"));
    QCOMPARE(requests.size(), 1);
    QCOMPARE(requests.first().method, QByteArray("GET"));
    // An unescaped "&" in the name would split it into a further argument, which this count
    // catches before the values are compared.
    QCOMPARE(requests.first().query.size(), 2);
    QCOMPARE(requests.first().queryValue(QStringLiteral("name")), name);
    QCOMPARE(requests.first().queryValue(QStringLiteral("lang")), QStringLiteral("tr"));
}

void TstPanelApi::timeOutCoversTheWholeExchange()
{
    // A body that keeps trickling never trips an inactivity time-out; the whole-exchange one
    // must still end the call. 8 s scaled by 1/40 is 200 ms; the body would take 3 s.
    FakePanel panel;
    // 300 blanks and "{}" are 302 bytes, one every 10 ms. Leading blanks are legal JSON, so a
    // client that waited to the end would get a good answer and fail the test.
    panel.onApi(QStringLiteral("domain.php"), FakeResponse::json(QByteArray(300, ' ') + "{}").trickle(1, 10ms));
    // The limit has to stay below the 3 s the body takes: at 200 ms times kSlowdown, that holds
    // for a kSlowdown under 15.
    const auto answer = await(api(panel, test_support::kSlowdown / 40.0).get(QStringLiteral("domain.php"), {}, 8s));
    QVERIFY(!answer);
    // The request did arrive, so the empty answer comes from the time-out and not from a failed
    // connection; nor was the call repeated.
    QCOMPARE(panel.apiCount(QStringLiteral("domain.php")), 1);
}

void TstPanelApi::decodesBodies_data()
{
    QTest::addColumn<QByteArray>("contentType");
    QTest::addColumn<QByteArray>("body");
    const QString turkish = QStringLiteral("Güncelleme İçin Şimdi");
    QTest::newRow("no charset is UTF-8") << QByteArray("application/json") << turkish.toUtf8();
    QTest::newRow("named UTF-8") << QByteArray("application/json; charset=UTF-8") << turkish.toUtf8();
    // The charset value is quoted, which the client has to cope with. The text is shorter here
    // because İ and Ş do not exist in Latin-1, while ü does, as a single byte that is not valid
    // UTF-8.
    QTest::newRow("named Latin-1") << QByteArray("application/json; charset=\"iso-8859-1\"")
                                   << QStringLiteral("Güncelleme").toLatin1();
}

void TstPanelApi::decodesBodies()
{
    QFETCH(QByteArray, contentType);
    QFETCH(QByteArray, body);
    const QString expected =
        contentType.contains("8859") ? QStringLiteral("Güncelleme") : QStringLiteral("Güncelleme İçin Şimdi");
    FakePanel panel;
    // The raw bytes are spliced between the quotes without escaping, which works only as long as
    // the texts hold no quote or backslash.
    panel.onApi(QStringLiteral("heartbeat.php"),
                FakeResponse::text("{\"announcement\":\"" + body + "\"}", contentType));
    const auto answer = await(api(panel).post(QStringLiteral("heartbeat.php"), {}, 8s));
    QVERIFY(answer);
    QCOMPARE(answer->json().object().value(QStringLiteral("announcement")).toString(), expected);
}

void TstPanelApi::requireMapsFailures_data()
{
    QTest::addColumn<FakeResponse>("response");
    QTest::addColumn<QString>("error"); // empty: success
    QTest::newRow("200") << FakeResponse::json(R"({"a":1})") << QString();
    QTest::newRow("503") << FakeResponse::withStatus(503) << QStringLiteral("Panel 503");
    // The body is valid JSON here, so the row shows that the status alone makes the call a
    // failure.
    QTest::newRow("404") << FakeResponse::json("{}", 404) << QStringLiteral("Panel 404");
    QTest::newRow("no answer") << FakeResponse::dropped() << QStringLiteral("No response from panel");
}

void TstPanelApi::requireMapsFailures()
{
    QFETCH(FakeResponse, response);
    QFETCH(QString, error);
    FakePanel panel;
    panel.onApi(QStringLiteral("tv_code.php"), response);
    const auto answer = await(api(panel).post(QStringLiteral("tv_code.php"), {}, 8s));
    // Both outcomes are checked: on a failure row a normal return trips the QVERIFY2, and on the
    // success row a UserError has its message compared with the empty expectation.
    try {
        const QJsonDocument doc = PanelApi::require(answer);
        QVERIFY2(error.isEmpty(), "require() should have failed");
        QCOMPARE(doc.object().value(QStringLiteral("a")).toInt(), 1);
    } catch (const UserError &e) {
        QCOMPARE(e.message(), error);
    }
}

void TstPanelApi::untrustedCertificateIsNoAnswer()
{
    // TLS checks stay on: without the test CA the panel's certificate is refused.
    FakePanel panel;
    panel.onApi(QStringLiteral("ad.php"), FakeResponse::json("{}"));
    PanelApi strict({panel.baseUrl(), &m_nam, QSslConfiguration::defaultConfiguration(), 1.0});
    QVERIFY(!await(strict.get(QStringLiteral("ad.php"), {}, 2s)));
    // The handshake fails before any HTTP is sent, so the fake has no request to record.
    QCOMPARE(panel.apiCount(QStringLiteral("ad.php")), 0);
}

void TstPanelApi::callsEndWhenTheirOwnerOrManagerGoes()
{
    // Calls the panel never answers, with a time-out far beyond the test: only their owner or
    // their manager going away can end them.
    FakePanel panel;
    const QString file = QStringLiteral("heartbeat.php");
    panel.onApi(file, FakeResponse::stalled());
    auto network = std::make_unique<QNetworkAccessManager>();
    auto owner = std::make_unique<QObject>();
    // The last option is the owner whose destruction ends the client's calls; the second client
    // leaves it out and depends on the manager alone.
    PanelApi owned({panel.baseUrl(), network.get(), TestTls::clientConfiguration(), 1.0, owner.get()});
    PanelApi unowned({panel.baseUrl(), network.get(), TestTls::clientConfiguration(), 1.0});
    test_support::Pending<std::optional<HttpAnswer>> mine(owned.post(file, {}, 600s));
    test_support::Pending<std::optional<HttpAnswer>> other(unowned.post(file, {}, 600s));
    // Both requests must be on the wire first, or the test would only show what becomes of calls
    // that never started.
    QTRY_COMPARE_WITH_TIMEOUT(panel.apiCount(file), 2, 20000);
    QVERIFY(!mine.done());
    QVERIFY(!other.done());

    // The owner goes: its call ends inside its destruction, with no answer; the other runs on.
    owner.reset();
    // A plain check without waiting: no turn of the event loop may be needed between the owner's
    // end and the call's end.
    QVERIFY(mine.done());
    QVERIFY(!mine.result());
    QVERIFY(!other.done());
    // Closing the socket does take the event loop, hence the wait. Of two connections the unowned
    // call's is left.
    QTRY_COMPARE_WITH_TIMEOUT(panel.openConnections(), 1, 20000);

    // The manager goes: a call under way on it ends as well instead of waiting forever.
    network.reset();
    QVERIFY(other.done());
    QVERIFY(!other.result());
    QTRY_COMPARE_WITH_TIMEOUT(panel.openConnections(), 0, 20000);
}

QTEST_GUILESS_MAIN(TstPanelApi)
#include "tst_panel_api.moc"
