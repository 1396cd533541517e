#pragma once

#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

namespace test_support {

// A WireGuard server of Debian's own (wireguard-go, configured with wg) in a network namespace
// of its own, joined to the host by a veth pair on private addresses that exist only here.
// Inside it, a small Python server answers HTTP and DNS on the server's tunnel address (HTTP on
// :8080: /hello names the client's address, /bytes?n=N sends N pattern bytes (byte i is
// i % 251), /slow?n=N&ms=M sends them in 64 KiB steps M ms apart; DNS on :53 knows the one
// name media.zenvio.test). Other servers can be started inside with inNamespace(). Every
// piece is removed when the lab goes, whatever the outcome.
//
// Needs root, /dev/net/tun, ip, wireguard-go, wg and python3: missing() says what is lacking.
class WireGuardLab
{
public:
    // The addresses and names one lab uses. Two labs of different sites can run at once
    // (a test run beside a screenshot run); a lab of the same site left by a killed run is
    // removed first, since it would take the traffic.
    struct Site
    {
        QString prefix;      // namespace "<prefix>ns<pid>", veth "<prefix><pid>h" / "…n"
        int hostNet = 231;   // the veth pair on 10.<hostNet>.0.0/30
        int tunnelNet = 232; // the tunnel on 10.<tunnelNet>.0.0/24
    };
    static Site testSite() { return {QStringLiteral("zwt"), 231, 232}; }

    // Why a lab cannot run here, or empty.
    static QString missing();

    explicit WireGuardLab(Site site = testSite());
    ~WireGuardLab();
    WireGuardLab(const WireGuardLab &) = delete;
    WireGuardLab &operator=(const WireGuardLab &) = delete;

    // Why setting up failed, or empty.
    [[nodiscard]] QString error() const { return m_error; }

    [[nodiscard]] QString hostSide() const;     // 10.<hostNet>.0.1
    [[nodiscard]] QString serverSide() const;   // 10.<hostNet>.0.2, the endpoint
    [[nodiscard]] QString serverTunnel() const; // 10.<tunnelNet>.0.1
    [[nodiscard]] QString clientTunnel() const; // 10.<tunnelNet>.0.2
    [[nodiscard]] QString tunnelNet() const;    // 10.<tunnelNet>.0.0/24, unreachable from the host
    [[nodiscard]] QString namespaceName() const { return m_ns; }

    // A client configuration for this server (the server's own key unless another is given).
    [[nodiscard]] QString clientConfig(const QString &peerKey = {}) const;
    // The arguments of `ip` that run `command` inside the lab's namespace.
    [[nodiscard]] QStringList inNamespace(const QStringList &command) const;

    // Seconds since the epoch of the server's latest handshake with the client (0: none).
    [[nodiscard]] qint64 latestHandshake() const;
    // Bytes the server received from the client and sent to it, as wg counts them.
    struct Transfer
    {
        qint64 received = 0;
        qint64 sent = 0;
    };
    [[nodiscard]] Transfer transfer() const;

    static QString genKey();
    static QString pubKey(const QString &privateKey);

    QString serverKey;
    QString clientKey;

private:
    static int run(const QStringList &command);
    [[nodiscard]] QString wgShow(const QString &what) const;
    void teardown();
    void removeStaleLabs() const;

    Site m_site;
    QString m_ns;
    QString m_veth;
    QTemporaryDir m_dir;
    QProcess m_wireguard;
    QProcess m_server;
    QString m_error;
};

} // namespace test_support
