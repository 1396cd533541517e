#pragma once

#include "support/fake_http_server.h"

#include <QString>

namespace test_support {

inline const QString kXtreamApiPath = QStringLiteral("/player_api.php");

// The login answer of an Xtream server's player_api.php: auth 1 for the one account it knows,
// auth 0 for any other. `over` limits it to one scheme, so a test
// can tell a server from its scheme twin on the same port.
struct XtreamLogin
{
    QString username;
    QString password;
    enum class Over { Both, PlainOnly, TlsOnly } over = Over::Both;
    std::shared_ptr<FakeGate> gate = {};

    FakeResponse operator()(const FakeRequest &request) const;
};

// The origin of a port on 127.0.0.1 that refuses connections.
QString closedOrigin(Scheme scheme = Scheme::Http);

} // namespace test_support

namespace test_support {

// An Xtream server's player API on 127.0.0.1: one scripted answer per "action" query value
// (the empty action is the account check). Unscripted actions answer 404.
//
//   FakeXtream xtream;
//   xtream.onAction("get_live_streams", FakeResponse::json(R"([{"stream_id":1,"name":"A"}])"));
//   playlist.xtreamHost = xtream.origin();
//   QCOMPARE(xtream.actionCount("get_live_streams"), 1);
class FakeXtream : public FakeHttpServer
{
    Q_OBJECT

public:
    explicit FakeXtream(QObject *parent = nullptr);

    void onAction(const QString &action, FakeHandler handler);
    void onAction(const QString &action, FakeResponse response);
    [[nodiscard]] QList<FakeRequest> actionRequests(const QString &action) const;
    [[nodiscard]] int actionCount(const QString &action) const
    {
        return static_cast<int>(actionRequests(action).size());
    }

private:
    QHash<QString, FakeHandler> m_actions;
};

} // namespace test_support
