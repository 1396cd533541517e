// The guide reader and the programme store: what a document becomes, and what a broken one
// leaves behind.
#include "services/epg_import.h"
#include "services/epg_store.h"
#include "services/xmltv_reader.h"

#include "support/gzip.h"
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>
#include <sys/wait.h>
#include <unistd.h>
#include <zlib.h>

using namespace Qt::StringLiterals;

using test_support::gzip;

namespace {

// Wraps a body in the XML declaration, a DOCTYPE and the tv root. The DOCTYPE matters beyond
// looks: it names an external DTD, so an undeclared entity such as &nbsp; is tolerated in these
// documents, while the same entity in a document without a DOCTYPE is malformed.
QByteArray doc(const QByteArray &body)
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<!DOCTYPE tv SYSTEM \"xmltv.dtd\">\n<tv>" + body + "</tv>\n";
}

// What one run of the reader leaves behind. An error is the message of a thrown XmltvError; a cut
// is the reason the reader stopped at a limit, which is not a failure and leaves error empty.
struct Read
{
    QList<XmltvChannel> channels;
    QList<XmltvProgramme> programmes;
    QString error;
    QString cut;
    qint64 skipped = 0;
};

// Feeds the data in pieces of `step` bytes, as a download would arrive.
Read readAll(const QByteArray &data, qsizetype step = 7, const QString &lang = {}, XmltvLimits limits = {})
{
    // The callbacks append to r by reference, so it is declared before the reader. Records
    // delivered before an exception stay in it.
    Read r;
    XmltvReader reader([&](const XmltvChannel &c) { r.channels.append(c); },
                       [&](const XmltvProgramme &p) { r.programmes.append(p); }, lang, limits);
    try {
        // Empty data runs this loop zero times, so the complaint about an empty document has to
        // come from finish().
        for (qsizetype at = 0; at < data.size(); at += step)
            reader.feed(QByteArrayView(data.constData() + at, std::min(step, data.size() - at)));
        // Kept inside the try because input that merely stops too soon can be recognised only once
        // no more bytes will follow.
        reader.finish();
    } catch (const XmltvError &e) {
        r.error = e.message();
    }
    // Read after the catch, so the cut reason and the skip count are filled in for a failed run
    // too.
    r.cut = reader.cutReason();
    r.skipped = reader.skippedProgrammes();
    return r;
}

// Milliseconds since the epoch for a UTC wall time, with months counted from 1. Building the time
// in UTC keeps the expected values independent of the machine's time zone.
qint64 utc(int y, int mo, int d, int h, int mi)
{
    return QDateTime(QDate(y, mo, d), QTime(h, mi), Qt::UTC).toMSecsSinceEpoch();
}

// Shared by many tests, which rely on its counts: two channels and three programmes, two of them
// on one.tr and one on two.tr. The Turkish letters take several bytes in UTF-8, so small feed
// steps split characters as well as tags.
const QByteArray kTwoChannels = doc(R"(
<channel id="one.tr"><display-name lang="tr">Bir TV</display-name></channel>
<channel id="two.tr"><display-name>İki Haber HD</display-name></channel>
<programme start="20261215100000 +0000" stop="20261215110000 +0000" channel="one.tr"><title>Sabah</title></programme>
<programme start="20261215110000 +0000" stop="20261215120000 +0000" channel="one.tr"><title>Öğle</title></programme>
<programme start="20261215100000 +0000" stop="20261215103000 +0000" channel="two.tr"><title>Haber</title></programme>
)");

} // namespace

// Reader tests go through readAll() and look at the records. Store tests drive an EpgImport in a
// fixed order, beginDocument(), feed(), endDocument(), then finish(), and query the EpgStore
// afterwards; their databases live in temporary directories, so no test sees another's rows.
class TestXmltvGuide : public QObject
{
    Q_OBJECT

private slots:
    void times_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<qint64>("expected"); // -1: refused
        // The offset is subtracted to reach UTC: 21:00 at +0300 is 18:00.
        QTest::newRow("plus three hours") << u"20261215210000 +0300"_s << utc(2026, 12, 15, 18, 0);
        // Subtracting a negative offset moves forward and over midnight: 21:00 plus five hours is
        // 02:00 on the 16th.
        QTest::newRow("minus five hours") << u"20261215210000 -0500"_s << utc(2026, 12, 16, 2, 0);
        QTest::newRow("no offset is UTC") << u"20261215210000"_s << utc(2026, 12, 15, 21, 0);
        // The last two offset digits are minutes, not a decimal fraction: 21:00 less 5:30 is
        // 15:30.
        QTest::newRow("half-hour offset") << u"20261215210000 +0530"_s << utc(2026, 12, 15, 15, 30);
        // Twelve digits are accepted with the seconds taken as zero, and the offset still applies:
        // 21:00 less one hour is 20:00.
        QTest::newRow("no seconds") << u"202612152100 +0100"_s << utc(2026, 12, 15, 20, 0);
        // 01:00 on 1 January less three hours is 22:00 on 31 December, so day, month and year all
        // have to roll back.
        QTest::newRow("offset across new year") << u"20270101010000 +0300"_s << utc(2026, 12, 31, 22, 0);
        QTest::newRow("leap day") << u"20280229120000 +0000"_s << utc(2028, 2, 29, 12, 0);
        QTest::newRow("month 13") << u"20261315210000 +0000"_s << qint64(-1);
        QTest::newRow("letters") << u"2026121521x000"_s << qint64(-1);
        // An offset without its sign refuses the whole time; it is not dropped and the rest read
        // as UTC.
        QTest::newRow("bad offset") << u"20261215210000 0300"_s << qint64(-1);
        QTest::newRow("empty") << QString() << qint64(-1);
    }
    void times()
    {
        QFETCH(QString, text);
        QFETCH(qint64, expected);
        const auto got = XmltvReader::parseTime(text);
        // No row expects a time before 1970, which leaves negative numbers free to mean refusal.
        // In the other branch value_or(-1) turns an unexpected refusal into a plain mismatch.
        if (expected < 0)
            QVERIFY(!got);
        else
            QCOMPARE(got.value_or(-1), expected);
    }

    void programmesAndChannelsInChunks()
    {
        // One byte at a time breaks every tag and multi-byte letter apart, 13 puts the breaks at
        // shifting places, and 1 << 20 exceeds the document, so it arrives in one call. The
        // results must not differ.
        for (const qsizetype step : {qsizetype(1), qsizetype(13), qsizetype(1 << 20)}) {
            const Read r = readAll(kTwoChannels, step);
            QVERIFY2(r.error.isEmpty(), qPrintable(r.error));
            QCOMPARE(r.channels.size(), 2);
            // The İ is two bytes, so at step 1 its halves come in separate feed() calls and must
            // be joined before decoding.
            QCOMPARE(r.channels[1].displayNames, QStringList{u"İki Haber HD"_s});
            QCOMPARE(r.programmes.size(), 3);
            QCOMPARE(r.programmes[1].title, u"Öğle"_s);
            QCOMPARE(r.programmes[1].startMs, utc(2026, 12, 15, 11, 0));
            QCOMPARE(r.programmes[2].channelId, u"two.tr"_s);
        }
    }

    void preferredLanguage_data()
    {
        QTest::addColumn<QString>("lang");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("desc");
        // The description is marked "TR" in capitals, so language codes are compared without
        // regard to case.
        QTest::newRow("turkish") << u"tr"_s << u"Haberler & Spor"_s << u"Günün haberleri"_s;
        // The title is marked "en-GB" and the description plain "en"; a request for "en" takes
        // both.
        QTest::newRow("english by region code") << u"en"_s << u"News"_s << u"Today's news"_s;
        // Two fallbacks in one row: the title has an unmarked variant and takes it, although it
        // comes last, while the description has none and falls back to its first variant.
        QTest::newRow("missing language takes the unmarked one") << u"de"_s << u"Nachrichten?"_s << u"Today's news"_s;
        // Without a preference the order in the document decides, even though an unmarked title
        // exists.
        QTest::newRow("no preference takes the first") << QString() << u"News"_s << u"Today's news"_s;
    }
    void preferredLanguage()
    {
        QFETCH(QString, lang);
        QFETCH(QString, title);
        QFETCH(QString, desc);
        const QByteArray data = doc(R"(<programme start="20261215100000" stop="20261215110000" channel="a">
<title lang="en-GB">News</title><title lang="tr">Haberler &amp; Spor</title><title>Nachrichten?</title>
<desc lang="en">Today's news</desc><desc lang="TR">Günün haberleri</desc></programme>)");
        const Read r = readAll(data, 5, lang);
        QVERIFY2(r.error.isEmpty(), qPrintable(r.error));
        QCOMPARE(r.programmes.size(), 1);
        QCOMPARE(r.programmes[0].title, title);
        QCOMPARE(r.programmes[0].description, desc);
    }

    // The import takes the programmes' texts without QStrings; what it stores is what the reader's
    // programmes hold: entities, CDATA, blanks (Unicode ones too), malformed bytes, and the
    // documents in a single-byte encoding, whose character references still name characters.
    void importKeepsTheReadersTexts_data()
    {
        QTest::addColumn<QByteArray>("data");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("desc");
        // The channel id must stay "kanal.tr", because the test asks the store's window for that
        // id.
        const auto one = [](const QByteArray &inner) {
            return doc(R"(<programme start="20261215100000" stop="20261215110000" channel="kanal.tr">)" + inner +
                       "</programme>");
        };
        // Covers a hexadecimal and a decimal reference: &#x130; is İ and &#246; is ö.
        QTest::newRow("entities and references")
            << one("<title>A &amp; B &#x130;&#246;</title><desc>x &lt; y</desc>") << u"A & B İö"_s << u"x < y"_s;
        // U+00A0 appears both as a reference and as the raw bytes C2 A0, and E3 80 80 is the wide
        // blank U+3000. All are trimmed like plain spaces, and a description of nothing but blanks
        // becomes empty.
        QTest::newRow("unicode blanks at either end")
            << one("<title>&#160; Haber\xC2\xA0\xE3\x80\x80</title><desc> \t\n </desc>") << u"Haber"_s << QString();
        // The plain spaces at the ends go, but the no-break space between the words keeps its own
        // code point and is not turned into U+0020.
        QTest::newRow("inner blanks stay")
            << one("<title> Spor\xC2\xA0Saati </title>") << u"Spor\u00A0Saati"_s << QString();
        // Text is joined across node kinds: the CDATA "a < b", the blank after it and the "c"
        // inside the nested element give "a < b c".
        QTest::newRow("cdata and markup inside")
            << one("<title><![CDATA[a < b]]> <b>c</b></title><desc>d</desc>") << u"a < b c"_s << u"d"_s;
        // FF is valid nowhere in UTF-8 and C3 is a lead byte cut short by the closing tag. The
        // expectation comes from QString::fromUtf8, so both paths must replace bad bytes just as
        // Qt does.
        QTest::newRow("malformed utf-8") << one("<title>ab\xFF\xC3</title>") << QString::fromUtf8("ab\xFF\xC3")
                                         << QString();
        // The byte E9 is é through the document's encoding, while &#233; names the Unicode
        // character directly and must not pass through that encoding again.
        QTest::newRow("single-byte document")
            << QByteArray("<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><tv><programme start=\"20261215100000\" "
                          "stop=\"20261215110000\" channel=\"kanal.tr\"><title>\xE9t\xE9 &#233;</title>"
                          "<desc>caf\xE9</desc></programme></tv>")
            << u"été é"_s << u"café"_s;
        // In ISO-8859-9 the bytes DD, FE, D0, F0 and FD are İ, ş, Ğ, ğ and ı. The literal is split
        // after \xFE because a hex escape would otherwise swallow the "a" that follows.
        QTest::newRow("turkish single-byte document")
            << QByteArray("<?xml version='1.0' encoding='ISO-8859-9'?><tv><programme start=\"20261215100000\" "
                          "stop=\"20261215110000\" channel=\"kanal.tr\"><title>\xDDzmir'de Ak\xFE"
                          "am</title>"
                          "<desc>\xD0\xFE\xF0\xFD</desc></programme></tv>")
            << u"İzmir'de Akşam"_s << u"Ğşğı"_s;
    }
    void importKeepsTheReadersTexts()
    {
        QFETCH(QByteArray, data);
        QFETCH(QString, title);
        QFETCH(QString, desc);
        // First the reader alone, then the import below with the same bytes in the same three-byte
        // steps, so a difference between the two points at the import's own text handling.
        const Read r = readAll(data, 3);
        QVERIFY2(r.error.isEmpty(), qPrintable(r.error));
        QCOMPARE(r.programmes.size(), 1);
        QCOMPARE(r.programmes[0].title, title);
        QCOMPARE(r.programmes[0].description, desc);

        QTemporaryDir dir;
        EpgStore store(dir.filePath(u"epg.sqlite"_s));
        // The default matcher lets programmes in under the document's own channel ids. The final 0
        // puts the import's present at the epoch, so nothing in the guide counts as too old.
        EpgImport import(store, u"p"_s, EpgChannelMatcher(), {}, {}, 0);
        import.beginDocument();
        for (qsizetype at = 0; at < data.size(); at += 3)
            import.feed(QByteArrayView(data).sliced(at, std::min<qsizetype>(3, data.size() - at)));
        import.endDocument();
        QCOMPARE(import.finish(u"t"_s).programmes, 1);
        // The range from the epoch to 2030 is wide enough to take in the whole guide, so an empty
        // answer means nothing was stored.
        const QList<EpgProgram> stored =
            store.window(u"p"_s, {u"kanal.tr"_s}, 0, utc(2030, 1, 1, 0, 0)).value(u"kanal.tr"_s);
        QCOMPARE(stored.size(), 1);
        QCOMPARE(stored[0].title, title);
        QCOMPARE(stored[0].description, desc);
        QCOMPARE(stored[0].start.toMSecsSinceEpoch(), utc(2026, 12, 15, 10, 0));
    }

    void gzipByMagicBytes()
    {
        // A gzipped guide saved under an .xml name reads like the plain one.
        QTemporaryDir dir;
        const QString path = dir.filePath(u"guide.xml"_s);
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(gzip(kTwoChannels));
        // The file is read back by path, so the buffered bytes must reach the disk first.
        f.close();
        EpgStore store(dir.filePath(u"epg.sqlite"_s));
        EpgImport import(store, u"p"_s, EpgChannelMatcher(), {}, {}, 0);
        // feedFile() takes the place of the begin, feed and end calls; finish() is still the
        // caller's to make.
        feedFile(import, path);
        const EpgImportResult r = import.finish(u"file"_s);
        QCOMPARE(r.programmes, 3);
        QCOMPARE(r.channels, 2);
        // Two gzip members one after the other are one document.
        const Read twice = readAll(gzip(kTwoChannels.left(200)) + gzip(kTwoChannels.mid(200)), 100);
        QVERIFY2(twice.error.isEmpty(), qPrintable(twice.error));
        QCOMPARE(twice.programmes.size(), 3);
    }

    void badInput_data()
    {
        QTest::addColumn<QByteArray>("data");
        QTest::addColumn<QString>("error");
        const QByteArray gz = gzip(kTwoChannels);
        QByteArray claims4GB = gz;
        // The gzip trailer's length field says 4 GB; the data is a few hundred bytes.
        claims4GB[claims4GB.size() - 4] = char(0xff);
        // The length field is the last four bytes of the file, and all ones make 4294967295.
        // Checked against the bytes really inflated it cannot match, so the row expects damage,
        // not a huge allocation.
        claims4GB[claims4GB.size() - 3] = char(0xff);
        claims4GB[claims4GB.size() - 2] = char(0xff);
        claims4GB[claims4GB.size() - 1] = char(0xff);
        // Half a stream has nothing wrong in it yet, hence a message of its own, apart from the
        // one for damage.
        QTest::newRow("truncated gzip") << gz.left(gz.size() / 2) << u"compressed data ends early"_s;
        QTest::newRow("gzip claiming 4 GB") << claims4GB << u"compressed data is damaged"_s;
        // Bytes 20 to 59 are overwritten and the total length stays the same. The start is left
        // alone so that the data is still recognised as gzip.
        QTest::newRow("damaged gzip") << (gz.left(20) + QByteArray(40, 'x') + gz.mid(60))
                                      << u"compressed data is damaged"_s;
        // The mismatched closing tag is what fails here. The unreadable stop time alone would only
        // get the programme skipped.
        QTest::newRow("malformed XML") << doc("<programme start=\"20261215100000\" stop=\"x\"></title>")
                                       << u"Malformed guide XML"_s;
        // The last 30 bytes are the closing tags, two line ends and three letters of "Haber", so
        // the document stops inside a title.
        QTest::newRow("cut-off document") << kTwoChannels.left(kTwoChannels.size() - 30) << u"ends early"_s;
        QTest::newRow("not a guide") << QByteArray("<html><body>hi</body></html>") << u"Not an XMLTV guide"_s;
        QTest::newRow("empty") << QByteArray() << u"empty"_s;
        // Entity b is ten times the ten letters of a, 100 characters in all, and an expansion of
        // that modest size is refused already.
        QTest::newRow("entity expansion") << QByteArray(R"(<?xml version="1.0"?>
<!DOCTYPE tv [<!ENTITY a "aaaaaaaaaa"><!ENTITY b "&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;">]>
<tv><programme start="20261215100000" stop="20261215110000" channel="x"><title>&b;</title></programme></tv>)")
                                          << u"entities"_s;
        QTest::newRow("undeclared entity without a DTD")
            << QByteArray("<tv><channel id=\"a\"><display-name>&nbsp;</display-name></channel></tv>")
            << u"Malformed guide XML"_s;
    }
    void badInput()
    {
        QFETCH(QByteArray, data);
        QFETCH(QString, error);
        const Read r = readAll(data, 64);
        // The expected text need only be part of the message. A run without an error fails here
        // too, since an empty message contains none of these texts.
        QVERIFY2(r.error.contains(error), qPrintable(r.error));
    }

    void referencesToTheExternalDtdStayUnexpanded()
    {
        const Read r = readAll(doc("<channel id=\"a\"><display-name>A&nbsp;TV &amp; &#x41;</display-name></channel>"));
        QVERIFY2(r.error.isEmpty(), qPrintable(r.error));
        QCOMPARE(r.channels.size(), 1);
        // The unknown &nbsp; vanishes without leaving a blank, giving "ATV", while &amp; and
        // &#x41; still become "&" and "A".
        QCOMPARE(r.channels[0].displayNames, QStringList{u"ATV & A"_s});
    }

    void badProgrammesAreSkipped()
    {
        // The stop time must lie strictly after the start, so equal times are refused along with
        // reversed ones. A bad programme costs only itself: the good one after the four is still
        // delivered.
        const Read r = readAll(doc(R"(
<programme start="20261215110000" stop="20261215100000" channel="a"><title>reversed</title></programme>
<programme start="20261215100000" stop="20261215100000" channel="a"><title>zero length</title></programme>
<programme start="soon" stop="20261215100000" channel="a"><title>bad time</title></programme>
<programme start="20261215100000" stop="20261215110000"><title>no channel</title></programme>
<programme start="20261215100000" stop="20261215110000" channel="a"><title>good</title></programme>)"));
        QVERIFY2(r.error.isEmpty(), qPrintable(r.error));
        QCOMPARE(r.programmes.size(), 1);
        QCOMPARE(r.programmes[0].title, u"good"_s);
        QCOMPARE(r.skipped, 4);
    }

    void capsCutTheGuide()
    {
        // A bomb of blanks inflates far past the byte cap: the reader stops at the cap.
        const QByteArray bomb =
            gzip(doc(kTwoChannels.mid(kTwoChannels.indexOf("<channel"), 200) + QByteArray(8 << 20, ' ')));
        // Proves that the compressed input is far below the cap of 1 << 20 bytes, so the cap can
        // be reached only by counting inflated bytes.
        QVERIFY(bomb.size() < 100000);
        // Reaching a limit is not an error: the message stays empty and the reason appears in the
        // cut.
        const Read big = readAll(bomb, 4096, {}, XmltvLimits{1 << 20, 1000});
        QVERIFY2(big.error.isEmpty(), qPrintable(big.error));
        QVERIFY2(big.cut.contains(u"larger than 1 MB"_s), qPrintable(big.cut));

        // With a limit of two the third programme triggers the cut, and the two before it have
        // already been delivered. The document is well below the byte cap, so the count alone
        // decides.
        const Read many = readAll(kTwoChannels, 50, {}, XmltvLimits{1 << 20, 2});
        QVERIFY2(many.error.isEmpty(), qPrintable(many.error));
        QCOMPARE(many.programmes.size(), 2);
        QVERIFY2(many.cut.contains(u"more than 2 programmes"_s), qPrintable(many.cut));
    }

    void channelMatching()
    {
        // Matched by its guide id although the case differs: the document says "one.tr", the
        // channel "ONE.tr".
        Channel byId(u"c1"_s, u"One"_s, u"http://x/1"_s, std::nullopt);
        byId.epgChannelId = u"ONE.tr"_s;
        // Has no guide id, so only its display name can tie it to the document's two.tr.
        Channel byName(u"c2"_s, u"TR: İKİ HABER HD"_s, u"http://x/2"_s, std::nullopt);
        byName.displayName = u"İki Haber HD"_s;
        Channel unmatched(u"c3"_s, u"Üç"_s, u"http://x/3"_s, std::nullopt);
        unmatched.epgChannelId = u"three.tr"_s;
        QTemporaryDir dir;
        EpgStore store(dir.filePath(u"epg.sqlite"_s));
        // The present is an hour before the first programme, so none is dropped for age and the
        // counts speak of matching alone.
        EpgImport import(store, u"p"_s, EpgChannelMatcher({byId, byName, unmatched}), {}, {}, utc(2026, 12, 15, 9, 0));
        import.beginDocument();
        import.feed(kTwoChannels + QByteArray());
        import.endDocument();
        const EpgImportResult r = import.finish(u"t"_s);
        QCOMPARE(r.programmes, 3);
        QCOMPARE(r.unknownChannel, 0);
        // Programmes are stored under the channel's key, not the document's: its guide id in its
        // own spelling, or, matched by name, its own id "c2".
        const auto w = store.window(u"p"_s, {u"ONE.tr"_s, u"c2"_s, u"three.tr"_s}, 0, utc(2030, 1, 1, 0, 0));
        QCOMPARE(w.value(u"ONE.tr"_s).size(), 2);
        QCOMPARE(w.value(u"c2"_s).size(), 1);
        QCOMPARE(w.value(u"c2"_s).constFirst().title, u"Haber"_s);
        QVERIFY(w.value(u"three.tr"_s).isEmpty());

        // Programmes of ids no channel wants are counted, not stored.
        EpgImport other(store, u"q"_s, EpgChannelMatcher({unmatched}), {}, {}, utc(2026, 12, 15, 9, 0));
        other.beginDocument();
        other.feed(kTwoChannels);
        other.endDocument();
        QCOMPARE(other.finish(u"t"_s).unknownChannel, 3);
        QCOMPARE(store.programmeCount(u"q"_s), 0);
    }

    void overlapsAreResolvedInTheWindow()
    {
        QTemporaryDir dir;
        EpgStore store(dir.filePath(u"epg.sqlite"_s));
        EpgImport import(store, u"p"_s, EpgChannelMatcher(), {}, {}, 0);
        import.beginDocument();
        import.feed(doc(R"(
<programme start="20261215100000" stop="20261215113000" channel="a"><title>long</title></programme>
<programme start="20261215110000" stop="20261215120000" channel="a"><title>next</title></programme>
<programme start="20261215110000" stop="20261215130000" channel="a"><title>same start</title></programme>
<programme start="20261215120000" stop="20261215130000" channel="a"><title>last</title></programme>)"));
        import.endDocument();
        import.finish(u"t"_s);
        // "long" runs to 11:30 but "next" begins at 11:00, so "long" is cut to end there. Of the
        // two starting at 11:00 one survives, "next", which comes first in the document and also
        // ends first.
        const QList<EpgProgram> list = store.window(u"p"_s, {u"a"_s}, 0, utc(2030, 1, 1, 0, 0)).value(u"a"_s);
        QStringList titles;
        for (const EpgProgram &p : list)
            titles << p.title;
        QCOMPARE(titles, (QStringList{u"long"_s, u"next"_s, u"last"_s}));
        QCOMPARE(list[0].end.toMSecsSinceEpoch(), utc(2026, 12, 15, 11, 0));
    }

    void oldProgrammesArePruned()
    {
        QTemporaryDir dir;
        EpgStore store(dir.filePath(u"epg.sqlite"_s));
        // Seen from 20 December, the programme of the 1st is 19 days old and refused on import,
        // while the one of the 15th is five days old and kept.
        EpgImport import(store, u"p"_s, EpgChannelMatcher(), {}, {}, utc(2026, 12, 20, 0, 0));
        import.beginDocument();
        import.feed(doc(R"(
<programme start="20261201100000" stop="20261201110000" channel="a"><title>weeks ago</title></programme>
<programme start="20261215100000" stop="20261215110000" channel="a"><title>in the archive</title></programme>)"));
        import.endDocument();
        const EpgImportResult r = import.finish(u"t"_s);
        QCOMPARE(r.tooOld, 1);
        QCOMPARE(store.programmeCount(u"p"_s), 1);
        // prune() goes by the moment it is given, not by the clock: the programme left ended on
        // the 15th at 11:00, before this midnight.
        store.prune(utc(2026, 12, 16, 0, 0));
        QCOMPARE(store.programmeCount(u"p"_s), 0);
    }

    void failedImportKeepsThePreviousGuide()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(u"epg.sqlite"_s);
        {
            // The block closes the store before the next one opens the same file, so what is
            // checked later was really read from disk.
            EpgStore store(path);
            EpgImport import(store, u"p"_s, EpgChannelMatcher(), {}, {}, 0);
            import.beginDocument();
            import.feed(kTwoChannels);
            import.endDocument();
            import.finish(u"first"_s);
        }
        // A broken second document: the import fails and nothing changes.
        {
            EpgStore store(path);
            EpgImport import(store, u"p"_s, EpgChannelMatcher(), {}, {}, 0);
            import.beginDocument();
            import.feed(gzip(kTwoChannels).left(100));
            // The first 100 bytes are valid as far as they go, so feed() passes and the missing
            // rest is noticed here.
            QVERIFY_THROWS_EXCEPTION(XmltvError, import.endDocument());
            // Given an error text, finish() throws instead of putting the new guide in place.
            QVERIFY_THROWS_EXCEPTION(XmltvError, import.finish(u"second"_s, u"broken"_s));
            QCOMPARE(store.programmeCount(u"p"_s), 3);
            QCOMPARE(store.info(u"p"_s)->source, u"first"_s);
        }
        // A process killed in the middle of an import: the file still holds the first guide.
        const pid_t child = fork();
        // The child opens its own store, as an SQLite connection must not be carried across a
        // fork. Both earlier stores are already closed at this point.
        if (child == 0) {
            EpgStore store(path);
            store.beginImport(u"p"_s);
            // The rows are added without the import being finished, and SIGKILL then ends the
            // process with no destructor or rollback run. What protects the first guide must
            // therefore already be in the file.
            for (int i = 0; i < 20000; ++i)
                store.add(u"a"_s, i, i + 1, u"half"_s, {}, {});
            ::kill(::getpid(), SIGKILL);
            ::_exit(0);
        }
        QVERIFY(child > 0);
        int status = 0;
        // Waiting makes sure the child is gone, and its file locks with it, before the parent
        // opens the database.
        QCOMPARE(::waitpid(child, &status, 0), child);
        // Had the child reached _exit(), it would have ended normally and the test would have
        // shown nothing about a kill.
        QVERIFY(WIFSIGNALED(status));
        EpgStore store(path);
        QCOMPARE(store.programmeCount(u"p"_s), 3);
        QCOMPARE(store.info(u"p"_s)->source, u"first"_s);
        // And the next import replaces it whole.
        EpgImport import(store, u"p"_s, EpgChannelMatcher(), {}, {}, 0);
        import.beginDocument();
        import.feed(doc(
            R"(<programme start="20261215100000" stop="20261215110000" channel="z"><title>new</title></programme>)"));
        import.endDocument();
        import.finish(u"third"_s);
        // One programme, not four: an import replaces the playlist's guide and does not merge into
        // it, so one.tr is gone as well.
        QCOMPARE(store.programmeCount(u"p"_s), 1);
        QCOMPARE(store.window(u"p"_s, {u"one.tr"_s}, 0, utc(2030, 1, 1, 0, 0)).value(u"one.tr"_s).size(), 0);
    }

    void tableNamesNeverCarryTheKey()
    {
        // SQL cannot bind a table name as a parameter, so it has to be written into the statement.
        // The name is a fixed prefix and 20 hex digits, and nothing of the key's text appears in
        // it.
        const QString name = EpgStore::tableName(u"x'; DROP TABLE epg_guides; --"_s);
        QVERIFY(QRegularExpression(u"^epg_[0-9a-f]{20}$"_s).match(name).hasMatch());
    }
};

QTEST_GUILESS_MAIN(TestXmltvGuide)
#include "tst_xmltv_guide.moc"
