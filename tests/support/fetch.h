/*
 * Runs one GET to its end and returns error, status and body as plain values that outlive the
 * reply. fetch() blocks through await(); a test that must act while the request is in flight calls
 * startGet() first and passes the reply to finish() later.
 */
#pragma once

#include "support/await.h"

#include <QByteArray>
#include <QCoroNetworkReply>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QSslConfiguration>
#include <QUrl>

#include <memory>
#include <optional>

namespace test_support {

struct Fetched
{
    QNetworkReply::NetworkError error = QNetworkReply::NoError;
    int status = 0;
    QByteArray body;
};

inline QNetworkRequest requestFor(const QUrl &url, const std::optional<QSslConfiguration> &tls = std::nullopt)
{
    QNetworkRequest request(url);
    if (tls)
        request.setSslConfiguration(*tls);
    // Milliseconds without any transfer before Qt aborts the request, so a stalled answer ends as
    // an error.
    request.setTransferTimeout(15000);
    return request;
}

// Starts a GET; the reply belongs to the manager.
inline QNetworkReply *startGet(QNetworkAccessManager &network, const QUrl &url,
                               const std::optional<QSslConfiguration> &tls = std::nullopt)
{
    return network.get(requestFor(url, tls));
}

inline QCoro::Task<Fetched> finish(QNetworkReply *reply)
{
    auto finished = qCoro(reply).waitForFinished();
    co_await std::move(finished);
    // Copied out before deleteLater(). Status is 0 when no HTTP answer arrived, as toInt() of an
    // invalid QVariant gives 0.
    Fetched out{reply->error(), reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), reply->readAll()};
    reply->deleteLater();
    co_return out;
}

// One GET, run to its end.
inline Fetched fetch(QNetworkAccessManager &network, const QUrl &url,
                     const std::optional<QSslConfiguration> &tls = std::nullopt)
{
    return await(finish(startGet(network, url, tls)));
}

} // namespace test_support
