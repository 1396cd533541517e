#pragma once

#include <QByteArray>
#include <QCoroTask>
#include <QJsonDocument>
#include <QList>
#include <QNetworkRequest>
#include <QPair>
#include <QString>
#include <QUrl>

#include <chrono>
#include <optional>

class QNetworkAccessManager;

// What came back from a server: any status counts as an answer.
struct HttpAnswer
{
    int status = 0;
    QByteArray body;
    QByteArray contentType;

    // The body as text in the charset its content type names; UTF-8 when none is named.
    [[nodiscard]] QString text() const;
    // The body parsed as JSON; a null document when it does not parse.
    [[nodiscard]] QJsonDocument json() const;
};

using QueryItems = QList<QPair<QString, QString>>;

// One request whose time-out covers the whole exchange (connection, head and body), unlike
// Qt's transfer time-out, which only watches for silence. No answer (refused, TLS failure,
// time-out, cut-off body) gives none.
// The exchange also ends with none, at once, when the manager is destroyed or when `owner` (the
// object the answer is for) is destroyed while it is under way. In the latter case the caller
// resumes inside the owner's destruction, after QPointers to the owner have turned null: code
// after the co_await checks such a pointer before touching the owner.
QCoro::Task<std::optional<HttpAnswer>> httpExchange(QNetworkAccessManager *network, QNetworkRequest request,
                                                    QByteArray verb, QByteArray body, std::chrono::milliseconds timeout,
                                                    QObject *owner = nullptr);

// url with its query replaced by the items, every reserved character percent-encoded (a "+"
// in a password must not reach a PHP server as a blank).
QUrl withQuery(QUrl url, const QueryItems &items);

// The "charset" parameter of a Content-Type value as written (quotes removed), or empty.
QByteArray charsetOf(const QByteArray &contentType);

// Decodes a body by the "charset" parameter of its content type; UTF-8 when none is named or
// the name is unknown.
QString decodeBody(const QByteArray &body, const QByteArray &contentType);
