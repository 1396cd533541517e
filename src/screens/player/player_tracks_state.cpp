/*
 * Turns the engine's tracks, current choices and rate into row maps for QML, and its position and
 * duration into a fraction and time labels. PlayerTracksState builds its rows anew whenever a
 * connected engine signal, the app language or the vod flag changes. A choice is therefore not
 * written into the rows: it goes to the engine, and the rows follow from the engine's signal.
 * Track choices also go to PlayerService as a language preference. PlayerSeekBarState reads the
 * engine on demand, except during a drag, when the dragged fraction takes over until the release
 * seeks through the service.
 */
#include "screens/player/player_tracks_state.h"

#include "l10n/i18n.h"
#include "player/player_service.h"
#include "screens/player/player_screen_state.h"
#include "utils/detached.h"
#include "utils/log.h"

#include <QHash>

#include <cmath>

namespace {

const QString kSeparator = QStringLiteral(" · ");

QVariantMap row(int trackId, const QString &label, bool selected)
{
    return {
        {QStringLiteral("trackId"), trackId}, {QStringLiteral("label"), label}, {QStringLiteral("selected"), selected}};
}

QString joinedLabel(const MpvTrack &track)
{
    // Empty parts are left out, so the separator stands only between two real ones. With neither
    // language nor title the result is empty, which the label functions take as the sign to number
    // the track.
    QStringList parts;
    const QString language = PlayerTracksState::languageName(track.language);
    if (!language.isEmpty())
        parts.append(language);
    if (!track.title.isEmpty())
        parts.append(track.title);
    return parts.join(kSeparator);
}

} // namespace

PlayerTracksState::PlayerTracksState(QObject *parent)
    : QObject(parent)
{
    // Labels are translated while the rows are built, so a language change has to build them
    // again.
    onLanguageChange(this, [this] { rebuild(); });
    rebuild();
}

PlayerService &PlayerTracksState::service() const
{
    return m_service ? *m_service : PlayerService::instance();
}

void PlayerTracksState::setEngine(MpvEngine *engine)
{
    if (engine == m_engine)
        return;
    // The old engine has to be disconnected first: it would otherwise go on triggering rebuilds,
    // and returning to it later would connect it twice.
    for (const auto &c : std::as_const(m_connections))
        disconnect(c);
    m_connections.clear();
    m_engine = engine;
    if (engine) {
        m_connections.append(connect(engine, &MpvEngine::tracksChanged, this, &PlayerTracksState::rebuild));
        m_connections.append(connect(engine, &MpvEngine::currentAudioTrackChanged, this, &PlayerTracksState::rebuild));
        m_connections.append(
            connect(engine, &MpvEngine::currentSubtitleTrackChanged, this, &PlayerTracksState::rebuild));
        m_connections.append(connect(engine, &MpvEngine::rateChanged, this, &PlayerTracksState::rebuild));
    }
    emit engineChanged();
    rebuild();
}

void PlayerTracksState::setIsVod(bool vod)
{
    if (vod == m_isVod)
        return;
    m_isVod = vod;
    // No signal of its own is needed here: rebuild() ends with rowsChanged, which is also the
    // notify signal of isVod.
    rebuild();
}

QString PlayerTracksState::languageName(const QString &code)
{
    // Keys spelled out one by one for the translation table.
    static const QHash<QString, QString> names = [] {
        // The table is built once and holds untranslated keys. Translation happens at the return
        // below, so the table stays valid when the language changes.
        QHash<QString, QString> table;
        const auto add = [&table](std::initializer_list<const char *> codes, const QString &name) {
            for (const char *c : codes)
                table.insert(QString::fromLatin1(c), name);
        };
        add({"tur", "tr"}, QStringLiteral("Türkçe"));
        add({"eng", "en"}, QStringLiteral("İngilizce"));
        add({"ger", "deu", "de"}, QStringLiteral("Almanca"));
        add({"fre", "fra", "fr"}, QStringLiteral("Fransızca"));
        add({"ara", "ar"}, QStringLiteral("Arapça"));
        add({"rus", "ru"}, QStringLiteral("Rusça"));
        add({"spa", "es"}, QStringLiteral("İspanyolca"));
        add({"ita", "it"}, QStringLiteral("İtalyanca"));
        add({"jpn", "ja"}, QStringLiteral("Japonca"));
        add({"kor", "ko"}, QStringLiteral("Korece"));
        add({"per", "fas", "fa"}, QStringLiteral("Farsça"));
        add({"kur", "ku"}, QStringLiteral("Kürtçe"));
        add({"aze", "az"}, QStringLiteral("Azerice"));
        add({"dut", "nld", "nl"}, QStringLiteral("Felemenkçe"));
        add({"pol", "pl"}, QStringLiteral("Lehçe"));
        add({"por", "pt"}, QStringLiteral("Portekizce"));
        add({"chi", "zho", "zh"}, QStringLiteral("Çince"));
        add({"hin", "hi"}, QStringLiteral("Hintçe"));
        return table;
    }();
    // Only the lookup ignores case: "TUR" finds "Türkçe", while an unknown "XYZ" comes back as it
    // was given. An empty code stays empty, which joinedLabel relies on.
    const auto it = names.constFind(code.toLower());
    return it == names.constEnd() ? code : tx(*it);
}

std::optional<QString> PlayerTracksState::preferenceKey(const QString &code)
{
    const QString lower = code.toLower();
    // Splitting an empty string yields one empty entry, which an empty code would equal, so a
    // track without a language is turned away before the loop.
    if (lower.isEmpty())
        return std::nullopt;
    static const QStringList preferences = {QStringLiteral("tr"), QStringLiteral("en"), QStringLiteral("de"),
                                            QStringLiteral("fr"), QStringLiteral("ar")};
    for (const QString &preference : preferences) {
        // Whole entries are compared, so a short code cannot match inside a longer one. The first
        // preference that lists the code wins.
        if (PlayerService::languageValue(preference).split(QLatin1Char(',')).contains(lower))
            return preference;
    }
    return std::nullopt;
}

QString PlayerTracksState::audioLabel(const MpvTrack &track, int n)
{
    const QString label = joinedLabel(track);
    return label.isEmpty() ? txf(QStringLiteral("Ses izi {n}"), {{"n", n}}) : label;
}

QString PlayerTracksState::subtitleLabel(const MpvTrack &track, int n)
{
    const QString label = joinedLabel(track);
    return label.isEmpty() ? txf(QStringLiteral("Altyazı {n}"), {{"n", n}}) : label;
}

const QList<double> &PlayerTracksState::speeds()
{
    static const QList<double> list = {0.75, 1.0, 1.25, 1.5, 2.0};
    return list;
}

QString PlayerTracksState::speedLabel(double rate)
{
    if (qFuzzyCompare(rate, 1.0))
        return tx(QStringLiteral("Normal"));
    // This format drops trailing zeros: 0.75 gives "0.75x", while 2.0 gives "2" and needs the ".0"
    // below to become "2.0x".
    QString number = QString::number(rate, 'g', 6);
    if (!number.contains(QLatin1Char('.')))
        number += QStringLiteral(".0");
    return number + QLatin1Char('x');
}

std::optional<MpvTrack> PlayerTracksState::track(MpvTrack::Type type, int id) const
{
    if (!m_engine)
        return std::nullopt;
    for (const MpvTrack &t : m_engine->tracks()) {
        if (t.type == type && t.id == id)
            return t;
    }
    return std::nullopt;
}

int PlayerTracksState::selectedAudioRow() const
{
    for (qsizetype i = 0; i < m_audioRows.size(); ++i) {
        if (m_audioRows[i].toMap().value(QStringLiteral("selected")).toBool())
            return static_cast<int>(i);
    }
    // Rows without a selected one still offer the first for focus; -1 means that there are no
    // rows, as with fewer than two audio tracks.
    return m_audioRows.isEmpty() ? -1 : 0;
}

void PlayerTracksState::rebuild()
{
    // Clearing comes before the engine check, so that removing the engine empties the sheet.
    m_audioRows.clear();
    m_subtitleRows.clear();
    m_speedChips.clear();
    if (m_engine) {
        QList<MpvTrack> audio;
        QList<MpvTrack> subtitles;
        for (const MpvTrack &t : m_engine->tracks()) {
            if (t.type == MpvTrack::Type::Audio)
                audio.append(t);
            else if (t.type == MpvTrack::Type::Subtitle)
                subtitles.append(t);
        }
        // A single audio track leaves nothing to choose: the sheet says so instead.
        if (audio.size() > 1) {
            for (qsizetype i = 0; i < audio.size(); ++i) {
                m_audioRows.append(row(audio[i].id, audioLabel(audio[i], static_cast<int>(i) + 1),
                                       m_engine->currentAudioTrack() == audio[i].id));
            }
        }
        if (!subtitles.isEmpty()) {
            const auto current = m_engine->currentSubtitleTrack();
            // One subtitle track is enough for a list, unlike audio, because "off" is already a
            // second choice. It is selected when the engine reports no current subtitle, and its
            // id of -1 is what chooseSubtitle reads as off.
            m_subtitleRows.append(row(-1, tx(QStringLiteral("Kapalı")), !current.has_value()));
            for (qsizetype i = 0; i < subtitles.size(); ++i) {
                m_subtitleRows.append(row(subtitles[i].id, subtitleLabel(subtitles[i], static_cast<int>(i) + 1),
                                          current == subtitles[i].id));
            }
        }
        if (m_isVod) {
            for (double rate : speeds()) {
                // A rate that is not in speeds(), such as 1.1, leaves every chip unselected.
                m_speedChips.append(QVariantMap{{QStringLiteral("rate"), rate},
                                                {QStringLiteral("label"), speedLabel(rate)},
                                                {QStringLiteral("selected"), qFuzzyCompare(m_engine->rate(), rate)}});
            }
        }
    }
    emit rowsChanged();
}

void PlayerTracksState::chooseAudio(int trackId)
{
    if (!m_engine)
        return;
    // The switch does not depend on the language: a track without a preference key still plays,
    // and nothing is stored for it.
    m_engine->selectAudioTrack(trackId);
    const auto chosen = track(MpvTrack::Type::Audio, trackId);
    if (const auto key = chosen ? preferenceKey(chosen->language) : std::nullopt)
        runDetached(service().setPreferredLanguages(*key, std::nullopt), lcPlayer(), "storing the audio language");
}

void PlayerTracksState::chooseSubtitle(int trackId)
{
    if (!m_engine)
        return;
    // Stays empty when the chosen track's language has no preference key, and then nothing is
    // stored. Turning subtitles off is itself a preference, "off".
    std::optional<QString> value;
    if (trackId < 0) {
        m_engine->selectSubtitleTrack(std::nullopt);
        value = QStringLiteral("off");
    } else {
        m_engine->selectSubtitleTrack(trackId);
        const auto chosen = track(MpvTrack::Type::Subtitle, trackId);
        value = chosen ? preferenceKey(chosen->language) : std::nullopt;
    }
    if (value)
        runDetached(service().setPreferredLanguages(std::nullopt, *value), lcPlayer(), "storing the subtitle language");
}

void PlayerTracksState::chooseSpeed(double rate)
{
    if (m_engine)
        m_engine->setRate(rate);
}

// --- seek bar -----------------------------------------------------------------------------------

PlayerSeekBarState::PlayerSeekBarState(QObject *parent)
    : QObject(parent)
{}

PlayerService &PlayerSeekBarState::service() const
{
    return m_service ? *m_service : PlayerService::instance();
}

void PlayerSeekBarState::setEngine(MpvEngine *engine)
{
    if (engine == m_engine)
        return;
    for (const auto &c : std::as_const(m_connections))
        disconnect(c);
    m_connections.clear();
    m_engine = engine;
    if (engine) {
        // Both signals are chained to changed(), the notify signal of the fraction and both
        // labels, so QML reads them all again on either one.
        m_connections.append(connect(engine, &MpvEngine::positionChanged, this, &PlayerSeekBarState::changed));
        m_connections.append(connect(engine, &MpvEngine::durationChanged, this, &PlayerSeekBarState::changed));
    }
    emit engineChanged();
    emit changed();
}

qint64 PlayerSeekBarState::durationMs() const
{
    return m_engine ? m_engine->duration().count() : 0;
}

double PlayerSeekBarState::fraction() const
{
    // The engine keeps playing during a drag; reading its position here would pull the handle away
    // from the pointer.
    if (m_drag)
        return *m_drag;
    const qint64 duration = durationMs();
    // A duration of 0, as without an engine, must not reach the division.
    if (duration < 1 || !m_engine)
        return 0.0;
    // 30,000 ms of 120,000 ms gives 0.25; a position past the end gives 1.0.
    return std::clamp(static_cast<double>(m_engine->position().count()) / static_cast<double>(duration), 0.0, 1.0);
}

QString PlayerSeekBarState::positionText() const
{
    if (m_drag)
        return formatPlaybackTime(std::chrono::milliseconds(std::llround(static_cast<double>(durationMs()) * *m_drag)));
    return formatPlaybackTime(m_engine ? m_engine->position() : std::chrono::milliseconds(0));
}

QString PlayerSeekBarState::durationText() const
{
    return formatPlaybackTime(std::chrono::milliseconds(durationMs()));
}

void PlayerSeekBarState::beginDrag(double fraction)
{
    // The drag is marked by the optional holding a value, not by the value itself, so a drag to
    // 0.0 still counts as one.
    m_drag = std::clamp(fraction, 0.0, 1.0);
    emit changed();
}

void PlayerSeekBarState::moveDrag(double fraction)
{
    m_drag = std::clamp(fraction, 0.0, 1.0);
    emit changed();
    emit interacted();
}

void PlayerSeekBarState::endDrag()
{
    // A release without a drag must not seek.
    if (!m_drag)
        return;
    // The target is worked out before the reset, since it needs the dragged fraction: 0.25 of
    // 120,000 ms seeks to 30,000 ms. Resetting before the seek lets position changes that arrive
    // from then on show again.
    const auto target = std::chrono::milliseconds(std::llround(static_cast<double>(durationMs()) * *m_drag));
    m_drag.reset();
    service().seek(target);
    emit changed();
}
