#include "services/panel_service.h"

#include "utils/json_text.h"
#include "utils/log.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QPointer>
#include <QUrl>

#include <cmath>

namespace {

const QString kPersonFile = QStringLiteral("person.php");

// A text field as text: strings as sent, numbers and booleans in their text form, anything
// else (objects, lists, null) as "".
QString textOf(const QJsonObject &object, const QString &key)
{
    const QJsonValue value = object.value(key);
    if (value.isString() || value.isDouble() || value.isBool())
        return jsontext::of(value);
    return {};
}

int yearOf(const QJsonValue &value)
{
    if (value.isDouble()) {
        const double d = value.toDouble();
        return std::isfinite(d) && std::abs(d) < 1e6 ? static_cast<int>(d) : 0;
    }
    if (value.isString()) {
        const auto parsed = jsontext::parseInt(value.toString());
        return parsed && std::abs(*parsed) < 1'000'000 ? static_cast<int>(*parsed) : 0;
    }
    return 0;
}

// Photos load only from web addresses; anything else (file:, qrc:, data:, javascript:) is dropped.
QString webAddress(const QString &text)
{
    const QUrl url(text.trimmed(), QUrl::StrictMode);
    const QString scheme = url.scheme().toLower();
    if (!url.isValid() || url.host().isEmpty() || (scheme != QLatin1String("http") && scheme != QLatin1String("https")))
        return {};
    return url.toString(QUrl::FullyEncoded);
}

} // namespace

std::optional<PersonInfo> PanelService::parsePerson(const QJsonDocument &doc)
{
    if (!doc.isObject())
        return std::nullopt;
    const QJsonObject o = doc.object();
    const QJsonValue found = o.value(QStringLiteral("found"));
    if (!found.isBool() || !found.toBool())
        return std::nullopt;
    PersonInfo info;
    info.name = textOf(o, QStringLiteral("name")).trimmed();
    info.photo = webAddress(textOf(o, QStringLiteral("photo")));
    info.bio = textOf(o, QStringLiteral("bio")).trimmed();
    info.birthday = textOf(o, QStringLiteral("birthday")).trimmed();
    info.place = textOf(o, QStringLiteral("place")).trimmed();
    const QJsonValue credits = o.value(QStringLiteral("credits"));
    if (credits.isArray()) {
        for (const QJsonValue &entry : credits.toArray()) {
            if (!entry.isObject())
                continue;
            const QJsonObject c = entry.toObject();
            info.credits.append(PersonCredit{textOf(c, QStringLiteral("type")) == QLatin1String("tv"),
                                             textOf(c, QStringLiteral("title")), textOf(c, QStringLiteral("original")),
                                             yearOf(c.value(QStringLiteral("year")))});
        }
    }
    return info;
}

QCoro::Task<std::optional<PersonInfo>> PanelService::fetchPerson(QString name, bool director)
{
    const QueryItems query{{QStringLiteral("name"), name},
                           {QStringLiteral("role"), director ? QStringLiteral("director") : QStringLiteral("cast")}};
    const auto answer = co_await m_api.get(kPersonFile, query, kPersonTimeout);
    if (!answer || answer->status != 200) {
        qCDebug(lcPanel) << "person.php:" << (answer ? answer->status : 0);
        co_return std::nullopt;
    }
    auto info = parsePerson(answer->json());
    qCDebug(lcPanel) << "person.php: found" << info.has_value();
    co_return info;
}
