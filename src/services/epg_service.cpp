/*
 * Keeps the programmes of recently wanted channels in memory and fills them from a local store
 * through worker tasks. want() and nowNext() queue missing ids, a short timer gathers them,
 * loadWindows() reads them in batches, and loadShortGuides() asks an Xtream server about channels
 * the store left empty. runImport() renews the store and queues the held windows again. After an
 * await each coroutine checks that the service still exists, then compares m_generation (another
 * source) and, in the two loaders, m_importSerial (a new guide) with the values it started from.
 * Nothing is loaded before a store path and a playlist are set.
 */
#include "services/epg_service.h"

#include "services/epg_import.h"
#include "services/epg_store.h"
#include "utils/clock.h"
#include "utils/detached.h"
#include "utils/worker.h"

#include "services/net_fetch.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLocale>
#include <QUrlQuery>

#include <algorithm>

Q_LOGGING_CATEGORY(lcEpg, "zenvio.epg")

namespace {

constexpr qsizetype kWindowBatch = 400;
constexpr qsizetype kShortBatch = 12;

// Removes each trailing slash, so "host//" and "host" give the same address once a path starting
// with a slash is appended.
QString trimmedBase(QString base)
{
    while (base.endsWith(u'/'))
        base.chop(1);
    return base;
}

QUrl xtreamApi(const Playlist &p, const QList<QPair<QString, QString>> &extra)
{
    QUrl url(trimmedBase(p.xtreamHost.value_or(QString())) + QStringLiteral("/player_api.php"));
    QUrlQuery q;
    // Values are percent-encoded beforehand because QUrlQuery leaves a plus sign as it is, which
    // servers commonly read as a space: "a+b&c" goes in as "a%2Bb%26c".
    q.addQueryItem(QStringLiteral("username"),
                   QString::fromLatin1(QUrl::toPercentEncoding(p.xtreamUsername.value_or(QString()))));
    q.addQueryItem(QStringLiteral("password"),
                   QString::fromLatin1(QUrl::toPercentEncoding(p.xtreamPassword.value_or(QString()))));
    for (const auto &[k, v] : extra)
        q.addQueryItem(k, v);
    url.setQuery(q);
    return url;
}

bool isXtream(const std::optional<Playlist> &p)
{
    // The host is part of the test, so code behind it can rely on the playlist and its host being
    // set.
    return p && p->type == PlaylistType::xtream && p->xtreamHost;
}

} // namespace

EpgService::EpgService(QObject *parent)
    : QObject(parent)
{
    m_batch.setSingleShot(true);
    // Views ask for their rows one by one; the 30 ms gather these calls into one store read.
    m_batch.setInterval(30);
    connect(&m_batch, &QTimer::timeout, this, [this] { runDetached(loadWindows(), lcEpg(), "guide window"); });
    // Progress lines move with the clock: a tick a minute while the guide is in use.
    m_minute.setInterval(60 * 1000);
    connect(&m_minute, &QTimer::timeout, this, [this] {
        if (!m_programs.isEmpty()) {
            changedAll();
            bump();
        }
    });
    // Re-checks the age of the stored guide now and then; the import itself runs only when due.
    m_tick.setInterval(30 * 60 * 1000);
    connect(&m_tick, &QTimer::timeout, this, [this] {
        if (m_started)
            runDetached(runImport(false), lcEpg(), "guide import");
    });
}

QString EpgService::guideIdOf(const Channel &channel)
{
    return channel.epgChannelId.value_or(channel.id);
}

std::optional<EpgProgram> EpgService::getCurrentProgram(const QString &guideId) const
{
    const qint64 now = Clock::nowMs();
    for (const EpgProgram &p : m_programs.value(guideId)) {
        // The end is exclusive: at 10:30 sharp a programme from 10:00 to 10:30 is over and the one
        // starting at 10:30 is current.
        if (p.start.toMSecsSinceEpoch() <= now && now < p.end.toMSecsSinceEpoch())
            return p;
    }
    return std::nullopt;
}

QList<EpgProgram> EpgService::getUpcomingPrograms(const QString &guideId) const
{
    const qint64 now = Clock::nowMs();
    QList<EpgProgram> out;
    for (const EpgProgram &p : m_programs.value(guideId)) {
        // Only the end is compared, so the programme now running is the first entry. The limit
        // works as "the next ones" because the list is in time order.
        if (p.end.toMSecsSinceEpoch() > now)
            out.append(p);
        if (out.size() == kUpcomingLimit)
            break;
    }
    return out;
}

QList<EpgProgram> EpgService::programsOf(const QString &guideId) const
{
    return m_programs.value(guideId);
}

void EpgService::setPrograms(const QString &guideId, QList<EpgProgram> programs)
{
    m_programs.insert(guideId, std::move(programs));
    // m_useClock is a counter, not a time: a higher number means a more recent use, for the load
    // order and for what loadWindows() drops from memory.
    m_lastUse.insert(guideId, ++m_useClock);
    changed(guideId);
    bump();
}

void EpgService::bump()
{
    ++m_revision;
    emit programsChanged();
}

void EpgService::setStorePath(const QString &path)
{
    m_storePath = path;
}

QString EpgService::storeKey() const
{
    return m_playlist ? m_playlist->id : QString();
}

void EpgService::setSource(const std::optional<Playlist> &playlist, const ChannelList &channels)
{
    // Having no playlist before and none now also counts as the same.
    const bool samePlaylist = (playlist && m_playlist && playlist->id == m_playlist->id) || (!playlist && !m_playlist);
    m_playlist = playlist;
    m_channels = channels;
    m_streamIdByGuide.clear();
    if (isXtream(playlist) && channels) {
        for (const Channel &c : *channels) {
            if (c.streamType == StreamType::Live && c.streamId)
                m_streamIdByGuide.insert(guideIdOf(c), *c.streamId);
        }
    }
    if (samePlaylist && m_started) {
        // The same playlist with a new channel list: the match of names may have changed.
        runDetached(runImport(false), lcEpg(), "guide import");
        return;
    }
    // Tasks still in flight hold the old number and drop their results when they return, so the
    // containers can be emptied here without waiting for them. Their running flags are left alone,
    // as each task resets its own.
    ++m_generation;
    m_programs.clear();
    m_replaced.clear();
    m_lastUse.clear();
    m_pending.clear();
    m_shortPending.clear();
    m_shortTried.clear();
    m_started = false;
    m_serverZone = QTimeZone::utc();
    changedAll();
    bump();
}

void EpgService::want(const QStringList &guideIds)
{
    for (const QString &id : guideIds) {
        if (id.isEmpty())
            continue;
        m_lastUse.insert(id, ++m_useClock);
        // A channel known to have no programmes is held with an empty list, so it is not queued
        // again on each call.
        if (!m_programs.contains(id))
            m_pending.insert(id);
    }
    if (m_storePath.isEmpty() || !m_playlist)
        return;
    if (!m_started) {
        // The first wanted channel starts the import and both repeating timers; until then a
        // playlist costs no guide download.
        m_started = true;
        m_tick.start();
        m_minute.start();
        runDetached(runImport(false), lcEpg(), "guide import");
    }
    // A running timer is not restarted, otherwise a steady stream of calls could put the read off
    // indefinitely.
    if (!m_pending.isEmpty() && !m_batch.isActive())
        m_batch.start();
}

QVariantMap EpgService::nowNext(const QString &guideId)
{
    // The first call for a channel returns an empty map and queues the read; the caller has to ask
    // again after programsChanged.
    if (!m_programs.contains(guideId)) {
        want({guideId});
        return {};
    }
    m_lastUse.insert(guideId, ++m_useClock);
    const qint64 now = Clock::nowMs();
    const QList<EpgProgram> &list = m_programs[guideId];
    for (qsizetype i = 0; i < list.size(); ++i) {
        const EpgProgram &p = list[i];
        const qint64 s = p.start.toMSecsSinceEpoch();
        const qint64 e = p.end.toMSecsSinceEpoch();
        // The condition also keeps e - s above zero for the division. With s = 1000, e = 5000 and
        // now = 2000 the progress is 0.25. In a gap between two programmes nothing matches and the
        // map stays empty, even if a later one is known.
        if (s <= now && now < e) {
            QVariantMap out{{QStringLiteral("title"), p.title},
                            {QStringLiteral("start"), s},
                            {QStringLiteral("end"), e},
                            {QStringLiteral("progress"), double(now - s) / double(e - s)}};
            if (i + 1 < list.size()) {
                out.insert(QStringLiteral("next"), list[i + 1].title);
                out.insert(QStringLiteral("nextStart"), list[i + 1].start.toMSecsSinceEpoch());
            }
            return out;
        }
    }
    return {};
}

void EpgService::refresh()
{
    if (m_storePath.isEmpty() || !m_playlist)
        return;
    m_started = true;
    m_tick.start();
    runDetached(runImport(true), lcEpg(), "guide import");
}

QStringList EpgService::guideUrls(const Playlist &playlist)
{
    QStringList out;
    // The address entered for the playlist goes first, and runImport() names the first address as
    // the source of the guide.
    if (playlist.xtreamEpgUrl && isFetchableUrl(QUrl(playlist.xtreamEpgUrl->trimmed())))
        out.append(playlist.xtreamEpgUrl->trimmed());
    if (playlist.type == PlaylistType::xtream && playlist.xtreamHost) {
        QUrl url(trimmedBase(*playlist.xtreamHost) + QStringLiteral("/xmltv.php"));
        QUrlQuery q;
        q.addQueryItem(QStringLiteral("username"),
                       QString::fromLatin1(QUrl::toPercentEncoding(playlist.xtreamUsername.value_or(QString()))));
        q.addQueryItem(QStringLiteral("password"),
                       QString::fromLatin1(QUrl::toPercentEncoding(playlist.xtreamPassword.value_or(QString()))));
        url.setQuery(q);
        if (isFetchableUrl(url) && !out.contains(url.toString()))
            out.append(url.toString());
    }
    return out;
}

QCoro::Task<void> EpgService::runImport(bool force)
{
    // One import at a time: a call during a running one returns at once, a forced one included.
    if (m_loading || !m_playlist || m_storePath.isEmpty())
        co_return;
    QPointer<EpgService> self(this);
    const int generation = m_generation;
    // The worker gets copies, since setSource() may change the members while it runs.
    const Playlist playlist = *m_playlist;
    const ChannelList channels = m_channels;
    const QString path = m_storePath;
    const QString key = storeKey();
    // Keeps the language part only: "de_DE" becomes "de".
    const QString language = QLocale().name().left(2);
    m_loading = true;
    m_status.clear();
    emit loadingChanged();

    struct Outcome
    {
        bool ran = false;
        EpgImportResult result;
        QString error;
        QByteArray zone;
    };
    Outcome out;
    try {
        out = co_await worker::run([=]() {
            Outcome o;
            // Asked before the age check, so the time zone is learned even when the stored guide
            // is still fresh. A failure leaves the zone empty and the import goes on.
            if (isXtream(playlist)) {
                // The account answer names the server's time zone (for archive addresses).
                try {
                    const QJsonObject info =
                        QJsonDocument::fromJson(fetchSmall(xtreamApi(playlist, {}), 1 << 20)).object();
                    o.zone = info.value(QStringLiteral("server_info"))
                                 .toObject()
                                 .value(QStringLiteral("timezone"))
                                 .toString()
                                 .toUtf8();
                } catch (const UserError &) {
                }
            }
            EpgStore store(path);
            const qint64 now = Clock::nowMs();
            const auto last = store.info(key);
            // An import time later than now, as after the clock was set back, counts as due;
            // without the last test the guide would stay as it is until the clock caught up.
            if (!force && last && now - last->importedAtMs < kRefreshEveryMs && now >= last->importedAtMs)
                return o;
            // Stays false when the guide is fresh, and then no imported signal goes out and the
            // held windows are not read again.
            o.ran = true;
            QStringList urls = guideUrls(playlist);
            if (playlist.type == PlaylistType::m3u) {
                QByteArray head;
                try {
                    if (playlist.m3uFilePath) {
                        QFile f(*playlist.m3uFilePath);
                        // Only the first line can name guides, so the rest of a possibly huge
                        // playlist is not read; the web branch below stops at the line break for
                        // the same reason.
                        if (f.open(QIODevice::ReadOnly))
                            head = f.readLine(64 * 1024);
                    } else if (playlist.m3uUrl) {
                        head = fetchSmall(QUrl(*playlist.m3uUrl), 64 * 1024, true);
                    }
                } catch (const UserError &) {
                }
                for (const QString &u : m3uHeaderGuideUrls(head)) {
                    if (!urls.contains(u))
                        urls.append(u);
                }
            }
            if (urls.isEmpty()) {
                o.error = QStringLiteral("This playlist names no programme guide");
                return o;
            }
            // A missing channel list becomes an empty one, which matches nothing. A
            // default-constructed matcher would store programmes for ids the playlist does not
            // have.
            EpgImport import(store, key, channels ? EpgChannelMatcher(*channels) : EpgChannelMatcher(QList<Channel>{}),
                             language, XmltvLimits{}, now);
            QStringList failures;
            for (const QString &u : urls) {
                try {
                    feedUrl(import, QUrl(u));
                } catch (const UserError &e) {
                    // The query of an Xtream address holds the account name and password, so only
                    // the redacted form goes into the message.
                    failures.append(redactedSource(QUrl(u)) + QStringLiteral(": ") + e.message());
                }
            }
            try {
                // Throws when none of the addresses could be read, with the last failure as its
                // text, which then becomes the error of the outcome.
                o.result = import.finish(redactedSource(QUrl(urls.constFirst())),
                                         failures.isEmpty() ? QString() : failures.constLast());
                o.result.failedSources = failures;
                store.prune(now - kEpgKeepPastMs);
            } catch (const UserError &e) {
                o.error = e.message();
            }
            return o;
        });
    } catch (const std::exception &e) {
        // The assignment did not happen, so ran is still false: the error shows in the status, but
        // imported is not emitted.
        out.error = QString::fromUtf8(e.what());
    }
    if (!self)
        co_return;
    // Has to come before the generation check, or a change of playlist during an import would
    // block later ones for good.
    m_loading = false;
    if (generation != m_generation) {
        emit loadingChanged();
        co_return;
    }
    // An id unknown to this system would make an invalid QTimeZone, so the previous zone stays.
    if (!out.zone.isEmpty() && QTimeZone::isTimeZoneIdAvailable(out.zone))
        m_serverZone = QTimeZone(out.zone);
    m_status = out.error.isEmpty() ? (out.result.cutReason) : out.error;
    emit loadingChanged();
    if (out.ran) {
        emit imported(out.result.channels, out.result.programmes, out.error);
        if (out.error.isEmpty()) {
            // Everything held comes back from the new guide, and a window read still in flight
            // read the old one: loadWindows sees the serial move and reads again.
            ++m_importSerial;
            for (auto it = m_programs.cbegin(); it != m_programs.cend(); ++it)
                m_pending.insert(it.key());
            // The old lists are kept for comparison, so that loadWindows() reports only channels
            // whose programmes differ. The clear() after it is needed because a moved-from hash
            // has no content one may count on.
            m_replaced = std::move(m_programs);
            m_programs.clear();
            // Channels the new guide leaves empty may be asked from the server once more.
            m_shortTried.clear();
        }
    }
    if (!m_pending.isEmpty() && !m_batch.isActive())
        m_batch.start();
}

QCoro::Task<void> EpgService::loadWindows()
{
    // If the timer fires during a read, this returns; the ids stay in m_pending and the running
    // read restarts the timer when it is done.
    if (m_windowsRunning || m_pending.isEmpty() || m_storePath.isEmpty() || !m_playlist)
        co_return;
    m_windowsRunning = true;
    QPointer<EpgService> self(this);
    const int generation = m_generation;
    // The most recently wanted first: those are on screen.
    QStringList ids(m_pending.cbegin(), m_pending.cend());
    std::sort(ids.begin(), ids.end(),
              [this](const QString &a, const QString &b) { return m_lastUse.value(a) > m_lastUse.value(b); });
    // The rest stays pending for later rounds: 1000 ids are read as 400, 400 and 200.
    if (ids.size() > kWindowBatch)
        ids.resize(kWindowBatch);
    for (const QString &id : ids)
        m_pending.remove(id);
    const QString path = m_storePath;
    const QString key = storeKey();
    const qint64 now = Clock::nowMs();
    const quint64 importSerial = m_importSerial;
    QHash<QString, QList<EpgProgram>> got;
    try {
        // The hook is copied on this side and runs on the worker, after the read and before its
        // result is handed back.
        got = co_await worker::run([=, hook = m_afterWindowRead]() {
            EpgStore store(path);
            auto window = store.window(key, ids, now - kWindowBeforeMs, now + kWindowAfterMs);
            if (hook)
                hook();
            return window;
        });
    } catch (const std::exception &) {
    }
    if (!self)
        co_return;
    m_windowsRunning = false;
    if (generation != m_generation)
        co_return;
    if (importSerial != m_importSerial) {
        // A new guide landed while these were read: what came back is the old one.
        for (const QString &id : ids)
            m_pending.insert(id);
        m_batch.start();
        co_return;
    }
    for (const QString &id : ids) {
        QList<EpgProgram> list = got.value(id);
        // The store has nothing, but the server can be asked by stream id. m_shortTried keeps a
        // channel without any guide from being asked again after each read.
        if (list.isEmpty() && m_streamIdByGuide.contains(id) && !m_shortTried.contains(id))
            m_shortPending.insert(id);
        // The same programmes again (a guide imported anew mostly repeats the last one) leave
        // the views that show them as they are.
        const auto held = m_programs.constFind(id);
        const auto before = m_replaced.constFind(id);
        // The list in memory is compared first, then the one set aside by the import. A channel
        // found in neither is new to the views and is always reported. The insert has to come
        // after this, as it may invalidate the iterator held.
        if (held != m_programs.cend() ? held.value() != list : (before == m_replaced.cend() || before.value() != list))
            changed(id);
        m_programs.insert(id, std::move(list));
    }
    // While ids are pending, some of them may still need their old list for the comparison.
    if (m_pending.isEmpty())
        m_replaced.clear();
    // Only the recently wanted windows stay in memory.
    if (m_programs.size() > kWindowCap) {
        QList<QPair<quint64, QString>> byUse;
        for (auto it = m_programs.cbegin(); it != m_programs.cend(); ++it)
            byUse.append({m_lastUse.value(it.key()), it.key()});
        std::sort(byUse.begin(), byUse.end());
        // The list runs from the longest unused on, and the cut goes down to half the cap so that
        // the next few channels do not trigger it again. With a cap of 100 and 101 windows held,
        // 51 go and 50 stay.
        for (qsizetype i = 0; i < byUse.size() - kWindowCap / 2; ++i) {
            m_programs.remove(byUse[i].second);
            changed(byUse[i].second);
            m_lastUse.remove(byUse[i].second);
        }
    }
    bump();
    if (!m_pending.isEmpty())
        m_batch.start();
    if (!m_shortPending.isEmpty())
        runDetached(loadShortGuides(), lcEpg(), "short guide");
}

QCoro::Task<void> EpgService::loadShortGuides()
{
    if (m_shortRunning || m_shortPending.isEmpty() || !isXtream(m_playlist))
        co_return;
    m_shortRunning = true;
    QPointer<EpgService> self(this);
    const int generation = m_generation;
    QList<QPair<QString, qint64>> batch;
    // Takes at most 12 channels and marks them as tried before the request, so an empty or failed
    // answer is not repeated until the next import or another source. erase() returns the
    // following element, which keeps the loop valid.
    for (auto it = m_shortPending.begin(); it != m_shortPending.end() && batch.size() < kShortBatch;) {
        batch.append({*it, m_streamIdByGuide.value(*it)});
        m_shortTried.insert(*it);
        it = m_shortPending.erase(it);
    }
    const Playlist playlist = *m_playlist;
    const QString path = m_storePath;
    const QString key = storeKey();
    const quint64 importSerial = m_importSerial;
    QHash<QString, QList<EpgProgram>> got;
    try {
        got = co_await worker::run([=]() {
            QHash<QString, QList<EpgProgram>> out;
            for (const auto &[guideId, streamId] : batch) {
                QList<EpgProgram> list;
                // The short listing comes first; the full table is fetched only if that failed or
                // held no usable entry.
                for (const QString &action :
                     {QStringLiteral("get_short_epg"), QStringLiteral("get_simple_data_table")}) {
                    try {
                        QList<QPair<QString, QString>> extra{{QStringLiteral("action"), action},
                                                             {QStringLiteral("stream_id"), QString::number(streamId)}};
                        if (action == u"get_short_epg")
                            extra.append({QStringLiteral("limit"), QStringLiteral("30")});
                        list = parseShortEpg(fetchSmall(xtreamApi(playlist, extra), 4 << 20));
                    } catch (const UserError &) {
                    }
                    if (!list.isEmpty())
                        break;
                }
                if (!list.isEmpty())
                    out.insert(guideId, list);
            }
            if (!out.isEmpty()) {
                // Only channels still without a guide take these: one imported meanwhile wins.
                EpgStore store(path);
                const QSet<QString> written = store.fillChannels(key, out, Clock::nowMs() - kWindowBeforeMs);
                // Answers the store did not take are dropped, so they cannot cover a guide that an
                // import has written for the channel.
                for (auto it = out.begin(); it != out.end();)
                    it = written.contains(it.key()) ? std::next(it) : out.erase(it);
            }
            return out;
        });
    } catch (const std::exception &) {
    }
    if (!self)
        co_return;
    m_shortRunning = false;
    if (generation != m_generation)
        co_return;
    // A guide imported meanwhile has emptied the windows and may have replaced what was just
    // stored: these channels are read again from the store, and asked again if still empty.
    if (importSerial != m_importSerial) {
        // Emptied so that the loop below does not put outdated answers back into the windows.
        got.clear();
        for (const auto &entry : batch) {
            m_shortTried.remove(entry.first);
            m_programs.remove(entry.first);
            changed(entry.first);
            m_pending.insert(entry.first);
        }
        if (!m_batch.isActive())
            m_batch.start();
    }
    for (auto it = got.cbegin(); it != got.cend(); ++it) {
        m_programs.insert(it.key(), it.value());
        changed(it.key());
    }
    if (!got.isEmpty())
        bump();
    // Further channels follow in batches of 12, one batch at a time: 30 of them take three rounds
    // of 12, 12 and 6.
    if (!m_shortPending.isEmpty())
        runDetached(loadShortGuides(), lcEpg(), "short guide");
}
