#pragma once

#include "models/launch_ad.h"

#include <QCoroTask>
#include <QJsonValue>
#include <QList>
#include <QObject>
#include <QSet>
#include <QString>
#include <QVariantList>
#include <QVariantMap>

#include <chrono>
#include <functional>
#include <optional>
#include <utility>

class DatabaseService;
class PanelService;

// The provider's image ads: the cached list ("launch_ads") with its image files "ad_<id>.<ext>"
// in the support directory, the choice of a launch ad by weight, the quick look-up at start and
// the impressions and clicks reported to the panel. Images are shown only from disk, so an ad
// never waits for the network. On a television nothing is ever ready, yet the cache is kept.
class AdCache : public QObject
{
    Q_OBJECT
    Q_PROPERTY(int adsVersion READ adsVersion NOTIFY adsVersionChanged FINAL)
    Q_PROPERTY(QVariantList bannerAds READ bannerList NOTIFY adsVersionChanged FINAL)

public:
    static constexpr std::chrono::milliseconds kImageTimeout{20'000};
    static constexpr std::chrono::milliseconds kQuickTimeout{2'000};
    static constexpr std::chrono::milliseconds kQuickCacheWait{3'000};
    static constexpr std::chrono::milliseconds kEventTimeout{8'000};
    // An image larger than this is not an ad we keep (nor memory we spend).
    static constexpr qint64 kMaxImageBytes = 8 * 1024 * 1024;

    // Uniform draw in [0, n): tests hand in a seeded generator.
    using Draw = std::function<quint64(quint64)>;

    struct Options
    {
        PanelService *panel = nullptr; // device type, pool codes, the panel's endpoints
        DatabaseService *store = nullptr;
        QString dir;    // where the image files live
        Draw draw = {}; // none: the system's generator
    };

    explicit AdCache(Options options, QObject *parent = nullptr);
    // The process-wide cache over the process-wide panel client and store.
    static AdCache &instance();

    [[nodiscard]] int adsVersion() const { return m_version; }
    [[nodiscard]] bool adsAllowed() const;

    // Downloads the images of a panel answer's "ads" value and rewrites the cache. One run at a
    // time: a run that a newer list overtakes (waiting or between two downloads) stops without
    // writing, so the latest list wins and no run deletes the files of another.
    QCoro::Task<void> cacheAds(QJsonValue ads);
    [[nodiscard]] QList<LaunchAd> cachedAds() const;
    // Cached ads of that placement whose image is on disk now; none on a television.
    [[nodiscard]] QList<LaunchAd> readyAds(const QString &placement) const;
    [[nodiscard]] std::optional<LaunchAd> launchAdFor();
    [[nodiscard]] QList<LaunchAd> bannerAds() const { return readyAds(LaunchAd::placementBanner()); }
    // Asks the panel for the ads (2 s), waits at most 3 s for their caching and picks a launch
    // ad; none on a television or on any failure. Caching that takes longer goes on.
    QCoro::Task<std::optional<LaunchAd>> fetchLaunchAdQuick(std::optional<QString> playlistId);
    // Reports "impression" or "click"; never fails.
    QCoro::Task<void> adEvent(qint64 id, QString event);
    // The same without waiting.
    void reportEvent(qint64 id, const QString &event);

    // The shell's once-per-process launch ad: the cached choice, else the quick look-up. Only
    // the first call in a process can give one.
    QCoro::Task<std::optional<LaunchAd>> takeLaunchAd(std::optional<QString> playlistId);

    // For the interface: id, image (a file URL), clickUrl, duration, skipAfter.
    static QVariantMap toVariant(const LaunchAd &ad);
    [[nodiscard]] QVariantList bannerList() const;
    // A banner's first showing in this process counts one impression; true when it did now.
    Q_INVOKABLE bool countBannerImpression(qint64 id);
    // A tap on an ad: only web addresses are reported as clicks and handed on to be opened.
    Q_INVOKABLE bool openClick(qint64 id, const QString &clickUrl);
    Q_INVOKABLE void reportImpression(qint64 id) { reportEvent(id, QStringLiteral("impression")); }

    // The launch ad is chosen at most once per process.
    [[nodiscard]] bool launchAdDone() const { return m_launchAdDone; }
    // Marks it done and returns whether this call was the first.
    bool takeLaunchAdTurn() { return !std::exchange(m_launchAdDone, true); }

signals:
    void adsVersionChanged();
    // A caching run ended (written, superseded or failed).
    void cacheRunEnded();
    // The caching started by a quick look-up ended.
    void quickCachingEnded();
    // A clicked ad's address, checked: the interface opens it in the browser.
    void openRequested(const QString &url);

private:
    // The image's bytes, or none (not http(s), not 200, empty, too large, cut off, time-out).
    QCoro::Task<std::optional<QByteArray>> download(QString url);
    QCoro::Task<void> runCache(QList<LaunchAd> ads, quint64 generation);
    [[nodiscard]] bool superseded(quint64 generation) const { return generation != m_generation; }

    Options m_options;
    int m_version = 0;
    quint64 m_generation = 0;
    bool m_running = false;
    bool m_launchAdDone = false;
    QSet<qint64> m_counted; // banner ids already counted in this process
};
