/*
 * Turns each panel call into one httpExchange with the configured TLS settings and a scaled
 * time-out. get builds its address and goes through getUrl, while post and postJson prepare their
 * own JSON request. Nothing is retried or judged on the way: the caller receives the optional
 * answer and can pass it to require, which turns a missing or non-200 answer into an exception.
 */
#include "services/panel_api.h"

#include "models/panel_models.h"

#include <QJsonDocument>
#include <QNetworkAccessManager>

PanelApi::PanelApi(Config config)
    : m_config(std::move(config))
{}

QString PanelApi::panelUrl() const
{
    return m_config.baseUrl + QStringLiteral("/zenviopanel");
}

QUrl PanelApi::endpoint(const QString &file) const
{
    return QUrl(panelUrl() + QStringLiteral("/api/") + file);
}

std::chrono::milliseconds PanelApi::scaled(std::chrono::milliseconds timeout) const
{
    // The cast drops the fraction: 50 ms at a scale of 0.01 gives 0.5, hence 0, and the lower
    // bound makes that 1 ms. A small scale therefore never produces a time-out of zero.
    const auto ms = static_cast<qint64>(static_cast<double>(timeout.count()) * m_config.timeScale);
    return std::chrono::milliseconds(qMax<qint64>(1, ms));
}

QNetworkRequest PanelApi::request(const QUrl &url) const
{
    QNetworkRequest req(url);
    req.setSslConfiguration(m_config.tls);
    return req;
}

QCoro::Task<std::optional<HttpAnswer>> PanelApi::get(const QString &file, const QueryItems &query,
                                                     std::chrono::milliseconds timeout)
{
    return getUrl(withQuery(endpoint(file), query), timeout);
}

QCoro::Task<std::optional<HttpAnswer>> PanelApi::getUrl(const QUrl &url, std::chrono::milliseconds timeout)
{
    return httpExchange(m_config.network, request(url), QByteArrayLiteral("GET"), {}, scaled(timeout), m_config.owner);
}

QCoro::Task<std::optional<HttpAnswer>> PanelApi::post(const QString &file, const QJsonObject &body,
                                                      std::chrono::milliseconds timeout)
{
    QNetworkRequest req = request(endpoint(file));
    req.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/json"));
    // QJsonObject keeps its keys sorted, so the caller's insertion order is lost here; postJson
    // sends its bytes as given.
    return httpExchange(m_config.network, req, QByteArrayLiteral("POST"),
                        QJsonDocument(body).toJson(QJsonDocument::Compact), scaled(timeout), m_config.owner);
}

QCoro::Task<std::optional<HttpAnswer>> PanelApi::postJson(const QString &file, const QByteArray &json,
                                                          std::chrono::milliseconds timeout)
{
    QNetworkRequest req = request(endpoint(file));
    req.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/json"));
    return httpExchange(m_config.network, req, QByteArrayLiteral("POST"), json, scaled(timeout), m_config.owner);
}

QJsonDocument PanelApi::require(const std::optional<HttpAnswer> &answer)
{
    // Must come first, since the status can only be read from an answer that exists. Other success
    // codes, 204 for instance, throw as well.
    if (!answer)
        throw PanelNetworkError();
    if (answer->status != 200)
        throw PanelHttpError(answer->status);
    return answer->json();
}
