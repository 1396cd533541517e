// zenvio_video_preview <url> [fit: 0 contain, 1 cover, 2 stretch]
// Plays the URL in a VideoSurface from the app's QML module, in a 960x540 window.
#include "player/mpv_engine.h"
#include "player/process_setup.h"

#include <QGuiApplication>
#include <QQmlApplicationEngine>
#include <QQmlExtensionPlugin>
#include <QQuickWindow>

#include <clocale>
#include <cstdio>

// A statically linked QML plugin needs this reference, or the linker may drop it and "import
// Zenvio" in the window source fails.
Q_IMPORT_QML_PLUGIN(ZenvioPlugin)

namespace {

// Both required properties must arrive as initial properties; without them the window is not
// created.
const char kWindowQml[] = R"(
import QtQuick
import QtQuick.Window
import Zenvio

Window {
    id: root
    required property var player
    required property int fit
    width: 960
    height: 540
    visible: true
    color: "black"
    title: "ZenvioPlayer video preview"

    VideoSurface {
        anchors.fill: parent
        engine: root.player
        fitMode: root.fit
        onRenderReadyChanged: console.log("render context ready:", renderReady)
    }
}
)";

} // namespace

int main(int argc, char *argv[])
{
    process_setup::beforeApplication();
    QGuiApplication app(argc, argv);
    process_setup::afterApplication();
    // Qt has already taken out its own options, such as -platform, so the URL is at index 1.
    const QStringList args = QGuiApplication::arguments();
    if (args.size() < 2) {
        std::fprintf(stderr, "usage: zenvio_video_preview <url> [fit 0|1|2]\n");
        return 2;
    }

    // Declared before the QML engine and so destroyed after it: the scene keeps a pointer to this
    // object.
    MpvEngine player;
    player.setMpvProperty(QStringLiteral("loop-file"), QStringLiteral("inf"));
    QObject::connect(&player, &MpvEngine::errorOccurred,
                     [](const QString &message) { std::fprintf(stderr, "error: %s\n", qPrintable(message)); });
    QObject::connect(&player, &MpvEngine::videoWidthChanged,
                     [](int width) { std::fprintf(stderr, "video width: %d\n", width); });

    QQmlApplicationEngine qml;
    process_setup::configureEngine(qml);
    // Must precede loadData, which creates the window. Text that is not a number gives 0, so
    // "cover" shows as contain while "1" covers.
    qml.setInitialProperties({{QStringLiteral("player"), QVariant::fromValue(&player)},
                              {QStringLiteral("fit"), args.size() > 2 ? args[2].toInt() : 0}});
    qml.loadData(QByteArray(kWindowQml));
    // A QML error leaves no root object; exit code 1 tells this from the usage error's 2.
    if (qml.rootObjects().isEmpty())
        return 1;
    // Asked before the first frame: the engine holds the file until the surface is ready.
    player.open(args[1]);
    return QGuiApplication::exec();
}
