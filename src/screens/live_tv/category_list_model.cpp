/*
 * Feeds the group tiles to a view from two parallel lists: the categories as given, and the label
 * and icon worked out once for each of them. A reset rebuilds both lists together, so a row number
 * fits either one and data() only reads what was prepared.
 */
#include "screens/live_tv/category_list_model.h"

#include "widgets/category_ui.h"

CategoryListModel::CategoryListModel(QObject *parent)
    : QAbstractListModel(parent)
{}

void CategoryListModel::reset(const QList<LiveTvIndex::Category> &categories, std::optional<qsizetype> allCount)
{
    QList<LiveTvIndex::Category> items;
    items.reserve(categories.size() + 1);
    if (allCount)
        items.append({LiveTvIndex::allId(), *allCount});
    items.append(categories);
    // The flag is compared too, because it decides how row 0 is presented. When nothing changed,
    // no model reset is sent and attached views are not rebuilt.
    if (items == m_items && m_withAll == allCount.has_value())
        return;
    const int before = rowCount();
    beginResetModel();
    m_items = std::move(items);
    m_withAll = allCount.has_value();
    m_shown.clear();
    m_shown.reserve(m_items.size());
    for (qsizetype i = 0; i < m_items.size(); ++i) {
        const LiveTvIndex::Category &c = m_items[i];
        // The tile for all channels gets no label here; a view recognises it by IsAllRole.
        if (m_withAll && i == 0)
            m_shown.append({QString(), CategoryUi::allIcon()});
        else
            m_shown.append({CategoryUi::label(c.groupTitle), CategoryUi::icon(c.groupTitle)});
    }
    endResetModel();
    // Replacing the tiles by as many others resets the model but leaves the count as it was.
    if (rowCount() != before)
        emit countChanged();
}

int CategoryListModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : static_cast<int>(m_items.size());
}

QVariant CategoryListModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= rowCount())
        return {};
    const auto row = index.row();
    switch (role) {
    case GroupTitleRole:
        return m_items[row].groupTitle;
    case Qt::DisplayRole:
    case LabelRole:
        return m_shown[row].label;
    case CountRole:
        return static_cast<int>(m_items[row].count);
    case IconRole:
        return m_shown[row].icon;
    case IsAllRole:
        return m_withAll && row == 0;
    default:
        return {};
    }
}

QHash<int, QByteArray> CategoryListModel::roleNames() const
{
    return {{GroupTitleRole, "groupTitle"},
            {LabelRole, "label"},
            {CountRole, "count"},
            {IconRole, "icon"},
            {IsAllRole, "isAll"}};
}
