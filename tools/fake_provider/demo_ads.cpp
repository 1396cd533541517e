/*
 * Serves the demo panel's advertising from fixed data: the chosen set name decides which JSON list
 * goes out, and markers inside an image's file name decide how its download behaves. The two
 * halves meet only in those names, so a marker such as "_gone" in a list entry is what later makes
 * its request answer 404. Event counts are kept apart from the set and survive a switch to another
 * one.
 */
#include "demo_ads.h"

#include <chrono>

using test_support::FakeResponse;

namespace demo {

namespace {

// The defaults suit a plain ad. To give a weight, the duration and skip time must be written out
// too, as ad 3 does with 8, 3, 2.
QJsonObject ad(int id, const QString &placement, const QString &image, const QString &click, int duration = 8,
               int skipAfter = 3, int weight = 1)
{
    return {{QStringLiteral("id"), id},
            {QStringLiteral("placement"), placement},
            {QStringLiteral("image_url"), image},
            {QStringLiteral("click_url"), click},
            {QStringLiteral("duration"), duration},
            {QStringLiteral("skip_after"), skipAfter},
            {QStringLiteral("weight"), weight}};
}

const QString kLaunch = QStringLiteral("launch");
const QString kBanner = QStringLiteral("banner");

} // namespace

// These names must match the strings compared in ads() and missing(). "default" has no branch of
// its own: it is what ads() falls through to, and so would a new name without a branch.
QStringList DemoAds::sets()
{
    return {QStringLiteral("default"), QStringLiteral("odd"), QStringLiteral("quick"), QStringLiteral("none"),
            QStringLiteral("missing")};
}

bool DemoAds::setSet(const QString &name)
{
    // An unknown name leaves the current set in force.
    if (!sets().contains(name))
        return false;
    m_set = name;
    return true;
}

QJsonArray DemoAds::ads(const QString &origin, const QString &deviceType) const
{
    // An empty array covers three cases, so a caller that must leave the key out has to ask
    // missing() as well.
    if (deviceType == QLatin1String("tv") || m_set == QLatin1String("none") || missing())
        return {};
    const QString media = origin + QStringLiteral("/zenviopanel/media/");
    const QString promo = origin + QStringLiteral("/zenviopanel/promo");
    if (m_set == QLatin1String("odd")) {
        return {ad(11, kLaunch, media + QStringLiteral("ad_launch_11.JPG?x=1"), promo, 10, 4),
                ad(12, kBanner, media + QStringLiteral("ad_banner_12.svg"), promo),
                ad(13, kBanner, media + QStringLiteral("ad_banner_13_gone.png"), promo),
                ad(14, kBanner, media + QStringLiteral("ad_banner_14_empty.png"), promo),
                ad(15, kBanner, media + QStringLiteral("ad_banner_15_slow.webp"), QString()),
                ad(16, kLaunch, media + QStringLiteral("ad_launch_16_huge.png"), promo)};
    }
    if (m_set == QLatin1String("quick")) {
        return {ad(21, kLaunch, media + QStringLiteral("ad_launch_21.png"), promo, 6, 0, 1),
                ad(22, kLaunch, media + QStringLiteral("ad_launch_22.png"), QString(), 5, 30, 3)};
    }
    return {ad(1, kLaunch, media + QStringLiteral("ad_launch_1.png"), promo),
            ad(2, kBanner, media + QStringLiteral("ad_banner_2.png"), promo),
            ad(3, kBanner, media + QStringLiteral("ad_banner_3.png"), QString(), 8, 3, 2)};
}

std::optional<FakeResponse> DemoAds::media(const QString &name, DemoImages &images) const
{
    if (!name.startsWith(QLatin1String("ad_")))
        return std::nullopt;
    if (name.contains(QLatin1String("_gone")))
        return FakeResponse::withStatus(404, "not found");
    if (name.contains(QLatin1String("_empty")))
        return FakeResponse::text({}, "image/png");
    if (name.contains(QLatin1String("_huge"))) {
        // A real picture padded far beyond what a player should keep.
        QByteArray body = images.png(DemoImages::Kind::LaunchAd, QStringLiteral("Huge"), name);
        body.append(QByteArray(9 * 1024 * 1024, '\0'));
        return FakeResponse::text(body, "image/png");
    }
    const bool launch = name.startsWith(QLatin1String("ad_launch_"));
    // The digit test runs only for banners: ad_banner_2 and ad_banner_12 get the film title,
    // ad_banner_3 the sport one.
    const QString title = launch                ? QStringLiteral("Zenvio Demo · Açılış reklamı")
                          : name.contains(u'2') ? QStringLiteral("Demo banner · Yeni filmler")
                                                : QStringLiteral("Demo banner · Spor Arena canlı");
    // The body is a PNG whatever the extension says, so "ad_banner_12.svg" is also sent as
    // image/png.
    FakeResponse r = FakeResponse::text(
        images.png(launch ? DemoImages::Kind::LaunchAd : DemoImages::Kind::Banner, title, name), "image/png");
    if (name.contains(QLatin1String("_slow")))
        r.after(std::chrono::seconds(6));
    return r;
}

void DemoAds::countEvent(qint64 id, const QString &event)
{
    // A new key starts at 0, so the first click on ad 2 stores "2:click" as 1.
    m_events[QString::number(id) + u':' + event] += 1;
}

QJsonObject DemoAds::events() const
{
    QJsonObject out;
    for (auto it = m_events.cbegin(); it != m_events.cend(); ++it)
        out.insert(it.key(), it.value());
    return out;
}

} // namespace demo
