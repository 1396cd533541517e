#pragma once

#include "providers/channel_list_model.h"
#include "screens/search/search_rows_model.h"
#include "services/search_index.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <QVariant>
#include <QtQml/qqmlregistration.h>

class AppState;
class DatabaseService;
class PersonPhotos;

// The logic of the search screen: the typed text and its pause before it becomes the query,
// the filters (kept in the shared state so they outlive the screen), the categories of a kind,
// the person offer, and the result lists with the rows the view shows.
class SearchScreenState : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString text READ text NOTIFY textChanged FINAL)
    Q_PROPERTY(QString query READ query NOTIFY queryChanged FINAL)
    Q_PROPERTY(int type READ type NOTIFY filtersChanged FINAL)
    Q_PROPERTY(int sort READ sort NOTIFY filtersChanged FINAL)
    Q_PROPERTY(int field READ field NOTIFY filtersChanged FINAL)
    Q_PROPERTY(QVariant category READ categoryValue NOTIFY filtersChanged FINAL)
    Q_PROPERTY(int yearRow READ yearRow NOTIFY filtersChanged FINAL)
    Q_PROPERTY(QStringList categories READ categories NOTIFY categoriesChanged FINAL)
    Q_PROPERTY(bool building READ building NOTIFY buildingChanged FINAL)
    Q_PROPERTY(bool idle READ idle NOTIFY resultsChanged FINAL)
    Q_PROPERTY(bool nothingFound READ nothingFound NOTIFY resultsChanged FINAL)
    Q_PROPERTY(int columns READ columns WRITE setColumns NOTIFY columnsChanged FINAL)
    Q_PROPERTY(bool personShown READ personShown NOTIFY personChanged FINAL)
    Q_PROPERTY(QString personName READ personName NOTIFY personChanged FINAL)
    Q_PROPERTY(bool personDirector READ personDirector NOTIFY personChanged FINAL)
    Q_PROPERTY(int personCount READ personCount NOTIFY personChanged FINAL)
    Q_PROPERTY(QString personPhoto READ personPhoto NOTIFY personPhotoChanged FINAL)
    Q_PROPERTY(bool shortcutShown READ shortcutShown NOTIFY personChanged FINAL)
    Q_PROPERTY(QString shortcutName READ shortcutName NOTIFY personChanged FINAL)
    Q_PROPERTY(QString shortcutRole READ shortcutRole NOTIFY personChanged FINAL)
    Q_PROPERTY(SearchRowsModel *rows READ rows CONSTANT FINAL)
    Q_PROPERTY(ChannelListModel *live READ live CONSTANT FINAL)
    Q_PROPERTY(ChannelListModel *movies READ movies CONSTANT FINAL)
    Q_PROPERTY(ChannelListModel *series READ series CONSTANT FINAL)

public:
    static constexpr int kDebounceMs = 350;
    static constexpr int kLiveCap = 6;
    static constexpr int kPosterCap = 18;

    struct YearRange
    {
        std::optional<int> min;
        std::optional<int> max;
    };
    // The year menu in order: all years, 2024 and later, 2020-2023, …, before 1990.
    static const QList<YearRange> &yearRanges();

    explicit SearchScreenState(QObject *parent = nullptr);
    ~SearchScreenState() override;
    // Tests hand in their own state, store and photo cache; the app uses the process-wide ones.
    void setDependencies(AppState *state, DatabaseService *store, PersonPhotos *photos);

    [[nodiscard]] QString text() const { return m_text; }
    [[nodiscard]] QString query() const;
    [[nodiscard]] int type() const { return int(filters().type); }
    [[nodiscard]] int sort() const { return int(filters().sort); }
    [[nodiscard]] int field() const { return int(filters().field); }
    [[nodiscard]] QVariant categoryValue() const { return filters().categoryValue(); }
    [[nodiscard]] int yearRow() const;
    [[nodiscard]] QStringList categories();
    [[nodiscard]] bool building() const;
    [[nodiscard]] bool idle() const;
    [[nodiscard]] bool nothingFound() const;
    [[nodiscard]] int columns() const { return m_columns; }
    void setColumns(int columns);

    [[nodiscard]] bool personShown() const { return m_person.has_value(); }
    [[nodiscard]] QString personName() const { return m_person ? m_person->name : QString(); }
    [[nodiscard]] bool personDirector() const { return m_person && m_person->director; }
    [[nodiscard]] int personCount() const { return m_person ? m_person->count : 0; }
    [[nodiscard]] QString personPhoto() const { return m_personPhoto; }
    [[nodiscard]] bool shortcutShown() const { return m_shortcut; }
    [[nodiscard]] QString shortcutName() const { return query().trimmed(); }
    // "Yönetmen" or "Oyuncu", untranslated (the person page translates it).
    [[nodiscard]] QString shortcutRole() const;

    [[nodiscard]] SearchRowsModel *rows() const { return m_rows; }
    [[nodiscard]] ChannelListModel *live() const { return m_live; }
    [[nodiscard]] ChannelListModel *movies() const { return m_movies; }
    [[nodiscard]] ChannelListModel *series() const { return m_series; }

    // Typing: the query follows kDebounceMs after the last change, or at once with `now`.
    Q_INVOKABLE void search(const QString &text, bool now = false);
    // The clear button: empties the text and the query at once.
    Q_INVOKABLE void clear();
    // A type chip: sets the kind and forgets the category.
    Q_INVOKABLE void setType(int type);
    Q_INVOKABLE void setSort(int sort);
    Q_INVOKABLE void setField(int field);
    // "" or null: every category.
    Q_INVOKABLE void setCategory(const QVariant &category);
    Q_INVOKABLE void setYearRow(int row);
    // The distinct group titles of one kind, sorted; empty for `all`.
    [[nodiscard]] QStringList categoriesFor(SearchType type);
    // Opens a live channel with the whole live result list as zap list.
    Q_INVOKABLE void openLive(int item);

signals:
    void textChanged();
    void queryChanged();
    void filtersChanged();
    void categoriesChanged();
    void buildingChanged();
    void resultsChanged();
    void columnsChanged();
    void personChanged();
    void personPhotoChanged();

private:
    AppState &state() const;
    DatabaseService &store() const;
    PersonPhotos &photos() const;
    [[nodiscard]] const SearchFilters &filters() const;
    void connectState();
    void setFilters(const SearchFilters &filters);
    void applyResults();
    void applyRows();
    void updatePerson();
    void photoReady(const QString &name, const QString &photo);

    QPointer<AppState> m_state;
    DatabaseService *m_store = nullptr;
    PersonPhotos *m_photos = nullptr;
    bool m_connected = false;

    QString m_text;
    QTimer m_debounce;
    int m_columns = 6;

    std::optional<PersonMatch> m_person;
    QString m_personPhoto;
    bool m_shortcut = false;
    // findPerson of the last query over the last index.
    QString m_personQuery;
    SearchIndex::Ptr m_personIndex;
    std::optional<PersonMatch> m_personFound;

    ChannelList m_categoriesBase;
    SearchType m_categoriesType = SearchType::All;
    QStringList m_categories;

    SearchRowsModel *m_rows;
    ChannelListModel *m_live;
    ChannelListModel *m_movies;
    ChannelListModel *m_series;
};
