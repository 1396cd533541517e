#pragma once

#include "screens/live_tv/live_tv_index.h"

#include <QAbstractListModel>

#include <optional>

// The group tiles of the live TV screen: group title, shown name, channel count and icon.
class CategoryListModel : public QAbstractListModel
{
    Q_OBJECT
    Q_PROPERTY(int count READ rowCount NOTIFY countChanged FINAL)

public:
    enum Role { GroupTitleRole = Qt::UserRole + 1, LabelRole, CountRole, IconRole, IsAllRole };

    explicit CategoryListModel(QObject *parent = nullptr);

    // The groups, after the tile for every channel (group title LiveTvIndex::allId(), the
    // given count) when `allCount` is set.
    void reset(const QList<LiveTvIndex::Category> &categories, std::optional<qsizetype> allCount = std::nullopt);
    [[nodiscard]] const QList<LiveTvIndex::Category> &categories() const { return m_items; }

    [[nodiscard]] int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    [[nodiscard]] QVariant data(const QModelIndex &index, int role) const override;
    [[nodiscard]] QHash<int, QByteArray> roleNames() const override;

signals:
    void countChanged();

private:
    struct Item
    {
        QString label;
        QString icon;
    };
    QList<LiveTvIndex::Category> m_items;
    QList<Item> m_shown;
    bool m_withAll = false;
};
