/*
 * Turns ad objects from a panel answer or from the stored cache into LaunchAd records, and records
 * back into JSON text. Both list readers go through fromJson, which clamps the numbers, so a
 * record from either source keeps to the ranges in the header. They differ in how they take a bad
 * element and in the local path, which is dropped from an answer and kept from the store.
 */
#include "models/launch_ad.h"

#include "services/panel_notification.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QRegularExpression>

#include <cmath>

namespace {

// Any JSON number, truncated and clamped; the default when the value is missing or no number.
int clampedInt(const QJsonValue &value, int fallback, int low, int high)
{
    if (!value.isDouble())
        return fallback;
    const double d = value.toDouble();
    if (std::isnan(d))
        return fallback;
    // The limits are applied to the double, before the cast, because casting a double outside
    // int's range is undefined. With the duration's limits 3 and 30, 2.9 gives 3, 12.7 gives 12
    // and 1e12 gives 30.
    const double t = std::trunc(d);
    if (t <= low)
        return low;
    if (t >= high)
        return high;
    return static_cast<int>(t);
}

QString textOf(const QJsonObject &object, QLatin1String key)
{
    const QJsonValue v = object.value(key);
    return v.isString() ? v.toString() : QString();
}

} // namespace

std::optional<LaunchAd> LaunchAd::fromJson(const QJsonObject &object)
{
    // The id is the one value without a fallback; the other fields take a default or stay empty.
    const std::optional<qint64> id = PanelNotification::integerOf(object.value(QLatin1String("id")));
    if (!id)
        return std::nullopt;
    LaunchAd ad;
    ad.id = *id;
    ad.imageUrl = textOf(object, QLatin1String("image_url"));
    ad.clickUrl = textOf(object, QLatin1String("click_url"));
    ad.duration = clampedInt(object.value(QLatin1String("duration")), kDefaultDuration, kMinDuration, kMaxDuration);
    ad.skipAfter = clampedInt(object.value(QLatin1String("skip_after")), kDefaultSkipAfter, 0, kMaxSkipAfter);
    ad.weight = clampedInt(object.value(QLatin1String("weight")), kDefaultWeight, 1, kMaxWeight);
    const QJsonValue path = object.value(QLatin1String("local_path"));
    if (path.isString())
        ad.localPath = path.toString();
    // Anything but the exact banner text, a missing value included, becomes the launch placement.
    ad.placement = object.value(QLatin1String("placement")).toString() == placementBanner() ? placementBanner()
                                                                                            : placementLaunch();
    return ad;
}

QJsonObject LaunchAd::toJson() const
{
    QJsonObject o;
    o.insert(QStringLiteral("id"), id);
    o.insert(QStringLiteral("image_url"), imageUrl);
    o.insert(QStringLiteral("click_url"), clickUrl);
    o.insert(QStringLiteral("duration"), duration);
    o.insert(QStringLiteral("skip_after"), skipAfter);
    o.insert(QStringLiteral("weight"), weight);
    if (localPath)
        o.insert(QStringLiteral("local_path"), *localPath);
    o.insert(QStringLiteral("placement"), placement);
    return o;
}

std::optional<QList<LaunchAd>> LaunchAd::listFromAnswer(const QJsonValue &ads)
{
    QList<LaunchAd> out;
    if (!ads.isArray())
        return out;
    const QJsonArray list = ads.toArray();
    for (const QJsonValue entry : list) {
        if (!entry.isObject())
            continue;
        std::optional<LaunchAd> ad = fromJson(entry.toObject());
        // One object without a usable id rejects the whole answer. The caller can thus tell "do
        // not use this" (none) from "no ads" (an empty list).
        if (!ad)
            return std::nullopt;
        // What a panel sends never names a file of ours.
        ad->localPath.reset();
        out.append(std::move(*ad));
    }
    return out;
}

QList<LaunchAd> LaunchAd::listFromStore(const QString &json)
{
    const QJsonDocument doc = QJsonDocument::fromJson(json.toUtf8());
    if (!doc.isArray())
        return {};
    QList<LaunchAd> out;
    const QJsonArray list = doc.array();
    for (const QJsonValue entry : list) {
        // Stricter than listFromAnswer: an element that is no object, or has no id, discards the
        // whole list instead of being skipped.
        if (!entry.isObject())
            return {};
        std::optional<LaunchAd> ad = fromJson(entry.toObject());
        if (!ad)
            return {};
        out.append(std::move(*ad));
    }
    return out;
}

QString LaunchAd::listToStore(const QList<LaunchAd> &ads)
{
    QJsonArray list;
    for (const LaunchAd &ad : ads)
        list.append(ad.toJson());
    return QString::fromUtf8(QJsonDocument(list).toJson(QJsonDocument::Compact));
}

QString LaunchAd::imageExtension(const QString &imageUrl)
{
    // The extension counts only before a "?" or at the end of the text: "a.PNG?x=1" gives "PNG",
    // "a.png/x" gives "img".
    static const QRegularExpression pattern(QStringLiteral(R"(\.(jpe?g|png|webp|gif)(\?|$))"),
                                            QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch m = pattern.match(imageUrl);
    return m.hasMatch() ? m.captured(1) : QStringLiteral("img");
}

QString LaunchAd::fileName() const
{
    return QStringLiteral("ad_") + QString::number(id) + QLatin1Char('.') + imageExtension(imageUrl);
}
