/*
 * Makes up a schedule for each live channel and delivers it in two shapes: an XMLTV document for
 * the whole catalogue and JSON listings for a single channel. Both rest on programmesOf, which
 * derives every length and title from a hash of the channel name, the UTC day and the slot number.
 * Nothing is stored between calls, so answers for different time windows agree wherever they
 * overlap. A channel with an empty epgId has no guide: xmltv leaves it out, and the JSON functions
 * return an empty epg_listings array.
 */
#include "demo_guide.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QXmlStreamWriter>

namespace demo {

namespace {

constexpr qint64 kDay = 86'400;

// The reference points into a table that lives until the program ends. An unknown genre gets the
// general list. No list may be empty, because programmesOf takes a remainder by its size.
const QStringList &titlesFor(const QString &genre)
{
    static const QHash<QString, QStringList> titles = {
        {QStringLiteral("news"),
         {QStringLiteral("Sabah Haberleri"), QStringLiteral("Gün Ortası"), QStringLiteral("Ana Haber"),
          QStringLiteral("Ekonomi Masası"), QStringLiteral("Dünya Gündemi"), QStringLiteral("Hava Durumu"),
          QStringLiteral("Gece Bülteni"), QStringLiteral("Tartışma Saati")}},
        {QStringLiteral("sport"),
         {QStringLiteral("Maç Önü"), QStringLiteral("Canlı: Süper Lig"), QStringLiteral("Basketbol Özeti"),
          QStringLiteral("Spor Gündemi"), QStringLiteral("Tribün Sesi"), QStringLiteral("Canlı: Avrupa Kupası"),
          QStringLiteral("Gol Gol Gol")}},
        {QStringLiteral("kids"),
         {QStringLiteral("Minik Kaşifler"), QStringLiteral("Uzay Kedisi"), QStringLiteral("Masal Saati"),
          QStringLiteral("Renkli Dünya"), QStringLiteral("Çizgi Film Kuşağı")}},
        {QStringLiteral("docs"),
         {QStringLiteral("Vahşi Doğa"), QStringLiteral("Antik Şehirler"), QStringLiteral("Okyanusun Derinlikleri"),
          QStringLiteral("Göç Yolları"), QStringLiteral("Bilim Dünyası")}},
        {QStringLiteral("music"),
         {QStringLiteral("Müzik Listesi"), QStringLiteral("Nostalji Kuşağı"), QStringLiteral("Canlı Performans"),
          QStringLiteral("Gece Melodileri")}},
        {QStringLiteral("adult"), {QStringLiteral("Gece Kuşağı"), QStringLiteral("Geç Saat Programı")}},
        {QStringLiteral("general"),
         {QStringLiteral("Güne Merhaba"), QStringLiteral("Yerli Dizi: Boğazdaki Ev"),
          QStringLiteral("Sinema: Kayıp Liman"), QStringLiteral("Yemek Zamanı"), QStringLiteral("Yarışma: Bil Bakalım"),
          QStringLiteral("Akşam Haberleri"), QStringLiteral("Talk Show"), QStringLiteral("Gece Sineması"),
          QStringLiteral("Belgesel Kuşağı")}},
    };
    static const QStringList fallback = titles.value(QStringLiteral("general"));
    const auto it = titles.constFind(genre);
    return it == titles.constEnd() ? fallback : *it;
}

// Turns the first three MD5 bytes into a 24-bit number, lowest byte first: hex bytes 10 02 00 give
// 0x000210, which is 528. MD5 yields the same bytes in every run, whereas qHash may be seeded per
// process. The bars keep the parts apart, so 1 and 23 do not hash like 12 and 3.
quint32 mix(const QString &a, qint64 b, int c)
{
    const QByteArray h = QCryptographicHash::hash((a + u'|' + QString::number(b) + u'|' + QString::number(c)).toUtf8(),
                                                  QCryptographicHash::Md5);
    return quint32(quint8(h.at(0))) | quint32(quint8(h.at(1))) << 8 | quint32(quint8(h.at(2))) << 16;
}

// 1704067200 becomes "20240101000000 +0000". The offset is fixed text, so the conversion has to
// stay in UTC.
QString xmltvTime(qint64 secs)
{
    return QDateTime::fromSecsSinceEpoch(secs, Qt::UTC).toString(QStringLiteral("yyyyMMddHHmmss")) +
           QStringLiteral(" +0000");
}

// This form names no zone; listing sends the epoch seconds beside it.
QString sqlTime(qint64 secs)
{
    return QDateTime::fromSecsSinceEpoch(secs, Qt::UTC).toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

QString base64(const QString &text)
{
    return QString::fromLatin1(text.toUtf8().toBase64());
}

// The id joins stream and position: stream 101 with index 2 gives 10100002, which leaves room for
// 100000 entries per channel in one answer. Note that epg_id carries the stream id, while the
// guide id goes into channel_id.
QJsonObject listing(const LiveChannel &channel, const Programme &p, int index)
{
    return QJsonObject{{QStringLiteral("id"), QString::number(channel.streamId * 100000 + index)},
                       {QStringLiteral("epg_id"), QString::number(channel.streamId)},
                       {QStringLiteral("title"), base64(p.title)},
                       {QStringLiteral("lang"), QStringLiteral("tr")},
                       {QStringLiteral("start"), sqlTime(p.start)},
                       {QStringLiteral("end"), sqlTime(p.stop)},
                       {QStringLiteral("description"), base64(p.description)},
                       {QStringLiteral("channel_id"), channel.epgId},
                       {QStringLiteral("start_timestamp"), QString::number(p.start)},
                       {QStringLiteral("stop_timestamp"), QString::number(p.stop)}};
}

} // namespace

// Fills each UTC day from midnight without gaps and keeps the programmes that touch the window, in
// time order. Days are always built from their first slot, even when `from` lies in the middle,
// because each start depends on the lengths before it.
QList<Programme> programmesOf(const LiveChannel &channel, qint64 from, qint64 to)
{
    // Minutes. 60 stands here twice, so it is drawn about one time in three.
    static const int lengths[] = {30, 45, 60, 60, 90, 120};
    QList<Programme> out;
    const QStringList &titles = titlesFor(channel.genre);
    // Starting a day early matters for negative times, where division rounds towards zero: from =
    // -1 gives day 0, and the step back reaches the day that really contains it. For other times
    // the extra day adds nothing, since its programmes end at midnight at the latest.
    for (qint64 day = (from / kDay) * kDay - kDay; day < to; day += kDay) {
        qint64 t = day;
        for (int slot = 0; t < day + kDay; ++slot) {
            const quint32 r = mix(channel.name, day, slot);
            // The last programme is cut at midnight so that the next day can start afresh: a 90
            // minute draw at 23:30 lasts only 30 minutes.
            const qint64 stop = qMin(day + kDay, t + qint64(lengths[r % 6]) * 60);
            // Both ends are half-open, so a programme that stops exactly at `from` or starts
            // exactly at `to` is left out.
            if (stop > from && t < to) {
                Programme p;
                p.start = t;
                p.stop = stop;
                // Dropping the low byte keeps the title from simply following the length. With r =
                // 528, 528 % 6 = 0 picks 30 minutes and 528 >> 8 = 2 picks the third title.
                p.title = titles.at((r >> 8) % titles.size());
                p.description = QStringLiteral("%1 ekranlarında: %2. Demo yayın akışı.").arg(channel.name, p.title);
                out.append(p);
            }
            t = stop;
        }
    }
    return out;
}

namespace {

void writeXmltv(QByteArray &out, const Catalogue &catalogue, const QString &origin, qint64 from, qint64 to)
{
    // The writer flushes into `out` only when it goes away.
    QXmlStreamWriter xml(&out);
    xml.setAutoFormatting(true);
    xml.writeStartDocument();
    xml.writeDTD(QStringLiteral("<!DOCTYPE tv SYSTEM \"xmltv.dtd\">"));
    xml.writeStartElement(QStringLiteral("tv"));
    xml.writeAttribute(QStringLiteral("generator-info-name"), QStringLiteral("Zenvio demo provider"));
    for (const LiveChannel &ch : catalogue.live) {
        if (ch.epgId.isEmpty())
            continue;
        xml.writeStartElement(QStringLiteral("channel"));
        xml.writeAttribute(QStringLiteral("id"), ch.epgId);
        xml.writeTextElement(QStringLiteral("display-name"), ch.name);
        // An empty element is closed by the writer itself, so the writeEndElement below ends the
        // channel, not the icon.
        xml.writeEmptyElement(QStringLiteral("icon"));
        xml.writeAttribute(QStringLiteral("src"), origin + QStringLiteral("/images/logo/%1.png").arg(ch.streamId));
        xml.writeEndElement();
    }
    // A second pass, because the XMLTV DTD wants all channels before the first programme. It must
    // skip the same channels as the first pass, or programmes would refer to ids that were never
    // declared.
    for (const LiveChannel &ch : catalogue.live) {
        if (ch.epgId.isEmpty())
            continue;
        for (const Programme &p : programmesOf(ch, from, to)) {
            xml.writeStartElement(QStringLiteral("programme"));
            xml.writeAttribute(QStringLiteral("start"), xmltvTime(p.start));
            xml.writeAttribute(QStringLiteral("stop"), xmltvTime(p.stop));
            xml.writeAttribute(QStringLiteral("channel"), ch.epgId);
            xml.writeStartElement(QStringLiteral("title"));
            xml.writeAttribute(QStringLiteral("lang"), QStringLiteral("tr"));
            xml.writeCharacters(p.title);
            xml.writeEndElement();
            xml.writeStartElement(QStringLiteral("desc"));
            xml.writeAttribute(QStringLiteral("lang"), QStringLiteral("tr"));
            xml.writeCharacters(p.description);
            xml.writeEndElement();
            xml.writeEndElement();
        }
    }
    xml.writeEndElement();
    xml.writeEndDocument();
}

} // namespace

// The writer lives in a function of its own, so it is destroyed and its text complete before `out`
// is returned.
QByteArray xmltv(const Catalogue &catalogue, const QString &origin, qint64 from, qint64 to)
{
    QByteArray out;
    writeXmltv(out, catalogue, origin, from, to);
    return out;
}

QByteArray shortEpg(const LiveChannel &channel, qint64 now, int limit)
{
    QJsonArray listings;
    if (!channel.epgId.isEmpty()) {
        int index = 0;
        // The window opens at `now`, so the programme on air comes first. It spans one day, which
        // caps the answer even if `limit` asks for more; a limit of zero or less gives an empty
        // list.
        for (const Programme &p : programmesOf(channel, now, now + kDay)) {
            if (listings.size() >= limit)
                break;
            listings.append(listing(channel, p, index++));
        }
    }
    return QJsonDocument(QJsonObject{{QStringLiteral("epg_listings"), listings}}).toJson(QJsonDocument::Compact);
}

QByteArray simpleDataTable(const LiveChannel &channel, qint64 now)
{
    QJsonArray listings;
    if (!channel.epgId.isEmpty()) {
        int index = 0;
        // Twelve hours either way, so the table follows the clock rather than the calendar day.
        for (const Programme &p : programmesOf(channel, now - kDay / 2, now + kDay / 2)) {
            QJsonObject o = listing(channel, p, index++);
            // At a programme change only the new one counts as playing, since `stop` is exclusive.
            o.insert(QStringLiteral("now_playing"), p.start <= now && now < p.stop ? 1 : 0);
            // Only programmes that have ended can be replayed, and only on a channel with an
            // archive.
            o.insert(QStringLiteral("has_archive"), channel.archive && p.stop <= now ? 1 : 0);
            listings.append(o);
        }
    }
    return QJsonDocument(QJsonObject{{QStringLiteral("epg_listings"), listings}}).toJson(QJsonDocument::Compact);
}

} // namespace demo
