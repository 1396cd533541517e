#pragma once

#include "models/channel.h"
#include "models/panel_models.h"

#include <QByteArray>
#include <QCoroTask>
#include <QHash>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string_view>
#include <vector>

// Which kind of item a search may return. The order matters: a kind's position is its stream
// type plus one.
enum class SearchType : int { All, Live, Vod, Series };
// The order of the results.
enum class SearchSort : int { Relevance, Az, Newest, Year, Rating };
// Which text of an item a query is matched against.
enum class SearchField : int { Title, Cast, Director, Genre };

// The filters of a search: a plain value, compared whole.
struct SearchFilters
{
    Q_GADGET
    Q_PROPERTY(int type READ typeValue CONSTANT FINAL)
    Q_PROPERTY(QVariant category READ categoryValue CONSTANT FINAL)
    Q_PROPERTY(QVariant minYear READ minYearValue CONSTANT FINAL)
    Q_PROPERTY(QVariant maxYear READ maxYearValue CONSTANT FINAL)
    Q_PROPERTY(int sort READ sortValue CONSTANT FINAL)
    Q_PROPERTY(int field READ fieldValue CONSTANT FINAL)
    Q_PROPERTY(bool listing READ listing CONSTANT FINAL)

public:
    SearchType type = SearchType::All;
    std::optional<QString> category; // only items of exactly this group title
    std::optional<int> minYear;      // undated items pass both bounds
    std::optional<int> maxYear;
    SearchSort sort = SearchSort::Relevance;
    SearchField field = SearchField::Title;

    // True when these filters list items without any query (a category, a year bound or a sort
    // other than relevance); type and field alone do not.
    [[nodiscard]] bool listing() const { return category || minYear || maxYear || sort != SearchSort::Relevance; }

    [[nodiscard]] int typeValue() const { return static_cast<int>(type); }
    [[nodiscard]] int sortValue() const { return static_cast<int>(sort); }
    [[nodiscard]] int fieldValue() const { return static_cast<int>(field); }
    [[nodiscard]] QVariant categoryValue() const;
    [[nodiscard]] QVariant minYearValue() const;
    [[nodiscard]] QVariant maxYearValue() const;

    friend bool operator==(const SearchFilters &, const SearchFilters &) = default;
};

class SearchIndex;

// The results of one search: rows of the index's catalogue snapshot, by kind, in result order.
struct SearchResults
{
    ChannelList base;
    QList<qsizetype> live;   // stream type 0
    QList<qsizetype> movies; // stream type 1
    QList<qsizetype> series; // any other stream type

    [[nodiscard]] qsizetype total() const { return live.size() + movies.size() + series.size(); }
    [[nodiscard]] bool isEmpty() const { return total() == 0; }
    [[nodiscard]] const Channel &at(qsizetype row) const { return (*base)[row]; }
    [[nodiscard]] QList<Channel> channels(const QList<qsizetype> &rows) const;
};

// The person a query most likely names, as the catalogue writes the name.
struct PersonMatch
{
    QString name;
    int count = 0;
    bool director = false;

    friend bool operator==(const PersonMatch &, const PersonMatch &) = default;
};

// The first year from 1930 to 2049 standing as a word of its own in the text, else 0.
int firstYear(QStringView text);

// The whole catalogue of the active playlist prepared for search: folded titles and people
// texts, years, ratings and addition stamps, one entry per catalogue row. Immutable once built;
// queries answer from the prepared arrays without touching the records. Queries may run on any
// one thread at a time; the caches that byPerson fills are guarded.
class SearchIndex
{
public:
    using Ptr = std::shared_ptr<const SearchIndex>;
    using People = QHash<QString, QString>; // channel id -> "cast|director" as the store keeps it

    // The raw texts of one catalogue row, gathered on the calling thread.
    struct RawItem
    {
        QString title;         // displayName
        QString name;          // raw name (its year serves when the date has none)
        QString cast;          // metadata "cast"
        QString castExtra;     // cast part of the stored people entry
        QString director;      // metadata "director"
        QString directorExtra; // director part of the stored people entry
        QString genre;         // metadata "genre"
        QString date;          // metadata "releaseDate"
        QString rating;        // metadata "rating"
        QString added;         // metadata "added"
    };
    using Raw = std::vector<RawItem>;

    // The folded and parsed arrays, made from Raw on a worker.
    struct Prepared
    {
        // Folded texts, each entry followed by '\n'; entry i spans starts[i] .. starts[i+1]-1.
        struct Column
        {
            QByteArray text;
            std::vector<quint32> starts; // size n + 1

            [[nodiscard]] std::string_view at(qsizetype i) const
            {
                return {text.constData() + starts[i], starts[i + 1] - starts[i] - 1};
            }
        };
        Column titles, casts, directors, genres;
        std::vector<qint32> years;
        std::vector<double> ratings;
        std::vector<qint64> addedAt;
        QStringList cleanTitles;
        // Position of each row in plain text order of its folded title (ties by row).
        std::vector<quint32> titleRank;
        std::vector<quint32> rowByRank; // the reverse of titleRank
    };

    // The empty index: no catalogue, every query gives nothing.
    static Ptr empty();

    static Raw gather(const QList<Channel> &channels, const People &vodPeople);
    static Prepared prepare(Raw raw);
    static Ptr assemble(ChannelList channels, Prepared prepared);

    // gather here, prepare on a worker, assemble here.
    static QCoro::Task<Ptr> build(ChannelList channels, People vodPeople);
    // All three steps on the calling thread (tests, benchmarks).
    static Ptr buildNow(ChannelList channels, const People &vodPeople);

    [[nodiscard]] qsizetype size() const { return m_size; }
    [[nodiscard]] const ChannelList &items() const { return m_items; }
    [[nodiscard]] std::string_view title(qsizetype i) const { return m_data.titles.at(i); }
    [[nodiscard]] std::string_view cast(qsizetype i) const { return m_data.casts.at(i); }
    [[nodiscard]] std::string_view director(qsizetype i) const { return m_data.directors.at(i); }
    [[nodiscard]] std::string_view genre(qsizetype i) const { return m_data.genres.at(i); }
    [[nodiscard]] int year(qsizetype i) const { return m_data.years[i]; }
    [[nodiscard]] double rating(qsizetype i) const { return m_data.ratings[i]; }
    [[nodiscard]] qint64 addedAt(qsizetype i) const { return m_data.addedAt[i]; }
    [[nodiscard]] const QString &cleanTitle(qsizetype i) const { return m_data.cleanTitles[i]; }
    [[nodiscard]] int streamType(qsizetype i) const { return m_streamTypes[i]; }

    // Lower is better, -1 no match; q is the folded query, tokens its words.
    [[nodiscard]] int score(qsizetype i, std::string_view q, const std::vector<std::string_view> &tokens,
                            SearchField field) const;

    [[nodiscard]] SearchResults search(const QString &query, const SearchFilters &filters) const;

    // Every movie and series in which the person plays or which they directed, newest first:
    // by the catalogue's own texts, the stored people map and the panel's filmography.
    [[nodiscard]] QList<qsizetype> byPersonRows(const QString &name, const QList<PersonCredit> &credits,
                                                const People &vodPeople) const;
    [[nodiscard]] QList<Channel> byPerson(const QString &name, const QList<PersonCredit> &credits,
                                          const People &vodPeople) const;

    // The person whose name the query most likely is (at least 4 folded characters).
    [[nodiscard]] std::optional<PersonMatch> findPerson(const QString &query, const People &vodPeople) const;

    static constexpr int kPersonHitLimit = 400;

private:
    SearchIndex() = default;

    void sortRows(std::vector<qsizetype> &rows, const std::vector<quint8> &scores, SearchSort sort) const;
    [[nodiscard]] const QHash<QString, QList<qsizetype>> &titleMap() const;
    [[nodiscard]] const QHash<QString, QList<qsizetype>> &rowsById() const;

    qsizetype m_size = 0;
    ChannelList m_items;
    std::vector<qint8> m_streamTypes;
    Prepared m_data;

    mutable std::once_flag m_titleMapOnce;
    mutable QHash<QString, QList<qsizetype>> m_titleMap;
    mutable std::once_flag m_idMapOnce;
    mutable QHash<QString, QList<qsizetype>> m_rowsById;
};

// Keeps the latest index of a changing catalogue: each rebuild replaces the whole index, and a
// build overtaken by a newer one is dropped when it finishes.
class SearchIndexBuilder : public QObject
{
    Q_OBJECT
    Q_PROPERTY(bool building READ building NOTIFY buildingChanged FINAL)

public:
    // Prepares on a worker; tests hand in their own step to hold a build back.
    using PrepareFn = std::function<SearchIndex::Prepared(SearchIndex::Raw)>;

    explicit SearchIndexBuilder(QObject *parent = nullptr);
    void setPrepare(PrepareFn prepare) { m_prepare = std::move(prepare); }

    [[nodiscard]] const SearchIndex::Ptr &index() const { return m_index; }
    [[nodiscard]] bool building() const { return m_building; }
    // Builds finished so far, kept or dropped.
    [[nodiscard]] int finishedBuilds() const { return m_finished; }

    // Starts a build of this catalogue; an empty one gives the empty index at once.
    void rebuild(ChannelList channels, SearchIndex::People vodPeople);

signals:
    void indexChanged();
    void buildingChanged();

private:
    QCoro::Task<void> run(quint64 generation, ChannelList channels, SearchIndex::People vodPeople);
    void setBuilding(bool on);

    SearchIndex::Ptr m_index;
    PrepareFn m_prepare;
    quint64 m_generation = 0;
    bool m_building = false;
    int m_finished = 0;
};
