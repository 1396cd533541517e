#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QDateTime>
#include <QHash>
#include <QList>
#include <QPair>
#include <QString>

#include <memory>
#include <optional>

class JsonWriter;

// Catalogue metadata of a movie or series ("plot", "cast", "director", "genre", "rating",
// "releaseDate", "added"), or a live channel's archive ("catchup", "catchupDays"), kept in
// source order. A handful of entries: a flat list beats a map.
class ExtraHeaders
{
public:
    ExtraHeaders() = default;
    ExtraHeaders(std::initializer_list<QPair<QString, QString>> entries);

    [[nodiscard]] QString value(QStringView key) const;
    [[nodiscard]] bool contains(QStringView key) const;
    void insert(const QString &key, const QString &value);
    [[nodiscard]] const QList<QPair<QString, QString>> &entries() const { return m_entries; }
    [[nodiscard]] qsizetype size() const { return m_entries.size(); }

    friend bool operator==(const ExtraHeaders &a, const ExtraHeaders &b) { return a.m_entries == b.m_entries; }

private:
    QList<QPair<QString, QString>> m_entries;
};

namespace StreamType {
inline constexpr int Live = 0;
inline constexpr int Movie = 1;
inline constexpr int Series = 2;
} // namespace StreamType

// One playable item of the catalogue: a live channel, a movie or a series.
struct Channel
{
    Channel() = default;
    // displayName is computed from name; assign it afterwards to keep a stored one.
    Channel(QString id, QString name, QString streamUrl, std::optional<QString> logoUrl);

    QString id;
    QString name;
    QString displayName;
    QString streamUrl;
    std::optional<QString> logoUrl;
    std::optional<QString> groupTitle;
    std::optional<QString> epgChannelId;
    std::optional<QString> catchupSource;
    bool hasCatchup = false;
    int streamType = StreamType::Live;
    std::optional<ExtraHeaders> extraHeaders;
    bool isFavorite = false;
    std::optional<QDateTime> lastWatched;
    std::optional<qint64> lastPosition;
    std::optional<qint64> streamId;
    std::optional<QString> containerExtension;

    [[nodiscard]] Channel copyWith(bool favorite) const;

    // The JSON form: all sixteen keys in declaration order, absent values as null.
    [[nodiscard]] QByteArray toJson() const;
    void writeJson(JsonWriter &out) const;

    // Reads one JSON object; throws ArgumentError when a field has the wrong type.
    static Channel fromJson(QByteArrayView json);
    // Reads a JSON array of channel objects; throws ArgumentError on malformed input.
    // When `json` has SIMDJSON_PADDING spare bytes of capacity it is parsed in place, and a
    // large list written by listToJson is parsed in two halves at once.
    static QList<Channel> listFromJson(QByteArray json);
    // One element per line after the first, so a reader can split the list without parsing.
    static QByteArray listToJson(const QList<Channel> &channels);

    // Builds a channel from one M3U entry's attributes and address line.
    static Channel fromM3uEntry(const QHash<QString, QString> &attributes, const QString &url);

    // The default display name: drops a leading country code and a trailing quality mark.
    static QString cleanName(const QString &name);
    // Decimal id for an M3U entry without "tvg-id" and "tvg-name": same address, same id, always.
    static QString stableId(QStringView text);

    friend bool operator==(const Channel &a, const Channel &b) = default;
};

// Catalogue snapshots are immutable and shared; "the same list" means the same pointer.
using ChannelList = std::shared_ptr<const QList<Channel>>;
