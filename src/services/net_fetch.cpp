/*
 * Downloads a body over HTTP under its own time and size limits and decodes it by its charset.
 * fetchPatient creates a Transfer, wires the reply's signals and a repeating timer to it and
 * sleeps until settle() records the first outcome. It then aborts a reply that is still running
 * and either rethrows the failure or returns status, headers and body. Transfers share g_lastSign,
 * so traffic on one counts as a sign of life for the others. The decoding functions use none of
 * this state.
 */
#include "services/net_fetch.h"

#include "services/http_exchange.h"

#include "utils/clock.h"
#include "utils/log.h"
#include "utils/redact.h"

#include <QCoroFuture>
#include <QFuture>
#include <QNetworkAccessManager>
#include <QPointer>
#include <QPromise>
#include <QStringDecoder>
#include <QTimer>

#include <simdjson.h>

#include <exception>
#include <memory>

namespace {

qint64 g_lastSign = 0; // only touched on the UI thread

PatientTimings &timings()
{
    static PatientTimings t;
    return t;
}

const QString kNoResponse = QStringLiteral("No response from server");
const QString kStalled = QStringLiteral("Download stalled");
const QString kTooSlow = QStringLiteral("Download took too long");

// Qt's content errors (201-299): with a 4xx status they only restate it; with a success status
// they mean the body itself failed (a broken compressed stream, for one).
bool isContentError(QNetworkReply::NetworkError e)
{
    const int code = static_cast<int>(e);
    return code >= 201 && code <= 299;
}

QString megabytes(qint64 bytes)
{
    // Four significant digits without trailing zeros: 1572864 bytes read "1.5 MB".
    return QString::number(static_cast<double>(bytes) / (1024.0 * 1024.0), 'g', 4) + QStringLiteral(" MB");
}

// Expects a lower-case name; both callers lower it first.
bool isUtf8Name(const QByteArray &charset)
{
    return charset == "utf-8" || charset == "utf8";
}

bool isValidUtf8(const QByteArray &bytes)
{
    return simdjson::validate_utf8(bytes.constData(), static_cast<size_t>(bytes.size()));
}

[[noreturn]] void invalidIn(const QByteArray &charset)
{
    throw UserError(QStringLiteral("Response body is not valid %1").arg(QString::fromLatin1(charset)));
}

// One download in flight: the reply's signals and the silence timer feed it; `done` completes
// once, with the body or the failure.
struct Transfer
{
    // Not owned: fetchPatient holds the reply and releases it.
    QNetworkReply *reply = nullptr;
    PatientTimings timings;
    // Also the context object of the connections made in fetchPatient, so settle() can drop the
    // reply's in one call and none of them outlives this struct.
    QTimer timer;
    qint64 startMs = 0;
    qint64 ownSign = 0;
    bool headSeen = false;
    bool settled = false;
    qint64 maxBytes = kPlaylistBodyLimit;
    // One copy of the body, grown as it arrives, with spare room past the end so the JSON parser
    // can read it in place.
    QByteArray body;
    // Null after a success. It is set before `done` finishes, because the waiting fetch reads it
    // on waking.
    std::exception_ptr error;
    QPromise<void> done;

    // The later of the shared sign and this transfer's own. ownSign begins at the start time, so a
    // fetch begun at 60 s, with the last shared sign at 10 s, counts its silence from 60 s.
    [[nodiscard]] qint64 lastSign() const { return qMax(NetActivity::last(), ownSign); }

    void sign()
    {
        ownSign = Clock::nowMs();
        NetActivity::ping();
    }

    void onHead()
    {
        // Reached from metaDataChanged and again from onData; headSeen lets the size check run
        // once.
        if (headSeen || settled)
            return;
        headSeen = true;
        sign();
        // A body announced larger than the limit is refused before a byte of it is read.
        const QVariant announced = reply->header(QNetworkRequest::ContentLengthHeader);
        if (announced.isValid() && announced.toLongLong() > maxBytes) {
            tooLarge();
            return;
        }
        // Room for what is announced, up to a point: a server may announce more than it sends.
        constexpr qint64 kReserveAtMost = qint64(64) * 1024 * 1024;
        // An announced 200 MB reserves 64 MB plus the padding; the rest of the room is added as
        // data arrives.
        if (announced.isValid() && announced.toLongLong() > 0)
            body.reserve(static_cast<qsizetype>(qMin(announced.toLongLong(), kReserveAtMost)) +
                         static_cast<qsizetype>(simdjson::SIMDJSON_PADDING));
    }

    void onData()
    {
        // This may settle the transfer by refusing the announced size, hence the check that
        // follows.
        onHead();
        if (settled)
            return;
        const qint64 available = reply->bytesAvailable();
        if (available <= 0)
            return;
        // Checked before the read, so the body stays within maxBytes even when no length was
        // announced. A body of exactly maxBytes passes.
        if (body.size() + available > maxBytes) {
            tooLarge();
            return;
        }
        const qsizetype at = body.size();
        // Reads straight into the grown array, then cuts it back to the bytes received; a failed
        // read returns -1 and adds nothing.
        body.resize(at + available);
        const qint64 got = reply->read(body.data() + at, available);
        body.resize(at + qMax<qint64>(got, 0));
        sign();
    }

    void tooLarge()
    {
        // Settling comes first: abort() emits finished(), and by then the reply is disconnected,
        // so onFinished cannot report the abort in place of the size.
        settle(std::make_exception_ptr(
            TooLargeError(QStringLiteral("Download is larger than %1").arg(megabytes(maxBytes)))));
        body = QByteArray();
        reply->abort();
    }

    void onFinished()
    {
        // Takes in what is still unread, which may itself settle the transfer as too large.
        onData();
        if (settled)
            return;
        const QNetworkReply::NetworkError e = reply->error();
        const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
        // Every HTTP status is an answer for the caller to judge, whatever Qt makes of it.
        if (status.isValid() && (e == QNetworkReply::NoError || status.toInt() >= 400)) {
            // A 404 ends here with its error page as the body. A 200 whose connection broke midway
            // carries a connection error and becomes a NetworkError further down.
            settle({});
            return;
        }
        // Qt's error text can contain the full address, so it is redacted before it goes into an
        // exception.
        const QString reason = redact::inText(reply->errorString(), reply->request().url());
        if (status.isValid() && isContentError(e)) {
            settle(
                std::make_exception_ptr(NetworkError(e, QStringLiteral("Download arrived damaged (%1)").arg(reason))));
            return;
        }
        settle(std::make_exception_ptr(NetworkError(e, reason)));
    }

    // Limits are tested only on ticks, so one can be overrun by about a slice. Signs from other
    // transfers hold off the two silence limits, but not total and headCap, which count from the
    // start: with a headCap of 30 s, a request without a head fails at the first tick past 30 s
    // however busy the others are.
    void onTick()
    {
        const qint64 now = Clock::nowMs();
        if (now - startMs > timings.total.count()) {
            settle(std::make_exception_ptr(TimeoutError(kTooSlow)));
        } else if (!headSeen) {
            if (now - lastSign() > timings.headSilence.count() || now - startMs > timings.headCap.count())
                settle(std::make_exception_ptr(TimeoutError(kNoResponse)));
        } else if (now - lastSign() > timings.bodySilence.count()) {
            settle(std::make_exception_ptr(TimeoutError(kStalled)));
        }
    }

    // Stops the timer, then drops the stream subscription, then wakes the waiting fetch.
    void settle(std::exception_ptr failure)
    {
        // A tick and the end of the reply may both report an outcome; the first one stays and
        // `done` is finished once.
        if (settled)
            return;
        settled = true;
        timer.stop();
        QObject::disconnect(reply, nullptr, &timer, nullptr);
        error = std::move(failure);
        done.finish();
    }

    [[nodiscard]] QByteArray takeBody()
    {
        // The padding lies beyond size(), so readers see only the body. Growth in onData may have
        // used it up, hence the check.
        if (body.capacity() < body.size() + static_cast<qsizetype>(simdjson::SIMDJSON_PADDING))
            body.reserve(body.size() + static_cast<qsizetype>(simdjson::SIMDJSON_PADDING));
        return std::exchange(body, {});
    }
};

// Leaves deletion to the event loop, as the object may still be inside one of its own signals when
// its owner lets go.
struct DeleteLater
{
    void operator()(QObject *o) const
    {
        if (o)
            o->deleteLater();
    }
};

} // namespace

// --- NetActivity / timings ------------------------------------------------------------------------

qint64 NetActivity::last()
{
    return g_lastSign;
}

qint64 NetActivity::ping()
{
    g_lastSign = Clock::nowMs();
    return g_lastSign;
}

PatientTimings PatientTimings::current()
{
    return timings();
}

void PatientTimings::setCurrent(const PatientTimings &t)
{
    // Affects later downloads only: a Transfer keeps the copy it took at its start.
    timings() = t;
}

// --- decoding ---------------------------------------------------------------------------------------

QString decodeBodyText(const QByteArray &body, const QByteArray &contentType)
{
    const QByteArray charset = charsetOf(contentType).toLower();
    // A charset name that Qt cannot decode is treated as if none had been given.
    if (!charset.isEmpty() && !isUtf8Name(charset)) {
        QStringDecoder decoder(charset.constData());
        if (decoder.isValid()) {
            QString text = decoder.decode(body);
            if (decoder.hasError())
                invalidIn(charset);
            return text;
        }
    }
    if (isValidUtf8(body))
        return QString::fromUtf8(body);
    // Bytes that are not UTF-8 fail here only if UTF-8 was named. Otherwise each byte becomes one
    // Latin-1 character, which cannot fail: a lone E9 reads "é".
    if (isUtf8Name(charset))
        invalidIn(charset);
    return QString::fromLatin1(body);
}

QByteArray decodeBodyUtf8(const QByteArray &body, const QByteArray &contentType)
{
    const QByteArray charset = charsetOf(contentType).toLower();
    const bool named = !charset.isEmpty() && !isUtf8Name(charset) && QStringDecoder(charset.constData()).isValid();
    // Valid UTF-8 is handed back as it is, sharing its buffer, with no trip through QString. The
    // rest goes through decodeBodyText and throws where that does.
    if (!named && isValidUtf8(body))
        return body;
    return decodeBodyText(body, contentType).toUtf8();
}

QByteArray PatientResponse::header(const QByteArray &name) const
{
    for (const auto &[k, v] : headers) {
        // The first match wins when a header repeats; a missing header gives an empty value.
        if (k.compare(name, Qt::CaseInsensitive) == 0)
            return v;
    }
    return {};
}

QString PatientResponse::text() const
{
    return decodeBodyText(body, header("Content-Type"));
}

QByteArray PatientResponse::utf8() const
{
    return decodeBodyUtf8(body, header("Content-Type"));
}

// --- fetchPatient -------------------------------------------------------------------------------------

bool isTlsFailure(const std::exception &e)
{
    // M3uParser::fetch stops at such a failure instead of going on to the plain-HTTP address.
    const auto *network = dynamic_cast<const NetworkError *>(&e);
    return network && network->code() == QNetworkReply::SslHandshakeFailedError;
}

bool isFetchableUrl(const QUrl &url)
{
    const QString scheme = url.scheme().toLower();
    return url.isValid() && !url.host().isEmpty() &&
           (scheme == QLatin1String("http") || scheme == QLatin1String("https"));
}

// A manager passed in has to outlive the fetch, since the reply belongs to it.
QCoro::Task<PatientResponse> fetchPatient(QUrl uri, QNetworkAccessManager *network, qint64 maxBytes)
{
    if (!isFetchableUrl(uri)) {
        qCWarning(lcNet) << "refusing to fetch" << redact::url(uri);
        throw NetworkError(QNetworkReply::ProtocolUnknownError,
                           QStringLiteral("Unsupported address: %1").arg(redact::url(uri)));
    }

    // A manager of our own is the client of this one download; closing it ends its connections.
    std::unique_ptr<QNetworkAccessManager, DeleteLater> own;
    // `own` is declared ahead of replyOwner, and destruction runs in reverse, so the reply is
    // given to deleteLater before its manager.
    if (!network) {
        own.reset(new QNetworkAccessManager());
        network = own.get();
    }
    QNetworkRequest request(uri);
    qCDebug(lcNet) << "patient GET" << redact::url(uri);

    auto t = std::make_unique<Transfer>();
    t->timings = PatientTimings::current();
    t->maxBytes = maxBytes;
    t->startMs = Clock::nowMs();
    t->ownSign = t->startMs;
    t->done.start();
    QNetworkReply *reply = network->get(request);
    const std::unique_ptr<QNetworkReply, DeleteLater> replyOwner(reply);
    t->reply = reply;
    // Redirects: anything but http(s) is refused, whatever the server says.
    QObject::connect(reply, &QNetworkReply::redirected, &t->timer, [reply](const QUrl &target) {
        // The abort emits finished(), so a refused redirect reaches the caller as a NetworkError
        // through onFinished.
        if (!isFetchableUrl(target))
            reply->abort();
    });
    QObject::connect(reply, &QNetworkReply::metaDataChanged, &t->timer, [tr = t.get()] { tr->onHead(); });
    QObject::connect(reply, &QNetworkReply::readyRead, &t->timer, [tr = t.get()] { tr->onData(); });
    QObject::connect(reply, &QNetworkReply::finished, &t->timer, [tr = t.get()] { tr->onFinished(); });
    QObject::connect(&t->timer, &QTimer::timeout, &t->timer, [tr = t.get()] { tr->onTick(); });
    t->timer.start(t->timings.slice);

    const QFuture<void> settled = t->done.future();
    // The future only tells that the transfer has ended; t->error tells how.
    co_await settled;

    // Close the client in every case: a running transfer is cut off, its connection dropped.
    if (reply->isRunning())
        reply->abort();
    if (t->error) {
        qCDebug(lcNet) << "patient GET failed" << redact::url(uri);
        std::rethrow_exception(t->error);
    }
    // A completed download also counts as a sign of life for those still waiting.
    NetActivity::ping();
    PatientResponse response;
    response.status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    response.headers = reply->rawHeaderPairs();
    response.body = t->takeBody();
    response.request = request;
    co_return response;
}
