#include "screens/vpn/vpn_screen_state.h"

#include "services/vpn_service.h"
#include "utils/log.h"

#include <QFile>
#include <QHash>
#include <QRegularExpression>

#include <exception>

namespace {

const QString kNoServer = QStringLiteral("Sunucu adresi ve port gerekli");
const QString kBadWireGuard = QStringLiteral("Geçerli bir WireGuard yapılandırması girin");

QString urlDecoded(const QString &text)
{
    return QUrl::fromPercentEncoding(text.toUtf8());
}

// A whole number from 1 to 65535, else none.
std::optional<int> portNumber(const QString &text)
{
    static const QRegularExpression digits(QStringLiteral("^\\d{1,5}$"));
    const QString trimmed = text.trimmed();
    if (!digits.match(trimmed).hasMatch())
        return std::nullopt;
    const int port = trimmed.toInt();
    if (port < 1 || port > 65535)
        return std::nullopt;
    return port;
}

// The WireGuard lines whose values are secrets; the form shows a saved one as kKeyMask and
// puts the saved value back when the line comes back unchanged.
const QRegularExpression &secretKeyLine()
{
    static const QRegularExpression line(
        QStringLiteral(R"(^([ \t]*(PrivateKey|PresharedKey)[ \t]*=[ \t]*)(\S+)[ \t]*$)"),
        QRegularExpression::MultilineOption | QRegularExpression::CaseInsensitiveOption);
    return line;
}

const QString kKeyMask = QStringLiteral("••••••••");

// Whose key a line holds: the interface's, or the peer's of that public key. A masked key is
// given back only to the section it came from, wherever that section moved in the text.
QString ownerAt(const QString &text, qsizetype offset)
{
    static const QRegularExpression header(QStringLiteral(R"(^[ \t]*\[([^\]]*)\][ \t]*$)"),
                                           QRegularExpression::MultilineOption);
    static const QRegularExpression publicKey(QStringLiteral(R"(^[ \t]*PublicKey[ \t]*=[ \t]*(\S+)[ \t]*$)"),
                                              QRegularExpression::MultilineOption |
                                                  QRegularExpression::CaseInsensitiveOption);
    qsizetype start = 0;
    qsizetype end = text.size();
    QString name;
    for (auto it = header.globalMatch(text); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        if (m.capturedStart() <= offset) {
            start = m.capturedEnd();
            name = m.captured(1).trimmed().toLower();
        } else {
            end = m.capturedStart();
            break;
        }
    }
    if (name != QLatin1StringView("peer"))
        return name;
    const QRegularExpressionMatch key = publicKey.match(text.mid(start, end - start));
    return key.hasMatch() ? QStringLiteral("peer ") + key.captured(1) : QString();
}

QString maskKeys(const QString &text)
{
    QString out = text;
    QList<QRegularExpressionMatch> found;
    for (auto it = secretKeyLine().globalMatch(text); it.hasNext();)
        found.append(it.next());
    // From the end, so the earlier offsets stay right.
    for (auto m = found.crbegin(); m != found.crend(); ++m)
        out.replace(m->capturedStart(3), m->capturedLength(3), kKeyMask);
    return out;
}

QString unmaskKeys(const QString &text, const QString &saved)
{
    QHash<QString, QString> values; // "<owner>/<key name>" -> value
    for (auto it = secretKeyLine().globalMatch(saved); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        values.insert(ownerAt(saved, m.capturedStart()) + u'/' + m.captured(2).toLower(), m.captured(3));
    }
    QString out = text;
    QList<QRegularExpressionMatch> found;
    for (auto it = secretKeyLine().globalMatch(text); it.hasNext();)
        found.append(it.next());
    for (auto m = found.crbegin(); m != found.crend(); ++m) {
        if (m->captured(3) != kKeyMask)
            continue;
        const QString key = ownerAt(text, m->capturedStart()) + u'/' + m->captured(2).toLower();
        // A section whose owner changed gets no saved key: the mask stays and the engine refuses it.
        if (const auto value = values.constFind(key); value != values.cend())
            out.replace(m->capturedStart(3), m->capturedLength(3), *value);
    }
    return out;
}

int portOrZero(const QString &text)
{
    static const QRegularExpression digits(QStringLiteral("^\\d{1,9}$"));
    const QString trimmed = text.trimmed();
    return digits.match(trimmed).hasMatch() ? trimmed.toInt() : 0;
}

} // namespace

VpnScreenState::VpnScreenState(QObject *parent)
    : QObject(parent)
{}

void VpnScreenState::setService(VpnService *service)
{
    QObject::disconnect(m_listening);
    m_service = service;
    m_loaded = false;
    ensureLoaded();
    emit formChanged();
    emit serviceChanged();
}

VpnService &VpnScreenState::service() const
{
    return m_service ? *m_service : VpnService::instance();
}

void VpnScreenState::ensureLoaded() const
{
    if (m_loaded)
        return;
    m_loaded = true;
    VpnService &vpn = service();
    const VpnConfig config = vpn.config();
    m_mode = config.mode;
    m_host = config.host;
    m_port = config.port == 0 ? QString() : QString::number(config.port);
    m_user = config.user;
    m_password = config.pass;
    // Saved keys are not shown; the text keeps its shape so the rest can be edited.
    m_savedWg = config.wg;
    m_wg = maskKeys(config.wg);
    // Redraw on every change of the route; the connection ends with this object.
    auto *self = const_cast<VpnScreenState *>(this);
    m_listening = QObject::connect(&vpn, &VpnService::changed, self, &VpnScreenState::serviceChanged);
}

int VpnScreenState::mode() const
{
    ensureLoaded();
    return static_cast<int>(m_mode);
}

QString VpnScreenState::host() const
{
    ensureLoaded();
    return m_host;
}

QString VpnScreenState::port() const
{
    ensureLoaded();
    return m_port;
}

QString VpnScreenState::user() const
{
    ensureLoaded();
    return m_user;
}

QString VpnScreenState::password() const
{
    ensureLoaded();
    return m_password;
}

QString VpnScreenState::wg() const
{
    ensureLoaded();
    return m_wg;
}

void VpnScreenState::setHost(const QString &host)
{
    ensureLoaded();
    if (host == m_host)
        return;
    m_host = host;
    // A corrected form no longer shows the error of the old one.
    m_formError.clear();
    emit formChanged();
}

void VpnScreenState::setPort(const QString &port)
{
    ensureLoaded();
    if (port == m_port)
        return;
    m_port = port;
    // A corrected form no longer shows the error of the old one.
    m_formError.clear();
    emit formChanged();
}

void VpnScreenState::setUser(const QString &user)
{
    ensureLoaded();
    if (user == m_user)
        return;
    m_user = user;
    // A corrected form no longer shows the error of the old one.
    m_formError.clear();
    emit formChanged();
}

void VpnScreenState::setPassword(const QString &password)
{
    ensureLoaded();
    if (password == m_password)
        return;
    m_password = password;
    // A corrected form no longer shows the error of the old one.
    m_formError.clear();
    emit formChanged();
}

void VpnScreenState::setWg(const QString &wg)
{
    ensureLoaded();
    if (wg == m_wg)
        return;
    m_wg = wg;
    // A corrected form no longer shows the error of the old one.
    m_formError.clear();
    emit formChanged();
}

int VpnScreenState::serviceState() const
{
    ensureLoaded();
    return static_cast<int>(service().state());
}

QString VpnScreenState::serviceError() const
{
    return service().error();
}

bool VpnScreenState::active() const
{
    return service().active();
}

int VpnScreenState::storedMode() const
{
    return static_cast<int>(service().config().mode);
}

void VpnScreenState::chooseMode(int mode)
{
    ensureLoaded();
    if (mode < Off || mode > WireGuard)
        return;
    m_mode = static_cast<VpnMode>(mode);
    m_formError.clear();
    emit formChanged();
}

void VpnScreenState::hostEdited(const QString &text)
{
    // Only a paste (more than one character at once) fills the form at once: typed by hand,
    // "socks5://10.0.0.5:1" already looks complete and the rest of the port would be lost.
    ensureLoaded();
    const bool pasted = text.size() - m_host.size() > 1;
    setHost(text);
    if (pasted)
        parsePasted(text);
}

void VpnScreenState::hostFinished(const QString &text)
{
    setHost(text);
    parsePasted(text);
}

bool VpnScreenState::parsePasted(const QString &text)
{
    static const QRegularExpression url(
        QStringLiteral(R"(^(https?|socks5h?)://(?:([^:@/]*):([^@/]*)@)?([^:/\s]+):(\d+)/?$)"),
        QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch m = url.match(text.trimmed());
    if (!m.hasMatch())
        return false;
    ensureLoaded();
    m_mode =
        m.captured(1).startsWith(QLatin1StringView("socks"), Qt::CaseInsensitive) ? VpnMode::socks5 : VpnMode::http;
    m_host = m.captured(4);
    m_port = m.captured(5);
    if (m.capturedStart(2) >= 0) {
        m_user = urlDecoded(m.captured(2));
        m_password = urlDecoded(m.captured(3));
    }
    emit formChanged();
    return true;
}

void VpnScreenState::loadFile(const QUrl &file)
{
    QFile in(file.isLocalFile() ? file.toLocalFile() : file.toString());
    if (!in.open(QIODevice::ReadOnly))
        return;
    const QByteArray bytes = in.readAll();
    if (in.error() != QFileDevice::NoError)
        return;
    setWg(QString::fromUtf8(bytes).trimmed());
}

std::optional<VpnConfig> VpnScreenState::build()
{
    ensureLoaded();
    VpnConfig config;
    config.mode = m_mode;
    switch (m_mode) {
    case VpnMode::http:
    case VpnMode::socks5: {
        const auto port = portNumber(m_port);
        if (m_host.trimmed().isEmpty() || !port) {
            m_formError = kNoServer;
            emit formChanged();
            return std::nullopt;
        }
        config.host = m_host.trimmed();
        config.port = *port;
        config.user = m_user.trimmed();
        config.pass = m_password;
        config.wg = unmaskKeys(m_wg, m_savedWg);
        break;
    }
    case VpnMode::wireguard:
        if (!m_wg.contains(QLatin1StringView("[Peer]")) || !m_wg.contains(QLatin1StringView("[Interface]"))) {
            m_formError = kBadWireGuard;
            emit formChanged();
            return std::nullopt;
        }
        config.wg = unmaskKeys(m_wg.trimmed(), m_savedWg);
        config.host = m_host.trimmed();
        config.user = m_user.trimmed();
        config.port = portOrZero(m_port);
        config.pass = m_password;
        break;
    case VpnMode::off:
        // The other fields are kept, so they come back when the user switches again.
        config.host = m_host.trimmed();
        config.user = m_user.trimmed();
        config.port = portOrZero(m_port);
        config.pass = m_password;
        config.wg = unmaskKeys(m_wg, m_savedWg);
        break;
    }
    if (!m_formError.isEmpty()) {
        m_formError.clear();
        emit formChanged();
    }
    return config;
}

void VpnScreenState::setBusy(bool busy)
{
    if (busy == m_busy)
        return;
    m_busy = busy;
    emit busyChanged();
}

void VpnScreenState::setResult(std::optional<VpnCheckResult> result)
{
    m_result = std::move(result);
    emit resultChanged();
}

void VpnScreenState::save()
{
    if (m_busy)
        return;
    [](QPointer<VpnScreenState> self) -> QCoro::Task<void> {
        try {
            auto run = self->runSave();
            co_await std::move(run);
        } catch (const std::exception &e) {
            qCWarning(lcVpn) << "saving the route failed:" << e.what();
            if (self)
                self->setBusy(false);
        }
    }(this);
}

void VpnScreenState::test()
{
    if (m_busy)
        return;
    [](QPointer<VpnScreenState> self) -> QCoro::Task<void> {
        try {
            auto run = self->runTest();
            co_await std::move(run);
        } catch (const std::exception &e) {
            qCWarning(lcVpn) << "the route test failed:" << e.what();
            if (self)
                self->setBusy(false);
        }
    }(this);
}

QCoro::Task<void> VpnScreenState::runSave()
{
    QPointer<VpnScreenState> self(this);
    const std::optional<VpnConfig> config = build();
    if (!config)
        co_return; // the message shows
    QPointer<VpnService> vpn(&service());
    setBusy(true);
    setResult(std::nullopt);
    auto saving = vpn->save(*config);
    co_await std::move(saving);
    if (self) {
        // Keys just saved are hidden like the ones saved before.
        m_savedWg = config->wg;
        if (const QString masked = maskKeys(m_wg); masked != m_wg) {
            m_wg = masked;
            emit formChanged();
        }
    }
    if (!vpn)
        co_return;
    auto connecting = vpn->connect(*config);
    const bool connected = co_await std::move(connecting);
    std::optional<VpnCheckResult> result;
    if (connected && config->mode != VpnMode::off && vpn) {
        auto checking = vpn->check();
        result = co_await std::move(checking);
    }
    if (!self)
        co_return;
    setBusy(false);
    if (result)
        setResult(result);
}

QCoro::Task<void> VpnScreenState::runTest()
{
    QPointer<VpnScreenState> self(this);
    QPointer<VpnService> vpn(&service());
    setBusy(true);
    setResult(std::nullopt);
    auto checking = vpn->check();
    const VpnCheckResult result = co_await std::move(checking);
    if (!self)
        co_return;
    setBusy(false);
    setResult(result);
}
