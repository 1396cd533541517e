#pragma once

#include "models/channel.h"

#include <QCoroTask>
#include <QHash>
#include <QList>
#include <QString>

#include <memory>

// The content robot's filter: narrows the movies and series of a catalogue down to a few picks
// from five answers (kind, language, genre, period, rating).
namespace robot {

inline constexpr qsizetype kMaxItems = 60;
// Below this many matches the softer conditions are dropped one by one.
inline constexpr qsizetype kEnough = 6;
inline constexpr double kHighRating = 7.0;
// The random spread added to the rating when ranking.
inline constexpr double kSpread = 2.5;
// "Yeni çıkanlar": this many years back from the current one.
inline constexpr int kNewYears = 3;

// Answer keys, in the order they are asked.
inline const QString kType = QStringLiteral("type");
inline const QString kLang = QStringLiteral("lang");
inline const QString kGenre = QStringLiteral("genre");
inline const QString kEra = QStringLiteral("era");
inline const QString kRating = QStringLiteral("rating");

// Question key -> chosen value; a missing key or "" means no preference.
using Answers = QHash<QString, QString>;

// One movie or series as the filter reads it.
struct Row
{
    qsizetype index = 0; // into the snapshot
    int streamType = StreamType::Movie;
    QString text;      // folded name, group title and genre, one blank at each end
    int year = 0;      // 0: undated
    double rating = 0; // 0: unrated
};

// The folded rows of one catalogue snapshot. Folding is the costly part of a run, so a
// catalogue is folded once and reused for every run over the same snapshot.
struct Catalogue
{
    std::weak_ptr<const QList<Channel>> snapshot;
    QList<Row> rows;

    static std::shared_ptr<const Catalogue> build(const ChannelList &channels);
};

struct Result
{
    QList<Channel> items;
    // Near matches were added behind the exact ones.
    bool relaxed = false;
};

// Pure: the same catalogue, answers, year and seed always give the same result.
Result run(const QList<Channel> &channels, const Catalogue &catalogue, const Answers &answers, int currentYear,
           quint64 seed);
Result run(const ChannelList &channels, const Answers &answers, int currentYear, quint64 seed);

// A run with a fresh random seed for the current year, off the UI thread. The folding of the
// last snapshot is kept (on the calling thread) and reused while the snapshot stays the same.
QCoro::Task<Result> runAsync(ChannelList channels, Answers answers);

// Folds `channels` off the UI thread ahead of the first run, keeping it as runAsync would, so
// that run only filters. The robot screen starts it when it opens.
QCoro::Task<void> prepareAsync(ChannelList channels);
// Whether the kept folding belongs to `channels`.
bool isPrepared(const ChannelList &channels);

} // namespace robot
