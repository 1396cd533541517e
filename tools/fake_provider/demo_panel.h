#pragma once

#include "demo_ads.h"
#include "demo_catalogue.h"
#include "demo_images.h"
#include "support/fake_http_server.h"

#include <QHash>
#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

namespace demo {

// The provider panel's side of the demo: the endpoints under "/zenviopanel/api/" with a small
// believable state, the pairing web page at "/zenviopanel/tv", the pictures its answers point
// to ("/zenviopanel/media/…") and the latency target "/cdn-cgi/trace".
//
// State: one provider code that resolves to the demo's two servers; an announcement; three
// notifications (popups and a banner); a launch ad and two banner ads; per device a pairing
// code and the playlists added on the pairing page (each change raises the device's web
// revision); legal pages in Turkish and English; people of the catalogue with their credits.
class DemoPanel
{
public:
    struct Config
    {
        QString origin;      // the panel's own origin, for links in answers
        QStringList servers; // the pool, in order
        QString poolCode = QStringLiteral("DEMO");
        QString username = QStringLiteral("demo");
        QString password = QStringLiteral("demo");
        const Catalogue *catalogue = nullptr;
        std::function<void(const QString &)> log;
        // The speed-test payload's pace in KiB/s unless a request asks otherwise (0: unpaced).
        int speedKbps = 0;
    };

    explicit DemoPanel(Config config);

    test_support::FakeResponse answer(const test_support::FakeRequest &request);

    void setAnnouncement(const QString &text) { m_announcement = text; }
    [[nodiscard]] const QString &announcement() const { return m_announcement; }
    void setBlocked(bool blocked) { m_blocked = blocked; }
    [[nodiscard]] bool blocked() const { return m_blocked; }

    // How the heartbeat answer carries a value: as set, as JSON null, or not at all.
    enum class Presence { Value, Null, Missing };
    // The heartbeat answer's feed, switched from the control page (/demo/feed).
    // "announcement": text | null | missing; "blocked": the flag | missing; "notifications":
    // default | none | duplicates | malformed; "add": a fresh popup or banner (new id, optional
    // image and link); "web_rev": a fixed number | null | missing (else each device's own).
    // Returns an error text for a value it does not know, else "".
    QString setFeed(const QHash<QString, QString> &switches);
    [[nodiscard]] QJsonObject feedState() const;
    // Adds a demo playlist ("xtream", "m3u" or "pool") to a device's web list, as the pairing
    // page does; "all" devices seen so far when `deviceId` is empty. False for an unknown kind.
    bool addWebPlaylist(const QString &deviceId, const QString &kind);
    // The odd web list entries (demo_web_lists.cpp): "xtream_link" (an M3U entry whose link is
    // an Xtream get.php address), "noid" (no id), "badlink" (a file: link); none for other kinds.
    [[nodiscard]] std::optional<QJsonObject> oddWebPlaylist(const QString &kind, int id) const;
    // tv_playlists.php answers without its "playlists" list while this is on.
    void setWebListMissing(bool missing) { m_webListMissing = missing; }
    [[nodiscard]] bool webListMissing() const { return m_webListMissing; }
    // Drops one web list entry by id from every device that has it (a new revision each).
    bool removeWebPlaylist(int id);
    // The device id shown with a pairing code; empty when no device has it.
    [[nodiscard]] QString deviceIdFor(const QString &code) const;
    // Devices that sent a heartbeat or asked for a pairing code.
    [[nodiscard]] QJsonArray devices() const;

    // The pairing code and device address shown for a device id.
    static QString codeFor(const QString &deviceId);
    static QString macFor(const QString &deviceId);

private:
    struct Device
    {
        QString id;
        QString name;
        QString type;
        QString platform;
        QString watching;
        qint64 lastSeen = 0;
        int rev = 0;
        QJsonArray playlists;
        QList<qint64> feedback; // times of recent messages, for the rate limit
    };

    test_support::FakeResponse api(const QString &file, const test_support::FakeRequest &request);
    test_support::FakeResponse heartbeat(const QJsonObject &body);
    test_support::FakeResponse legal(const test_support::FakeRequest &request);
    test_support::FakeResponse person(const test_support::FakeRequest &request);
    test_support::FakeResponse feedback(const QJsonObject &body);
    test_support::FakeResponse speedBytes(const test_support::FakeRequest &request);
    test_support::FakeResponse pairingPage(const test_support::FakeRequest &request);
    test_support::FakeResponse media(const QString &name, const test_support::FakeRequest &request);

    [[nodiscard]] QJsonArray notifications() const;
    [[nodiscard]] QJsonArray defaultNotifications() const;
    [[nodiscard]] QJsonObject poolInfo() const;
    [[nodiscard]] QJsonObject webPlaylist(const QString &kind, int id) const;
    Device &device(const QString &id);
    Device *deviceByCode(const QString &code);
    void log(const QString &line) const;

    [[nodiscard]] QJsonObject extraNotification(int id, bool popup, bool image, const QString &link) const;

    Config m_config;
    QString m_announcement;
    bool m_blocked = false;
    Presence m_announcementPresence = Presence::Value;
    bool m_blockedMissing = false;
    QString m_notificationSet = QStringLiteral("default");
    QJsonArray m_added;
    int m_nextId = 201;
    Presence m_webRevPresence = Presence::Value;
    std::optional<int> m_webRevFixed;
    qint64 m_started = 0;
    QHash<QString, Device> m_devices;
    QStringList m_deviceOrder;
    bool m_webListMissing = false;
    DemoImages m_images;
    DemoAds m_ads;
};

} // namespace demo
