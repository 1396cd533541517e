/*
 * Reads an entry's progress and watched flag from the store and reduces them to a badge or a bar,
 * never both.
 */
#include "widgets/poster_marks.h"

#include "services/database_service.h"

PosterMarks::PosterMarks(QObject *parent)
    : QObject(parent)
{}

PosterMarks *PosterMarks::create(QQmlEngine *, QJSEngine *)
{
    return new PosterMarks;
}

PosterMarks::Marks PosterMarks::marksFor(std::optional<double> progress, bool watched)
{
    if (watched)
        return {true, 0};
    const double p = progress.value_or(0);
    // The limit itself is excluded: 0.02 gives 0, while 0.5 stays 0.5.
    return {false, p > kBarFrom ? p : 0};
}

PosterMarks::Marks PosterMarks::marksOf(const QString &id) const
{
    // Without a store set, the shared instance is used.
    DatabaseService &db = m_store ? *m_store : DatabaseService::instance();
    return marksFor(db.progressOf(id), db.isWatched(id));
}

QVariantMap PosterMarks::marks(const QString &id) const
{
    const Marks m = marksOf(id);
    return {{QStringLiteral("watched"), m.watched}, {QStringLiteral("bar"), m.bar}};
}
