/*
 * Picks titles and people for the home screen and works out a title's facts line. fallbackRows
 * narrows the catalogue to movies with a web poster, prefers good ratings as ratingOf reads them,
 * and returns shuffled row numbers, while peopleRow shuffles and cuts its own copy of a list. Both
 * take their seed from the caller, so the same input and seed repeat the same choice.
 */
#include "services/featured_picks.h"

#include "services/database_service.h"
#include "services/seeded_random.h"
#include "services/taste_service.h"

#include <QDateTime>
#include <QRandomGenerator>
#include <QRegularExpression>

#include <algorithm>
#include <cmath>

namespace featured {

quint64 processSeed()
{
    // The draw from 0 to 999 fills the digits below a millisecond: 5 ms and a draw of 42 give
    // 5042.
    static const quint64 seed = static_cast<quint64>(QDateTime::currentMSecsSinceEpoch()) * 1000ULL +
                                QRandomGenerator::global()->bounded(1000U);
    return seed;
}

quint64 peopleSeed()
{
    static const quint64 seed = QRandomGenerator::global()->bounded(1U << 30);
    return seed;
}

double ratingOf(const Channel &channel)
{
    if (!channel.extraHeaders)
        return 0;
    bool ok = false;
    const double r = channel.extraHeaders->value(u"rating").trimmed().toDouble(&ok);
    return ok && std::isfinite(r) ? r : 0;
}

QList<qsizetype> fallbackRows(const QList<Channel> &channels, quint64 seed)
{
    QList<qsizetype> movies;
    for (qsizetype i = 0; i < channels.size(); ++i) {
        const Channel &c = channels[i];
        if (c.streamType == StreamType::Movie && c.logoUrl && c.logoUrl->startsWith(QLatin1String("http")))
            movies.append(i);
    }
    if (movies.isEmpty())
        return {};
    QList<qsizetype> pool;
    for (const qsizetype row : movies) {
        if (ratingOf(channels[row]) >= kGoodRating)
            pool.append(row);
    }
    // Six good movies among a hundred are too few, so the pool is rebuilt from the 40 best, those
    // six included. Equal ratings keep their catalogue order, so without ratings the first 40
    // movies are used.
    if (pool.size() < kMinGoodPool) {
        QList<std::pair<double, qsizetype>> rated;
        rated.reserve(movies.size());
        for (const qsizetype row : movies)
            rated.append({ratingOf(channels[row]), row});
        std::stable_sort(rated.begin(), rated.end(), [](const auto &a, const auto &b) { return a.first > b.first; });
        pool.clear();
        for (qsizetype i = 0; i < rated.size() && i < kBestPool; ++i)
            pool.append(rated[i].second);
    }
    SeededRandom random(seed);
    seededShuffle(pool, random);
    if (pool.size() > kPicks)
        pool.resize(kPicks);
    return pool;
}

QList<KnownPerson> peopleRow(QList<KnownPerson> people, quint64 seed)
{
    if (people.size() < kMinPeople)
        return {};
    SeededRandom random(seed);
    seededShuffle(people, random);
    if (people.size() > kMaxPeople)
        people.resize(kMaxPeople);
    return people;
}

HeroFacts heroFacts(const Channel &channel)
{
    HeroFacts facts;
    const auto meta = [&](QStringView key) {
        return channel.extraHeaders ? channel.extraHeaders->value(key) : QString();
    };
    const double rating = ratingOf(channel);
    if (rating > 0)
        facts.rating = QString::number(rating, 'f', 1);
    facts.year = catalogueYear(QString(meta(u"releaseDate") + QLatin1Char(' ') + channel.name));
    QStringList genres;
    for (const QString &part : meta(u"genre").split(QRegularExpression(QStringLiteral("[,/]")))) {
        const QString name = part.trimmed();
        if (!name.isEmpty())
            genres.append(name);
        // Blank parts are not counted: "Drama, /Crime/War" gives "Drama · Crime".
        if (genres.size() == 2)
            break;
    }
    facts.genres = genres.join(QStringLiteral(" · "));
    return facts;
}

} // namespace featured
