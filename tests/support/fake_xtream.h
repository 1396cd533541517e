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
    std::shared_ptr<FakeGate> gate;

    FakeResponse operator()(const FakeRequest &request) const;
};

// The origin of a port on 127.0.0.1 that refuses connections.
QString closedOrigin(Scheme scheme = Scheme::Http);

} // namespace test_support
