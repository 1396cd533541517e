/*
 * Answers player API requests with scripted replies, chosen by the "action" query value rather
 * than by path. FakeXtream installs one route in its constructor and looks the action up per
 * request, so scripts can be added or replaced while the server runs. XtreamLogin can serve as
 * such a handler.
 */
#include "support/fake_xtream.h"

#include <QTcpServer>

namespace test_support {

FakeResponse XtreamLogin::operator()(const FakeRequest &request) const
{
    // With TlsOnly, a plain request compares true == false and fails; with PlainOnly it compares
    // false == false and passes.
    const bool schemeOk = over == Over::Both || (over == Over::TlsOnly) == request.secure;
    const bool ok = schemeOk && request.queryValue(QStringLiteral("username")) == username &&
                    request.queryValue(QStringLiteral("password")) == password;
    // A refused login is still HTTP 200; only "auth" in the body tells the two apart.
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
    // Read before close(), since serverPort() is 0 once the socket stops listening.
    const quint16 port = probe.serverPort();
    probe.close();
    return (scheme == Scheme::Https ? QStringLiteral("https://127.0.0.1:") : QStringLiteral("http://127.0.0.1:")) +
           QString::number(port);
}

} // namespace test_support

namespace test_support {

FakeXtream::FakeXtream(QObject *parent)
    : FakeHttpServer(parent)
{
    on(kXtreamApiPath, [this](const FakeRequest &request) {
        const auto it = m_actions.constFind(request.queryValue(QStringLiteral("action")));
        if (it == m_actions.constEnd())
            return FakeResponse::withStatus(404, "unknown action");
        return (*it)(request);
    });
}

void FakeXtream::onAction(const QString &action, FakeHandler handler)
{
    m_actions.insert(action, std::move(handler));
}

void FakeXtream::onAction(const QString &action, FakeResponse response)
{
    m_actions.insert(action, [response](const FakeRequest &) { return response; });
}

QList<FakeRequest> FakeXtream::actionRequests(const QString &action) const
{
    QList<FakeRequest> out;
    for (const FakeRequest &r : requestsTo(kXtreamApiPath)) {
        if (r.queryValue(QStringLiteral("action")) == action)
            out.append(r);
    }
    return out;
}

} // namespace test_support
