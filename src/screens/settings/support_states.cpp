/*
 * Holds the state behind the legal links, a single legal page and the contact form. All three
 * reach the panel through the functions in SupportServices, filled by default with calls to
 * PanelSupport, and each request runs as a detached coroutine that checks the page still exists
 * before storing its reply. The links and the contact address start from built-in values, which
 * stay when the panel gives nothing usable. The two legal loaders also number their requests, so a
 * late reply cannot replace a newer one.
 */
#include "screens/settings/support_states.h"

#include "l10n/i18n.h"
#include "utils/detached.h"
#include "utils/log.h"

#include <QPointer>
#include <QRegularExpression>
#include <QUrlQuery>

using namespace Qt::StringLiterals;

namespace {

struct BuiltInPage
{
    const char *slug;
    // A Turkish key for tx(), stored as UTF-8. The slug and icon are plain ASCII, which is why
    // they are read as Latin-1.
    const char *title;
    const char *icon;
};

constexpr BuiltInPage kBuiltIn[] = {
    {"gizlilik-politikasi", "Gizlilik Politikası", "privacy_tip"},
    {"kullanim-kosullari", "Kullanım Koşulları", "gavel"},
    {"kvkk-aydinlatma-metni", "KVKK Aydınlatma Metni", "policy"},
    {"veri-silme", "Veri Silme", "delete_sweep"},
};

QVariantMap page(const QString &slug, const QString &title, const QString &icon)
{
    return {{u"slug"_s, slug}, {u"title"_s, title}, {u"icon"_s, icon}};
}

} // namespace

SupportServices SupportServices::defaults()
{
    SupportServices s;
    s.fetchIndex = [](QString lang) { return PanelSupport::instance().fetchLegalIndex(std::move(lang)); };
    s.fetchDoc = [](QString slug, QString lang) {
        return PanelSupport::instance().fetchLegal(std::move(slug), std::move(lang));
    };
    s.sendFeedback = [](QString email, QString lang, QString message, QString name, QString phone) {
        return PanelSupport::instance().sendFeedback(std::move(email), std::move(lang), std::move(message),
                                                     std::move(name), std::move(phone));
    };
    // Asked at each call and not stored, so a language change takes effect with the next request.
    s.appLanguage = [] { return I18n::lang(); };
    return s;
}

// --- legal links ---------------------------------------------------------------------------------

LegalLinksState::LegalLinksState(QObject *parent)
    : QObject(parent)
    , m_services(SupportServices::defaults())
    , m_pages(builtInPages())
{}

void LegalLinksState::setServices(SupportServices services)
{
    m_services = std::move(services);
}

QVariantList LegalLinksState::builtInPages()
{
    QVariantList out;
    // Titles are translated at this moment, so the list has to be rebuilt after a language change;
    // load() does that.
    for (const BuiltInPage &p : kBuiltIn)
        out << page(QString::fromLatin1(p.slug), tx(QString::fromUtf8(p.title)), QString::fromLatin1(p.icon));
    return out;
}

QVariantList LegalLinksState::indexPages(const LegalIndex &index)
{
    QVariantList out;
    for (const LegalPageRef &ref : index.pages) {
        // Used for slugs the built-in table does not know. A known one keeps its icon:
        // "veri-silme" gets "delete_sweep". Titles from the index are shown as received, without
        // tx().
        QString icon = u"description"_s;
        for (const BuiltInPage &p : kBuiltIn) {
            if (ref.slug == QLatin1String(p.slug))
                icon = QString::fromLatin1(p.icon);
        }
        out << page(ref.slug, ref.title, icon);
    }
    return out;
}

void LegalLinksState::load()
{
    // Shown first so that the page has links while the request is under way, and keeps them if it
    // fails.
    m_pages = builtInPages();
    emit pagesChanged();
    runDetached(loadIndex(), lcState(), "legal index");
}

QCoro::Task<void> LegalLinksState::loadIndex()
{
    QPointer<LegalLinksState> self(this);
    // If load() is called twice, the first request holds 1 and the second 2. When the first reply
    // arrives, m_generation is 2 and the reply is dropped.
    const int generation = ++m_generation;
    const QString lang = PanelSupport::legalLanguage(m_services.appLanguage ? m_services.appLanguage() : u"tr"_s);
    const auto index = co_await m_services.fetchIndex(lang);
    // self must be tested first, because m_generation is a member of the page. A failed request or
    // an index without pages leaves the built-in list standing.
    if (!self || generation != m_generation || !index || index->pages.isEmpty())
        co_return;
    m_pages = indexPages(*index);
    emit pagesChanged();
}

// --- legal page ----------------------------------------------------------------------------------

LegalPageState::LegalPageState(QObject *parent)
    : QObject(parent)
    , m_services(SupportServices::defaults())
{}

void LegalPageState::setServices(SupportServices services)
{
    m_services = std::move(services);
}

void LegalPageState::setSlug(const QString &slug)
{
    // Setting the same slug again emits nothing. A new slug does not fetch by itself: load() has
    // to follow.
    if (m_slug == slug)
        return;
    m_slug = slug;
    emit changed();
}

QVariantMap LegalPageState::blockView(const LegalBlock &block)
{
    // A kind other than "h" or "li" is shown as a paragraph, so its text is not lost.
    const QString kind = block.kind == u"h"_s || block.kind == u"li"_s ? block.kind : u"p"_s;
    QVariantMap view{{u"kind"_s, kind}, {u"marker"_s, QString()}, {u"lead"_s, QString()}, {u"rest"_s, block.text}};
    if (kind == u"li"_s) {
        // Numbers below 1 mean an unnumbered item. With number 2, lead "Ad:" and text "Ad: soyad",
        // the view gets marker "2.", lead "Ad:" and rest " soyad". A lead that does not begin the
        // text is ignored and the whole text stays in rest.
        view[u"marker"_s] = block.number < 1 ? u"•"_s : QString::number(block.number) + u'.';
        if (!block.lead.isEmpty() && block.text.startsWith(block.lead)) {
            view[u"lead"_s] = block.lead;
            view[u"rest"_s] = block.text.mid(block.lead.size());
        }
    }
    return view;
}

QVariantList LegalPageState::blocks() const
{
    QVariantList out;
    if (m_doc) {
        for (const LegalBlock &b : m_doc->blocks)
            out << blockView(b);
    }
    return out;
}

void LegalPageState::load()
{
    runDetached(loadDoc(), lcState(), "legal page");
}

QCoro::Task<void> LegalPageState::loadDoc()
{
    QPointer<LegalPageState> self(this);
    const int generation = ++m_generation;
    m_loading = true;
    m_failed = false;
    emit changed();
    const QString lang = PanelSupport::legalLanguage(m_services.appLanguage ? m_services.appLanguage() : u"tr"_s);
    auto doc = co_await m_services.fetchDoc(m_slug, lang);
    // An outdated reply leaves the flags alone too, since m_loading now belongs to the newer
    // request.
    if (!self || generation != m_generation)
        co_return;
    m_loading = false;
    m_failed = !doc.has_value();
    // On failure the document loaded earlier is kept, so blocks() can still return content while
    // m_failed is true.
    if (doc)
        m_doc = std::move(doc);
    emit changed();
}

// --- contact -------------------------------------------------------------------------------------

ContactFormState::ContactFormState(QObject *parent)
    : QObject(parent)
    , m_services(SupportServices::defaults())
    , m_mail(builtInAddress())
{}

void ContactFormState::setServices(SupportServices services)
{
    m_services = std::move(services);
}

QString ContactFormState::builtInAddress()
{
    return QStringLiteral(ZENVIO_CONTACT_EMAIL);
}

bool ContactFormState::isEmail(const QString &text)
{
    static const QRegularExpression pattern(u"^[^@\\s]+@[^@\\s]+\\.[^@\\s]+$"_s);
    return pattern.match(text).hasMatch();
}

QString ContactFormState::checkError(const QString &message, const QString &email, const QString &phone)
{
    // Expects trimmed input, as send() gives it. Problems are reported one at a time in this
    // order: "abcd" is too short, then one way to reply is required, then a given e-mail must look
    // valid. The phone's form is not checked here; the "phone" reply in errorForWord() covers it.
    if (message.size() < 5)
        return u"Lütfen mesajını yaz."_s;
    if (email.isEmpty() && phone.isEmpty())
        return u"Sana dönebilmemiz için e-posta ya da telefon gir."_s;
    if (!email.isEmpty() && !isEmail(email))
        return u"E-posta adresi geçerli değil."_s;
    return {};
}

// Turns the panel's error word into a Turkish text, returned untranslated. Words not listed get
// the general "try again" line.
QString ContactFormState::errorForWord(const QString &word)
{
    if (word == u"rate"_s)
        return u"Çok fazla mesaj gönderdin, biraz sonra tekrar dene."_s;
    if (word == u"email"_s)
        return u"E-posta adresi geçerli değil."_s;
    if (word == u"phone"_s)
        return u"Telefon numarası geçerli değil."_s;
    if (word == u"network"_s)
        return u"Gönderilemedi. İnternet bağlantını kontrol et."_s;
    return u"Gönderilemedi, lütfen tekrar dene."_s;
}

QUrl ContactFormState::mailtoUrl(const QString &address)
{
    const QString to = isEmail(address.trimmed()) ? address.trimmed() : builtInAddress();
    QUrl url;
    url.setScheme(u"mailto"_s);
    // The address as one encoded path: "?", "#" or "&" in it cannot add to the query.
    url.setPath(QString::fromLatin1(QUrl::toPercentEncoding(to, "@")), QUrl::StrictMode);
    url.setQuery(u"subject=ZenvioPlayer"_s);
    return url;
}

void ContactFormState::loadAddress()
{
    QPointer<ContactFormState> self(this);
    // The services are passed by value and live in the coroutine frame, so the request does not
    // depend on the page staying open.
    auto run = [](QPointer<ContactFormState> self, SupportServices services) -> QCoro::Task<void> {
        const QString lang = PanelSupport::legalLanguage(services.appLanguage ? services.appLanguage() : u"tr"_s);
        const auto index = co_await services.fetchIndex(lang);
        // A blank address counts as none and leaves m_mail as it was.
        if (!self || !index || index->email.trimmed().isEmpty())
            co_return;
        self->m_mail = index->email.trimmed();
        emit self->changed();
    };
    runDetached(run(self, m_services), lcState(), "contact address");
}

// True means that sending has started, not that the message arrived; the outcome comes later with
// changed().
bool ContactFormState::send(const QString &name, const QString &phone, const QString &email, const QString &message)
{
    if (m_sending)
        return false;
    const QString error = checkError(message.trimmed(), email.trimmed(), phone.trimmed());
    if (!error.isEmpty()) {
        m_error = error;
        emit changed();
        return false;
    }
    // The message is cut to kMaxMessage after trimming, so surrounding spaces do not use up the
    // limit.
    runDetached(submit(name.trimmed(), phone.trimmed(), email.trimmed(), message.trimmed().left(kMaxMessage)),
                lcState(), "feedback");
    return true;
}

QCoro::Task<void> ContactFormState::submit(QString name, QString phone, QString email, QString message)
{
    QPointer<ContactFormState> self(this);
    m_error.clear();
    // Set before the first suspension, hence before send() returns; this is what turns away a
    // second press.
    m_sending = true;
    emit changed();
    const QString lang = m_services.appLanguage ? m_services.appLanguage() : u"tr"_s;
    const auto word = co_await m_services.sendFeedback(email, lang, message, name, phone);
    if (!self)
        co_return;
    m_sending = false;
    // The reply is an error word, so an empty optional means the message was accepted.
    if (word)
        m_error = errorForWord(*word);
    else
        m_sent = true;
    emit changed();
}
