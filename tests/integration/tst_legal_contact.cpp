// Legal pages and the contact form against a fake panel: reading, caching, the block views,
// the form's checks and the panel's error words.
#include "screens/settings/support_states.h"
#include "services/panel_api.h"
#include "services/panel_support.h"
#include "support/await.h"
#include "support/fake_panel.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QtTest>

#include <memory>

using namespace Qt::StringLiterals;
using test_support::await;
using test_support::FakePanel;
using test_support::FakeRequest;
using test_support::FakeResponse;
using test_support::TestTls;

namespace {

const QString kLegal = u"legal.php"_s;
const QString kFeedback = u"feedback.php"_s;

// The panel client over a fake panel, with time-outs at a twentieth.
struct Panel
{
    Panel()
        : api(PanelApi::Config{fake.baseUrl(), &nam, TestTls::clientConfiguration(), 1.0 / 20})
        , support(api, [] {
            return PanelSupport::Identity{u"dev-1"_s, u"Linux"_s};
        })
    {}

    // The functions call back into this object's support member, so the Panel must outlive each
    // state that holds them. The tests declare the Panel first, which destroys it last. The
    // language is copied and stays fixed for that set of services.
    SupportServices services(const QString &lang)
    {
        SupportServices s;
        s.fetchIndex = [this](QString l) { return support.fetchLegalIndex(std::move(l)); };
        s.fetchDoc = [this](QString slug, QString l) { return support.fetchLegal(std::move(slug), std::move(l)); };
        s.sendFeedback = [this](QString e, QString l, QString m, QString n, QString p) {
            return support.sendFeedback(std::move(e), std::move(l), std::move(m), std::move(n), std::move(p));
        };
        s.appLanguage = [lang] { return lang; };
        return s;
    }

    FakePanel fake;
    QNetworkAccessManager nam;
    PanelApi api;
    PanelSupport support;
};

// Text that is not a JSON object gives an empty object and no error, so a typing mistake in a row
// shows up only as wrong view values.
QJsonObject block(const char *json)
{
    return QJsonDocument::fromJson(json).object();
}

} // namespace

// Lets a FakeResponse be a column of test data, as the feedback rows use it. The macro has to
// stand outside any namespace.
Q_DECLARE_METATYPE(FakeResponse)

class TstLegalContact : public QObject
{
    Q_OBJECT

private slots:
    // Each row gives the block as the panel sends it and the four values the page is to show: the
    // kind, the marker in front, the emphasised lead and the text after it.
    void blocks_data()
    {
        QTest::addColumn<QJsonObject>("json");
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("marker");
        QTest::addColumn<QString>("lead");
        QTest::addColumn<QString>("rest");

        // The text begins with the lead, so it is cut there: "Veri sorumlusu" becomes the lead and
        // ": Zenvio" the rest. The lead is not shown twice.
        QTest::newRow("numbered item with its lead")
            << block(R"({"t":"li","n":3,"b":"Veri sorumlusu","x":"Veri sorumlusu: Zenvio"})") << u"li"_s << u"3."_s
            << u"Veri sorumlusu"_s << u": Zenvio"_s;
        // A lead found only later in the text is dropped and the text stays whole; cutting it out
        // of the middle would change the sentence.
        QTest::newRow("lead not at the start") << block(R"({"t":"li","n":2,"b":"Zenvio","x":"Veri sorumlusu: Zenvio"})")
                                               << u"li"_s << u"2."_s << QString() << u"Veri sorumlusu: Zenvio"_s;
        QTest::newRow("bullet") << block(R"({"t":"li","n":0,"x":"Madde"})") << u"li"_s << u"•"_s << QString()
                                << u"Madde"_s;
        // Only a JSON number above zero gives a numbered marker. 0, -4 and the text "3" all end as
        // a bullet.
        QTest::newRow("negative number is a bullet")
            << block(R"({"t":"li","n":-4,"x":"Madde"})") << u"li"_s << u"•"_s << QString() << u"Madde"_s;
        QTest::newRow("number as text is a bullet")
            << block(R"({"t":"li","n":"3","x":"Madde"})") << u"li"_s << u"•"_s << QString() << u"Madde"_s;
        QTest::newRow("heading") << block(R"({"t":"h","x":"1. Amaç"})") << u"h"_s << QString() << QString()
                                 << u"1. Amaç"_s;
        QTest::newRow("no kind is a paragraph")
            << block(R"({"x":"Metin"})") << u"p"_s << QString() << QString() << u"Metin"_s;
        // A kind the page does not know is still shown, as a paragraph, so the panel's text is not
        // lost. The tags in it come through as plain characters and are neither stripped nor
        // escaped at this step.
        QTest::newRow("unknown kind is a paragraph")
            << block(R"({"t":"quote","x":"<b>Metin</b>"})") << u"p"_s << QString() << QString() << u"<b>Metin</b>"_s;
        QTest::newRow("missing text") << block(R"({"t":"h"})") << u"h"_s << QString() << QString() << QString();
    }

    void blocks()
    {
        QFETCH(QJsonObject, json);
        QFETCH(QString, kind);
        QFETCH(QString, marker);
        QFETCH(QString, lead);
        QFETCH(QString, rest);
        // Runs both steps, parsing the panel's JSON and building the view, so a row can fail in
        // either of them.
        const QVariantMap view = LegalPageState::blockView(PanelSupport::parseBlock(json));
        QCOMPARE(view.value(u"kind"_s).toString(), kind);
        QCOMPARE(view.value(u"marker"_s).toString(), marker);
        QCOMPARE(view.value(u"lead"_s).toString(), lead);
        QCOMPARE(view.value(u"rest"_s).toString(), rest);
    }

    // Successful answers are kept for the process; a failure is asked again.
    void legalCache()
    {
        Panel p;
        int calls = 0;
        // One handler serves both kinds of request: those with a slug get a document, the others
        // the index. The count covers both, so any request that should have come from the cache
        // shows up in it.
        p.fake.onApi(kLegal, [&](const FakeRequest &r) {
            ++calls;
            if (calls == 1)
                return FakeResponse::withStatus(503);
            if (r.hasQuery(u"slug"_s)) {
                return FakeResponse::json(
                    R"({"title":"Gizlilik","updated":"1 Aralık 2026","blocks":[{"t":"h","x":"Giriş"},"not a block",{"x":"Metin"}]})");
            }
            return FakeResponse::json(
                R"({"email":"yardim@example.com","pages":[{"slug":"a","title":"A"},{"slug":"b"}]})");
        });
        // The 503 gives no document and must not be stored; otherwise the same call on the next
        // line would return nothing without asking.
        QCOMPARE(await(p.support.fetchLegal(u"gizlilik"_s, u"tr"_s)), std::nullopt);
        const auto doc = await(p.support.fetchLegal(u"gizlilik"_s, u"tr"_s));
        QVERIFY(doc.has_value());
        QCOMPARE(doc->title, u"Gizlilik"_s);
        QCOMPARE(doc->updated, u"1 Aralık 2026"_s);
        // The answer lists three blocks, but one of them is a bare string. It is skipped and the
        // two objects around it are kept.
        QCOMPARE(doc->blocks.size(), 2);
        QVERIFY(await(p.support.fetchLegal(u"gizlilik"_s, u"tr"_s)).has_value());
        // Three calls for the same document have made two requests: the failed one and the one
        // that was stored. The third was answered from the cache.
        QCOMPARE(calls, 2);
        // Another language is another document.
        QVERIFY(await(p.support.fetchLegal(u"gizlilik"_s, u"en"_s)).has_value());
        QCOMPARE(calls, 3);

        const auto index = await(p.support.fetchLegalIndex(u"tr"_s));
        QVERIFY(index.has_value());
        QCOMPARE(index->email, u"yardim@example.com"_s);
        QCOMPARE(index->pages.size(), 2);
        // A page without a title stays in the index with an empty one; it is not dropped.
        QCOMPARE(index->pages[1].title, QString());
        QVERIFY(await(p.support.fetchLegalIndex(u"tr"_s)).has_value());
        // The count goes from three to four for the first index request, and the second is served
        // from the cache. Documents and the index are therefore both kept.
        QCOMPARE(calls, 4);
        QCOMPARE(p.fake.apiRequests(kLegal).last().queryValue(u"lang"_s), u"tr"_s);
    }

    // Legal texts are asked for in Turkish or English only, and any other app language falls back
    // to English, as the German and French rows show.
    void legalLanguage_data()
    {
        QTest::addColumn<QString>("app");
        QTest::addColumn<QString>("asked");
        QTest::newRow("tr") << u"tr"_s << u"tr"_s;
        QTest::newRow("en") << u"en"_s << u"en"_s;
        QTest::newRow("de") << u"de"_s << u"en"_s;
        QTest::newRow("fr") << u"fr"_s << u"en"_s;
    }

    // The links ask for the index in the legal language and replace the built-in list by it,
    // keeping the built-in icons for known pages.
    void legalLanguage()
    {
        QFETCH(QString, app);
        QFETCH(QString, asked);
        Panel p;
        p.fake.onApi(
            kLegal,
            FakeResponse::json(
                R"({"email":"","pages":[{"slug":"veri-silme","title":"Data deletion"},{"slug":"cerez","title":"Cookies"}]})"));
        LegalLinksState links;
        links.setServices(p.services(app));
        // The four built-in pages are there before anything is loaded, so the links can be shown
        // without the panel.
        QCOMPARE(links.pages().size(), 4);
        QCOMPARE(links.pages().first().toMap().value(u"slug"_s).toString(), u"gizlilik-politikasi"_s);
        await(links.loadIndex());
        QCOMPARE(p.fake.apiRequests(kLegal).first().queryValue(u"lang"_s), asked);
        // The panel's two pages replace the four built-in ones and are not added to them.
        QCOMPARE(links.pages().size(), 2);
        // The panel sends no icons. "veri-silme" is one of the known slugs and gets its own icon,
        // while "cerez" is unknown and gets the general document icon.
        QCOMPARE(links.pages()[0].toMap().value(u"icon"_s).toString(), u"delete_sweep"_s);
        QCOMPARE(links.pages()[1].toMap().value(u"icon"_s).toString(), u"description"_s);
        QCOMPARE(links.pages()[1].toMap().value(u"title"_s).toString(), u"Cookies"_s);
    }

    // An index without pages, or none at all, leaves the built-in list.
    void legalIndexWithoutPages()
    {
        Panel p;
        // The answer is valid and carries an address, so it is the empty page list alone that
        // keeps the built-in pages.
        p.fake.onApi(kLegal, FakeResponse::json(R"({"email":"x@y.z","pages":[]})"));
        LegalLinksState links;
        links.setServices(p.services(u"tr"_s));
        await(links.loadIndex());
        QCOMPARE(links.pages(), LegalLinksState::builtInPages());
    }

    void legalPageRetry()
    {
        Panel p;
        int calls = 0;
        p.fake.onApi(kLegal, [&](const FakeRequest &) {
            // The first request never gets its answer, so loadDoc ends by the client's time-out,
            // which the Panel has shortened. The second request is answered.
            return ++calls == 1 ? FakeResponse::stalled() : FakeResponse::json(R"({"title":"T","blocks":[]})");
        });
        LegalPageState page;
        page.setServices(p.services(u"tr"_s));
        page.setSlug(u"veri-silme"_s);
        await(page.loadDoc());
        // A failed load must end both ways: failed set and loading cleared. The next successful
        // load then has to clear failed again.
        QVERIFY(page.failed());
        QVERIFY(!page.loading());
        await(page.loadDoc());
        QVERIFY(!page.failed());
        QCOMPARE(page.docTitle(), u"T"_s);
        QCOMPARE(p.fake.apiRequests(kLegal).last().queryValue(u"slug"_s), u"veri-silme"_s);
    }

    // The checks run in a fixed order and the first one that fails gives the message: the
    // message's length, then whether there is any way to answer, then the form of the e-mail
    // address. An empty error means the form may be sent.
    void formChecks_data()
    {
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("email");
        QTest::addColumn<QString>("phone");
        QTest::addColumn<QString>("error");
        const QString write = u"Lütfen mesajını yaz."_s;
        const QString reach = u"Sana dönebilmemiz için e-posta ya da telefon gir."_s;
        const QString badMail = u"E-posta adresi geçerli değil."_s;
        // With the row below this marks the limit: four characters are too few, five are enough.
        QTest::newRow("4 characters") << u"abcd"_s << u"a@b.co"_s << QString() << write;
        QTest::newRow("5 characters") << u"abcde"_s << u"a@b.co"_s << QString() << QString();
        // Both the message and the contact details are missing here; only the message is
        // complained about.
        QTest::newRow("short message first") << u"abc"_s << QString() << QString() << write;
        QTest::newRow("no way to answer") << u"Merhaba"_s << QString() << QString() << reach;
        QTest::newRow("phone alone") << u"Merhaba"_s << QString() << u"+90 555 000 00 00"_s << QString();
        QTest::newRow("e-mail without a dot") << u"Merhaba"_s << u"ali@example"_s << QString() << badMail;
        QTest::newRow("e-mail with two at signs") << u"Merhaba"_s << u"a@b@c.co"_s << QString() << badMail;
        QTest::newRow("e-mail with a blank") << u"Merhaba"_s << u"a b@c.co"_s << QString() << badMail;
        // A phone number alone is enough, but it does not excuse a faulty e-mail address that was
        // typed as well.
        QTest::newRow("bad e-mail with a phone") << u"Merhaba"_s << u"ali@"_s << u"5550000"_s << badMail;
        QTest::newRow("good e-mail") << u"Merhaba"_s << u"ali@example.com"_s << QString() << QString();
    }

    void formChecks()
    {
        QFETCH(QString, message);
        QFETCH(QString, email);
        QFETCH(QString, phone);
        QFETCH(QString, error);
        QCOMPARE(ContactFormState::checkError(message, email, phone), error);
    }

    // What the panel answers and what the form then says.
    void feedbackAnswers_data()
    {
        QTest::addColumn<FakeResponse>("answer");
        QTest::addColumn<bool>("sent");
        QTest::addColumn<QString>("error");
        QTest::newRow("200") << FakeResponse::json(R"({"ok":true})") << true << QString();
        QTest::newRow("429 rate") << FakeResponse::json(R"({"error":"rate"})", 429) << false
                                  << u"Çok fazla mesaj gönderdin, biraz sonra tekrar dene."_s;
        QTest::newRow("400 email") << FakeResponse::json(R"({"error":"email"})", 400) << false
                                   << u"E-posta adresi geçerli değil."_s;
        QTest::newRow("400 phone") << FakeResponse::json(R"({"error":"phone"})", 400) << false
                                   << u"Telefon numarası geçerli değil."_s;
        // An HTML page behind a 500 may come from something in front of the panel, so it is
        // reported as a connection problem although a status did arrive.
        QTest::newRow("500 html") << FakeResponse::text("<html>oops</html>", "text/html", 500) << false
                                  << u"Gönderilemedi. İnternet bağlantını kontrol et."_s;
        QTest::newRow("500 json without error")
            << FakeResponse::json(R"({"detail":"x"})", 500) << false << u"Gönderilemedi, lütfen tekrar dene."_s;
        // The body parses as JSON but is a list, so there is no error field to look up. It gets
        // the same text as an object without one.
        QTest::newRow("json list") << FakeResponse::json(R"(["x"])", 502) << false
                                   << u"Gönderilemedi, lütfen tekrar dene."_s;
        QTest::newRow("stall") << FakeResponse::stalled() << false
                               << u"Gönderilemedi. İnternet bağlantını kontrol et."_s;
    }

    void feedbackAnswers()
    {
        QFETCH(FakeResponse, answer);
        QFETCH(bool, sent);
        QFETCH(QString, error);
        Panel p;
        p.fake.onApi(kFeedback, answer);
        ContactFormState form;
        form.setServices(p.services(u"de"_s));
        // send returns true when the form passed its checks and the request is under way, not when
        // it was delivered. The result comes later through the event loop, which is why sending is
        // still true on the next line.
        QVERIFY(form.send(u" Ali "_s, QString(), u" ali@example.com "_s, u"  Merhaba dünya  "_s));
        QVERIFY(form.sending());
        QTRY_VERIFY_WITH_TIMEOUT(!form.sending(), 20000);
        QCOMPARE(form.sent(), sent);
        QCOMPARE(form.errorKey(), error);
        // The raw bytes are kept because QJsonObject sorts its keys, so the order in which the
        // fields were sent can no longer be seen after parsing.
        const QByteArray sentBody = p.fake.apiRequests(kFeedback).first().body;
        const QJsonObject body = QJsonDocument::fromJson(sentBody).object();
        // The fields go in the order the panel's form reads them.
        QStringList order;
        // Cuts the body at each comma and takes what stands between the first two quotes of a
        // piece: {"name":"Ali" gives name. This holds only while no value contains a comma, so
        // keep commas out of the message above.
        for (const QByteArray &part : sentBody.split(','))
            order.append(QString::fromUtf8(part.mid(part.indexOf('"') + 1).split('"').first()));
        QCOMPARE(order, (QStringList{u"name"_s, u"username"_s, u"phone"_s, u"email"_s, u"message"_s, u"device_id"_s,
                                     u"platform"_s, u"app_version"_s, u"lang"_s}));
        // The blanks around the typed values are gone, while the one inside the message stays.
        QCOMPARE(body.value(u"name"_s).toString(), u"Ali"_s);
        QCOMPARE(body.value(u"username"_s).toString(), QString());
        QCOMPARE(body.value(u"email"_s).toString(), u"ali@example.com"_s);
        QCOMPARE(body.value(u"message"_s).toString(), u"Merhaba dünya"_s);
        QCOMPARE(body.value(u"device_id"_s).toString(), u"dev-1"_s);
        QCOMPARE(body.value(u"platform"_s).toString(), u"Linux"_s);
        // The version is written out here, so a new app version needs this line changed with it.
        QCOMPARE(body.value(u"app_version"_s).toString(), u"1.0.0"_s);
        // The app's own language goes to the panel unchanged. The fall-back to English applies to
        // the legal texts, not to the form.
        QCOMPARE(body.value(u"lang"_s).toString(), u"de"_s);
    }

    // A refused form never reaches the panel and keeps what was typed for the next try.
    void refusedFormSendsNothing()
    {
        Panel p;
        p.fake.onApi(kFeedback, FakeResponse::json("{}"));
        ContactFormState form;
        form.setServices(p.services(u"tr"_s));
        QVERIFY(!form.send(u"Ali"_s, QString(), u"ali@example"_s, u"Merhaba"_s));
        QCOMPARE(form.errorKey(), u"E-posta adresi geçerli değil."_s);
        QVERIFY(!form.sending());
        QVERIFY(form.send(u"Ali"_s, QString(), u"ali@example.com"_s, u"Merhaba"_s));
        QTRY_VERIFY_WITH_TIMEOUT(form.sent(), 20000);
        // Two calls of send but one request: the refused one stopped at the checks. Its error did
        // not keep the second from being sent.
        QCOMPARE(p.fake.apiCount(kFeedback), 1);
    }

    void mailLinks_data()
    {
        QTest::addColumn<QString>("address");
        QTest::addColumn<QString>("link");
        const QString builtIn = ContactFormState::builtInAddress();
        QTest::newRow("plain") << u"yardim@example.com"_s << u"mailto:yardim@example.com?subject=ZenvioPlayer"_s;
        QTest::newRow("blanks around") << u"  yardim@example.com "_s
                                       << u"mailto:yardim@example.com?subject=ZenvioPlayer"_s;
        // The text has an at sign and is taken as an address, but its question mark and equals
        // sign are encoded as %3F and %3D. They stay part of the address and cannot add a cc
        // field; the only query is the subject.
        QTest::newRow("query smuggled in")
            << u"a?cc=x@evil.test"_s << u"mailto:a%3Fcc%3Dx@evil.test?subject=ZenvioPlayer"_s;
        // Without an at sign the text is not used at all, and the link goes to the built-in
        // address, as it does for an empty one.
        QTest::newRow("not an address") << u"javascript:alert(1)"_s
                                        << u"mailto:"_s + builtIn + u"?subject=ZenvioPlayer"_s;
        QTest::newRow("empty") << QString() << u"mailto:"_s + builtIn + u"?subject=ZenvioPlayer"_s;
    }

    void mailLinks()
    {
        QFETCH(QString, address);
        QFETCH(QString, link);
        // The fully encoded form is needed for the comparison, since other forms of the URL may
        // show encoded characters decoded and hide the difference.
        QCOMPARE(ContactFormState::mailtoUrl(address).toString(QUrl::FullyEncoded), link);
    }

    // The address shown is the build's until the index names one.
    void mailAddressFromTheIndex()
    {
        Panel p;
        p.fake.onApi(kLegal, FakeResponse::json(R"({"email":"yardim@example.com","pages":[]})"));
        ContactFormState form;
        form.setServices(p.services(u"tr"_s));
        QCOMPARE(form.mailAddress(), ContactFormState::builtInAddress());
        // Nothing is awaited here, so the address changes some time later and the check has to
        // poll. The index has an address but no pages, and the address counts all the same.
        form.loadAddress();
        QTRY_COMPARE_WITH_TIMEOUT(form.mailAddress(), u"yardim@example.com"_s, 20000);
    }

    void speedReport()
    {
        Panel p;
        // The panel refuses the report, and the await must still end. Only what was sent is
        // checked, because the caller gets no verdict to look at.
        p.fake.onApi(u"speedtest.php"_s, FakeResponse::withStatus(500));
        await(p.support.reportSpeed(23, 87.5));
        const QJsonObject body = QJsonDocument::fromJson(p.fake.apiRequests(u"speedtest.php"_s).first().body).object();
        QCOMPARE(body.value(u"device_id"_s).toString(), u"dev-1"_s);
        QCOMPARE(body.value(u"ping"_s).toInt(), 23);
        // 87.5 can be held exactly as a double, so comparing it after the way through JSON is
        // exact.
        QCOMPARE(body.value(u"down"_s).toDouble(), 87.5);
    }
};

QTEST_GUILESS_MAIN(TstLegalContact)
#include "tst_legal_contact.moc"
