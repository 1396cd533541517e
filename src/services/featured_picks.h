#pragma once

#include "models/channel.h"

#include <QList>
#include <QString>

struct KnownPerson;

// The choices behind the home screen's featured carousel and people row.
namespace featured {

inline constexpr qsizetype kPicks = 5;
// Fewer taste picks than this and the carousel shows the well-rated fallback.
inline constexpr qsizetype kMinTastePicks = 3;
inline constexpr double kGoodRating = 7.0;
// With fewer well-rated movies than this, the fallback draws from the best-rated ones.
inline constexpr qsizetype kMinGoodPool = 10;
inline constexpr qsizetype kBestPool = 40;
inline constexpr qsizetype kMaxPeople = 20;
inline constexpr qsizetype kMinPeople = 3;

// The seed of the featured fallback: the time in microseconds at first use, then fixed for the
// life of the process.
quint64 processSeed();
// The seed of the people row: a random number below 2^30 drawn at first use.
quint64 peopleSeed();

// A title's metadata "rating" as a number; 0 when missing or unreadable.
double ratingOf(const Channel &channel);

// Rows of five movies with a network poster: shuffled with `seed` from those rated 7 or more,
// or from the 40 best-rated when fewer than 10 are. Empty without such movies.
QList<qsizetype> fallbackRows(const QList<Channel> &channels, quint64 seed);

// The people row: shuffled with `seed` and cut to 20; empty with fewer than 3 people.
QList<KnownPerson> peopleRow(QList<KnownPerson> people, quint64 seed);

// The facts line of a featured title.
struct HeroFacts
{
    QString rating; // one decimal, empty when not above 0
    int year = 0;   // 0 when none is found
    QString genres; // the first two genre names joined with " · "
};
HeroFacts heroFacts(const Channel &channel);

} // namespace featured
