#pragma once

#include <QByteArray>
#include <QString>
#include <QStringView>

#include <optional>
#include <string_view>

// A small streaming JSON writer that keeps key order (QJsonObject sorts its keys) and appends
// straight into one buffer, so large lists are encoded without building a document first.
class JsonWriter
{
public:
    explicit JsonWriter(qsizetype reserve = 0);

    void beginObject();
    void endObject();
    void beginArray();
    void endArray();

    // An ASCII key without characters that need escaping (our own field names).
    void key(std::string_view name);
    // Any key, escaped.
    void key(QStringView name);

    void value(QStringView text);
    void value(const std::optional<QString> &text);
    void value(bool flag);
    void value(qint64 number);
    void value(int number) { value(static_cast<qint64>(number)); }
    void value(const std::optional<qint64> &number);
    void null();
    // A comma and a line break before the next element: lets a reader find element
    // boundaries without parsing (strings never hold a raw line break).
    void lineSeparator();
    // Appends already-encoded JSON as one value.
    void raw(const QByteArray &json);

    [[nodiscard]] const QByteArray &data() const { return m_out; }
    [[nodiscard]] QByteArray take() { return std::move(m_out); }

    static void appendEscaped(QByteArray &out, QStringView text);

private:
    void separator();

    QByteArray m_out;
    bool m_needComma = false;
};
