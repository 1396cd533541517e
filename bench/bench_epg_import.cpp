// The guide import at full size: a generated XMLTV of many channels and programmes, gzipped,
// imported with the app's reader into a fresh store, beside a bare gunzip and byte scan of the
// same file; then now/next for a screenful of rows out of all the channels.
//   bench_epg_import [--programmes N] [--channels N] [--keep DIR]
#include "bench_util.h"
#include "services/epg_import.h"
#include "services/epg_service.h"
#include "services/epg_store.h"
#include "utils/clock.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDateTime>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <zlib.h>

#include <cstdio>
#include <cstring>

namespace {

QByteArray xmltvTime(qint64 secs)
{
    return QDateTime::fromSecsSinceEpoch(secs, Qt::UTC).toString(QStringLiteral("yyyyMMddHHmmss")).toLatin1() +
           " +0000";
}

// Writes the guide gzipped, a piece at a time; returns the plain size.
qint64 generate(const QString &path, qint64 programmes, int channels, qint64 nowSecs)
{
    gzFile out = gzopen(QFile::encodeName(path).constData(), "wb1");
    qint64 plain = 0;
    auto put = [&](const QByteArray &b) {
        gzwrite(out, b.constData(), static_cast<unsigned>(b.size()));
        plain += b.size();
    };
    put("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<!DOCTYPE tv SYSTEM \"xmltv.dtd\">\n<tv "
        "generator-info-name=\"bench\">\n");
    for (int c = 0; c < channels; ++c)
        put("<channel id=\"ch" + QByteArray::number(c) + ".tv\"><display-name lang=\"tr\">Kanal " +
            QByteArray::number(c) + "</display-name><icon src=\"http://logo/" + QByteArray::number(c) +
            ".png\"/></channel>\n");
    const qint64 perChannel = programmes / channels;
    const qint64 slot = 30 * 60;
    const qint64 first = nowSecs - (perChannel / 2) * slot;
    for (int c = 0; c < channels; ++c) {
        const QByteArray id = "ch" + QByteArray::number(c) + ".tv";
        for (qint64 i = 0; i < perChannel; ++i) {
            const qint64 s = first + i * slot;
            put("<programme start=\"" + xmltvTime(s) + "\" stop=\"" + xmltvTime(s + slot) + "\" channel=\"" + id +
                "\"><title lang=\"tr\">Program " + QByteArray::number(i) +
                " &amp; haber</title><title lang=\"en\">Show " + QByteArray::number(i) +
                "</title><desc lang=\"tr\">Kanal " + QByteArray::number(c) +
                " için günün programı, canlı yayın ve tekrarlar.</desc><category "
                "lang=\"tr\">Haber</category></programme>\n");
        }
    }
    put("</tv>\n");
    gzclose(out);
    return plain;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    parser.addOption(
        {QStringLiteral("programmes"), QStringLiteral("Programmes."), QStringLiteral("n"), QStringLiteral("1000000")});
    parser.addOption(
        {QStringLiteral("channels"), QStringLiteral("Channels."), QStringLiteral("n"), QStringLiteral("20000")});
    parser.addOption(
        {QStringLiteral("keep"), QStringLiteral("Write the files into DIR and keep them."), QStringLiteral("dir")});
    // scripts/bench hands every bench the catalogue folder; this one makes its own guide.
    parser.addOption({QStringLiteral("data"), QStringLiteral("Ignored."), QStringLiteral("dir")});
    parser.process(app);
    const qint64 programmes = parser.value(QStringLiteral("programmes")).toLongLong();
    const int channels = parser.value(QStringLiteral("channels")).toInt();
    QTemporaryDir tmp;
    const QString dir = parser.isSet(QStringLiteral("keep")) ? parser.value(QStringLiteral("keep")) : tmp.path();
    const QString gzPath = dir + QStringLiteral("/guide.xml.gz");
    const qint64 nowSecs = QDateTime::currentSecsSinceEpoch();

    QElapsedTimer t;
    t.start();
    const qint64 plain = generate(gzPath, programmes, channels, nowSecs);
    std::printf("generated: %lld programmes, %d channels, %.1f MB plain, %.1f MB gzipped (%.1f s)\n",
                static_cast<long long>(programmes), channels, plain / 1048576.0, QFileInfo(gzPath).size() / 1048576.0,
                t.elapsed() / 1000.0);
    const double rssBefore = bench::currentRssMb();

    // Reference: gunzip and look at every byte, nothing more.
    t.restart();
    {
        gzFile in = gzopen(QFile::encodeName(gzPath).constData(), "rb");
        gzbuffer(in, 256 * 1024);
        QByteArray buf(256 * 1024, Qt::Uninitialized);
        qint64 tags = 0;
        int n = 0;
        while ((n = gzread(in, buf.data(), static_cast<unsigned>(buf.size()))) > 0) {
            const char *p = buf.constData();
            const char *end = p + n;
            while ((p = static_cast<const char *>(std::memchr(p, '<', static_cast<size_t>(end - p))))) {
                ++tags;
                ++p;
            }
        }
        gzclose(in);
        std::printf("bare gunzip + byte scan: %.2f s (%lld tags)\n", t.elapsed() / 1000.0,
                    static_cast<long long>(tags));
    }

    // The reader alone: gunzip and parse, programmes dropped.
    t.restart();
    {
        qint64 seen = 0;
        XmltvReader reader([](const XmltvChannel &) {}, [&](const XmltvProgramme &) { ++seen; }, QStringLiteral("tr"));
        QFile f(gzPath);
        if (f.open(QIODevice::ReadOnly)) {
            QByteArray buf(256 * 1024, Qt::Uninitialized);
            qint64 n = 0;
            while ((n = f.read(buf.data(), buf.size())) > 0)
                reader.feed(QByteArrayView(buf.constData(), n));
            reader.finish();
        }
        std::printf("reader alone (gunzip + parse): %.2f s (%lld programmes)\n", t.elapsed() / 1000.0,
                    static_cast<long long>(seen));
    }

    t.restart();
    EpgImportResult r;
    {
        EpgStore store(dir + QStringLiteral("/epg.sqlite"));
        EpgImport import(store, QStringLiteral("bench"), EpgChannelMatcher(), QStringLiteral("tr"), XmltvLimits{},
                         nowSecs * 1000);
        feedFile(import, gzPath);
        r = import.finish(QStringLiteral("bench"));
    }
    std::printf("import (read + parse + store + index): %.2f s, %lld programmes, %lld channels\n", t.elapsed() / 1000.0,
                static_cast<long long>(r.programmes), static_cast<long long>(r.channels));
    std::printf("peak RSS %.0f MB (before the import %.0f MB)\n", bench::peakRssMb(), rssBefore);

    // Now/next of a screenful of rows, the windows in memory as the list would hold them.
    EpgService epg;
    QStringList visible;
    {
        EpgStore store(dir + QStringLiteral("/epg.sqlite"));
        QStringList ids;
        for (int c = 0; c < channels; c += std::max(1, channels / 40))
            ids.append(QStringLiteral("ch%1.tv").arg(c));
        t.restart();
        const auto windows = store.window(QStringLiteral("bench"), ids, nowSecs * 1000 - EpgService::kWindowBeforeMs,
                                          nowSecs * 1000 + EpgService::kWindowAfterMs);
        std::printf("windows of %lld channels from the store: %.1f ms\n", static_cast<long long>(ids.size()),
                    t.nsecsElapsed() / 1e6);
        for (auto it = windows.cbegin(); it != windows.cend(); ++it)
            epg.setPrograms(it.key(), it.value());
        visible = ids.mid(0, 20);
    }
    const int frames = 1000;
    t.restart();
    qint64 found = 0;
    for (int f = 0; f < frames; ++f) {
        for (const QString &id : visible)
            found += epg.nowNext(id).isEmpty() ? 0 : 1;
    }
    std::printf("now/next for %lld visible rows: %.3f ms per frame (%lld found)\n",
                static_cast<long long>(visible.size()), t.nsecsElapsed() / 1e6 / frames, static_cast<long long>(found));
    return 0;
}
