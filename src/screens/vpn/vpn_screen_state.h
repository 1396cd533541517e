#pragma once

#include "models/vpn_config.h"

#include <QCoroTask>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QUrl>
#include <QtQml/qqmlregistration.h>

#include <optional>

class VpnService;

// The VPN / proxy page: the form (mode, server, port, credentials, WireGuard text), pasting a
// proxy URL, the form check, saving and connecting in one step, and the route test.
class VpnScreenState : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(int mode READ mode NOTIFY formChanged FINAL)
    Q_PROPERTY(QString host READ host WRITE setHost NOTIFY formChanged FINAL)
    Q_PROPERTY(QString port READ port WRITE setPort NOTIFY formChanged FINAL)
    Q_PROPERTY(QString user READ user WRITE setUser NOTIFY formChanged FINAL)
    Q_PROPERTY(QString password READ password WRITE setPassword NOTIFY formChanged FINAL)
    Q_PROPERTY(QString wg READ wg WRITE setWg NOTIFY formChanged FINAL)
    Q_PROPERTY(QString formError READ formError NOTIFY formChanged FINAL)
    Q_PROPERTY(bool busy READ busy NOTIFY busyChanged FINAL)
    Q_PROPERTY(bool hasResult READ hasResult NOTIFY resultChanged FINAL)
    Q_PROPERTY(bool resultOk READ resultOk NOTIFY resultChanged FINAL)
    Q_PROPERTY(QString resultIp READ resultIp NOTIFY resultChanged FINAL)
    Q_PROPERTY(QString resultCountry READ resultCountry NOTIFY resultChanged FINAL)
    Q_PROPERTY(QString resultError READ resultError NOTIFY resultChanged FINAL)
    Q_PROPERTY(int serviceState READ serviceState NOTIFY serviceChanged FINAL)
    Q_PROPERTY(QString serviceError READ serviceError NOTIFY serviceChanged FINAL)
    Q_PROPERTY(bool active READ active NOTIFY serviceChanged FINAL)
    Q_PROPERTY(int storedMode READ storedMode NOTIFY serviceChanged FINAL)

public:
    enum Mode { Off = 0, Http, Socks5, WireGuard };
    Q_ENUM(Mode)
    enum State { StateOff = 0, StateConnecting, StateConnected, StateFailed };
    Q_ENUM(State)

    explicit VpnScreenState(QObject *parent = nullptr);
    // The routing service (the process-wide one unless set); the form is read from it.
    void setService(VpnService *service);

    [[nodiscard]] int mode() const;
    [[nodiscard]] QString host() const;
    [[nodiscard]] QString port() const;
    [[nodiscard]] QString user() const;
    [[nodiscard]] QString password() const;
    [[nodiscard]] QString wg() const;
    void setHost(const QString &host);
    void setPort(const QString &port);
    void setUser(const QString &user);
    void setPassword(const QString &password);
    void setWg(const QString &wg);
    [[nodiscard]] QString formError() const { return m_formError; }
    [[nodiscard]] bool busy() const { return m_busy; }

    [[nodiscard]] bool hasResult() const { return m_result.has_value(); }
    [[nodiscard]] bool resultOk() const { return m_result && m_result->ok; }
    [[nodiscard]] QString resultIp() const { return m_result ? m_result->ip : QString(); }
    [[nodiscard]] QString resultCountry() const { return m_result ? m_result->country : QString(); }
    [[nodiscard]] QString resultError() const { return m_result ? m_result->error : QString(); }

    [[nodiscard]] int serviceState() const;
    [[nodiscard]] QString serviceError() const;
    [[nodiscard]] bool active() const;
    [[nodiscard]] int storedMode() const;

    // A chip: the mode changes, nothing is saved yet.
    Q_INVOKABLE void chooseMode(int mode);
    // Every change of the server field: a pasted proxy URL fills the whole form.
    Q_INVOKABLE void hostEdited(const QString &text);
    // The server field is left or confirmed: a proxy URL typed by hand fills the form now.
    Q_INVOKABLE void hostFinished(const QString &text);
    // Fills the form from "scheme://[user:pass@]host:port[/]"; false (nothing changed) otherwise.
    bool parsePasted(const QString &text);
    // The chosen .conf/.txt file, trimmed, into the WireGuard field; a read failure changes nothing.
    Q_INVOKABLE void loadFile(const QUrl &file);

    // The form check: the configuration to save, or none with formError set.
    std::optional<VpnConfig> build();

    // "Kaydet" / "Kaydet ve bağlan" and "Test et".
    Q_INVOKABLE void save();
    Q_INVOKABLE void test();
    QCoro::Task<void> runSave();
    QCoro::Task<void> runTest();

signals:
    void formChanged();
    void busyChanged();
    void resultChanged();
    void serviceChanged();

private:
    VpnService &service() const;
    void ensureLoaded() const;
    void setBusy(bool busy);
    void setResult(std::optional<VpnCheckResult> result);

    QPointer<VpnService> m_service;
    mutable bool m_loaded = false;
    mutable VpnMode m_mode = VpnMode::off;
    mutable QString m_host;
    mutable QString m_port;
    mutable QString m_user;
    mutable QString m_password;
    mutable QString m_wg;      // as shown: saved keys masked
    mutable QString m_savedWg; // as stored, for the masked keys
    QString m_formError;
    bool m_busy = false;
    std::optional<VpnCheckResult> m_result;
    mutable QMetaObject::Connection m_listening;
};
