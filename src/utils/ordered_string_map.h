#pragma once

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>

#include <optional>

// A JSON object of text values that keeps its entries in stored order. QJsonObject sorts its
// keys, but the pool bindings and domain moves are walked in the order they were written.
class OrderedStringMap
{
public:
    using Entry = QPair<QString, QString>;

    OrderedStringMap() = default;
    OrderedStringMap(std::initializer_list<Entry> entries);

    // Missing text, or text that is not a JSON object, reads as an empty map. Entries whose value
    // is not text are skipped; a repeated key keeps its first position and its last value.
    static OrderedStringMap fromJson(const std::optional<QString> &text);
    [[nodiscard]] QString toJson() const;

    [[nodiscard]] std::optional<QString> value(const QString &key) const;
    [[nodiscard]] bool contains(const QString &key) const { return indexOf(key) >= 0; }
    // Replaces the value in place, or appends a new entry.
    void insert(const QString &key, const QString &value);
    // True when an entry was removed.
    bool remove(const QString &key);

    [[nodiscard]] const QList<Entry> &entries() const { return m_entries; }
    QList<Entry> &entries() { return m_entries; }
    [[nodiscard]] bool isEmpty() const { return m_entries.isEmpty(); }
    [[nodiscard]] qsizetype size() const { return m_entries.size(); }

    friend bool operator==(const OrderedStringMap &a, const OrderedStringMap &b) { return a.m_entries == b.m_entries; }

private:
    [[nodiscard]] qsizetype indexOf(const QString &key) const;

    QList<Entry> m_entries;
};
