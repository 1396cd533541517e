#pragma once

#include <QByteArray>
#include <QDir>
#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QTcpServer>
#include <QUrl>

#include <chrono>

class QTcpSocket;
class QTimer;

namespace test_support {

// Serves media files to players on 127.0.0.1:
//   /files/<name>  the whole file, with byte ranges (seeking players ask for them);
//   /live/<name>   the file as a live channel: a head start, then paced at liveBytesPerSecond,
//                  with no length, until die() or the file ends;
//   /player_api.php  an Xtream login that succeeds, when acceptLogins() is on (failover probes);
//   anything else  404.
// die() drops every connection and stops listening, as a crashed server would. breakDown() drops
// every connection and answers every later request with 503, still counting them.
class MediaServer : public QObject
{
    Q_OBJECT

public:
    explicit MediaServer(const QDir &root, QObject *parent = nullptr);
    ~MediaServer() override;

    // Listens on 127.0.0.1 at an ephemeral port; false when that fails.
    bool start();
    void die();
    void breakDown();
    void acceptLogins(bool on) { m_acceptLogins = on; }

    [[nodiscard]] QUrl url(const QString &path) const;
    // GET requests seen for a path since start.
    [[nodiscard]] int requestCount(const QString &path) const { return m_requests.value(path); }

    void setLiveBytesPerSecond(qint64 rate) { m_liveRate = rate; }
    // How much of the live stream is sent at once when a client connects.
    void setLiveHeadStart(std::chrono::milliseconds headStart) { m_liveHeadStart = headStart; }

private:
    struct LiveFeed
    {
        QPointer<QTcpSocket> socket;
        QByteArray data;
        qint64 sent = 0;
        QTimer *timer = nullptr;
    };

    void onConnection();
    void onReadyRead(QTcpSocket *socket);
    void respond(QTcpSocket *socket, const QByteArray &method, const QString &path, const QByteArray &range);
    void serveFile(QTcpSocket *socket, const QByteArray &data, const QByteArray &range, bool headOnly);
    void serveLive(QTcpSocket *socket, const QByteArray &data);
    void feed(LiveFeed *live, qint64 bytes);
    void finish(QTcpSocket *socket);

    QDir m_root;
    QTcpServer m_server;
    QHash<QTcpSocket *, QByteArray> m_pending;
    QList<LiveFeed *> m_live;
    QHash<QString, int> m_requests;
    qint64 m_liveRate = 64 * 1024;
    std::chrono::milliseconds m_liveHeadStart{2000};
    bool m_broken = false;
    bool m_acceptLogins = false;
};

} // namespace test_support
