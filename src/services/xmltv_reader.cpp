#include "services/xmltv_reader.h"

#include <QXmlStreamReader>

#include <zlib.h>

#include <array>

namespace {

constexpr qsizetype kInflateChunk = 256 * 1024;

// Days from 1970-01-01 to a civil date (proleptic Gregorian).
qint64 daysFromCivil(int y, unsigned m, unsigned d)
{
    y -= m <= 2 ? 1 : 0;
    const qint64 era = (y >= 0 ? y : y - 399) / 400;
    const auto yoe = static_cast<unsigned>(y - era * 400);
    const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + static_cast<qint64>(doe) - 719468;
}

bool readDigits(QStringView s, qsizetype at, qsizetype n, int &out)
{
    if (at + n > s.size())
        return false;
    int v = 0;
    for (qsizetype i = at; i < at + n; ++i) {
        const QChar c = s[i];
        if (c < u'0' || c > u'9')
            return false;
        v = v * 10 + (c.unicode() - u'0');
    }
    out = v;
    return true;
}

// Whether an xml:lang value names the preferred language ("en" matches "en", "EN", "en-GB").
bool languageMatches(QStringView lang, const QString &preferred)
{
    if (preferred.isEmpty() || lang.isEmpty())
        return false;
    const qsizetype dash = lang.indexOf(u'-');
    const QStringView base = dash < 0 ? lang : lang.left(dash);
    return base.compare(preferred, Qt::CaseInsensitive) == 0 || lang.compare(preferred, Qt::CaseInsensitive) == 0;
}

enum class Field { None, Title, Description, Category, DisplayName };

// A text of a programme given in several languages: the preferred one wins, else the first.
struct PickedText
{
    QString value;
    int rank = 3; // 0 preferred language, 1 no language, 2 another language, 3 nothing yet

    void offer(QString text, int r)
    {
        if (r < rank) {
            value = std::move(text);
            rank = r;
        }
    }
    void clear()
    {
        value.clear();
        rank = 3;
    }
};

} // namespace

struct XmltvReader::Impl
{
    ChannelFn onChannel;
    ProgrammeFn onProgramme;
    QString preferred;
    XmltvLimits limits;

    QXmlStreamReader xml;
    QByteArray head; // the first bytes, until the format is known
    enum class Format { Unknown, Plain, Gzip } format = Format::Unknown;
    z_stream zs{};
    bool zInit = false;
    bool zEnded = false;
    QByteArray zOut;

    qint64 bytes = 0;
    qint64 programmes = 0;
    qint64 skipped = 0;
    QString cut;
    bool sawRoot = false;
    bool done = false;

    // Current element state.
    bool inProgramme = false;
    bool inChannel = false;
    XmltvChannel channel;
    XmltvProgramme programme;
    bool programmeValid = false;
    PickedText title, desc, category;
    Field field = Field::None;
    int fieldRank = 1;
    QString text;

    ~Impl()
    {
        if (zInit)
            inflateEnd(&zs);
    }

    int rankOf(QStringView lang) const
    {
        if (preferred.isEmpty())
            return 1; // no preference: the first one given
        if (languageMatches(lang, preferred))
            return 0;
        return lang.isEmpty() ? 1 : 2;
    }

    void setCut(const QString &why)
    {
        if (cut.isEmpty())
            cut = why;
    }

    void startElement()
    {
        const QStringView name = xml.name();
        if (!sawRoot) {
            if (name != u"tv")
                throw XmltvError(QStringLiteral("Not an XMLTV guide (the document starts with <%1>)").arg(name));
            sawRoot = true;
            return;
        }
        if (inProgramme) {
            const QXmlStreamAttributes attrs = xml.attributes();
            QStringView lang = attrs.value(QLatin1String("lang"));
            if (lang.isEmpty())
                lang = attrs.value(QLatin1String("xml:lang"));
            if (name == u"title")
                field = Field::Title;
            else if (name == u"desc")
                field = Field::Description;
            else if (name == u"category")
                field = Field::Category;
            else
                return;
            fieldRank = rankOf(lang);
            text.clear();
            return;
        }
        if (inChannel) {
            if (name == u"display-name") {
                field = Field::DisplayName;
                text.clear();
            }
            return;
        }
        if (name == u"programme") {
            inProgramme = true;
            const QXmlStreamAttributes attrs = xml.attributes();
            programme = XmltvProgramme{};
            programme.channelId = attrs.value(QLatin1String("channel")).toString();
            const auto start = parseTime(attrs.value(QLatin1String("start")));
            const auto stop = parseTime(attrs.value(QLatin1String("stop")));
            programmeValid = start && stop && *stop > *start && !programme.channelId.isEmpty();
            if (programmeValid) {
                programme.startMs = *start;
                programme.stopMs = *stop;
            }
            title.clear();
            desc.clear();
            category.clear();
        } else if (name == u"channel") {
            inChannel = true;
            channel = XmltvChannel{};
            channel.id = xml.attributes().value(QLatin1String("id")).toString();
        }
    }

    void endElement()
    {
        const QStringView name = xml.name();
        if (field != Field::None) {
            switch (field) {
            case Field::Title:
                title.offer(text.trimmed(), fieldRank);
                break;
            case Field::Description:
                desc.offer(text.trimmed(), fieldRank);
                break;
            case Field::Category:
                category.offer(text.trimmed(), fieldRank);
                break;
            case Field::DisplayName:
                if (const QString n = text.trimmed(); !n.isEmpty())
                    channel.displayNames.append(n);
                break;
            case Field::None:
                break;
            }
            field = Field::None;
            text.clear();
            return;
        }
        if (inProgramme && name == u"programme") {
            inProgramme = false;
            if (!programmeValid) {
                ++skipped;
                return;
            }
            if (programmes >= limits.maxProgrammes) {
                setCut(QStringLiteral("The guide has more than %1 programmes; the rest was left out")
                           .arg(limits.maxProgrammes));
                return;
            }
            programme.title = std::move(title.value);
            programme.description = std::move(desc.value);
            programme.category = std::move(category.value);
            ++programmes;
            onProgramme(programme);
        } else if (inChannel && name == u"channel") {
            inChannel = false;
            if (!channel.id.isEmpty())
                onChannel(channel);
        }
    }

    // Reads every complete token the XML reader holds.
    void drain(bool atEnd)
    {
        while (cut.isEmpty()) {
            const QXmlStreamReader::TokenType t = xml.readNext();
            switch (t) {
            case QXmlStreamReader::Invalid:
                if (xml.error() == QXmlStreamReader::PrematureEndOfDocumentError && !atEnd)
                    return;
                if (xml.error() == QXmlStreamReader::PrematureEndOfDocumentError)
                    throw XmltvError(sawRoot ? QStringLiteral("The guide document ends early")
                                             : QStringLiteral("The guide is empty"));
                throw XmltvError(QStringLiteral("Malformed guide XML at line %1: %2")
                                     .arg(xml.lineNumber())
                                     .arg(xml.errorString()));
            case QXmlStreamReader::DTD:
                if (!xml.entityDeclarations().isEmpty())
                    throw XmltvError(QStringLiteral("The guide declares XML entities of its own; refused"));
                break;
            case QXmlStreamReader::StartElement:
                startElement();
                break;
            case QXmlStreamReader::EndElement:
                endElement();
                break;
            case QXmlStreamReader::Characters:
                if (field != Field::None)
                    text += xml.text();
                break;
            case QXmlStreamReader::EndDocument:
                done = true;
                return;
            default:
                break;
            }
        }
    }

    void pushXml(const char *data, qsizetype size, bool atEnd)
    {
        if (!cut.isEmpty() || done)
            return;
        bool cutHere = false;
        if (size > 0) {
            const qint64 room = limits.maxBytes - bytes;
            if (size > room) {
                size = static_cast<qsizetype>(std::max<qint64>(room, 0));
                cutHere = true;
            }
            bytes += size;
            xml.addData(QByteArray(data, size));
        }
        drain(atEnd && !cutHere);
        if (cutHere)
            setCut(QStringLiteral("The guide is larger than %1 MB; the rest was left out")
                       .arg(limits.maxBytes / (1024 * 1024)));
    }

    void inflateSome(const char *data, qsizetype size)
    {
        zs.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(data));
        zs.avail_in = static_cast<uInt>(size);
        while (zs.avail_in > 0 && cut.isEmpty()) {
            if (zEnded) {
                // Another gzip member may follow (concatenated files); anything else is ignored.
                if (zs.avail_in < 2 || zs.next_in[0] != 0x1f || zs.next_in[1] != 0x8b) {
                    zs.avail_in = 0;
                    break;
                }
                inflateReset(&zs);
                zEnded = false;
            }
            zs.next_out = reinterpret_cast<Bytef *>(zOut.data());
            zs.avail_out = static_cast<uInt>(zOut.size());
            const int rc = inflate(&zs, Z_NO_FLUSH);
            if (rc != Z_OK && rc != Z_STREAM_END && rc != Z_BUF_ERROR)
                throw XmltvError(QStringLiteral("The guide's compressed data is damaged (%1)")
                                     .arg(QString::fromLatin1(zs.msg ? zs.msg : "inflate failed")));
            const qsizetype produced = zOut.size() - static_cast<qsizetype>(zs.avail_out);
            if (produced > 0)
                pushXml(zOut.constData(), produced, false);
            if (rc == Z_STREAM_END)
                zEnded = true;
            else if (rc == Z_BUF_ERROR && produced == 0)
                break;
        }
    }

    void route(const char *data, qsizetype size)
    {
        if (format == Format::Gzip)
            inflateSome(data, size);
        else
            pushXml(data, size, false);
    }

    void decideFormat()
    {
        const bool gz = head.size() >= 2 && static_cast<uchar>(head[0]) == 0x1f && static_cast<uchar>(head[1]) == 0x8b;
        format = gz ? Format::Gzip : Format::Plain;
        if (gz) {
            if (inflateInit2(&zs, 15 + 16) != Z_OK)
                throw XmltvError(QStringLiteral("Cannot start the decompressor"));
            zInit = true;
            zOut.resize(kInflateChunk);
        }
        const QByteArray first = std::exchange(head, {});
        route(first.constData(), first.size());
    }
};

XmltvReader::XmltvReader(ChannelFn onChannel, ProgrammeFn onProgramme, QString preferredLanguage, XmltvLimits limits)
    : d(std::make_unique<Impl>())
{
    d->onChannel = std::move(onChannel);
    d->onProgramme = std::move(onProgramme);
    d->preferred = std::move(preferredLanguage);
    d->limits = limits;
    // Entities are never fetched from elsewhere; QXmlStreamReader only knows declared ones.
    d->xml.setNamespaceProcessing(false);
}

XmltvReader::~XmltvReader() = default;

void XmltvReader::feed(QByteArrayView chunk)
{
    if (chunk.isEmpty() || !d->cut.isEmpty())
        return;
    if (d->format == Impl::Format::Unknown) {
        d->head.append(chunk.data(), chunk.size());
        if (d->head.size() >= 2)
            d->decideFormat();
        return;
    }
    d->route(chunk.data(), chunk.size());
}

void XmltvReader::finish()
{
    if (d->format == Impl::Format::Unknown) {
        if (d->head.isEmpty())
            throw XmltvError(QStringLiteral("The guide is empty"));
        d->decideFormat();
    }
    if (!d->cut.isEmpty())
        return;
    if (d->format == Impl::Format::Gzip && !d->zEnded)
        throw XmltvError(QStringLiteral("The guide's compressed data ends early"));
    d->pushXml(nullptr, 0, true);
    if (!d->done && d->cut.isEmpty())
        throw XmltvError(QStringLiteral("The guide document ends early"));
}

bool XmltvReader::wasCut() const
{
    return !d->cut.isEmpty();
}

QString XmltvReader::cutReason() const
{
    return d->cut;
}

qint64 XmltvReader::xmlBytes() const
{
    return d->bytes;
}

qint64 XmltvReader::programmeCount() const
{
    return d->programmes;
}

qint64 XmltvReader::skippedProgrammes() const
{
    return d->skipped;
}

std::optional<qint64> XmltvReader::parseTime(QStringView text)
{
    text = text.trimmed();
    int y = 0, mo = 0, da = 0, h = 0, mi = 0, se = 0;
    if (!readDigits(text, 0, 4, y) || !readDigits(text, 4, 2, mo) || !readDigits(text, 6, 2, da)
        || !readDigits(text, 8, 2, h) || !readDigits(text, 10, 2, mi))
        return std::nullopt;
    qsizetype at = 12;
    if (readDigits(text, 12, 2, se))
        at = 14;
    if (mo < 1 || mo > 12 || da < 1 || da > 31 || h > 23 || mi > 59 || se > 60)
        return std::nullopt;
    qint64 offsetMin = 0;
    QStringView rest = text.mid(at).trimmed();
    if (!rest.isEmpty()) {
        const QChar sign = rest[0];
        int oh = 0, om = 0;
        if ((sign != u'+' && sign != u'-') || !readDigits(rest, 1, 2, oh) || !readDigits(rest, 3, 2, om)
            || rest.size() != 5)
            return std::nullopt;
        offsetMin = (oh * 60 + om) * (sign == u'-' ? -1 : 1);
    }
    const qint64 days = daysFromCivil(y, static_cast<unsigned>(mo), static_cast<unsigned>(da));
    const qint64 secs = days * 86400 + h * 3600 + mi * 60 + se - offsetMin * 60;
    return secs * 1000;
}
