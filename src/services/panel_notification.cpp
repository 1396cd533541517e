#include "services/panel_notification.h"

#include "l10n/i18n.h"
#include "utils/json_text.h"
#include "utils/json_writer.h"

#include <QJsonArray>
#include <QJsonDocument>

#include <cmath>

namespace {

// 2^53: every integer up to here is exact in a double and converts safely.
constexpr double kExactLimit = 9007199254740992.0;

bool isWebUrl(const QString &url)
{
    return url.startsWith(QLatin1String("http://"), Qt::CaseInsensitive) ||
           url.startsWith(QLatin1String("https://"), Qt::CaseInsensitive);
}

QString textOf(const QJsonObject &object, QLatin1String key)
{
    return jsontext::of(object.value(key));
}

} // namespace

std::optional<qint64> PanelNotification::integerOf(const QJsonValue &value)
{
    if (!value.isDouble())
        return std::nullopt;
    const QVariant v = value.toVariant();
    if (v.typeId() == QMetaType::LongLong) {
        const qint64 n = v.toLongLong();
        if (n > static_cast<qint64>(kExactLimit) || n < -static_cast<qint64>(kExactLimit))
            return std::nullopt;
        return n;
    }
    const double d = value.toDouble();
    if (!std::isfinite(d) || std::fabs(d) > kExactLimit)
        return std::nullopt;
    return static_cast<qint64>(std::trunc(d));
}

std::optional<PanelNotification> PanelNotification::fromJson(const QJsonObject &object, qint64 nowMs)
{
    const std::optional<qint64> id = integerOf(object.value(QLatin1String("id")));
    if (!id)
        return std::nullopt;
    PanelNotification n;
    n.id = *id;
    n.title = textOf(object, QLatin1String("title"));
    n.body = textOf(object, QLatin1String("body"));
    n.imageUrl = textOf(object, QLatin1String("image_url")).trimmed();
    if (!isWebUrl(n.imageUrl))
        n.imageUrl.clear();
    n.isPopup = textOf(object, QLatin1String("style")) != QLatin1String("banner");
    const QDateTime created = QDateTime::fromString(textOf(object, QLatin1String("created")), Qt::ISODateWithMs);
    n.created = created.isValid() ? created.toUTC() : QDateTime::fromMSecsSinceEpoch(nowMs, Qt::UTC);
    const QJsonValue read = object.value(QLatin1String("read"));
    n.read = read.isBool() && read.toBool();
    n.linkUrl = textOf(object, QLatin1String("link_url")).trimmed();
    if (!isWebUrl(n.linkUrl))
        n.linkUrl.clear();
    n.linkLabel = textOf(object, QLatin1String("link_label"));
    n.linkOnImage = textOf(object, QLatin1String("link_mode")) == QLatin1String("image") && !n.imageUrl.isEmpty();
    return n;
}

QByteArray PanelNotification::toJson() const
{
    JsonWriter w;
    w.beginObject();
    w.key("id");
    w.value(id);
    w.key("title");
    w.value(QStringView(title));
    w.key("body");
    w.value(QStringView(body));
    w.key("image_url");
    w.value(QStringView(imageUrl));
    w.key("style");
    w.value(QStringView(isPopup ? u"popup" : u"banner"));
    w.key("created");
    w.value(QStringView(created.toUTC().toString(Qt::ISODateWithMs)));
    w.key("read");
    w.value(read);
    w.key("link_url");
    w.value(QStringView(linkUrl));
    w.key("link_label");
    w.value(QStringView(linkLabel));
    w.key("link_mode");
    w.value(QStringView(linkOnImage ? u"image" : u"button"));
    w.endObject();
    return w.take();
}

QVariantMap PanelNotification::toMap() const
{
    return {{QStringLiteral("id"), id},
            {QStringLiteral("title"), title},
            {QStringLiteral("body"), body},
            {QStringLiteral("imageUrl"), imageUrl},
            {QStringLiteral("isPopup"), isPopup},
            {QStringLiteral("created"), created.toMSecsSinceEpoch()},
            {QStringLiteral("read"), read},
            {QStringLiteral("linkUrl"), linkUrl},
            {QStringLiteral("linkLabel"), linkLabel},
            {QStringLiteral("linkOnImage"), linkOnImage},
            {QStringLiteral("hasLink"), hasLink()}};
}

QList<PanelNotification> PanelNotification::listFromJson(const QByteArray &json, qint64 nowMs)
{
    QList<PanelNotification> out;
    const QJsonDocument doc = QJsonDocument::fromJson(json);
    if (!doc.isArray())
        return out;
    const QJsonArray list = doc.array();
    for (const QJsonValue entry : list) {
        if (!entry.isObject())
            continue;
        if (auto n = fromJson(entry.toObject(), nowMs))
            out.append(std::move(*n));
    }
    return out;
}

QByteArray PanelNotification::listToJson(const QList<PanelNotification> &list)
{
    JsonWriter w;
    w.beginArray();
    for (const PanelNotification &n : list)
        w.raw(n.toJson());
    w.endArray();
    return w.take();
}

namespace notification_text {

QString ago(qint64 createdMs, qint64 nowMs)
{
    constexpr qint64 minute = 60'000;
    constexpr qint64 hour = 60 * minute;
    constexpr qint64 day = 24 * hour;
    const qint64 d = nowMs - createdMs;
    if (d < minute)
        return tx(QStringLiteral("az önce"));
    if (d < hour)
        return txf(QStringLiteral("{n} dk önce"), {{"n", d / minute}});
    if (d < day)
        return txf(QStringLiteral("{n} sa önce"), {{"n", d / hour}});
    if (d < 7 * day)
        return txf(QStringLiteral("{n} gün önce"), {{"n", d / day}});
    return QDateTime::fromMSecsSinceEpoch(createdMs).toString(QStringLiteral("dd.MM.yyyy"));
}

} // namespace notification_text
