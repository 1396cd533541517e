/*
 * Picks a few movies and series by matching a catalogue against a viewer's answers. Build turns a
 * channel snapshot into rows of folded text, year and rating; run gives each row a bit mask of the
 * conditions it meets, drops soft conditions while matches are few, then ranks by rating plus a
 * seeded random share. The async entry points do this on a worker and share one kept folding,
 * which is read and replaced only outside the worker job. A run works with or without an earlier
 * prepare, which merely saves it the folding.
 */
#include "services/content_robot.h"

#include "services/seeded_random.h"
#include "services/taste_service.h"
#include "services/text_folding.h"
#include "utils/worker.h"

#include <QDate>
#include <QRandomGenerator>

#include <algorithm>
#include <cmath>

namespace robot {

namespace {

// Bits of the mask kept per row. The asked kind has no bit: it filters rows outright and so is
// never relaxed.
enum Condition : unsigned {
    Genre = 1U << 0,
    Lang = 1U << 1,
    Rating = 1U << 2,
    Era = 1U << 3,
};

// Undated rows meet no period. With currentYear 2025, "new" takes 2022 and later, future years
// included. A value other than the three named ones means before 2000.
bool meetsEra(const QString &era, int year, int currentYear)
{
    if (year <= 0)
        return false;
    if (era == QLatin1String("new"))
        return year >= currentYear - kNewYears;
    if (era == QLatin1String("2010"))
        return year >= 2010 && year <= 2019;
    if (era == QLatin1String("2000"))
        return year >= 2000 && year <= 2009;
    return year >= 1 && year <= 1999;
}

// The words with a blank at each end, as they are looked for in the folded rows.
QStringList padded(const QStringList &words)
{
    QStringList out;
    for (const QString &w : words)
        out.append(QLatin1Char(' ') + w + QLatin1Char(' '));
    return out;
}

// The blanks make this a whole-word test: " spor " is found in " trt spor hd " but not in " sporcu
// ". An empty word list matches nothing.
bool holdsAny(const QString &text, const QStringList &paddedWords)
{
    for (const QString &w : paddedWords) {
        if (text.contains(w))
            return true;
    }
    return false;
}

struct Scored
{
    double score;
    qsizetype at; // position in the candidate list
};

// The candidates ordered by rating plus a random spread, best first; only the first `limit`
// are sorted.
QList<qsizetype> ranked(const QList<Row> &rows, const QList<qsizetype> &candidates, SeededRandom &random,
                        qsizetype limit)
{
    QList<Scored> scored;
    scored.reserve(candidates.size());
    // One draw per candidate, even beyond the limit, so candidate order and count decide which
    // draw each row gets. With kSpread 2.5, a 6.5 row drawing 0.8 scores 8.5 and passes an 8.0 row
    // drawing 0.1 (8.25).
    for (qsizetype i = 0; i < candidates.size(); ++i)
        scored.append({rows[candidates[i]].rating + kSpread * random.unit(), i});
    const qsizetype n = std::min(limit, scored.size());
    std::partial_sort(scored.begin(), scored.begin() + n, scored.end(), [](const Scored &a, const Scored &b) {
        // Equal scores fall back to position, because partial_sort is not stable and the same seed
        // must give the same order.
        return a.score != b.score ? a.score > b.score : a.at < b.at;
    });
    QList<qsizetype> out;
    out.reserve(n);
    for (qsizetype i = 0; i < n; ++i)
        out.append(candidates[scored[i].at]);
    return out;
}

} // namespace

std::shared_ptr<const Catalogue> Catalogue::build(const ChannelList &channels)
{
    auto out = std::make_shared<Catalogue>();
    out->snapshot = channels;
    if (!channels)
        return out;
    const QList<Channel> &all = *channels;
    for (qsizetype i = 0; i < all.size(); ++i) {
        const Channel &c = all[i];
        if (c.streamType == StreamType::Live)
            continue;
        const QString genre = c.extraHeaders ? c.extraHeaders->value(u"genre") : QString();
        const QString released = c.extraHeaders ? c.extraHeaders->value(u"releaseDate") : QString();
        Row row;
        // Position in the full list, not among the rows: live channels are skipped, so for live,
        // movie, live, series the two rows carry 1 and 3.
        row.index = i;
        row.streamType = c.streamType;
        row.text = QLatin1Char(' ') +
                   normalizeForSearch(QString(c.name + QLatin1Char(' ') + c.groupTitle.value_or(QString()) +
                                              QLatin1Char(' ') + genre)) +
                   QLatin1Char(' ');
        row.year = catalogueYear(QString(released + QLatin1Char(' ') + c.name));
        if (c.extraHeaders) {
            bool ok = false;
            const double r = c.extraHeaders->value(u"rating").trimmed().toDouble(&ok);
            row.rating = ok && std::isfinite(r) ? r : 0;
        }
        out->rows.append(std::move(row));
    }
    return out;
}

// `channels` must be the list the catalogue was built from, since row indexes are used on it
// unchecked.
Result run(const QList<Channel> &channels, const Catalogue &catalogue, const Answers &answers, int currentYear,
           quint64 seed)
{
    const QString type = answers.value(kType);
    const QString lang = answers.value(kLang);
    const QString genre = answers.value(kGenre);
    const QString era = answers.value(kEra);
    const bool high = answers.value(kRating) == QLatin1String("high");
    const QStringList genreList = genre.isEmpty() ? QStringList() : padded(genreWords(genre));
    const QStringList langList = lang.isEmpty() ? QStringList() : padded(languageWords(lang));

    unsigned active = 0;
    if (!genre.isEmpty())
        active |= Genre;
    if (!lang.isEmpty())
        active |= Lang;
    if (high)
        active |= Rating;
    if (!era.isEmpty())
        active |= Era;

    // Which conditions each row of the asked kind meets.
    QList<qsizetype> taken;
    QList<unsigned> met;
    const QList<Row> &rows = catalogue.rows;
    for (qsizetype i = 0; i < rows.size(); ++i) {
        const Row &r = rows[i];
        if (type == QLatin1String("movie") && r.streamType != StreamType::Movie)
            continue;
        if (type == QLatin1String("series") && r.streamType != StreamType::Series)
            continue;
        unsigned m = 0;
        if ((active & Genre) && holdsAny(r.text, genreList))
            m |= Genre;
        if ((active & Lang) && holdsAny(r.text, langList))
            m |= Lang;
        if ((active & Rating) && r.rating >= kHighRating)
            m |= Rating;
        if ((active & Era) && meetsEra(era, r.year, currentYear))
            m |= Era;
        taken.append(i);
        met.append(m);
    }
    // A row passes when it meets at least the needed bits; with none needed, every row of the
    // asked kind passes.
    const auto matching = [&](unsigned needed) {
        QList<qsizetype> out;
        for (qsizetype k = 0; k < taken.size(); ++k) {
            if ((met[k] & needed) == needed)
                out.append(taken[k]);
        }
        return out;
    };

    const QList<qsizetype> exact = matching(active);
    QList<qsizetype> wide = exact;
    unsigned remaining = active;
    bool relaxedAny = false;
    // Softest first, and genre is never dropped. If genre, language and period give 2 matches and
    // dropping the period gives 9, the loop changes nothing more and language still holds.
    for (const Condition soft : {Era, Rating, Lang}) {
        if (wide.size() >= kEnough || !(remaining & soft))
            continue;
        remaining &= ~static_cast<unsigned>(soft);
        wide = matching(remaining);
        relaxedAny = true;
    }

    SeededRandom random(seed);
    QList<qsizetype> order = ranked(rows, exact, random, kMaxItems);
    QList<qsizetype> near;
    {
        // Both lists are in catalogue order: the rows of wide that are not exact.
        qsizetype e = 0;
        // A merge walk over two ascending lists: exact {2, 5} and wide {1, 2, 4, 5, 7} leave {1,
        // 4, 7}.
        for (const qsizetype w : wide) {
            while (e < exact.size() && exact[e] < w)
                ++e;
            if (e < exact.size() && exact[e] == w)
                continue;
            near.append(w);
        }
    }
    // Near matches are ranked apart and appended, so they stay behind exact ones even with a
    // higher score. The generator carries on from the first ranking, so the order of the two calls
    // affects the result.
    if (order.size() < kMaxItems)
        order += ranked(rows, near, random, kMaxItems - order.size());

    Result result;
    // Dropping a condition that brought in no new row does not count as relaxed.
    result.relaxed = relaxedAny && !near.isEmpty();
    for (const qsizetype at : order)
        result.items.append(channels[rows[at].index]);
    return result;
}

// Folds anew on each call, on the calling thread, and leaves the kept folding alone.
Result run(const ChannelList &channels, const Answers &answers, int currentYear, quint64 seed)
{
    if (!channels)
        return {};
    const auto catalogue = Catalogue::build(channels);
    return run(*channels, *catalogue, answers, currentYear, seed);
}

namespace {

// The folding of the last snapshot. Lives on the thread that starts runs (the UI thread); the
// worker only gets copies.
std::shared_ptr<const Catalogue> &keptFolding()
{
    static std::shared_ptr<const Catalogue> folded;
    return folded;
}

} // namespace

bool isPrepared(const ChannelList &channels)
{
    const std::shared_ptr<const Catalogue> &folded = keptFolding();
    // Compares list identity, not content. The folding holds its snapshot weakly, so once that
    // list is gone lock() gives null and nothing matches.
    return channels && folded && folded->snapshot.lock() == channels;
}

QCoro::Task<void> prepareAsync(ChannelList channels)
{
    if (!channels || isPrepared(channels))
        co_return;
    auto job = worker::run([channels]() { return Catalogue::build(channels); });
    // The last folding made is kept, as a run keeps its own.
    keptFolding() = co_await std::move(job);
}

QCoro::Task<Result> runAsync(ChannelList channels, Answers answers)
{
    if (!channels)
        co_return Result{};
    std::shared_ptr<const Catalogue> &folded = keptFolding();
    // A shared copy, so the rows outlive a replacement of the kept folding while the worker reads
    // them; null makes the worker fold.
    std::shared_ptr<const Catalogue> known = isPrepared(channels) ? folded : nullptr;
    const int year = QDate::currentDate().year();
    const quint64 seed = QRandomGenerator::global()->generate64();
    struct Outcome
    {
        std::shared_ptr<const Catalogue> catalogue;
        Result result;
    };
    auto job = worker::run([channels, known, answers, year, seed]() {
        Outcome out;
        out.catalogue = known ? known : Catalogue::build(channels);
        out.result = run(*channels, *out.catalogue, answers, year, seed);
        return out;
    });
    Outcome out = co_await std::move(job);
    // Reached only if the job did not throw. When runs overlap, the last to finish decides which
    // folding is kept.
    folded = out.catalogue;
    co_return std::move(out.result);
}

} // namespace robot
