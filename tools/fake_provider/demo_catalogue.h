#pragma once

#include <QColor>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

namespace demo {

// What the demo provider offers: categories, live channels, movies and series with their
// seasons. The default catalogue is small and stable, so a tester can check screens against it
// by hand; every value is derived from fixed lists, never from a random source.
struct Category
{
    QString id;
    QString name;
    bool adult = false;
};

struct LiveChannel
{
    int streamId = 0;
    int number = 0;
    QString name;
    QString categoryId;
    QString epgId; // empty: the channel has no guide
    bool archive = false;
    int archiveDays = 0;
    QColor colour;
    QString genre; // guide flavour: "news", "sport", "kids", "docs", "music", "adult", "general"
};

struct Person
{
    QString name;
    QString place;
    QString birthday; // YYYY-MM-DD
};

struct Movie
{
    int streamId = 0;
    QString name;
    QString originalName;
    QString categoryId;
    QString language; // "tr", "de", "en"
    QString plot;
    QStringList cast;
    QString director;
    QString genre;
    double rating = 0;
    int year = 0;
    QString releaseDate; // YYYY-MM-DD
    qint64 added = 0;    // seconds since the epoch
    int durationMinutes = 0;
    QString extension = QStringLiteral("mp4");
};

struct Episode
{
    int id = 0;
    int season = 0;
    int number = 0;
    QString title;
    QString plot;
    int durationMinutes = 0;
    QString extension = QStringLiteral("mp4");
};

struct Series
{
    int seriesId = 0;
    QString name;
    QString categoryId;
    QString language;
    QString plot;
    QStringList cast;
    QString director;
    QString genre;
    double rating = 0;
    int year = 0;
    QString releaseDate;
    qint64 lastModified = 0;
    QList<Episode> episodes; // season by season, in order
    [[nodiscard]] QList<int> seasons() const;
};

struct Catalogue
{
    QList<Category> liveCategories;
    QList<Category> vodCategories;
    QList<Category> seriesCategories;
    QList<LiveChannel> live;
    QList<Movie> movies;
    QList<Series> series;
    QHash<QString, Person> people; // by name: everyone in a cast or directing

    // The hand-checkable default: 32 live channels in 9 groups (one adult), 100 movies, 20 series.
    static Catalogue small();

    [[nodiscard]] const Movie *movie(int streamId) const;
    [[nodiscard]] const Series *seriesById(int seriesId) const;
    [[nodiscard]] const LiveChannel *channel(int streamId) const;
    // The series an episode id belongs to, or none.
    [[nodiscard]] const Series *seriesOfEpisode(int episodeId) const;
};

} // namespace demo
