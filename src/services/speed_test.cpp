/*
 * Latency comes from small GETs timed one after another, of which the quickest counts. Download
 * speed comes from two transfers of the same payload, their bytes added up and divided by the time
 * since the first chunk. The download run first waits until both connections have answered 200,
 * then lets them read, and ends when both are done, one breaks or the time limit passes. It
 * reports its end by a signal, which resumes the coroutine that created it. All time limits go
 * through one scale factor, and a measurement that fails comes back as an empty optional.
 */
#include "services/speed_test.h"

#include "services/http_exchange.h"
#include "services/panel_service.h"
#include "utils/log.h"

#include <QDateTime>
#include <QElapsedTimer>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QTimer>
#include <QUrlQuery>

#include <QCoroSignal>

#include <algorithm>
#include <cmath>
#include <memory>

using namespace Qt::StringLiterals;

namespace {

// Rounds to the nearest millisecond but never below 1, so a very small scale cannot produce a zero
// interval. For example, 200 ms at a scale of 0.001 is 0.2, rounds to 0 and becomes 1.
std::chrono::milliseconds scaled(std::chrono::milliseconds ms, double scale)
{
    return std::chrono::milliseconds(
        std::max<qint64>(1, static_cast<qint64>(std::llround(static_cast<double>(ms.count()) * scale))));
}

// The cache is bypassed because a stored answer would measure the disk instead of the connection.
QNetworkRequest plainRequest(const QUrl &url, const QSslConfiguration &tls)
{
    QNetworkRequest request(url);
    request.setSslConfiguration(tls);
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
    return request;
}

// Times `attempts` GETs of `url` in turn on one client. Attempts before `countFrom` are not
// counted; the best of the others is the result. With `needOk`, a status other than 200 fails
// the whole probe; any missing answer does.
QCoro::Task<std::optional<int>> timedGets(QUrl url, QSslConfiguration tls, int attempts, int countFrom, bool needOk,
                                          std::chrono::milliseconds timeout)
{
    // One client serves all attempts, so later ones can reuse the connection the first has opened.
    // That is why a caller that wants the bare round trip starts counting at 2. The coroutine
    // frame owns the client, so it lives across every wait.
    auto network = std::make_unique<QNetworkAccessManager>();
    std::optional<int> best;
    for (int i = 1; i <= attempts; ++i) {
        QElapsedTimer clock;
        clock.start();
        const auto answer = co_await httpExchange(network.get(), plainRequest(url, tls), "GET"_ba, {}, timeout);
        const int ms = static_cast<int>(clock.elapsed());
        // The first failure ends the probe and discards the times already taken. Without needOk a
        // 403 or 404 is as good as a 200, since it still shows how fast the server answers.
        if (!answer || (needOk && answer->status != 200))
            co_return std::nullopt;
        // With countFrom 2, times of 180, 42, 39, 45 and 40 ms give 39: the 180 is skipped.
        if (i >= countFrom)
            best = best ? std::min(*best, ms) : ms;
    }
    co_return best;
}

// One download of the payload on a client of its own (so the two never share a connection;
// HTTP/2 would multiplex both onto one). Chunks are read and dropped as they arrive.
class PayloadStream : public QObject
{
    Q_OBJECT

public:
    // The request goes out at once, but until startReading() only the status is looked at and the
    // payload stays unread.
    PayloadStream(const QUrl &url, const QSslConfiguration &tls, QObject *parent)
        : QObject(parent)
        , m_network(new QNetworkAccessManager(this))
    {
        QNetworkRequest request = plainRequest(url, tls);
        request.setAttribute(QNetworkRequest::Http2AllowedAttribute, false);
        // Qt would otherwise keep reading into memory while nobody takes the bytes.
        m_reply = m_network->get(request);
        m_reply->setReadBufferSize(256 * 1024);
        connect(m_reply, &QNetworkReply::metaDataChanged, this, &PayloadStream::checkHeaders);
        // Slots run in the order they were connected, so the status is known before drain()
        // handles the first bytes.
        connect(m_reply, &QNetworkReply::readyRead, this, &PayloadStream::checkHeaders);
        connect(m_reply, &QNetworkReply::readyRead, this, &PayloadStream::drain);
        connect(m_reply, &QNetworkReply::finished, this, [this] {
            checkHeaders();
            // Bytes may still be buffered when the reply finishes. They are counted before
            // ended(), because the run may compute its result inside that signal.
            drain();
            m_done = true;
            m_failed = m_reply->error() != QNetworkReply::NoError;
            emit ended();
        });
    }

    ~PayloadStream() override { close(); }

    // The explicit drain is needed: readyRead for bytes already buffered has been emitted before,
    // and a full buffer brings no further one until something is read.
    void startReading()
    {
        m_reading = true;
        drain();
    }

    // May be called more than once, by the run and again by the destructor. The null pointer
    // afterwards also makes checkHeaders() and drain() return at once.
    void close()
    {
        if (m_reply) {
            m_reply->disconnect(this);
            // Not aborted here: this may run inside the reply's own signal. Deleting it on the
            // next turn of the event loop aborts a transfer still running.
            m_reply->deleteLater();
            m_reply = nullptr;
        }
    }

    [[nodiscard]] bool headersIn() const { return m_status != 0; }
    [[nodiscard]] int status() const { return m_status; }
    [[nodiscard]] bool done() const { return m_done; }
    [[nodiscard]] bool failed() const { return m_failed; }

signals:
    void headers();
    void chunk(qint64 bytes);
    void ended();

private:
    // Several signals lead here, but headers() is emitted once, since a stored status stops later
    // calls. A connection that breaks before any answer has no status, so headersIn() stays false.
    void checkHeaders()
    {
        if (m_status != 0 || !m_reply)
            return;
        const QVariant status = m_reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
        if (!status.isValid())
            return;
        m_status = status.toInt();
        emit headers();
    }

    // Empties the buffer and reports it as one sum: 150 KB waiting can be read as 64, 64 and 22 KB
    // and leaves as a single chunk of 153600 bytes. A read result of 0 or less means nothing more
    // for now, not necessarily the end.
    void drain()
    {
        if (!m_reading || !m_reply)
            return;
        qint64 total = 0;
        char sink[64 * 1024];
        for (;;) {
            const qint64 n = m_reply->read(sink, sizeof sink);
            if (n <= 0)
                break;
            total += n;
        }
        if (total > 0)
            emit chunk(total);
    }

    QNetworkAccessManager *m_network;
    QNetworkReply *m_reply = nullptr;
    int m_status = 0;
    bool m_reading = false;
    bool m_done = false;
    bool m_failed = false;
};

// The two-connection measurement: one byte counter and one stopwatch that starts at the first
// chunk on either connection.
class DownloadRun : public QObject
{
    Q_OBJECT

public:
    // Both requests start here, as does the wait for their headers. The limit and progress timers
    // are only prepared; headersArrived() starts them. Running out of the header wait gives no
    // result, while reaching the limit is a normal end that keeps what was counted.
    DownloadRun(const SpeedTest::Config &config, SpeedTest::Progress progress)
        : m_config(config)
        , m_progress(std::move(progress))
    {
        const QUrl url = SpeedTest::payloadUrl(config.endpoint, config.downloadBytes);
        for (int i = 0; i < 2; ++i) {
            auto *stream = new PayloadStream(url, config.tls, this);
            m_streams.append(stream);
            connect(stream, &PayloadStream::headers, this, &DownloadRun::headersArrived);
            connect(stream, &PayloadStream::ended, this, &DownloadRun::streamEnded);
            connect(stream, &PayloadStream::chunk, this, &DownloadRun::counted);
        }
        m_headersTimer.setSingleShot(true);
        m_headersTimer.setInterval(scaled(SpeedTest::kHeadersTimeout, config.timeScale));
        connect(&m_headersTimer, &QTimer::timeout, this, [this] { finish(false); });
        m_headersTimer.start();
        m_limitTimer.setSingleShot(true);
        m_limitTimer.setInterval(scaled(SpeedTest::kDownloadLimit, config.timeScale));
        connect(&m_limitTimer, &QTimer::timeout, this, [this] { finish(true); });
        m_progressTimer.setInterval(scaled(SpeedTest::kProgressInterval, config.timeScale));
        connect(&m_progressTimer, &QTimer::timeout, this, &DownloadRun::report);
    }

    [[nodiscard]] std::optional<double> result() const { return m_result; }
    [[nodiscard]] bool isFinished() const { return m_finished; }

signals:
    void finished();

private:
    // Step 1: both connections must answer 200 within the wait, one after the other.
    void headersArrived()
    {
        if (m_measuring || m_finished)
            return;
        for (PayloadStream *s : std::as_const(m_streams)) {
            if (s->headersIn() && s->status() != 200) {
                finish(false);
                return;
            }
        }
        if (!std::all_of(m_streams.begin(), m_streams.end(), [](PayloadStream *s) { return s->headersIn(); })) {
            // The first is in: the second gets a wait of its own.
            m_headersTimer.start();
            return;
        }
        m_headersTimer.stop();
        // Must be set before startReading(), which can emit a chunk at once; counted() would drop
        // those bytes while this is still false.
        m_measuring = true;
        m_limitTimer.start();
        m_progressTimer.start();
        for (PayloadStream *s : std::as_const(m_streams))
            s->startReading();
    }

    void counted(qint64 bytes)
    {
        if (!m_measuring || m_finished)
            return;
        // Starting at the first chunk keeps connection setup and the server's thinking time out of
        // the rate.
        if (!m_clock.isValid())
            m_clock.start();
        m_bytes += bytes;
    }

    void streamEnded()
    {
        if (m_finished)
            return;
        auto *stream = qobject_cast<PayloadStream *>(sender());
        if (!m_measuring) {
            // Ended before both were answered: that is a failure of step 1.
            if (stream && (stream->failed() || stream->status() != 200))
                finish(false);
            else
                headersArrived();
            return;
        }
        // A stream error ends the measurement with what arrived so far.
        if (stream && stream->failed()) {
            finish(true);
            return;
        }
        // When one stream is done, the other goes on alone with the same counter, clock and limit.
        if (std::all_of(m_streams.begin(), m_streams.end(), [](PayloadStream *s) { return s->done(); }))
            finish(true);
    }

    [[nodiscard]] double seconds() const
    {
        return m_clock.isValid() ? static_cast<double>(m_clock.nsecsElapsed()) / 1e9 : 0.0;
    }

    [[nodiscard]] double limitSeconds() const
    {
        return static_cast<double>(scaled(SpeedTest::kDownloadLimit, m_config.timeScale).count()) / 1000.0;
    }

    // Nothing is reported in the first 0.2 s (scaled), when a few buffered bytes over a tiny time
    // would show a wild rate; this also rules out a division by zero. At scale 1, 5,000,000 bytes
    // after 2 s give 20 Mbps and a share of 0.2.
    void report()
    {
        const double s = seconds();
        if (!m_progress || s <= 0.2 * m_config.timeScale)
            return;
        m_progress(static_cast<double>(m_bytes) * 8.0 / s / 1e6, std::min(s / limitSeconds(), 1.0));
    }

    // Only the first call has an effect, so a timer and a stream ending close together cannot
    // deliver two results. With measured true the result still stays empty if no byte arrived.
    void finish(bool measured)
    {
        if (m_finished)
            return;
        m_finished = true;
        // Taken before the streams are closed, so tearing them down does not count as download
        // time.
        const double s = seconds();
        m_headersTimer.stop();
        m_limitTimer.stop();
        m_progressTimer.stop();
        for (PayloadStream *stream : std::as_const(m_streams))
            stream->close();
        if (measured && s > 0 && m_bytes > 0)
            m_result = static_cast<double>(m_bytes) * 8.0 / s / 1e6;
        // Comes last because it resumes download(), which reads the result straight away.
        emit finished();
    }

    SpeedTest::Config m_config;
    SpeedTest::Progress m_progress;
    QList<PayloadStream *> m_streams;
    QTimer m_headersTimer;
    QTimer m_limitTimer;
    QTimer m_progressTimer;
    // Invalid until the first chunk; seconds() then gives 0.
    QElapsedTimer m_clock;
    qint64 m_bytes = 0;
    bool m_measuring = false;
    bool m_finished = false;
    std::optional<double> m_result;
};

} // namespace

SpeedTest::Config SpeedTest::defaultConfig()
{
    PanelService &panel = PanelService::instance();
    Config config;
    config.endpoint = panel.api().endpoint(u"speedtest.php"_s);
    const QUrl base(panel.api().config().baseUrl);
    // Only scheme, host and port are carried over, so a path or user name in the base address does
    // not end up in the origin.
    QUrl origin;
    origin.setScheme(base.scheme());
    origin.setHost(base.host());
    origin.setPort(base.port());
    config.panelOrigin = origin;
    config.tls = panel.api().config().tls;
    config.resolveUrl = [](const QString &url) { return PanelService::instance().resolveUrl(url); };
    return config;
}

// Replaces any query the endpoint already has. The time value makes addresses from different
// moments differ, so a cache on the way has no stored copy to serve. The download run calls this
// once and gives both connections the same address.
QUrl SpeedTest::payloadUrl(const QUrl &endpoint, qint64 bytes)
{
    QUrl url = endpoint;
    QUrlQuery query;
    query.addQueryItem(u"bytes"_s, QString::number(bytes));
    query.addQueryItem(u"t"_s, QString::number(QDateTime::currentMSecsSinceEpoch() * 1000));
    url.setQuery(query);
    return url;
}

QCoro::Task<std::optional<int>> SpeedTest::probe(Config config, QUrl url)
{
    return timedGets(std::move(url), config.tls, 5, 2, true, scaled(kPingTimeout, config.timeScale));
}

// A trace path that fails in any attempt, for instance with a 404, leads to a full second probe of
// the payload address with 0 bytes.
QCoro::Task<std::optional<int>> SpeedTest::ping(Config config)
{
    if (config.panelOrigin.isValid() && !config.panelOrigin.host().isEmpty()) {
        QUrl trace = config.panelOrigin;
        trace.setPath(u"/cdn-cgi/trace"_s);
        if (const auto ms = co_await probe(config, trace))
            co_return ms;
    }
    co_return co_await probe(config, payloadUrl(config.endpoint, 0));
}

QCoro::Task<std::optional<double>> SpeedTest::download(Config config, Progress progress)
{
    // Deleted on a later turn of the event loop: the run resumes this coroutine from inside
    // its own signal, with its connections still on the stack.
    auto *run = new DownloadRun(config, std::move(progress));
    // Waiting for a signal that has already been emitted would never end, so a run that is
    // finished by now is not awaited.
    if (!run->isFinished())
        co_await qCoro(run, &DownloadRun::finished);
    const std::optional<double> result = run->result();
    run->deleteLater();
    co_return result;
}

std::optional<QUrl> SpeedTest::providerTarget(const Playlist &playlist,
                                              const std::function<QString(const QString &)> &resolveUrl)
{
    // An Xtream playlist without a host falls through to its M3U address. One whose host gives an
    // unusable address ends with none and does not try the M3U address.
    if (playlist.type == PlaylistType::xtream && playlist.xtreamHost && !playlist.xtreamHost->isEmpty()) {
        const QString address = *playlist.xtreamHost + u"/player_api.php"_s;
        // Reserved characters of the credentials are percent-encoded ("+" is not a blank).
        const QUrl url = withQuery(QUrl(resolveUrl ? resolveUrl(address) : address),
                                   {{u"username"_s, playlist.xtreamUsername.value_or(QString())},
                                    {u"password"_s, playlist.xtreamPassword.value_or(QString())}});
        return url.isValid() && !url.host().isEmpty() ? std::optional<QUrl>(url) : std::nullopt;
    }
    if (!playlist.m3uUrl || playlist.m3uUrl->isEmpty())
        return std::nullopt;
    const QUrl source(*playlist.m3uUrl, QUrl::StrictMode);
    if (!source.isValid() || source.host().isEmpty())
        return std::nullopt;
    // Only the server root is asked: the playlist itself is not downloaded, and the path and query
    // of its address are not sent.
    QUrl root;
    root.setScheme(source.scheme());
    root.setHost(source.host());
    root.setPort(source.port());
    root.setPath(u"/"_s);
    return root;
}

QCoro::Task<std::optional<int>> SpeedTest::providerLatency(Config config, std::optional<Playlist> playlist)
{
    if (!playlist)
        co_return std::nullopt;
    const auto target = providerTarget(*playlist, config.resolveUrl);
    if (!target)
        co_return std::nullopt;
    // Any status counts as an answer here, and the first of the three attempts is counted too. The
    // best time still wins, so a slow connection setup matters only if the later ones are no
    // faster.
    co_return co_await timedGets(*target, config.tls, 3, 1, false, scaled(kProviderTimeout, config.timeScale));
}

// Limits are tested from the top and include their own value: 10 gives the Full HD line, 9.99 the
// HD line. NaN fails every comparison and gets the last one.
QString SpeedTest::verdictKey(double mbps)
{
    if (mbps >= 25)
        return u"4K için uygun"_s;
    if (mbps >= 10)
        return u"Full HD için uygun"_s;
    if (mbps >= 5)
        return u"HD için uygun"_s;
    return u"Bağlantı yavaş, görüntü takılabilir"_s;
}

// The logarithm leaves room for slow rates: 10 Mbps sits at about 0.39 and 50 at about 0.63. NaN
// and infinity count as 0, so an infinite rate shows an empty dial, not a full one.
double SpeedTest::gaugeFraction(double mbps)
{
    const double v = std::clamp(std::isfinite(mbps) ? mbps : 0.0, 0.0, 500.0);
    return std::clamp(std::log1p(v) / std::log(501.0), 0.0, 1.0);
}

QString SpeedTest::gaugeText(double mbps)
{
    // 9.96 rounds to "10.0" with one decimal, which is still below the whole-number range.
    if (mbps >= 10)
        return QString::number(std::llround(mbps));
    return QString::number(mbps, 'f', 1);
}

#include "speed_test.moc"
