#pragma once

#include <QObject>
#include <QString>
#include <QUrl>

#include <functional>

// The one way to open an outside address (a notification's link, a legal page, a provider's
// site): only http and https addresses go to the default browser. Anything else, or a browser
// that cannot be started, shows "Bağlantı açılamadı. Bu cihazda tarayıcı olmayabilir." with the
// address on a second line in the snack bar, so the user can type it elsewhere.
//
// QML: `LinkOpener.open(url)`; C++: `LinkOpener::instance().open(url)`. Returns whether the
// browser took the address.
class LinkOpener : public QObject
{
    Q_OBJECT

public:
    // Hands a checked address to the system; false when that failed.
    using Launcher = std::function<bool(const QUrl &)>;

    explicit LinkOpener(QObject *parent = nullptr);
    static LinkOpener &instance();

    Q_INVOKABLE bool open(const QString &url);
    // The same check and launch without any message on failure (ad taps: their failures are
    // never shown).
    bool openQuietly(const QString &url);

    // The address as it would be opened: a well-formed http(s) URL with a host; empty otherwise.
    static QUrl openable(const QString &url);

    // Tests replace the system launcher; an empty one restores it.
    void setLauncher(Launcher launcher);

signals:
    // The address could not be opened (the snack bar already shows why).
    void failed(const QString &url);

private:
    Launcher m_launcher;
};
