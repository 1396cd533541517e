#pragma once

#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QString>

#include <optional>

// One image ad placed by the provider: a full-window launch ad or a strip on the home screen.
// Panel answers carry no local path; the ad cache adds it once the image is on disk.
struct LaunchAd
{
    static constexpr int kDefaultDuration = 8;
    static constexpr int kMinDuration = 3;
    static constexpr int kMaxDuration = 30;
    static constexpr int kDefaultSkipAfter = 3;
    static constexpr int kMaxSkipAfter = 30;
    static constexpr int kDefaultWeight = 1;
    static constexpr int kMaxWeight = 10;

    qint64 id = 0;
    QString imageUrl;
    QString clickUrl;                  // empty: not clickable
    int duration = kDefaultDuration;   // seconds, 3..30
    int skipAfter = kDefaultSkipAfter; // seconds, 0..30
    int weight = kDefaultWeight;       // 1..10
    std::optional<QString> localPath;
    QString placement = placementLaunch();

    static QString placementLaunch() { return QStringLiteral("launch"); }
    static QString placementBanner() { return QStringLiteral("banner"); }

    // None when "id" is not a number.
    static std::optional<LaunchAd> fromJson(const QJsonObject &object);
    [[nodiscard]] QJsonObject toJson() const;

    // The ads of a panel answer's "ads" value: a list whose objects are read in order (other
    // elements are skipped); any other value is an empty list. None when an object has no
    // numeric id: such an answer is not used at all.
    static std::optional<QList<LaunchAd>> listFromAnswer(const QJsonValue &ads);
    // The stored cache; empty when it is missing or does not parse.
    static QList<LaunchAd> listFromStore(const QString &json);
    static QString listToStore(const QList<LaunchAd> &ads);

    // The image's file extension as written in its address ("JPG" stays "JPG"); "img" for
    // anything that is not a jpeg, png, webp or gif.
    static QString imageExtension(const QString &imageUrl);
    // "ad_" + id + "." + extension; the id is a number, so the name never leaves its folder.
    [[nodiscard]] QString fileName() const;

    friend bool operator==(const LaunchAd &, const LaunchAd &) = default;
};
