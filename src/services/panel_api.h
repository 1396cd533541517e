#pragma once

#include "services/http_exchange.h"

#include <QCoroTask>
#include <QJsonObject>
#include <QSslConfiguration>
#include <QString>

#include <chrono>
#include <optional>

class QNetworkAccessManager;
class QObject;

// The panel's HTTP conventions in one place: endpoints under <base>/zenviopanel/api/, POST with
// a JSON body and only a JSON content type, GET with query arguments, one attempt per call and a
// time-out over the whole exchange. The calls are plain functions that hand their copies to
// httpExchange before returning, so reference parameters are safe here.
class PanelApi
{
public:
    struct Config
    {
        QString baseUrl; // origin, e.g. https://panel.example.com
        QNetworkAccessManager *network = nullptr;
        QSslConfiguration tls;  // trust for HTTPS; tests add their own test CA
        double timeScale = 1.0; // tests shorten every time-out with this
        // Calls still under way end with no answer when this object is destroyed (see
        // httpExchange); none: they run on until answered or timed out.
        QObject *owner = nullptr;
    };

    explicit PanelApi(Config config);

    // base URL + "/zenviopanel"
    [[nodiscard]] QString panelUrl() const;
    [[nodiscard]] QUrl endpoint(const QString &file) const;
    [[nodiscard]] std::chrono::milliseconds scaled(std::chrono::milliseconds timeout) const;
    [[nodiscard]] const Config &config() const { return m_config; }

    // None when no answer arrived; any status is an answer.
    QCoro::Task<std::optional<HttpAnswer>> get(const QString &file, const QueryItems &query,
                                               std::chrono::milliseconds timeout);
    QCoro::Task<std::optional<HttpAnswer>> post(const QString &file, const QJsonObject &body,
                                                std::chrono::milliseconds timeout);
    // The same with a body already encoded (for bodies whose key order matters).
    QCoro::Task<std::optional<HttpAnswer>> postJson(const QString &file, const QByteArray &json,
                                                    std::chrono::milliseconds timeout);

    // For calls whose result the caller needs: the JSON of a 200 answer, else PanelNetworkError
    // (no answer) or PanelHttpError ("Panel 503").
    static QJsonDocument require(const std::optional<HttpAnswer> &answer);

    // A plain GET elsewhere (server probes) under the same trust and time scale.
    QCoro::Task<std::optional<HttpAnswer>> getUrl(const QUrl &url, std::chrono::milliseconds timeout);

private:
    [[nodiscard]] QNetworkRequest request(const QUrl &url) const;

    Config m_config;
};
