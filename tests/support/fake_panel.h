#pragma once

#include "support/fake_http_server.h"

namespace test_support {

// The provider panel's API over HTTPS: endpoints live at "/zenviopanel/api/" + file name.
//
//   FakePanel panel;
//   panel.onApi("resolve.php", FakeResponse::json(R"({"servers":["http://x"]})"));
//   PanelService service({panel.baseUrl(), &store.db(), &nam, TestTls::clientConfiguration()});
//   QCOMPARE(panel.apiRequests("resolve.php").first().queryValue("code"), "ABC");
class FakePanel : public FakeHttpServer
{
    Q_OBJECT

public:
    explicit FakePanel(QObject *parent = nullptr)
        : FakeHttpServer(parent)
    {
        setAccept(Accept::TlsOnly);
    }

    [[nodiscard]] QString baseUrl() const { return origin(Scheme::Https); }
    static QString apiPath(const QString &file) { return QStringLiteral("/zenviopanel/api/") + file; }

    void onApi(const QString &file, FakeHandler handler) { on(apiPath(file), std::move(handler)); }
    void onApi(const QString &file, const FakeResponse &response) { on(apiPath(file), response); }
    [[nodiscard]] QList<FakeRequest> apiRequests(const QString &file) const { return requestsTo(apiPath(file)); }
    [[nodiscard]] int apiCount(const QString &file) const { return requestCount(apiPath(file)); }
};

} // namespace test_support
