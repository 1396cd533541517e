/*
 * Checks an address, hands it to a replaceable launcher and reports the result. open() builds on
 * openQuietly(), which launches what openable() lets through, and adds the message and the failed
 * signal.
 */
#include "app/link_opener.h"

#include "app/snack_bar.h"
#include "l10n/i18n.h"

#include <QDesktopServices>

namespace {

bool systemLaunch(const QUrl &url)
{
    return QDesktopServices::openUrl(url);
}

} // namespace

LinkOpener::LinkOpener(QObject *parent)
    : QObject(parent)
    , m_launcher(&systemLaunch)
{}

LinkOpener &LinkOpener::instance()
{
    static auto *opener = new LinkOpener;
    return *opener;
}

void LinkOpener::setLauncher(Launcher launcher)
{
    m_launcher = launcher ? std::move(launcher) : Launcher(&systemLaunch);
}

QUrl LinkOpener::openable(const QString &url)
{
    const QUrl parsed(url.trimmed(), QUrl::StrictMode);
    // "example.com" parses as a relative path without a host, so it is refused before the scheme
    // is looked at.
    if (!parsed.isValid() || parsed.host().isEmpty())
        return {};
    const QString scheme = parsed.scheme().toLower();
    if (scheme != QLatin1String("http") && scheme != QLatin1String("https"))
        return {};
    return parsed;
}

bool LinkOpener::openQuietly(const QString &url)
{
    const QUrl target = openable(url);
    if (target.isEmpty())
        return false;
    // A throwing launcher counts as a failed launch, so open() still shows its message.
    try {
        return m_launcher(target);
    } catch (...) {
        return false;
    }
}

bool LinkOpener::open(const QString &url)
{
    if (openQuietly(url))
        return true;
    // The text carries the address as the caller gave it, not the trimmed, parsed one.
    SnackBar::instance().show(tx(QStringLiteral("Bağlantı açılamadı. Bu cihazda tarayıcı olmayabilir.")) +
                              QLatin1Char('\n') + url);
    emit failed(url);
    return false;
}
