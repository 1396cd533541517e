#pragma once

#include "models/panel_models.h"
#include "providers/channel_list_model.h"
#include "services/search_index.h"

#include <QCoroTask>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <optional>
#include <vector>

class AppState;
class DatabaseService;

// The logic of an actor's or director's page: the panel's portrait, facts and filmography, the
// titles of the catalogue that name the person (through the search index), and the list's
// filter text, kind and order.
class PersonScreenState : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString name READ name WRITE setName NOTIFY nameChanged FINAL)
    Q_PROPERTY(QString role READ role WRITE setRole NOTIFY nameChanged FINAL)
    Q_PROPERTY(QString shownName READ shownName NOTIFY infoChanged FINAL)
    Q_PROPERTY(QString photo READ photo NOTIFY infoChanged FINAL)
    Q_PROPERTY(QString bio READ bio NOTIFY infoChanged FINAL)
    Q_PROPERTY(QString birthYear READ birthYear NOTIFY infoChanged FINAL)
    Q_PROPERTY(QString place READ place NOTIFY infoChanged FINAL)
    Q_PROPERTY(bool loading READ loading NOTIFY infoChanged FINAL)
    Q_PROPERTY(bool indexLoading READ indexLoading NOTIFY itemsChanged FINAL)
    Q_PROPERTY(int itemCount READ itemCount NOTIFY itemsChanged FINAL)
    Q_PROPERTY(bool mixedKinds READ mixedKinds NOTIFY itemsChanged FINAL)
    Q_PROPERTY(QString filterText READ filterText WRITE setFilterText NOTIFY shownChanged FINAL)
    Q_PROPERTY(int kind READ kind WRITE setKind NOTIFY shownChanged FINAL)
    Q_PROPERTY(int sort READ sort WRITE setSort NOTIFY shownChanged FINAL)
    Q_PROPERTY(ChannelListModel *movies READ movies CONSTANT FINAL)
    Q_PROPERTY(ChannelListModel *series READ series CONSTANT FINAL)

public:
    using Fetch = std::function<QCoro::Task<std::optional<PersonInfo>>(QString name, bool director)>;

    static constexpr int kSortNewest = 0;
    static constexpr int kSortName = 2;

    explicit PersonScreenState(QObject *parent = nullptr);
    // Tests hand in their own state, store and panel call; the app uses the process-wide ones.
    void setDependencies(AppState *state, DatabaseService *store, Fetch fetch);

    [[nodiscard]] QString name() const { return m_name; }
    void setName(const QString &name);
    [[nodiscard]] QString role() const { return m_role; }
    void setRole(const QString &role);

    [[nodiscard]] QString shownName() const;
    [[nodiscard]] QString photo() const { return m_info ? m_info->photo : QString(); }
    [[nodiscard]] QString bio() const { return m_info ? m_info->bio : QString(); }
    // The first four characters of the birthday when it has at least four.
    [[nodiscard]] QString birthYear() const;
    [[nodiscard]] QString place() const { return m_info ? m_info->place : QString(); }
    [[nodiscard]] bool loading() const { return m_loading; }
    [[nodiscard]] bool indexLoading() const;
    [[nodiscard]] int itemCount() const { return static_cast<int>(m_items.size()); }
    [[nodiscard]] bool mixedKinds() const;

    [[nodiscard]] QString filterText() const { return m_filterText; }
    void setFilterText(const QString &text);
    [[nodiscard]] int kind() const { return m_kind; }
    void setKind(int kind);
    [[nodiscard]] int sort() const { return m_sort; }
    void setSort(int sort);

    [[nodiscard]] ChannelListModel *movies() const { return m_movies; }
    [[nodiscard]] ChannelListModel *series() const { return m_series; }

    // Asks the panel about the person (once per page).
    Q_INVOKABLE void load();
    QCoro::Task<void> runLoad();

    // The year a title shows: from its release date, else from its raw name; 0 when none.
    static int yearOf(const Channel &channel);

signals:
    void nameChanged();
    void infoChanged();
    void itemsChanged();
    void shownChanged();

private:
    struct Item
    {
        qsizetype row = 0;
        int streamType = 0;
        int year = 0;
        QString folded; // folded display name
    };

    AppState &state() const;
    DatabaseService &store() const;
    void connectState();
    void recomputeItems();
    void recomputeShown();

    QPointer<AppState> m_state;
    DatabaseService *m_store = nullptr;
    Fetch m_fetch;
    bool m_connected = false;
    bool m_loadStarted = false;

    QString m_name;
    QString m_role = QStringLiteral("Oyuncu");
    std::optional<PersonInfo> m_info;
    bool m_loading = true;

    SearchIndex::Ptr m_index;
    std::vector<Item> m_items;
    QString m_filterText;
    int m_kind = 0;
    int m_sort = kSortNewest;

    ChannelListModel *m_movies;
    ChannelListModel *m_series;
};
