#include "services/http_exchange.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPointer>
#include <QScopeGuard>
#include <QStringDecoder>
#include <QTimer>

#include <coroutine>
#include <memory>
#include <utility>

namespace {

// Waits until the reply has finished or is gone. A reply deleted unfinished (its manager was
// destroyed) never emits finished(); waiting on that signal alone would leave the awaiting
// coroutines suspended for good, their frames and everything they hold leaked.
class ReplyEnded
{
public:
    explicit ReplyEnded(QNetworkReply *reply)
        : m_reply(reply)
    {}

    [[nodiscard]] bool await_ready() const noexcept { return !m_reply || m_reply->isFinished(); }

    void await_suspend(std::coroutine_handle<> waiting)
    {
        // Both signals may come (finished, then destroyed by deleteLater): only the first resumes.
        auto resumed = std::make_shared<bool>(false);
        const auto resumeOnce = [waiting, resumed] {
            if (std::exchange(*resumed, true))
                return;
            waiting.resume();
        };
        QObject::connect(m_reply, &QNetworkReply::finished, resumeOnce);
        QObject::connect(m_reply, &QObject::destroyed, resumeOnce);
    }

    void await_resume() const noexcept {}

private:
    QPointer<QNetworkReply> m_reply;
};

// Connection and proxy errors (below 200) mean the exchange broke off: a time-out abort, a body
// cut short, a refused TLS handshake. Content, protocol and server errors carry a whole answer.
bool isTransportError(QNetworkReply::NetworkError e)
{
    return e != QNetworkReply::NoError && static_cast<int>(e) < 200;
}

} // namespace

QByteArray charsetOf(const QByteArray &contentType)
{
    const QList<QByteArray> parts = contentType.split(';');
    for (qsizetype i = 1; i < parts.size(); ++i) {
        const QByteArray p = parts.at(i).trimmed();
        const qsizetype eq = p.indexOf('=');
        if (eq < 0 || p.left(eq).trimmed().toLower() != "charset")
            continue;
        QByteArray name = p.mid(eq + 1).trimmed();
        if (name.size() >= 2 && name.startsWith('"') && name.endsWith('"'))
            name = name.mid(1, name.size() - 2);
        return name;
    }
    return {};
}

QString HttpAnswer::text() const
{
    return decodeBody(body, contentType);
}

QJsonDocument HttpAnswer::json() const
{
    return QJsonDocument::fromJson(text().toUtf8());
}

QCoro::Task<std::optional<HttpAnswer>> httpExchange(QNetworkAccessManager *network, QNetworkRequest request,
                                                    QByteArray verb, QByteArray body, std::chrono::milliseconds timeout,
                                                    QObject *owner)
{
    QNetworkReply *raw = verb == "GET" ? network->get(request) : network->sendCustomRequest(request, verb, body);
    const QPointer<QNetworkReply> reply(raw);
    const auto release = qScopeGuard([&reply] {
        if (reply)
            reply->deleteLater();
    });
    QTimer::singleShot(timeout, raw, [raw] { raw->abort(); });
    if (owner)
        QObject::connect(owner, &QObject::destroyed, raw, [raw] { raw->abort(); });
    co_await ReplyEnded(raw);
    if (!reply)
        co_return std::nullopt; // deleted with its manager

    const QVariant status = raw->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    if (!status.isValid() || isTransportError(raw->error()))
        co_return std::nullopt;
    HttpAnswer answer;
    answer.status = status.toInt();
    answer.body = raw->readAll();
    answer.contentType = raw->header(QNetworkRequest::ContentTypeHeader).toByteArray();
    co_return answer;
}

QUrl withQuery(QUrl url, const QueryItems &items)
{
    QByteArray query;
    for (const auto &[key, value] : items) {
        if (!query.isEmpty())
            query += '&';
        query += QUrl::toPercentEncoding(key) + '=' + QUrl::toPercentEncoding(value);
    }
    url.setQuery(QString::fromLatin1(query), QUrl::StrictMode);
    return url;
}

QString decodeBody(const QByteArray &body, const QByteArray &contentType)
{
    const QByteArray charset = charsetOf(contentType);
    if (!charset.isEmpty()) {
        QStringDecoder decoder(charset.constData());
        if (decoder.isValid())
            return decoder.decode(body);
    }
    return QString::fromUtf8(body);
}
