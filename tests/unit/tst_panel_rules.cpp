// PanelService rules that need no network: codes, device identity and type, address rewriting,
// host extraction, playlist moves and bindings.
#include "models/panel_models.h"
#include "services/panel_service.h"
#include "services/store_keys.h"
#include "support/await.h"
#include "support/temp_store.h"
#include "utils/ordered_string_map.h"

#include <QNetworkAccessManager>
#include <QRegularExpression>
#include <QtTest>

using test_support::await;
using test_support::TempStore;

namespace {

// The source goes into xtreamHost or m3uUrl depending on the type, and nullopt leaves that field
// unset, which gives the rows without a source. The id and creation time are fixed, so two
// playlists built from the same arguments compare equal as whole objects.
Playlist playlist(PlaylistType type, std::optional<QString> source, QString name = QStringLiteral("Mine"))
{
    Playlist p;
    p.id = QStringLiteral("1700000000000");
    p.name = std::move(name);
    p.type = type;
    if (type == PlaylistType::xtream) {
        p.xtreamHost = source;
        p.xtreamUsername = QStringLiteral("u");
        p.xtreamPassword = QStringLiteral("p");
    } else {
        p.m3uUrl = source;
    }
    p.createdAt = QDateTime::fromMSecsSinceEpoch(1700000000000, Qt::UTC);
    return p;
}

} // namespace

// QtTest calls init() and cleanup() around each data row as well as each plain test, so settings
// written for one row are gone before the next. Tests either call static rules of PanelService
// directly, or put raw text into the store with set() and look at what the service makes of it.
class TstPanelRules : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void isPoolCode_data();
    void isPoolCode();
    void poolNotFoundText();
    void orderedMapKeepsOrder();

    void deviceIdIsCreatedOnceAndKept();
    void deviceInformation();
    void deviceTypeRule_data();
    void deviceTypeRule();

    void bindingAndServerFor();
    void moveUrl_data();
    void moveUrl();
    void moveUrlWithoutStoredMoves();
    void resolveUrl_data();
    void resolveUrl();
    void hostOf_data();
    void hostOf();
    void movedPlaylist_data();
    void movedPlaylist();

private:
    // Valid only while m_service is set: after init(), and until cleanup() or a test that resets
    // it itself.
    PanelService &service() { return *m_service; }
    // Writes straight to the database, without going through the service, and waits for the write
    // so that the next statement can already read the value.
    void set(const QString &key, const QString &value) { await(m_store->db().setString(key, value)); }

    // Declared ahead of m_service so that it is destroyed after it. The service is given raw
    // pointers to this database and to m_nam, and must go before both.
    std::unique_ptr<TempStore> m_store;
    QNetworkAccessManager m_nam;
    std::unique_ptr<PanelService> m_service;
};

void TstPanelRules::init()
{
    m_store = std::make_unique<TempStore>();
    // The .invalid top-level domain is reserved and does not resolve, so a stray request could not
    // reach a real host.
    m_service = std::make_unique<PanelService>(
        PanelService::Options{QStringLiteral("https://panel.invalid"), &m_store->db(), &m_nam});
}

void TstPanelRules::cleanup()
{
    // The service goes first because it was handed a pointer to the database that m_store owns.
    m_service.reset();
    m_store.reset();
}

// Taken together, the rows accept 1 to 32 ASCII letters, digits, hyphens and underscores, counted
// after outer whitespace is dropped. Dots, slashes and colons are refused, which keeps a typed
// server address from being taken for a code.
void TstPanelRules::isPoolCode_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("code");
    QTest::newRow("plain") << QStringLiteral("ABC") << true;
    QTest::newRow("spaces around") << QStringLiteral("  AB-12_x \t") << true;
    QTest::newRow("one char") << QStringLiteral("z") << true;
    // This row and the next pin the upper bound: 32 characters pass and 33 fail.
    QTest::newRow("32 chars") << QString(32, QLatin1Char('a')) << true;
    QTest::newRow("33 chars") << QString(33, QLatin1Char('a')) << false;
    QTest::newRow("dot") << QStringLiteral("ab.cd") << false;
    QTest::newRow("slash") << QStringLiteral("ab/cd") << false;
    QTest::newRow("inner space") << QStringLiteral("ab cd") << false;
    QTest::newRow("url") << QStringLiteral("http://x") << false;
    QTest::newRow("empty") << QString() << false;
    QTest::newRow("blank") << QStringLiteral("   ") << false;
    // These are letters by Unicode rules, so a check built on QChar::isLetter() would let them
    // through. Only the ASCII range counts.
    QTest::newRow("non-ascii letter") << QStringLiteral("ŞİFRE") << false;
    // The break sits between two halves that would each pass, so trimming cannot remove it and the
    // text has to be judged as a whole.
    QTest::newRow("trailing newline inside") << QStringLiteral("ab\ncd") << false;
}

void TstPanelRules::isPoolCode()
{
    QFETCH(QString, text);
    QFETCH(bool, code);
    QCOMPARE(PanelService::isPoolCode(text), code);
}

void TstPanelRules::poolNotFoundText()
{
    const PoolNotFoundException e(QStringLiteral("ABC"));
    QCOMPARE(e.message(),
             QStringLiteral("\"ABC\" kodu bulunamadı. Kodu kontrol et veya sunucu adresini tam yaz (http://…)"));
    // The ellipsis must be the single character U+2026, not three dots. It stands just before the
    // closing bracket, hence size() - 2.
    QCOMPARE(e.message().at(e.message().size() - 2), QChar(0x2026));
    QCOMPARE(e.code(), QStringLiteral("ABC"));
}

void TstPanelRules::orderedMapKeepsOrder()
{
    // The number under "m" is dropped because only string values are kept, and the repeated "a"
    // collapses into one entry with its last value, "4".
    OrderedStringMap map = OrderedStringMap::fromJson(QStringLiteral(R"({"z":"1","a":"2","m":3,"a":"4"})"));
    QCOMPARE(map.entries(), (QList<OrderedStringMap::Entry>{{QStringLiteral("z"), QStringLiteral("1")},
                                                            {QStringLiteral("a"), QStringLiteral("4")}}));
    map.insert(QStringLiteral("b"), QStringLiteral("5"));
    // Inserting an existing key changes the value where it stands: "z" stays first with "6", while
    // the new key "b" went to the end.
    map.insert(QStringLiteral("z"), QStringLiteral("6"));
    QCOMPARE(map.toJson(), QStringLiteral(R"({"z":"6","a":"4","b":"5"})"));
    // An array, broken JSON and an absent value all read as an empty map instead of raising an
    // error. Settings parsed this way need no check of their own for damaged text.
    QVERIFY(OrderedStringMap::fromJson(QStringLiteral("[1,2]")).isEmpty());
    QVERIFY(OrderedStringMap::fromJson(QStringLiteral("{broken")).isEmpty());
    QVERIFY(OrderedStringMap::fromJson(std::nullopt).isEmpty());
}

void TstPanelRules::deviceIdIsCreatedOnceAndKept()
{
    set(StoreKeys::announcement, QStringLiteral("Bakım gecesi"));
    // The announcement is already in the store at this point, as it would be after an earlier run,
    // and must be available without any panel call.
    await(service().init());
    const QString id = service().deviceId();
    // The anchors force the whole id to be 32 lower-case hex digits, so a UUID with dashes or
    // braces would fail. The id itself is printed on failure.
    QVERIFY2(QRegularExpression(QStringLiteral("^[0-9a-f]{32}$")).match(id).hasMatch(), qPrintable(id));
    QCOMPARE(m_store->db().getString(StoreKeys::deviceId), id);
    QCOMPARE(service().announcement(), QStringLiteral("Bakım gecesi"));

    // A second init in the same process keeps the id.
    await(service().init());
    QCOMPARE(service().deviceId(), id);

    // A restarted process reads the stored id back.
    m_service.reset();
    // The old service is reset before the database is reopened, since it holds a pointer to it.
    // From here on service() has nothing to dereference, so the test goes on with its own
    // instances.
    m_store->reopen();
    PanelService restarted({QStringLiteral("https://panel.invalid"), &m_store->db(), &m_nam});
    await(restarted.init());
    QCOMPARE(restarted.deviceId(), id);

    // Another installation draws another id.
    TempStore other;
    // Only the store differs from the service above, so a different id shows that it is drawn per
    // store and not derived from the machine.
    PanelService elsewhere({QStringLiteral("https://panel.invalid"), &other.db(), &m_nam});
    await(elsewhere.init());
    QVERIFY(elsewhere.deviceId() != id);
}

void TstPanelRules::deviceInformation()
{
    // The type is empty until init() has run, so callers must not read it earlier.
    QCOMPARE(service().deviceType(), QString());
    // The reader has to be installed before init(). 1210 x 680 mm is a diagonal of about 1388 mm,
    // or 55 inches, and the empty last field means no override, so the size alone makes this a TV.
    service().setDeviceReader([] { return DeviceFacts{QStringLiteral("salon-pc"), QSizeF(1210, 680), QString()}; });
    await(service().init());
    QCOMPARE(service().deviceName(), QStringLiteral("salon-pc"));
    QCOMPARE(service().deviceType(), DeviceType::tv);
    QCOMPARE(service().platform(), PanelService::platformName());
    QVERIFY(!service().platform().isEmpty());

    PanelService failing({QStringLiteral("https://panel.invalid"), &m_store->db(), &m_nam});
    // The return type is spelled out because a lambda that only throws would otherwise deduce void
    // and not fit the reader's signature.
    failing.setDeviceReader([]() -> DeviceFacts { throw std::runtime_error("no device information"); });
    await(failing.init());
    // A throwing reader must not make init() fail. The platform falls back to the lower-case
    // platform name, name and type stay empty, and the device id is still there.
    QCOMPARE(failing.platform(), PanelService::platformName().toLower());
    QCOMPARE(failing.deviceType(), QString());
    QCOMPARE(failing.deviceName(), QString());
    QVERIFY(!failing.deviceId().isEmpty());
}

// Sizes are width and height in millimetres. The rows fix the outcome on both sides of the rule
// without naming its exact threshold, so a new limit has to keep all of them true.
void TstPanelRules::deviceTypeRule_data()
{
    QTest::addColumn<std::optional<QSizeF>>("screenMm");
    QTest::addColumn<QString>("override");
    QTest::addColumn<QString>("type");
    using S = std::optional<QSizeF>;
    // No screen facts at all is different from a 0 x 0 size further down, but both fall back to
    // desktop.
    QTest::newRow("no screen facts") << S() << QString() << DeviceType::desktop;
    QTest::newRow("24in monitor") << S(QSizeF(531, 299)) << QString() << DeviceType::desktop;
    QTest::newRow("34in ultrawide") << S(QSizeF(800, 335)) << QString() << DeviceType::desktop;
    // This monitor is wider (1196 against 952 mm) and has a longer diagonal (about 49 against 43
    // inches) than the TV in the next row. Neither measure alone can separate them; the height,
    // 336 against 535 mm, does.
    QTest::newRow("49in 32:9 monitor") << S(QSizeF(1196, 336)) << QString() << DeviceType::desktop;
    QTest::newRow("43in tv") << S(QSizeF(952, 535)) << QString() << DeviceType::tv;
    QTest::newRow("65in tv") << S(QSizeF(1430, 800)) << QString() << DeviceType::tv;
    // The same panel turned upright is still a TV, so the rule cannot depend on which side is
    // called the width.
    QTest::newRow("portrait 55in") << S(QSizeF(680, 1210)) << QString() << DeviceType::tv;
    QTest::newRow("unknown size") << S(QSizeF(0, 0)) << QString() << DeviceType::desktop;
    // Sixteen metres across is taken as a bad reading, so there is an upper limit too and bigger
    // does not always mean TV.
    QTest::newRow("nonsense size") << S(QSizeF(16000, 9000)) << QString() << DeviceType::desktop;
    // An override beats the measured size in both directions: here a 24 inch monitor becomes a TV,
    // and in the next row a 65 inch screen becomes a desktop.
    QTest::newRow("override tv") << S(QSizeF(531, 299)) << QStringLiteral("tv") << DeviceType::tv;
    QTest::newRow("override desktop") << S(QSizeF(1430, 800)) << QStringLiteral("desktop") << DeviceType::desktop;
    // A word other than the known types is ignored, and the size decides again.
    QTest::newRow("override unknown word") << S(QSizeF(1430, 800)) << QStringLiteral("phone") << DeviceType::tv;
}

void TstPanelRules::deviceTypeRule()
{
    QFETCH(std::optional<QSizeF>, screenMm);
    QFETCH(QString, override);
    QFETCH(QString, type);
    QCOMPARE(PanelService::deviceTypeFor(DeviceFacts{QStringLiteral("pc"), screenMm, override}), type);
}

void TstPanelRules::bindingAndServerFor()
{
    const QString id = QStringLiteral("p1");
    // An unbound playlist has neither code nor server, reported as nullopt and not as an empty
    // string.
    QCOMPARE(service().poolCodeOf(id), std::nullopt);
    QCOMPARE(service().serverFor(id), std::nullopt);

    await(service().bindPlaylist(id, QStringLiteral("POOL")));
    // "p0" is bound after "p1" on purpose: a map sorted by key would write it first, so the stored
    // text below proves that binding order is kept.
    await(service().bindPlaylist(QStringLiteral("p0"), QStringLiteral("OTHER")));
    QCOMPARE(service().poolCodeOf(id), QStringLiteral("POOL"));
    QCOMPARE(m_store->db().getString(StoreKeys::playlistPools), QStringLiteral(R"({"p1":"POOL","p0":"OTHER"})"));
    // Bound, but the pool has no servers yet.
    QCOMPARE(service().serverFor(id), std::nullopt);

    set(StoreKeys::poolPrefix + QStringLiteral("POOL"), QStringLiteral("http://a:80\n\nhttp://b"));
    // A pool is stored as one address per line, and the blank line between the two is skipped.
    QCOMPARE(service().poolServers(QStringLiteral("POOL")),
             (QStringList{QStringLiteral("http://a:80"), QStringLiteral("http://b")}));
    // With no active server stored, the first one of the pool is used. Once an active one is
    // stored, it takes precedence.
    QCOMPARE(service().serverFor(id), QStringLiteral("http://a:80"));
    set(StoreKeys::activePrefix + QStringLiteral("POOL"), QStringLiteral("http://b"));
    QCOMPARE(service().serverFor(id), QStringLiteral("http://b"));

    await(service().unbindPlaylist(id));
    QCOMPARE(service().poolCodeOf(id), std::nullopt);
    QCOMPARE(m_store->db().getString(StoreKeys::playlistPools), QStringLiteral(R"({"p0":"OTHER"})"));

    // A corrupt map reads as empty and the next write replaces it.
    set(StoreKeys::playlistPools, QStringLiteral("not json"));
    QCOMPARE(service().poolCodeOf(QStringLiteral("p0")), std::nullopt);
    await(service().bindPlaylist(id, QStringLiteral("POOL")));
    // "p0" does not come back: the new map started out empty, so it holds just the binding made
    // after the damage.
    QCOMPARE(m_store->db().getString(StoreKeys::playlistPools), QStringLiteral(R"({"p1":"POOL"})"));
}

void TstPanelRules::moveUrl_data()
{
    QTest::addColumn<QString>("url");
    QTest::addColumn<QString>("expected");
    // The host ends in both stored domains. The shorter rule would give x.a.new.tv; the longer
    // one, although stored second, must win and gives x.b.tv.
    QTest::newRow("longest match wins") << QStringLiteral("http://x.a.old.tv/live/1.ts")
                                        << QStringLiteral("http://x.b.tv/live/1.ts");
    QTest::newRow("subdomain, port, query kept") << QStringLiteral("http://x.old.tv:8080/get.php?u=1&p=2")
                                                 << QStringLiteral("http://x.new.tv:8080/get.php?u=1&p=2");
    QTest::newRow("exact host") << QStringLiteral("https://old.tv/a/b") << QStringLiteral("https://new.tv/a/b");
    // "gold.tv" ends with the text "old.tv", but a match has to start at the beginning of the host
    // or right after a dot.
    QTest::newRow("not a label boundary") << QStringLiteral("http://gold.tv/x") << QStringLiteral("http://gold.tv/x");
    // Matching ignores case, and a moved host comes out in lower case. The path may be
    // case-sensitive on the server, so it keeps its letters.
    QTest::newRow("upper-case host") << QStringLiteral("http://CDN.Old.TV/Path/X")
                                     << QStringLiteral("http://cdn.new.tv/Path/X");
    QTest::newRow("user info kept") << QStringLiteral("http://user:pw@old.tv:81/a")
                                    << QStringLiteral("http://user:pw@new.tv:81/a");
    // The moved domain appears only in the path, which must not be rewritten.
    QTest::newRow("unmoved host") << QStringLiteral("http://other.tv/old.tv")
                                  << QStringLiteral("http://other.tv/old.tv");
    // Without a scheme the whole text parses as a path, so there is no host to move and the input
    // comes back as it was.
    QTest::newRow("no host") << QStringLiteral("old.tv/path") << QStringLiteral("old.tv/path");
    QTest::newRow("garbage") << QStringLiteral("http://[bad") << QStringLiteral("http://[bad");
}

void TstPanelRules::moveUrl()
{
    QFETCH(QString, url);
    QFETCH(QString, expected);
    set(StoreKeys::domainMoves, QStringLiteral(R"({"old.tv":"new.tv","a.old.tv":"b.tv"})"));
    QCOMPARE(service().moveUrl(url), expected);
}

void TstPanelRules::moveUrlWithoutStoredMoves()
{
    const QString url = QStringLiteral("http://x.old.tv/1.ts");
    // Without a stored map, and again with an unreadable one, the address passes through
    // unchanged, so playback does not depend on the panel having sent any moves.
    QCOMPARE(service().moveUrl(url), url);
    set(StoreKeys::domainMoves, QStringLiteral("garbage"));
    QCOMPARE(service().moveUrl(url), url);
}

void TstPanelRules::resolveUrl_data()
{
    QTest::addColumn<QString>("url");
    QTest::addColumn<QString>("expected");
    QTest::newRow("known server") << QStringLiteral("http://old:8080/live/u/p/1.ts")
                                  << QStringLiteral("https://new/live/u/p/1.ts");
    QTest::newRow("twin of a known server")
        << QStringLiteral("https://old:8080/movie/u/p/2.mkv") << QStringLiteral("https://new/movie/u/p/2.mkv");
    // This server is in the pool's current list but not in its known list; being in either one is
    // enough.
    QTest::newRow("pool server not yet known")
        << QStringLiteral("http://fresh:81/series/u/p/3.mp4") << QStringLiteral("https://new/series/u/p/3.mp4");
    QTest::newRow("twin of the active server")
        << QStringLiteral("http://new/live/u/p/1.ts") << QStringLiteral("https://new/live/u/p/1.ts");
    QTest::newRow("already on the active server")
        << QStringLiteral("https://new/live/u/p/1.ts") << QStringLiteral("https://new/live/u/p/1.ts");
    QTest::newRow("on no pool server") << QStringLiteral("http://elsewhere/live/1.ts")
                                       << QStringLiteral("http://elsewhere/live/1.ts");
    QTest::newRow("port prefix only") << QStringLiteral("http://old:80801/live/1.ts")
                                      << QStringLiteral("http://old:80801/live/1.ts");
    // The pool has a server but no stored active one, so the address stays. This differs from
    // serverFor(), which would fall back to the first server.
    QTest::newRow("pool without active server")
        << QStringLiteral("http://idle/live/1.ts") << QStringLiteral("http://idle/live/1.ts");
    QTest::newRow("moved, then onto the pool")
        << QStringLiteral("http://cdn.moved.tv/live/1.ts") << QStringLiteral("https://new/live/1.ts");
}

void TstPanelRules::resolveUrl()
{
    QFETCH(QString, url);
    QFETCH(QString, expected);
    set(StoreKeys::playlistPools, QStringLiteral(R"({"p1":"P","p2":"IDLE","p3":"P"})"));
    set(StoreKeys::knownPrefix + QStringLiteral("P"), QStringLiteral("http://old:8080\nhttp://cdn.now.tv"));
    set(StoreKeys::poolPrefix + QStringLiteral("P"), QStringLiteral("https://new\nhttp://fresh:81"));
    set(StoreKeys::activePrefix + QStringLiteral("P"), QStringLiteral("https://new"));
    set(StoreKeys::poolPrefix + QStringLiteral("IDLE"), QStringLiteral("http://idle"));
    set(StoreKeys::domainMoves, QStringLiteral(R"({"moved.tv":"now.tv"})"));
    QCOMPARE(service().resolveUrl(url), expected);
}

void TstPanelRules::hostOf_data()
{
    QTest::addColumn<Playlist>("list");
    QTest::addColumn<std::optional<QString>>("host");
    using H = std::optional<QString>;
    // Outer spaces, port and trailing slash are removed and the host is lower-cased before it is
    // returned.
    QTest::newRow("xtream with port") << playlist(PlaylistType::xtream,
                                                  QStringLiteral(" http://Line.Example.COM:8080/ "))
                                      << H(QStringLiteral("line.example.com"));
    QTest::newRow("m3u link") << playlist(PlaylistType::m3u, QStringLiteral("https://cdn.x.tv/get.php?u=1"))
                              << H(QStringLiteral("cdn.x.tv"));
    // An IPv4 address contains dots too, so looking for a dot is not enough to recognise a domain
    // name.
    QTest::newRow("ipv4 with port") << playlist(PlaylistType::xtream, QStringLiteral("http://10.0.0.7:8080")) << H();
    QTest::newRow("localhost") << playlist(PlaylistType::m3u, QStringLiteral("http://localhost:8000/list.m3u")) << H();
    // A single-label name belongs to a local network and is not reported, just like localhost
    // above.
    QTest::newRow("no dot") << playlist(PlaylistType::xtream, QStringLiteral("http://mediabox:25461")) << H();
    QTest::newRow("no source") << playlist(PlaylistType::xtream, std::nullopt) << H();
    QTest::newRow("not a url") << playlist(PlaylistType::m3u, QStringLiteral("just text")) << H();
    QTest::newRow("local file playlist") << playlist(PlaylistType::m3u, std::nullopt) << H();
}

void TstPanelRules::hostOf()
{
    QFETCH(Playlist, list);
    QFETCH(std::optional<QString>, host);
    QCOMPARE(PanelService::hostOf(list), host);
}

void TstPanelRules::movedPlaylist_data()
{
    QTest::addColumn<Playlist>("list");
    QTest::addColumn<std::optional<Playlist>>("expected");
    using P = std::optional<Playlist>;

    // The name equals the host here, so it counts as derived from it and has to follow the move.
    const Playlist byHost =
        playlist(PlaylistType::xtream, QStringLiteral("http://line.old.tv:8080"), QStringLiteral("line.old.tv"));
    // Each expected playlist is a copy with just the moved fields changed, so any other field
    // altered by the rewrite makes the comparison fail.
    Playlist renamed = byHost;
    renamed.xtreamHost = QStringLiteral("http://line.new.tv:8080");
    renamed.name = QStringLiteral("line.new.tv");
    QTest::newRow("name was the host") << byHost << P(renamed);

    Playlist named = playlist(PlaylistType::xtream, QStringLiteral("http://line.old.tv:8080"), QStringLiteral("Ev"));
    named.xtreamEpgUrl = QStringLiteral("http://epg.old.tv/xmltv.php");
    // The flag is part of the comparison and must come through the move as it was.
    named.isActive = false;
    Playlist namedMoved = named;
    namedMoved.xtreamHost = QStringLiteral("http://line.new.tv:8080");
    namedMoved.xtreamEpgUrl = QStringLiteral("http://epg.new.tv/xmltv.php");
    QTest::newRow("own name kept, guide moved") << named << P(namedMoved);

    // The guide address is rewritten even for an m3u playlist. The name equals the host but stays,
    // because the host itself did not move.
    Playlist m3u = playlist(PlaylistType::m3u, QStringLiteral("http://other.tv/list.m3u"), QStringLiteral("other.tv"));
    m3u.xtreamEpgUrl = QStringLiteral("http://old.tv/epg.xml");
    Playlist m3uMoved = m3u;
    m3uMoved.xtreamEpgUrl = QStringLiteral("http://new.tv/epg.xml");
    QTest::newRow("only the guide moves; host unchanged") << m3u << P(m3uMoved);

    // When no address changes the result is nullopt, not an equal copy, so a caller can tell that
    // there is nothing to save.
    QTest::newRow("nothing moves") << playlist(PlaylistType::m3u, QStringLiteral("http://other.tv/list.m3u")) << P();
}

void TstPanelRules::movedPlaylist()
{
    QFETCH(Playlist, list);
    QFETCH(std::optional<Playlist>, expected);
    set(StoreKeys::domainMoves, QStringLiteral(R"({"old.tv":"new.tv"})"));
    QCOMPARE(service().movedPlaylist(list), expected);
}

// Runs on QCoreApplication, so no display is needed. The .moc include below is required because
// the Q_OBJECT class is defined in this source file and not in a header.
QTEST_GUILESS_MAIN(TstPanelRules)
#include "tst_panel_rules.moc"
