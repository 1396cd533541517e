#pragma once

#include "models/channel.h"
#include "models/playlist.h"

#include <QAbstractListModel>
#include <QCoroTask>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QUrl>
#include <QtQml/qqmlregistration.h>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

class AppState;
class DatabaseService;
class PanelService;
class QNetworkAccessManager;
class VpnService;

// The progress steps of one submission, in the order they were added. A step is pending until
// it is marked done or failed; a done catalogue step carries its item count.
class SetupStepModel : public QAbstractListModel
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The steps belong to SetupScreenState.")
    Q_PROPERTY(int count READ count NOTIFY countChanged FINAL)
    Q_PROPERTY(bool pending READ hasPending NOTIFY pendingChanged FINAL)

public:
    struct Step
    {
        QString label; // untranslated
        std::optional<qsizetype> count;
        bool done = false;
        bool failed = false;
    };
    enum Role { LabelRole = Qt::UserRole + 1, DoneRole, FailedRole };
    Q_ENUM(Role)

    explicit SetupStepModel(QObject *parent = nullptr);

    // Appends a step and gives its row.
    int append(const QString &label, bool done = false);
    void markDone(int row, std::optional<qsizetype> count = std::nullopt);
    void markFailed(int row);
    void clear();

    [[nodiscard]] const QList<Step> &steps() const { return m_steps; }
    // "Filmler (1523)": the translated label, with the count when there is one.
    [[nodiscard]] QString text(int row) const;
    [[nodiscard]] bool hasPending() const;

    [[nodiscard]] int count() const { return static_cast<int>(m_steps.size()); }
    [[nodiscard]] int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    [[nodiscard]] QVariant data(const QModelIndex &index, int role) const override;
    [[nodiscard]] QHash<int, QByteArray> roleNames() const override;

signals:
    void countChanged();
    void pendingChanged();

private:
    void changed(int row, bool pendingBefore);

    QList<Step> m_steps;
};

// The waits of the setup flow. The defaults are the product's; tests shorten them.
struct SetupTimings
{
    std::chrono::milliseconds candidateLimit{20'000}; // one address's account check
    std::chrono::milliseconds failurePause{500};      // the failed step stays in view
    std::chrono::milliseconds readyPause{450};        // "Hazır" stays in view

    static SetupTimings current();
    static void setCurrent(const SetupTimings &timings);
};

// Adding a playlist: an M3U link or file, or an Xtream account given by address (or provider
// code), user name and password. A submission shows its progress as steps; on success the
// playlist is cached, stored, made active and loaded, and the page asks to become the shell.
class SetupScreenState : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(Mode mode READ mode WRITE setMode NOTIFY modeChanged FINAL)
    Q_PROPERTY(bool busy READ busy NOTIFY busyChanged FINAL)
    Q_PROPERTY(bool showPassword READ showPassword WRITE setShowPassword NOTIFY showPasswordChanged FINAL)
    Q_PROPERTY(QString error READ error NOTIFY errorChanged FINAL)
    Q_PROPERTY(QString filePath READ filePath NOTIFY filePathChanged FINAL)
    Q_PROPERTY(QString fileName READ fileName NOTIFY filePathChanged FINAL)
    Q_PROPERTY(QString name READ name WRITE setName NOTIFY nameChanged FINAL)
    Q_PROPERTY(QString address READ address WRITE setAddress NOTIFY addressChanged FINAL)
    Q_PROPERTY(QString username READ username WRITE setUsername NOTIFY usernameChanged FINAL)
    Q_PROPERTY(QString password READ password WRITE setPassword NOTIFY passwordChanged FINAL)
    Q_PROPERTY(QString m3uLink READ m3uLink WRITE setM3uLink NOTIFY m3uLinkChanged FINAL)
    Q_PROPERTY(SetupStepModel *steps READ steps CONSTANT FINAL)
    Q_PROPERTY(bool vpnActive READ vpnActive NOTIFY vpnActiveChanged FINAL)

public:
    enum Mode { M3u = 0, Account };
    Q_ENUM(Mode)

    // What a submission works with; every entry left empty means the process-wide one.
    struct Services
    {
        AppState *state = nullptr;
        DatabaseService *store = nullptr;
        PanelService *panel = nullptr;
        VpnService *vpn = nullptr;
        QNetworkAccessManager *network = nullptr; // none: every download makes its own
    };

    // An Xtream link split into the server and the account.
    struct XtreamLink
    {
        QString base; // scheme + "://" + authority, as written
        QString username;
        QString password;
        friend bool operator==(const XtreamLink &, const XtreamLink &) = default;
    };

    explicit SetupScreenState(QObject *parent = nullptr);
    void setServices(const Services &services);

    [[nodiscard]] Mode mode() const { return m_mode; }
    void setMode(Mode mode);
    [[nodiscard]] bool busy() const { return m_busy; }
    [[nodiscard]] bool showPassword() const { return m_showPassword; }
    void setShowPassword(bool show);
    // Untranslated; the page passes it through the translation lookup.
    [[nodiscard]] QString error() const { return m_error; }
    [[nodiscard]] QString filePath() const { return m_filePath.value_or(QString()); }
    // The text after the last "/" or "\" of the picked file; empty before a file is picked.
    [[nodiscard]] QString fileName() const;

    [[nodiscard]] QString name() const { return m_name; }
    void setName(const QString &text);
    [[nodiscard]] QString address() const { return m_address; }
    void setAddress(const QString &text);
    [[nodiscard]] QString username() const { return m_username; }
    void setUsername(const QString &text);
    [[nodiscard]] QString password() const { return m_password; }
    void setPassword(const QString &text);
    [[nodiscard]] QString m3uLink() const { return m_m3uLink; }
    void setM3uLink(const QString &text);

    [[nodiscard]] SetupStepModel *steps() { return &m_steps; }
    [[nodiscard]] bool vpnActive() const;
    // The id of the account playlist the running submission builds; its pool binding, if one
    // was made, is released when the submission fails.
    [[nodiscard]] std::optional<QString> pendingId() const { return m_pendingId; }

    // The picked M3U file (a local file URL or path); an empty URL forgets it.
    Q_INVOKABLE void chooseFile(const QUrl &file);
    void setFilePath(std::optional<QString> path);

    // "Bağlan": one submission, started without waiting.
    Q_INVOKABLE void submit();
    // The same, awaitable. Never throws; failures end up in error().
    QCoro::Task<void> runSubmit();

    // Trimmed, "http://" in front unless it has a web scheme, no "/" at the end.
    static QString normalizeUrl(const QString &text);
    // A link with a scheme, a host and both "username" and "password" in its query.
    static std::optional<XtreamLink> parseXtreamUrl(const QString &text);
    // The name field (when filled) or the candidate, made unique among the stored playlists
    // with " (2)", " (3)", …
    [[nodiscard]] QString listName(const QString &candidate) const;

signals:
    void modeChanged();
    void busyChanged();
    void showPasswordChanged();
    void errorChanged();
    void filePathChanged();
    void nameChanged();
    void addressChanged();
    void usernameChanged();
    void passwordChanged();
    void m3uLinkChanged();
    void vpnActiveChanged();
    // The playlist is ready: the whole navigation stack is to become the shell ("/").
    void finished();

private:
    QCoro::Task<void> loginM3u();
    QCoro::Task<void> loginAccount(QString address, QString username, QString password);
    QCoro::Task<QString> checkCandidates(Playlist playlist);
    QCoro::Task<QList<Channel>> downloadCatalogues(Playlist playlist);
    struct CatalogueJoin;
    QCoro::Task<void> collectCatalogue(QCoro::Task<QList<Channel>> download, int slot, int row, quint64 generation,
                                       std::shared_ptr<CatalogueJoin> join);
    QCoro::Task<void> finish(Playlist playlist, QList<Channel> channels);

    int step(const QString &label);
    void done();

    void setBusy(bool busy);
    void setError(const QString &message);

    AppState &state() const;
    DatabaseService &store() const;
    PanelService &panel() const;
    VpnService &vpn() const;

    Services m_services;
    Mode m_mode = M3u;
    bool m_busy = false;
    bool m_showPassword = false;
    QString m_error;
    std::optional<QString> m_filePath;
    QString m_name;
    QString m_address;
    QString m_username;
    QString m_password;
    QString m_m3uLink;
    SetupStepModel m_steps;
    std::optional<QString> m_pendingId;
    // Each submission's number; late answers of an earlier one leave the steps alone.
    quint64 m_generation = 0;
    mutable QMetaObject::Connection m_vpnListening;
};
