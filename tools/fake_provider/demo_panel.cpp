/*
 * Answers the demo provider's web requests: JSON endpoints for the app, an HTML pairing page,
 * pictures and a speed test. answer() picks a handler by path; api() picks one by file name and
 * parses POST bodies as JSON. Devices are remembered in m_devices and m_deviceOrder once a request
 * names their id, and the pairing page finds them again by a code computed from that id. setFeed()
 * changes the shared feed state, which later heartbeat, ad and playlist answers read. A web
 * playlist change raises the device's revision, so the next heartbeat can report it.
 */
#include "demo_panel.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QJsonDocument>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QUrl>

#include <memory>

using test_support::FakeRequest;
using test_support::FakeResponse;

namespace demo {

namespace {

// Upper limit of one speed test body, 64 MiB or 67,108,864 bytes. A larger request is cut down to
// this size, not refused.
constexpr qint64 kMaxSpeedBytes = 64LL * 1024 * 1024;
// Counted per device over the last 60 seconds, not per calendar minute; see feedback().
constexpr int kFeedbackPerMinute = 3;

// Error answers are JSON objects too, so the status is a parameter; callers pass 400, 404 or 429
// along with an "error" key.
FakeResponse json(const QJsonObject &object, int status = 200)
{
    return FakeResponse::json(QJsonDocument(object).toJson(QJsonDocument::Compact), status);
}

FakeResponse ok()
{
    return json({{QStringLiteral("ok"), true}});
}

// A body that is no valid JSON, or whose top level is an array, gives an empty object. Every field
// then reads as an empty string or 0, so handlers refuse bad input through their ordinary checks
// for missing fields instead of a separate parse error.
QJsonObject bodyOf(const FakeRequest &request)
{
    return QJsonDocument::fromJson(request.body).object();
}

// Escapes <, >, & and double quotes, so the result fits both in element text and in a
// double-quoted attribute, such as the code field in pairingPage(). Single quotes stay as they
// are, so keep such attributes in double quotes.
QString html(const QString &text)
{
    return text.toHtmlEscaped();
}

// One legal page as legal() offers it. The slug identifies the page in requests and is the same in
// both languages; only the title changes.
struct LegalPage
{
    // Plain ASCII: legal() reads it as Latin-1 and compares it exactly, case included.
    const char *slug;
    // The titles hold Turkish letters, so they must be read with fromUtf8(); reading them as
    // Latin-1 would garble them.
    const char *titleTr;
    const char *titleEn;
};

// The order here is the order of the page list in legal(). A new row is enough to add a page,
// since the body text is shared by all of them and only the title is filled in.
const LegalPage kLegalPages[] = {
    {"gizlilik-politikasi", "Gizlilik Politikası", "Privacy Policy"},
    {"kullanim-kosullari", "Kullanım Koşulları", "Terms of Use"},
    {"kvkk-aydinlatma-metni", "KVKK Aydınlatma Metni", "Data Protection Notice"},
    {"veri-silme", "Veri Silme", "Data Deletion"},
};

// Builds one block of a legal page: "t" is the kind ("p", "h" or "li" here) and "x" the text. "b"
// and "n" are left out, not sent empty, when there is no lead or the number is 0 or less. The lead
// repeats the start of the text and does not replace it, so "x" is still the whole sentence.
QJsonObject block(const char *kind, const QString &text, const QString &lead = {}, int number = 0)
{
    QJsonObject b{{QStringLiteral("t"), QString::fromLatin1(kind)}, {QStringLiteral("x"), text}};
    if (!lead.isEmpty())
        b.insert(QStringLiteral("b"), lead);
    if (number > 0)
        b.insert(QStringLiteral("n"), number);
    return b;
}

// Both languages give the same sequence of block kinds: p, h, three numbered li, h, two plain li,
// p. Change the two lists together so that a page keeps its structure when the language changes.
QJsonArray legalBlocks(const QString &title, bool turkish)
{
    if (turkish) {
        return {block("p", QStringLiteral("Bu metin, Zenvio demo sağlayıcısının örnek %1 metnidir. Gerçek bir "
                                          "hizmete ait değildir.")
                               .arg(title)),
                block("h", QStringLiteral("1. Hangi bilgileri topluyoruz?")),
                block("li", QStringLiteral("Cihaz kimliği: uygulamanın kurulumda ürettiği rastgele bir kimlik."),
                      QStringLiteral("Cihaz kimliği:"), 1),
                block("li", QStringLiteral("Cihaz adı ve türü: eşleştirme ekranında gösterilmek için."),
                      QStringLiteral("Cihaz adı ve türü:"), 2),
                block("li", QStringLiteral("İzlenen kanal adı: yalnızca sağlayıcı koduyla eklenen listelerde."),
                      QStringLiteral("İzlenen kanal adı:"), 3),
                block("h", QStringLiteral("2. Bilgileri nasıl kullanıyoruz?")),
                block("li", QStringLiteral("Duyuru ve bildirimleri doğru cihaza iletmek için.")),
                block("li", QStringLiteral("Sunucu arızalarında yedek sunucuya geçişi sağlamak için.")),
                block("p", QStringLiteral("Sorularınız için iletişim formunu kullanabilirsiniz."))};
    }
    return {block("p", QStringLiteral("This is the sample %1 of the Zenvio demo provider. It belongs to no real "
                                      "service.")
                           .arg(title)),
            block("h", QStringLiteral("1. What we collect")),
            block("li", QStringLiteral("Device id: a random id the app makes when it is installed."),
                  QStringLiteral("Device id:"), 1),
            block("li", QStringLiteral("Device name and type: shown on the pairing page."),
                  QStringLiteral("Device name and type:"), 2),
            block("li", QStringLiteral("Channel being watched: only for playlists added with a provider code."),
                  QStringLiteral("Channel being watched:"), 3),
            block("h", QStringLiteral("2. How we use it")),
            block("li", QStringLiteral("To deliver announcements and notifications to the right device.")),
            block("li", QStringLiteral("To switch to a backup server when one fails.")),
            block("p", QStringLiteral("Use the contact form for any question."))};
}

} // namespace

// m_started is taken once, because defaultNotifications() uses it as the creation time. The
// standard notifications thus keep the same timestamp through all heartbeats of one run.
DemoPanel::DemoPanel(Config config)
    : m_config(std::move(config))
    , m_announcement(QStringLiteral("Demo sağlayıcı: tüm yayınlar bu bilgisayarda üretiliyor."))
    , m_started(QDateTime::currentSecsSinceEpoch())
{}

// Does nothing when the configuration has no log callback, so callers need not check for one.
void DemoPanel::log(const QString &line) const
{
    if (m_config.log)
        m_config.log(QStringLiteral("panel: ") + line);
}

// Derives the six-character pairing code from the SHA-1 of the device id. Nothing is stored: the
// same id gives the same code after a restart as well. Two ids can in principle share a code, and
// deviceIdFor() then returns the one seen first.
QString DemoPanel::codeFor(const QString &deviceId)
{
    // 32 characters, without I, O, 0 and 1, which are easily mixed up when read from a screen. As
    // 256 is a multiple of 32, the modulo below favours no character.
    static const QString alphabet = QStringLiteral("ABCDEFGHJKLMNPQRSTUVWXYZ23456789");
    const QByteArray h = QCryptographicHash::hash(deviceId.toUtf8(), QCryptographicHash::Sha1);
    QString code;
    // One hash byte per character. A byte of 43, for example, gives 43 % 32 = 11, which is M. The
    // cast to quint8 matters because char may be signed, and a negative remainder would be no
    // valid index.
    for (int i = 0; i < 6; ++i)
        code += alphabet.at(quint8(h.at(i)) % alphabet.size());
    return code;
}

// Like codeFor(), a pure function of the id: a fixed prefix and the first three MD5 bytes. Bytes
// 0a ff 03 give 00:1A:79:0A:FF:03.
QString DemoPanel::macFor(const QString &deviceId)
{
    const QByteArray h = QCryptographicHash::hash(deviceId.toUtf8(), QCryptographicHash::Md5);
    return QStringLiteral("00:1A:79:") + QString::fromLatin1(h.left(3).toHex(':').toUpper());
}

// Returns the entry for this id and makes it on first contact, so no separate registration exists.
// Any call also counts as a sign of life and renews lastSeen. The reference points into m_devices;
// use it at once and do not keep it while other devices may be added.
DemoPanel::Device &DemoPanel::device(const QString &id)
{
    auto it = m_devices.find(id);
    if (it == m_devices.end()) {
        // The map and the order list grow together here. The lookup by code and the devices()
        // listing both walk m_deviceOrder, so an id missing from it could not be paired or listed.
        it = m_devices.insert(id, Device{});
        it->id = id;
        m_deviceOrder.append(id);
    }
    it->lastSeen = QDateTime::currentSecsSinceEpoch();
    return *it;
}

// A code cannot be turned back into an id, so the code of each known device is computed and
// compared. Case and surrounding spaces are ignored, as people type the code by hand. Gives an
// empty string when no device matches.
QString DemoPanel::deviceIdFor(const QString &code) const
{
    for (const QString &id : m_deviceOrder) {
        if (codeFor(id).compare(code.trimmed(), Qt::CaseInsensitive) == 0)
            return id;
    }
    return {};
}

// Null when the code belongs to no known device. An empty id counts as no match too, so the entry
// behind a returned pointer has a non-empty id.
DemoPanel::Device *DemoPanel::deviceByCode(const QString &code)
{
    const QString id = deviceIdFor(code);
    return id.isEmpty() ? nullptr : &m_devices[id];
}

// Lists devices in the order of their first contact. The code stands in for the device id, which
// is not part of the output.
QJsonArray DemoPanel::devices() const
{
    QJsonArray out;
    for (const QString &id : m_deviceOrder) {
        const Device &d = m_devices[id];
        out.append(QJsonObject{{QStringLiteral("code"), codeFor(id)},
                               {QStringLiteral("name"), d.name},
                               {QStringLiteral("type"), d.type},
                               {QStringLiteral("platform"), d.platform},
                               {QStringLiteral("watching"), d.watching},
                               {QStringLiteral("web_rev"), d.rev},
                               {QStringLiteral("web_playlists"), d.playlists.size()}});
    }
    return out;
}

// Shared by resolve.php and the heartbeat, so the app sees the same object from both.
QJsonObject DemoPanel::poolInfo() const
{
    QJsonArray servers;
    for (const QString &s : m_config.servers)
        servers.append(s);
    return {{QStringLiteral("code"), m_config.poolCode},
            {QStringLiteral("servers"), servers},
            {QStringLiteral("moved_from"), QString()},
            {QStringLiteral("domain"), QString()}};
}

// Builds one playlist entry as tv_playlists.php sends it. Any kind other than "m3u" becomes an
// Xtream entry, so addWebPlaylist() has to reject unknown kinds beforehand.
QJsonObject DemoPanel::webPlaylist(const QString &kind, int id) const
{
    // value(0) gives an empty string when no server is configured, where at(0) would fail.
    const QString server = m_config.servers.value(0);
    if (kind == QLatin1String("m3u")) {
        return {{QStringLiteral("id"), id},
                {QStringLiteral("name"), QStringLiteral("Demo M3U (web)")},
                {QStringLiteral("type"), QStringLiteral("m3u")},
                {QStringLiteral("m3u_url"),
                 server + QStringLiteral("/playlist/%1/%2/m3u_plus").arg(m_config.username, m_config.password)}};
    }
    // A "pool" entry differs from "xtream" in its name and its host: the host is the pool code
    // instead of a server address, and resolve.php answers that code with the server list.
    return {{QStringLiteral("id"), id},
            {QStringLiteral("name"),
             kind == QLatin1String("pool") ? QStringLiteral("Demo havuzu (web)") : QStringLiteral("Demo Xtream (web)")},
            {QStringLiteral("type"), QStringLiteral("xtream")},
            {QStringLiteral("host"), kind == QLatin1String("pool") ? m_config.poolCode : server},
            {QStringLiteral("username"), m_config.username},
            {QStringLiteral("password"), m_config.password}};
}

// Adds one playlist to a device, or to every device seen so far when deviceId is empty. Returns
// false for an unknown kind, before anything is changed. With an empty deviceId and no known
// device it returns true and adds nothing.
bool DemoPanel::addWebPlaylist(const QString &deviceId, const QString &kind)
{
    // Asks only whether the kind is one of the odd ones. This entry with id 0 is thrown away; the
    // loop builds it again with its real id.
    const std::optional<QJsonObject> odd = oddWebPlaylist(kind, 0);
    if (!odd && kind != QLatin1String("xtream") && kind != QLatin1String("m3u") && kind != QLatin1String("pool"))
        return false;
    const QStringList ids = deviceId.isEmpty() ? m_deviceOrder : QStringList{deviceId};
    for (const QString &id : ids) {
        Device &d = device(id);
        // The new id is one above the highest in this device's list: ids 1, 2 and 5 give 6, and an
        // empty list gives 1. Counting entries instead could repeat an id that is still in use.
        int next = 1;
        for (const auto &p : std::as_const(d.playlists))
            next = qMax(next, p.toObject().value(QStringLiteral("id")).toInt() + 1);
        d.playlists.append(odd ? *oddWebPlaylist(kind, next) : webPlaylist(kind, next));
        // The revision tells the app that its list has changed: the heartbeat sends it unless a
        // fixed value is set, and tv_playlists.php sends it with the list. Any change to
        // d.playlists needs this step.
        ++d.rev;
        log(QStringLiteral("web playlist \"%1\" added for device %2 (rev %3)").arg(kind, codeFor(id)).arg(d.rev));
    }
    return true;
}

// Builds a notification for the "add" switch. `link` is the link mode ("button" or "image") and
// not an address: the target is the promo page in both cases, and an empty mode leaves out all
// three link fields.
QJsonObject DemoPanel::extraNotification(int id, bool popup, bool image, const QString &link) const
{
    const QString created = QDateTime::currentDateTimeUtc().toString(Qt::ISODate);
    QJsonObject n{{QStringLiteral("id"), id},
                  {QStringLiteral("title"),
                   popup ? QStringLiteral("Yeni bildirim #%1").arg(id) : QStringLiteral("Kısa duyuru #%1").arg(id)},
                  {QStringLiteral("body"), popup ? QStringLiteral("Sağlayıcından yeni bir mesaj var.")
                                                 : QStringLiteral("Bu bir şerit bildirimidir.")},
                  {QStringLiteral("style"), popup ? QStringLiteral("popup") : QStringLiteral("banner")},
                  {QStringLiteral("created"), created}};
    // The picture needs no file: media() draws one for any name that starts with notification_.
    if (image)
        n.insert(QStringLiteral("image_url"),
                 m_config.origin + QStringLiteral("/zenviopanel/media/notification_%1.png").arg(id));
    if (!link.isEmpty()) {
        n.insert(QStringLiteral("link_url"), m_config.origin + QStringLiteral("/zenviopanel/promo"));
        n.insert(QStringLiteral("link_label"), QStringLiteral("Kampanyayı gör"));
        n.insert(QStringLiteral("link_mode"), link);
    }
    return n;
}

// Applies the switches that are present and leaves the rest of the state alone. Returns an empty
// string on success, else the allowed values as text. Switches are handled in the order below, not
// in the caller's, and the ones before a rejected switch have already taken effect.
QString DemoPanel::setFeed(const QHash<QString, QString> &switches)
{
    // "null" and "missing" are reserved words for all fields that use this: the first sends the
    // key with a JSON null, the second leaves the key out. Anything else counts as a real value.
    const auto presence = [](const QString &v, Presence &out) {
        if (v == QLatin1String("null"))
            out = Presence::Null;
        else if (v == QLatin1String("missing"))
            out = Presence::Missing;
        else
            out = Presence::Value;
    };
    if (switches.contains(QStringLiteral("announcement"))) {
        const QString v = switches.value(QStringLiteral("announcement"));
        presence(v, m_announcementPresence);
        // The text is replaced only by a real value, so the reserved words never end up as the
        // announcement itself.
        if (m_announcementPresence == Presence::Value)
            m_announcement = v;
    }
    if (switches.contains(QStringLiteral("blocked"))) {
        const QString v = switches.value(QStringLiteral("blocked"));
        m_blockedMissing = v == QLatin1String("missing");
        // "true" and "1" block; any other word, "missing" included, sets false. Whether the key is
        // sent at all depends on m_blockedMissing alone.
        m_blocked = v == QLatin1String("true") || v == QLatin1String("1");
    }
    if (switches.contains(QStringLiteral("notifications"))) {
        const QString v = switches.value(QStringLiteral("notifications"));
        static const QStringList sets{QStringLiteral("default"), QStringLiteral("none"), QStringLiteral("duplicates"),
                                      QStringLiteral("malformed")};
        if (!sets.contains(v))
            return QStringLiteral("notifications: default|none|duplicates|malformed");
        m_notificationSet = v;
        // Choosing a set also drops the notifications added by hand. As "add" is handled after
        // this, one call with both switches starts from a clean set and keeps the new
        // notification.
        m_added = {};
    }
    if (switches.contains(QStringLiteral("add"))) {
        const QString v = switches.value(QStringLiteral("add"));
        if (v != QLatin1String("popup") && v != QLatin1String("banner"))
            return QStringLiteral("add: popup|banner (image=1, link=button|image)");
        const QString link = switches.value(QStringLiteral("link"));
        // The id goes up with each addition and is not reset when the added ones are dropped, so
        // an app that remembers which ids it has read still sees a later notification as new. A
        // link mode other than "button" or "image" counts as no link.
        m_added.append(extraNotification(
            m_nextId++, v == QLatin1String("popup"), switches.value(QStringLiteral("image")) == QLatin1String("1"),
            link == QLatin1String("image") || link == QLatin1String("button") ? link : QString()));
    }
    if (switches.contains(QStringLiteral("web_rev"))) {
        const QString v = switches.value(QStringLiteral("web_rev"));
        presence(v, m_webRevPresence);
        bool ok = false;
        const int rev = v.toInt(&ok);
        // "7" fixes the revision at 7 for all devices. "auto" is no number, so the fixed value is
        // cleared and each device gets its own revision again; "null" and "missing" clear it too.
        m_webRevFixed = ok ? std::optional<int>(rev) : std::nullopt;
        if (m_webRevPresence == Presence::Value && !ok && v != QLatin1String("auto"))
            return QStringLiteral("web_rev: a number|auto|null|missing");
    }
    // setSet() runs only when the switch is present, because of the order of the two conditions.
    // The error text lists the names from DemoAds::sets().
    if (switches.contains(QStringLiteral("ads")) && !m_ads.setSet(switches.value(QStringLiteral("ads"))))
        return QStringLiteral("ads: ") + DemoAds::sets().join(u'|');
    log(QStringLiteral("feed switched: %1")
            .arg(QString::fromUtf8(QJsonDocument(feedState()).toJson(QJsonDocument::Compact))));
    return {};
}

// Describes the feed in the words that setFeed() accepts, so "missing" or "auto" reads the same
// both ways. For "added" it gives a count, not the notifications.
QJsonObject DemoPanel::feedState() const
{
    const auto name = [](Presence p) {
        return p == Presence::Null      ? QStringLiteral("null")
               : p == Presence::Missing ? QStringLiteral("missing")
                                        : QStringLiteral("value");
    };
    return {
        {QStringLiteral("announcement"), name(m_announcementPresence)},
        {QStringLiteral("blocked"), m_blockedMissing ? QJsonValue(QStringLiteral("missing")) : QJsonValue(m_blocked)},
        {QStringLiteral("notifications"), m_notificationSet},
        {QStringLiteral("added"), m_added.size()},
        {QStringLiteral("ads"), m_ads.set()},
        {QStringLiteral("ad_events"), m_ads.events()},
        {QStringLiteral("web_rev"), m_webRevPresence != Presence::Value ? QJsonValue(name(m_webRevPresence))
                                    : m_webRevFixed                     ? QJsonValue(*m_webRevFixed)
                                                                        : QJsonValue(QStringLiteral("auto"))}};
}

// Puts together the list for one heartbeat from the chosen set and the notifications added by
// hand. The special sets take elements 0, 1 and 2 of defaultNotifications(), so that list must
// keep at least three.
QJsonArray DemoPanel::notifications() const
{
    // A copy, so the prepends below change this answer and not m_added; otherwise the duplicates
    // would pile up with each heartbeat.
    QJsonArray extra = m_added;
    if (m_notificationSet == QLatin1String("none"))
        return extra;
    const QJsonArray base = defaultNotifications();
    if (m_notificationSet == QLatin1String("duplicates")) {
        // The same ids twice in one answer, and again in every answer.
        extra.prepend(base.at(0));
        // Together with the common end of the method, this sends 101, 102, 103, 102, 101 and then
        // the added ones.
        extra.prepend(base.at(1));
    } else if (m_notificationSet == QLatin1String("malformed")) {
        // A bad element between good ones: no usable id, and one that is no object at all.
        QJsonArray out{base.at(0),
                       QJsonObject{{QStringLiteral("id"), QStringLiteral("x")},
                                   {QStringLiteral("title"), QStringLiteral("Kimliksiz")}},
                       QStringLiteral("not an object"), base.at(2)};
        // The added ones come last here as well, so a good notification can be tried behind the
        // bad elements.
        for (const QJsonValue v : std::as_const(extra))
            out.append(v);
        return out;
    }
    QJsonArray out = base;
    for (const QJsonValue v : std::as_const(extra))
        out.append(v);
    return out;
}

// The ids are fixed and the time comes from the panel's start, so repeated heartbeats carry
// identical notifications. Between them the three cover a popup with a link button, a banner
// without picture or link, and a popup whose picture is the link.
QJsonArray DemoPanel::defaultNotifications() const
{
    const QString created = QDateTime::fromSecsSinceEpoch(m_started, Qt::UTC).toString(Qt::ISODate);
    const QString media = m_config.origin + QStringLiteral("/zenviopanel/media/");
    return {QJsonObject{{QStringLiteral("id"), 101},
                        {QStringLiteral("title"), QStringLiteral("Demo sağlayıcıya hoş geldin")},
                        {QStringLiteral("body"), QStringLiteral("Canlı kanallar, filmler ve diziler bu bilgisayarda "
                                                                "üretilen deneme yayınlarıdır.")},
                        {QStringLiteral("style"), QStringLiteral("popup")},
                        {QStringLiteral("image_url"), media + QStringLiteral("notification_101.png")},
                        {QStringLiteral("created"), created},
                        {QStringLiteral("link_url"), m_config.origin + QStringLiteral("/zenviopanel/promo")},
                        {QStringLiteral("link_label"), QStringLiteral("Ayrıntılar")},
                        {QStringLiteral("link_mode"), QStringLiteral("button")}},
            QJsonObject{{QStringLiteral("id"), 102},
                        {QStringLiteral("title"), QStringLiteral("Bakım duyurusu")},
                        {QStringLiteral("body"), QStringLiteral("Gece 03:00-04:00 arası 1. sunucuda bakım var; "
                                                                "yayınlar 2. sunucudan sürer.")},
                        {QStringLiteral("style"), QStringLiteral("banner")},
                        {QStringLiteral("created"), created}},
            QJsonObject{{QStringLiteral("id"), 103},
                        {QStringLiteral("title"), QStringLiteral("Yeni filmler eklendi")},
                        {QStringLiteral("body"), QStringLiteral("Film arşivine 12 yeni yapım eklendi.")},
                        {QStringLiteral("style"), QStringLiteral("popup")},
                        {QStringLiteral("image_url"), media + QStringLiteral("notification_103.png")},
                        {QStringLiteral("created"), created},
                        {QStringLiteral("link_url"), m_config.origin + QStringLiteral("/zenviopanel/promo")},
                        {QStringLiteral("link_mode"), QStringLiteral("image")}}};
}

// Entry point for requests. Prefixes are cut off before the handlers are called, so api() sees
// "heartbeat.php" and media() sees "person" without the path. A path that matches nothing gets a
// 404.
FakeResponse DemoPanel::answer(const FakeRequest &request)
{
    static const QString apiPrefix = QStringLiteral("/zenviopanel/api/");
    static const QString mediaPrefix = QStringLiteral("/zenviopanel/media/");
    const QString &path = request.path;
    if (path.startsWith(apiPrefix))
        return api(path.mid(apiPrefix.size()), request);
    if (path.startsWith(mediaPrefix))
        return media(path.mid(mediaPrefix.size()), request);
    // The exact path and the one with a slash are tested separately, so that a path such as
    // /zenviopanel/tvx does not land on the pairing page.
    if (path == QLatin1String("/zenviopanel/tv") || path.startsWith(QLatin1String("/zenviopanel/tv/")))
        return pairingPage(request);
    if (path == QLatin1String("/zenviopanel/promo")) {
        return FakeResponse::text(QStringLiteral("<!doctype html><meta charset=utf-8><title>Zenvio demo</title>"
                                                 "<h1>Zenvio demo kampanyası</h1><p>Bu sayfa demo sağlayıcının "
                                                 "reklam bağlantısıdır.</p>")
                                      .toUtf8(),
                                  "text/html; charset=utf-8");
    }
    if (path == QLatin1String("/cdn-cgi/trace")) {
        // Plain text with one key=value pair per line. "ts" is the time in seconds with three
        // decimals, hence the division by 1000, and "uag" returns the caller's own User-Agent.
        const QString trace = QStringLiteral("fl=demo\nh=127.0.0.1\nip=127.0.0.1\nts=%1\nvisit_scheme=http\nuag=%2\n"
                                             "colo=IST\nsliver=none\nhttp=http/1.1\nloc=TR\ntls=off\nsni=off\n"
                                             "warp=off\ngateway=off\nrbi=off\nkex=none\n")
                                  .arg(double(QDateTime::currentMSecsSinceEpoch()) / 1000.0, 0, 'f', 3)
                                  .arg(QString::fromUtf8(request.header("user-agent")));
        return FakeResponse::text(trace.toUtf8());
    }
    return FakeResponse::withStatus(404, "not found");
}

// Picks the endpoint by file name. Endpoints tested together with `post` do not match other
// methods, so a GET to heartbeat.php ends in the unknown_endpoint answer at the bottom. The rest
// read their input from the query and accept any method.
FakeResponse DemoPanel::api(const QString &file, const FakeRequest &request)
{
    const bool post = request.method == "POST";
    const QJsonObject body = post ? bodyOf(request) : QJsonObject();
    if (file == QLatin1String("resolve.php")) {
        const QString code = request.queryValue(QStringLiteral("code")).trimmed();
        log(QStringLiteral("resolve.php code=%1").arg(code));
        if (code.isEmpty())
            return json({{QStringLiteral("error"), QStringLiteral("missing_code")}}, 400);
        // The pool code is compared without regard to case, as in heartbeat(). An empty code gets
        // 400 and a wrong one 404, so the app can tell the two apart.
        if (code.compare(m_config.poolCode, Qt::CaseInsensitive) != 0)
            return json({{QStringLiteral("error"), QStringLiteral("not_found")}}, 404);
        return json(poolInfo());
    }
    if (file == QLatin1String("domain.php")) {
        log(QStringLiteral("domain.php host=%1").arg(request.queryValue(QStringLiteral("host"))));
        return json({{QStringLiteral("error"), QStringLiteral("unknown_host")}}, 404);
    }
    if (file == QLatin1String("heartbeat.php") && post)
        return heartbeat(body);
    if (file == QLatin1String("notification_read.php") && post) {
        log(QStringLiteral("notifications read: %1")
                .arg(QString::fromUtf8(
                    QJsonDocument(body.value(QStringLiteral("ids")).toArray()).toJson(QJsonDocument::Compact))));
        return ok();
    }
    if (file == QLatin1String("ad.php")) {
        log(QStringLiteral("ad.php type=%1 pool=%2")
                .arg(request.queryValue(QStringLiteral("type")), request.queryValue(QStringLiteral("pool"))));
        // With the "missing" ad set the answer is an empty object: the "ads" key is absent, which
        // is not the same as an empty list.
        QJsonObject answer;
        if (!m_ads.missing())
            answer.insert(QStringLiteral("ads"),
                          m_ads.ads(m_config.origin, request.queryValue(QStringLiteral("type"))));
        return json(answer);
    }
    if (file == QLatin1String("ad_event.php") && post) {
        // JSON numbers are doubles in Qt, so the id is read as one and converted; whole numbers up
        // to 2^53 come through exactly.
        const auto id = static_cast<qint64>(body.value(QStringLiteral("ad_id")).toDouble());
        const QString event = body.value(QStringLiteral("event")).toString();
        m_ads.countEvent(id, event);
        log(QStringLiteral("ad %1: %2").arg(id).arg(event));
        return ok();
    }
    if (file == QLatin1String("tv_code.php") && post) {
        const QString id = body.value(QStringLiteral("device_id")).toString();
        if (id.isEmpty())
            return json({{QStringLiteral("error"), QStringLiteral("missing_device")}}, 400);
        // Called for its side effect: the device must be known before its code is handed out, or
        // the pairing page could not find it by that code.
        device(id);
        const QString code = codeFor(id);
        // The configured origin needs an explicit port, because QUrl::port() gives -1 when there
        // is none.
        const QUrl origin(m_config.origin);
        return json({{QStringLiteral("mac"), macFor(id)},
                     {QStringLiteral("code"), code},
                     {QStringLiteral("url"), m_config.origin + QStringLiteral("/zenviopanel/tv?code=") + code},
                     {QStringLiteral("site"), origin.host() + u':' + QString::number(origin.port())}});
    }
    if (file == QLatin1String("tv_playlists.php") && post) {
        const QString id = body.value(QStringLiteral("device_id")).toString();
        if (id.isEmpty())
            return json({{QStringLiteral("error"), QStringLiteral("missing_device")}}, 400);
        const Device &d = device(id);
        // Leaves out the "playlists" key but still sends the revision, to try how the app handles
        // an answer without the list.
        if (m_webListMissing)
            return json({{QStringLiteral("rev"), d.rev}});
        return json({{QStringLiteral("playlists"), d.playlists}, {QStringLiteral("rev"), d.rev}});
    }
    if (file == QLatin1String("legal.php"))
        return legal(request);
    if (file == QLatin1String("person.php"))
        return person(request);
    if (file == QLatin1String("feedback.php") && post)
        return feedback(body);
    if (file == QLatin1String("speedtest.php")) {
        // One endpoint with two uses: a GET downloads the test bytes, and a POST reports the
        // measured result, which is only logged.
        if (!post)
            return speedBytes(request);
        log(QStringLiteral("speed report: %1 Mbps, %2 ms")
                .arg(body.value(QStringLiteral("down")).toDouble(), 0, 'f', 1)
                .arg(body.value(QStringLiteral("ping")).toInt()));
        return ok();
    }
    return json({{QStringLiteral("error"), QStringLiteral("unknown_endpoint")}}, 404);
}

// Records what the device reports about itself and answers with the current feed. Each heartbeat
// overwrites name, type, platform and watched channel, so a field missing from the body becomes
// empty rather than keeping its old value.
FakeResponse DemoPanel::heartbeat(const QJsonObject &body)
{
    const QString id = body.value(QStringLiteral("device_id")).toString();
    if (id.isEmpty())
        return json({{QStringLiteral("error"), QStringLiteral("missing_device")}}, 400);
    Device &d = device(id);
    d.name = body.value(QStringLiteral("device_name")).toString();
    d.type = body.value(QStringLiteral("device_type")).toString();
    d.platform = body.value(QStringLiteral("platform")).toString();
    d.watching = body.value(QStringLiteral("watching")).toString();
    const QString pool = body.value(QStringLiteral("pool_code")).toString();
    // The strings go in through one arg() call, which fills all place markers in a single pass.
    // With chained calls, a device name that contains "%4" would be taken for a marker.
    log(QStringLiteral("heartbeat from %1 (%2, %3) pool=%4 watching=%5")
            .arg(codeFor(id), d.name, d.type, pool.isEmpty() ? QStringLiteral("-") : pool,
                 d.watching.isEmpty() ? QStringLiteral("-") : d.watching));
    QJsonObject answer{{QStringLiteral("notifications"), notifications()}};
    if (!m_ads.missing())
        answer.insert(QStringLiteral("ads"), m_ads.ads(m_config.origin, d.type));
    // Three outcomes: a JSON null for the null switch or an empty text, the text itself, or no key
    // at all when the switch is "missing".
    if (m_announcementPresence == Presence::Null ||
        (m_announcementPresence == Presence::Value && m_announcement.isEmpty()))
        answer.insert(QStringLiteral("announcement"), QJsonValue());
    else if (m_announcementPresence == Presence::Value)
        answer.insert(QStringLiteral("announcement"), m_announcement);
    if (!m_blockedMissing)
        answer.insert(QStringLiteral("blocked"), m_blocked);
    // With "auto" each device receives its own revision. A fixed number goes to all devices,
    // whether or not their lists have changed.
    if (m_webRevPresence == Presence::Null)
        answer.insert(QStringLiteral("web_rev"), QJsonValue());
    else if (m_webRevPresence == Presence::Value)
        answer.insert(QStringLiteral("web_rev"), m_webRevFixed ? *m_webRevFixed : d.rev);
    // The server list goes only to devices that report this pool's code.
    if (pool.compare(m_config.poolCode, Qt::CaseInsensitive) == 0)
        answer.insert(QStringLiteral("pool"), poolInfo());
    return json(answer);
}

// Without a slug it lists the pages, with one it returns that page's text. Any language other than
// "en", a missing one included, gives Turkish. An unknown slug gets a 404.
FakeResponse DemoPanel::legal(const FakeRequest &request)
{
    const bool turkish = request.queryValue(QStringLiteral("lang")) != QLatin1String("en");
    const QString slug = request.queryValue(QStringLiteral("slug"));
    if (slug.isEmpty()) {
        QJsonArray pages;
        for (const LegalPage &p : kLegalPages) {
            pages.append(QJsonObject{{QStringLiteral("slug"), QString::fromLatin1(p.slug)},
                                     {QStringLiteral("title"), QString::fromUtf8(turkish ? p.titleTr : p.titleEn)}});
        }
        return json({{QStringLiteral("email"), QStringLiteral("demo@example.com")}, {QStringLiteral("pages"), pages}});
    }
    for (const LegalPage &p : kLegalPages) {
        if (slug != QLatin1String(p.slug))
            continue;
        const QString title = QString::fromUtf8(turkish ? p.titleTr : p.titleEn);
        return json(
            {{QStringLiteral("title"), title},
             {QStringLiteral("updated"), turkish ? QStringLiteral("1 Aralık 2026") : QStringLiteral("1 December 2026")},
             {QStringLiteral("blocks"), legalBlocks(title, turkish)}});
    }
    return json({{QStringLiteral("error"), QStringLiteral("not_found")}}, 404);
}

// Looks a person up by exact name and collects their credits from the catalogue. An unknown name,
// or a panel without a catalogue, gives found=false with status 200, not an error status.
FakeResponse DemoPanel::person(const FakeRequest &request)
{
    const QString name = request.queryValue(QStringLiteral("name")).trimmed();
    // The role changes only the job word in the biography. The credits cover both directing and
    // acting, whichever role was asked for.
    const bool director = request.queryValue(QStringLiteral("role")) == QLatin1String("director");
    const Catalogue *c = m_config.catalogue;
    if (!c || !c->people.contains(name))
        return json({{QStringLiteral("found"), false}});
    const Person p = c->people.value(name);
    QJsonArray credits;
    for (const Movie &m : c->movies) {
        // One condition for both jobs, so a film that the person directed and also played in is
        // listed once.
        if (m.director == name || m.cast.contains(name)) {
            credits.append(QJsonObject{{QStringLiteral("type"), QStringLiteral("movie")},
                                       {QStringLiteral("title"), m.name},
                                       {QStringLiteral("original"), m.originalName},
                                       {QStringLiteral("year"), m.year}});
        }
    }
    for (const Series &s : c->series) {
        if (s.director == name || s.cast.contains(name)) {
            credits.append(QJsonObject{{QStringLiteral("type"), QStringLiteral("tv")},
                                       {QStringLiteral("title"), s.name},
                                       {QStringLiteral("original"), s.name},
                                       {QStringLiteral("year"), s.year}});
        }
    }
    const QString role = director ? QStringLiteral("yönetmen") : QStringLiteral("oyuncu");
    // The name in the photo link is percent-encoded, so that a space or an "&" in it cannot break
    // up the query. media() draws the picture from that name.
    return json(
        {{QStringLiteral("found"), true},
         {QStringLiteral("name"), p.name},
         {QStringLiteral("photo"), m_config.origin + QStringLiteral("/zenviopanel/media/person?name=") +
                                       QString::fromLatin1(QUrl::toPercentEncoding(p.name))},
         {QStringLiteral("bio"), QStringLiteral("%1, %2 doğumlu bir %3. Demo kataloğunda %4 yapımda adı geçiyor.")
                                     .arg(p.name, p.place, role)
                                     .arg(credits.size())},
         {QStringLiteral("birthday"), p.birthday},
         {QStringLiteral("place"), p.place},
         {QStringLiteral("credits"), credits}});
}

// Checks run in a fixed order: message length, trigger words, e-mail, phone, then whether any
// contact was given. Only a message that passes them all reaches the rate limit, so refused ones
// do not use up the allowance.
FakeResponse DemoPanel::feedback(const QJsonObject &body)
{
    // Tests the shape only: one "@", no spaces, and a dot with something on both sides after the
    // "@".
    static const QRegularExpression email(QStringLiteral("^[^@\\s]+@[^@\\s]+\\.[^@\\s]+$"));
    // 7 to 20 characters made of digits, plus, space, brackets and hyphen.
    static const QRegularExpression phone(QStringLiteral("^[+0-9 ()-]{7,20}$"));
    const QString message = body.value(QStringLiteral("message")).toString().trimmed();
    const QString mail = body.value(QStringLiteral("email")).toString().trimmed();
    const QString tel = body.value(QStringLiteral("phone")).toString().trimmed();
    // Length is checked before the trigger words, so "#500" alone, with four characters, is
    // refused as too short; "#500 x" sets it off.
    if (message.size() < 5)
        return json({{QStringLiteral("error"), QStringLiteral("message")}}, 400);
    // Words in the message that make the panel misbehave, for trying the form's error views.
    if (message.contains(QLatin1String("#500")))
        return FakeResponse::text("<html><body><h1>500 Internal Server Error</h1></body></html>",
                                  "text/html; charset=utf-8", 500);
    if (message.contains(QLatin1String("#stall")))
        return FakeResponse::stalled();
    if (!mail.isEmpty() && !email.match(mail).hasMatch())
        return json({{QStringLiteral("error"), QStringLiteral("email")}}, 400);
    if (!tel.isEmpty() && !phone.match(tel).hasMatch())
        return json({{QStringLiteral("error"), QStringLiteral("phone")}}, 400);
    // One contact is enough, but not none. The error names the e-mail field in that case.
    if (mail.isEmpty() && tel.isEmpty())
        return json({{QStringLiteral("error"), QStringLiteral("email")}}, 400);
    Device &d = device(body.value(QStringLiteral("device_id")).toString());
    const qint64 now = QDateTime::currentSecsSinceEpoch();
    // Drops entries that are 60 seconds old or older, which makes the limit a sliding window. With
    // messages at 0, 10 and 20 seconds, a fourth at 59 gets a 429 and one at 60 goes through.
    d.feedback.removeIf([now](qint64 t) { return now - t >= 60; });
    if (d.feedback.size() >= kFeedbackPerMinute)
        return json({{QStringLiteral("error"), QStringLiteral("rate")}}, 429);
    d.feedback.append(now);
    log(QStringLiteral("feedback received from %1 (%2 characters)").arg(codeFor(d.id)).arg(message.size()));
    return ok();
}

// Streams the download for the speed test. The size is held between 0 and kMaxSpeedBytes, and text
// that is no number counts as 0, which gives an empty body.
FakeResponse DemoPanel::speedBytes(const FakeRequest &request)
{
    const qint64 total = qBound<qint64>(0, request.queryValue(QStringLiteral("bytes")).toLongLong(), kMaxSpeedBytes);
    // "cut": the connection closes after this many bytes although more were announced.
    const qint64 cut = request.hasQuery(QStringLiteral("cut"))
                           ? qBound<qint64>(0, request.queryValue(QStringLiteral("cut")).toLongLong(), total)
                           : total;
    // "kbps": the body is paced at this many KiB per second (as fast as possible without it).
    const qint64 kibPerSecond = request.hasQuery(QStringLiteral("kbps"))
                                    ? qMax<qint64>(0, request.queryValue(QStringLiteral("kbps")).toLongLong())
                                    : m_config.speedKbps;
    // Paced bodies go out in 20 pieces a second, one per 50 ms. The piece size below relies on
    // that number, so change both together.
    const std::chrono::milliseconds interval(kibPerSecond > 0 ? 50 : 2);
    // Random bytes, so no compression on the way can flatter the result.
    static const QByteArray block = [] {
        QByteArray b(64LL * 1024, '\0');
        // A fixed seed gives the same bytes in every run. The block is filled once, on first use,
        // and shared by all later downloads.
        QRandomGenerator generator(20261215);
        generator.fillRange(reinterpret_cast<quint32 *>(b.data()), b.size() / 4);
        return b;
    }();
    // A twentieth of the rate per second: 2000 KiB/s gives 2000 * 1024 / 20 = 102,400 bytes every
    // 50 ms. Unpaced, a piece is eight blocks, or 512 KiB.
    const qint64 pieceSize = kibPerSecond > 0 ? qMax<qint64>(1, kibPerSecond * 1024 / 20) : 8 * block.size();
    // Shared, so that all copies of the callback count on the same total; it also has to outlive
    // this method, which returns before the body is sent.
    auto sent = std::make_shared<qint64>(0);
    FakeResponse r = FakeResponse::streamed(
        [sent, cut, pieceSize]() -> std::optional<QByteArray> {
            if (*sent >= cut)
                return std::nullopt;
            QByteArray piece;
            while (piece.size() < pieceSize && *sent < cut) {
                // Takes the smallest of a block, the room left in the piece and the bytes left
                // before the cut. A piece of 102,400 bytes is thus built from 65,536 and 36,864.
                // With 5,120-byte pieces and a cut at 12,000, the last piece has 1,760.
                const qint64 n = qMin<qint64>(qMin<qint64>(block.size(), pieceSize - piece.size()), cut - *sent);
                piece.append(block.constData(), n);
                *sent += n;
            }
            return piece;
        },
        interval, "application/octet-stream");
    // Announces the full size even when "cut" stops the body earlier; that difference is what
    // makes the download look broken off to the client.
    r.header("Content-Length", QByteArray::number(total));
    r.header("Cache-Control", "no-store");
    return r;
}

// Serves the form, the device view and the two actions from one method. An action under /tv/add or
// /tv/clear runs first and the page is built afterwards, so the list shown already contains the
// change. Without a known code no action runs and the form appears.
FakeResponse DemoPanel::pairingPage(const FakeRequest &request)
{
    const QString code = request.queryValue(QStringLiteral("code")).trimmed().toUpper();
    Device *d = code.isEmpty() ? nullptr : deviceByCode(code);
    QString note;
    if (d && request.path == QLatin1String("/zenviopanel/tv/add")) {
        const QString kind = request.queryValue(QStringLiteral("kind"));
        // The id is not empty here, so the list goes to this device alone and not to all. The
        // device already exists, so nothing is inserted into m_devices and `d` stays valid for the
        // rest of the page.
        note = addWebPlaylist(d->id, kind) ? QStringLiteral("Liste eklendi; cihaz birkaç saniye içinde alır.")
                                           : QStringLiteral("Bilinmeyen liste türü.");
    } else if (d && request.path == QLatin1String("/zenviopanel/tv/clear")) {
        d->playlists = QJsonArray();
        // The revision goes up and is not reset, so the app can see that the emptied list is a new
        // state. Playlist ids, however, start at 1 again.
        ++d->rev;
        note = QStringLiteral("Listeler silindi.");
        log(QStringLiteral("web playlists cleared for device %1 (rev %2)").arg(code).arg(d->rev));
    }
    QString page = QStringLiteral("<!doctype html><html lang=tr><meta charset=utf-8>"
                                  "<meta name=viewport content=\"width=device-width\"><title>Zenvio demo eşleştirme"
                                  "</title><body style=\"font-family:sans-serif;max-width:36em;margin:2em auto\">"
                                  "<h1>Cihaz eşleştirme (demo)</h1>");
    if (!d) {
        // The typed code comes back into the field, and as it can be any text it must be escaped.
        page += QStringLiteral("<form action=/zenviopanel/tv><label>Ekrandaki kod: <input name=code value=\"%1\">"
                               "</label> <button>Devam</button></form>")
                    .arg(html(code));
        if (!code.isEmpty())
            page += QStringLiteral("<p>Bu kodla bir cihaz bulunamadı.</p>");
    } else {
        // `code` needs no escaping in this branch: it matched a device, so it consists of the
        // letters and digits that codeFor() uses. Name and type come from the device's heartbeat
        // and are escaped.
        page += QStringLiteral("<p>Cihaz: <b>%1</b> (%2), kod <b>%3</b>, adres %4</p>")
                    .arg(html(d->name.isEmpty() ? QStringLiteral("?") : d->name), html(d->type), code, macFor(d->id));
        if (!note.isEmpty())
            page += QStringLiteral("<p><i>%1</i></p>").arg(html(note));
        page += QStringLiteral("<ul>");
        for (const auto &p : std::as_const(d->playlists))
            page += QStringLiteral("<li>%1</li>").arg(html(p.toObject().value(QStringLiteral("name")).toString()));
        page += QStringLiteral("</ul><p>Ekle: <a href=\"/zenviopanel/tv/add?code=%1&kind=xtream\">Demo Xtream</a> · "
                               "<a href=\"/zenviopanel/tv/add?code=%1&kind=m3u\">Demo M3U</a> · "
                               "<a href=\"/zenviopanel/tv/add?code=%1&kind=pool\">Sağlayıcı kodu %2</a></p>"
                               "<p><a href=\"/zenviopanel/tv/clear?code=%1\">Tüm web listelerini sil</a></p>")
                    .arg(code, html(m_config.poolCode));
    }
    page += QStringLiteral("</body></html>");
    return FakeResponse::text(page.toUtf8(), "text/html; charset=utf-8");
}

// Draws pictures on request. The ad pictures get a chance before the notification prefix is
// tested, and an empty optional from m_ads means the name is not one of theirs.
// FakeResponse::text() carries the PNG bytes here, so the content type must be given.
FakeResponse DemoPanel::media(const QString &name, const FakeRequest &request)
{
    if (name == QLatin1String("person")) {
        const QString who = request.queryValue(QStringLiteral("name"));
        return FakeResponse::text(m_images.png(DemoImages::Kind::Person, who, who), "image/png");
    }
    if (std::optional<FakeResponse> ad = m_ads.media(name, m_images))
        return *ad;
    if (name.startsWith(QLatin1String("notification_"))) {
        return FakeResponse::text(m_images.png(DemoImages::Kind::Notification, QStringLiteral("Zenvio Demo"), name),
                                  "image/png");
    }
    return FakeResponse::withStatus(404, "not found");
}

} // namespace demo
