#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>

// One outgoing byte stream of the local proxy: a TCP connection through the SOCKS5 server or
// through the WireGuard tunnel. Reading is pull-based so that a slow client closes the window
// of the connection that feeds it instead of filling the engine's memory.
class UpstreamStream : public QObject
{
    Q_OBJECT

public:
    using QObject::QObject;

    virtual void write(const QByteArray &data) = 0;
    virtual QByteArray read(qint64 max) = 0;
    [[nodiscard]] virtual qint64 bytesAvailable() const = 0;
    // Bytes accepted by write() that the connection has not taken yet.
    [[nodiscard]] virtual qint64 bytesToWrite() const = 0;
    // The far side has sent all it will send (or the connection broke).
    [[nodiscard]] virtual bool peerFinished() const = 0;
    // We send nothing more; what is queued still goes out.
    virtual void finish() = 0;

signals:
    void readyRead();
    void bytesWritten();
    void peerEnded();
};

// A connection being opened; exactly one of its signals follows, never from inside dial().
class UpstreamDial : public QObject
{
    Q_OBJECT

public:
    using QObject::QObject;

signals:
    // The stream's parent is the dial; the receiver takes it over.
    void ready(UpstreamStream *stream);
    void failed(const QString &reason);
};

class Dialer
{
public:
    virtual ~Dialer() = default;
    // host is an IP literal or a name the dialer resolves the way its route requires.
    virtual UpstreamDial *dial(const QString &host, quint16 port, QObject *parent) = 0;
};
