/*
 * Generates a synthetic TV guide whose size is set by two numbers and streams it to disk in small
 * pieces, so the whole document is never held in memory. writeGuide puts out the header, then
 * every channel, then the programmes grouped by channel, taking its times from xmltvTime.
 * guideChannelId gives callers the same ids the written guide uses.
 */
#pragma once

// A generated XMLTV guide for the guide benchmarks: `channels` channels "ch<N>.tv" with
// programmes of half an hour each, centred on now, written gzipped a piece at a time.
#include <QByteArray>
#include <QDateTime>
#include <QFile>
#include <QString>

#include <zlib.h>

namespace bench {

// The +0000 suffix is fixed, so the digits must be formatted in UTC: 0 gives "19700101000000
// +0000".
inline QByteArray xmltvTime(qint64 secs)
{
    return QDateTime::fromSecsSinceEpoch(secs, Qt::UTC).toString(QStringLiteral("yyyyMMddHHmmss")).toLatin1() +
           " +0000";
}

inline QString guideChannelId(int channel)
{
    return QStringLiteral("ch%1.tv").arg(channel);
}

// Writes the guide gzipped; returns the plain size.
inline qint64 writeGuide(const QString &path, qint64 programmes, int channels, qint64 nowSecs)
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
    // Integer division drops the remainder: 1000 programmes over 300 channels gives 3 each, 900 in
    // all. `channels` must not be zero.
    const qint64 perChannel = programmes / channels;
    const qint64 slot = 30 * 60;
    // With 4 programmes per channel the first starts 3600 s before `nowSecs`, and the third
    // exactly at it.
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

} // namespace bench
