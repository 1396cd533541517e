#pragma once

#include "models/channel.h"

#include <QAbstractListModel>
#include <QList>
#include <QVariantMap>

// A list of channels for QML views: rows of an immutable catalogue snapshot, picked by index.
// Replacing the rows resets the model; the snapshot itself is shared, never copied.
class ChannelListModel : public QAbstractListModel
{
    Q_OBJECT
    Q_PROPERTY(int count READ count NOTIFY countChanged FINAL)

public:
    enum Role {
        IdRole = Qt::UserRole + 1,
        NameRole,
        DisplayNameRole,
        StreamUrlRole,
        LogoUrlRole,
        GroupTitleRole,
        StreamTypeRole,
        IsFavoriteRole,
        EpgChannelIdRole,
        HasCatchupRole,
    };
    Q_ENUM(Role)

    explicit ChannelListModel(QObject *parent = nullptr);

    // Shows base[rows[0]], base[rows[1]], …; every index must lie inside base.
    void reset(ChannelList base, QList<qsizetype> rows);
    // Shows a small list of its own, in order.
    void reset(QList<Channel> channels);
    // Like reset, but when the rows stay the same (a new snapshot of the same list, say after a
    // favourite toggle) only the values change: views keep their scroll position and focus.
    void update(ChannelList base, QList<qsizetype> rows);
    void clear();

    [[nodiscard]] int count() const { return static_cast<int>(m_rows.size()); }
    [[nodiscard]] const Channel &at(qsizetype row) const { return (*m_base)[m_rows[row]]; }
    [[nodiscard]] QList<Channel> toList() const;
    [[nodiscard]] QStringList ids() const;
    // The rows of the snapshot shown, in order.
    [[nodiscard]] const QList<qsizetype> &rowsOf() const { return m_rows; }
    // The snapshot the rows point into (null when empty).
    [[nodiscard]] const ChannelList &base() const { return m_base; }

    // One row's roles by name, for QML handlers that act on a chosen item.
    Q_INVOKABLE QVariantMap get(int row) const;

    [[nodiscard]] int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    [[nodiscard]] QVariant data(const QModelIndex &index, int role) const override;
    [[nodiscard]] QHash<int, QByteArray> roleNames() const override;

signals:
    void countChanged();

private:
    [[nodiscard]] QVariant roleValue(const Channel &c, int role) const;

    ChannelList m_base;
    QList<qsizetype> m_rows;
};
