/*
 * Turns an ad list answered by the panel into image files plus a stored list, and serves ads from
 * those two alone. cacheAds parses the list and queues behind a run in progress; runCache fetches
 * missing images, stores the list, raises the version and then deletes leftovers. cachedAds,
 * readyAds and launchAdFor read the result back from store and disk. m_generation and m_running
 * order the runs, and the object may be destroyed during an await, so the caching coroutines test
 * a QPointer before touching members again. Events go out as detached posts whose outcome is
 * ignored.
 */
#include "services/ad_cache.h"

#include "services/database_service.h"
#include "services/panel_service.h"
#include "services/store_keys.h"
#include "utils/detached.h"
#include "utils/log.h"
#include "utils/worker.h"

#include <QCoroNetworkReply>
#include <QCoroSignal>
#include <QDeadlineTimer>
#include <QDir>
#include <QFileInfo>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPointer>
#include <QRandomGenerator>
#include <QSaveFile>
#include <QSet>
#include <QTimer>

#include <exception>
#include <memory>

namespace {

const QString kAdFile = QStringLiteral("ad.php");
const QString kEventFile = QStringLiteral("ad_event.php");
const QString kFilePrefix = QStringLiteral("ad_");

// Deletion waits for the event loop, because download can leave its scope while one of the reply's
// own signals is still being delivered.
struct DeleteLater
{
    void operator()(QObject *o) const { o->deleteLater(); }
};

// Qt's network manager would also read file: and qrc: addresses; an ad image comes from the web.
bool isWebAddress(const QUrl &url)
{
    const QString scheme = url.scheme().toLower();
    return url.isValid() && (scheme == QLatin1String("http") || scheme == QLatin1String("https")) &&
           !url.host().isEmpty();
}

// Written beside the target and renamed over it, so a failed write never leaves half an image
// under an ad's name.
bool writeWhole(const QString &dir, const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(dir);
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    // A short write returns before commit, and QSaveFile then drops the temporary file and leaves
    // the target as it was.
    if (file.write(bytes) != bytes.size())
        return false;
    return file.commit();
}

// Every "ad_" file directly in the folder that no kept ad names (earlier ads, leftovers of a
// write that was cut short). Failures are of no consequence.
void removeStrays(const QString &dir, const QSet<QString> &keep)
{
    QDir folder(dir);
    const QStringList names = folder.entryList({kFilePrefix + QLatin1Char('*')}, QDir::Files | QDir::Hidden);
    for (const QString &name : names) {
        if (!keep.contains(name))
            folder.remove(name);
    }
}

} // namespace

AdCache::AdCache(Options options, QObject *parent)
    : QObject(parent)
    , m_options(std::move(options))
{
    Q_ASSERT(m_options.panel && m_options.store);
    if (!m_options.draw)
        m_options.draw = [](quint64 n) {
            // A draw over nothing gives 0 instead of a division by zero.
            return n == 0 ? 0 : QRandomGenerator::global()->generate64() % n; // n is tiny: the bias is nil
        };
}

AdCache &AdCache::instance()
{
    // Never destroyed, like the panel client it reports through.
    static auto *cache = new AdCache(
        Options{&PanelService::instance(), &DatabaseService::instance(), DatabaseService::instance().dataDir(), {}});
    return *cache;
}

bool AdCache::adsAllowed() const
{
    return m_options.panel->deviceType() != DeviceType::tv;
}

QList<LaunchAd> AdCache::cachedAds() const
{
    // Parsed from the store at each call, with no copy in memory, so readers see a new list as
    // soon as runCache has stored it.
    const std::optional<QString> stored = m_options.store->getString(StoreKeys::launchAds);
    return stored ? LaunchAd::listFromStore(*stored) : QList<LaunchAd>{};
}

QList<LaunchAd> AdCache::readyAds(const QString &placement) const
{
    if (!adsAllowed())
        return {};
    QList<LaunchAd> out;
    const QList<LaunchAd> cached = cachedAds();
    for (const LaunchAd &ad : cached) {
        // One stat per cached ad: the list is a handful, and the answer must be "on disk now".
        if (ad.placement == placement && ad.localPath && QFileInfo::exists(*ad.localPath))
            out.append(ad);
    }
    return out;
}

// Weighted choice: the draw walks through the ads, using up each weight in turn. With weights 3
// and 1 the total is 4; a draw of 2 gives 2 - 3 = -1 and picks the first, a draw of 3 gives 0 and
// then -1 and picks the second. An ad of weight 0 cannot bring the remainder below zero, so it is
// not picked by the walk.
std::optional<LaunchAd> AdCache::launchAdFor()
{
    const QList<LaunchAd> ready = readyAds(LaunchAd::placementLaunch());
    quint64 total = 0;
    for (const LaunchAd &ad : ready)
        total += static_cast<quint64>(ad.weight);
    // Covers both an empty list and one whose weights are all 0; past this point ready has at
    // least one ad.
    if (total == 0)
        return std::nullopt;
    qint64 r = static_cast<qint64>(m_options.draw(total));
    for (const LaunchAd &ad : ready) {
        r -= ad.weight;
        if (r < 0)
            return ad;
    }
    // Reached only if the draw function returns a number outside [0, total).
    return ready.last();
}

QCoro::Task<void> AdCache::cacheAds(QJsonValue ads)
{
    const std::optional<QList<LaunchAd>> list = LaunchAd::listFromAnswer(ads);
    if (!list) {
        qCWarning(lcPanel) << "an ad without a numeric id: the ad list was not used";
        co_return;
    }
    // Counted only after the list has parsed, so an unusable answer does not stop a run in
    // progress.
    const quint64 generation = ++m_generation;
    QPointer<AdCache> self(this);
    // Several lists may wait here. If run 1 is downloading when lists 2 and 3 arrive, the
    // generation is 3: run 1 stops at its next check, 2 wakes, finds itself overtaken and leaves,
    // and 3 runs.
    while (m_running) {
        co_await qCoro(this, &AdCache::cacheRunEnded);
        if (!self || superseded(generation))
            co_return;
    }
    if (superseded(generation))
        co_return;
    m_running = true;
    try {
        co_await runCache(*list, generation);
    } catch (const std::exception &e) {
        // Caught here so that the flag below is still cleared; otherwise later lists would wait
        // for a run that had already failed.
        qCWarning(lcPanel) << "caching ads:" << e.what();
    }
    if (!self)
        co_return;
    // Cleared before the signal: a waiter that resumes during the emit tests m_running again, and
    // would otherwise go back to waiting for a signal already sent.
    m_running = false;
    emit cacheRunEnded();
}

QCoro::Task<void> AdCache::runCache(QList<LaunchAd> ads, quint64 generation)
{
    QPointer<AdCache> self(this);
    const QString dir = m_options.dir;
    QList<LaunchAd> kept;
    for (LaunchAd &ad : ads) {
        if (superseded(generation))
            co_return;
        const QString path = QDir(dir).filePath(ad.fileName());
        // A file already present under the ad's name is used as it is, without a download.
        const bool present = co_await worker::run([path] { return QFileInfo(path).isFile(); });
        if (!self)
            co_return;
        if (!present) {
            const std::optional<QByteArray> body = co_await download(ad.imageUrl);
            if (!self)
                co_return;
            // A failed image costs only its own ad: it is left out of the stored list and the loop
            // goes on. If every image fails, an empty list is stored.
            if (!body)
                continue;
            const bool written =
                co_await worker::run([dir, path, bytes = *body] { return writeWhole(dir, path, bytes); });
            if (!self)
                co_return;
            if (!written) {
                qCWarning(lcPanel) << "could not store the image of ad" << ad.id;
                continue;
            }
        }
        ad.localPath = path;
        kept.append(ad);
    }
    // The last point at which a newer list can stop this run. From here on it finishes, and the
    // newer one waits for cacheRunEnded.
    if (superseded(generation))
        co_return;

    // The new list is stored and announced before old files go, so the stored list does not name
    // files this run has deleted. An interruption in between leaves only strays for a later run.
    co_await m_options.store->setString(StoreKeys::launchAds, LaunchAd::listToStore(kept));
    if (!self)
        co_return;
    ++m_version;
    emit adsVersionChanged();

    QSet<QString> keep;
    for (const LaunchAd &ad : std::as_const(kept))
        keep.insert(ad.fileName());
    co_await worker::run([dir, keep] { removeStrays(dir, keep); });
}

QCoro::Task<std::optional<QByteArray>> AdCache::download(QString url)
{
    const QUrl address(url);
    if (!isWebAddress(address))
        co_return std::nullopt;
    const PanelApi::Config &config = m_options.panel->api().config();
    QNetworkRequest request(address);
    request.setSslConfiguration(config.tls);
    QNetworkReply *raw = config.network->get(request);
    const std::unique_ptr<QNetworkReply, DeleteLater> reply(raw);
    // Shared with the handler, because the reply and its connections outlive this coroutine's
    // frame until the deferred deletion.
    auto tooLarge = std::make_shared<bool>(false);
    // Stopped as soon as the announced or received size passes the cap.
    connect(raw, &QNetworkReply::downloadProgress, raw, [raw, tooLarge](qint64 received, qint64 total) {
        // The total is -1 while the server announces no size; then the received count alone
        // triggers the stop.
        if (received > kMaxImageBytes || total > kMaxImageBytes) {
            *tooLarge = true;
            raw->abort();
        }
    });
    // The reply is the timer's context, so the time-out lapses with it. An abort finishes the
    // reply with an error, which ends the await below.
    QTimer::singleShot(m_options.panel->api().scaled(kImageTimeout), raw, [raw] { raw->abort(); });
    co_await raw;
    const int status = raw->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    if (*tooLarge || raw->error() != QNetworkReply::NoError || status != 200)
        co_return std::nullopt;
    QByteArray body = raw->readAll();
    if (body.isEmpty() || body.size() > kMaxImageBytes)
        co_return std::nullopt;
    co_return body;
}

QCoro::Task<std::optional<LaunchAd>> AdCache::fetchLaunchAdQuick(std::optional<QString> playlistId)
{
    if (!adsAllowed())
        co_return std::nullopt;
    QPointer<AdCache> self(this);
    try {
        PanelService &panel = *m_options.panel;
        QueryItems query{{QStringLiteral("type"), panel.deviceType()}};
        if (playlistId) {
            if (const std::optional<QString> code = panel.poolCodeOf(*playlistId))
                query.append({QStringLiteral("pool"), *code});
        }
        const std::optional<HttpAnswer> answer = co_await panel.api().get(kAdFile, query, kQuickTimeout);
        if (!self || !answer || answer->status != 200)
            co_return std::nullopt;
        const QJsonDocument doc = co_await worker::run([copy = *answer] { return copy.json(); });
        if (!self || !doc.isObject())
            co_return std::nullopt;

        // The caching run lives on when the wait ends; its result serves the next start.
        auto finished = std::make_shared<bool>(false);
        // The lambda captures nothing and takes its data as parameters: those are kept in the
        // coroutine's frame, while captures would die with the temporary lambda at the first
        // suspension.
        runDetached(
            [](QPointer<AdCache> cache, QJsonValue ads, std::shared_ptr<bool> done) -> QCoro::Task<void> {
                try {
                    co_await cache->cacheAds(ads);
                } catch (const std::exception &e) {
                    qCWarning(lcPanel) << "caching ads:" << e.what();
                }
                *done = true;
                if (cache)
                    emit cache->quickCachingEnded();
            }(self, doc.object().value(QLatin1String("ads")), finished),
            lcPanel(), "caching ads");
        const QDeadlineTimer deadline(panel.api().scaled(kQuickCacheWait));
        // The flag, not the signal, says that this caching ended: it may be set before the wait
        // begins, and another look-up's signal can also wake the loop. Each round waits only for
        // the time left.
        while (!*finished && !deadline.hasExpired()) {
            co_await qCoro(this, &AdCache::quickCachingEnded, std::chrono::milliseconds(deadline.remainingTime()));
            if (!self)
                co_return std::nullopt;
        }
        if (!self)
            co_return std::nullopt;
        // Picks from whatever is stored and on disk by now, even if the wait ran out.
        co_return launchAdFor();
    } catch (const std::exception &e) {
        qCWarning(lcPanel) << "quick ad look-up:" << e.what();
    }
    co_return std::nullopt;
}

// The arguments are taken by value because the coroutine outlives the caller's strings. Nothing of
// this object is used after the await, so it needs no QPointer.
QCoro::Task<void> AdCache::adEvent(qint64 id, QString event)
{
    try {
        const QJsonObject body{{QStringLiteral("ad_id"), id}, {QStringLiteral("event"), event}};
        [[maybe_unused]] const auto answer = co_await m_options.panel->api().post(kEventFile, body, kEventTimeout);
    } catch (const std::exception &e) {
        qCDebug(lcPanel) << "ad event:" << e.what();
    }
}

void AdCache::reportEvent(qint64 id, const QString &event)
{
    runDetached(adEvent(id, event), lcPanel(), "ad event");
}

QVariantMap AdCache::toVariant(const LaunchAd &ad)
{
    return {
        {QStringLiteral("id"), ad.id},
        {QStringLiteral("image"), ad.localPath ? QUrl::fromLocalFile(*ad.localPath).toString() : QString()},
        {QStringLiteral("clickUrl"), ad.clickUrl},
        {QStringLiteral("duration"), ad.duration},
        {QStringLiteral("skipAfter"), ad.skipAfter},
    };
}

QVariantList AdCache::bannerList() const
{
    QVariantList out;
    const QList<LaunchAd> ads = bannerAds();
    for (const LaunchAd &ad : ads)
        out.append(toVariant(ad));
    return out;
}

QCoro::Task<std::optional<LaunchAd>> AdCache::takeLaunchAd(std::optional<QString> playlistId)
{
    // The turn is spent before the cache or the panel is asked, so a failed look-up uses it up
    // too, and a second call during the look-up gets none.
    if (!takeLaunchAdTurn())
        co_return std::nullopt;
    if (std::optional<LaunchAd> cached = launchAdFor())
        co_return cached;
    co_return co_await fetchLaunchAdQuick(std::move(playlistId));
}

bool AdCache::countBannerImpression(qint64 id)
{
    if (m_counted.contains(id))
        return false;
    // Recorded before the report goes out, so an impression whose post fails is not sent again by
    // a later showing.
    m_counted.insert(id);
    reportEvent(id, QStringLiteral("impression"));
    return true;
}

bool AdCache::openClick(qint64 id, const QString &clickUrl)
{
    const QUrl url(clickUrl);
    if (!isWebAddress(url))
        return false;
    reportEvent(id, QStringLiteral("click"));
    emit openRequested(url.toString());
    return true;
}
