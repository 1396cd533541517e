#pragma once

#include <QJsonValue>
#include <QString>

#include <optional>
#include <string>
#include <string_view>

namespace simdjson::dom {
class element;
}

// The text form of a JSON value, the way Xtream peers' fields are compared and concatenated:
// strings as they are, integers in decimal, fractions with at least one decimal ("7.0"),
// booleans as true/false. Absent and null give the empty text; the "as sent" form writes them
// as "null" (an id spliced into an address).
namespace jsontext {

QString of(const QJsonValue &value);
QString asSent(const QJsonValue &value);

// For the simdjson DOM: a view of the string itself, or of `scratch` holding the formatted
// value. A default (absent) element is not allowed; callers handle absence.
std::string_view view(const simdjson::dom::element &value, std::string &scratch);

// A number written as Dart writes a double ("7.0", "3.7", "1e+21").
QString formatDouble(double d);

// A decimal integer, optionally signed and surrounded by white space; none otherwise.
std::optional<qint64> parseInt(std::string_view text);
std::optional<qint64> parseInt(const QString &text);

} // namespace jsontext
