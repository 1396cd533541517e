#pragma once

#include "utils/user_error.h"

#include <QByteArray>
#include <QCoroTask>
#include <QList>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPair>
#include <QString>
#include <QUrl>

#include <chrono>

class QNetworkAccessManager;

// The last sign of life of any patient download in the process. Concurrent downloads keep
// each other alive through it: a server busy streaming one list vouches for the others.
class NetActivity
{
public:
    // Milliseconds since the Unix epoch; 0 until the first download shows life.
    static qint64 last();
    // Records a sign of life now and returns that time.
    static qint64 ping();
};

// How long a patient download waits. The defaults are the product's; tests shorten them.
struct PatientTimings
{
    std::chrono::milliseconds slice{2000};        // how often silence is checked
    std::chrono::milliseconds headSilence{30000}; // no head and nothing alive anywhere this long
    std::chrono::milliseconds headCap{180000};    // no head this long after the start, whatever else
    std::chrono::milliseconds bodySilence{45000}; // body started, nothing alive anywhere this long
    std::chrono::milliseconds total{1800000};     // the whole download, however alive it looks

    static PatientTimings current();
    static void setCurrent(const PatientTimings &timings);
};

// A complete answer; any status code counts, the callers judge it.
struct PatientResponse
{
    int status = 0;
    QList<QNetworkReply::RawHeaderPair> headers;
    QByteArray body;
    QNetworkRequest request;

    [[nodiscard]] QByteArray header(const QByteArray &name) const;
    // The body as text (see decodeBodyText).
    [[nodiscard]] QString text() const;
    // The same text as UTF-8; the body itself when it already is UTF-8.
    [[nodiscard]] QByteArray utf8() const;
};

// "No response from server" / "Download stalled".
class TimeoutError : public UserError
{
public:
    using UserError::UserError;
};

// The HTTP client's own failure (refused, name not found, TLS, broken stream), with the
// request address redacted from its message. An address that is not http or https fails
// this way too, as if its server were unreachable.
class NetworkError : public UserError
{
public:
    NetworkError(QNetworkReply::NetworkError code, const QString &message)
        : UserError(message)
        , m_code(code)
    {}

    [[nodiscard]] QNetworkReply::NetworkError code() const { return m_code; }

private:
    QNetworkReply::NetworkError m_code;
};

// The largest body a playlist or catalogue download may have. A server announcing more is
// refused before its body is read; one sending more is cut off once it passes the limit.
inline constexpr qint64 kPlaylistBodyLimit = qint64(512) * 1024 * 1024;

// "Download is larger than 512 MB" and the like: the body passed the limit.
class TooLargeError : public UserError
{
public:
    using UserError::UserError;
};

// GET for the large downloads of the playlist sources: waits as long as this or any other
// patient download shows signs of life, and gives up when everything has been silent too long
// or the whole download takes longer than PatientTimings::total. Any HTTP status is returned
// with its body; a body damaged in transit (a broken compressed stream, say) is an error.
// Requests go through the application's proxy factory (the routing hook). Without a manager,
// one is made for this download and destroyed with it.
QCoro::Task<PatientResponse> fetchPatient(QUrl uri, QNetworkAccessManager *network = nullptr,
                                          qint64 maxBytes = kPlaylistBodyLimit);

// A failure of the TLS handshake (a certificate that does not check out, among others). An
// address the user gave as https:// is then never tried again over plain http: the account's
// password would travel in the clear to whoever answered.
bool isTlsFailure(const std::exception &e);

// Only http and https addresses are downloaded; never a local file or embedded data.
bool isFetchableUrl(const QUrl &url);

// Decoding of downloaded bodies: the charset of the content type when it names a known one
// (bytes invalid in it fail with UserError); otherwise UTF-8 when the body is valid UTF-8, else
// Latin-1. IPTV servers send UTF-8 lists with no charset or with text/html all the time.
QString decodeBodyText(const QByteArray &body, const QByteArray &contentType);
QByteArray decodeBodyUtf8(const QByteArray &body, const QByteArray &contentType);
