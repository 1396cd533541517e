/*
 * Keeps text pairs in a plain list and converts them to and from a JSON object. Lookup, insertion
 * and removal share one linear key search, and insertion overwrites an entry it finds, so it never
 * adds a second entry for a key. Parsing passes the text fields through that same insertion in
 * document order.
 */
#include "utils/ordered_string_map.h"

#include "utils/json_writer.h"

#include <simdjson.h>

OrderedStringMap::OrderedStringMap(std::initializer_list<Entry> entries)
{
    for (const Entry &e : entries)
        insert(e.first, e.second);
}

OrderedStringMap OrderedStringMap::fromJson(const std::optional<QString> &text)
{
    OrderedStringMap map;
    if (!text)
        return map;
    const QByteArray utf8 = text->toUtf8();
    // The parser owns the memory behind obj and the string views, so it has to outlive the loop.
    simdjson::dom::parser parser;
    simdjson::dom::object obj;
    // The last argument lets simdjson copy the input into a padded buffer, because it may read
    // past the end of the text.
    if (parser.parse(utf8.constData(), static_cast<size_t>(utf8.size()), true).get(obj) != simdjson::SUCCESS)
        return map;
    for (simdjson::dom::key_value_pair field : obj) {
        std::string_view v;
        if (field.value.get_string().get(v) != simdjson::SUCCESS)
            continue;
        // For {"a":"1","b":"2","a":"3"} the third field finds "a" again, giving a=3, then b=2.
        map.insert(QString::fromUtf8(field.key.data(), static_cast<qsizetype>(field.key.size())),
                   QString::fromUtf8(v.data(), static_cast<qsizetype>(v.size())));
    }
    return map;
}

QString OrderedStringMap::toJson() const
{
    JsonWriter w;
    w.beginObject();
    for (const Entry &e : m_entries) {
        w.key(QStringView(e.first));
        w.value(QStringView(e.second));
    }
    w.endObject();
    return QString::fromUtf8(w.data());
}

std::optional<QString> OrderedStringMap::value(const QString &key) const
{
    const qsizetype i = indexOf(key);
    if (i < 0)
        return std::nullopt;
    return m_entries.at(i).second;
}

void OrderedStringMap::insert(const QString &key, const QString &value)
{
    const qsizetype i = indexOf(key);
    if (i >= 0)
        m_entries[i].second = value;
    else
        m_entries.append({key, value});
}

bool OrderedStringMap::remove(const QString &key)
{
    const qsizetype i = indexOf(key);
    if (i < 0)
        return false;
    m_entries.removeAt(i);
    return true;
}

qsizetype OrderedStringMap::indexOf(const QString &key) const
{
    // A handful of entries (playlists, moved domains): a scan beats a hash.
    for (qsizetype i = 0; i < m_entries.size(); ++i) {
        if (m_entries.at(i).first == key)
            return i;
    }
    return -1;
}
