// A live TV channel row as the channel starts and stops playing: the equaliser appears at the
// end, the name keeps clear of it, and the layout settles without QML binding loops.
#include "l10n/i18n.h"
#include "player/process_setup.h"
#include "providers/app_provider.h"
#include "services/database_service.h"
#include "support/channel_fixtures.h"
#include "support/temp_store.h"

#include <QQmlComponent>
#include <QQmlEngine>
#include <QQmlExtensionPlugin>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

Q_IMPORT_QML_PLUGIN(ZenvioPlugin)

using namespace test_support;
using namespace Qt::StringLiterals;

namespace {

QStringList g_warnings;
QtMessageHandler g_previous = nullptr;

void collectWarnings(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    if (type == QtWarningMsg)
        g_warnings.append(message);
    if (g_previous)
        g_previous(type, context, message);
}

} // namespace

class TestLiveChannelRow : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup();

    void startingToPlayLaysOutWithoutBindingLoops_data();
    void startingToPlayLaysOutWithoutBindingLoops();

private:
    QTemporaryDir m_home;
};

void TestLiveChannelRow::initTestCase()
{
    QVERIFY(m_home.isValid());
    useFreshProcessStore(m_home);
    I18n::setLang(u"tr"_s);
}

void TestLiveChannelRow::cleanup()
{
    AppState::instance().setNowPlaying(std::nullopt);
    qInstallMessageHandler(g_previous);
    g_previous = nullptr;
    g_warnings.clear();
}

void TestLiveChannelRow::startingToPlayLaysOutWithoutBindingLoops_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("favourite");
    QTest::newRow("short name") << u"TRT 1"_s << false;
    QTest::newRow("long name, favourite")
        << u"Uzun Adlı Bir Belgesel ve Doğa Kanalı Ulusal Yayın Akışı HD Yedek"_s << true;
}

void TestLiveChannelRow::startingToPlayLaysOutWithoutBindingLoops()
{
    QFETCH(QString, name);
    QFETCH(bool, favourite);

    QQmlEngine engine;
    process_setup::configureEngine(engine);
    QQmlComponent component(&engine);
    component.setData(R"(
import QtQuick
import Zenvio
Window {
    width: 700
    height: 200
    property alias row: row
    LiveChannelRow {
        id: row
        width: 640
        index: 0
        channelId: "row-channel"
        displayName: ""
        isFavorite: false
        logoUrl: ""
        hasCatchup: true
        epgChannelId: ""
    }
}
)",
                      QUrl(u"qrc:/test/LiveChannelRow.qml"_s));
    std::unique_ptr<QObject> root(component.createWithInitialProperties({}));
    QVERIFY2(root, qPrintable(component.errorString()));
    auto *window = qobject_cast<QQuickWindow *>(root.get());
    QVERIFY(window);
    auto *row = root->property("row").value<QQuickItem *>();
    QVERIFY(row);
    row->setProperty("displayName", name);
    row->setProperty("isFavorite", favourite);
    window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window));

    auto *equaliser = row->findChild<QQuickItem *>(u"rowEqualizer"_s);
    auto *nameText = row->findChild<QQuickItem *>(u"rowName"_s);
    QVERIFY(equaliser && nameText);
    QVERIFY(!equaliser->isVisible());

    g_previous = qInstallMessageHandler(collectWarnings);
    AppState::instance().setNowPlaying(channel(u"row-channel"_s, StreamType::Live));
    QTRY_VERIFY(row->property("playing").toBool());
    QVERIFY(equaliser->isVisible());
    QCoreApplication::processEvents();
    QVERIFY2(g_warnings.filter(u"Binding loop"_s).isEmpty(), qPrintable(g_warnings.join(u'\n')));

    // The equaliser has its box at the end, and the name (with its marks) ends before it.
    QVERIFY(equaliser->width() > 0);
    const QRectF eq = equaliser->mapRectToItem(row, QRectF(0, 0, equaliser->width(), equaliser->height()));
    const QRectF nm = nameText->mapRectToItem(row, QRectF(0, 0, nameText->width(), nameText->height()));
    QVERIFY2(eq.right() <= row->width(), qPrintable(u"equaliser ends at %1"_s.arg(eq.right())));
    QVERIFY2(nm.right() < eq.left(),
             qPrintable(u"name ends at %1, equaliser starts at %2"_s.arg(nm.right()).arg(eq.left())));

    // Stopping and playing again stays quiet too.
    AppState::instance().setNowPlaying(std::nullopt);
    QTRY_VERIFY(!equaliser->isVisible());
    AppState::instance().setNowPlaying(channel(u"row-channel"_s, StreamType::Live));
    QTRY_VERIFY(equaliser->isVisible());
    QVERIFY2(g_warnings.filter(u"Binding loop"_s).isEmpty(), qPrintable(g_warnings.join(u'\n')));
}

QTEST_MAIN(TestLiveChannelRow)
#include "tst_live_channel_row.moc"
