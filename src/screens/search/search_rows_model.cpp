/*
 * Turns section lengths into a flat list of rows and serves it to the view. layout() computes the
 * rows without touching a model, setRows() swaps them in, and data() hands out positions and
 * lengths rather than the items themselves. rowOf() goes the other way, from an item to its row.
 */
#include "screens/search/search_rows_model.h"

SearchRowsModel::SearchRowsModel(QObject *parent)
    : QAbstractListModel(parent)
{}

// With 8 live, 20 movies, no series, caps 6 and 18 and 5 columns: a heading and 6 live rows, then
// a heading and poster rows starting at 0, 5, 10 and 15, the last with span 3. The rows keep the
// uncapped totals 8 and 20.
QList<SearchRowsModel::Row> SearchRowsModel::layout(int live, int movies, int series, int liveCap, int posterCap,
                                                    int columns)
{
    QList<Row> rows;
    const auto shown = [](int length, int cap) { return cap < 0 ? length : std::min(length, cap); };
    if (live > 0) {
        rows.append({Heading, LiveSection, 0, 0, live});
        const int n = shown(live, liveCap);
        for (int i = 0; i < n; ++i)
            rows.append({LiveRow, LiveSection, i, 1, live});
    }
    // At least 1, or the poster loop would not advance.
    const int perRow = std::max(1, columns);
    for (const auto &[section, length] : {std::pair{MovieSection, movies}, std::pair{SeriesSection, series}}) {
        if (length <= 0)
            continue;
        rows.append({Heading, section, 0, 0, length});
        const int n = shown(length, posterCap);
        for (int first = 0; first < n; first += perRow)
            rows.append({PosterRow, section, first, std::min(perRow, n - first), length});
    }
    return rows;
}

void SearchRowsModel::setRows(QList<Row> rows)
{
    // Equal rows cause no reset, which would make the view rebuild its delegates.
    if (rows == m_rows)
        return;
    const bool countChanges = rows.size() != m_rows.size();
    beginResetModel();
    m_rows = std::move(rows);
    endResetModel();
    if (countChanges)
        emit countChanged();
}

int SearchRowsModel::rowOf(int section, int item) const
{
    int heading = -1;
    for (int r = 0; r < m_rows.size(); ++r) {
        const Row &row = m_rows[r];
        if (row.section != section)
            continue;
        // Kept as the fallback: with 18 of 20 movies laid out, item 19 yields the heading.
        if (row.kind == Heading)
            heading = r;
        else if (item >= row.first && item < row.first + row.span)
            return r;
    }
    return heading;
}

int SearchRowsModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : count();
}

QVariant SearchRowsModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() < 0 || index.row() >= count())
        return {};
    const Row &row = m_rows[index.row()];
    switch (role) {
    case KindRole:
        return int(row.kind);
    case SectionRole:
        return int(row.section);
    case FirstRole:
        return row.first;
    case SpanRole:
        return row.span;
    case TotalRole:
        return row.total;
    default:
        return {};
    }
}

QHash<int, QByteArray> SearchRowsModel::roleNames() const
{
    return {
        {KindRole, "kind"}, {SectionRole, "section"}, {FirstRole, "first"}, {SpanRole, "span"}, {TotalRole, "total"}};
}
