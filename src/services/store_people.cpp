// DatabaseService: people seen on cast pages (with portraits) and each movie's cast and director.
#include "services/database_service.h"

#include "services/store_keys.h"
#include "utils/json_writer.h"

#include <QJsonArray>
#include <QJsonDocument>

#include <simdjson.h>

// --- people -------------------------------------------------------------------------------------

QList<KnownPerson> DatabaseService::knownPeople() const
{
    QList<KnownPerson> out;
    const auto raw = getString(StoreKeys::knownPeople);
    if (!raw)
        return out;
    // Damaged text parses to an empty array, so it reads as nobody known.
    for (const QJsonValue v : QJsonDocument::fromJson(raw->toUtf8()).array()) {
        if (!v.isObject())
            continue;
        const QJsonObject o = v.toObject();
        // The fields are filled by position as name, photo, role, the same order saveKnownPerson()
        // uses. A missing one becomes an empty string.
        out.append({o.value(QLatin1String("n")).toString(), o.value(QLatin1String("p")).toString(),
                    o.value(QLatin1String("r")).toString()});
    }
    return out;
}

QCoro::Task<void> DatabaseService::saveKnownPerson(QString name, QString role, QString photo)
{
    // Without a portrait nothing is saved, so an earlier entry that has one is not overwritten.
    if (photo.isEmpty())
        co_return;
    // The new entry goes first and an older one of the same name is left out, so the latest role
    // and photo win. With A, B, C stored, saving B gives B, A, C, and the cap then cuts from the
    // end.
    QList<KnownPerson> list{{name, photo, role}};
    for (const KnownPerson &p : knownPeople()) {
        if (p.name != name)
            list.append(p);
    }
    if (list.size() > kKnownPeopleCap)
        list.resize(kKnownPeopleCap);
    JsonWriter w;
    w.beginArray();
    for (const KnownPerson &p : list) {
        w.beginObject();
        w.key("n");
        w.value(QStringView(p.name));
        w.key("r");
        w.value(QStringView(p.role));
        w.key("p");
        w.value(QStringView(p.photo));
        w.endObject();
    }
    w.endArray();
    co_await setString(StoreKeys::knownPeople, QString::fromUtf8(w.data()));
}

void DatabaseService::loadVodPeople()
{
    // The order list doubles as the "already loaded" mark. It is set before parsing, so a failed
    // load is not repeated on every call.
    if (m_vodPeopleOrder)
        return;
    m_vodPeopleOrder.emplace();
    m_vodPeople.clear();
    const auto raw = getString(StoreKeys::vodPeople);
    if (!raw)
        return;
    // QJsonObject sorts its keys; the order of insertion matters here (oldest are dropped first).
    const QByteArray utf8 = raw->toUtf8();
    simdjson::dom::parser parser;
    simdjson::dom::object obj;
    // The last argument lets simdjson copy the text into a buffer with the padding it needs, which
    // a QByteArray does not promise.
    if (parser.parse(utf8.constData(), static_cast<size_t>(utf8.size()), true).get(obj) != simdjson::SUCCESS)
        return; // a damaged map reads as empty; the next save replaces it
    // Filled aside and moved over at the end, so a value that is not text leaves both members
    // empty and not half filled.
    QStringList order;
    QHash<QString, QString> map;
    for (simdjson::dom::key_value_pair field : obj) {
        std::string_view v;
        if (field.value.get_string().get(v) != simdjson::SUCCESS)
            return;
        const QString key = QString::fromUtf8(field.key.data(), static_cast<qsizetype>(field.key.size()));
        // For a repeated key the last value wins and takes the later place: a, b, a gives the
        // order b, a.
        if (map.contains(key))
            order.removeAll(key);
        order.append(key);
        map.insert(key, QString::fromUtf8(v.data(), static_cast<qsizetype>(v.size())));
    }
    *m_vodPeopleOrder = std::move(order);
    m_vodPeople = std::move(map);
}

QHash<QString, QString> DatabaseService::vodPeople()
{
    loadVodPeople();
    return m_vodPeople;
}

QCoro::Task<void> DatabaseService::saveVodPeople(QString id, QString text)
{
    // Text made of nothing but separators and blanks, such as " | ", holds no names and is not
    // stored.
    if (QString(text).remove(QLatin1Char('|')).trimmed().isEmpty())
        co_return;
    loadVodPeople();
    const auto it = m_vodPeople.constFind(id);
    // Unchanged text saves a write, and the id also keeps its place in the order.
    if (it != m_vodPeople.constEnd() && *it == text)
        co_return;
    // Moving the id to the end marks it as newest. With a cap of 3, saving d after a, b, c drops
    // a, from the order and the map together, since the two must hold the same ids.
    m_vodPeopleOrder->removeAll(id);
    m_vodPeopleOrder->append(id);
    m_vodPeople.insert(id, text);
    while (m_vodPeopleOrder->size() > kVodPeopleCap)
        m_vodPeople.remove(m_vodPeopleOrder->takeFirst());
    JsonWriter w(m_vodPeopleOrder->size() * 64);
    w.beginObject();
    for (const QString &key : *m_vodPeopleOrder) {
        w.key(QStringView(key));
        w.value(QStringView(m_vodPeople.value(key)));
    }
    w.endObject();
    co_await setString(StoreKeys::vodPeople, QString::fromUtf8(w.data()));
}
