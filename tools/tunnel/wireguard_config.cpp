#include "wireguard_config.h"

#include <QByteArray>
#include <QHostAddress>
#include <QHostInfo>
#include <QList>
#include <QStringList>

namespace {

struct Section
{
    QString name;                               // lower case, without brackets
    QList<std::pair<QString, QString>> entries; // lower-case key, value

    [[nodiscard]] std::optional<QString> value(const QString &key) const
    {
        for (const auto &[k, v] : entries) {
            if (k == key)
                return v;
        }
        return std::nullopt;
    }
};

bool isKey(const QString &value)
{
    const auto decoded =
        QByteArray::fromBase64Encoding(value.trimmed().toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
    return decoded && decoded.decoded.size() == 32;
}

QList<Section> parse(const QString &text)
{
    QList<Section> sections;
    for (QString line : text.split(QLatin1Char('\n'))) {
        const qsizetype comment = line.indexOf(QLatin1Char('#'));
        if (comment >= 0)
            line.truncate(comment);
        line = line.trimmed();
        if (line.isEmpty())
            continue;
        if (line.startsWith(QLatin1Char('[')) && line.endsWith(QLatin1Char(']'))) {
            sections.append(Section{line.mid(1, line.size() - 2).trimmed().toLower(), {}});
            continue;
        }
        const qsizetype eq = line.indexOf(QLatin1Char('='));
        if (eq <= 0 || sections.isEmpty())
            continue;
        sections.last().entries.append({line.left(eq).trimmed().toLower(), line.mid(eq + 1).trimmed()});
    }
    return sections;
}

// The host of "host:port" or "[v6]:port"; none when it is not of that shape.
std::optional<QString> endpointHost(const QString &endpoint)
{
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
    return host;
}

} // namespace

std::optional<QString> checkWireGuardConfig(const QString &text)
{
    const QString incomplete =
        QStringLiteral("the configuration needs an [Interface] with Address and a [Peer] with Endpoint");
    const QList<Section> sections = parse(text);

    const Section *interface = nullptr;
    QList<const Section *> peers;
    for (const Section &section : sections) {
        if (section.name == QLatin1StringView("interface"))
            interface = &section;
        else if (section.name == QLatin1StringView("peer"))
            peers.append(&section);
    }
    if (!interface || peers.isEmpty())
        return incomplete;
    const auto privateKey = interface->value(QStringLiteral("privatekey"));
    if (!privateKey || !isKey(*privateKey))
        return QStringLiteral("invalid PrivateKey: expected the base64 form of 32 bytes");
    if (interface->value(QStringLiteral("address")).value_or(QString()).isEmpty())
        return incomplete;

    for (const Section *peer : peers) {
        const auto publicKey = peer->value(QStringLiteral("publickey"));
        if (!publicKey || !isKey(*publicKey))
            return QStringLiteral("invalid PublicKey: expected the base64 form of 32 bytes");
        if (const auto psk = peer->value(QStringLiteral("presharedkey")); psk && !isKey(*psk))
            return QStringLiteral("invalid PresharedKey: expected the base64 form of 32 bytes");
        const auto endpoint = peer->value(QStringLiteral("endpoint"));
        if (!endpoint || endpoint->isEmpty())
            return incomplete;
        const auto host = endpointHost(*endpoint);
        if (!host)
            return QStringLiteral("invalid Endpoint \"%1\": expected host:port").arg(*endpoint);
        if (QHostAddress literal; !literal.setAddress(*host)) {
            const QHostInfo info = QHostInfo::fromName(*host);
            if (info.error() != QHostInfo::NoError || info.addresses().isEmpty())
                return QStringLiteral("endpoint %1 could not be resolved").arg(*host);
        }
    }
    return std::nullopt;
}
