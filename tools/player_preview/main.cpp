// zenvio_player_preview [--vod | --episodes] [--resume SECONDS] [--mini-off] URL
// Opens the app's player screen in a 1280x800 window over the real player service and a store in
// the usual place (point HOME / XDG_DATA_HOME at a scratch folder). Live: a list of twelve
// channels on the same stream, the fifth one playing. --vod: a movie; --episodes: three
// episodes of a series; --resume saves that position for the first item first.
#include "models/channel_qml.h"
#include "player/player_service.h"
#include "player/process_setup.h"
#include "services/database_service.h"
#include "services/store_keys.h"
#include "utils/log.h"

#include <QDirIterator>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QQmlApplicationEngine>
#include <QQmlExtensionPlugin>
#include <QQuickWindow>
#include <QTimer>

#include <QCoroTask>

#include <clocale>
#include <cstdio>

// A statically linked QML plugin has to be imported by name, or the engine cannot resolve `import
// Zenvio` in the window below.
Q_IMPORT_QML_PLUGIN(ZenvioPlugin)

namespace {

// The three required properties have to be supplied before loading, or the window is not created.
// openPlayer() is called as the StackView completes, during the load, so whatever the player
// should find in the store must be there by then. An empty zapList or queue is passed as
// undefined.
const char kWindowQml[] = R"(
import QtQuick
import QtQuick.Controls.Basic
import Zenvio

ApplicationWindow {
    id: app
    required property var channel
    required property var zapList
    required property var queue
    width: 1280
    height: 800
    visible: true
    color: "black"
    title: "ZenvioPlayer"
    font.family: Theme.fontFamily

    // Opened the way the app opens it (the content opener, then the router); back returns to
    // the page below.
    StackView {
        id: stack
        anchors.fill: parent
        focus: true
        initialItem: Rectangle {
            color: Theme.background
            Text {
                anchors.centerIn: parent
                text: "player closed"
                color: Theme.textSecondary
                font.pixelSize: 20
            }
        }
        Component.onCompleted: ContentOpener.openPlayer(app.channel, undefined,
                                                        app.zapList.length > 0 ? app.zapList : undefined,
                                                        app.queue.length > 0 ? app.queue : undefined)
    }
    ContentRoutes { navigator: stack }
}
)";

Channel make(const QString &id, const QString &name, const QString &url, int type, const QString &group)
{
    Channel c(id, name, url, std::nullopt);
    c.displayName = name;
    c.streamType = type;
    c.groupTitle = group;
    return c;
}

// Prepares the store, then the channel data, then loads the window; each co_await finishes before
// the next step starts. `args` is taken by value so the coroutine holds its own copy while
// suspended, whereas `qml` is a reference and must outlive the task.
QCoro::Task<void> run(QQmlApplicationEngine &qml, QStringList args)
{
    bool vod = false;
    bool episodes = false;
    // Zero means no position is saved; toLongLong() also gives 0 for text that is not a number.
    qint64 resume = 0;
    QString url;
    // Starts at 1 to skip the program name. What matches no option is taken as the URL, and the
    // last such argument wins.
    for (qsizetype i = 1; i < args.size(); ++i) {
        if (args[i] == QLatin1String("--vod"))
            vod = true;
        else if (args[i] == QLatin1String("--episodes"))
            episodes = true;
        else if (args[i] == QLatin1String("--resume") && i + 1 < args.size())
            resume = args[++i].toLongLong();
        else
            url = args[i];
    }

    DatabaseService &db = DatabaseService::instance();
    co_await db.init();
    co_await db.setSetting(Settings::miniOnExit, false);
    PlayerService::instance().initialize();

    QVariantList zap;
    QVariantList queue;
    QVariantMap channel;
    // --episodes wins when --vod is given too. A list that the chosen mode does not fill stays
    // empty.
    if (episodes) {
        for (int n = 1; n <= 3; ++n) {
            queue.append(
                channel_qml::toMap(make(QStringLiteral("ep%1").arg(n), QStringLiteral("Sahil Kasabası · S1 B%1").arg(n),
                                        url, StreamType::Series, QStringLiteral("Dram"))));
        }
        channel = queue.first().toMap();
    } else if (vod) {
        channel = channel_qml::toMap(make(QStringLiteral("movie1"), QStringLiteral("Gece Yolculuğu"), url,
                                          StreamType::Movie, QStringLiteral("TR | Aksiyon")));
    } else {
        const QStringList names = {
            QStringLiteral("Zenvio Haber"),  QStringLiteral("Zenvio Spor"),   QStringLiteral("Sinema 1"),
            QStringLiteral("Belgesel HD"),   QStringLiteral("TR | Ulusal 1"), QStringLiteral("Çocuk Dünyası"),
            QStringLiteral("Müzik Kutusu"),  QStringLiteral("Ekonomi TV"),    QStringLiteral("Dizi Max"),
            QStringLiteral("Gezi ve Yaşam"), QStringLiteral("Spor Extra"),    QStringLiteral("Tarih Kanalı")};
        for (qsizetype n = 0; n < names.size(); ++n) {
            zap.append(channel_qml::toMap(make(QStringLiteral("ch%1").arg(n + 1), names[n], url, StreamType::Live,
                                               QStringLiteral("TR | Ulusal"))));
        }
        // Index 4 is the fifth entry, with id ch5, as the ids count from 1.
        channel = zap[4].toMap();
    }
    // Must come before loadData(), which opens the player. The id is read from the chosen map, so
    // the position goes to movie1, ep1 or ch5.
    if (resume > 0)
        co_await db.saveLastWatched(channel.value(QStringLiteral("id")).toString(),
                                    WatchUpdate{resume, std::nullopt, std::nullopt});

    // The engine applies these to the root object it creates next, so the call has to precede
    // loadData().
    qml.setInitialProperties(
        {{QStringLiteral("channel"), channel}, {QStringLiteral("zapList"), zap}, {QStringLiteral("queue"), queue}});
    qml.loadData(QByteArray(kWindowQml));
    // loadData() returns no result; an empty root list is the sign that the window was not
    // created.
    if (qml.rootObjects().isEmpty())
        QCoreApplication::exit(1);
}

} // namespace

int main(int argc, char *argv[])
{
    process_setup::beforeApplication();
    QGuiApplication app(argc, argv);
    process_setup::afterApplication();
    const QStringList args = QGuiApplication::arguments();
    // The first argument is the program's own name, so fewer than two means no URL.
    if (args.size() < 2) {
        std::fprintf(stderr, "usage: zenvio_player_preview [--vod | --episodes] [--resume SECONDS] URL\n");
        return 2;
    }
    QQmlApplicationEngine qml;
    process_setup::configureEngine(qml);
    // QCoro tasks start at once: run() proceeds to its first real wait within this call and
    // resumes under exec(). `qml` stays in scope until the loop ends, as the coroutine's reference
    // requires.
    auto started = run(qml, args);
    return QGuiApplication::exec();
}
