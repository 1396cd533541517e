/*
 * Answers HTTP requests from the event loop, one request per connection. A new socket waits in
 * m_pending while onReadyRead() collects its request head; the entry is then removed and respond()
 * chooses the answer. Files are written in one go and closed, while live channels become a
 * LiveFeed that a timer keeps feeding until the data ends or the client leaves. m_broken turns
 * every answer into a 503 until die() clears it.
 */
#include "support/media_server.h"

#include <QFile>
#include <QRegularExpression>
#include <QTcpSocket>
#include <QTimer>

namespace test_support {

namespace {

// At the default rate of 65536 bytes per second, one tick sends 65536 * 100 / 1000 = 6553 bytes.
constexpr std::chrono::milliseconds kLiveTick{100};

// Fields come without line ends. Each reply announces the close, which is also what marks the end
// of a body sent without a length.
QByteArray header(int status, const char *reason, const QList<QByteArray> &fields)
{
    QByteArray out = "HTTP/1.1 " + QByteArray::number(status) + ' ' + reason + "\r\n";
    for (const QByteArray &field : fields)
        out += field + "\r\n";
    out += "Connection: close\r\n\r\n";
    return out;
}

} // namespace

MediaServer::MediaServer(const QDir &root, QObject *parent)
    : QObject(parent)
    , m_root(root)
{
    connect(&m_server, &QTcpServer::newConnection, this, &MediaServer::onConnection);
}

MediaServer::~MediaServer()
{
    die();
}

bool MediaServer::start()
{
    return m_server.listen(QHostAddress::LocalHost, 0);
}

void MediaServer::die()
{
    // Listening stops first, so no client can join while the existing ones are dropped. m_broken
    // is reset afterwards, so a restarted server answers normally.
    m_server.close();
    breakDown();
    m_broken = false;
}

void MediaServer::breakDown()
{
    m_broken = true;
    for (LiveFeed *live : std::as_const(m_live)) {
        // The timer goes before its feed, because its timeout handler holds the raw feed pointer.
        // The socket may already be gone, in which case its QPointer is null.
        delete live->timer;
        if (live->socket)
            live->socket->abort();
        delete live;
    }
    m_live.clear();
    // abort() emits signals, so the loop walks a copy of the keys with the map already emptied.
    const auto sockets = m_pending.keys();
    m_pending.clear();
    for (QTcpSocket *socket : sockets)
        socket->abort();
}

QUrl MediaServer::url(const QString &path) const
{
    return QUrl(QStringLiteral("http://127.0.0.1:%1%2").arg(m_server.serverPort()).arg(path));
}

void MediaServer::onConnection()
{
    while (QTcpSocket *socket = m_server.nextPendingConnection()) {
        m_pending.insert(socket, {});
        connect(socket, &QTcpSocket::readyRead, this, [this, socket] { onReadyRead(socket); });
        connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
        // Covers a client that leaves before its request head is complete.
        connect(socket, &QObject::destroyed, this, [this, socket] { m_pending.remove(socket); });
    }
}

void MediaServer::onReadyRead(QTcpSocket *socket)
{
    auto it = m_pending.find(socket);
    // The request was already taken, so later bytes are read and dropped.
    if (it == m_pending.end()) {
        socket->readAll();
        return;
    }
    it.value() += socket->readAll();
    // A head can arrive in several pieces; nothing is parsed until the blank line that ends it.
    const qsizetype end = it.value().indexOf("\r\n\r\n");
    if (end < 0)
        return;
    const QByteArray request = it.value().left(end);
    m_pending.erase(it);

    const QList<QByteArray> lines = request.split('\n');
    const QList<QByteArray> requestLine = lines.first().trimmed().split(' ');
    if (requestLine.size() < 2) {
        socket->abort();
        return;
    }
    QByteArray range;
    for (const QByteArray &line : lines) {
        // Header names ignore case, but the value is cut from the original line: "Range:
        // bytes=0-99" gives "bytes=0-99".
        if (line.toLower().startsWith("range:"))
            range = line.mid(6).trimmed();
    }
    // path() leaves out the query, so /player_api.php?username=u is counted and matched as
    // /player_api.php.
    respond(socket, requestLine[0], QUrl(QString::fromLatin1(requestLine[1])).path(), range);
}

void MediaServer::respond(QTcpSocket *socket, const QByteArray &method, const QString &path, const QByteArray &range)
{
    const bool headOnly = method == "HEAD";
    // Counted before the 503 branch, so requests to a broken server show up too; HEAD requests do
    // not.
    if (!headOnly)
        m_requests[path] += 1;

    if (m_broken) {
        socket->write(header(503, "Service Unavailable", {"Content-Length: 0"}));
        finish(socket);
        return;
    }
    if (m_acceptLogins && path == QLatin1String("/player_api.php")) {
        const QByteArray body = R"({"user_info":{"auth":1,"status":"Active"},"server_info":{}})";
        socket->write(header(200, "OK",
                             {"Content-Type: application/json", "Content-Length: " + QByteArray::number(body.size())}));
        socket->write(body);
        finish(socket);
        return;
    }
    // Accepts a single name without a slash. With no match the file is not opened, since
    // hasMatch() is tested first.
    static const QRegularExpression route(QStringLiteral("^/(files|live)/([A-Za-z0-9_.-]+)$"));
    const auto match = route.match(path);
    QFile file(m_root.filePath(match.captured(2)));
    if (!match.hasMatch() || !file.open(QIODevice::ReadOnly)) {
        socket->write(header(404, "Not Found", {"Content-Length: 0"}));
        finish(socket);
        return;
    }
    const QByteArray data = file.readAll();
    if (match.captured(1) == QLatin1String("files"))
        serveFile(socket, data, range, headOnly);
    else
        serveLive(socket, data);
}

// For 1000 bytes, "bytes=200-499" sends 300 bytes as 200-499/1000, and "bytes=900-5000" is clipped
// to 900-999. A range without a first byte, such as "bytes=-500", gets the whole file with status
// 200.
void MediaServer::serveFile(QTcpSocket *socket, const QByteArray &data, const QByteArray &range, bool headOnly)
{
    const qint64 size = data.size();
    qint64 first = 0;
    qint64 last = size - 1;
    static const QRegularExpression bytes(QStringLiteral("^bytes=(\\d*)-(\\d*)$"));
    const auto match = bytes.match(QString::fromLatin1(range));
    const bool partial = match.hasMatch() && !match.captured(1).isEmpty();
    if (partial) {
        first = match.captured(1).toLongLong();
        if (!match.captured(2).isEmpty())
            last = qMin(last, match.captured(2).toLongLong());
        if (first >= size) {
            socket->write(header(416, "Range Not Satisfiable",
                                 {"Content-Range: bytes */" + QByteArray::number(size), "Content-Length: 0"}));
            finish(socket);
            return;
        }
    }
    QList<QByteArray> fields = {"Content-Type: application/octet-stream", "Accept-Ranges: bytes",
                                "Content-Length: " + QByteArray::number(last - first + 1)};
    if (partial) {
        fields.append("Content-Range: bytes " + QByteArray::number(first) + '-' + QByteArray::number(last) + '/' +
                      QByteArray::number(size));
    }
    socket->write(partial ? header(206, "Partial Content", fields) : header(200, "OK", fields));
    if (!headOnly)
        socket->write(data.mid(first, last - first + 1));
    finish(socket);
}

void MediaServer::serveLive(QTcpSocket *socket, const QByteArray &data)
{
    socket->write(header(200, "OK", {"Content-Type: video/mp2t"}));
    auto *live = new LiveFeed{socket, data, 0, new QTimer(this)};
    m_live.append(live);
    // The head start goes out at once: by default 65536 * 2000 / 1000 = 131072 bytes.
    feed(live, m_liveRate * m_liveHeadStart.count() / 1000);
    connect(live->timer, &QTimer::timeout, this, [this, live] { feed(live, m_liveRate * kLiveTick.count() / 1000); });
    // If the head start was the whole file, the socket is already closing and the first tick stops
    // the timer.
    live->timer->start(kLiveTick);
}

// Sends up to the given number of bytes, clipped to what is left. A feed that stops stays in
// m_live, and breakDown() frees it.
void MediaServer::feed(LiveFeed *live, qint64 bytes)
{
    if (!live->socket || live->socket->state() != QAbstractSocket::ConnectedState) {
        live->timer->stop();
        return;
    }
    const qint64 chunk = qMin(bytes, live->data.size() - live->sent);
    live->socket->write(live->data.constData() + live->sent, chunk);
    live->sent += chunk;
    if (live->sent >= live->data.size()) {
        live->timer->stop();
        finish(live->socket);
    }
}

void MediaServer::finish(QTcpSocket *socket)
{
    // Closes once everything written has gone out.
    socket->disconnectFromHost();
}

} // namespace test_support
