/*
 * Fetches the panel's legal pages and sends it contact messages and speed results. The two fetch
 * coroutines look in a hash first, ask the panel on a miss, and hand the JSON to a static parser
 * that needs no network. Only parsed answers enter the hashes, so a failed fetch is tried again on
 * the next call. The two posts ask the stored callback for the device identity when they are
 * called, so a later change of it is picked up.
 */
#include "services/panel_support.h"

#include "services/panel_api.h"
#include "services/panel_service.h"
#include "utils/json_text.h"
#include "utils/json_writer.h"

#include <QJsonArray>
#include <QJsonObject>

#include <cmath>

using namespace Qt::StringLiterals;

namespace {

// One endpoint serves both requests: without a slug it is asked for the index, with one for a
// single document.
const QString kLegalFile = u"legal.php"_s;

// A value as text: strings as sent, numbers and booleans in their text form, else "".
QString textOf(const QJsonObject &object, const QString &key, const QString &def = {})
{
    const QJsonValue value = object.value(key);
    if (value.isString() || value.isDouble() || value.isBool())
        return jsontext::of(value);
    // Null, an array or an object ends here just like a missing key; an empty string that was sent
    // does not.
    return def;
}

} // namespace

PanelSupport::PanelSupport(PanelApi &api, std::function<Identity()> identity)
    : m_api(api)
    , m_identity(std::move(identity))
{}

PanelSupport &PanelSupport::instance()
{
    // Built on the first call and never deleted, so no destructor runs at process exit.
    static auto *support = new PanelSupport(PanelService::instance().api(), [] {
        PanelService &panel = PanelService::instance();
        // appVersion is left out of the braces and keeps its default from the struct.
        return Identity{panel.deviceId(), panel.platform()};
    });
    return *support;
}

QString PanelSupport::legalLanguage(const QString &appLanguage)
{
    // The match is exact, so "TR" or "tr_TR" gives "en".
    return appLanguage == u"tr"_s ? u"tr"_s : u"en"_s;
}

std::optional<LegalIndex> PanelSupport::parseIndex(const QJsonDocument &doc)
{
    if (!doc.isObject())
        return std::nullopt;
    const QJsonObject o = doc.object();
    LegalIndex index;
    index.email = textOf(o, u"email"_s);
    // toArray() turns a missing or wrongly typed value into an empty list, so such an answer is
    // still an index, only without pages, and it is cached as one.
    for (const QJsonValue &entry : o.value(u"pages"_s).toArray()) {
        if (!entry.isObject())
            continue;
        const QJsonObject page = entry.toObject();
        index.pages.append({textOf(page, u"slug"_s), textOf(page, u"title"_s)});
    }
    return index;
}

LegalBlock PanelSupport::parseBlock(const QJsonObject &object)
{
    LegalBlock block;
    block.kind = textOf(object, u"t"_s, u"p"_s);
    block.text = textOf(object, u"x"_s);
    block.lead = textOf(object, u"b"_s);
    const QJsonValue n = object.value(u"n"_s);
    // The range is tested before the cast because converting a double that does not fit an int is
    // undefined. 3.7 becomes 3, while 1e6 and above leave the number at 0.
    if (n.isDouble() && std::isfinite(n.toDouble()) && std::abs(n.toDouble()) < 1e6)
        block.number = static_cast<int>(n.toDouble());
    return block;
}

std::optional<LegalDoc> PanelSupport::parseDoc(const QJsonDocument &doc)
{
    if (!doc.isObject())
        return std::nullopt;
    const QJsonObject o = doc.object();
    LegalDoc legal;
    legal.title = textOf(o, u"title"_s);
    legal.updated = textOf(o, u"updated"_s);
    for (const QJsonValue &entry : o.value(u"blocks"_s).toArray()) {
        if (entry.isObject())
            legal.blocks.append(parseBlock(entry.toObject()));
    }
    return legal;
}

// The strings are taken by value because the coroutine still uses lang after it resumes, when the
// caller's own may be gone.
QCoro::Task<std::optional<LegalIndex>> PanelSupport::fetchLegalIndex(QString lang)
{
    // The iterator must not outlive this if: an insert by another fetch during the co_await could
    // invalidate it.
    if (const auto it = m_indexCache.constFind(lang); it != m_indexCache.cend())
        co_return *it;
    const auto answer = co_await m_api.get(kLegalFile, {{u"lang"_s, lang}}, std::chrono::milliseconds(kIndexTimeoutMs));
    if (!answer || answer->status != 200)
        co_return std::nullopt;
    auto index = parseIndex(answer->json());
    if (index)
        m_indexCache.insert(lang, *index);
    co_return index;
}

QCoro::Task<std::optional<LegalDoc>> PanelSupport::fetchLegal(QString slug, QString lang)
{
    // "terms" and "en" give "terms|en"; the bar keeps slug and language from running into each
    // other.
    const QString key = slug + u'|' + lang;
    if (const auto it = m_docCache.constFind(key); it != m_docCache.cend())
        co_return *it;
    const auto answer = co_await m_api.get(kLegalFile, {{u"slug"_s, slug}, {u"lang"_s, lang}},
                                           std::chrono::milliseconds(kDocTimeoutMs));
    if (!answer || answer->status != 200)
        co_return std::nullopt;
    auto doc = parseDoc(answer->json());
    if (doc)
        m_docCache.insert(key, *doc);
    co_return doc;
}

QString PanelSupport::feedbackError(const QByteArray &body)
{
    QJsonParseError error{};
    // A body that does not parse gives "network", and an object without an error word gives
    // "server"; {"error":"rate"} gives "rate".
    const QJsonDocument doc = QJsonDocument::fromJson(body, &error);
    if (error.error != QJsonParseError::NoError)
        return u"network"_s;
    if (!doc.isObject())
        return u"server"_s;
    const QJsonValue word = doc.object().value(u"error"_s);
    if (word.isUndefined() || word.isNull())
        return u"server"_s;
    return jsontext::of(word);
}

QCoro::Task<std::optional<QString>> PanelSupport::sendFeedback(QString email, QString lang, QString message,
                                                               QString name, QString phone)
{
    // Calling an empty std::function would throw, so without a callback the device fields stay
    // blank.
    const Identity who = m_identity ? m_identity() : Identity{};
    // The panel's form reads the fields in this order; a QJsonObject would sort them.
    JsonWriter body;
    body.beginObject();
    // The first element names std::pair so that the type of the list can be deduced; the bare
    // braces after it convert to that type. Fields with empty text are written too.
    for (const auto &[field, text] : {std::pair{"name", name},
                                      {"username", QString()},
                                      {"phone", phone},
                                      {"email", email},
                                      {"message", message},
                                      {"device_id", who.deviceId},
                                      {"platform", who.platform},
                                      {"app_version", who.appVersion},
                                      {"lang", lang}}) {
        body.key(std::string_view(field));
        body.value(QStringView(text));
    }
    body.endObject();
    const auto answer =
        co_await m_api.postJson(u"feedback.php"_s, body.take(), std::chrono::milliseconds(kFeedbackTimeoutMs));
    if (!answer)
        co_return u"network"_s;
    // The status alone decides success; the body of a 200 answer is not read.
    if (answer->status == 200)
        co_return std::nullopt;
    co_return feedbackError(answer->body);
}

QCoro::Task<void> PanelSupport::reportSpeed(int pingMs, double downMbps)
{
    const Identity who = m_identity ? m_identity() : Identity{};
    const QJsonObject body{{u"device_id"_s, who.deviceId}, {u"down"_s, downMbps}, {u"ping"_s, pingMs}};
    // Whatever happens to the report is of no concern to the user.
    co_await m_api.post(u"speedtest.php"_s, body, std::chrono::milliseconds(kReportTimeoutMs));
}
