/*
 * Answers photo lookups from memory or the store, and fetches missing ones in the background.
 * request() marks a name and starts ask(), which saves the person, caches the photo and emits
 * photoReady. photoFor() is to be tried first, as request() does not look at photos already known.
 */
#include "screens/search/person_photos.h"

#include "services/database_service.h"
#include "services/panel_service.h"
#include "services/text_folding.h"
#include "utils/detached.h"
#include "utils/log.h"

#include <QPointer>

PersonPhotos::PersonPhotos(DatabaseService *store, Fetch fetch, QObject *parent)
    : QObject(parent)
    , m_store(store)
    , m_fetch(std::move(fetch))
{}

PersonPhotos &PersonPhotos::instance()
{
    // Created on first use and never deleted.
    static auto *photos = new PersonPhotos(&DatabaseService::instance(), [](QString name, bool director) {
        return PanelService::instance().fetchPerson(std::move(name), director);
    });
    return *photos;
}

QString PersonPhotos::photoFor(const QString &name) const
{
    const auto it = m_photos.constFind(name);
    if (it != m_photos.cend())
        return *it;
    const QString folded = normalizeForSearch(name);
    if (folded.isEmpty() || !m_store)
        return {};
    for (const KnownPerson &p : m_store->knownPeople()) {
        if (normalizeForSearch(p.name) == folded)
            return p.photo;
    }
    return {};
}

void PersonPhotos::request(const QString &name, bool director)
{
    if (name.isEmpty() || m_asked.contains(name) || !m_fetch)
        return;
    // Marked before the answer and never unmarked, so a failed fetch is not repeated, nor is the
    // same name asked in the other role.
    m_asked.insert(name);
    runDetached(ask(name, director), lcPanel(), "person photo");
}

QCoro::Task<void> PersonPhotos::ask(QString name, bool director)
{
    QPointer<PersonPhotos> self(this);
    const std::optional<PersonInfo> info = co_await m_fetch(name, director);
    if (!self || !info)
        co_return;
    if (m_store) {
        co_await m_store->saveKnownPerson(info->name.isEmpty() ? name : info->name,
                                          director ? QStringLiteral("Yönetmen") : QStringLiteral("Oyuncu"),
                                          info->photo);
    }
    // Saving suspends too, so the object may have gone since the first check.
    if (!self || info->photo.isEmpty())
        co_return;
    // Keyed by the name as asked, not the panel's spelling, so photoFor() finds it.
    m_photos.insert(name, info->photo);
    emit photoReady(name, info->photo);
}
