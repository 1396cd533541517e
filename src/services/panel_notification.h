#pragma once

#include <QDateTime>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QVariantMap>

#include <optional>

// One notification as the panel sends it and as the inbox stores it (the panel's own format).
// Every text is plain text. Links and images are only ever http(s) addresses: anything else is
// dropped on reading, so no view can be pointed at a local file or another scheme.
struct PanelNotification
{
    qint64 id = 0;
    QString title;
    QString body;
    QString imageUrl;
    bool isPopup = true; // false only for "style": "banner"
    QDateTime created;   // UTC
    bool read = false;
    QString linkUrl;
    QString linkLabel;
    bool linkOnImage = false; // the image is the link (only with an image)

    [[nodiscard]] bool hasLink() const { return !linkUrl.isEmpty(); }

    // The panel's object: all ten keys in their fixed order ("id", "title", "body", "image_url",
    // "style", "created", "read", "link_url", "link_label", "link_mode").
    [[nodiscard]] QByteArray toJson() const;
    // None when "id" is missing, not a number or beyond the range of exact integers.
    // `nowMs` stands in for a missing or unreadable "created".
    static std::optional<PanelNotification> fromJson(const QJsonObject &object, qint64 nowMs);

    // The form QML views read (keys as the fields, created in milliseconds, hasLink).
    [[nodiscard]] QVariantMap toMap() const;

    // The stored inbox: a JSON list of objects. Entries that do not read are skipped, so one
    // bad entry never costs the others; text that is no list at all reads as empty.
    static QList<PanelNotification> listFromJson(const QByteArray &json, qint64 nowMs);
    static QByteArray listToJson(const QList<PanelNotification> &list);

    // A whole number the panel sent, when it is one that fits: finite and within the range a
    // double holds exactly (larger values would make the conversion undefined). The fraction
    // of a finite number is dropped.
    static std::optional<qint64> integerOf(const QJsonValue &value);

    friend bool operator==(const PanelNotification &, const PanelNotification &) = default;
};

namespace notification_text {
// How long ago `createdMs` was, seen at `nowMs`: "az önce", "{n} dk önce", "{n} sa önce",
// "{n} gün önce", then the date (dd.MM.yyyy, local time). A time ahead of the clock is "az önce".
QString ago(qint64 createdMs, qint64 nowMs);
} // namespace notification_text
