/*
 * Gives QML two row models that stay the same objects for the life of the screen while their
 * contents follow the shared favourites; one signal, changed, tells that `empty` may differ.
 */
#pragma once

#include "providers/channel_list_model.h"

#include <QObject>
#include <QPointer>
#include <QtQml/qqmlregistration.h>

class AppState;

// The favourites of the active playlist as two rows, channels and titles, following every
// favourite change without a refresh.
class FavoritesScreenState : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(ChannelListModel *channels READ channels CONSTANT FINAL)
    Q_PROPERTY(ChannelListModel *titles READ titles CONSTANT FINAL)
    Q_PROPERTY(bool empty READ empty NOTIFY changed FINAL)

public:
    explicit FavoritesScreenState(QObject *parent = nullptr);
    explicit FavoritesScreenState(AppState *state, QObject *parent = nullptr);

    [[nodiscard]] ChannelListModel *channels() const { return m_channels; }
    [[nodiscard]] ChannelListModel *titles() const { return m_titles; }
    // Computed from both rows at each call; follow() emits changed() only after both are updated,
    // so QML does not read a half-updated answer.
    [[nodiscard]] bool empty() const { return m_channels->count() == 0 && m_titles->count() == 0; }

signals:
    void changed();

private:
    void follow();

    QPointer<AppState> m_state;
    ChannelListModel *m_channels;
    ChannelListModel *m_titles;
};
