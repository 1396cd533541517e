// bench_zap: channel changes on the live TV path, for every live-buffer choice. Twenty zaps over
// twenty live channels of the demo provider on one reused main engine (through PlayerService, as
// the player screen zaps), each timed from the call to the first picture of the new channel and
// to the moving picture (the initial cache pause over and the position advancing).
//
//   bench_zap [--provider http://127.0.0.1:47801] [--zaps 20] [--buffers 2,6,12,20] [--no-cli]
//             [--each] [--mpv mpv] [--mpv-options "--opt=value …"] [--data DIR (ignored; scripts/bench passes it to
//             every benchmark)]
//
// Without --provider the demo provider next to this binary is started on free ports (media made
// lazily and warmed before the clock runs, so no encoder competes with the player).
//
// The reference is the mpv command line in the same run, on the same channels, with the options
// our engine is created with plus the same cache options. It too is one process kept between
// channels (`--idle`, each zap a "loadfile … replace" over its IPC socket), so both sides pay the
// same per-file work and neither pays a process start. Both sides are timed by the same rule from
// mpv's own events: the first picture is mpv's "playback-restart" (the first decoded frame is out
// and audio and video are ready; with cache-pause-initial the clock stays paused after it), the
// moving picture is the second distinct "time-pos" reported after it. Our side's clock starts
// before PlayerService::playChannel (the service's own work counts), the reference's when the
// command is written to the socket. Our events are read by a second mpv client handle on its own
// thread, the reference's by a blocking reader: neither waits for an event loop.
//
// Reading the numbers: the demo provider sends each new viewer a 2 s head start, then real time
// in 100 ms steps, so the moving picture comes about (buffer - 2 s + 0.5 s) after the change
// for any player; what a player adds shows as the difference to the reference.
#include "player/mpv_engine.h"
#include "player/player_service.h"
#include "player/process_setup.h"
#include "support/player_harness.h"
#include "utils/detached.h"
#include "utils/log.h"

#include <QCoreApplication>
#include <QDir>
#include <QEventLoop>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTimer>

#include <mpv/client.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <functional>
#include <mutex>
#include <optional>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <thread>
#include <unistd.h>

using namespace std::chrono_literals;
using test_support::await;
using Clock = std::chrono::steady_clock;

namespace {

// What one zap produced; none where the zap timed out before it.
struct Zap
{
    std::optional<double> firstMs;
    std::optional<double> movingMs;
};

double msSince(Clock::time_point start, Clock::time_point end)
{
    return std::chrono::duration<double, std::milli>(end - start).count();
}

// Follows one file's progress by the rule in the header comment. Fed from a reader thread.
class ZapClock
{
public:
    void start()
    {
        std::lock_guard lock(m_mutex);
        m_start = Clock::now();
        m_started = false;
        m_restart.reset();
        m_lastPos.reset();
        m_moving.reset();
        m_armed = true;
    }
    [[nodiscard]] Clock::time_point startTime()
    {
        std::lock_guard lock(m_mutex);
        return m_start;
    }
    void fileStarted()
    {
        std::lock_guard lock(m_mutex);
        if (m_armed)
            m_started = true;
    }
    void playbackRestart()
    {
        std::lock_guard lock(m_mutex);
        if (m_started && !m_restart)
            m_restart = Clock::now();
    }
    void position(double seconds)
    {
        std::lock_guard lock(m_mutex);
        if (!m_restart || m_moving)
            return;
        if (m_lastPos && seconds != *m_lastPos)
            m_moving = Clock::now();
        m_lastPos = seconds;
    }
    [[nodiscard]] bool moving()
    {
        std::lock_guard lock(m_mutex);
        return m_moving.has_value();
    }
    Zap result()
    {
        std::lock_guard lock(m_mutex);
        m_armed = false;
        Zap zap;
        if (m_restart)
            zap.firstMs = msSince(m_start, *m_restart);
        if (m_moving)
            zap.movingMs = msSince(m_start, *m_moving);
        return zap;
    }

private:
    std::mutex m_mutex;
    Clock::time_point m_start;
    bool m_armed = false;
    bool m_started = false;
    std::optional<Clock::time_point> m_restart;
    std::optional<double> m_lastPos;
    std::optional<Clock::time_point> m_moving;
};

struct Stats
{
    double median = 0;
    double p95 = 0;
    int count = 0;
};

Stats stats(std::vector<double> values)
{
    Stats s;
    s.count = static_cast<int>(values.size());
    if (values.empty())
        return s;
    std::sort(values.begin(), values.end());
    const std::size_t n = values.size();
    s.median = n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
    // Nearest rank.
    const auto rank = static_cast<std::size_t>(std::ceil(0.95 * static_cast<double>(n)));
    s.p95 = values[std::clamp<std::size_t>(rank, 1, n) - 1];
    return s;
}

QString loadAverage()
{
    QFile file(QStringLiteral("/proc/loadavg"));
    if (!file.open(QIODevice::ReadOnly))
        return QStringLiteral("?");
    return QString::fromLatin1(file.readAll()).section(QLatin1Char(' '), 0, 2);
}

// Runs the event loop until `done` or the deadline.
bool spinUntil(const std::function<bool()> &done, std::chrono::milliseconds limit)
{
    const auto deadline = Clock::now() + limit;
    while (!done()) {
        if (Clock::now() > deadline)
            return false;
        QEventLoop loop;
        QTimer::singleShot(5, &loop, &QEventLoop::quit);
        loop.exec();
    }
    return true;
}

// --- the demo provider --------------------------------------------------------------------------

struct Provider
{
    std::unique_ptr<QProcess> process;
    QString origin; // Xtream server 1
};

std::optional<Provider> startProvider(const QString &binary)
{
    Provider p;
    p.process = std::make_unique<QProcess>();
    p.process->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    p.process->start(binary, {QStringLiteral("--ports-from"), QStringLiteral("0"), QStringLiteral("--lazy-media"),
                              QStringLiteral("--quiet")});
    if (!p.process->waitForStarted(10000))
        return std::nullopt;
    static const QRegularExpression line(QStringLiteral("Xtream server 1\\s+(http://\\S+)"));
    QByteArray out;
    const bool found = spinUntil(
        [&] {
            out += p.process->readAllStandardOutput();
            const auto match = line.match(QString::fromUtf8(out));
            if (match.hasMatch())
                p.origin = match.captured(1);
            return !p.origin.isEmpty() || p.process->state() == QProcess::NotRunning;
        },
        60s);
    if (!found || p.origin.isEmpty())
        return std::nullopt;
    return p;
}

// One GET: the body, or the first bytes of it when `firstBytesOnly`.
std::optional<QByteArray> fetch(QNetworkAccessManager &nam, const QString &url, bool firstBytesOnly,
                                std::chrono::milliseconds limit)
{
    QNetworkReply *reply = nam.get(QNetworkRequest(QUrl(url)));
    QByteArray body;
    bool done = false;
    QObject::connect(reply, &QNetworkReply::readyRead, reply, [&] {
        body += reply->readAll();
        if (firstBytesOnly && !body.isEmpty()) {
            done = true;
            reply->abort();
        }
    });
    QObject::connect(reply, &QNetworkReply::finished, reply, [&] { done = true; });
    const bool ok = spinUntil([&] { return done; }, limit);
    const bool failed = !ok || (!firstBytesOnly && reply->error() != QNetworkReply::NoError) || body.isEmpty();
    reply->abort();
    reply->deleteLater();
    if (failed)
        return std::nullopt;
    return body;
}

// --- our engine ---------------------------------------------------------------------------------

// A second client of the engine's core: it receives mpv's events on its own queue, so it leaves
// the engine's untouched.
class EngineObserver
{
public:
    EngineObserver(mpv_handle *core, ZapClock &clock)
        : m_client(mpv_create_client(core, "zap-bench"))
        , m_clock(clock)
    {
        mpv_observe_property(m_client, 1, "time-pos", MPV_FORMAT_DOUBLE);
        m_thread = std::thread([this] { run(); });
    }
    ~EngineObserver()
    {
        m_stop = true;
        mpv_wakeup(m_client);
        m_thread.join();
        mpv_destroy(m_client);
    }
    EngineObserver(const EngineObserver &) = delete;
    EngineObserver &operator=(const EngineObserver &) = delete;

private:
    void run()
    {
        while (!m_stop) {
            const mpv_event *event = mpv_wait_event(m_client, 1.0);
            switch (event->event_id) {
            case MPV_EVENT_START_FILE:
                m_clock.fileStarted();
                break;
            case MPV_EVENT_PLAYBACK_RESTART:
                m_clock.playbackRestart();
                break;
            case MPV_EVENT_PROPERTY_CHANGE: {
                const auto *property = static_cast<const mpv_event_property *>(event->data);
                if (property->format == MPV_FORMAT_DOUBLE)
                    m_clock.position(*static_cast<const double *>(property->data));
                break;
            }
            default:
                break;
            }
        }
    }

    mpv_handle *m_client;
    ZapClock &m_clock;
    std::atomic_bool m_stop = false;
    std::thread m_thread;
};

std::vector<Zap> zapOurs(test_support::PlayerHarness &harness, const QStringList &urls, int bufferSecs,
                         std::chrono::milliseconds limit)
{
    PlayerService &player = harness.player();
    await(player.setLiveBufferSecs(bufferSecs));
    ZapClock clock;
    EngineObserver observer(player.mainPlayer()->sharedHandle().get(), clock);
    std::vector<Zap> zaps;
    for (int i = 0; i < urls.size(); ++i) {
        Channel channel(QStringLiteral("zap%1").arg(i), QStringLiteral("Zap %1").arg(i), urls.at(i), std::nullopt);
        channel.streamType = StreamType::Live;
        clock.start();
        runDetached(player.playChannel(channel), lcPlayer(), "zap");
        spinUntil([&] { return clock.moving(); }, limit);
        zaps.push_back(clock.result());
    }
    await(player.stop());
    return zaps;
}

// --- the mpv command line -----------------------------------------------------------------------

class MpvCli
{
public:
    // `options` are mpv's own, without the IPC socket, which this adds.
    MpvCli(const QString &binary, const QStringList &options)
    {
        m_socketPath = m_dir.filePath(QStringLiteral("ipc"));
        QStringList args = options;
        args << QStringLiteral("--input-ipc-server=%1").arg(m_socketPath);
        m_commandLine = binary + QLatin1Char(' ') + options.join(QLatin1Char(' '));
        m_process.setProcessChannelMode(QProcess::ForwardedChannels);
        m_process.start(binary, args);
        if (!m_process.waitForStarted(10000))
            return;
        // The socket appears once mpv has initialised.
        const auto deadline = Clock::now() + 10s;
        while (Clock::now() < deadline && m_fd < 0) {
            const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
            sockaddr_un address{};
            address.sun_family = AF_UNIX;
            const QByteArray path = QFile::encodeName(m_socketPath);
            std::memcpy(address.sun_path, path.constData(), std::min<std::size_t>(path.size(), 100));
            if (::connect(fd, reinterpret_cast<const sockaddr *>(&address), sizeof address) == 0)
                m_fd = fd;
            else {
                ::close(fd);
                std::this_thread::sleep_for(20ms);
            }
        }
        if (m_fd >= 0)
            send(QJsonArray{QStringLiteral("observe_property"), 1, QStringLiteral("time-pos")});
    }
    ~MpvCli()
    {
        if (m_fd >= 0) {
            send(QJsonArray{QStringLiteral("quit")});
            ::close(m_fd);
        }
        if (!m_process.waitForFinished(5000))
            m_process.kill();
        m_process.waitForFinished(2000);
    }
    MpvCli(const MpvCli &) = delete;
    MpvCli &operator=(const MpvCli &) = delete;

    [[nodiscard]] bool ready() const { return m_fd >= 0; }
    [[nodiscard]] const QString &commandLine() const { return m_commandLine; }

    Zap zap(const QString &url, std::chrono::milliseconds limit)
    {
        ZapClock clock;
        clock.start();
        send(QJsonArray{QStringLiteral("loadfile"), url, QStringLiteral("replace")});
        const auto deadline = clock.startTime() + limit;
        while (!clock.moving() && Clock::now() < deadline) {
            pollfd p{m_fd, POLLIN, 0};
            if (::poll(&p, 1, 50) <= 0)
                continue;
            char buffer[4096];
            const ssize_t n = ::read(m_fd, buffer, sizeof buffer);
            if (n <= 0)
                break;
            m_pending.append(buffer, n);
            qsizetype end = 0;
            while ((end = m_pending.indexOf('\n')) >= 0) {
                const QJsonObject message = QJsonDocument::fromJson(m_pending.left(end)).object();
                m_pending.remove(0, end + 1);
                const QString event = message.value(QStringLiteral("event")).toString();
                if (event == QLatin1String("start-file"))
                    clock.fileStarted();
                else if (event == QLatin1String("playback-restart"))
                    clock.playbackRestart();
                else if (event == QLatin1String("property-change") && message.value(QStringLiteral("data")).isDouble())
                    clock.position(message.value(QStringLiteral("data")).toDouble());
            }
        }
        return clock.result();
    }

private:
    void send(const QJsonArray &command)
    {
        const QByteArray line =
            QJsonDocument(QJsonObject{{QStringLiteral("command"), command}}).toJson(QJsonDocument::Compact) + '\n';
        if (::write(m_fd, line.constData(), line.size()) != line.size())
            std::fprintf(stderr, "mpv IPC write failed\n");
    }

    QTemporaryDir m_dir;
    QString m_socketPath;
    QString m_commandLine;
    QProcess m_process;
    int m_fd = -1;
    QByteArray m_pending;
};

// The options our main engine is created with (MpvEngine's constructor and the main engine's
// configuration), headless, plus the live options PlayerService sets before each channel.
QStringList cliOptions(int bufferSecs)
{
    const MpvEngineConfig config = PlayerService::mainEngineConfig();
    const QString bytes = QString::number(config.demuxerMaxBytes);
    return {QStringLiteral("--no-config"),
            QStringLiteral("--idle=yes"),
            QStringLiteral("--terminal=no"),
            QStringLiteral("--vo=null"),
            QStringLiteral("--ao=null"),
            QStringLiteral("--hwdec=no"),
            QStringLiteral("--ytdl=no"),
            QStringLiteral("--audio-display=no"),
            QStringLiteral("--demuxer-max-bytes=%1").arg(bytes),
            QStringLiteral("--demuxer-max-back-bytes=%1").arg(bytes),
            QStringLiteral("--network-timeout=12"),
            QStringLiteral("--cache-pause-initial=yes"),
            QStringLiteral("--cache-pause-wait=%1").arg(bufferSecs),
            QStringLiteral("--demuxer-lavf-analyzeduration=1")};
}

bool g_eachZap = false;

void printRow(const char *who, int buffer, const std::vector<Zap> &zaps)
{
    if (g_eachZap) {
        for (const Zap &z : zaps)
            std::printf("  %s %d s: first %.0f ms, moving %.0f ms\n", who, buffer, z.firstMs.value_or(-1),
                        z.movingMs.value_or(-1));
    }
    std::vector<double> first;
    std::vector<double> moving;
    for (const Zap &z : zaps) {
        if (z.firstMs)
            first.push_back(*z.firstMs);
        if (z.movingMs)
            moving.push_back(*z.movingMs);
    }
    const Stats f = stats(first);
    const Stats m = stats(moving);
    std::printf("| %2d s   | %-8s | %8.0f | %8.0f | %9.0f | %9.0f | %2d/%-2d |\n", buffer, who, f.median, f.p95,
                m.median, m.p95, std::min(f.count, m.count), static_cast<int>(zaps.size()));
    std::fflush(stdout);
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    process_setup::useMpvNumericLocale();
    const QStringList args = QCoreApplication::arguments();
    auto value = [&](const char *name, const QString &fallback) {
        const qsizetype i = args.indexOf(QString::fromLatin1(name));
        return i >= 0 && i + 1 < args.size() ? args.at(i + 1) : fallback;
    };
    const int zapCount = qBound(1, value("--zaps", QStringLiteral("20")).toInt(), 32);
    QList<int> buffers;
    for (const QString &b : value("--buffers", QStringLiteral("2,6,12,20")).split(QLatin1Char(',')))
        buffers.append(b.toInt());
    const bool withCli = !args.contains(QStringLiteral("--no-cli"));
    g_eachZap = args.contains(QStringLiteral("--each"));
    const QString mpvBinary = value("--mpv", QStringLiteral("mpv"));
    const QStringList cliExtra = value("--mpv-options", QString()).split(QLatin1Char(' '), Qt::SkipEmptyParts);

    QString origin = value("--provider", QString());
    std::optional<Provider> provider;
    if (origin.isEmpty()) {
        provider =
            startProvider(QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("fake_provider")));
        if (!provider) {
            std::fprintf(stderr, "the demo provider did not start\n");
            return 1;
        }
        origin = provider->origin;
    }

    // The channels: the first live streams of the account, each asked for once before the clock
    // runs so that its media exists.
    QNetworkAccessManager nam;
    const auto list =
        fetch(nam, origin + QStringLiteral("/player_api.php?username=demo&password=demo&action=get_live_streams"),
              false, 30s);
    if (!list) {
        std::fprintf(stderr, "no live list from %s\n", qPrintable(origin));
        return 1;
    }
    QStringList urls;
    for (const QJsonValue &entry : QJsonDocument::fromJson(*list).array()) {
        if (urls.size() == zapCount)
            break;
        const int id = entry.toObject().value(QStringLiteral("stream_id")).toVariant().toInt();
        urls.append(QStringLiteral("%1/live/demo/demo/%2.ts").arg(origin).arg(id));
    }
    for (const QString &url : std::as_const(urls)) {
        if (!fetch(nam, url, true, 120s)) {
            std::fprintf(stderr, "no stream at %s\n", qPrintable(url));
            return 1;
        }
    }

    std::printf("bench_zap: %d zaps per buffer over %lld channels of %s; load before: %s\n", zapCount,
                static_cast<long long>(urls.size()), qPrintable(origin), qPrintable(loadAverage()));
    std::printf("| buffer | player   | first ms | first p95 | moving ms | moving p95 | ok    |\n");
    std::printf("|--------|----------|----------|-----------|-----------|------------|-------|\n");
    std::fflush(stdout);

    test_support::PlayerHarness harness;
    harness.make();
    QStringList commandLines;
    for (const int buffer : std::as_const(buffers)) {
        const auto limit = std::chrono::milliseconds(buffer * 1000 + 20000);
        printRow("ours", buffer, zapOurs(harness, urls, buffer, limit));
        if (!withCli)
            continue;
        MpvCli cli(mpvBinary, cliOptions(buffer) + cliExtra);
        if (!cli.ready()) {
            std::fprintf(stderr, "%s did not start (install Debian's mpv package)\n", qPrintable(mpvBinary));
            return 1;
        }
        commandLines.append(cli.commandLine());
        std::vector<Zap> zaps;
        for (const QString &url : std::as_const(urls))
            zaps.push_back(cli.zap(url, limit));
        printRow("mpv CLI", buffer, zaps);
    }
    std::printf("load after: %s\n", qPrintable(loadAverage()));
    for (const QString &line : std::as_const(commandLines))
        std::printf("reference: %s --input-ipc-server=SOCKET\n", qPrintable(line));
    if (provider) {
        provider->process->terminate();
        provider->process->waitForFinished(5000);
    }
    return 0;
}
