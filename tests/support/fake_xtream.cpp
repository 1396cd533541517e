#include "support/fake_xtream.h"

#include <QTcpServer>

namespace test_support {

FakeResponse XtreamLogin::operator()(const FakeRequest &request) const
{
    const bool schemeOk = over == Over::Both || (over == Over::TlsOnly) == request.secure;
    const bool ok = schemeOk && request.queryValue(QStringLiteral("username")) == username
                    && request.queryValue(QStringLiteral("password")) == password;
    FakeResponse r = FakeResponse::json(ok ? R"({"user_info":{"auth":1,"status":"Active"},"server_info":{}})"
                                           : R"({"user_info":{"auth":0}})");
    if (gate)
        r.until(gate);
    return r;
}

QString closedOrigin(Scheme scheme)
{
    // A port that was just free and is closed again; nothing listens there.
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    const quint16 port = probe.serverPort();
    probe.close();
    return (scheme == Scheme::Https ? QStringLiteral("https://127.0.0.1:") : QStringLiteral("http://127.0.0.1:"))
        + QString::number(port);
}

} // namespace test_support
