/*
 * Applies a VPN configuration and answers which proxy a request takes. connect() clears the old
 * route, lets apply() set a new one (directly for an HTTP proxy, through a child engine process
 * offering a local proxy for SOCKS5 and WireGuard) and turns the outcome into a state and an error
 * text. The route is shared under m_routeLock with findProxy(), proxyFor() and mpvProxy(), which
 * may be asked at any moment. connect() and disconnect() raise m_generation, and an attempt that
 * wakes from a wait with an old number gives up without touching the state. init() also installs
 * the factory through which Qt's own requests follow the route.
 */
#include "services/vpn_service.h"

#include "services/database_service.h"
#include "services/panel_origin.h"
#include "services/secret_box.h"
#include "services/store_keys.h"
#include "utils/clock.h"
#include "utils/log.h"
#include "utils/user_error.h"

#include <QCoreApplication>
#include <QCoroNetworkReply>
#include <QCoroSignal>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHostAddress>
#include <QHostInfo>
#include <QMutexLocker>
#include <QNetworkAccessManager>
#include <QNetworkProxyFactory>
#include <QNetworkReply>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <QTimer>

#include <exception>
#include <memory>

namespace {

// Texts for the user: a UserError carries them to connect(), which keeps them in m_error, while
// check() writes its own into the result it returns.
const QString kNoServer = QStringLiteral("Sunucu adresi ve port gerekli");
const QString kBadWireGuard = QStringLiteral("Geçerli bir WireGuard yapılandırması girin");
const QString kEngineMissing = QStringLiteral("VPN bileşeni bulunamadı");
const QString kEngineNotStarted = QStringLiteral("VPN bileşeni başlatılamadı");
const QString kEngineSilent = QStringLiteral("VPN bileşeni yanıt vermedi");
const QString kEngineLost = QStringLiteral("VPN bağlantısı kesildi");
const QString kBadCredentials = QStringLiteral("Kullanıcı adı veya şifre hatalı");
const QString kTimedOut = QStringLiteral("Bağlantı zaman aşımına uğradı");
const QString kUnreachable = QStringLiteral("Sunucuya ulaşılamadı");

// The engine's protocol on its standard output and in its environment.
constexpr QLatin1StringView kReadyPrefix("READY ");
constexpr QLatin1StringView kErrorPrefix("ERROR ");
const QString kEnvUser = QStringLiteral("ZENVIO_TUNNEL_USER");
const QString kEnvPass = QStringLiteral("ZENVIO_TUNNEL_PASS");

// A newer connect() or a disconnect() took over while this attempt was waiting.
struct Superseded
{
};

// The one service Qt's application proxy factory asks; cleared when that service goes.
QMutex g_factoryLock;
VpnService *g_factoryService = nullptr;

// Qt may ask from other threads, so g_factoryLock is held for the whole answer and the service
// cannot be destroyed in the middle of one. proxyFor() takes m_routeLock inside it; code that
// holds m_routeLock must therefore not take g_factoryLock.
class RouteProxyFactory : public QNetworkProxyFactory
{
public:
    QList<QNetworkProxy> queryProxy(const QNetworkProxyQuery &query) override
    {
        // Only HTTP requests take the route; raw sockets and servers of the process stay direct.
        if (query.queryType() != QNetworkProxyQuery::UrlRequest)
            return {QNetworkProxy(QNetworkProxy::NoProxy)};
        QMutexLocker lock(&g_factoryLock);
        if (!g_factoryService)
            return {QNetworkProxy(QNetworkProxy::NoProxy)};
        return {g_factoryService->proxyFor(query.url())};
    }
};

// "host:port" split at its last colon; an IPv6 host may come in brackets.
std::pair<QString, quint16> splitHostPort(const QString &address)
{
    // The last colon divides, so "[::1]:1080" gives "::1" and 1080. With no colon, or only a
    // leading one, the whole text is the host and the port is 0; a port that is not a number or
    // exceeds 65535 becomes 0 too.
    const qsizetype colon = address.lastIndexOf(QLatin1Char(':'));
    if (colon <= 0)
        return {address, 0};
    QString host = address.left(colon);
    if (host.startsWith(QLatin1Char('[')) && host.endsWith(QLatin1Char(']')))
        host = host.mid(1, host.size() - 2);
    return {host, address.mid(colon + 1).toUShort()};
}

// An address as it appears before ":port": IPv6 literals in brackets.
QString hostForPort(const QString &address)
{
    return address.contains(QLatin1Char(':')) ? QLatin1Char('[') + address + QLatin1Char(']') : address;
}

QString textOfException(const std::exception &e)
{
    return QString::fromUtf8(e.what()).remove(QStringLiteral("Exception: "));
}

} // namespace

// Hands one host lookup's result to an awaiting coroutine.
class HostLookup : public QObject
{
    Q_OBJECT
public slots:
    void take(const QHostInfo &info) { emit done(info); }
signals:
    void done(const QHostInfo &info);
};

// Watches a starting engine's output until its first READY or ERROR line, or its end.
class EngineStart : public QObject
{
    Q_OBJECT
public:
    enum class Verdict { pending, ready, error, ended };

    explicit EngineStart(QProcess *process)
        : m_process(process)
    {
        QObject::connect(process, &QProcess::readyReadStandardOutput, this, &EngineStart::read);
        QObject::connect(process, &QProcess::finished, this, &EngineStart::ended);
        // A process that fails to start does not send finished(), so this error has to stand in
        // for its end.
        QObject::connect(process, &QProcess::errorOccurred, this, [this](QProcess::ProcessError error) {
            if (error == QProcess::FailedToStart)
                ended();
        });
    }

    [[nodiscard]] Verdict verdict() const { return m_verdict; }
    [[nodiscard]] const QString &text() const { return m_text; }

signals:
    void decided();

private:
    void read()
    {
        // Output arrives in arbitrary pieces: an unfinished line waits in m_buffer for the next
        // read, and complete lines with neither prefix are skipped.
        m_buffer += m_process->readAllStandardOutput();
        qsizetype end = 0;
        while (m_verdict == Verdict::pending && (end = m_buffer.indexOf('\n')) >= 0) {
            const QString line = QString::fromUtf8(m_buffer.left(end)).remove(QLatin1Char('\r'));
            m_buffer.remove(0, end + 1);
            if (line.startsWith(kReadyPrefix))
                decide(Verdict::ready, line.mid(kReadyPrefix.size()).trimmed());
            else if (line.startsWith(kErrorPrefix))
                decide(Verdict::error, line.mid(kErrorPrefix.size()).trimmed());
        }
    }
    void ended()
    {
        if (m_verdict != Verdict::pending)
            return;
        read(); // a last line may have come with the end
        decide(Verdict::ended, {});
    }
    void decide(Verdict verdict, const QString &text)
    {
        // The first verdict stands; the end of the process after a READY line does not change it.
        if (m_verdict != Verdict::pending)
            return;
        m_verdict = verdict;
        m_text = text;
        m_buffer.clear();
        // What the engine says afterwards is of no interest; keep its pipe drained.
        QObject::disconnect(m_process, &QProcess::readyReadStandardOutput, this, nullptr);
        QProcess *process = m_process;
        // The process is its own context here, so the draining goes on after this watcher is
        // destroyed.
        QObject::connect(process, &QProcess::readyReadStandardOutput, process,
                         [process] { process->readAllStandardOutput(); });
        emit decided();
    }

    QProcess *m_process;
    QByteArray m_buffer;
    Verdict m_verdict = Verdict::pending;
    QString m_text;
};

// Tells init() that the background connect has finished.
class ConnectDone : public QObject
{
    Q_OBJECT
signals:
    void done();
};

// --- construction -------------------------------------------------------------------------------

VpnService::Options VpnService::defaultOptions()
{
    Options options;
    options.panelHost = QUrl(panel_origin::current()).host().toLower();
    options.traceUrl = QUrl(QStringLiteral("https://" ZENVIO_TRACE_HOST "/cdn-cgi/trace"));
    return options;
}

VpnService::VpnService(Options options, QObject *parent)
    : QObject(parent)
    , m_options(std::move(options))
{
    // findProxy() compares this with a lower-cased host, so a value handed in by a caller has to
    // be lowered as well.
    m_options.panelHost = m_options.panelHost.toLower();
}

VpnService::~VpnService()
{
    {
        // Waits for a proxy query that is running on another thread; later queries then get
        // NoProxy. The pointer is cleared only if it is still ours, since another service may have
        // installed itself meanwhile.
        QMutexLocker lock(&g_factoryLock);
        if (g_factoryService == this)
            g_factoryService = nullptr;
    }
    // Engines still running or still being reaped end with us.
    for (QProcess *engine : findChildren<QProcess *>(Qt::FindDirectChildrenOnly)) {
        // Cut first, so that the engine's end during the wait below does not call engineEnded() on
        // a service being destroyed.
        engine->disconnect(this);
        if (engine->state() == QProcess::NotRunning)
            continue;
        engine->closeWriteChannel();
        engine->kill();
        // kill() returns before the process is gone; the wait reaps it, for at most two seconds
        // per engine.
        engine->waitForFinished(2000);
    }
}

VpnService &VpnService::instance()
{
    // Created on first use and not deleted here, so it stays valid for callers until the process
    // ends.
    static VpnService *service = new VpnService(defaultOptions());
    return *service;
}

QString VpnService::defaultEnginePath()
{
#ifdef Q_OS_WIN
    const QString name = QStringLiteral("zenvio_tunnel.exe");
#else
    const QString name = QStringLiteral("zenvio_tunnel");
#endif
    return QDir(QCoreApplication::applicationDirPath()).filePath(name);
}

DatabaseService &VpnService::store() const
{
    // Options may bring their own store, secret box or data directory; the shared instances are
    // used only where none is given.
    return m_options.store ? *m_options.store : DatabaseService::instance();
}

SecretBox &VpnService::secrets() const
{
    return m_options.secrets ? *m_options.secrets : SecretBox::instance();
}

QString VpnService::dataDir() const
{
    return m_options.dataDir.isEmpty() ? store().dataDir() : m_options.dataDir;
}

// --- start-up -----------------------------------------------------------------------------------

void VpnService::installProxyFactory()
{
    {
        QMutexLocker lock(&g_factoryLock);
        g_factoryService = this;
    }
    // Qt owns the factory and deletes it when another is set, so this can be called again. The
    // service pointer is set first, so the new factory's first query already finds it.
    QNetworkProxyFactory::setApplicationProxyFactory(new RouteProxyFactory);
}

void VpnService::removeLeftoverFiles() const
{
    // A WireGuard file holds a private key; one left by a crashed run must not stay on disk.
    QDir dir(dataDir());
    // The pattern has to match the names apply() builds. It would also match the file of an
    // attempt in progress, which is why init() cleans up before it connects.
    const QStringList files = dir.entryList({QStringLiteral("wg_*.conf")}, QDir::Files | QDir::Hidden);
    for (const QString &name : files) {
        if (!dir.remove(name))
            qCWarning(lcVpn) << "could not remove a leftover tunnel file";
    }
}

QCoro::Task<void> VpnService::init()
{
    removeLeftoverFiles();
    installProxyFactory();
    // The factory stays installed with the VPN off, so a later connect() takes effect without
    // another init().
    if (config().mode == VpnMode::off)
        co_return;

    // Start-up waits a bounded time; the attempt itself goes on and reports through changed().
    auto done = std::make_unique<ConnectDone>();
    // Listening begins before the attempt does; an attempt that finishes at once would otherwise
    // signal with nobody waiting, and start-up would sit out the full limit.
    auto waited = qCoro(done.get(), &ConnectDone::done, m_options.initWait);
    // The pointers are parameters and not captures: parameters are kept in the coroutine's frame,
    // while captures would go with this temporary lambda at the first suspension.
    [](QPointer<VpnService> self, QPointer<ConnectDone> done) -> QCoro::Task<void> {
        try {
            auto attempt = self->connect();
            co_await std::move(attempt);
        } catch (const std::exception &e) {
            qCWarning(lcVpn) << "the stored route could not be applied:" << e.what();
        }
        // Null once init() has stopped waiting and released the object.
        if (done)
            emit done->done();
    }(this, done.get());
    const auto finished = co_await std::move(waited);
    if (!finished)
        qCInfo(lcVpn) << "start-up goes on while the route is still connecting";
}

// --- configuration ------------------------------------------------------------------------------

VpnConfig VpnService::config() const
{
    // With nothing stored yet, an empty JSON object is parsed. openText() is the counterpart of
    // the sealText() that save() passes along.
    const QString stored = store().getString(StoreKeys::vpnConfig).value_or(QStringLiteral("{}"));
    const SecretBox &box = secrets();
    return vpnConfigFromJson(stored, [&box](const QString &value) { return box.openText(value); });
}

QCoro::Task<void> VpnService::save(VpnConfig config)
{
    // Only the stored configuration changes here; the current route stays as it is until connect()
    // is called.
    const SecretBox &box = secrets();
    const QByteArray json = vpnConfigToJson(config, [&box](const QString &clear) { return box.sealText(clear); });
    auto write = store().setString(StoreKeys::vpnConfig, QString::fromUtf8(json));
    co_await std::move(write);
}

// --- routing ------------------------------------------------------------------------------------

QString VpnService::proxy() const
{
    QMutexLocker lock(&m_routeLock);
    return m_route.proxy;
}

void VpnService::setRoute(const QString &proxy, const QString &user, const QString &pass)
{
    // Address and credentials are replaced in one step, so a reader on another thread cannot pair
    // a new proxy with the old user name.
    QMutexLocker lock(&m_routeLock);
    m_route = Route{proxy, user, pass};
}

QString VpnService::findProxy(const QUrl &url) const
{
    Route route;
    {
        QMutexLocker lock(&m_routeLock);
        route = m_route;
    }
    // An empty route means a direct connection. That is the case with the VPN off, while an
    // attempt is still connecting, and after a failure.
    if (route.proxy.isEmpty())
        return QStringLiteral("DIRECT");
    const QString host = url.host().toLower();
    // Loopback and the panel host stay direct even with an active route. Names are compared whole,
    // so a subdomain of the panel host still takes the proxy.
    if (host == QLatin1StringView("localhost") || host == QLatin1StringView("127.0.0.1") ||
        (!m_options.panelHost.isEmpty() && host == m_options.panelHost))
        return QStringLiteral("DIRECT");
    // Credentials go into the text only if it can be split again: user "ali" with password "a:b"
    // gives "PROXY ali:a:b@host:3128", where the first colon ends the name. A user "a@b" gives
    // just "PROXY host:3128".
    if (!route.user.isEmpty() && !route.user.contains(QLatin1Char('@')) && !route.user.contains(QLatin1Char(':')) &&
        !route.pass.contains(QLatin1Char('@')))
        return QStringLiteral("PROXY ") + route.user + QLatin1Char(':') + route.pass + QLatin1Char('@') + route.proxy;
    return QStringLiteral("PROXY ") + route.proxy;
}

QNetworkProxy VpnService::proxyFor(const QUrl &url) const
{
    // findProxy() only decides between direct and proxied here; address and credentials are read
    // from the route itself, because its text may have left the credentials out.
    if (findProxy(url) == QLatin1StringView("DIRECT"))
        return QNetworkProxy(QNetworkProxy::NoProxy);
    Route route;
    {
        QMutexLocker lock(&m_routeLock);
        route = m_route;
    }
    const auto [host, port] = splitHostPort(route.proxy);
    // Qt answers the proxy's 407 with the credentials of its proxy object, whatever they hold
    // (a user name with ":" or "@" cannot travel inside a proxy address).
    return QNetworkProxy(QNetworkProxy::HttpProxy, host, port, route.user, route.pass);
}

QString VpnService::mpvProxy() const
{
    // No URL is known here, so the exceptions of findProxy() for loopback and the panel host are
    // not applied.
    Route route;
    {
        QMutexLocker lock(&m_routeLock);
        route = m_route;
    }
    if (route.proxy.isEmpty())
        return {};
    QString out = QStringLiteral("http://");
    if (!route.user.isEmpty()) {
        // Percent-encoding lets every character travel in the address: user "a@b" becomes "a%40b".
        // The encoded bytes are plain ASCII, so fromLatin1() loses nothing.
        out += QString::fromLatin1(QUrl::toPercentEncoding(route.user)) + QLatin1Char(':') +
               QString::fromLatin1(QUrl::toPercentEncoding(route.pass)) + QLatin1Char('@');
    }
    return out + route.proxy;
}

void VpnService::disconnect()
{
    // Makes any attempt that is still waiting outdated: one started under 5 finds 6 when it wakes
    // and stops.
    ++m_generation;
    setRoute({}, {}, {});
    if (QProcess *engine = m_engine.data()) {
        // Forgotten before it is killed, so engineEnded() takes its end for that of a replaced
        // engine and reports no failure. The object remains our child until engineEnded() releases
        // it.
        m_engine = nullptr;
        m_startingEngine = nullptr;
        engine->closeWriteChannel();
        engine->kill();
    }
    // No notice is sent from here; connect() calls notify() once it has set the state that is to
    // be seen.
    m_state = VpnState::off;
}

QCoro::Task<bool> VpnService::connect(std::optional<VpnConfig> config)
{
    // Without an argument the stored configuration is used. The result is true for a route that
    // was applied and for mode off, false for a failed or superseded attempt.
    const VpnConfig chosen = config ? *config : this->config();
    disconnect();
    // Read after disconnect(), which has just raised it; the earlier number would make this
    // attempt look outdated to itself.
    const quint64 generation = m_generation;
    if (chosen.mode == VpnMode::off) {
        notify();
        co_return true;
    }
    m_state = VpnState::connecting;
    m_error.clear();
    notify();

    // The service may be destroyed during the wait below, so members are touched afterwards only
    // once this pointer has been checked.
    QPointer<VpnService> self(this);
    QString failure;
    // The handlers only note the failure. Whether it may be shown depends on the check after them,
    // since an outdated attempt can fail as well.
    bool failed = false;
    try {
        auto applying = apply(chosen, generation);
        co_await std::move(applying);
    } catch (const Superseded &) {
        co_return false;
    } catch (const UserError &e) {
        failed = true;
        failure = e.message();
    } catch (const std::exception &e) {
        failed = true;
        failure = textOfException(e);
    }
    if (!self || generation != m_generation)
        co_return false; // a newer attempt or a disconnect owns the state now
    if (failed) {
        // Ends an engine that may still be running, such as one that never answered, and clears
        // the route. It also sets the state to off, so the failed state has to be written after
        // it.
        disconnect();
        m_state = VpnState::failed;
        m_error = failure;
        notify();
        co_return false;
    }
    m_state = VpnState::connected;
    notify();
    co_return true;
}

// The configuration is taken by value because the coroutine needs it after its waits, when a
// caller's object could be gone. Failures leave as exceptions, and a normal return means that the
// route is set.
QCoro::Task<void> VpnService::apply(VpnConfig config, quint64 generation)
{
    QPointer<VpnService> self(this);
    // Has to be called after each wait and before setRoute(); otherwise an old attempt could
    // overwrite the route of a newer one or use a destroyed service.
    const auto stillCurrent = [&self, generation] {
        if (!self || self->m_generation != generation)
            throw Superseded{};
    };

    switch (config.mode) {
    case VpnMode::off:
        co_return;
    case VpnMode::http:
        if (config.host.isEmpty() || config.port < 1)
            throw UserError(kNoServer);
        // Nothing is contacted in this mode: the connected state then says only that the route is
        // set, and a wrong address or password shows up with the first request or in check().
        setRoute(config.host + QLatin1Char(':') + QString::number(config.port), config.user, config.pass);
        co_return;
    case VpnMode::socks5: {
        if (config.host.isEmpty() || config.port < 1)
            throw UserError(kNoServer);
        auto resolving = resolve(config.host);
        const QString address = co_await std::move(resolving);
        stillCurrent();
        // The engine receives an address that is already resolved. User name and password go
        // through the environment, because command-line arguments can be listed by other
        // processes.
        auto starting = startEngine({QStringLiteral("-mode"), QStringLiteral("socks5"), QStringLiteral("-upstream"),
                                     hostForPort(address) + QLatin1Char(':') + QString::number(config.port)},
                                    {{kEnvUser, config.user}, {kEnvPass, config.pass}});
        const QString local = co_await std::move(starting);
        stillCurrent();
        // Clients talk to the engine's local proxy, which takes no credentials from them; the
        // upstream ones were handed to the engine.
        setRoute(local, {}, {});
        co_return;
    }
    case VpnMode::wireguard: {
        // A first test only, which stops texts that are plainly something else; finer errors come
        // from the engine and pass through engineError().
        if (!config.wg.contains(QLatin1StringView("[Peer]")))
            throw UserError(kBadWireGuard);
        const QString path = QDir(dataDir()).filePath(QStringLiteral("wg_%1.conf").arg(Clock::nowMs()));
        auto resolving = resolveEndpoint(config.wg);
        const QString text = co_await std::move(resolving);
        // Checked before the file is created, so a superseded attempt does not write the key to
        // disk at all.
        stillCurrent();

        // The file holds the private key: readable by the user only, and gone as soon as the
        // engine has read it and answered, whatever the answer.
        QFile file(path);
        // NewOnly refuses a name that already exists, so the file is created fresh and gets the
        // permissions given here.
        if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly, QFileDevice::ReadOwner | QFileDevice::WriteOwner))
            throw UserError(kEngineNotStarted);
        const QByteArray bytes = text.toUtf8();
        // A short write or a failed flush counts as failure, so the engine is not started on half
        // a configuration.
        const bool written = file.write(bytes) == bytes.size() && file.flush();
        file.close();
        // A shared_ptr runs its deleter even for a null pointer, so the file is removed on every
        // way out below, by return or exception. It stands after close(), since Windows does not
        // delete a file that is still open.
        const std::shared_ptr<void> removeFile(nullptr, [path](void *) { QFile::remove(path); });
        if (!written)
            throw UserError(kEngineNotStarted);
        auto starting =
            startEngine({QStringLiteral("-mode"), QStringLiteral("wireguard"), QStringLiteral("-wg"), path}, {});
        const QString local = co_await std::move(starting);
        stillCurrent();
        setRoute(local, {}, {});
        co_return;
    }
    }
}

// --- the tunnel engine --------------------------------------------------------------------------

QString VpnService::engineError(const QString &text)
{
    // Known fragments of the engine's English messages are matched with their exact case; a
    // message with none of them reaches the user unchanged.
    if (text.contains(QLatin1StringView("PrivateKey")) || text.contains(QLatin1StringView("PublicKey")) ||
        text.contains(QLatin1StringView("PresharedKey")))
        return QStringLiteral("WireGuard anahtarı geçersiz");
    if (text.contains(QLatin1StringView("Address and a [Peer]")))
        return QStringLiteral("WireGuard yapılandırması eksik");
    if (text.contains(QLatin1StringView("could not be resolved")))
        return QStringLiteral("VPN sunucu adresi çözülemedi");
    return text;
}

QCoro::Task<QString> VpnService::startEngine(QStringList arguments, QHash<QString, QString> env)
{
    const QString path = m_options.enginePath.isEmpty() ? defaultEnginePath() : m_options.enginePath;
    // Checked apart from the start itself, so that a missing file and one that cannot be run give
    // different messages.
    if (!QFileInfo(path).isFile())
        throw UserError(kEngineMissing);

    auto *process = new QProcess(this);
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    for (auto it = env.cbegin(); it != env.cend(); ++it)
        environment.insert(it.key(), it.value());
    process->setProcessEnvironment(environment);
    // Error output is discarded; an unread pipe could fill up and block the engine.
    process->setStandardErrorFile(QProcess::nullDevice());
    QObject::connect(process, &QProcess::finished, this, [this, process] { engineEnded(process); });
    QObject::connect(process, &QProcess::errorOccurred, this, [this, process](QProcess::ProcessError error) {
        if (error == QProcess::FailedToStart)
            engineEnded(process);
    });
    // Both are set before start(), which may report a failure right away. While m_startingEngine
    // names the process, engineEnded() leaves the reporting to this coroutine.
    m_engine = process;
    m_startingEngine = process;

    QPointer<VpnService> self(this);
    QPointer<QProcess> guarded(process);
    auto watch = std::make_unique<EngineStart>(process);
    // The wait is set up before the process starts, so an early verdict is not missed. It comes
    // back empty when engineTimeout passes first.
    auto decided = qCoro(watch.get(), &EngineStart::decided, m_options.engineTimeout);
    process->start(path, arguments);
    const auto answered = co_await std::move(decided);

    // A newer attempt may have put its own engine here during the wait, and that entry must stay.
    if (self && m_startingEngine == process)
        m_startingEngine = nullptr;
    if (!answered)
        throw UserError(kEngineSilent); // the caller's disconnect() kills it
    switch (watch->verdict()) {
    case EngineStart::Verdict::ready:
        // An engine that said READY and died before we got here has no proxy to offer.
        if (!guarded || guarded->state() == QProcess::NotRunning)
            throw UserError(kEngineLost);
        // The text after READY is the port: "READY 40123" gives the loopback address with port
        // 40123.
        co_return QStringLiteral("127.0.0.1:") + watch->text();
    case EngineStart::Verdict::error:
        throw UserError(engineError(watch->text()));
    // The process ended with neither a READY nor an ERROR line, so there is no text of its own to
    // show.
    case EngineStart::Verdict::ended:
    case EngineStart::Verdict::pending:
        break;
    }
    throw UserError(kEngineNotStarted);
}

void VpnService::engineEnded(QProcess *process)
{
    // Deferred, because this runs inside a signal of the very process that is to be deleted.
    process->deleteLater();
    // Before its verdict the start itself reports the end; a replaced engine is no news.
    if (process == m_startingEngine || process != m_engine.data())
        return;
    m_engine = nullptr;
    // Cleared at once, so that requests are not sent to a local port where nobody listens any
    // more. No new attempt is started from here.
    setRoute({}, {}, {});
    m_state = VpnState::failed;
    m_error = kEngineLost;
    qCWarning(lcVpn) << "the tunnel engine ended on its own";
    notify();
}

// --- name resolution ----------------------------------------------------------------------------

QCoro::Task<QString> VpnService::resolve(QString host)
{
    // An address literal needs no lookup and is returned as written.
    if (QHostAddress literal; literal.setAddress(host))
        co_return host;
    const QString failure = host + QStringLiteral(" adresi çözülemedi");
    if (host.isEmpty())
        throw UserError(failure);

    // The receiver lives in this coroutine's frame. After the wait only locals are used, so the
    // service may be gone by then; callers check that themselves.
    auto lookup = std::make_unique<HostLookup>();
    auto answered = qCoro(lookup.get(), &HostLookup::done, m_options.resolveTimeout);
    const int id = QHostInfo::lookupHost(host, lookup.get(), &HostLookup::take);
    const auto info = co_await std::move(answered);
    if (!info) {
        // The limit passed first; the pending lookup is dropped, as its receiver is about to be
        // destroyed.
        QHostInfo::abortHostLookup(id);
        throw UserError(failure);
    }
    if (info->error() != QHostInfo::NoError || info->addresses().isEmpty())
        throw UserError(failure);
    // The first IPv4 address is preferred; the first address of the list serves when there is
    // none.
    for (const QHostAddress &address : info->addresses()) {
        if (address.protocol() == QAbstractSocket::IPv4Protocol)
            co_return address.toString();
    }
    co_return info->addresses().constFirst().toString();
}

QCoro::Task<QString> VpnService::resolveEndpoint(QString text)
{
    // Captures the part up to the host, the host (bare or in brackets) and the port. The closing
    // \s* also takes the "\r" that a text with Windows line ends keeps after the split at "\n".
    static const QRegularExpression endpoint(QStringLiteral(R"(^(\s*Endpoint\s*=\s*)([^\s:]+|\[[^\]]+\]):(\d+)\s*$)"),
                                             QRegularExpression::CaseInsensitiveOption);
    QPointer<VpnService> self(this);
    QStringList lines = text.split(QLatin1Char('\n'));
    for (QString &line : lines) {
        const QRegularExpressionMatch m = endpoint.match(line);
        if (!m.hasMatch())
            continue;
        QString host = m.captured(2);
        // A bracketed host is an IPv6 literal and stays as it is. Other hosts are resolved, and an
        // IPv6 result gets brackets so that the port can still be told apart.
        if (!host.startsWith(QLatin1Char('['))) {
            auto resolving = resolve(host);
            host = hostForPort(co_await std::move(resolving));
            // The next matching line would call resolve() on this object again, so its end has to
            // be noticed here.
            if (!self)
                throw Superseded{};
        }
        line = m.captured(1) + host + QLatin1Char(':') + m.captured(3);
    }
    co_return lines.join(QLatin1Char('\n'));
}

// --- the route test -----------------------------------------------------------------------------

QCoro::Task<VpnCheckResult> VpnService::check()
{
    VpnCheckResult result;
    // A client of its own, closed with the test: it goes through the application proxy factory
    // like every other client, so it takes the current route.
    auto network = std::make_unique<QNetworkAccessManager>();
    QNetworkRequest request(m_options.traceUrl);
    if (m_options.tls)
        request.setSslConfiguration(*m_options.tls);
    std::unique_ptr<QNetworkReply> reply(network->get(request));

    // Connecting, the head and the body each have a limit; any sign of progress restarts it.
    auto timedOut = std::make_shared<bool>(false);
    // One timer serves all phases: the first run uses the shorter of the two limits, and each sign
    // of progress starts it again with the phase limit. Only silence ends the test, not its total
    // length.
    QTimer limit;
    limit.setSingleShot(true);
    limit.setInterval(std::min(m_options.checkConnectTimeout, m_options.checkPhaseTimeout));
    QObject::connect(&limit, &QTimer::timeout, reply.get(), [timedOut, r = reply.get()] {
        *timedOut = true;
        // abort() finishes the reply and so ends the wait below. The flag is set before it, since
        // the aborted reply does not tell on its own that the time ran out.
        r->abort();
    });
    const auto progressed = [&limit, phase = m_options.checkPhaseTimeout] { limit.start(phase); };
    QObject::connect(reply.get(), &QNetworkReply::metaDataChanged, &limit, progressed);
    QObject::connect(reply.get(), &QNetworkReply::readyRead, &limit, progressed);
    QObject::connect(reply.get(), &QNetworkReply::encrypted, &limit, progressed);
    limit.start();

    auto finishing = qCoro(reply.get()).waitForFinished();
    co_await std::move(finishing);
    limit.stop();

    // Stays 0 when no HTTP answer arrived; the network error then decides the text.
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    const QNetworkReply::NetworkError error = reply->error();
    qCDebug(lcVpn) << "route test answer:" << status << error << reply->errorString();
    // Asked first, because an aborted reply can already carry a status from its head and would be
    // taken for an answer.
    if (*timedOut) {
        result.error = kTimedOut;
    } else if (status == 407 || error == QNetworkReply::ProxyAuthenticationRequiredError) {
        // A status takes precedence over Qt's error code, which is also set for answers such as
        // 404; that one is shown as "HTTP 404".
        result.error = kBadCredentials;
    } else if (status > 0) {
        const QString body = QString::fromUtf8(reply->readAll());
        if (status != 200) {
            result.error = QStringLiteral("HTTP ") + QString::number(status);
        } else {
            // The answer holds one name=value pair per line, and the multiline option lets "^" and
            // "$" match at each of them: "loc=TR" gives "TR". A missing name gives an empty text.
            // The name enters the pattern unescaped, so it must be plain letters.
            const auto field = [&body](const QString &name) {
                const QRegularExpression line(QLatin1Char('^') + name + QStringLiteral("=(.*)$"),
                                              QRegularExpression::MultilineOption);
                const QRegularExpressionMatch m = line.match(body);
                return m.hasMatch() ? m.captured(1).trimmed() : QString();
            };
            // A 200 answer is enough for success; ip and country may still be empty.
            result.ok = true;
            result.ip = field(QStringLiteral("ip"));
            result.country = field(QStringLiteral("loc"));
        }
    } else {
        switch (error) {
        case QNetworkReply::TimeoutError:
        case QNetworkReply::ProxyTimeoutError:
            result.error = kTimedOut;
            break;
        case QNetworkReply::ConnectionRefusedError:
        case QNetworkReply::HostNotFoundError:
        case QNetworkReply::ProxyConnectionRefusedError:
        case QNetworkReply::ProxyNotFoundError:
        case QNetworkReply::NetworkSessionFailedError:
        case QNetworkReply::TemporaryNetworkFailureError:
            result.error = kUnreachable;
            break;
        case QNetworkReply::UnknownNetworkError:
            // Qt reports a proxy that cannot be reached while opening an HTTPS tunnel with this
            // generic code and the socket's text ("Proxy connection refused", "Proxy host not
            // found"); a tunnel the proxy refused comes the same way with another text.
            if (reply->errorString().startsWith(QLatin1StringView("Proxy "))) {
                result.error = kUnreachable;
                break;
            }
            [[fallthrough]];
        default: {
            const QString message = reply->errorString();
            // A proxy's refusal of the tunnel may be recognisable only by the 407 in the message;
            // other messages are passed on as Qt words them.
            result.error = message.contains(QLatin1StringView("407")) ? kBadCredentials : message;
            break;
        }
        }
    }
    // Closed forcibly whatever happened: no connection of the test outlives it.
    reply->abort();
    // The reply goes before its manager, which is its parent and would otherwise delete it a first
    // time.
    reply.reset();
    network.reset();
    co_return result;
}

#include "vpn_service.moc"
