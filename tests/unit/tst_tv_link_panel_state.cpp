// The pairing panel's logic: what the code and address tiles show, which failures show, the
// polling and the way out 1.6 s after a playlist arrived (time scaled down).
#include "l10n/i18n.h"
#include "screens/pairing/tv_link_panel_state.h"
#include "support/await.h"

#include <QSignalSpy>
#include <QtTest>

#include <stdexcept>

using namespace Qt::StringLiterals;
using test_support::await;

namespace {

// At full speed the tick is 200 / 0.05 = 4000 ms and the leave delay 80 / 0.05 = 1600 ms.
constexpr double kScale = 0.05; // a tick of 200 ms, the leave delay 80 ms

} // namespace

class TstTvLinkPanelState : public QObject
{
    Q_OBJECT

private slots:
    void codeTiles_data();
    void codeTiles();
    void addressGroups();
    void labelsInCapitals();
    void siteFallsBackToTheBuildSetting();
    void onlyTheFirstLoadShowsItsFailure();
    void wayOutAfterAPlaylistArrived_data();
    void wayOutAfterAPlaylistArrived();
    void hidingStopsThePolling();

private:
    // Scripted answers and call counters behind the hooks. The hooks keep a bare pointer to it, so
    // it must outlive the panel state; the tests declare it first and it is therefore destroyed
    // last.
    struct Script
    {
        QList<TvLink> links; // answered in turn; an empty code throws
        int fetches = 0;
        int merges = 0;
        // Merges are counted from 1, so -1 matches none and no playlist ever arrives.
        int addAtMerge = -1; // this merge (from 1) reports an added playlist
        int playlists = 1;
    };
    static TvLinkPanelState::Hooks hooksFor(Script *s)
    {
        TvLinkPanelState::Hooks h;
        // A coroutine lambda reads its captures from the closure and not from its own frame, so
        // the stored hook has to stay alive while the task runs.
        h.fetchLink = [s]() -> QCoro::Task<TvLink> {
            // Past the end of the list the last answer repeats: with two links, the third fetch
            // gets the second again. An empty list gives index -1, for which value returns a
            // default link, and that one throws.
            const TvLink link = s->links.value(std::min<qsizetype>(s->fetches, s->links.size() - 1));
            // Counted before the throw, so a failed fetch uses up its answer as well.
            ++s->fetches;
            if (link.code.isEmpty())
                throw std::runtime_error("no answer");
            co_return link;
        };
        h.merge = [s]() -> QCoro::Task<WebPlaylistSync::Outcome> {
            ++s->merges;
            WebPlaylistSync::Outcome o;
            // Just this one merge reports a playlist; the others return a default outcome.
            if (s->merges == s->addAtMerge) {
                Playlist p;
                p.id = u"web_4"_s;
                p.name = u"Salon"_s;
                o.added = p;
                o.changed = true;
            }
            co_return o;
        };
        h.playlistCount = [s] { return s->playlists; };
        h.fallbackSite = u"pair.example.tv"_s;
        h.timeScale = kScale;
        return h;
    }
};

void TstTvLinkPanelState::codeTiles_data()
{
    QTest::addColumn<QString>("code");
    QTest::addColumn<QStringList>("tiles");
    QTest::newRow("two characters") << u"12"_s << QStringList{u"1"_s, u"2"_s, u"•"_s, u"•"_s, u"•"_s, u"•"_s};
    QTest::newRow("none") << QString() << QStringList{u"•"_s, u"•"_s, u"•"_s, u"•"_s, u"•"_s, u"•"_s};
    // There are always six tiles: short codes are filled up with dots and long ones are cut.
    QTest::newRow("longer than six") << u"ABCDEFGH"_s << QStringList{u"A"_s, u"B"_s, u"C"_s, u"D"_s, u"E"_s, u"F"_s};
}

void TstTvLinkPanelState::codeTiles()
{
    QFETCH(QString, code);
    QFETCH(QStringList, tiles);
    QCOMPARE(TvLinkPanelState::tilesFor(code), tiles);
}

void TstTvLinkPanelState::addressGroups()
{
    // Colons and blanks both separate groups, and the double blank produces no empty group.
    QCOMPARE(TvLinkPanelState::groupsFor(u"00:1A:2B 3C  4D:5E"_s),
             (QStringList{u"00"_s, u"1A"_s, u"2B"_s, u"3C"_s, u"4D"_s, u"5E"_s}));
    TvLinkPanelState state;
    // Before anything is loaded, six placeholders stand in for the address.
    QCOMPARE(state.addressGroups(), QStringList(6, u"--"_s));
}

void TstTvLinkPanelState::labelsInCapitals()
{
    // Turkish capitalizes i as İ and English as I, so the result depends on the current language.
    // That setting is global, and the last line puts Turkish back because later tests compare
    // Turkish messages.
    I18n::setLang(u"tr"_s);
    QCOMPARE(TvLinkPanelState::capitals(u"Cihaz adresi"_s), u"CİHAZ ADRESİ"_s);
    I18n::setLang(u"en"_s);
    QCOMPARE(TvLinkPanelState::capitals(u"Device address"_s), u"DEVICE ADDRESS"_s);
    I18n::setLang(u"tr"_s);
}

void TstTvLinkPanelState::siteFallsBackToTheBuildSetting()
{
    Script s;
    // The last field, the site, is empty, so the fallback from the hooks has to remain in use
    // after loading.
    s.links = {TvLink{u"00:11"_s, u"AB12CD"_s, u"https://p.tv/x"_s, QString()}};
    TvLinkPanelState state;
    state.setHooks(hooksFor(&s));
    QCOMPARE(state.site(), u"pair.example.tv"_s);
    await(state.load(false));
    QCOMPARE(state.site(), u"pair.example.tv"_s);
    // The address is formed from the site in use, not from the URL in the link.
    QCOMPARE(state.address(), u"https://pair.example.tv/"_s);
    s.links = {TvLink{u"00:11"_s, u"AB12CD"_s, u"https://p.tv/x"_s, u"p.tv"_s}};
    // The counter picks the answer, so it goes back to 0 to start the new list from its beginning.
    s.fetches = 0;
    await(state.load(true));
    QCOMPARE(state.site(), u"p.tv"_s);
    QCOMPARE(state.qrText(), u"https://p.tv/x"_s);
}

void TstTvLinkPanelState::onlyTheFirstLoadShowsItsFailure()
{
    Script s;
    // A default link has an empty code, which makes the fetch hook throw.
    s.links = {TvLink{}};
    TvLinkPanelState state;
    state.setHooks(hooksFor(&s));
    await(state.load(false));
    QCOMPARE(state.error(), u"Sunucuya ulaşılamadı. İnternet bağlantını kontrol et."_s);
    QVERIFY(!state.loaded());

    // One good answer, then a failure: the first quiet reload clears the old error, the second
    // must neither set a new one nor remove the code.
    s.links = {TvLink{u"00:11"_s, u"AB12CD"_s, u"u"_s, QString()}, TvLink{}};
    s.fetches = 0;
    await(state.load(true));
    QVERIFY(state.error().isEmpty());
    // A quiet reload that fails keeps the last good code on screen.
    await(state.load(true));
    QVERIFY(state.error().isEmpty());
    QCOMPARE(state.codeTiles().first(), u"A"_s);
}

void TstTvLinkPanelState::wayOutAfterAPlaylistArrived_data()
{
    QTest::addColumn<bool>("canLeave");
    QTest::addColumn<int>("playlists");
    QTest::addColumn<bool>("leaves");
    // Leaving needs both a page to return to and more than one playlist; in the other two rows the
    // panel asks for home.
    QTest::newRow("over a page, a second playlist") << true << 2 << true;
    QTest::newRow("over a page, the only playlist") << true << 1 << false;
    QTest::newRow("first page") << false << 3 << false;
}

void TstTvLinkPanelState::wayOutAfterAPlaylistArrived()
{
    QFETCH(bool, canLeave);
    QFETCH(int, playlists);
    QFETCH(bool, leaves);
    Script s;
    s.links = {TvLink{u"00:11"_s, u"12"_s, u"u"_s, QString()}};
    // The playlist comes with the second merge, so the polling has to get past a merge without
    // news first.
    s.addAtMerge = 2;
    s.playlists = playlists;
    TvLinkPanelState state;
    state.setHooks(hooksFor(&s));
    // Set before activation, as the polling that starts then leads to the choice between leaving
    // and home.
    state.setCanLeave(canLeave);
    QSignalSpy leave(&state, &TvLinkPanelState::leaveRequested);
    QSignalSpy home(&state, &TvLinkPanelState::homeRequested);
    QElapsedTimer clock;
    clock.start();
    qint64 addedAt = -1;
    qint64 outAt = -1;
    connect(&state, &TvLinkPanelState::addedChanged, this, [&] { addedAt = clock.elapsed(); });
    connect(&state, &TvLinkPanelState::leaveRequested, this, [&] { outAt = clock.elapsed(); });
    connect(&state, &TvLinkPanelState::homeRequested, this, [&] { outAt = clock.elapsed(); });
    state.setActive(true);

    QTRY_COMPARE(state.addedName(), u"Salon"_s);
    // The sum allows exactly one of the two signals; which one it was is checked further down.
    QTRY_COMPARE(leave.size() + home.size(), 1);
    // The way out waits the (scaled) 1.6 s (coarse timers may fire a little early); no further
    // merge runs meanwhile or after.
    QVERIFY2(outAt - addedAt >= 70, qPrintable(QString::number(outAt - addedAt)));
    QCOMPARE(s.merges, 2);
    // 500 ms cover two further ticks of 200 ms, enough for a polling that had not stopped to show
    // up in the count.
    QTest::qWait(500);
    QCOMPARE(s.merges, 2);
    QCOMPARE(leave.size(), leaves ? 1 : 0);
    QCOMPARE(home.size(), leaves ? 0 : 1);
    if (leaves)
        QCOMPARE(leave.first().first().toString(), u"\"Salon\" eklendi"_s);
}

void TstTvLinkPanelState::hidingStopsThePolling()
{
    Script s;
    s.links = {TvLink{u"00:11"_s, u"12"_s, u"u"_s, QString()}};
    TvLinkPanelState state;
    state.setHooks(hooksFor(&s));
    state.setActive(true);
    // Every tick merges; every fourth reloads the pairing data quietly.
    QTRY_VERIFY_WITH_TIMEOUT(s.merges >= 4, 5000);
    // One fetch for the first load and one for the quiet reload by the fourth tick.
    QVERIFY(s.fetches >= 2);
    state.setActive(false);
    const int merges = s.merges;
    // Three ticks' worth of waiting; a timer still running would have raised the merge count.
    QTest::qWait(600);
    QCOMPARE(s.merges, merges);
}

QTEST_MAIN(TstTvLinkPanelState)
#include "tst_tv_link_panel_state.moc"
