// Adding a playlist through the setup flow against a fake Xtream server and a fake panel on
// 127.0.0.1: link recognition, address candidates, pool codes, names, the progress steps and
// what a failed submission leaves behind.
#include "l10n/i18n.h"
#include "l10n/locale_notifier.h"
#include "providers/app_provider.h"
#include "screens/setup/setup_screen_state.h"
#include "services/database_service.h"
#include "services/panel_service.h"
#include "services/store_keys.h"
#include "support/await.h"
#include "support/fake_panel.h"
#include "support/fake_xtream.h"
#include "support/playlist_fixtures.h"
#include "support/quick_timings.h"
#include "support/temp_store.h"

#include <QNetworkAccessManager>
#include <QSignalSpy>
#include <QSslConfiguration>
#include <QtTest>

#include <memory>

using namespace std::chrono_literals;
using test_support::await;
using test_support::FakeHttpServer;
using test_support::FakePanel;
using test_support::FakeRequest;
using test_support::FakeResponse;
using test_support::FakeXtream;
using test_support::Scheme;
using test_support::TempStore;
using test_support::TestTls;
using test_support::XtreamLogin;

namespace {

// The fake server accepts this pair and the tests type it into the form; any test that wants a
// refusal has to differ from it.
const QString kUser = QStringLiteral("ali");
const QString kPass = QStringLiteral("gizli");

// One live channel, two movies, one series.
void serveCatalogue(FakeXtream &x)
{
    // The empty action is the account check, a request that names no action. The setup flow makes
    // it before it asks for the lists below.
    x.onAction(QString(), XtreamLogin{kUser, kPass});
    x.onAction(QStringLiteral("get_live_categories"),
               FakeResponse::json(R"([{"category_id":"1","category_name":"Ulusal"}])"));
    // The id is a string here and a number in the movie list, so the catalogue covers both
    // spellings that servers send.
    x.onAction(QStringLiteral("get_live_streams"),
               FakeResponse::json(R"([{"name":"Show TV","stream_id":"123","category_id":"1"}])"));
    // The movies below carry no category_id, so an empty category list has to be accepted without
    // losing them.
    x.onAction(QStringLiteral("get_vod_categories"), FakeResponse::json("[]"));
    x.onAction(QStringLiteral("get_vod_streams"),
               FakeResponse::json(R"([{"name":"Film","stream_id":55},{"name":"Film 2","stream_id":56}])"));
    x.onAction(QStringLiteral("get_series_categories"), FakeResponse::json("[]"));
    x.onAction(QStringLiteral("get_series"), FakeResponse::json(R"([{"name":"Dizi","series_id":9}])"));
}

// One progress step flattened to what the user sees, so tests need not deal with the separate done
// and failed flags.
struct StepView
{
    QString text;
    QString status; // "done", "failed" or "pending"
};

// Reads the steps in display order. The failed flag is tested first, so a step that has both flags
// set counts as "failed"; one with neither is "pending".
QList<StepView> stepsOf(SetupScreenState &s)
{
    QList<StepView> out;
    const auto &steps = s.steps()->steps();
    for (int i = 0; i < steps.size(); ++i)
        out.append({s.steps()->text(i), steps[i].failed ? QStringLiteral("failed")
                                        : steps[i].done ? QStringLiteral("done")
                                                        : QStringLiteral("pending")});
    return out;
}

// Builds a list for the data rows from plain literals, decoding them as UTF-8 so that Turkish
// letters would come through intact.
QStringList sl(std::initializer_list<const char *> texts)
{
    QStringList out;
    for (const char *t : texts)
        out << QString::fromUtf8(t);
    return out;
}

// Joins text and status, as in "Filmler/failed", so that one list comparison checks the wording,
// the order, the number and the outcome of the steps, and a failure prints readable text.
QStringList stepTexts(SetupScreenState &s)
{
    QStringList out;
    for (const StepView &v : stepsOf(s))
        out << v.text + QLatin1Char('/') + v.status;
    return out;
}

} // namespace

// Each test function, and each data row, runs against its own store, panel and screen state, built
// in init() and taken down in cleanup(). Only the network manager and the process-wide settings
// from initTestCase() live longer.
class TstSetupScreenState : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void normalizeUrl_data();
    void normalizeUrl();
    void parseXtreamUrl_data();
    void parseXtreamUrl();
    void listName_data();
    void listName();

    void pastedXtreamLinkInTheM3uField();
    void addressWithoutSchemeAndSlash();
    void httpsFailsHttpAnswers();
    void candidateOutcomes_data();
    void candidateOutcomes();
    void secondPlaylistWithTheSameName();
    void poolCodeWithFailingCatalogueLeavesNoBinding();
    void poolCodeSuccess();
    void emptyFields_data();
    void emptyFields();
    void failedSubmissionKeepsTheFields();
    void m3uLinkAndFile();
    void invalidM3uFileMarksTheDownloadStep();

private:
    SetupScreenState &setup() { return *m_setup; }
    // Asks the database and not the provider, so the tests see what was really saved.
    QList<Playlist> stored() const { return m_store->db().playlistsSync(); }

    // The objects below hold plain pointers to ones above them. A new member belongs after
    // everything it points to, with matching places in init() and cleanup().
    std::unique_ptr<TempStore> m_store;
    std::unique_ptr<LocaleNotifier> m_locale;
    std::unique_ptr<AppState> m_state;
    std::unique_ptr<FakePanel> m_panel;
    QNetworkAccessManager m_nam;
    std::unique_ptr<PanelService> m_service;
    std::unique_ptr<SetupScreenState> m_setup;
    std::unique_ptr<QSignalSpy> m_finished;
};

void TstSetupScreenState::initTestCase()
{
    // The tests compare messages and step texts literally in Turkish, so the language must not
    // depend on the machine.
    I18n::setLang(QStringLiteral("tr"));
    test_support::useQuickPatientTimings();
    // Makes the test TLS configuration the process default, so that HTTPS requests which are given
    // no configuration of their own use it too.
    QSslConfiguration::setDefaultConfiguration(TestTls::clientConfiguration());
    SetupTimings t;
    // Long enough for a loaded machine to answer; a silent address costs this much.
    t.candidateLimit = 2s;
    // The pauses exist for a person watching the steps; at 10 ms they hardly add to the run time.
    t.failurePause = 10ms;
    t.readyPause = 10ms;
    SetupTimings::setCurrent(t);
}

// Builds the objects from the bottom up: the store first, then what reads it, and last the screen
// state that uses them all. QtTest calls this before each data row as well, so no row sees the
// playlists of another.
void TstSetupScreenState::init()
{
    m_store = std::make_unique<TempStore>();
    m_locale = std::make_unique<LocaleNotifier>(m_store->db());
    m_state = std::make_unique<AppState>(AppState::Dependencies{&m_store->db(), m_locale.get(), {}, {}, {}});
    m_panel = std::make_unique<FakePanel>();
    m_service = std::make_unique<PanelService>(
        PanelService::Options{m_panel->baseUrl(), &m_store->db(), &m_nam, TestTls::clientConfiguration(), 1.0});
    m_setup = std::make_unique<SetupScreenState>();
    m_setup->setServices({m_state.get(), &m_store->db(), m_service.get(), nullptr, &m_nam});
    // A new spy for each test, so a count of 1 means this test's submission alone.
    m_finished = std::make_unique<QSignalSpy>(m_setup.get(), &SetupScreenState::finished);
}

// Takes the objects down in the reverse of the order in init(), so that none is left pointing at
// something already destroyed. The spy goes before the screen state it listens to, the store last.
void TstSetupScreenState::cleanup()
{
    m_finished.reset();
    m_setup.reset();
    m_service.reset();
    m_panel.reset();
    m_state.reset();
    m_locale.reset();
    m_store.reset();
    // candidateOutcomes() replaces the process-wide timings. They are put back here and not at the
    // end of that test, because a failing QCOMPARE returns early and would skip it.
    test_support::useQuickPatientTimings();
}

void TstSetupScreenState::normalizeUrl_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("expected");
    // Two changes in one row: a missing scheme becomes http, and the slash at the end goes.
    QTest::newRow("no scheme, slash") << "host:8080/"
                                      << "http://host:8080";
    QTest::newRow("blanks, slashes") << "  http://host///  "
                                     << "http://host";
    QTest::newRow("upper-case https kept") << "HTTPS://Host:443"
                                           << "HTTPS://Host:443";
    QTest::newRow("path kept") << "h.tv/list/get.php"
                               << "http://h.tv/list/get.php";
    // Only http and https count as a scheme already given; anything else is treated like a bare
    // host name.
    QTest::newRow("other scheme gets http in front") << "ftp://x"
                                                     << "http://ftp://x";
}

void TstSetupScreenState::normalizeUrl()
{
    QFETCH(QString, text);
    QFETCH(QString, expected);
    QCOMPARE(SetupScreenState::normalizeUrl(text), expected);
}

void TstSetupScreenState::parseXtreamUrl_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("recognised");
    QTest::addColumn<QString>("base");
    QTest::addColumn<QString>("username");
    QTest::addColumn<QString>("password");
    // The blanks around the link and the type parameter are dropped, the port stays in the base,
    // and "p%40ss" is decoded to "p@ss".
    QTest::newRow("get.php with type") << " http://Host.tv:8080/get.php?username=ali&password=p%40ss&type=m3u_plus "
                                       << true << "http://Host.tv:8080"
                                       << "ali"
                                       << "p@ss";
    // The account comes from the query and not from "a:b@", which stays part of the base. The
    // order of the two parameters does not matter.
    QTest::newRow("user info kept") << "https://a:b@host/player_api.php?password=x&username=y" << true
                                    << "https://a:b@host"
                                    << "y"
                                    << "x";
    // A raw plus must become a blank before percent-decoding. In the other order "c%2Bd" would
    // first turn into "c+d" and then wrongly into "c d".
    QTest::newRow("plus is a blank, as the server reads it")
        << "http://h/get.php?username=a+b&password=c%2Bd" << true << "http://h"
        << "a b"
        << "c+d";
    QTest::newRow("no password") << "http://h/get.php?username=a" << false << ""
                                 << ""
                                 << "";
    QTest::newRow("no scheme") << "h:8080/get.php?username=a&password=b" << false << ""
                               << ""
                               << "";
    QTest::newRow("plain address") << "http://h:8080" << false << ""
                                   << ""
                                   << "";
    // A pool code must not pass for a link, because it takes its own path through the panel.
    QTest::newRow("code") << "ABC123" << false << ""
                          << ""
                          << "";
}

void TstSetupScreenState::parseXtreamUrl()
{
    QFETCH(QString, text);
    QFETCH(bool, recognised);
    QFETCH(QString, base);
    QFETCH(QString, username);
    QFETCH(QString, password);
    const auto link = SetupScreenState::parseXtreamUrl(text);
    QCOMPARE(link.has_value(), recognised);
    // When nothing was recognised the remaining columns are empty and unused; a wrong verdict has
    // already ended the test in the line above.
    if (link)
        QCOMPARE(*link, (SetupScreenState::XtreamLink{base, username, password}));
}

void TstSetupScreenState::listName_data()
{
    QTest::addColumn<QStringList>("existing");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("candidate");
    QTest::addColumn<QString>("expected");
    QTest::newRow("free") << sl({"a"}) << ""
                          << "host"
                          << "host";
    // The first playlist of a name keeps it bare, and numbering starts at 2.
    QTest::newRow("taken") << sl({"host"}) << ""
                           << "host"
                           << "host (2)";
    // The typed name is trimmed and wins over the candidate. "Ev" is taken and "Ev (2)" is free,
    // so 2 is used although 3 exists; counting the playlists or going on from the highest number
    // would give another result.
    QTest::newRow("gap filled") << sl({"Ev", "Ev (3)"}) << "  Ev "
                                << "host"
                                << "Ev (2)";
    QTest::newRow("next free") << sl({"Ev", "Ev (2)", "Ev (3)"}) << "Ev"
                               << "host"
                               << "Ev (4)";
    // A name of blanks counts as not typed, so the candidate is used.
    QTest::newRow("blank name field") << QStringList() << "   "
                                      << "host"
                                      << "host";
}

void TstSetupScreenState::listName()
{
    QFETCH(QStringList, existing);
    QFETCH(QString, typed);
    QFETCH(QString, candidate);
    QFETCH(QString, expected);
    int id = 1;
    for (const QString &name : existing) {
        // Each playlist gets its own id, "1", "2" and so on, so that the entries differ in more
        // than their name.
        Playlist p = test_support::m3uLink(QString::number(id++), QStringLiteral("http://x"));
        p.name = name;
        // Waits until the provider has taken the playlist, since listName() below has to see the
        // names already in use.
        await(m_state->playlistsProvider()->add(p));
    }
    setup().setName(typed);
    QCOMPARE(setup().listName(candidate), expected);
}

void TstSetupScreenState::pastedXtreamLinkInTheM3uField()
{
    FakeXtream x;
    serveCatalogue(x);
    setup().setMode(SetupScreenState::M3u);
    // The link asks for an M3U list but holds a full account, so the flow should switch to Xtream
    // although the M3U mode is chosen.
    setup().setM3uLink(x.origin() + QStringLiteral("/get.php?username=ali&password=gizli&type=m3u_plus"));
    await(setup().runSubmit());

    QCOMPARE(setup().error(), QString());
    QCOMPARE(m_finished->count(), 1);
    // The first step appears because the link was recognised. The numbers are the sizes of the
    // lists in serveCatalogue(): one channel, two movies, one series.
    QCOMPARE(stepTexts(setup()), (QStringList{
                                     QStringLiteral("Bağlantı Xtream hesabı olarak algılandı/done"),
                                     QStringLiteral("Sunucuya bağlanılıyor/done"),
                                     QStringLiteral("Canlı TV kanalları (1)/done"),
                                     QStringLiteral("Filmler (2)/done"),
                                     QStringLiteral("Diziler (1)/done"),
                                     QStringLiteral("Kaydediliyor/done"),
                                     QStringLiteral("Hazır/done"),
                                 }));
    const QList<Playlist> playlists = stored();
    QCOMPARE(playlists.size(), 1);
    const Playlist &p = playlists.first();
    QCOMPARE(p.type, PlaylistType::xtream);
    QCOMPARE(p.xtreamHost, std::optional<QString>(x.origin()));
    QCOMPARE(p.xtreamUsername, std::optional<QString>(kUser));
    QCOMPARE(p.xtreamPassword, std::optional<QString>(kPass));
    // With no name typed the playlist takes the host, without the port.
    QCOMPARE(p.name, QStringLiteral("127.0.0.1"));
    // Only the account is saved; the pasted link must not remain as a second source.
    QVERIFY(!p.m3uUrl);
    // Active, cached and shown: live channels, then movies, then series.
    QCOMPARE(m_state->activePlaylist()->id, p.id);
    QCOMPARE(m_store->db().activePlaylistId(), std::optional<QString>(p.id));
    // One channel, two movies and one series make four entries in one list.
    QCOMPARE(m_state->channelsProvider()->count(), 4);
    QCOMPARE(m_state->channelsProvider()->data()->first().name, QStringLiteral("Show TV"));
    const auto cache = await(m_store->db().getCachedChannels(p.id));
    QVERIFY(cache);
    QCOMPARE(cache->channels.size(), 4);
    // After a success the form stays busy, so it cannot be submitted twice while finished() leads
    // away from it. A test that needs another submission therefore creates a new SetupScreenState.
    QVERIFY(setup().busy());
}

void TstSetupScreenState::addressWithoutSchemeAndSlash()
{
    FakeXtream x;
    serveCatalogue(x);
    setup().setMode(SetupScreenState::Account);
    // Blanks on both sides and a slash before the last blank: trimming has to come first, or the
    // slash would not be at the end.
    setup().setAddress(QStringLiteral("  127.0.0.1:") + QString::number(x.port()) + QStringLiteral("/ "));
    setup().setUsername(kUser);
    setup().setPassword(kPass);
    await(setup().runSubmit());
    QCOMPARE(setup().error(), QString());
    QCOMPARE(stored().size(), 1);
    QCOMPARE(stored().first().xtreamHost, std::optional<QString>(x.origin()));
    // An address without a scheme goes straight to plain HTTP, and that one check suffices. A try
    // over HTTPS first would show up here as a secure request or as a second one.
    QCOMPARE(x.actionRequests(QString()).size(), 1);
    QVERIFY(!x.actionRequests(QString()).first().secure);
}

void TstSetupScreenState::httpsFailsHttpAnswers()
{
    FakeXtream x;
    // The fake now refuses TLS on the same port, so the HTTPS address fails at the connection and
    // not with an HTTP answer.
    x.setAccept(FakeHttpServer::Accept::PlainOnly);
    serveCatalogue(x);
    setup().setMode(SetupScreenState::Account);
    setup().setAddress(x.origin(Scheme::Https));
    setup().setUsername(kUser);
    setup().setPassword(kPass);
    await(setup().runSubmit());
    QCOMPARE(setup().error(), QString());
    // Proves that HTTPS was really tried before the fallback; without this the test would also
    // pass if the flow went to HTTP at once.
    QVERIFY(x.refusedConnections() >= 1);
    QCOMPARE(stored().size(), 1);
    // The address that answered is saved, not the one typed, so that later loads need not repeat
    // the failed attempt.
    QCOMPARE(stored().first().xtreamHost, std::optional<QString>(x.origin(Scheme::Http)));
    QCOMPARE(m_finished->count(), 1);
}

void TstSetupScreenState::candidateOutcomes_data()
{
    // What the HTTPS address and its plain-HTTP twin answer to the account check.
    QTest::addColumn<QString>("overTls");
    QTest::addColumn<QString>("overPlain");
    QTest::addColumn<QString>("error");
    const QString refused = QStringLiteral("Kullanıcı adı veya şifre hatalı");
    const QString unreachable = QStringLiteral("Sunucuya bağlanılamadı");
    // A refused account says more than a silent address, so it must be the message shown whichever
    // of the two addresses gave it. This row and the next swap the order.
    QTest::newRow("wrong password, then silence") << "refuse"
                                                  << "silent" << refused;
    QTest::newRow("silence, then wrong password") << "silent"
                                                  << "refuse" << refused;
    QTest::newRow("silence on both") << "silent"
                                     << "silent" << unreachable;
    // During the account check a 500 counts as an address that does not work. The same status
    // during the catalogue download is reported as "HTTP 500" instead.
    QTest::newRow("server error on both") << "error"
                                          << "error" << unreachable;
}

void TstSetupScreenState::candidateOutcomes()
{
    QFETCH(QString, overTls);
    QFETCH(QString, overPlain);
    QFETCH(QString, error);
    // The download itself would wait far longer: only the per-address limit ends a silence.
    PatientTimings patient;
    // At 60 s these limits lie far beyond the 20 s allowed for the submission below, so the test
    // can end in time only through the 2 s candidate limit.
    patient.headSilence = 60s;
    patient.headCap = 60s;
    PatientTimings::setCurrent(patient);

    FakeXtream x;
    // One handler serves both addresses and tells them apart by whether the request came over TLS.
    // It copies the two row values, so it does not depend on this function's locals.
    x.onAction(QString(), [=](const FakeRequest &r) {
        const QString how = r.secure ? overTls : overPlain;
        if (how == QLatin1String("silent"))
            return FakeResponse::stalled();
        if (how == QLatin1String("error"))
            return FakeResponse::withStatus(500);
        // The refusal comes with a normal HTTP status; only "auth":0 in the body marks the account
        // as wrong.
        return FakeResponse::json(R"({"user_info":{"auth":0}})");
    });
    setup().setMode(SetupScreenState::Account);
    setup().setAddress(x.origin(Scheme::Https));
    setup().setUsername(kUser);
    setup().setPassword(kPass);
    // Two silent addresses cost about 2 s each, so 20 s leaves ample room on a slow machine.
    await(setup().runSubmit(), 20s);

    QCOMPARE(setup().error(), error);
    QVERIFY(!setup().busy());
    // Both attempts share one step, and it is marked failed only as the outcome of the whole
    // search.
    QCOMPARE(stepTexts(setup()), QStringList{QStringLiteral("Sunucuya bağlanılıyor/failed")});
    // Both addresses were asked, each once.
    const QList<FakeRequest> checks = x.actionRequests(QString());
    QCOMPARE(checks.size(), 2);
    // One check came over TLS and one did not. The order is left open here.
    QVERIFY(checks[0].secure != checks[1].secure);
    QVERIFY(stored().isEmpty());
    QCOMPARE(m_finished->count(), 0);
}

void TstSetupScreenState::secondPlaylistWithTheSameName()
{
    FakeXtream x;
    serveCatalogue(x);
    setup().setMode(SetupScreenState::Account);
    setup().setAddress(x.origin());
    setup().setUsername(kUser);
    setup().setPassword(kPass);
    await(setup().runSubmit());

    // A second form, since the first stays busy after its success. Both share the same AppState,
    // which is how the second one learns that the name is taken.
    SetupScreenState again;
    again.setServices({m_state.get(), &m_store->db(), m_service.get(), nullptr, &m_nam});
    again.setMode(SetupScreenState::Account);
    again.setAddress(x.origin());
    again.setUsername(kUser);
    again.setPassword(kPass);
    await(again.runSubmit());

    QStringList names;
    for (const Playlist &p : stored())
        names << p.name;
    QCOMPARE(names, (QStringList{QStringLiteral("127.0.0.1"), QStringLiteral("127.0.0.1 (2)")}));
    // The playlist added last becomes the active one.
    QCOMPARE(m_state->activePlaylist()->name, QStringLiteral("127.0.0.1 (2)"));
}

void TstSetupScreenState::poolCodeWithFailingCatalogueLeavesNoBinding()
{
    FakeXtream x;
    serveCatalogue(x);
    // Replaces the movie list set by serveCatalogue(), so the account check and the live channels
    // succeed and the failure comes in the middle of the download.
    x.onAction(QStringLiteral("get_vod_streams"), FakeResponse::withStatus(500));
    // The panel answers the code with a single server, the fake above, so the search for a working
    // server succeeds.
    m_panel->onApi(QStringLiteral("resolve.php"),
                   FakeResponse::json(QByteArray(R"({"servers":[")") + x.origin().toUtf8() + R"("]})"));
    setup().setMode(SetupScreenState::Account);
    setup().setAddress(QStringLiteral("ZEN42"));
    setup().setUsername(kUser);
    setup().setPassword(kPass);
    await(setup().runSubmit());

    QCOMPARE(setup().error(), QStringLiteral("HTTP 500"));
    // The id is assigned before the download and is still there after the failure. This check also
    // guards the dereference in the next line.
    QVERIFY(setup().pendingId());
    QCOMPARE(m_service->poolCodeOf(*setup().pendingId()), std::nullopt);
    // A key that was never written and an empty object both mean that no playlist is bound to a
    // pool.
    QCOMPARE(m_store->db().getString(StoreKeys::playlistPools).value_or(QStringLiteral("{}")), QStringLiteral("{}"));
    QVERIFY(stored().isEmpty());
    const QStringList steps = stepTexts(setup());
    QCOMPARE(steps.mid(0, 3),
             (QStringList{QStringLiteral("Kod doğrulanıyor/done"), QStringLiteral("Çalışan sunucu aranıyor/done"),
                          QStringLiteral("Canlı TV kanalları (1)/done")}));
    // The step has no number because the count is known only after the download. value(3) gives an
    // empty string if the list is too short, so the test fails with a comparison and not with an
    // assertion.
    QCOMPARE(steps.value(3), QStringLiteral("Filmler/failed"));
    QCOMPARE(m_finished->count(), 0);
}

void TstSetupScreenState::poolCodeSuccess()
{
    FakeXtream x;
    serveCatalogue(x);
    // Set up as in the failing case, but with the whole catalogue available, so the binding may
    // now be saved.
    m_panel->onApi(QStringLiteral("resolve.php"),
                   FakeResponse::json(QByteArray(R"({"servers":[")") + x.origin().toUtf8() + R"("]})"));
    setup().setMode(SetupScreenState::Account);
    setup().setAddress(QStringLiteral("ZEN42"));
    setup().setUsername(kUser);
    setup().setPassword(kPass);
    await(setup().runSubmit());

    QCOMPARE(setup().error(), QString());
    QCOMPARE(stored().size(), 1);
    const Playlist p = stored().first();
    // Named after the account; bound to the pool; on the server that accepted the account.
    QCOMPARE(p.name, kUser);
    QCOMPARE(m_service->poolCodeOf(p.id), std::optional<QString>(QStringLiteral("ZEN42")));
    QCOMPARE(p.xtreamHost, std::optional<QString>(x.origin()));
    // The panel must have received the code exactly as typed into the address field.
    QCOMPARE(m_panel->apiRequests(QStringLiteral("resolve.php")).first().queryValue(QStringLiteral("code")),
             QStringLiteral("ZEN42"));
}

void TstSetupScreenState::emptyFields_data()
{
    // The mode travels through the table as an int and is cast back to the enum in emptyFields().
    QTest::addColumn<int>("mode");
    QTest::addColumn<QString>("m3u");
    QTest::addColumn<QString>("address");
    QTest::addColumn<QString>("username");
    QTest::addColumn<QString>("password");
    QTest::addColumn<QString>("error");
    const int m3u = SetupScreenState::M3u;
    const int account = SetupScreenState::Account;
    const QString noLink = QStringLiteral("M3U bağlantısı gir veya dosya seç");
    const QString noAddress = QStringLiteral("Adres alanını doldur");
    const QString noAccount = QStringLiteral("Kullanıcı adı ve şifre gerekli");
    // The account fields are filled to show that they do not count in M3U mode.
    QTest::newRow("m3u, nothing") << m3u << ""
                                  << "h"
                                  << "u"
                                  << "p" << noLink;
    QTest::newRow("m3u, blanks") << m3u << "   "
                                 << ""
                                 << ""
                                 << "" << noLink;
    // Here the M3U field is filled and must be ignored. A missing address is reported before a
    // missing account.
    QTest::newRow("account, no address") << account << "http://x"
                                         << "  "
                                         << "u"
                                         << "p" << noAddress;
    QTest::newRow("account, no user name") << account << ""
                                           << "h"
                                           << " "
                                           << "p" << noAccount;
    QTest::newRow("account, no password") << account << ""
                                          << "h"
                                          << "u"
                                          << "" << noAccount;
    // The link names both parameters but leaves them empty, and the form has no account either.
    // That ends in the message about the account and not in an attempt to reach the host.
    QTest::newRow("link in address without account in it") << account << ""
                                                           << "http://h/get.php?username=&password="
                                                           << ""
                                                           << "" << noAccount;
}

void TstSetupScreenState::emptyFields()
{
    QFETCH(int, mode);
    QFETCH(QString, m3u);
    QFETCH(QString, address);
    QFETCH(QString, username);
    QFETCH(QString, password);
    QFETCH(QString, error);
    setup().setMode(static_cast<SetupScreenState::Mode>(mode));
    setup().setM3uLink(m3u);
    setup().setAddress(address);
    setup().setUsername(username);
    setup().setPassword(password);
    // Connected before the submission, so that the first change is counted too.
    QSignalSpy busy(&setup(), &SetupScreenState::busyChanged);
    await(setup().runSubmit());
    QCOMPARE(setup().error(), error);
    QVERIFY(!setup().busy());
    QCOMPARE(busy.count(), 2); // on, then off again
    // The fields are checked before the first step is created, so the user sees only the message
    // and no failed step.
    QCOMPARE(setup().steps()->count(), 0);
    // An incomplete form must not reach the panel.
    QCOMPARE(m_panel->requestCount(), 0);
    // Changing the kind of source clears the message.
    setup().setMode(mode == SetupScreenState::M3u ? SetupScreenState::Account : SetupScreenState::M3u);
    QCOMPARE(setup().error(), QString());
}

void TstSetupScreenState::failedSubmissionKeepsTheFields()
{
    FakeXtream x;
    serveCatalogue(x);
    setup().setMode(SetupScreenState::Account);
    setup().setName(QStringLiteral("Salon"));
    setup().setAddress(x.origin() + QStringLiteral("/"));
    setup().setUsername(kUser);
    // Differs from the password the fake accepts, and its non-ASCII letters also have to come back
    // unchanged below.
    setup().setPassword(QStringLiteral("yanlış"));
    await(setup().runSubmit());

    QCOMPARE(setup().error(), QStringLiteral("Kullanıcı adı veya şifre hatalı"));
    QVERIFY(!setup().busy());
    QCOMPARE(setup().name(), QStringLiteral("Salon"));
    // The address is kept as typed, with its slash; the normalized form is used for the request
    // and not written back into the field.
    QCOMPARE(setup().address(), x.origin() + QStringLiteral("/"));
    QCOMPARE(setup().username(), kUser);
    QCOMPARE(setup().password(), QStringLiteral("yanlış"));
    QCOMPARE(stepTexts(setup()), QStringList{QStringLiteral("Sunucuya bağlanılıyor/failed")});
    QVERIFY(stored().isEmpty());
    QVERIFY(!m_state->activePlaylist());

    // The same form, corrected, goes through; the old steps are gone.
    setup().setPassword(kPass);
    // The same object can be submitted again because a failure, unlike a success, ends the busy
    // state.
    await(setup().runSubmit());
    QCOMPARE(setup().error(), QString());
    QCOMPARE(stored().size(), 1);
    // The plain "Salon" shows that the failed attempt did not use up the name; otherwise this
    // would be "Salon (2)".
    QCOMPARE(stored().first().name, QStringLiteral("Salon"));
    // The list starts again with the connection step, so the failed one from the first attempt was
    // removed and not added to.
    QCOMPARE(setup().steps()->text(0), QStringLiteral("Sunucuya bağlanılıyor"));
    QVERIFY(!setup().steps()->hasPending());
}

void TstSetupScreenState::m3uLinkAndFile()
{
    const QByteArray list = "#EXTM3U\n#EXTINF:-1 group-title=\"Haber\",Kanal 1\nhttp://s/1.ts\n";
    FakeHttpServer server;
    server.on(QStringLiteral("/list.m3u"), FakeResponse::text(list, "audio/x-mpegurl"));
    setup().setMode(SetupScreenState::M3u);
    setup().setM3uLink(server.url(QStringLiteral("/list.m3u")).toString().mid(7)); // without "http://"
    await(setup().runSubmit());
    QCOMPARE(setup().error(), QString());
    // The link has no account in its query, so there is no recognition step and the flow goes
    // straight to the download.
    QCOMPARE(stepTexts(setup()), (QStringList{QStringLiteral("Liste indiriliyor/done"),
                                              QStringLiteral("Kaydediliyor/done"), QStringLiteral("Hazır/done")}));
    QCOMPARE(stored().size(), 1);
    QCOMPARE(stored().first().type, PlaylistType::m3u);
    QCOMPARE(stored().first().name, QStringLiteral("127.0.0.1"));
    // The saved link has its scheme back, so later refreshes can use it as it stands.
    QCOMPARE(stored().first().m3uUrl, std::optional<QString>(server.url(QStringLiteral("/list.m3u")).toString()));
    QCOMPARE(m_state->channelsProvider()->count(), 1);

    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("Benim listem.m3u8"));
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(list);
    // Closing flushes the text to disk; otherwise the form could read an empty file.
    file.close();
    SetupScreenState fromFile;
    fromFile.setServices({m_state.get(), &m_store->db(), m_service.get(), nullptr, &m_nam});
    // No setMode() call is needed before choosing a file, and the file name shows at once.
    fromFile.chooseFile(QUrl::fromLocalFile(path));
    QCOMPARE(fromFile.fileName(), QStringLiteral("Benim listem.m3u8"));
    await(fromFile.runSubmit());
    QCOMPARE(fromFile.error(), QString());
    QCOMPARE(stored().size(), 2);
    // The playlist is named after the file, ending included, because no name was typed.
    QCOMPARE(stored().last().name, QStringLiteral("Benim listem.m3u8"));
    QCOMPARE(stored().last().m3uFilePath, std::optional<QString>(path));
    // A playlist has either a link or a file path as its source, so the link stays unset here.
    QVERIFY(!stored().last().m3uUrl);
}

void TstSetupScreenState::invalidM3uFileMarksTheDownloadStep()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("notes.txt"));
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    // The text lacks the "#EXTM3U" header, and its ending is not that of a playlist either.
    file.write("just some notes\n");
    file.close();
    setup().chooseFile(QUrl::fromLocalFile(path));
    await(setup().runSubmit());
    QCOMPARE(setup().error(), QStringLiteral("Geçersiz M3U formatı"));
    // A local file goes through the same download step as a link. The list is refused there, so no
    // saving step follows.
    QCOMPARE(stepTexts(setup()), QStringList{QStringLiteral("Liste indiriliyor/failed")});
    // The chosen file stays in the form after the failure, just as typed fields do.
    QCOMPARE(setup().filePath(), path);
    QVERIFY(stored().isEmpty());
}

// Runs without a display: the screen state is plain logic and needs only an event loop for its
// network requests.
QTEST_GUILESS_MAIN(TstSetupScreenState)

#include "tst_setup_screen_state.moc"
