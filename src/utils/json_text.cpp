/*
 * Turns JSON values into text, QJsonValue through of() and simdjson elements through view(), and
 * reads decimal integers back from text. Both directions of formatting share formatDouble(), so a
 * fraction reads the same from either parser. view() avoids copying strings and puts formatted
 * values in a buffer that the caller owns.
 */
#include "utils/json_text.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QVariant>

#include <simdjson.h>

#include <charconv>
#include <cmath>

namespace jsontext {

QString formatDouble(double d)
{
    if (std::isnan(d))
        return QStringLiteral("NaN");
    if (std::isinf(d))
        return d > 0 ? QStringLiteral("Infinity") : QStringLiteral("-Infinity");
    // Whole numbers below 1e21 are written out in full with ".0", so 7 gives "7.0"; 1e21 itself
    // falls through to the shortest form, "1e+21".
    if (d == std::trunc(d) && std::fabs(d) < 1e21)
        return QString::number(d, 'f', 0) + QStringLiteral(".0");
    return QString::number(d, 'g', QLocale::FloatingPointShortest);
}

QString of(const QJsonValue &value)
{
    switch (value.type()) {
    case QJsonValue::String:
        return value.toString();
    case QJsonValue::Bool:
        return value.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    case QJsonValue::Double: {
        // Integers keep their integer form through QJsonValue; fractions are doubles.
        const QVariant v = value.toVariant();
        if (v.typeId() == QMetaType::LongLong)
            return QString::number(v.toLongLong());
        return formatDouble(value.toDouble());
    }
    case QJsonValue::Array:
    case QJsonValue::Object:
        return QString::fromUtf8(
            QJsonDocument(value.isArray() ? QJsonDocument(value.toArray()) : QJsonDocument(value.toObject()))
                .toJson(QJsonDocument::Compact));
    case QJsonValue::Null:
    case QJsonValue::Undefined:
        break;
    }
    return {};
}

QString asSent(const QJsonValue &value)
{
    if (value.isNull() || value.isUndefined())
        return QStringLiteral("null");
    return of(value);
}

// A string result points into the parsed document and a formatted one into scratch, so use or copy
// it before either goes away or scratch is reused. Null gives an empty view.
std::string_view view(const simdjson::dom::element &value, std::string &scratch)
{
    using simdjson::dom::element_type;
    switch (value.type()) {
    case element_type::STRING:
        return value.get_string().value_unsafe();
    case element_type::INT64: {
        // The longest 64-bit value, -9223372036854775808, takes 20 characters, so the conversion
        // cannot run out of room.
        char buf[24];
        const auto r = std::to_chars(buf, buf + sizeof buf, value.get_int64().value_unsafe());
        scratch.assign(buf, r.ptr);
        return scratch;
    }
    case element_type::UINT64: {
        char buf[24];
        const auto r = std::to_chars(buf, buf + sizeof buf, value.get_uint64().value_unsafe());
        scratch.assign(buf, r.ptr);
        return scratch;
    }
    case element_type::DOUBLE:
        scratch = formatDouble(value.get_double().value_unsafe()).toStdString();
        return scratch;
    case element_type::BOOL:
        return value.get_bool().value_unsafe() ? "true" : "false";
    case element_type::ARRAY:
    case element_type::OBJECT:
        scratch = simdjson::minify(value);
        return scratch;
    case element_type::NULL_VALUE:
        break;
    }
    return {};
}

std::optional<qint64> parseInt(std::string_view text)
{
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.front())))
        text.remove_prefix(1);
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back())))
        text.remove_suffix(1);
    // from_chars accepts a minus but no plus, so the plus is dropped first. Without the second
    // test "+-5" would then be read as -5.
    if (!text.empty() && text.front() == '+') {
        text.remove_prefix(1);
        if (!text.empty() && text.front() == '-')
            return std::nullopt;
    }
    if (text.empty())
        return std::nullopt;
    qint64 v = 0;
    const auto r = std::from_chars(text.data(), text.data() + text.size(), v);
    // The number must use up the whole text and fit 64 bits: " +42 " gives 42, while "12a" and
    // "7.0" give none.
    if (r.ec != std::errc() || r.ptr != text.data() + text.size())
        return std::nullopt;
    return v;
}

std::optional<qint64> parseInt(const QString &text)
{
    // The view passed on points into these bytes, so they need a name that lives through the call.
    const QByteArray utf8 = text.toUtf8();
    return parseInt(std::string_view(utf8.constData(), static_cast<size_t>(utf8.size())));
}

} // namespace jsontext
