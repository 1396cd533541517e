/*
 * Turns the text of a wg-quick style configuration into WireGuardSettings, or into a message that
 * says what is wrong. parse() cuts the text into sections without judging it;
 * readWireGuardConfig() then picks the interface and the single peer and converts their values,
 * stopping at the first problem it reports. Sections and keys it does not know are ignored. An
 * endpoint given by name is looked up during the call, so both public functions can block on DNS.
 */
#include "wireguard_config.h"

#include <QByteArray>
#include <QHostInfo>
#include <QStringList>

#include <cstring>

namespace {

struct Section
{
    QString name;                               // lower case, without brackets
    QList<std::pair<QString, QString>> entries; // lower-case key, value

    // None when the key is absent, an empty string when nothing follows its equals sign. Joining
    // applies to every key, so two MTU lines become "1400,1420", which then fails as a number.
    [[nodiscard]] std::optional<QString> value(const QString &key) const
    {
        std::optional<QString> found;
        // wg-quick joins repeated list entries (several Address or AllowedIPs lines).
        for (const auto &[k, v] : entries) {
            if (k == key)
                found = found ? *found + QLatin1Char(',') + v : v;
        }
        return found;
    }
};

// Strict decoding refuses stray characters instead of skipping them. The key is written only when
// exactly 32 bytes come out; otherwise it stays as it was.
bool decodeKey(const QString &value, std::array<std::uint8_t, 32> &key)
{
    const auto decoded =
        QByteArray::fromBase64Encoding(value.trimmed().toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded || decoded.decoded.size() != 32)
        return false;
    std::memcpy(key.data(), decoded.decoded.constData(), key.size());
    return true;
}

QList<Section> parse(const QString &text)
{
    QList<Section> sections;
    for (QString line : text.split(QLatin1Char('\n'))) {
        // A # ends the line wherever it stands, so no value can contain one.
        const qsizetype comment = line.indexOf(QLatin1Char('#'));
        if (comment >= 0)
            line.truncate(comment);
        // Trimming also removes the carriage return of Windows line endings.
        line = line.trimmed();
        if (line.isEmpty())
            continue;
        if (line.startsWith(QLatin1Char('[')) && line.endsWith(QLatin1Char(']'))) {
            sections.append(Section{line.mid(1, line.size() - 2).trimmed().toLower(), {}});
            continue;
        }
        // Only the first equals sign splits, so the padding at the end of a base64 key stays in
        // the value. Lines without a key, or ahead of the first section, are skipped without an
        // error.
        const qsizetype eq = line.indexOf(QLatin1Char('='));
        if (eq <= 0 || sections.isEmpty())
            continue;
        sections.last().entries.append({line.left(eq).trimmed().toLower(), line.mid(eq + 1).trimmed()});
    }
    return sections;
}

// The host and port of "host:port" or "[v6]:port"; none when it is not of that shape.
std::optional<std::pair<QString, quint16>> splitEndpoint(const QString &endpoint)
{
    // Searched from the end, because an IPv6 host has colons of its own. A missing host, as in
    // ":51820", puts the colon at 0 and is refused.
    const qsizetype colon = endpoint.lastIndexOf(QLatin1Char(':'));
    if (colon <= 0)
        return std::nullopt;
    bool ok = false;
    const uint port = endpoint.mid(colon + 1).toUInt(&ok);
    if (!ok || port == 0 || port > 65535)
        return std::nullopt;
    QString host = endpoint.left(colon);
    if (host.startsWith(QLatin1Char('[')) && host.endsWith(QLatin1Char(']')))
        host = host.mid(1, host.size() - 2);
    if (host.isEmpty())
        return std::nullopt;
    return std::pair{host, static_cast<quint16>(port)};
}

// One bad entry fails the whole list, but empty items are skipped, so the result can be an empty
// list. Address refuses that; AllowedIPs takes it, and then no received packet passes the tunnel's
// source check.
std::optional<QList<IpRange>> parseRanges(const QString &list)
{
    QList<IpRange> ranges;
    for (const QString &item : list.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        const QString entry = item.trimmed();
        if (entry.isEmpty())
            continue;
        IpRange range;
        const qsizetype slash = entry.indexOf(QLatin1Char('/'));
        if (!range.address.setAddress(slash < 0 ? entry : entry.left(slash)))
            return std::nullopt;
        // An entry without a slash means a single host, with prefix 32 or 128. A prefix of 33 is
        // refused for IPv4 and valid for IPv6.
        const int full = range.address.protocol() == QAbstractSocket::IPv6Protocol ? 128 : 32;
        range.prefix = full;
        if (slash >= 0) {
            bool ok = false;
            range.prefix = entry.mid(slash + 1).toInt(&ok);
            if (!ok || range.prefix < 0 || range.prefix > full)
                return std::nullopt;
        }
        ranges.append(range);
    }
    return ranges;
}

} // namespace

std::variant<WireGuardSettings, QString> readWireGuardConfig(const QString &text)
{
    const QString incomplete =
        QStringLiteral("the configuration needs an [Interface] with Address and a [Peer] with Endpoint");
    // The section pointers below point into this list, so it has to outlive them and stay
    // unchanged.
    const QList<Section> sections = parse(text);

    const Section *interface = nullptr;
    QList<const Section *> peers;
    // Of several [Interface] sections the last one counts. Peers are collected instead, so that a
    // second one can be reported.
    for (const Section &section : sections) {
        if (section.name == QLatin1StringView("interface"))
            interface = &section;
        else if (section.name == QLatin1StringView("peer"))
            peers.append(&section);
    }
    if (!interface || peers.isEmpty())
        return incomplete;

    WireGuardSettings settings;
    // parse() stored the keys in lower case, so every lookup has to use lower case too.
    const auto privateKey = interface->value(QStringLiteral("privatekey"));
    if (!privateKey || !decodeKey(*privateKey, settings.privateKey))
        return QStringLiteral("invalid PrivateKey: expected the base64 form of 32 bytes");
    const QString address = interface->value(QStringLiteral("address")).value_or(QString());
    if (address.isEmpty())
        return incomplete;
    // An Address of nothing but commas parses to an empty list, which the check below also
    // refuses.
    const auto addresses = parseRanges(address);
    if (!addresses || addresses->isEmpty())
        return QStringLiteral("invalid Address \"%1\": expected IP addresses with an optional /prefix").arg(address);
    settings.addresses = *addresses;
    if (const auto mtu = interface->value(QStringLiteral("mtu"))) {
        bool ok = false;
        settings.mtu = mtu->toInt(&ok);
        if (!ok || settings.mtu < kMinMtu || settings.mtu > kMaxMtu)
            return QStringLiteral("invalid MTU \"%1\": expected a whole number from %2 to %3")
                .arg(*mtu)
                .arg(kMinMtu)
                .arg(kMaxMtu);
    }
    if (const auto dns = interface->value(QStringLiteral("dns"))) {
        // wg-quick allows search domains here as well; whatever is not an IP address is passed
        // over without an error.
        for (const QString &item : dns->split(QLatin1Char(','), Qt::SkipEmptyParts)) {
            QHostAddress server;
            if (server.setAddress(item.trimmed()))
                settings.dns.append(server);
        }
    }

    if (peers.size() > 1)
        return QStringLiteral("only one [Peer] is supported in this tunnel");
    const Section *peer = peers.first();
    const auto publicKey = peer->value(QStringLiteral("publickey"));
    if (!publicKey || !decodeKey(*publicKey, settings.peerPublicKey))
        return QStringLiteral("invalid PublicKey: expected the base64 form of 32 bytes");
    // A missing key is fine; only one that is present and does not decode is an error.
    if (const auto psk = peer->value(QStringLiteral("presharedkey")); psk && !decodeKey(*psk, settings.presharedKey))
        return QStringLiteral("invalid PresharedKey: expected the base64 form of 32 bytes");
    const auto endpoint = peer->value(QStringLiteral("endpoint"));
    if (!endpoint || endpoint->isEmpty())
        return incomplete;
    const auto hostPort = splitEndpoint(*endpoint);
    if (!hostPort)
        return QStringLiteral("invalid Endpoint \"%1\": expected host:port").arg(*endpoint);
    settings.endpointPort = hostPort->second;
    // A literal address needs no lookup. A name blocks the caller until the resolver answers; the
    // first address is taken and not looked up again later.
    if (!settings.endpoint.setAddress(hostPort->first)) {
        const QHostInfo info = QHostInfo::fromName(hostPort->first);
        if (info.error() != QHostInfo::NoError || info.addresses().isEmpty())
            return QStringLiteral("endpoint %1 could not be resolved").arg(hostPort->first);
        settings.endpoint = info.addresses().first();
    }
    // A missing key allows all of IPv4 and IPv6, unlike a key with an empty value, which allows
    // nothing.
    const QString allowed = peer->value(QStringLiteral("allowedips")).value_or(QStringLiteral("0.0.0.0/0, ::/0"));
    const auto allowedIps = parseRanges(allowed);
    if (!allowedIps)
        return QStringLiteral("invalid AllowedIPs \"%1\"").arg(allowed);
    settings.allowedIps = *allowedIps;
    // Both "off" and 0 switch it off, as tick() sends these keepalives only for a value above 0.
    if (const auto keepalive = peer->value(QStringLiteral("persistentkeepalive"));
        keepalive && keepalive->compare(QLatin1StringView("off"), Qt::CaseInsensitive) != 0) {
        bool ok = false;
        settings.persistentKeepalive = keepalive->toInt(&ok);
        if (!ok || settings.persistentKeepalive < 0 || settings.persistentKeepalive > 65535)
            return QStringLiteral("invalid PersistentKeepalive \"%1\": expected seconds from 0 to 65535")
                .arg(*keepalive);
    }
    return settings;
}

// Runs the whole reader and throws the settings away, so both apply the same rules; the endpoint
// lookup happens here too.
std::optional<QString> checkWireGuardConfig(const QString &text)
{
    auto result = readWireGuardConfig(text);
    if (auto *problem = std::get_if<QString>(&result))
        return *problem;
    return std::nullopt;
}
