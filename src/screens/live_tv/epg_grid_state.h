#pragma once

#include "models/epg_program.h"
#include "providers/channel_list_model.h"

#include <QUrl>

#include <optional>

#include <QObject>
#include <QPointer>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

class AppState;
class EpgService;

// The time scale of the programme guide: it starts one hour before the guide was opened and
// spans 24 hours at 6 pixels per minute. Positions count whole minutes from the start.
class EpgGridState : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(qint64 start READ start CONSTANT FINAL)
    Q_PROPERTY(int canvasWidth READ canvasWidth CONSTANT FINAL)
    Q_PROPERTY(int rowHeight READ rowHeight CONSTANT FINAL)
    Q_PROPERTY(int channelColumnWidth READ channelColumnWidth CONSTANT FINAL)
    Q_PROPERTY(int headerHeight READ headerHeight CONSTANT FINAL)
    Q_PROPERTY(QVariantList ticks READ ticks CONSTANT FINAL)
    Q_PROPERTY(qreal nowX READ nowX NOTIFY nowChanged FINAL)

public:
    static constexpr int kPixelsPerMinute = 6;
    static constexpr int kHours = 24;
    static constexpr int kCanvasWidth = kHours * 60 * kPixelsPerMinute;
    static constexpr int kRowHeight = 64;
    static constexpr int kChannelColumnWidth = 180;
    static constexpr int kHeaderHeight = 36;
    static constexpr int kNowInset = 200;
    static constexpr qint64 kLeadMs = 60LL * 60 * 1000;

    struct Tick
    {
        qreal x = 0;
        QString label;
    };

    explicit EpgGridState(QObject *parent = nullptr);
    // Tests hand in their own shared state; the app uses the process-wide one.
    void setAppState(AppState *state) { m_state = state; }

    [[nodiscard]] qint64 start() const { return m_start; }
    [[nodiscard]] static int canvasWidth() { return kCanvasWidth; }
    [[nodiscard]] static int rowHeight() { return kRowHeight; }
    [[nodiscard]] static int channelColumnWidth() { return kChannelColumnWidth; }
    [[nodiscard]] static int headerHeight() { return kHeaderHeight; }

    // Whole minutes from the start to t (truncated), as a real number.
    [[nodiscard]] qreal minutesFrom(qint64 tMs) const;
    [[nodiscard]] qreal xOf(qint64 tMs) const { return minutesFrom(tMs) * kPixelsPerMinute; }
    // Every half hour from the last half hour at or before the start, while before start + 24 h.
    [[nodiscard]] QList<Tick> tickList() const;
    [[nodiscard]] QVariantList ticks() const;
    [[nodiscard]] qreal nowX() const { return m_nowX; }
    // The horizontal scroll that puts the current time 200 pixels from the left edge.
    Q_INVOKABLE qreal scrollToNowTarget() const;
    // Moves the current-time line to the clock (on a rebuild of the grid).
    Q_INVOKABLE void refreshNow();

    // The programme cells of a channel, placed on the time scale: {x, width, title, time, start,
    // past, onAir}. Asks the guide for the channel's window when it holds none yet.
    Q_INVOKABLE QVariantList programmes(const QString &guideId) const;
    // Whether a programme of a row's channel (by its start) can be watched from its start now.
    Q_INVOKABLE bool canWatchFromStart(ChannelListModel *list, int row, qint64 startMs) const;
    // A programme cell was chosen: one that has ended, on a channel with catch-up, plays from its
    // start as a recording;
    // any other activates its channel.
    Q_INVOKABLE void activateProgramme(ChannelListModel *list, int row, qint64 startMs);
    // The archive address of a past programme, or none.
    static std::optional<QUrl> catchupUrl(const Channel &channel, const EpgProgram &programme, const EpgService &epg,
                                          qint64 nowMs);

    // The guide id of a row: its EPG id, or its own id.
    Q_INVOKABLE static QString guideIdOf(ChannelListModel *list, int row);
    // A channel cell was chosen: it becomes the channel now playing and opens in the player,
    // with the guide's channels as zap list.
    Q_INVOKABLE void activate(ChannelListModel *list, int row);

signals:
    void nowChanged();

private:
    AppState &state() const;

    QPointer<AppState> m_state;
    qint64 m_start;
    qreal m_nowX = 0;
    QList<Tick> m_ticks;
};
