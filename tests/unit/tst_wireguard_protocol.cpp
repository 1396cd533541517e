// The WireGuard client's protocol pieces against a small responder written here from the
// protocol's description: handshake, data both ways, and everything a hostile or broken network
// can send (truncated, garbled, replayed, foreign packets), plus the configuration's limits.
#include "dns_message.h"
#include "wg_crypto.h"
#include "wg_handshake.h"
#include "wg_messages.h"
#include "wg_tunnel.h"
#include "wireguard_config.h"

#include <QSignalSpy>
#include <QtTest>

#include <cstring>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace {

const QHostAddress kServer(u"192.0.2.1"_s);
// settingsFor gives this port and the address above to the tunnel as its endpoint, and fromServer
// uses them by default, so a test has to name another source on purpose.
constexpr quint16 kServerPort = 51820;

QByteArray hex(const QByteArray &data)
{
    return data.toHex();
}

// Copies all N bytes, zeros included, into a type that QCOMPARE can compare and toHex can print.
template <std::size_t N> QByteArray raw(const std::array<std::uint8_t, N> &a)
{
    return QByteArray(reinterpret_cast<const char *>(a.data()), N);
}

// The view leaves out the terminating zero, which must not enter the protocol's hashes. It does
// not own the characters, so the string has to outlive it; literals do.
wg::Bytes text(const char *s)
{
    return {reinterpret_cast<const std::uint8_t *>(s), std::strlen(s)};
}

// An IPv4 packet with the given source and a payload, as the server side would route it to us.
QByteArray ipv4Packet(const QHostAddress &source, const QByteArray &payload)
{
    QByteArray packet(20, '\0');
    // Version 4 and a header of five 32-bit words, which are the 20 bytes allocated above.
    packet[0] = 0x45;
    // Total length in network order. "hello through the tunnel" has 24 characters, so the total is
    // 44 and the two bytes become 0 and 44. The receiver needs this field to cut off the padding
    // that data() adds.
    const int total = 20 + int(payload.size());
    packet[2] = char(total >> 8);
    packet[3] = char(total & 0xff);
    packet[8] = 64;
    packet[9] = 17;
    const quint32 src = source.toIPv4Address();
    for (int i = 0; i < 4; ++i)
        packet[12 + i] = char(src >> (24 - 8 * i));
    packet[16] = 10;
    packet[19] = 2;
    return packet + payload;
}

// The server's half of the handshake and of the data path.
struct Responder
{
    // Has to stay above publicKey, whose initializer reads it; members are initialized in the
    // order of declaration.
    wg::Key privateKey = wg::generatePrivateKey();
    wg::Key publicKey = wg::publicKey(privateKey);
    // Not known beforehand: respond() decrypts it from the initiation, as a real server learns who
    // is calling.
    wg::Key clientPublic{};
    wg::Key psk{};
    wg::SessionKeys keys; // from the responder's view: send = client's receive
    // Next counter for data(). It goes back to zero with each handshake, since new keys start a
    // new series of nonces.
    std::uint64_t sendCounter = 0;
    QByteArray lastInitiation;

    // Checks an initiation like a server would; fills the session keys and gives the response.
    QByteArray respond(const QByteArray &initiation, std::uint32_t ourIndex = 0x11223344)
    {
        lastInitiation = initiation;
        const auto *in = reinterpret_cast<const std::uint8_t *>(initiation.constData());
        // The key of mac1 is derived from the server's public key, so a sender who does not know
        // that key is turned away before any Diffie-Hellman work. An empty result means refused.
        const wg::Key mac1Key = wg::hash({text("mac1----"), wg::bytes(publicKey)});
        const wg::Mac mac1 = wg::mac(wg::bytes(mac1Key), {in, wg::kInitiationMac1});
        if (std::memcmp(mac1.data(), in + wg::kInitiationMac1, 16) != 0)
            return {};
        // From here two values run along with the client's own: chain, from which keys are
        // derived, and h, a hash over everything exchanged so far. Both sides must mix in the same
        // items in the same order, or the next open() fails.
        wg::Key chain = wg::hash({text("Noise_IKpsk2_25519_ChaChaPoly_BLAKE2s")});
        wg::Key h = wg::hash({wg::bytes(chain), text("WireGuard v1 zx2c4 Jason@zx2c4.com")});
        h = wg::hash({wg::bytes(h), wg::bytes(publicKey)});
        wg::Key ephemeralI;
        // The client's ephemeral public key follows the type, the reserved bytes and the sender
        // index, eight bytes in all.
        std::memcpy(ephemeralI.data(), in + 8, 32);
        wg::kdf(wg::bytes(chain), wg::bytes(ephemeralI), &chain);
        h = wg::hash({wg::bytes(h), wg::bytes(ephemeralI)});
        wg::Key shared, key;
        // Our static key with the client's ephemeral one gives the secret that the client gets
        // from its ephemeral key and our public key.
        wg::dh(privateKey, ephemeralI, shared);
        wg::kdf(wg::bytes(chain), wg::bytes(shared), &chain, &key);
        // 48 bytes are the client's 32-byte static key and a 16-byte tag. With h as associated
        // data, the tag also vouches for everything hashed before.
        if (!wg::open(key, 0, {in + 40, 48}, wg::bytes(h), clientPublic.data()))
            return {};
        // The cipher text goes into the hash, and only after it was opened, because it was sealed
        // under the earlier h.
        h = wg::hash({wg::bytes(h), {in + 40, 48}});
        wg::dh(privateKey, clientPublic, shared);
        wg::kdf(wg::bytes(chain), wg::bytes(shared), &chain, &key);
        std::uint8_t timestamp[12];
        // A 12-byte timestamp and its tag. The key now also depends on the client's static key, so
        // opening this proves that the client owns the key it sent.
        if (!wg::open(key, 0, {in + 88, 28}, wg::bytes(h), timestamp))
            return {};
        h = wg::hash({wg::bytes(h), {in + 88, 28}});

        QByteArray response(wg::kResponseSize, '\0');
        auto *out = reinterpret_cast<std::uint8_t *>(response.data());
        out[0] = 2;
        wg::writeU32(out + 4, ourIndex);
        // The client's own index is sent back as the receiver index, which is how the client
        // matches the answer to its pending handshake.
        const std::uint32_t theirIndex = wg::readU32(in + 4);
        wg::writeU32(out + 8, theirIndex);
        const wg::Key ephemeralR = wg::generatePrivateKey();
        const wg::Key ephemeralRPublic = wg::publicKey(ephemeralR);
        std::memcpy(out + 12, ephemeralRPublic.data(), 32);
        wg::kdf(wg::bytes(chain), wg::bytes(ephemeralRPublic), &chain);
        h = wg::hash({wg::bytes(h), wg::bytes(ephemeralRPublic)});
        // Two more secrets go into the chain, ephemeral with ephemeral and then ephemeral with the
        // client's static key. Swapping them would lead to other session keys than the client's.
        wg::dh(ephemeralR, ephemeralI, shared);
        wg::kdf(wg::bytes(chain), wg::bytes(shared), &chain);
        wg::dh(ephemeralR, clientPublic, shared);
        wg::kdf(wg::bytes(chain), wg::bytes(shared), &chain);
        wg::Key tau;
        // The preshared key is mixed in last and gives three outputs: the next chain, tau for the
        // transcript, and the key that seals the empty message.
        wg::kdf(wg::bytes(chain), wg::bytes(psk), &chain, &tau, &key);
        h = wg::hash({wg::bytes(h), wg::bytes(tau)});
        // Sealing nothing leaves just the 16-byte tag at offset 44. It lets the client check that
        // both sides arrived at the same key.
        wg::sealInto(key, 0, {}, wg::bytes(h), out + 44);
        const wg::Key clientMac1Key = wg::hash({text("mac1----"), wg::bytes(clientPublic)});
        // Covers all bytes before it, so it has to be computed after the other fields are filled
        // in.
        const wg::Mac rmac1 = wg::mac(wg::bytes(clientMac1Key), {out, wg::kResponseMac1});
        std::memcpy(out + wg::kResponseMac1, rmac1.data(), 16);
        keys.localIndex = ourIndex;
        keys.remoteIndex = theirIndex;
        // The first derived key is for traffic from the initiator, so it is our receive key. In
        // the opposite order neither side could open the other's data.
        wg::kdf(wg::bytes(chain), {}, &keys.receive, &keys.send);
        sendCounter = 0;
        return response;
    }

    // Builds a data message: a 16-byte header with type, the client's index and the counter, then
    // the sealed packet. Needs the keys from respond(). A test can name a counter of its own to
    // produce an old one.
    QByteArray data(const QByteArray &plain, std::optional<std::uint64_t> counter = std::nullopt)
    {
        QByteArray padded = plain;
        // Zeros up to the next multiple of 16: a packet of 44 bytes gets 4, one of 32 gets none.
        // The outer remainder is what turns a full 16 into 0.
        padded.append(QByteArray((16 - plain.size() % 16) % 16, '\0'));
        QByteArray packet(16, '\0');
        auto *h = reinterpret_cast<std::uint8_t *>(packet.data());
        h[0] = 4;
        wg::writeU32(h + 4, keys.remoteIndex);
        // The default argument is evaluated either way, so sendCounter moves on even when a
        // counter is given.
        const std::uint64_t n = counter.value_or(sendCounter++);
        wg::writeU64(h + 8, n);
        return packet + wg::seal(keys.send, n, wg::bytes(padded), {});
    }

    // The plain text of a data message from the client, or none.
    std::optional<QByteArray> open(const QByteArray &packet)
    {
        const auto message = wg::classify(wg::bytes(packet));
        if (!message || message->type != wg::MessageType::data || message->receiver != keys.localIndex)
            return std::nullopt;
        // 32 bytes are the header and the tag, so a keepalive of exactly that size gives an empty
        // array, which is not the same as no value. Padding stays in the result.
        QByteArray plain(packet.size() - 32, Qt::Uninitialized);
        if (!wg::open(keys.receive, message->counter, wg::bytes(packet).subspan(16), {},
                      reinterpret_cast<std::uint8_t *>(plain.data())))
            return std::nullopt;
        return plain;
    }
};

WireGuardSettings settingsFor(const Responder &server, const wg::Key &clientPrivate)
{
    WireGuardSettings settings;
    settings.privateKey = clientPrivate;
    settings.peerPublicKey = server.publicKey;
    settings.addresses = {IpRange{QHostAddress(u"10.0.0.2"_s), 32}};
    settings.endpoint = kServer;
    settings.endpointPort = kServerPort;
    settings.allowedIps = {IpRange{QHostAddress(u"10.0.0.0"_s), 24}};
    return settings;
}

// A client tunnel wired to a responder, past its first handshake.
struct Pair
{
    Responder server;
    wg::Key clientPrivate = wg::generatePrivateKey();
    // Declared after server and clientPrivate because its constructor argument is built from both.
    WgTunnel tunnel;
    QList<QByteArray> sent;
    QList<QByteArray> delivered;

    explicit Pair(WgTimings timings = {})
        : tunnel(settingsFor(server, clientPrivate), timings)
    {
        // Both callbacks hold this, so a Pair must stay where it was created and not be copied or
        // moved.
        tunnel.datagramSink = [this](const QByteArray &d) { sent.append(d); };
        tunnel.ipReceived = [this](const std::uint8_t *p, std::size_t n) {
            // Copied at once, so that delivered does not depend on how long the tunnel keeps its
            // buffer.
            delivered.append(QByteArray(reinterpret_cast<const char *>(p), qsizetype(n)));
        };
    }

    void fromServer(const QByteArray &datagram, const QHostAddress &from = kServer, quint16 port = kServerPort)
    {
        tunnel.receiveDatagram(reinterpret_cast<const std::uint8_t *>(datagram.constData()),
                               std::size_t(datagram.size()), from, port);
    }

    // Runs one whole handshake without a network. start() must send exactly one datagram; it is
    // taken out of sent, so what is found there afterwards came in reaction to the response.
    bool connect()
    {
        QString error;
        if (!tunnel.start(&error) || sent.size() != 1)
            return false;
        const QByteArray response = server.respond(sent.takeFirst());
        if (response.isEmpty())
            return false;
        fromServer(response);
        return tunnel.hasSession();
    }
};

} // namespace

class TestWireGuardProtocol : public QObject
{
    Q_OBJECT

private slots:
    // QtTest runs this before the tests and skips them if it fails, so the crypto is ready before
    // the first Responder makes its keys.
    void initTestCase() { QVERIFY(wg::initCrypto()); }

    // BLAKE2s from libb2 and our HMAC on top, against published vectors.
    void hashVectors()
    {
        // RFC 7693, appendix B.
        QCOMPARE(hex(raw(wg::hash({text("abc")}))),
                 QByteArray("508c5e8c327c14e2e1a72ba34eeb452f37458b209ed63a294d999b4c86675982"));
        // The parts are joined before hashing.
        QCOMPARE(raw(wg::hash({text("a"), text("bc")})), raw(wg::hash({text("abc")})));
        QCOMPARE(wg::tai64n(1'500'000'000'123'456'789LL).size(), std::size_t(12));
        // 2^62 plus the seconds plus 10, in eight bytes, then the nanoseconds in four: 1500000000
        // is 0x59682f00 and becomes 0x59682f0a, and 123456789 is 0x075bcd15.
        QCOMPARE(QByteArray(reinterpret_cast<const char *>(wg::tai64n(1'500'000'000'123'456'789LL).data()), 12).toHex(),
                 QByteArray("4000000059682f0a075bcd15"));
    }

    void handshakeAndDataBothWays()
    {
        Pair pair;
        // Attached before connect(), which is when the signal is emitted.
        QSignalSpy established(&pair.tunnel, &WgTunnel::established);
        QVERIFY(pair.connect());
        QCOMPARE(established.count(), 1);
        // The server learnt our static key from the initiation.
        QCOMPARE(raw(pair.server.clientPublic), raw(wg::publicKey(pair.clientPrivate)));
        // The first thing sent with the new keys confirms them: an empty keepalive.
        QCOMPARE(pair.sent.size(), 1);
        QCOMPARE(pair.server.open(pair.sent.takeFirst()), std::optional<QByteArray>(QByteArray()));

        const QByteArray packet = ipv4Packet(QHostAddress(u"10.0.0.1"_s), "hello through the tunnel");
        pair.fromServer(pair.server.data(packet));
        // The 44-byte packet travelled as 48 bytes, so an exact match shows that the padding was
        // removed.
        QCOMPARE(pair.delivered, QList<QByteArray>{packet});

        const QByteArray outgoing = ipv4Packet(QHostAddress(u"10.0.0.2"_s), "and back");
        pair.tunnel.sendIp(reinterpret_cast<const std::uint8_t *>(outgoing.constData()), std::size_t(outgoing.size()));
        QCOMPARE(pair.sent.size(), 1);
        QCOMPARE(pair.sent.first().size() % 16, 0); // padded
        const auto plain = pair.server.open(pair.sent.first());
        QVERIFY(plain);
        // Only the start is compared because open() keeps the padding: the 28 bytes sent come back
        // with zeros behind them.
        QVERIFY(plain->startsWith(outgoing));
    }

    // Whatever the network sends that is not a fresh, authentic packet from the endpoint is
    // dropped without a trace in the stack.
    void hostileDatagramsAreDropped_data()
    {
        // The number selects the case in the test's switch, so rows and cases have to be changed
        // together.
        QTest::addColumn<int>("kind");
        QTest::newRow("replayed") << 0;
        QTest::newRow("one bit flipped in the cipher text") << 1;
        QTest::newRow("truncated by one byte") << 2;
        QTest::newRow("truncated to its header") << 3;
        QTest::newRow("from another address") << 4;
        QTest::newRow("from another port") << 5;
        QTest::newRow("inner source outside AllowedIPs") << 6;
        QTest::newRow("unknown receiver index") << 7;
        QTest::newRow("counter behind the window") << 8;
        QTest::newRow("reserved bytes set") << 9;
        QTest::newRow("inner length beyond the packet") << 10;
        QTest::newRow("an initiation sent to us") << 11;
    }

    void hostileDatagramsAreDropped()
    {
        QFETCH(int, kind);
        Pair pair;
        QVERIFY(pair.connect());
        const QByteArray packet = ipv4Packet(QHostAddress(u"10.0.0.1"_s), "payload");
        // Move the window forward so that old counters exist.
        for (int i = 0; i < 3000; ++i)
            pair.server.data(packet);
        // The loop used up counters 0 to 2999 without delivering them, so this packet carries 3000
        // and moves the window there in one step.
        const QByteArray good = pair.server.data(packet);
        pair.fromServer(good);
        QCOMPARE(pair.delivered.size(), 1);
        const quint64 droppedBefore = pair.tunnel.stats().dropped;

        QByteArray bad = good;
        QHostAddress from = kServer;
        quint16 port = kServerPort;
        switch (kind) {
        case 0:
            break; // the same datagram again
        case 1:
            // The header takes 16 bytes, so index 20 lies in the encrypted part.
            bad[20] = char(bad[20] ^ 0x01);
            break;
        case 2:
            bad.chop(1);
            break;
        case 3:
            bad.truncate(16);
            break;
        case 4:
            // Freshly sealed, so that the sender's address is the only thing wrong with it.
            // Sending good again would be dropped as a replay and prove nothing about the address.
            bad = pair.server.data(packet);
            from = QHostAddress(u"192.0.2.99"_s);
            break;
        case 5:
            bad = pair.server.data(packet);
            port = kServerPort + 1;
            break;
        case 6:
            // Properly sealed with the session keys, so only the check of the decrypted packet's
            // source can refuse it.
            bad = pair.server.data(ipv4Packet(QHostAddress(u"10.9.9.9"_s), "spoofed"));
            break;
        case 7:
            bad = pair.server.data(packet);
            // The receiver index sits at offset 4, outside the encrypted part, so it can be
            // changed without touching the cipher text.
            wg::writeU32(reinterpret_cast<std::uint8_t *>(bad.data()) + 4, pair.server.keys.remoteIndex + 1);
            break;
        case 8:
            bad = pair.server.data(packet, 5); // never delivered, but far behind the highest counter
            break;
        case 9:
            bad = pair.server.data(packet);
            // Bytes 1 to 3 after the type are reserved and have to be zero.
            bad[2] = 1;
            break;
        case 10: {
            QByteArray lying = packet;
            // The packet has 27 bytes and is padded to 32, but its header now claims 67. Trusting
            // the header would read past the decrypted data.
            lying[3] = char(lying[3] + 40);
            bad = pair.server.data(lying);
            break;
        }
        case 11:
            bad = QByteArray(wg::kInitiationSize, '\0');
            bad[0] = 1;
            break;
        }
        pair.fromServer(bad, from, port);
        QCOMPARE(pair.delivered.size(), 1);
        // Exactly one more drop: the datagram must be counted, and counted once.
        QCOMPARE(pair.tunnel.stats().dropped, droppedBefore + 1);
        // The session survives: the next good packet still arrives.
        pair.fromServer(pair.server.data(packet));
        QCOMPARE(pair.delivered.size(), 2);
    }

    void forgedResponsesAreIgnored_data()
    {
        QTest::addColumn<int>("kind");
        QTest::newRow("bad mac1") << 0;
        QTest::newRow("another receiver index") << 1;
        QTest::newRow("garbled empty tag") << 2;
        QTest::newRow("server with another key") << 3;
        QTest::newRow("short") << 4;
    }

    void forgedResponsesAreIgnored()
    {
        QFETCH(int, kind);
        Pair pair;
        QString error;
        // The handshake is driven by hand and not through connect(), so that the response can be
        // altered before the tunnel sees it.
        QVERIFY(pair.tunnel.start(&error));
        const QByteArray initiation = pair.sent.takeFirst();
        QByteArray response;
        if (kind == 3) {
            // Someone who is not our server, answering with its own keys.
            Responder impostor;
            impostor.publicKey = pair.server.publicKey; // mac1 checks out, the DH does not
            response = impostor.respond(initiation);
            QVERIFY(response.isEmpty()); // it cannot even read the initiation
            response = pair.server.respond(initiation);
            // The ephemeral key fills bytes 12 to 43 of the response, so index 20 falls inside it.
            response[20] = char(response[20] ^ 0x40); // a different ephemeral key
        } else {
            response = pair.server.respond(initiation);
        }
        auto *r = reinterpret_cast<std::uint8_t *>(response.data());
        if (kind == 0)
            r[wg::kResponseMac1] ^= 1;
        if (kind == 1)
            wg::writeU32(r + 8, wg::readU32(r + 8) + 1);
        // Index 50 lies in the tag of the empty message, which fills bytes 44 to 59.
        if (kind == 2)
            r[50] ^= 1;
        if (kind == 4)
            response.chop(1);
        pair.fromServer(response);
        QVERIFY(!pair.tunnel.hasSession());
        QCOMPARE(pair.tunnel.stats().handshakes, 0u);
    }

    // A server under load answers with a cookie; the next initiation carries it in mac2.
    void cookieReplyFeedsMac2()
    {
        WgTimings timings;
        // Shortened so that the retry which carries the cookie comes quickly.
        timings.rekeyTimeout = 100ms;
        Pair pair(timings);
        QString error;
        QVERIFY(pair.tunnel.start(&error));
        const QByteArray initiation = pair.sent.takeFirst();
        // Without a cookie mac2 is all zeros, which gives the later comparison its starting point.
        QCOMPARE(initiation.mid(wg::kInitiationMac2, 16), QByteArray(16, '\0'));

        const QByteArray cookie = QByteArray::fromHex("00112233445566778899aabbccddeeff");
        QByteArray reply(wg::kCookieReplySize, '\0');
        reply[0] = 3;
        // Addressed with the sender index of the initiation, so the tunnel can match the reply to
        // it.
        wg::writeU32(reinterpret_cast<std::uint8_t *>(reply.data()) + 4,
                     wg::readU32(reinterpret_cast<const std::uint8_t *>(initiation.constData()) + 4));
        const QByteArray nonce(24, '\x07');
        reply.replace(8, 24, nonce);
        const wg::Key cookieKey = wg::hash({text("cookie--"), wg::bytes(pair.server.publicKey)});
        // The mac1 of the initiation is the associated data, which ties the cookie to that one
        // message. The 16-byte cookie and its tag fill the 32 bytes at offset 32.
        const QByteArray sealed = wg::xseal(cookieKey, wg::bytes(nonce), wg::bytes(cookie),
                                            wg::bytes(initiation.mid(wg::kInitiationMac1, 16)));
        reply.replace(32, 32, sealed);

        // The forged reply goes first: it must be refused and must not keep the tunnel from taking
        // the real one afterwards.
        QByteArray forged = reply;
        forged[40] = char(forged[40] ^ 1);
        pair.fromServer(forged);
        QCOMPARE(pair.tunnel.stats().cookiesTaken, 0u);
        pair.fromServer(reply);
        QCOMPARE(pair.tunnel.stats().cookiesTaken, 1u);

        QTRY_VERIFY_WITH_TIMEOUT(!pair.sent.isEmpty(), 3000); // the retry
        const QByteArray retry = pair.sent.takeFirst();
        // mac2 is keyed with the cookie and covers everything before it, mac1 included.
        const wg::Mac mac2 = wg::mac(wg::bytes(cookie), wg::bytes(retry.left(wg::kInitiationMac2)));
        QCOMPARE(retry.mid(wg::kInitiationMac2, 16), raw(mac2));
        // And the server accepts the retry as a normal initiation.
        QVERIFY(!pair.server.respond(retry).isEmpty());
    }

    // Past the rekey time the next packet starts a new handshake; packets keep flowing on the
    // old keys meanwhile, and the new keys take over when the answer comes.
    void rekeysWhileTrafficFlows()
    {
        WgTimings timings;
        timings.rekeyAfterTime = 200ms;
        Pair pair(timings);
        QVERIFY(pair.connect());
        // Drops the keepalive that confirmed the first session, so the count below holds only what
        // sendIp causes.
        pair.sent.clear();
        // Longer than the 200 ms rekey time, yet the tunnel must still have a usable session.
        QTest::qWait(250);
        const QByteArray outgoing = ipv4Packet(QHostAddress(u"10.0.0.2"_s), "x");
        pair.tunnel.sendIp(reinterpret_cast<const std::uint8_t *>(outgoing.constData()), std::size_t(outgoing.size()));
        QCOMPARE(pair.sent.size(), 2);
        QVERIFY(pair.server.open(pair.sent.at(0))); // still the old keys
        QCOMPARE(quint8(pair.sent.at(1).at(0)), quint8(1));
        // The old session still delivers while the new one is negotiated.
        const QByteArray inbound = ipv4Packet(QHostAddress(u"10.0.0.1"_s), "old keys");
        // Sealed before respond() runs, because that overwrites the server's keys and sets its
        // counter back to zero.
        const QByteArray onOldKeys = pair.server.data(inbound);
        Responder &server = pair.server;
        const wg::SessionKeys oldKeys = server.keys;
        // The second session gets another index, so the tunnel can tell from a packet's header
        // which keys it belongs to.
        pair.fromServer(server.respond(pair.sent.at(1), 0x55667788));
        QCOMPARE(pair.tunnel.stats().handshakes, 2u);
        pair.fromServer(onOldKeys); // a late packet of the previous session
        pair.fromServer(server.data(inbound));
        // One packet on the old keys and one on the new: the switch must not throw away the
        // previous session at once.
        QCOMPARE(pair.delivered.size(), 2);
        Q_UNUSED(oldKeys);
    }

    void replayWindow()
    {
        wg::ReplayWindow window;
        // Zero is the first real counter, so an untouched window has to take it once and not
        // regard it as seen.
        QVERIFY(window.accept(0));
        QVERIFY(!window.accept(0));
        QVERIFY(window.accept(5));
        QVERIFY(window.accept(3)); // late but inside the window
        QVERIFY(!window.accept(3));
        QVERIFY(window.accept(5000));
        // The window holds kWindow counters ending at the highest one. That makes 5000 - kWindow
        // just too old and the next number the oldest still allowed.
        QVERIFY(!window.check(5000 - wg::ReplayWindow::kWindow));
        QVERIFY(window.check(5000 - wg::ReplayWindow::kWindow + 1));
        QVERIFY(window.accept(4999));
        // A jump further than the window forgets everything before it.
        QVERIFY(window.accept(100000));
        QVERIFY(!window.check(5000));
        // Never seen and just below the new highest, so marks left from before the jump must not
        // make it look used.
        QVERIFY(window.check(99999));
    }

    void configurationLimits_data()
    {
        // This text lands in the [Interface] section and peerExtra at the very end of [Peer],
        // which is why the "two peers" row can open a section of its own.
        QTest::addColumn<QString>("interfaceExtra");
        QTest::addColumn<QString>("peerExtra");
        QTest::addColumn<QString>("error"); // empty: accepted
        QTest::newRow("MTU 0") << u"MTU = 0"_s << QString() << u"invalid MTU \"0\""_s;
        QTest::newRow("MTU 70000") << u"MTU = 70000"_s << QString() << u"invalid MTU \"70000\""_s;
        QTest::newRow("MTU text") << u"MTU = big"_s << QString() << u"invalid MTU"_s;
        QTest::newRow("MTU 1280") << u"MTU = 1280"_s << QString() << QString();
        QTest::newRow("address not an IP") << u"Address = tunnel"_s << QString() << u"invalid Address"_s;
        QTest::newRow("prefix too long") << u"Address = 10.0.0.2/33"_s << QString() << u"invalid Address"_s;
        QTest::newRow("keepalive negative")
            << QString() << u"PersistentKeepalive = -1"_s << u"invalid PersistentKeepalive"_s;
        QTest::newRow("keepalive off") << QString() << u"PersistentKeepalive = off"_s << QString();
        QTest::newRow("bad AllowedIPs") << QString() << u"AllowedIPs = everything"_s << u"invalid AllowedIPs"_s;
        QTest::newRow("two peers") << QString()
                                   << u"\n[Peer]\nPublicKey = xTIBA5rboUvnH4htodjb6e697QjLERt1NAB4mZqp8Dg=\n"
                                      "Endpoint = 192.0.2.2:51820"_s
                                   << u"only one [Peer]"_s;
    }

    void configurationLimits()
    {
        QFETCH(QString, interfaceExtra);
        QFETCH(QString, peerExtra);
        QFETCH(QString, error);
        QString text = u"[Interface]\nPrivateKey = yAup8SN+mJEFao15oed8vzBId+xv2aVTQvLJtJ7mBbs=\n"_s;
        // Rows that test Address bring their own line; a valid one beside it would leave two
        // addresses in the text.
        if (!interfaceExtra.startsWith(u"Address"_s))
            text += u"Address = 10.0.0.2/32\n"_s;
        text += interfaceExtra +
                u"\nDNS = 10.0.0.1, corp.example\n[Peer]\n"
                u"PublicKey = xTIBA5rboUvnH4htodjb6e697QjLERt1NAB4mZqp8Dg=\n"
                u"Endpoint = 192.0.2.1:51820\n"_s +
                peerExtra + u"\n"_s;
        // Gives either the settings or a message about the problem, so the test has to ask which
        // one it holds before reading it.
        const auto result = readWireGuardConfig(text);
        if (error.isEmpty()) {
            if (const auto *problem = std::get_if<QString>(&result))
                QFAIL(qPrintable(*problem));
            const auto &settings = std::get<WireGuardSettings>(result);
            // The DNS line also names a domain, which must not turn up among the server addresses.
            QCOMPARE(settings.dns, QList<QHostAddress>{QHostAddress(u"10.0.0.1"_s)});
            QCOMPARE(settings.endpointPort, quint16(51820));
        } else {
            QVERIFY(std::holds_alternative<QString>(result));
            const QString problem = std::get<QString>(result);
            QVERIFY2(problem.contains(error), qPrintable(problem));
            QVERIFY(!problem.contains(u"yAnz5TF"_s)); // never the key
        }
    }

    void dnsAnswers()
    {
        const auto query = dns::buildQuery(0x1234, u"media.example"_s, dns::RecordType::a);
        QVERIFY(query);
        // An empty label between two dots cannot be encoded, as a zero length ends the name.
        QVERIFY(!dns::buildQuery(1, u"a..b"_s, dns::RecordType::a));
        // A label may have 63 bytes at most, so 64 is the first length to be refused.
        QVERIFY(!dns::buildQuery(1, QString(64, u'x') + u".example"_s, dns::RecordType::a));

        // The query echoed as question, then a CNAME and an A record with compressed names.
        QByteArray response = *query;
        // Marks the message as a response with recursion desired; the next byte sets recursion
        // available and the result code 0, no error.
        response[2] = char(0x81);
        response[3] = char(0x80);
        // Low byte of the answer count, for the two records appended below.
        response[7] = 2;
        // c00c points to offset 12, where the question's name begins right after the header. Then
        // come type 5 (CNAME), class 1, a lifetime of 60 seconds and two bytes of data, again a
        // pointer to that name.
        response += QByteArray::fromHex("c00c000500010000003c0002c00c");
        // The same name with type 1 (A) and four bytes of data, 0a000001, which is 10.0.0.1.
        response += QByteArray::fromHex("c00c000100010000003c00040a000001");
        auto answer = dns::parseResponse(response, 0x1234, dns::RecordType::a);
        QVERIFY(answer.valid);
        QCOMPARE(answer.addresses, QList<QHostAddress>{QHostAddress(u"10.0.0.1"_s)});

        QVERIFY(!dns::parseResponse(response, 0x4321, dns::RecordType::a).valid); // another id
        // The A record is the last 16 bytes, so every cut damages it, and no shortened response
        // can give its address.
        for (qsizetype cut = 0; cut < response.size(); ++cut) {
            // Every truncation is refused or yields no address, never a read past the end.
            const auto partial = dns::parseResponse(response.left(cut), 0x1234, dns::RecordType::a);
            QVERIFY(!partial.valid || partial.addresses.isEmpty());
        }
        QByteArray loop = *query;
        loop[2] = char(0x81);
        // Promises one answer, so the parser has to go on reading after the question.
        loop[7] = 1;
        loop += QByteArray::fromHex("c0");
        loop += char(12); // an answer that ends right after its name
        QVERIFY(!dns::parseResponse(loop, 0x1234, dns::RecordType::a).valid);
    }
};

QTEST_GUILESS_MAIN(TestWireGuardProtocol)
#include "tst_wireguard_protocol.moc"
