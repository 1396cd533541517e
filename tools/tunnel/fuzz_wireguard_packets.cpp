// libFuzzer target for what the tunnel reads from the network: UDP datagrams (classified,
// then offered to a tunnel as if from its endpoint) and DNS answers.
#include "dns_message.h"
#include "wg_crypto.h"
#include "wg_messages.h"
#include "wg_tunnel.h"

#include <QCoreApplication>

#include <cstddef>
#include <cstdint>

namespace {

// Built on the first call and shared by the inputs that follow, so tunnel state carries over from
// one to the next. The application object is created before the tunnel.
WgTunnel &tunnel()
{
    static int argc = 1;
    static char name[] = "fuzz";
    static char *argv[] = {name, nullptr};
    static QCoreApplication app(argc, argv);
    static WgTunnel *instance = [] {
        wg::initCrypto();
        WireGuardSettings settings;
        settings.privateKey = wg::generatePrivateKey();
        settings.peerPublicKey = wg::publicKey(wg::generatePrivateKey());
        settings.endpoint = QHostAddress(QHostAddress::LocalHost);
        settings.endpointPort = 9;
        settings.allowedIps = {IpRange{QHostAddress(QHostAddress::AnyIPv4), 0}};
        auto *t = new WgTunnel(settings, {});
        // The sink discards whatever the tunnel sends.
        t->datagramSink = [](const QByteArray &) {};
        QString error;
        t->start(&error);
        return t;
    }();
    return *instance;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    wg::classify({data, size});
    tunnel().receiveDatagram(data, size, QHostAddress(QHostAddress::LocalHost), 9);
    const QByteArray packet(reinterpret_cast<const char *>(data), static_cast<qsizetype>(size));
    // The id comes from the packet's own first two bytes, so the id check in parseResponse()
    // passes and the record walk can be reached: bytes 12 34 in hex give 0x1234. With fewer than
    // two bytes the id is 0 and data is not read. Two calls cover both address types.
    dns::parseResponse(packet, size >= 2 ? static_cast<quint16>(data[0] << 8 | data[1]) : 0, dns::RecordType::a);
    dns::parseResponse(packet, size >= 2 ? static_cast<quint16>(data[0] << 8 | data[1]) : 0, dns::RecordType::aaaa);
    return 0;
}
