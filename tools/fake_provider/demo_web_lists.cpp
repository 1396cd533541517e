// The demo panel's odd web list entries and list edits, for trying the player's web playlist
// merge against answers a real panel might give.
#include "demo_panel.h"

#include <QUrl>

namespace demo {

// Builds a deliberately odd playlist entry without storing it; an unknown kind gives nullopt.
std::optional<QJsonObject> DemoPanel::oddWebPlaylist(const QString &kind, int id) const
{
    const QString server = m_config.servers.value(0);
    if (kind == QLatin1String("xtream_link")) {
        // The account pasted as its M3U link; the player takes it as the Xtream account.
        QUrl link(server + QStringLiteral("/get.php"));
        // Both values are percent-encoded, so a password like a&b becomes a%26b and cannot split
        // the query. The two-argument arg() fills both places in one pass, so encoded text is not
        // taken for a place marker.
        link.setQuery(QStringLiteral("username=%1&password=%2&type=m3u_plus&output=ts")
                          .arg(QString::fromUtf8(QUrl::toPercentEncoding(m_config.username)),
                               QString::fromUtf8(QUrl::toPercentEncoding(m_config.password))));
        return QJsonObject{{QStringLiteral("id"), id},
                           {QStringLiteral("name"), QStringLiteral("Demo Xtream bağlantısı (web)")},
                           {QStringLiteral("type"), QStringLiteral("m3u")},
                           {QStringLiteral("m3u_url"), link.toString(QUrl::FullyEncoded)}};
    }
    if (kind == QLatin1String("noid")) {
        // The id argument is left out on purpose, so removeWebPlaylist cannot match this entry.
        return QJsonObject{{QStringLiteral("name"), QStringLiteral("Kimliksiz liste (web)")},
                           {QStringLiteral("type"), QStringLiteral("m3u")},
                           {QStringLiteral("m3u_url"), server + QStringLiteral("/playlist/x/y/m3u_plus")}};
    }
    if (kind == QLatin1String("badlink")) {
        // The link names a local file instead of a web address.
        return QJsonObject{{QStringLiteral("id"), id},
                           {QStringLiteral("name"), QStringLiteral("Dosya bağlantısı (web)")},
                           {QStringLiteral("type"), QStringLiteral("m3u")},
                           {QStringLiteral("m3u_url"), QStringLiteral("file:///etc/hostname")}};
    }
    return std::nullopt;
}

bool DemoPanel::removeWebPlaylist(int id)
{
    bool found = false;
    for (Device &d : m_devices) {
        // Walks backwards so that removeAt() does not shift entries still to be checked.
        for (qsizetype i = d.playlists.size() - 1; i >= 0; --i) {
            const QJsonValue entryId = d.playlists.at(i).toObject().value(QStringLiteral("id"));
            // toInt() gives 0 for a missing id, so without isDouble() a removal of id 0 would also
            // take entries that have none.
            if (entryId.isDouble() && entryId.toInt() == id) {
                d.playlists.removeAt(i);
                // Counts up per removed entry: two duplicates on one device raise rev by two.
                ++d.rev;
                found = true;
                log(QStringLiteral("web playlist %1 removed (rev %2)").arg(id).arg(d.rev));
            }
        }
    }
    return found;
}

} // namespace demo
