#pragma once

#include "demo_images.h"
#include "support/fake_http_server.h"

#include <QHash>
#include <QJsonArray>
#include <QJsonObject>
#include <QString>
#include <QStringList>

#include <optional>

namespace demo {

// The demo panel's ads: which list its heartbeat and "ad.php" answers carry, the images they
// point to, and a count of the impressions and clicks the player reports.
//
// Sets (switched with /demo/feed?ads=…):
// - "default": one launch ad and two banners;
// - "odd": addresses the cache must cope with: ".JPG?x=1", ".svg" (stored as "img"), a 404, an
//   empty body, a slow image (6 s) and one larger than the player accepts (9 MB);
// - "quick": a launch ad that skips at once and one that lasts less than its skip time;
// - "none": an empty list; "missing": no "ads" key at all (the player empties its cache).
class DemoAds
{
public:
    static QStringList sets();
    // False for an unknown set name.
    bool setSet(const QString &name);
    [[nodiscard]] const QString &set() const { return m_set; }
    [[nodiscard]] bool missing() const { return m_set == QLatin1String("missing"); }

    // The list for a device type; a television gets none, as a real panel would choose.
    [[nodiscard]] QJsonArray ads(const QString &origin, const QString &deviceType) const;
    // An image under "/zenviopanel/media/", or none when the name is not an ad's.
    std::optional<test_support::FakeResponse> media(const QString &name, DemoImages &images) const;

    void countEvent(qint64 id, const QString &event);
    // {"1:impression": 2, "2:click": 1, …}
    [[nodiscard]] QJsonObject events() const;

private:
    QString m_set = QStringLiteral("default");
    QHash<QString, int> m_events;
};

} // namespace demo
