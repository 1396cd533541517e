#pragma once

#include "player/mpv_engine.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <optional>

class PlayerService;

// The track sheet of the player: the engine's audio and subtitle tracks with readable labels,
// which one is current, and the playback speeds for on-demand items. Choosing a track also
// records its language as the user's preference, so that the next stream starts in it.
//
// Rows are maps: {"trackId": int (-1 for "off"), "label": text, "selected": bool}; speed chips
// are {"rate": number, "label": text, "selected": bool}.
class PlayerTracksState : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(MpvEngine *engine READ engine WRITE setEngine NOTIFY engineChanged FINAL)
    Q_PROPERTY(bool isVod READ isVod WRITE setIsVod NOTIFY rowsChanged FINAL)
    Q_PROPERTY(QVariantList audioRows READ audioRows NOTIFY rowsChanged FINAL)
    Q_PROPERTY(QVariantList subtitleRows READ subtitleRows NOTIFY rowsChanged FINAL)
    Q_PROPERTY(QVariantList speedChips READ speedChips NOTIFY rowsChanged FINAL)
    Q_PROPERTY(int selectedAudioRow READ selectedAudioRow NOTIFY rowsChanged FINAL)

public:
    explicit PlayerTracksState(QObject *parent = nullptr);

    // Tests give their own service; the app's is the default.
    void setService(PlayerService *service) { m_service = service; }

    [[nodiscard]] MpvEngine *engine() const { return m_engine; }
    void setEngine(MpvEngine *engine);
    [[nodiscard]] bool isVod() const { return m_isVod; }
    void setIsVod(bool vod);

    [[nodiscard]] const QVariantList &audioRows() const { return m_audioRows; }
    [[nodiscard]] const QVariantList &subtitleRows() const { return m_subtitleRows; }
    [[nodiscard]] const QVariantList &speedChips() const { return m_speedChips; }
    // The row that takes the focus when the sheet opens (the current audio track), or -1.
    [[nodiscard]] int selectedAudioRow() const;

    Q_INVOKABLE void chooseAudio(int trackId);
    // -1 turns subtitles off.
    Q_INVOKABLE void chooseSubtitle(int trackId);
    Q_INVOKABLE void chooseSpeed(double rate);

    // The shown name of a language code ("ger" -> "Almanca"); unknown codes unchanged.
    static QString languageName(const QString &code);
    // The preference code ("tr", "en", "de", "fr", "ar") whose engine value lists the code.
    static std::optional<QString> preferenceKey(const QString &code);
    // n counts from 1 within the track's own list.
    static QString audioLabel(const MpvTrack &track, int n);
    static QString subtitleLabel(const MpvTrack &track, int n);
    static QString speedLabel(double rate);
    static const QList<double> &speeds();

signals:
    void engineChanged();
    void rowsChanged();

private:
    [[nodiscard]] PlayerService &service() const;
    void rebuild();
    // Track ids count within each type.
    [[nodiscard]] std::optional<MpvTrack> track(MpvTrack::Type type, int id) const;

    QPointer<MpvEngine> m_engine;
    QPointer<PlayerService> m_service;
    bool m_isVod = false;
    QList<QMetaObject::Connection> m_connections;
    QVariantList m_audioRows;
    QVariantList m_subtitleRows;
    QVariantList m_speedChips;
};

// The seek bar of movies and episodes: the played fraction and the two time labels, following
// the engine; while the user drags, the labels show the target and the seek happens on release.
class PlayerSeekBarState : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(MpvEngine *engine READ engine WRITE setEngine NOTIFY engineChanged FINAL)
    Q_PROPERTY(double fraction READ fraction NOTIFY changed FINAL)
    Q_PROPERTY(QString positionText READ positionText NOTIFY changed FINAL)
    Q_PROPERTY(QString durationText READ durationText NOTIFY changed FINAL)
    Q_PROPERTY(bool dragging READ dragging NOTIFY changed FINAL)

public:
    explicit PlayerSeekBarState(QObject *parent = nullptr);

    void setService(PlayerService *service) { m_service = service; }

    [[nodiscard]] MpvEngine *engine() const { return m_engine; }
    void setEngine(MpvEngine *engine);
    [[nodiscard]] double fraction() const;
    [[nodiscard]] QString positionText() const;
    [[nodiscard]] QString durationText() const;
    [[nodiscard]] bool dragging() const { return m_drag.has_value(); }

    Q_INVOKABLE void beginDrag(double fraction);
    Q_INVOKABLE void moveDrag(double fraction);
    Q_INVOKABLE void endDrag();

signals:
    void engineChanged();
    void changed();
    // Every drag move: the controls stay up.
    void interacted();

private:
    [[nodiscard]] PlayerService &service() const;
    [[nodiscard]] qint64 durationMs() const;

    QPointer<MpvEngine> m_engine;
    QPointer<PlayerService> m_service;
    QList<QMetaObject::Connection> m_connections;
    std::optional<double> m_drag;
};
