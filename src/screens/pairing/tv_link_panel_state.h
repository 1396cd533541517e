#pragma once

#include "models/panel_models.h"
#include "services/web_playlist_sync.h"

#include <QCoroTask>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <QtQml/qqmlregistration.h>

#include <chrono>
#include <functional>
#include <optional>

// The pairing panel's logic: the pairing data (loaded on appearing and again quietly every
// fourth tick), a merge of the web playlists every tick until one arrives, and then, 1.6 s
// later, the way out (leave the page, or the whole stack becomes home).
class TvLinkPanelState : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool active READ active WRITE setActive NOTIFY activeChanged FINAL)
    Q_PROPERTY(bool loaded READ loaded NOTIFY linkChanged FINAL)
    Q_PROPERTY(QString site READ site NOTIFY linkChanged FINAL)
    Q_PROPERTY(QString address READ address NOTIFY linkChanged FINAL)
    Q_PROPERTY(QString qrText READ qrText NOTIFY linkChanged FINAL)
    Q_PROPERTY(QStringList addressGroups READ addressGroups NOTIFY linkChanged FINAL)
    Q_PROPERTY(QStringList codeTiles READ codeTiles NOTIFY linkChanged FINAL)
    Q_PROPERTY(QString error READ error NOTIFY errorChanged FINAL)
    Q_PROPERTY(QString addedName READ addedName NOTIFY addedChanged FINAL)
    // Set by the page: whether its route may be popped (something lies under it).
    Q_PROPERTY(bool canLeave READ canLeave WRITE setCanLeave NOTIFY canLeaveChanged FINAL)

public:
    static constexpr std::chrono::milliseconds kTick{4000};
    static constexpr int kReloadEvery = 4; // ticks between quiet reloads of the pairing data
    static constexpr std::chrono::milliseconds kLeaveDelay{1600};
    static constexpr int kCodeLength = 6;

    struct Hooks
    {
        std::function<QCoro::Task<TvLink>()> fetchLink;
        std::function<QCoro::Task<WebPlaylistSync::Outcome>()> merge;
        std::function<int()> playlistCount;
        QString fallbackSite; // the build's pairing site
        double timeScale = 1.0;
    };

    explicit TvLinkPanelState(QObject *parent = nullptr);
    // Tests hand in their own; the app uses the process-wide panel client and merge.
    void setHooks(Hooks hooks);

    // The code's first six characters, "•" for every missing one.
    static QStringList tilesFor(const QString &code);
    // The device address split at ":" and blanks.
    static QStringList groupsFor(const QString &mac);

    // A label in capitals by the interface language's rules (Turkish "i" becomes "İ").
    Q_INVOKABLE static QString capitals(const QString &text);

    [[nodiscard]] bool active() const { return m_active; }
    void setActive(bool active);
    [[nodiscard]] bool loaded() const { return m_link.has_value(); }
    [[nodiscard]] QString site() const;
    [[nodiscard]] QString address() const { return QStringLiteral("https://") + site() + QLatin1Char('/'); }
    [[nodiscard]] QString qrText() const { return m_link ? m_link->url : QString(); }
    [[nodiscard]] QStringList addressGroups() const;
    [[nodiscard]] QStringList codeTiles() const { return tilesFor(m_link ? m_link->code : QString()); }
    [[nodiscard]] const QString &error() const { return m_error; }
    [[nodiscard]] const QString &addedName() const { return m_addedName; }
    [[nodiscard]] bool canLeave() const { return m_canLeave; }
    void setCanLeave(bool canLeave);

    QCoro::Task<void> load(bool quiet);
    QCoro::Task<void> tick();

signals:
    void activeChanged();
    void linkChanged();
    void errorChanged();
    void addedChanged();
    void canLeaveChanged();
    // The way out after a playlist arrived: pop this page and say so, or make home the only page.
    void leaveRequested(const QString &message);
    void homeRequested();

private:
    void finishAfterAdded();

    Hooks m_hooks;
    QTimer m_timer;
    QTimer m_leaveTimer;
    bool m_active = false;
    bool m_canLeave = false;
    int m_ticks = 0;
    std::optional<TvLink> m_link;
    QString m_error;
    QString m_addedName;
};
