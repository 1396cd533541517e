/*
 * Asks the panel for this device's link values and for its web playlists, each with a POST that
 * carries only the device id. Both fetches pass the answer through PanelApi::require and then to a
 * parser. The parsers differ in strictness: a missing link field becomes an empty string, while a
 * missing playlist array throws, and the exception reaches whoever awaits the fetch.
 */
#include "services/panel_service.h"

#include "utils/json_text.h"
#include "utils/log.h"
#include "utils/user_error.h"

#include <QJsonArray>
#include <QJsonDocument>

#include <cmath>

namespace {

const QString kCodeFile = QStringLiteral("tv_code.php");
const QString kPlaylistsFile = QStringLiteral("tv_playlists.php");

QString textOf(const QJsonObject &object, const QString &key)
{
    const QJsonValue value = object.value(key);
    if (value.isString() || value.isDouble() || value.isBool())
        return jsontext::of(value);
    return {};
}

} // namespace

TvLink PanelService::parseTvLink(const QJsonDocument &doc)
{
    // object() is empty when the document holds something else, so the result is then four empty
    // strings and no error.
    const QJsonObject o = doc.object();
    return TvLink{textOf(o, QStringLiteral("mac")), textOf(o, QStringLiteral("code")), textOf(o, QStringLiteral("url")),
                  textOf(o, QStringLiteral("site"))};
}

QCoro::Task<TvLink> PanelService::fetchTvLink()
{
    const QJsonObject body{{QStringLiteral("device_id"), m_deviceId}};
    const auto answer = co_await m_api.post(kCodeFile, body, kPanelTimeout);
    co_return parseTvLink(PanelApi::require(answer));
}

PanelService::WebPlaylists PanelService::parseWebPlaylists(const QJsonDocument &doc)
{
    const QJsonObject o = doc.object();
    const QJsonValue list = o.value(QStringLiteral("playlists"));
    // Read as empty, a broken answer would remove every web playlist with its cache.
    if (!list.isArray())
        throw ArgumentError(QStringLiteral("tv_playlists.php: no playlists list"));
    WebPlaylists out;
    for (const QJsonValue &entry : list.toArray()) {
        if (entry.isObject())
            out.playlists.append(entry.toObject());
    }
    const QJsonValue rev = o.value(QStringLiteral("rev"));
    // Below 9e15 a double still holds every whole number exactly and the cast cannot overflow;
    // 12.9 becomes 12. A larger number leaves rev at its default.
    if (rev.isDouble() && std::abs(rev.toDouble()) < 9e15)
        out.rev = static_cast<qint64>(rev.toDouble());
    else if (rev.isString())
        out.rev = jsontext::parseInt(rev.toString()).value_or(0);
    return out;
}

QCoro::Task<PanelService::WebPlaylists> PanelService::fetchWebPlaylists()
{
    const QJsonObject body{{QStringLiteral("device_id"), m_deviceId}};
    const auto answer = co_await m_api.post(kPlaylistsFile, body, kPanelTimeout);
    auto lists = parseWebPlaylists(PanelApi::require(answer));
    qCDebug(lcPanel) << "tv_playlists.php:" << lists.playlists.size() << "rev" << lists.rev;
    co_return lists;
}
