#pragma once

#include "models/channel.h"
#include "providers/channel_list_model.h"

#include <QCoroTask>
#include <QObject>
#include <QPointF>
#include <QPointer>
#include <QQmlParserStatus>
#include <QSizeF>
#include <QVariantList>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

#include <optional>

class AppState;
class PlayerService;

// The mini player's logic: its size and place in the window, dragging it around, reopening the
// full player and closing it. The QML part (PipPlayer) binds to it and keeps only the looks.
class PipPlayerState : public QObject, public QQmlParserStatus
{
    Q_OBJECT
    Q_INTERFACES(QQmlParserStatus)
    QML_ELEMENT
    // The area the mini player floats over (the shell); set by the QML part.
    Q_PROPERTY(qreal areaWidth READ areaWidth WRITE setAreaWidth NOTIFY geometryChanged FINAL)
    Q_PROPERTY(qreal areaHeight READ areaHeight WRITE setAreaHeight NOTIFY geometryChanged FINAL)
    // Where the mini player is drawn and how large.
    Q_PROPERTY(qreal windowX READ windowX NOTIFY geometryChanged FINAL)
    Q_PROPERTY(qreal windowY READ windowY NOTIFY geometryChanged FINAL)
    Q_PROPERTY(qreal windowWidth READ windowWidth NOTIFY geometryChanged FINAL)
    Q_PROPERTY(qreal windowHeight READ windowHeight NOTIFY geometryChanged FINAL)
    Q_PROPERTY(bool moved READ moved NOTIFY geometryChanged FINAL)
    Q_PROPERTY(bool dragging READ dragging NOTIFY draggingChanged FINAL)
    // A channel plays and the mini player is asked for.
    Q_PROPERTY(bool shown READ shown NOTIFY shownChanged FINAL)
    Q_PROPERTY(QString title READ title NOTIFY shownChanged FINAL)

public:
    static constexpr qreal kMarginRight = 20;
    static constexpr qreal kMarginBottomWide = 24;
    // Leaves room for the bottom bar of narrow windows.
    static constexpr qreal kMarginBottomNarrow = 96;

    explicit PipPlayerState(QObject *parent = nullptr);
    // Tests hand in a state and a player of their own; the app uses the process-wide ones.
    void setServices(AppState *state, PlayerService *player);

    void classBegin() override {}
    void componentComplete() override;

    // 400 wide from 1200 on, 320 from 720 on, else 220; always 16:9.
    static QSizeF sizeFor(qreal areaWidth);
    // 20 from the right; 24 from the bottom from 720 on, else 96.
    static QPointF defaultPosition(QSizeF area);

    [[nodiscard]] qreal areaWidth() const { return m_area.width(); }
    void setAreaWidth(qreal width);
    [[nodiscard]] qreal areaHeight() const { return m_area.height(); }
    void setAreaHeight(qreal height);
    [[nodiscard]] qreal windowX() const { return position().x(); }
    [[nodiscard]] qreal windowY() const { return position().y(); }
    [[nodiscard]] qreal windowWidth() const { return sizeFor(m_area.width()).width(); }
    [[nodiscard]] qreal windowHeight() const { return sizeFor(m_area.width()).height(); }
    [[nodiscard]] bool moved() const { return m_offset.has_value(); }
    [[nodiscard]] bool dragging() const { return m_dragging; }
    [[nodiscard]] bool shown() const;
    [[nodiscard]] QString title() const;

    Q_INVOKABLE void startDrag();
    // Moves by the pointer's delta; the window never leaves the area.
    Q_INVOKABLE void dragBy(qreal dx, qreal dy);
    Q_INVOKABLE void endDrag();

    // Asks for the full player with the channel that plays and the values the player screen
    // handed over; the stream keeps running. Nothing happens when no channel plays.
    Q_INVOKABLE void openFull();
    // Closes the mini player and stops playback; the watch-history lists reload afterwards.
    Q_INVOKABLE void closeMiniPlayer();
    static QCoro::Task<void> closeMiniPlayer(QPointer<AppState> state, QPointer<PlayerService> player);

signals:
    void geometryChanged();
    void draggingChanged();
    void shownChanged();
    // The full player is to open for `channel` and take over the running stream.
    // The lists are models over the service's own (null when there is none), valid until the
    // next request.
    void openFullRequested(const QVariantMap &channel, bool isVod, QObject *zapList, QObject *queue);

private:
    [[nodiscard]] QPointF position() const;
    [[nodiscard]] QPointF clamped(QPointF at) const;
    AppState &appState() const;
    PlayerService &player() const;
    void watchState();

    QPointer<AppState> m_state;
    QPointer<PlayerService> m_player;
    QMetaObject::Connection m_pipConnection;
    QMetaObject::Connection m_nowPlayingConnection;
    QSizeF m_area;
    // Top-left corner once the user dragged the window; kept for the life of the shell.
    std::optional<QPointF> m_offset;
    bool m_dragging = false;
    ChannelListModel m_handOverZap;
    ChannelListModel m_handOverQueue;
};
