#pragma once

#include "demo_catalogue.h"
#include "demo_images.h"
#include "demo_media.h"
#include "demo_panel.h"
#include "support/fake_http_server.h"

#include <QHash>
#include <QHostAddress>
#include <QObject>
#include <QString>

#include <array>
#include <chrono>
#include <memory>
#include <optional>

namespace demo {

// What a server does wrong, switched on for manual and automated tests.
enum class Fault {
    None,
    Slow,      // every answer waits a few seconds before it starts
    Stall,     // headers and part of the body, then silence with the connection open
    Error,     // every answer is 503
    Down,      // not listening; open connections are cut
    Malformed, // well-formed JSON of the wrong shape (a list where an object belongs)
};
QString faultName(Fault fault);
std::optional<Fault> faultFromName(const QString &name);

// The whole demo provider on 127.0.0.1 (or another address of this machine): the panel (with the control endpoints
// under "/demo/") and the pool's two Xtream servers, which serve the same account, catalogue, M3U, guide, pictures and
// streams, so either can stand in for the other.
class DemoProvider : public QObject
{
    Q_OBJECT

public:
    struct Options
    {
        QString cacheDir; // media and the generated large catalogue
        // Where every server listens; its addresses (streams, pictures) name it.
        QHostAddress address = QHostAddress(QHostAddress::LocalHost);
        quint16 panelPort = 0; // 0: any free port
        quint16 serverPorts[2] = {0, 0};
        bool large = false;      // the generated catalogue (gen_catalogue.py --size large)
        QString catalogueScript; // path of gen_catalogue.py
        QString username = QStringLiteral("demo");
        QString password = QStringLiteral("demo");
        QString poolCode = QStringLiteral("DEMO");
        MediaCache::Settings media;
        bool makeAllMedia = true; // false: files are made when first asked for
        std::chrono::milliseconds slowDelay{4000};
        // The speed-test payload's pace in KiB/s (0: as fast as the machine goes).
        int speedKbps = 0;
        bool verbose = true; // requests and panel events on standard output
    };

    // Server names for faults: "panel", "server1", "server2".
    // "info" is the movie and series information of both servers (get_vod_info, get_series_info).
    static constexpr std::array<const char *, 4> kTargets = {"panel", "server1", "server2", "info"};

    explicit DemoProvider(Options options, QObject *parent = nullptr);
    ~DemoProvider() override;

    // Builds the catalogue (running the generator for the large one when it is not cached yet),
    // listens, and starts making media. Throws std::runtime_error when a port is taken or the
    // generator fails.
    void start();

    [[nodiscard]] QString panelOrigin() const;
    [[nodiscard]] QString serverOrigin(int index) const;
    [[nodiscard]] quint16 panelPort() const;
    [[nodiscard]] quint16 serverPort(int index) const;
    [[nodiscard]] QString m3uUrl(int index = 0) const;
    [[nodiscard]] const Catalogue &catalogue() const { return m_catalogue; }
    [[nodiscard]] MediaCache &media() { return *m_media; }
    [[nodiscard]] DemoPanel &panel() { return *m_panel; }
    [[nodiscard]] const Options &options() const { return m_options; }

    // False for an unknown target, or "down" for the panel (its control endpoint must stay).
    bool setFault(const QString &target, Fault fault);
    [[nodiscard]] Fault fault(const QString &target) const;

signals:
    void logLine(const QString &line);

private:
    test_support::FakeResponse serve(int server, const test_support::FakeRequest &request);
    test_support::FakeResponse playerApi(int server, const test_support::FakeRequest &request);
    test_support::FakeResponse stream(int server, const QString &kind, const QStringList &parts,
                                      const test_support::FakeRequest &request);
    test_support::FakeResponse image(int server, const QString &kind, const QString &key);
    test_support::FakeResponse control(const test_support::FakeRequest &request);
    test_support::FakeResponse withFault(test_support::FakeResponse response, Fault fault) const;
    test_support::FakeResponse liveResponse(int loop);
    test_support::FakeResponse timeshift(const QString &username, const QString &password, const QString &minutes,
                                         const QString &start, const QString &file,
                                         const test_support::FakeRequest &request);
    test_support::FakeResponse archiveResponse(int loop, int startMinute, int minutes, const QByteArray &range);
    test_support::FakeResponse fileResponse(const QString &key, const QByteArray &range);
    [[nodiscard]] bool authorised(const QString &username, const QString &password) const;
    [[nodiscard]] QJsonObject state() const;
    void loadLargeCatalogue();
    QByteArray largeAnswer(int server, const QString &name);
    void log(const QString &line);

    Options m_options;
    Catalogue m_catalogue;
    Catalogue m_small; // media loops follow its channels in both sizes
    std::unique_ptr<MediaCache> m_media;
    std::unique_ptr<DemoPanel> m_panel;
    std::unique_ptr<test_support::FakeHttpServer> m_panelServer;
    std::array<std::unique_ptr<test_support::FakeHttpServer>, 2> m_servers;
    QHash<QString, Fault> m_faults;
    DemoImages m_images;
    QString m_largeDir;
    QHash<QString, QByteArray> m_largeAnswers; // server + name -> body with our addresses
};

} // namespace demo
