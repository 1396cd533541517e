#pragma once

#include "providers/channel_list_model.h"

#include <QCoroTask>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariantList>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

class AppState;
class DatabaseService;
class FeaturedMovies;

// The logic of the home screen: which view shows (loading, error, rows), the rows themselves,
// the featured carousel's picks and facts, the removal from "İzlemeye devam et" and where the
// focus starts. It keeps nothing of its own: everything follows the shared state.
class HomeScreenState : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(View view READ view NOTIFY viewChanged FINAL)
    Q_PROPERTY(QString errorText READ errorText NOTIFY errorTextChanged FINAL)
    Q_PROPERTY(bool catalogueEmpty READ catalogueEmpty NOTIFY viewChanged FINAL)
    Q_PROPERTY(ChannelListModel *continueWatching READ continueWatching CONSTANT FINAL)
    Q_PROPERTY(ChannelListModel *recentChannels READ recentChannels CONSTANT FINAL)
    Q_PROPERTY(ChannelListModel *favoriteChannels READ favoriteChannels CONSTANT FINAL)
    Q_PROPERTY(ChannelListModel *favoriteTitles READ favoriteTitles CONSTANT FINAL)
    Q_PROPERTY(ChannelListModel *latestMovies READ latestMovies CONSTANT FINAL)
    Q_PROPERTY(ChannelListModel *latestSeries READ latestSeries CONSTANT FINAL)
    Q_PROPERTY(ChannelListModel *liveChannels READ liveChannels CONSTANT FINAL)
    Q_PROPERTY(ChannelListModel *featured READ featured CONSTANT FINAL)
    Q_PROPERTY(bool featuredShown READ featuredShown NOTIFY featuredChanged FINAL)
    Q_PROPERTY(QString featuredKey READ featuredKey NOTIFY featuredChanged FINAL)
    Q_PROPERTY(bool featuredSettled READ featuredSettled NOTIFY featuredChanged FINAL)
    Q_PROPERTY(QVariantList people READ people NOTIFY peopleChanged FINAL)
    Q_PROPERTY(QString firstRow READ firstRow NOTIFY rowsChanged FINAL)

public:
    enum View { Loading, Error, Rows };
    Q_ENUM(View)

    explicit HomeScreenState(QObject *parent = nullptr);
    // Tests hand in their own state, store and picks; QML uses the process-wide ones.
    HomeScreenState(AppState *state, DatabaseService *store, FeaturedMovies *featured, QObject *parent = nullptr);

    [[nodiscard]] View view() const;
    [[nodiscard]] QString errorText() const;
    [[nodiscard]] bool catalogueEmpty() const;

    [[nodiscard]] ChannelListModel *continueWatching() const { return m_continue; }
    [[nodiscard]] ChannelListModel *recentChannels() const { return m_recent; }
    [[nodiscard]] ChannelListModel *favoriteChannels() const { return m_favoriteChannels; }
    [[nodiscard]] ChannelListModel *favoriteTitles() const { return m_favoriteTitles; }
    [[nodiscard]] ChannelListModel *latestMovies() const { return m_latestMovies; }
    [[nodiscard]] ChannelListModel *latestSeries() const { return m_latestSeries; }
    [[nodiscard]] ChannelListModel *liveChannels() const { return m_live; }
    [[nodiscard]] ChannelListModel *featured() const { return m_featuredPicks; }
    // The carousel shows: smart picks are switched on and there are picks.
    [[nodiscard]] bool featuredShown() const;
    [[nodiscard]] QString featuredKey() const;
    [[nodiscard]] bool featuredSettled() const;
    // {name, photo, role} of the people row; empty when it is not shown.
    [[nodiscard]] QVariantList people() const { return m_people; }
    // The row whose first card takes the focus when there is no carousel: "continue", "recent",
    // "favoriteChannels", "favoriteTitles", "latestMovies", "latestSeries", "live", or "" (also
    // while the shared rows are still being found, so the focus does not land on a later row).
    [[nodiscard]] QString firstRow() const;

    // What a featured page shows of pick `row`: name, poster, plot, isSeries, rating, year, genres.
    Q_INVOKABLE QVariantMap hero(int row) const;
    // "İzle": a series opens its detail page; a movie is recorded as watched-for-taste and plays.
    Q_INVOKABLE void watchFeatured(int row);
    // "Detay".
    Q_INVOKABLE void openFeaturedDetail(int row);
    // "Kaldır" of the removal dialog: drops the title from the watch history; the rows follow
    // once the store has it.
    Q_INVOKABLE void removeFromContinue(const QString &id);
    QCoro::Task<void> remove(QString id);
    // "Tekrar dene" of the error view.
    Q_INVOKABLE void retry();
    Q_INVOKABLE void openPerson(const QString &name, const QString &role);

signals:
    void errorTextChanged();
    void viewChanged();
    void featuredChanged();
    void peopleChanged();
    void rowsChanged();

private:
    void start();
    void followFavorites();
    void followHistory();
    void followChannels();
    void readPeople();

    QPointer<AppState> m_state;
    DatabaseService *m_store = nullptr;
    QPointer<FeaturedMovies> m_featured;

    ChannelListModel *m_continue = nullptr;
    ChannelListModel *m_latestMovies = nullptr;
    ChannelListModel *m_latestSeries = nullptr;
    ChannelListModel *m_featuredPicks = nullptr;
    ChannelListModel *m_recent;
    ChannelListModel *m_favoriteChannels;
    ChannelListModel *m_favoriteTitles;
    ChannelListModel *m_live;
    ChannelListModel *m_empty;
    QVariantList m_people;
};
