// bench_multiview: plays N live channels at once in the multi-view (real VideoSurfaces, OpenGL)
// and reports the process's CPU and memory while they play, with each slot's dropped frames and
// how far its playback advanced. Run it under a display (xvfb-run works: Mesa renders on the CPU).
//
//   bench_multiview [--slots 4] [--seconds 30] [--warmup 8] [--size 1280x800] [--threads N]
//                   [--strip] [--shot FILE] [--scene multiview|pip]
//
// The channels are 426x240 H.264 + AAC MPEG-TS feeds made with ffmpeg and served paced on
// 127.0.0.1, as a low-resolution IPTV line would send them. `--scene pip` shows the mini player
// over the shell instead and only takes the picture.
#include "app/focus_highlight.h"
#include "models/channel_qml.h"
#include "player/mpv_engine.h"
#include "player/player_service.h"
#include "player/process_setup.h"
#include "providers/app_provider.h"
#include "providers/channel_list_model.h"
#include "services/database_service.h"
#include "support/await.h"
#include "support/media_server.h"
#include "support/quick_items.h"

#include <QColor>
#include <QCursor>
#include <QDir>
#include <QElapsedTimer>
#include <QFont>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QProcess>
#include <QQmlApplicationEngine>
#include <QQmlComponent>
#include <QQmlExtensionPlugin>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTemporaryDir>
#include <QTest>

#include <clocale>
#include <cstdio>
#include <unistd.h>

// Makes its own feeds and logos, serves them from a local media server and loads a QML window
// whose MultiviewPlayer works on a PlayerService created here. The engines are made by the QML
// side, so main waits for them, sets their mpv options, and only then assigns the channels. Once
// every slot shows a picture and the warm-up is over, it notes starting values for the process and
// for each engine, samples memory once a second, and prints the differences. The pip scene uses
// the shared PlayerService instead and returns before any of the measuring. CPU and memory come
// from Linux's /proc and cover the whole process, not the players alone.
Q_IMPORT_QML_PLUGIN(ZenvioPlugin)

using namespace std::chrono_literals;

namespace {

using test_support::findItem;

struct Feed
{
    // UTF-8 text, used both as the label drawn into the video and as the channel's name.
    const char *name;
    const char *source; // lavfi video source
    // Frequency in hertz of the feed's sine tone.
    int tone;
};

// Four looks, reused round the slots.
constexpr Feed kFeeds[] = {
    {"Haber 24", "testsrc2=size=426x240:rate=25", 440},
    {"Spor Max", "smptehdbars=size=426x240:rate=25,hue=H=2*PI*t/12", 550},
    {"Belgesel HD", "mandelbrot=size=426x240:rate=25", 660},
    {"Müzik One", "life=size=426x240:rate=25:mold=10:ratio=0.2:life_color=#F10F4A:death_color=#1a0610", 770},
};
// Names for the channels after the first four, reused in a circle: channel index 4 gets "Sinema
// 1", and so does index 11, since (11 - 4) % 7 is 0.
constexpr const char *kMoreNames[] = {"Sinema 1", "Doğa TV", "Ekonomi", "Çocuk", "Yaşam", "Dizi Plus", "Gezi"};
// Has to stay above the video and audio rates together (500k + 96k) with room for the transport
// stream's own overhead. The server's pace is derived from it as well.
constexpr int kMuxRate = 800000; // bits per second
// Goes into the drawtext filter string as it stands, so the path must not hold characters with a
// meaning there, such as a colon.
const QString kFont = QStringLiteral("/usr/share/fonts/opentype/inter/Inter-Bold.otf");

// Adds the user and system time of all the process's threads since it started. Callers take the
// difference of two readings; an unreadable file gives 0.
double cpuSeconds()
{
    // utime and stime are fields 14 and 15 of /proc/self/stat, in clock ticks.
    QFile stat(QStringLiteral("/proc/self/stat"));
    if (!stat.open(QIODevice::ReadOnly))
        return 0;
    const QByteArray text = stat.readAll();
    // The second field is the program's name in parentheses and may itself hold spaces or
    // brackets, so the split starts after the last ')'. What is left begins with field 3, so field
    // n sits at index n - 3: utime at 11 and stime at 12.
    const QList<QByteArray> fields = text.mid(text.lastIndexOf(')') + 2).split(' ');
    const double ticks = static_cast<double>(sysconf(_SC_CLK_TCK));
    return (fields.value(11).toDouble() + fields.value(12).toDouble()) / ticks;
}

// CPU seconds per kind of thread (the name without its number: "llvmpipe-", "av:h264:df", …).
QHash<QString, double> cpuByThread()
{
    // Only threads alive at the moment of the call are listed, so the time of a thread that has
    // ended is not in the sum.
    QHash<QString, double> out;
    const double ticks = static_cast<double>(sysconf(_SC_CLK_TCK));
    const QStringList tasks = QDir(QStringLiteral("/proc/self/task")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString &task : tasks) {
        QFile stat(QStringLiteral("/proc/self/task/%1/stat").arg(task));
        // A thread can end between the listing and this open; it is then left out.
        if (!stat.open(QIODevice::ReadOnly))
            continue;
        const QByteArray text = stat.readAll();
        const qsizetype open = text.indexOf('(');
        const qsizetype close = text.lastIndexOf(')');
        QString name = QString::fromLatin1(text.mid(open + 1, close - open - 1));
        // Dropping the trailing digits lets the numbered threads of one pool share a key, and the
        // += below adds their times together.
        while (!name.isEmpty() && (name.back().isDigit()))
            name.chop(1);
        const QList<QByteArray> fields = text.mid(close + 2).split(' ');
        out[name] += (fields.value(11).toDouble() + fields.value(12).toDouble()) / ticks;
    }
    return out;
}

// Reads one kB figure from /proc/self/status and returns it in MB. The key includes its colon: for
// "VmRSS:" a line holding 204800 kB gives 200. A missing key or an unreadable file gives 0.
double statusMb(const char *key)
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith(key))
            return line.mid(static_cast<qsizetype>(qstrlen(key))).trimmed().split(' ').value(0).toDouble() / 1024.0;
    }
    return 0;
}

// Blocks until ffmpeg has written the file, and ends the whole program if it fails, since no slot
// could play without its feed.
void makeFeed(const QDir &dir, const Feed &feed, const QString &file, int seconds)
{
    // Puts a backslash before each space, so that the label stays one value in the filter string.
    // No shell is involved, so only ffmpeg's own syntax needs escaping.
    const QString label = QString::fromUtf8(feed.name).replace(QLatin1Char(' '), QStringLiteral("\\ "));
    // Both inputs are generated and have no end of their own; -t stands after them and so limits
    // the output. A -g of 50 at 25 frames a second puts a keyframe at least every 2 seconds, which
    // bounds how long a player that joins midway waits for a picture.
    const QStringList args = {
        QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-y"), QStringLiteral("-f"),
        QStringLiteral("lavfi"), QStringLiteral("-i"),
        QStringLiteral("%1,format=yuv420p").arg(QString::fromLatin1(feed.source)), QStringLiteral("-f"),
        QStringLiteral("lavfi"), QStringLiteral("-i"),
        QStringLiteral("sine=frequency=%1:sample_rate=48000").arg(feed.tone), QStringLiteral("-t"),
        QString::number(seconds), QStringLiteral("-vf"),
        QStringLiteral("drawtext=fontfile=%1:text=%2:fontsize=22:fontcolor=white:box=1:boxcolor=black@0.55:"
                       "boxborderw=8:x=16:y=16")
            .arg(kFont, label),
        QStringLiteral("-c:v"), QStringLiteral("libx264"), QStringLiteral("-preset"), QStringLiteral("veryfast"),
        QStringLiteral("-b:v"), QStringLiteral("500k"), QStringLiteral("-maxrate"), QStringLiteral("500k"),
        QStringLiteral("-bufsize"), QStringLiteral("500k"), QStringLiteral("-g"), QStringLiteral("50"),
        QStringLiteral("-pix_fmt"), QStringLiteral("yuv420p"), QStringLiteral("-c:a"), QStringLiteral("aac"),
        QStringLiteral("-b:a"), QStringLiteral("96k"),
        // A constant byte rate, so that one pace fits every feed.
        QStringLiteral("-muxrate"), QString::number(kMuxRate), QStringLiteral("-f"), QStringLiteral("mpegts"), file};
    QProcess ffmpeg;
    ffmpeg.setWorkingDirectory(dir.absolutePath());
    // Merges the error stream into the normal one, so that readAll() below returns ffmpeg's
    // messages.
    ffmpeg.setProcessChannelMode(QProcess::MergedChannels);
    ffmpeg.start(QStringLiteral("ffmpeg"), args);
    // Waits up to ten minutes. waitForFinished also returns false when ffmpeg could not be
    // started, so a missing program ends up here too.
    if (!ffmpeg.waitForFinished(600000) || ffmpeg.exitCode() != 0) {
        std::fprintf(stderr, "ffmpeg failed: %s\n", ffmpeg.readAll().constData());
        std::exit(1);
    }
}

// A channel logo: the initials on a coloured rounded badge.
void makeLogo(const QString &path, const QString &name, const QColor &colour)
{
    QImage image(112, 56, QImage::Format_ARGB32_Premultiplied);
    // A new QImage holds undefined pixels, so it has to be cleared before the badge is drawn.
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath badge;
    badge.addRoundedRect(QRectF(4, 4, 104, 48), 12, 12);
    p.fillPath(badge, colour);
    QFont font(QStringLiteral("Inter"));
    font.setPixelSize(24);
    font.setBold(true);
    p.setFont(font);
    p.setPen(Qt::white);
    QString initials;
    // "Belgesel HD" becomes "BH"; the drawing below keeps at most three letters.
    for (const QString &word : name.split(QLatin1Char(' ')))
        initials += word.left(1).toUpper();
    p.drawText(QRectF(4, 4, 104, 48), Qt::AlignCenter, initials.left(3));
    // The painter has to finish before the image it draws on is saved.
    p.end();
    image.save(path);
}

// The four required properties must all be given at creation, under these names. The Loader sits
// inside the shell's current screen and is active only for the multiview scene, so with pip it has
// no item. Its objectName is how main finds the player.
const char kScene[] = R"(
import QtQuick
import QtQuick.Window
import Zenvio

Window {
    id: win
    required property string scene
    required property int slotCount
    required property var channelModel
    required property var slotService
    color: Theme.background
    visible: true

    MainShell {
        id: shell
        anchors.fill: parent
        autoBootstrap: false
        Component.onCompleted: index = 1
    }
    Loader {
        id: multiview
        objectName: "multiviewLoader"
        parent: shell.currentScreen
        anchors.fill: parent
        active: win.scene === "multiview"
        sourceComponent: MultiviewPlayer {
            count: win.slotCount
            service: win.slotService
            channels: win.channelModel
        }
    }
}
)";

} // namespace

int main(int argc, char *argv[])
{
    process_setup::beforeApplication();
    // Declared before the other objects in main, so it is destroyed after them and the folder
    // outlasts whatever still uses it.
    QTemporaryDir home;
    qputenv("XDG_DATA_HOME", home.filePath(QStringLiteral("data")).toUtf8());
    qputenv("XDG_CONFIG_HOME", home.filePath(QStringLiteral("config")).toUtf8());
    QGuiApplication app(argc, argv);
    // Has to follow the application's constructor, which sets the locale from the environment on
    // Unix; mpv needs the C numeric locale, with a point as the decimal sign.
    process_setup::useMpvNumericLocale();

    const QStringList args = QGuiApplication::arguments();
    // Returns the word after the option's name, or the fallback when the name is absent or is the
    // last word.
    auto option = [&](const QString &name, const QString &fallback) {
        const qsizetype at = args.indexOf(name);
        return at >= 0 && at + 1 < args.size() ? args.at(at + 1) : fallback;
    };
    const int slotCount = option(QStringLiteral("--slots"), QStringLiteral("4")).toInt();
    const int seconds = option(QStringLiteral("--seconds"), QStringLiteral("30")).toInt();
    const int warmup = option(QStringLiteral("--warmup"), QStringLiteral("8")).toInt();
    const QString size = option(QStringLiteral("--size"), QStringLiteral("1280x800"));
    const QString threads = option(QStringLiteral("--threads"), QString());
    // Extra mpv options for the slot engines, "name=value,name=value".
    const QStringList extra = option(QStringLiteral("--mpv"), QString()).split(QLatin1Char(','), Qt::SkipEmptyParts);
    const QString shot = option(QStringLiteral("--shot"), QString());
    const QString scene = option(QStringLiteral("--scene"), QStringLiteral("multiview"));
    const bool strip = args.contains(QStringLiteral("--strip"));

    test_support::await(DatabaseService::instance().init());

    // Media: one file per look, long enough for the whole run.
    QTemporaryDir mediaDir;
    const QDir dir(mediaDir.path());
    // The defaults give 8 + 30 + 30 = 68 seconds; the extra 30 leave room for opening the window
    // and waiting for the first pictures.
    const int mediaSeconds = warmup + seconds + 30;
    std::fprintf(stderr, "making %d s feeds...\n", mediaSeconds);
    for (int i = 0; i < 4; ++i)
        makeFeed(dir, kFeeds[i], QStringLiteral("feed%1.ts").arg(i), mediaSeconds);
    test_support::MediaServer server(dir);
    // 800000 bits are 100000 bytes a second, the feeds' own constant rate, so the data arrives
    // about as fast as it is played.
    server.setLiveBytesPerSecond(kMuxRate / 8);
    server.setLiveHeadStart(3s);
    server.start();

    QList<Channel> channels;
    const QColor colours[] = {QColor(0x1E, 0x6F, 0xD9), QColor(0x14, 0x9E, 0x5A), QColor(0x8E, 0x44, 0xAD),
                              QColor(0xF1, 0x0F, 0x4A), QColor(0xE6, 0x7E, 0x22), QColor(0x16, 0xA0, 0x85)};
    // At least twelve, so that there are channels to pick from beyond the slots, and never fewer
    // than the slots, which each take the channel of their own index.
    const int channelCount = std::max(slotCount, 12);
    for (int i = 0; i < channelCount; ++i) {
        const QString name = i < 4 ? QString::fromUtf8(kFeeds[i].name) : QString::fromUtf8(kMoreNames[(i - 4) % 7]);
        const QString logo = QStringLiteral("logo%1.png").arg(i);
        std::optional<QString> logoUrl;
        if (i % 5 != 4) { // a few have none and show the television icon
            makeLogo(dir.filePath(logo), name, colours[i % 6]);
            logoUrl = server.url(QStringLiteral("/files/") + logo).toString();
        }
        // The feeds repeat every four channels, so a fifth slot plays the same file as the first.
        channels.append(Channel(QStringLiteral("ch%1").arg(i), name,
                                server.url(QStringLiteral("/live/feed%1.ts").arg(i % 4)).toString(), logoUrl));
    }
    ChannelListModel model;
    model.reset(channels);

    // The slots' own service: no sound device under Xvfb, but the audio is still decoded.
    PlayerService::Options options;
    options.slotConfig.audioOutput = QStringLiteral("null");
    options.mainConfig.audioOutput = QStringLiteral("null");
    options.wakeLock = false;
    PlayerService slotService(options);

    // Declared after the model and the service, so it is destroyed before them; the scene refers
    // to both by plain pointer.
    QQmlApplicationEngine engine;
    process_setup::configureEngine(engine);
    QQmlComponent component(&engine);
    // The QML comes from the string. The address only names it in messages and serves as the base
    // for relative paths, so no such file has to exist.
    component.setData(kScene, QUrl::fromLocalFile(mediaDir.filePath(QStringLiteral("bench_multiview.qml"))));
    if (!component.isReady()) {
        std::fprintf(stderr, "scene failed: %s\n", qPrintable(component.errorString()));
        return 1;
    }
    QVariantMap initial;
    initial.insert(QStringLiteral("scene"), scene);
    initial.insert(QStringLiteral("slotCount"), slotCount);
    initial.insert(QStringLiteral("channelModel"), QVariant::fromValue<QObject *>(&model));
    initial.insert(QStringLiteral("slotService"), QVariant::fromValue<QObject *>(&slotService));
    QObject *root = component.createWithInitialProperties(initial);
    // The cast gives null both when creation failed and when the root is not a window, so one
    // check covers both.
    auto *window = qobject_cast<QQuickWindow *>(root);
    if (!window) {
        std::fprintf(stderr, "scene failed: %s\n", qPrintable(component.errorString()));
        return 1;
    }
    window->resize(size.section(QLatin1Char('x'), 0, 0).toInt(), size.section(QLatin1Char('x'), 1, 1).toInt());
    // The pointer rests in the corner: a hovered tile would be drawn enlarged.
    QCursor::setPos(window->screen(), QPoint(0, window->height() - 1));
    QTest::qWait(800);

    // Plays through the shared service, so the null audio output set for slotService does not
    // apply here.
    if (scene == QLatin1String("pip")) {
        PlayerService &main = PlayerService::instance();
        main.initialize();
        test_support::await(main.playChannel(channels.at(1)));
        AppState::instance().setNowPlaying(channels.at(1));
        AppState::instance().setPipMode(true);
        // A width above 0 means a picture has been decoded, and the buffering test makes sure it
        // is playing. A timeout is only reported; the shot is still taken.
        if (!QTest::qWaitFor([&] { return main.mainPlayer()->videoWidth() > 0 && !main.mainPlayer()->buffering(); },
                             20000))
            std::fprintf(stderr, "the mini player shows no picture\n");
        QTest::qWait(warmup * 1000);
        if (!shot.isEmpty())
            window->grabWindow().save(shot);
        return 0;
    }

    auto *view = root->findChild<QQuickItem *>(QStringLiteral("multiviewLoader"))->property("item").value<QObject *>();
    auto *state = view->property("multiview").value<QObject *>();
    // The engines appear some time after the scene is created. Waiting for the exact number means
    // the options below reach every slot.
    if (!QTest::qWaitFor([&] { return slotService.multiPlayers().size() == slotCount; }, 10000)) {
        std::fprintf(stderr, "the slot engines were not made\n");
        return 1;
    }
    // Set before any channel is assigned, so that the options are in place when the decoders open.
    for (MpvEngine *slotEngine : slotService.multiPlayers()) {
        if (!threads.isEmpty())
            slotEngine->setMpvProperty(QStringLiteral("vd-lavc-threads"), threads);
        // The name ends at the first '=' and the rest is the value, so "a=b=c" sets a to "b=c". A
        // value cannot hold a comma, because the list was split on commas.
        for (const QString &pair : extra)
            slotEngine->setMpvProperty(pair.section(QLatin1Char('='), 0, 0), pair.section(QLatin1Char('='), 1));
    }
    for (int i = 0; i < slotCount; ++i)
        QMetaObject::invokeMethod(state, "assignChannel", Q_ARG(int, i),
                                  Q_ARG(QVariantMap, channel_qml::toMap(channels.at(i))));
    if (strip) {
        // Slots count from 0, so with 4 slots this is 3, the last one.
        state->setProperty("picking", slotCount - 1);
        FocusHighlight::instance().setActive(true);
        window->requestActivate();
        // Gives the strip time to be built and the window to become active before the entry is
        // looked up and focused.
        QTest::qWait(400);
        if (auto *entry = findItem(window->contentItem(), QStringLiteral("stripChannel2"))) {
            entry->forceActiveFocus();
            FocusHighlight::instance().setActive(true);
            std::fprintf(stderr, "strip entry focused: %d, window active: %d\n", entry->hasActiveFocus(),
                         window->isActive());
        }
    }
    // One list is kept for the rest of the run, because the starting values below are matched to
    // the engines by index.
    const QList<MpvEngine *> engines = slotService.multiPlayers();
    // Waits up to 30 seconds for the slowest slot. A timeout is printed as "no" and the
    // measurement goes on, so this line belongs to reading the results.
    const bool pictures = QTest::qWaitFor(
        [&] { return std::all_of(engines.begin(), engines.end(), [](MpvEngine *e) { return e->videoWidth() > 0; }); },
        30000);
    std::fprintf(stderr, "all %d slots show pictures: %s\n", slotCount, pictures ? "yes" : "no");
    // Keeps the cost of opening the streams and filling the buffers out of the figures.
    QTest::qWait(warmup * 1000);

    QList<std::chrono::milliseconds> startPositions;
    QList<qint64> startDrops;
    for (MpvEngine *e : engines) {
        startPositions.append(e->position());
        // mpv counts the frames dropped at output and those dropped by the decoder separately, so
        // the two are added. A property with no value counts as 0.
        startDrops.append(
            e->mpvProperty(QStringLiteral("frame-drop-count")).value_or(QStringLiteral("0")).toLongLong() +
            e->mpvProperty(QStringLiteral("decoder-frame-drop-count")).value_or(QStringLiteral("0")).toLongLong());
    }
    // Read right before the clock starts, so that CPU time and wall time cover the same stretch.
    const double cpuStart = cpuSeconds();
    const QHash<QString, double> threadsStart = cpuByThread();
    QElapsedTimer wall;
    wall.start();
    double rssMax = 0;
    double rssSum = 0;
    int samples = 0;
    // Each wait may run slightly over a second, so the rates below divide by the time really
    // elapsed and not by the requested seconds.
    while (wall.elapsed() < qint64(seconds) * 1000) {
        QTest::qWait(1000);
        const double rss = statusMb("VmRSS:");
        rssMax = std::max(rssMax, rss);
        rssSum += rss;
        ++samples;
    }
    // Gives the number of cores kept busy: 45 CPU seconds over 30 seconds is 1.5, printed as 150%.
    // It can pass 100% because the time of all threads is added up.
    const double cpu = (cpuSeconds() - cpuStart) / (static_cast<double>(wall.elapsed()) / 1000.0);
    const double elapsed = static_cast<double>(wall.elapsed()) / 1000.0;
    const QHash<QString, double> threadsEnd = cpuByThread();
    QList<std::pair<double, QString>> byThread;
    // A kind of thread that was not there at the start has no earlier value and counts from 0.
    for (auto it = threadsEnd.begin(); it != threadsEnd.end(); ++it)
        byThread.append({(it.value() - threadsStart.value(it.key())) / elapsed * 100, it.key()});
    // Largest share first; only the first eight are printed.
    std::sort(byThread.begin(), byThread.end(), std::greater<>());
    std::printf("threads:");
    for (qsizetype i = 0; i < std::min<qsizetype>(byThread.size(), 8); ++i)
        std::printf(" %s %.0f%%", qPrintable(byThread.at(i).second), byThread.at(i).first);
    std::printf("\n");
    std::printf("mpv=%s ", qPrintable(extra.join(QLatin1Char(','))));
    // rss_avg and rss_max come from the samples of the measured stretch, while hwm is the kernel's
    // peak since the process started, start-up included. The std::max avoids a division by zero
    // when --seconds is 0 and no sample was taken.
    std::printf("slots=%d threads=%s seconds=%d cpu=%.0f%% (of one core; %ld cores) rss_avg=%.0fMB rss_max=%.0fMB "
                "hwm=%.0fMB\n",
                slotCount, threads.isEmpty() ? "auto" : qPrintable(threads), seconds, cpu * 100,
                sysconf(_SC_NPROCESSORS_ONLN), rssSum / std::max(samples, 1), rssMax, statusMb("VmHWM:"));
    for (int i = 0; i < engines.size(); ++i) {
        MpvEngine *e = engines.at(i);
        const qint64 drops =
            e->mpvProperty(QStringLiteral("frame-drop-count")).value_or(QStringLiteral("0")).toLongLong() +
            e->mpvProperty(QStringLiteral("decoder-frame-drop-count")).value_or(QStringLiteral("0")).toLongLong() -
            startDrops.at(i);
        // A slot that kept up advances by about the measured time; 27.5 s of 30 s means it fell
        // 2.5 s behind.
        const double advanced = static_cast<double>((e->position() - startPositions.at(i)).count()) / 1000.0;
        std::printf("  slot %d: played %.1f s of %d s, dropped %lld frames, buffering now: %s\n", i + 1, advanced,
                    seconds, static_cast<long long>(drops), e->buffering() ? "yes" : "no");
    }
    // Output to a pipe or a file is held back in a buffer, so this puts the figures out before the
    // window is grabbed.
    std::fflush(stdout);
    // Taken after the measurement, so that grabbing and saving the picture add nothing to the CPU
    // and memory figures.
    if (!shot.isEmpty())
        window->grabWindow().save(shot);
    return 0;
}
