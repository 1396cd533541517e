/*
 * Turns an account, a playlist link or a playlist file from the setup form into a stored, active
 * playlist, showing its progress as rows of a step model. submit() starts runSubmit(), which goes
 * by the mode to loginAccount() or loginM3u(); a link that carries credentials moves from the
 * second to the first. Both routes end in finish(), which caches the channels, adds and activates
 * the playlist and emits finished(). Failures travel up as exceptions to runSubmit(), which
 * releases the pool binding, marks the failed step and sets the error text. The coroutines can
 * outlive the page, so they test a QPointer after an await before they touch members again.
 */
#include "screens/setup/setup_screen_state.h"

#include "l10n/i18n.h"
#include "providers/app_provider.h"
#include "services/database_service.h"
#include "services/m3u_parser.h"
#include "services/panel_service.h"
#include "services/vpn_service.h"
#include "services/xtream_service.h"
#include "utils/clock.h"
#include "utils/detached.h"
#include "utils/log.h"
#include "utils/user_error.h"

#include <QCoroFuture>
#include <QCoroTimer>
#include <QFuture>
#include <QPromise>
#include <QSet>
#include <QTimer>

#include <algorithm>
#include <array>
#include <exception>
#include <memory>

using namespace Qt::StringLiterals;

namespace {

// Thrown after an await when the page went away meanwhile: the submission just stops.
struct PageGone
{
};

// Call it after a co_await and before the next use of a member. The QPointer has to be taken
// before the first await and live in the coroutine frame, because `this` itself cannot tell that
// the object has been deleted.
void ensureAlive(const QPointer<SetupScreenState> &self)
{
    if (!self)
        throw PageGone{};
}

// One value for the whole process, built on first use; the reference lets setCurrent() replace it
// in place.
SetupTimings &timings()
{
    static SetupTimings t;
    return t;
}

// The task's result, or none when `limit` runs out first. The task goes on and its late
// result is dropped; its failure is rethrown when it comes first.
template <typename T> QCoro::Task<std::optional<T>> withinLimit(QCoro::Task<T> task, std::chrono::milliseconds limit)
{
    // Shared by the timer and the task, whichever comes first. A value still empty after settling,
    // with no error, means that the time ran out.
    struct Race
    {
        QPromise<void> promise;
        bool settled = false;
        std::optional<T> value;
        std::exception_ptr error;
        void settle()
        {
            // Both the timer and the task end up here, in either order; the promise is finished by
            // the first and the second call does nothing.
            if (settled)
                return;
            settled = true;
            promise.finish();
        }
    };
    // Held by shared_ptr because a task that loses the race still writes to it after this
    // coroutine has returned and its frame is gone.
    auto race = std::make_shared<Race>();
    race->promise.start();
    QFuture<void> finished = race->promise.future();

    // Lives in the coroutine frame, so it is destroyed, and can no longer fire, once the race is
    // over. It needs a running event loop in this thread.
    QTimer timer;
    timer.setSingleShot(true);
    QObject::connect(&timer, &QTimer::timeout, [race] { race->settle(); });
    timer.start(limit);
    // The lambda captures nothing and takes its state as parameters: parameters are moved into the
    // coroutine frame, while captures would die with the temporary lambda at the end of this
    // statement. Dropping the returned task does not stop the coroutine.
    [](QCoro::Task<T> t, std::shared_ptr<Race> r) -> QCoro::Task<void> {
        try {
            T value = co_await std::move(t);
            if (!r->settled)
                r->value = std::move(value);
        } catch (...) {
            if (!r->settled)
                r->error = std::current_exception();
        }
        // Comes after value or error is stored, since finishing the promise lets the waiting
        // coroutine go on and read them.
        r->settle();
    }(std::move(task), race);
    co_await finished;
    if (race->error)
        std::rethrow_exception(race->error);
    co_return std::move(race->value);
}

// A UserError carries text meant for display; for other exceptions what() is taken as UTF-8.
QString errorText(const std::exception &e)
{
    if (const auto *user = dynamic_cast<const UserError *>(&e))
        return user->message();
    return QString::fromUtf8(e.what());
}

} // namespace

// The three catalogue downloads of an account: each fills its slot; the first failure, or the
// last success, settles the whole.
struct SetupScreenState::CatalogueJoin
{
    QPromise<void> promise;
    // Counts down on success only. A failed download leaves it above zero, so the count cannot
    // settle a join that has already failed.
    int left = 3;
    bool settled = false;
    std::exception_ptr error;
    // Indexed by slot, not by arrival, so the joined list keeps the same order whichever download
    // ends first.
    std::array<QList<Channel>, 3> lists;

    void settle()
    {
        if (settled)
            return;
        settled = true;
        promise.finish();
    }
};

// --- steps ---------------------------------------------------------------------------------------

SetupStepModel::SetupStepModel(QObject *parent)
    : QAbstractListModel(parent)
{}

// Returns the new row, which callers keep when several steps run at once. pendingChanged is
// emitted only when the answer flips: a second waiting step, or one appended as done, changes
// nothing.
int SetupStepModel::append(const QString &label, bool done)
{
    const bool pendingBefore = hasPending();
    const int row = count();
    beginInsertRows(QModelIndex(), row, row);
    m_steps.append(Step{label, std::nullopt, done, false});
    endInsertRows();
    emit countChanged();
    if (hasPending() != pendingBefore)
        emit pendingChanged();
    return row;
}

void SetupStepModel::markDone(int row, std::optional<qsizetype> count)
{
    // A row out of range is ignored, so done() on an empty list, which passes -1, has no effect.
    // `this->` is needed because the parameter hides the count() method.
    if (row < 0 || row >= this->count())
        return;
    const bool pendingBefore = hasPending();
    Step &s = m_steps[row];
    s.done = true;
    s.failed = false;
    s.count = count;
    changed(row, pendingBefore);
}

// Clears done as well, so a step is never done and failed at once; a failed step no longer counts
// as pending.
void SetupStepModel::markFailed(int row)
{
    if (row < 0 || row >= count())
        return;
    const bool pendingBefore = hasPending();
    m_steps[row].failed = true;
    m_steps[row].done = false;
    changed(row, pendingBefore);
}

// pendingBefore must be read before the step is altered, or the flip goes unnoticed. The label is
// among the changed roles because its text includes the count.
void SetupStepModel::changed(int row, bool pendingBefore)
{
    emit dataChanged(index(row), index(row), {LabelRole, DoneRole, FailedRole});
    if (hasPending() != pendingBefore)
        emit pendingChanged();
}

void SetupStepModel::clear()
{
    if (m_steps.isEmpty())
        return;
    const bool pendingBefore = hasPending();
    beginResetModel();
    m_steps.clear();
    endResetModel();
    emit countChanged();
    // An empty list has nothing pending, so the value flips exactly when something was pending
    // before.
    if (pendingBefore)
        emit pendingChanged();
}

// The stored label is a translation key and is translated on each read. A count of 120 adds "
// (120)" and a count of 0 adds " (0)"; without a count nothing is added.
QString SetupStepModel::text(int row) const
{
    if (row < 0 || row >= count())
        return {};
    const Step &s = m_steps[row];
    QString out = tx(s.label);
    if (s.count)
        out += u" ("_s + QString::number(*s.count) + u')';
    return out;
}

bool SetupStepModel::hasPending() const
{
    return std::any_of(m_steps.cbegin(), m_steps.cend(), [](const Step &s) { return !s.done && !s.failed; });
}

int SetupStepModel::rowCount(const QModelIndex &parent) const
{
    // A flat list: a valid parent is one of the rows, and rows have no children.
    return parent.isValid() ? 0 : count();
}

QVariant SetupStepModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= count())
        return {};
    const Step &s = m_steps[index.row()];
    switch (role) {
    case Qt::DisplayRole:
    case LabelRole:
        return text(index.row());
    case DoneRole:
        return s.done;
    case FailedRole:
        return s.failed;
    default:
        return {};
    }
}

QHash<int, QByteArray> SetupStepModel::roleNames() const
{
    return {{LabelRole, "label"}, {DoneRole, "done"}, {FailedRole, "failed"}};
}

// --- timings -------------------------------------------------------------------------------------

SetupTimings SetupTimings::current()
{
    return timings();
}

// Applies to a submission already under way too, since the limits and pauses are read at the
// moment they are needed.
void SetupTimings::setCurrent(const SetupTimings &t)
{
    timings() = t;
}

// --- the state -----------------------------------------------------------------------------------

SetupScreenState::SetupScreenState(QObject *parent)
    : QObject(parent)
{}

void SetupScreenState::setServices(const Services &services)
{
    m_services = services;
}

// The service handed in wins, else the process-wide instance. It is looked up on each call, as in
// the three accessors below, and instance() is not touched when a service was given.
AppState &SetupScreenState::state() const
{
    return m_services.state ? *m_services.state : AppState::instance();
}

DatabaseService &SetupScreenState::store() const
{
    return m_services.store ? *m_services.store : DatabaseService::instance();
}

PanelService &SetupScreenState::panel() const
{
    return m_services.panel ? *m_services.panel : PanelService::instance();
}

VpnService &SetupScreenState::vpn() const
{
    return m_services.vpn ? *m_services.vpn : VpnService::instance();
}

void SetupScreenState::setMode(Mode mode)
{
    if (mode == m_mode)
        return;
    m_mode = mode;
    // The message belonged to the form being left. A running submission keeps its route, because
    // it reads the mode once at its start.
    setError({});
    emit modeChanged();
}

void SetupScreenState::setShowPassword(bool show)
{
    if (show == m_showPassword)
        return;
    m_showPassword = show;
    emit showPasswordChanged();
}

QString SetupScreenState::fileName() const
{
    if (!m_filePath)
        return {};
    // Accepts both separators. "lists/tv.m3u" cuts at 5 and gives "tv.m3u"; without a separator
    // the cut is -1 and the whole text is kept.
    const qsizetype cut = std::max(m_filePath->lastIndexOf(u'/'), m_filePath->lastIndexOf(u'\\'));
    return m_filePath->mid(cut + 1);
}

void SetupScreenState::setName(const QString &text)
{
    if (text == m_name)
        return;
    m_name = text;
    emit nameChanged();
}

void SetupScreenState::setAddress(const QString &text)
{
    if (text == m_address)
        return;
    m_address = text;
    emit addressChanged();
}

void SetupScreenState::setUsername(const QString &text)
{
    if (text == m_username)
        return;
    m_username = text;
    emit usernameChanged();
}

void SetupScreenState::setPassword(const QString &text)
{
    if (text == m_password)
        return;
    m_password = text;
    emit passwordChanged();
}

void SetupScreenState::setM3uLink(const QString &text)
{
    if (text == m_m3uLink)
        return;
    m_m3uLink = text;
    emit m3uLinkChanged();
}

bool SetupScreenState::vpnActive() const
{
    VpnService &service = vpn();
    // Connects on the first read and just once, as a second connection would signal each change
    // twice. The connection stays with the service found then, so setServices() has to come
    // earlier.
    if (!m_vpnListening) {
        m_vpnListening = connect(&service, &VpnService::changed, this, &SetupScreenState::vpnActiveChanged);
    }
    return service.active();
}

void SetupScreenState::chooseFile(const QUrl &file)
{
    if (file.isEmpty()) {
        setFilePath(std::nullopt);
        return;
    }
    // A URL that is not a local file, such as a content: URL, is kept whole as text, since it has
    // no path in the file system.
    setFilePath(file.isLocalFile() ? file.toLocalFile() : file.toString());
}

void SetupScreenState::setFilePath(std::optional<QString> path)
{
    if (path == m_filePath)
        return;
    m_filePath = std::move(path);
    emit filePathChanged();
}

void SetupScreenState::setBusy(bool busy)
{
    if (busy == m_busy)
        return;
    m_busy = busy;
    emit busyChanged();
}

void SetupScreenState::setError(const QString &message)
{
    QString text = message;
    // Removes the prefix wherever it occurs, before the comparison, so the same message with and
    // without it counts as unchanged.
    text.replace(u"Exception: "_s, QString());
    if (text == m_error)
        return;
    m_error = text;
    emit errorChanged();
}

int SetupScreenState::step(const QString &label)
{
    return m_steps.append(label);
}

// Marks the newest step, which is right only while steps run one after another; the parallel
// downloads mark their own rows instead.
void SetupScreenState::done()
{
    m_steps.markDone(m_steps.count() - 1);
}

// --- submission ----------------------------------------------------------------------------------

void SetupScreenState::submit()
{
    runDetached(runSubmit(), lcState(), "playlist setup");
}

QCoro::Task<void> SetupScreenState::runSubmit()
{
    // A second submit during a run is ignored. After success busy stays set, so the form takes no
    // further submission while the page is being left.
    if (m_busy)
        co_return;
    QPointer<SetupScreenState> self(this);
    // Downloads left over from an earlier run compare this number and then leave the new steps
    // alone.
    ++m_generation;
    // Without this, a failure before an account id exists would release the binding of the
    // previous attempt.
    m_pendingId.reset();
    setBusy(true);
    setError({});
    m_steps.clear();

    // Carries the message out of the handlers, because C++ does not allow co_await inside a catch
    // block and the cleanup below has to await.
    std::optional<QString> failure;
    try {
        if (m_mode == Account) {
            auto login = loginAccount(m_address.trimmed(), m_username.trimmed(), m_password.trimmed());
            co_await std::move(login);
        } else {
            auto login = loginM3u();
            co_await std::move(login);
        }
    } catch (const PageGone &) {
        co_return;
    } catch (const std::exception &e) {
        failure = errorText(e);
    } catch (...) {
        failure = u"Sunucuya bağlanılamadı"_s;
    }
    if (!failure || !self)
        co_return;

    // The id is set for any account login, before it is known whether the address is a pool code,
    // so the release may concern an id that was never bound. A failing release is only logged, and
    // the user still sees the original error.
    if (m_pendingId) {
        try {
            auto release = panel().unbindPlaylist(*m_pendingId);
            co_await std::move(release);
        } catch (const std::exception &e) {
            qCWarning(lcState) << "a pool binding could not be released:" << e.what();
        }
        if (!self)
            co_return;
    }
    // A catalogue that failed has marked its own step; otherwise the step in progress failed.
    const auto &steps = m_steps.steps();
    // The list is empty when a field check refused the input, as those checks run before the first
    // step; then there is nothing to mark.
    const bool marked = std::any_of(steps.cbegin(), steps.cend(), [](const auto &s) { return s.failed; });
    if (!marked && !steps.isEmpty() && !steps.last().done)
        m_steps.markFailed(m_steps.count() - 1);

    // Keeps the failed step in view with the form still busy; the error follows the pause.
    auto pause = QCoro::sleepFor(SetupTimings::current().failurePause);
    co_await std::move(pause);
    if (!self)
        co_return;
    setBusy(false);
    setError(*failure);
}

QCoro::Task<void> SetupScreenState::loginM3u()
{
    QPointer<SetupScreenState> self(this);
    const QString link = m_m3uLink.trimmed();
    if (link.isEmpty() && !m_filePath)
        throw UserError(u"M3U bağlantısı gir veya dosya seç"_s);

    if (!link.isEmpty()) {
        // A link with username and password in its query is handled as an account, so its three
        // catalogues are loaded instead of the one list. With both a link and a file given, the
        // link is used.
        if (const auto xtream = parseXtreamUrl(link)) {
            step(u"Bağlantı Xtream hesabı olarak algılandı"_s);
            done();
            auto account = loginAccount(xtream->base, xtream->username, xtream->password);
            co_await std::move(account);
            co_return;
        }
    }

    step(u"Liste indiriliyor"_s);
    QList<Channel> channels;
    QString worked;
    const std::optional<QString> file = m_filePath;
    if (!link.isEmpty()) {
        auto download = M3uParser::fetch(normalizeUrl(link), m_services.network);
        M3uParser::FetchResult result = co_await std::move(download);
        channels = std::move(result.channels);
        worked = result.url;
    } else {
        auto reading = M3uParser::parseFromFile(*file);
        channels = co_await std::move(reading);
    }
    ensureAlive(self);
    done();

    const qint64 now = Clock::nowMs();
    Playlist playlist;
    playlist.id = QString::number(now);
    if (!link.isEmpty()) {
        // Name and stored link come from the address the fetch reports, not from the typed text.
        const QString host = QUrl(worked).host();
        playlist.name = listName(host.isEmpty() ? tx(u"M3U listesi"_s) : host);
        playlist.m3uUrl = worked;
    } else {
        playlist.name = listName(fileName());
    }
    playlist.type = PlaylistType::m3u;
    playlist.m3uFilePath = file;
    playlist.createdAt = QDateTime::fromMSecsSinceEpoch(now);
    playlist.isActive = true;
    auto finishing = finish(playlist, std::move(channels));
    co_await std::move(finishing);
}

QCoro::Task<void> SetupScreenState::loginAccount(QString address, QString username, QString password)
{
    QPointer<SetupScreenState> self(this);
    // The address field may hold a whole account link. Typed credentials win and the link fills
    // only the blanks, so a pasted link alone passes the checks below.
    if (const auto link = parseXtreamUrl(address)) {
        address = link->base;
        if (username.isEmpty())
            username = link->username;
        if (password.isEmpty())
            password = link->password;
    }
    if (address.isEmpty())
        throw UserError(u"Adres alanını doldur"_s);
    if (username.isEmpty() || password.isEmpty())
        throw UserError(u"Kullanıcı adı ve şifre gerekli"_s);

    const qint64 now = Clock::nowMs();
    const QString id = QString::number(now);
    // Noted before any panel call, because a pool binding is made under this id and runSubmit()
    // needs it to release the binding after a failure.
    m_pendingId = id;

    const bool pooled = PanelService::isPoolCode(address);
    QString server;
    if (pooled) {
        const QString code = address.trimmed();
        step(u"Kod doğrulanıyor"_s);
        auto resolving = panel().resolvePool(code);
        co_await std::move(resolving);
        ensureAlive(self);
        done();

        step(u"Çalışan sunucu aranıyor"_s);
        auto selecting = panel().selectServer(code, username, password);
        const std::optional<QString> selected = co_await std::move(selecting);
        ensureAlive(self);
        // Thrown before bindPlaylist(), so no binding is made when no server was selected.
        if (!selected)
            throw UserError(u"Giriş yapılamadı: kullanıcı adı / şifre hatalı ya da sunucular şu an yanıt vermiyor."_s);
        auto binding = panel().bindPlaylist(id, code);
        co_await std::move(binding);
        ensureAlive(self);
        done();
        server = *selected;
    } else {
        server = normalizeUrl(address);
    }

    Playlist playlist;
    playlist.id = id;
    playlist.type = PlaylistType::xtream;
    playlist.xtreamUsername = username;
    playlist.xtreamPassword = password;
    playlist.createdAt = QDateTime::fromMSecsSinceEpoch(now);
    playlist.isActive = true;
    playlist.xtreamHost = server;

    // A pool server has already been selected with these credentials, so only a typed address is
    // checked here. The address that answered replaces the typed one and is what gets stored.
    if (!pooled) {
        step(u"Sunucuya bağlanılıyor"_s);
        auto checking = checkCandidates(playlist);
        server = co_await std::move(checking);
        ensureAlive(self);
        done();
        playlist.xtreamHost = server;
    }
    const QString host = QUrl(server).host();
    playlist.name = listName(pooled ? username : (host.isEmpty() ? server : host));

    auto downloading = downloadCatalogues(playlist);
    QList<Channel> channels = co_await std::move(downloading);
    ensureAlive(self);
    auto finishing = finish(playlist, std::move(channels));
    co_await std::move(finishing);
}

QCoro::Task<QString> SetupScreenState::checkCandidates(Playlist playlist)
{
    QPointer<SetupScreenState> self(this);
    const QString server = playlist.xtreamHost.value_or(QString());
    QStringList candidates{server};
    if (server.startsWith(u"https://"_s, Qt::CaseInsensitive))
        candidates.append(u"http://"_s + server.mid(8));

    // A refused password says more than a server that stays silent after it.
    std::optional<QString> refused;
    for (const QString &candidate : std::as_const(candidates)) {
        Playlist attempt = playlist;
        attempt.xtreamHost = candidate;
        XtreamService client(attempt, &panel(), m_services.network);
        try {
            auto check = withinLimit(client.getUserInfo(), SetupTimings::current().candidateLimit);
            const auto answer = co_await std::move(check);
            ensureAlive(self);
            // No answer means the time limit ran out; the loop then goes on to the next candidate.
            if (answer)
                co_return candidate;
            qCInfo(lcNet) << "account check ran out of time on one address";
        } catch (const PageGone &) {
            throw;
        } catch (const std::exception &e) {
            ensureAlive(self);
            const QString text = errorText(e);
            // A refusal is recognised by these words in the message, so rewording that message
            // where it is thrown means changing this test as well.
            if (text.contains(u"şifre hatalı"_s))
                refused = text;
            // A server whose certificate fails is not asked again in the clear.
            if (isTlsFailure(e))
                break;
        }
    }
    throw UserError(refused.value_or(u"Sunucuya bağlanılamadı"_s));
}

QCoro::Task<QList<Channel>> SetupScreenState::downloadCatalogues(Playlist playlist)
{
    QPointer<SetupScreenState> self(this);
    // Braced initialisers are evaluated from left to right, so the rows appear in this order,
    // which must match the order of the downloads below.
    const std::array<int, 3> rows{step(u"Canlı TV kanalları"_s), step(u"Filmler"_s), step(u"Diziler"_s)};
    auto join = std::make_shared<CatalogueJoin>();
    join->promise.start();
    QFuture<void> settled = join->promise.future();

    XtreamService client(playlist, &panel(), m_services.network);
    // QCoro tasks start when they are called, so the three downloads run side by side.
    std::array<QCoro::Task<QList<Channel>>, 3> downloads{client.getLiveStreams(), client.getVodStreams(),
                                                         client.getSeriesAsChannels()};
    for (int slot = 0; slot < 3; ++slot) {
        // The task object is dropped at once and the coroutine goes on by itself; its result comes
        // back through the join. The generation is passed by value, as it stood at the start.
        [[maybe_unused]] auto collecting = collectCatalogue(std::move(downloads[static_cast<size_t>(slot)]), slot,
                                                            rows[static_cast<size_t>(slot)], m_generation, join);
    }
    // Resumes on the first failure or the third success, so a failure is reported without waiting
    // for the other downloads.
    co_await settled;
    ensureAlive(self);
    if (join->error)
        std::rethrow_exception(join->error);
    QList<Channel> all;
    all.reserve(join->lists[0].size() + join->lists[1].size() + join->lists[2].size());
    for (const QList<Channel> &list : join->lists)
        all.append(list);
    co_return all;
}

QCoro::Task<void> SetupScreenState::collectCatalogue(QCoro::Task<QList<Channel>> download, int slot, int row,
                                                     quint64 generation, std::shared_ptr<CatalogueJoin> join)
{
    QPointer<SetupScreenState> self(this);
    try {
        QList<Channel> list = co_await std::move(download);
        // Touches the steps only if the page lives, the same submission is running and no other
        // catalogue has failed. The size is read before the list is moved away below.
        if (self && m_generation == generation && !join->settled)
            m_steps.markDone(row, list.size());
        join->lists[static_cast<size_t>(slot)] = std::move(list);
        if (--join->left == 0)
            join->settle();
    } catch (...) {
        // Nobody awaits this coroutine, so an exception that escaped here would be lost and
        // downloadCatalogues() would wait forever. The first failure marks its row and is kept;
        // later ones change nothing.
        if (self && m_generation == generation && !join->settled)
            m_steps.markFailed(row);
        if (!join->settled)
            join->error = std::current_exception();
        join->settle();
    }
}

QCoro::Task<void> SetupScreenState::finish(Playlist playlist, QList<Channel> channels)
{
    QPointer<SetupScreenState> self(this);
    AppState *app = &state();
    step(u"Kaydediliyor"_s);
    // Channels are cached before the playlist is added, so a failure here leaves no list entry
    // without channels.
    auto caching = store().cacheChannels(playlist.id, std::move(channels));
    co_await std::move(caching);
    ensureAlive(self);
    auto adding = app->playlistsProvider()->add(playlist);
    co_await std::move(adding);
    ensureAlive(self);
    app->setActivePlaylist(playlist);
    auto loading = app->channelsProvider()->loadFromPlaylist(playlist);
    co_await std::move(loading);
    ensureAlive(self);
    done();
    // Appended as already done, so nothing is pending while the ready pause keeps it in view.
    m_steps.append(u"Hazır"_s, true);

    auto pause = QCoro::sleepFor(SetupTimings::current().readyPause);
    co_await std::move(pause);
    ensureAlive(self);
    emit finished();
}

// --- helpers -------------------------------------------------------------------------------------

QString SetupScreenState::normalizeUrl(const QString &text)
{
    QString s = text.trimmed();
    if (!s.startsWith(u"http://"_s, Qt::CaseInsensitive) && !s.startsWith(u"https://"_s, Qt::CaseInsensitive))
        s.prepend(u"http://"_s);
    while (s.endsWith(u'/'))
        s.chop(1);
    return s;
}

std::optional<SetupScreenState::XtreamLink> SetupScreenState::parseXtreamUrl(const QString &text)
{
    const QString trimmed = text.trimmed();
    const QUrl url(trimmed);
    if (!url.isValid() || url.scheme().isEmpty() || url.host().isEmpty())
        return std::nullopt;

    // Query values as the server reads them: form-decoded, "+" being a blank.
    std::optional<QString> username;
    std::optional<QString> password;
    // Split while still encoded, so a "%26" inside a password does not count as a separator.
    const QStringList pairs = url.query(QUrl::FullyEncoded).split(u'&', Qt::SkipEmptyParts);
    for (const QString &pair : pairs) {
        const qsizetype eq = pair.indexOf(u'=');
        const auto decode = [](QString part) {
            // Blanks first, then percent decoding, so that an encoded plus survives: "a%2Bb+c"
            // becomes "a+b c".
            part.replace(u'+', u' ');
            return QUrl::fromPercentEncoding(part.toUtf8());
        };
        const QString key = decode(eq < 0 ? pair : pair.left(eq));
        const QString value = eq < 0 ? QString() : decode(pair.mid(eq + 1));
        // The first occurrence of a key wins. An empty value counts as present here and is refused
        // later by loginAccount().
        if (key == u"username"_s && !username)
            username = value;
        else if (key == u"password"_s && !password)
            password = value;
    }
    if (!username || !password)
        return std::nullopt;

    // The authority as written: between "://" and the first "/", "?" or "#".
    const qsizetype start = trimmed.indexOf(u"://"_s);
    if (start < 0)
        return std::nullopt;
    qsizetype end = start + 3;
    while (end < trimmed.size() && trimmed[end] != u'/' && trimmed[end] != u'?' && trimmed[end] != u'#')
        ++end;
    const QString authority = trimmed.mid(start + 3, end - start - 3);
    return XtreamLink{trimmed.left(start) + u"://"_s + authority, *username, *password};
}

QString SetupScreenState::listName(const QString &candidate) const
{
    const QString typed = m_name.trimmed();
    const QString name = typed.isEmpty() ? candidate : typed;
    QSet<QString> taken;
    for (const Playlist &p : state().playlistsProvider()->playlists())
        taken.insert(p.name);
    if (!taken.contains(name))
        return name;
    // Numbering starts at 2: with "Ev" and "Ev (2)" taken the result is "Ev (3)". The taken names
    // are finite, so the loop ends.
    for (int n = 2;; ++n) {
        const QString numbered = name + u" ("_s + QString::number(n) + u')';
        if (!taken.contains(numbered))
            return numbered;
    }
}
