#pragma once

#include "models/channel.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QQmlParserStatus>
#include <QSet>
#include <QSizeF>
#include <QVariantList>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

#include <optional>

class MpvEngine;
class PlayerService;

// The multi-view's logic: 2, 4 or 9 live channels at once, each on an engine of its own. Holds
// which channel each slot shows and which slot is being assigned, sets up the slot engines for
// a count and stops them again when the multi-view is left.
class MultiviewState : public QObject, public QQmlParserStatus
{
    Q_OBJECT
    Q_INTERFACES(QQmlParserStatus)
    QML_ELEMENT
    Q_PROPERTY(int count READ count WRITE setCount NOTIFY countChanged FINAL)
    Q_PROPERTY(int columns READ columns NOTIFY countChanged FINAL)
    Q_PROPERTY(int rows READ rows NOTIFY countChanged FINAL)
    // One entry per slot: the channel (its JSON keys, "displayName" among them) or an empty map.
    Q_PROPERTY(QVariantList slotChannels READ slotChannels NOTIFY slotChannelsChanged FINAL)
    // The slot being assigned, or -1.
    Q_PROPERTY(int picking READ picking WRITE setPicking NOTIFY pickingChanged FINAL)
    // The slot engines, same index as the slots; empty while they are being set up.
    Q_PROPERTY(QList<QObject *> engines READ engines NOTIFY enginesChanged FINAL)
    // The player service; the process-wide one unless set (tests and tools bring their own).
    Q_PROPERTY(QObject *player READ playerObject WRITE setPlayerObject NOTIFY playerChanged FINAL)

public:
    static constexpr qreal kSpacing = 4;

    explicit MultiviewState(QObject *parent = nullptr);
    ~MultiviewState() override;

    void classBegin() override { m_building = true; }
    void componentComplete() override;

    [[nodiscard]] int count() const { return m_count; }
    // A new count sets the multi-view up afresh, all slots empty; 0 leaves it.
    void setCount(int count);
    [[nodiscard]] int columns() const { return columnsFor(m_count); }
    [[nodiscard]] int rows() const;
    [[nodiscard]] QVariantList slotChannels() const;
    [[nodiscard]] const QList<std::optional<Channel>> &channels() const { return m_slots; }
    [[nodiscard]] int picking() const { return m_picking; }
    void setPicking(int slot);
    [[nodiscard]] QList<QObject *> engines() const;

    [[nodiscard]] PlayerService *player() const;
    void setPlayer(PlayerService *player);
    [[nodiscard]] QObject *playerObject() const;
    void setPlayerObject(QObject *player);

    // Two columns up to four slots, three above.
    Q_INVOKABLE static int columnsFor(int count);
    // The largest 16:9 tile with which `count` tiles, kSpacing apart, fit into the area.
    Q_INVOKABLE static QSizeF tileSize(qreal areaWidth, qreal areaHeight, int count);

    // Puts a channel into a slot and plays it there; the other slots and the main engine are
    // left alone. A slot outside the multi-view is ignored.
    void assignChannel(int slot, const Channel &channel);
    // The same for a channel from QML (a channel map or a channel list model row).
    Q_INVOKABLE void assignChannel(int slot, const QVariantMap &channel);
    // Stops every slot and releases the slot engines. Runs when the multi-view is closed and
    // when it is destroyed (another tab was chosen); a slot never plays on out of sight.
    Q_INVOKABLE void leave();

signals:
    void countChanged();
    void slotChannelsChanged();
    void pickingChanged();
    void enginesChanged();
    void playerChanged();

private:
    void setUp();
    void release();
    void onEnginesChanged();
    [[nodiscard]] bool enginesReady() const;

    QPointer<PlayerService> m_player;
    QMetaObject::Connection m_playerConnection;
    int m_count = 0;
    QList<std::optional<Channel>> m_slots;
    // Slots assigned before their engine existed; they start once it does.
    QSet<int> m_pending;
    int m_picking = -1;
    bool m_playerSet = false;
    bool m_building = false;
    bool m_active = false;
};
