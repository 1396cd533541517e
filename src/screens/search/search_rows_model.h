#pragma once

#include <QAbstractListModel>
#include <QList>
#include <QtQml/qqmlregistration.h>

// The result area of the search screen as one list of rows, so that a view creates only the
// rows on screen: a section heading, one live channel, or one line of posters. Built from the
// lengths of the three result lists, the cap per section and the number of posters per line.
class SearchRowsModel : public QAbstractListModel
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the search screen's state")
    Q_PROPERTY(int count READ count NOTIFY countChanged FINAL)

public:
    enum Kind { Heading, LiveRow, PosterRow };
    Q_ENUM(Kind)
    enum Section { LiveSection, MovieSection, SeriesSection };
    Q_ENUM(Section)
    enum Role { KindRole = Qt::UserRole + 1, SectionRole, FirstRole, SpanRole, TotalRole };

    struct Row
    {
        Kind kind = Heading;
        Section section = LiveSection;
        int first = 0; // first item of the section's list on this row
        int span = 0;  // items on this row
        int total = 0; // the section's full length (for headings)

        friend bool operator==(const Row &, const Row &) = default;
    };

    explicit SearchRowsModel(QObject *parent = nullptr);

    // The rows for lists of these lengths: each non-empty section gets a heading and at most
    // `cap` items (all when cap < 0), live channels one per row, posters `columns` per row.
    static QList<Row> layout(int live, int movies, int series, int liveCap, int posterCap, int columns);
    void setRows(QList<Row> rows);

    [[nodiscard]] int count() const { return static_cast<int>(m_rows.size()); }
    [[nodiscard]] const QList<Row> &rows() const { return m_rows; }
    // The row that shows item `item` of a section (its heading when it is not shown), or -1.
    Q_INVOKABLE int rowOf(int section, int item) const;

    [[nodiscard]] int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    [[nodiscard]] QVariant data(const QModelIndex &index, int role) const override;
    [[nodiscard]] QHash<int, QByteArray> roleNames() const override;

signals:
    void countChanged();

private:
    QList<Row> m_rows;
};
