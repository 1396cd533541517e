/*
 * Builds a throwaway WireGuard server in its own network namespace and takes it down again. The
 * constructor works in stages that depend on each other: clear leftovers, make keys, join host and
 * namespace, start wireguard-go, configure it with wg, start the Python server. The first stage
 * that fails leaves its message in m_error and ends the constructor without throwing, so callers
 * check error() and the destructor still cleans up. Later readings start a new wg process for each
 * question, and those calls block until it answers or times out.
 */
#include "support/wireguard_lab.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcessEnvironment>
#include <QStandardPaths>
#include <QThread>

#include <unistd.h>

namespace test_support {

namespace {

using namespace Qt::StringLiterals;

// Used for the server's private key and for the Python script. A file that cannot be opened ends
// the whole test run through qFatal, since no lab can be built without it.
void writePrivate(const QString &path, const QByteArray &content)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        qFatal("cannot write a lab file");
    // Narrowed to the owner before the content goes in, so the key is not written under the
    // default permissions.
    file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    file.write(content);
}

// HTTP on :8080 and DNS on :53 for the one name media.zenvio.test, both on the tunnel address
// given as argument.
constexpr QByteArrayView kServerScript = R"PY(
import socket, sys, threading, time
from http.server import BaseHTTPRequestHandler, ThreadingHTTPServer
from urllib.parse import urlparse, parse_qs
ADDR = sys.argv[1]
PATTERN = bytes(i % 251 for i in range(251 * 263))  # any 64 KiB step from any phase
class Handler(BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"
    def log_message(self, *args):
        pass
    def do_GET(self):
        url = urlparse(self.path)
        q = parse_qs(url.query)
        if url.path == "/hello":
            body = ("hello " + self.client_address[0]).encode()
            self.send_response(200)
            self.send_header("Content-Length", str(len(body)))
            self.end_headers()
            self.wfile.write(body)
            return
        n = int(q.get("n", ["0"])[0])
        pause = int(q.get("ms", ["0"])[0]) / 1000.0
        self.send_response(200)
        self.send_header("Content-Length", str(n))
        self.end_headers()
        sent = 0
        while sent < n:
            step = min(65536, n - sent)
            start = sent % 251
            self.wfile.write(PATTERN[start:start + step])
            sent += step
            if pause:
                time.sleep(pause)
def dns():
    s = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
    s.bind((ADDR, 53))
    while True:
        q, peer = s.recvfrom(512)
        i, labels = 12, []
        while q[i]:
            labels.append(q[i + 1:i + 1 + q[i]].decode())
            i += 1 + q[i]
        qtype = q[i + 1:i + 3]
        question = q[12:i + 5]
        known = ".".join(labels).lower() == "media.zenvio.test"
        answer = b""
        if known and qtype == b"\x00\x01":
            answer = b"\xc0\x0c\x00\x01\x00\x01\x00\x00\x00\x3c\x00\x04" + socket.inet_aton(ADDR)
        flags = b"\x81\x80" if known else b"\x81\x83"
        s.sendto(q[:2] + flags + b"\x00\x01" + (b"\x00\x01" if answer else b"\x00\x00") + b"\x00\x00\x00\x00" + question + answer, peer)
threading.Thread(target=dns, daemon=True).start()
server = ThreadingHTTPServer((ADDR, 8080), Handler)
print("ready", flush=True)
server.serve_forever()
)PY";

} // namespace

// Returns the first obstacle as a text a test can give as its reason to skip, or an empty string
// when the lab can run. The tools are looked up before ip is called, so a missing program gets a
// message of its own.
QString WireGuardLab::missing()
{
    if (::geteuid() != 0)
        return u"needs root for network namespaces"_s;
    if (!QFile::exists(u"/dev/net/tun"_s))
        return u"/dev/net/tun is not available"_s;
    for (const char *tool : {"ip", "wireguard-go", "wg", "python3"}) {
        if (QStandardPaths::findExecutable(QString::fromLatin1(tool)).isEmpty())
            return u"%1 is not installed"_s.arg(QString::fromLatin1(tool));
    }
    if (run({u"ip"_s, u"netns"_s, u"list"_s}) != 0)
        return u"ip netns is not available"_s;
    return {};
}

// m_site is declared before m_ns and m_veth, so both may use its prefix here. The process number
// is cut to five digits for the veth because Linux limits interface names to 15 characters:
// process 4123456 gives "zwt23456", and "zwt23456h" with the ending for the host's side.
WireGuardLab::WireGuardLab(Site site)
    : m_site(std::move(site))
    , m_ns(u"%1ns%2"_s.arg(m_site.prefix).arg(QCoreApplication::applicationPid()))
    , m_veth(u"%1%2"_s.arg(m_site.prefix).arg(QCoreApplication::applicationPid() % 100000))
{
    // Has to come before this lab creates anything, because it matches by prefix and would remove
    // the new lab's pieces as well.
    removeStaleLabs();
    serverKey = genKey();
    clientKey = genKey();
    const QString keyFile = m_dir.filePath(u"server.key"_s);
    writePrivate(keyFile, serverKey.toLatin1());
    const QString host = m_veth + u"h"_s;
    const QString peer = m_veth + u"n"_s;
    // Order matters: the peer end moves into the namespace before it gets its address, since an
    // interface loses its addresses when it changes namespace. The route uses "replace" rather
    // than "add" because removeStaleLabs() leaves the unreachable route of a killed run in place,
    // and "add" would fail on it.
    const QList<QStringList> steps = {
        {u"ip"_s, u"netns"_s, u"add"_s, m_ns},
        {u"ip"_s, u"link"_s, u"add"_s, host, u"type"_s, u"veth"_s, u"peer"_s, u"name"_s, peer},
        {u"ip"_s, u"link"_s, u"set"_s, peer, u"netns"_s, m_ns},
        {u"ip"_s, u"addr"_s, u"add"_s, hostSide() + u"/30"_s, u"dev"_s, host},
        {u"ip"_s, u"link"_s, u"set"_s, host, u"up"_s},
        {u"ip"_s, u"-n"_s, m_ns, u"addr"_s, u"add"_s, serverSide() + u"/30"_s, u"dev"_s, peer},
        {u"ip"_s, u"-n"_s, m_ns, u"link"_s, u"set"_s, peer, u"up"_s},
        {u"ip"_s, u"-n"_s, m_ns, u"link"_s, u"set"_s, u"lo"_s, u"up"_s},
        // The tunnel's addresses exist inside the namespace only: on the host they are refused at
        // once instead of taking the default route off the machine.
        {u"ip"_s, u"route"_s, u"replace"_s, u"unreachable"_s, tunnelNet()},
    };
    for (const QStringList &step : steps) {
        if (run(step) != 0) {
            m_error = u"could not run: "_s + step.join(u' ');
            return;
        }
    }
    auto env = QProcessEnvironment::systemEnvironment();
    env.insert(u"WG_I_PREFER_BUGGY_USERSPACE_TO_POLISHED_KMOD"_s, u"1"_s);
    m_wireguard.setProcessEnvironment(env);
    m_wireguard.setProcessChannelMode(QProcess::MergedChannels);
    // The -f keeps wireguard-go in the foreground, so m_wireguard stays its parent and the
    // destructor can stop it.
    m_wireguard.start(u"ip"_s, inNamespace({u"wireguard-go"_s, u"-f"_s, u"zwg0"_s}));
    if (!m_wireguard.waitForStarted(5000)) {
        m_error = u"wireguard-go did not start"_s;
        return;
    }
    // The interface appears once wireguard-go has opened the tun device.
    QElapsedTimer clock;
    clock.start();
    // Gives up after five seconds without an error of its own: if zwg0 is still absent, the first
    // wg step below fails and reports it.
    while (run({u"ip"_s, u"-n"_s, m_ns, u"link"_s, u"show"_s, u"zwg0"_s}) != 0 && clock.elapsed() < 5000)
        QThread::msleep(50);
    // The /32 in allowed-ips ties the client's key to one tunnel address: the server drops packets
    // from any other source and sends replies for that address to this peer. The /24 on zwg0 gives
    // the namespace the route that carries those replies into the tunnel.
    const QList<QStringList> wgSteps = {
        QStringList{u"ip"_s} +
            inNamespace({u"wg"_s, u"set"_s, u"zwg0"_s, u"private-key"_s, keyFile, u"listen-port"_s, u"51820"_s,
                         u"peer"_s, pubKey(clientKey), u"allowed-ips"_s, clientTunnel() + u"/32"_s}),
        {u"ip"_s, u"-n"_s, m_ns, u"addr"_s, u"add"_s, serverTunnel() + u"/24"_s, u"dev"_s, u"zwg0"_s},
        {u"ip"_s, u"-n"_s, m_ns, u"link"_s, u"set"_s, u"zwg0"_s, u"up"_s},
    };
    for (const QStringList &step : wgSteps) {
        if (run(step) != 0) {
            m_error = u"could not run: "_s + step.join(u' ');
            return;
        }
    }
    const QString script = m_dir.filePath(u"server.py"_s);
    writePrivate(script, kServerScript.toByteArray());
    m_server.setProcessChannelMode(QProcess::MergedChannels);
    m_server.start(u"ip"_s, inNamespace({u"python3"_s, script, serverTunnel()}));
    // The script prints "ready" once its HTTP socket is bound, so requests can follow at once. If
    // Python fails first, its traceback arrives on the merged channel, the line does not match,
    // and the rest of the output goes into the error.
    if (!m_server.waitForReadyRead(10000) || !m_server.readLine().startsWith("ready")) {
        m_error = u"the HTTP/DNS server in the namespace did not start: "_s + QString::fromUtf8(m_server.readAll());
        return;
    }
}

WireGuardLab::~WireGuardLab()
{
    // The processes go before the namespace, which the kernel keeps alive as long as a process
    // runs inside it, even after its name is deleted. "ip netns exec" replaces itself with the
    // command, so the kill reaches the server and not a wrapper.
    for (QProcess *process : {&m_server, &m_wireguard}) {
        if (process->state() != QProcess::NotRunning) {
            process->kill();
            process->waitForFinished(5000);
        }
    }
    teardown();
}

// The veth network is a /30, which has just two usable addresses: .1 here for the host and .2 in
// serverSide() for the namespace.
QString WireGuardLab::hostSide() const
{
    return u"10.%1.0.1"_s.arg(m_site.hostNet);
}

QString WireGuardLab::serverSide() const
{
    return u"10.%1.0.2"_s.arg(m_site.hostNet);
}

QString WireGuardLab::serverTunnel() const
{
    return u"10.%1.0.1"_s.arg(m_site.tunnelNet);
}

QString WireGuardLab::clientTunnel() const
{
    return u"10.%1.0.2"_s.arg(m_site.tunnelNet);
}

// Passing another peerKey gives a configuration that reaches the right endpoint but gets no
// handshake, because the server does not hold the matching private key. All six values are filled
// in by one arg() call, so text inside a value is not taken for a placeholder.
QString WireGuardLab::clientConfig(const QString &peerKey) const
{
    return u"[Interface]\nPrivateKey = %1\nAddress = %2/32\nDNS = %3\nMTU = 1420\n\n[Peer]\nPublicKey = %4\n"
           "Endpoint = %5:51820\nAllowedIPs = %6\n"_s.arg(clientKey, clientTunnel(), serverTunnel(),
                                                          peerKey.isEmpty() ? pubKey(serverKey) : peerKey, serverSide(),
                                                          tunnelNet());
}

QStringList WireGuardLab::inNamespace(const QStringList &command) const
{
    return QStringList{u"netns"_s, u"exec"_s, m_ns} + command;
}

// wg separates fields with tabs and ends lines with a newline; simplified() turns both into single
// spaces so callers can pick fields with section(). The server has one peer, so the result is one
// record.
QString WireGuardLab::wgShow(const QString &what) const
{
    QProcess wg;
    wg.start(u"ip"_s, inNamespace({u"wg"_s, u"show"_s, u"zwg0"_s, what}));
    wg.waitForFinished(5000);
    return QString::fromUtf8(wg.readAllStandardOutput()).simplified();
}

// A reading such as "<key> 1750000000" yields field 1. Missing or unreadable output converts to 0,
// the same value as no handshake yet.
qint64 WireGuardLab::latestHandshake() const
{
    return wgShow(u"latest-handshakes"_s).section(u' ', 1, 1).toLongLong();
}

WireGuardLab::Transfer WireGuardLab::transfer() const
{
    // "<peer key> <received> <sent>"
    const QString line = wgShow(u"transfer"_s);
    return {line.section(u' ', 1, 1).toLongLong(), line.section(u' ', 2, 2).toLongLong()};
}

QString WireGuardLab::genKey()
{
    QProcess wg;
    wg.start(u"wg"_s, {u"genkey"_s});
    wg.waitForFinished(5000);
    return QString::fromLatin1(wg.readAllStandardOutput()).trimmed();
}

QString WireGuardLab::pubKey(const QString &privateKey)
{
    QProcess wg;
    wg.start(u"wg"_s, {u"pubkey"_s});
    wg.write(privateKey.toLatin1() + '\n');
    // wg pubkey reads its input to the end, so without closing the channel it would wait until the
    // timeout.
    wg.closeWriteChannel();
    wg.waitForFinished(5000);
    return QString::fromLatin1(wg.readAllStandardOutput()).trimmed();
}

// Folds a failed start, a timeout and a crash into -1, so callers need only compare with 0. A
// command still running after ten seconds is killed when the local QProcess is destroyed.
int WireGuardLab::run(const QStringList &command)
{
    QProcess process;
    process.start(command.first(), command.mid(1));
    if (!process.waitForFinished(10000))
        return -1;
    return process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
}

// Exit codes are ignored on purpose: after a setup that stopped halfway, some of these pieces do
// not exist. The separate link deletion covers a veth pair that was created but not yet moved into
// the namespace, and the route lives in the host's table, so it needs its own command.
void WireGuardLab::teardown()
{
    // Deleting the namespace takes its end of the veth pair, and with it the host's end.
    run({u"ip"_s, u"netns"_s, u"del"_s, m_ns});
    run({u"ip"_s, u"link"_s, u"del"_s, m_veth + u"h"_s});
    run({u"ip"_s, u"route"_s, u"del"_s, u"unreachable"_s, tunnelNet()});
}

QString WireGuardLab::tunnelNet() const
{
    return u"10.%1.0.0/24"_s.arg(m_site.tunnelNet);
}

void WireGuardLab::removeStaleLabs() const
{
    // Only this site's names: the addresses are the site's, and another site may be running.
    QProcess list;
    list.start(u"ip"_s, {u"-o"_s, u"link"_s, u"show"_s});
    list.waitForFinished(5000);
    for (const QString &line : QString::fromUtf8(list.readAllStandardOutput()).split(u'\n')) {
        // A line such as "7: zwt23456h@if6: <BROADCAST..." gives " zwt23456h@if6" between the
        // colons, then "zwt23456h" once the blank and the part from "@" are gone.
        const QString name = line.section(u':', 1, 1).trimmed().section(u'@', 0, 0);
        if (name.startsWith(m_site.prefix) && name.endsWith(u'h'))
            run({u"ip"_s, u"link"_s, u"del"_s, name});
    }
    QProcess namespaces;
    namespaces.start(u"ip"_s, {u"netns"_s, u"list"_s});
    namespaces.waitForFinished(5000);
    for (const QString &line : QString::fromUtf8(namespaces.readAllStandardOutput()).split(u'\n')) {
        // ip may add an id after the name, as in "zwtns1234 (id: 0)"; only the part before the
        // blank is the name.
        const QString name = line.section(u' ', 0, 0);
        if (name.startsWith(m_site.prefix + u"ns"_s))
            run({u"ip"_s, u"netns"_s, u"del"_s, name});
    }
}

} // namespace test_support
