/*
 * Turns XMLTV documents into the stored guide of one playlist, and reads two smaller sources:
 * short JSON listings and the addresses in an M3U header. feedFile() and feedUrl() push bytes
 * through beginDocument(), feed() and endDocument(). The reader calls back with channels, which
 * teach the matcher what guide ids an XMLTV id feeds, and with programmes, which addProgramme()
 * filters and hands to the store. A channel has to come before its programmes for its display
 * names to count. finish() commits, or aborts when no document reached its end.
 */
#include "services/epg_import.h"

#include "services/net_fetch.h"
#include "services/text_folding.h"

#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QRegularExpression>
#include <QTimer>

#include <exception>

// Even an empty list turns m_matchAll off, so such a matcher matches nothing; only a
// default-constructed one takes any id.
EpgChannelMatcher::EpgChannelMatcher(const QList<Channel> &channels)
    : m_matchAll(false)
{
    for (const Channel &c : channels) {
        if (c.streamType != StreamType::Live)
            continue;
        if (c.epgChannelId && !c.epgChannelId->isEmpty()) {
            // The key is lower-cased for the lookup, the value keeps the playlist's own spelling,
            // which is the id the programmes are stored under.
            m_byEpgId.insert(c.epgChannelId->toLower(), *c.epgChannelId);
        } else {
            // Only channels without an EPG id are matched by name. Several may fold to the same
            // name, and then each of them receives the programmes.
            const QString folded = normalizeForSearch(c.displayName.isEmpty() ? c.name : c.displayName);
            if (!folded.isEmpty())
                m_byName[folded].append(c.id);
        }
    }
}

void EpgChannelMatcher::addXmltvChannel(const XmltvChannel &channel)
{
    if (m_matchAll)
        return;
    QStringList ids;
    if (const auto it = m_byEpgId.constFind(channel.id.toLower()); it != m_byEpgId.cend())
        ids.append(it.value());
    for (const QString &name : channel.displayNames) {
        for (const QString &id : m_byName.value(normalizeForSearch(name))) {
            if (!ids.contains(id))
                ids.append(id);
        }
    }
    // An empty list is recorded too, and a channel described again replaces its earlier entry.
    m_resolved.insert(channel.id, ids);
}

// The reference points into m_scratch or m_resolved, so it holds only until the next call on the
// matcher; addProgramme() copies the ids at once.
const QStringList &EpgChannelMatcher::targets(const QString &xmltvId)
{
    if (m_matchAll) {
        m_scratch = QStringList{xmltvId};
        return m_scratch;
    }
    auto it = m_resolved.find(xmltvId);
    if (it == m_resolved.end()) {
        // A programme of a channel the document never described: the id alone decides.
        QStringList ids;
        if (const auto e = m_byEpgId.constFind(xmltvId.toLower()); e != m_byEpgId.cend())
            ids.append(e.value());
        it = m_resolved.insert(xmltvId, ids);
    }
    return it.value();
}

EpgImport::EpgImport(EpgStore &store, QString playlistKey, EpgChannelMatcher matcher, QString language,
                     XmltvLimits limits, qint64 nowMs)
    : m_store(store)
    , m_key(std::move(playlistKey))
    , m_matcher(std::move(matcher))
    , m_language(std::move(language))
    , m_limits(limits)
    , m_now(nowMs)
{
    // The store is held by reference and has to outlive the import, whose destructor may still
    // call it.
    m_store.beginImport(m_key);
}

EpgImport::~EpgImport()
{
    if (m_store.importing())
        m_store.abortImport();
}

void EpgImport::beginDocument()
{
    const qint64 keepFrom = m_now - kEpgKeepPastMs;
    m_lastResolved = false;
    // A reader left over from a document that broke off is replaced here. The callbacks capture
    // this, so the import must stay at its address while a reader exists.
    m_reader = std::make_unique<XmltvReader>(
        [this](const XmltvChannel &c) {
            m_matcher.addXmltvChannel(c);
            m_lastResolved = false; // may change what an id stands for
        },
        [this, keepFrom](const XmltvProgrammeRef &p) { addProgramme(p, keepFrom); }, m_language, m_limits);
}

void EpgImport::addProgramme(const XmltvProgrammeRef &p, qint64 keepFrom)
{
    // The end decides, not the start: with a cutoff at midnight, a programme from 23:30 to 00:00
    // stays and one ending a millisecond earlier is dropped. This comes before the channel lookup,
    // so old programmes of unknown channels count as tooOld.
    if (p.stopMs < keepFrom) {
        ++m_result.tooOld;
        return;
    }
    if (!m_lastResolved || p.channelId != m_lastChannel) {
        // Truncating keeps the allocated buffer for the next id, where clear() would give it up.
        m_lastChannel.truncate(0);
        m_lastChannel.append(p.channelId);
        m_lastResolved = true;
        m_lastTargets.clear();
        for (const QString &id : m_matcher.targets(QString::fromUtf8(p.channelId))) {
            m_lastTargets.append(id.toUtf8());
            m_channels.insert(id);
        }
    }
    if (m_lastTargets.isEmpty()) {
        ++m_result.unknownChannel;
        return;
    }
    // One XMLTV programme is stored once per guide id: matched to three channels, it adds 3 to the
    // count.
    for (const QByteArray &id : std::as_const(m_lastTargets)) {
        m_store.addUtf8(id, p.startMs, p.stopMs, p.title, p.description, p.category);
        ++m_result.programmes;
    }
}

void EpgImport::feed(QByteArrayView chunk)
{
    m_reader->feed(chunk);
}

void EpgImport::endDocument()
{
    m_reader->finish();
    m_result.invalid += m_reader->skippedProgrammes();
    // The first cut reason is kept when several documents were cut.
    if (m_reader->wasCut() && m_result.cutReason.isEmpty())
        m_result.cutReason = m_reader->cutReason();
    m_reader.reset();
    // Reached only when finish() on the reader did not throw, so a broken document is not counted
    // as read.
    ++m_documentsRead;
}

EpgImportResult EpgImport::finish(const QString &source, const QString &lastError)
{
    // One complete document is enough to commit, whatever happened to the others.
    if (m_documentsRead == 0) {
        m_store.abortImport();
        throw XmltvError(lastError.isEmpty() ? QStringLiteral("No guide could be read") : lastError);
    }
    m_result.channels = m_channels.size();
    m_store.commitImport(EpgImportInfo{m_now, source, m_result.channels, m_result.programmes});
    return m_result;
}

void feedFile(EpgImport &import, const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw XmltvError(QStringLiteral("Cannot open %1: %2").arg(QFileInfo(path).fileName(), file.errorString()));
    import.beginDocument();
    // The buffer is left uninitialized because read() overwrites it; only the n bytes just read
    // are passed on.
    QByteArray buffer(256 * 1024, Qt::Uninitialized);
    for (;;) {
        const qint64 n = file.read(buffer.data(), buffer.size());
        if (n < 0)
            throw XmltvError(QStringLiteral("Cannot read %1: %2").arg(QFileInfo(path).fileName(), file.errorString()));
        if (n == 0)
            break;
        import.feed(QByteArrayView(buffer.constData(), n));
    }
    import.endDocument();
}

QString redactedSource(const QUrl &url)
{
    // Account data can sit in the user info, the query or the directories, so only the last path
    // part survives: /a/b/guide.xml shows as /…/guide.xml.
    return url.adjusted(QUrl::RemoveUserInfo | QUrl::RemoveQuery | QUrl::RemoveFragment | QUrl::RemovePort).scheme() +
           QStringLiteral("://") + url.host() + QStringLiteral("/…/") + url.fileName();
}

void feedUrl(EpgImport &import, const QUrl &url, const std::atomic_bool *cancel)
{
    if (!isFetchableUrl(url))
        throw XmltvError(QStringLiteral("Guide addresses must be http or https"));
    QNetworkAccessManager network;
    QNetworkRequest request(url);
    // This policy follows a redirect from http to https but refuses one from https to http.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
    request.setMaximumRedirectsAllowed(5);
    import.beginDocument();
    QNetworkReply *reply = network.get(request);
    QEventLoop loop;
    // Exceptions must not pass through Qt's event loop, so the handlers park them here and they
    // are rethrown after the loop has ended.
    std::exception_ptr error;
    QTimer silence;
    silence.setSingleShot(true);
    // Each arriving chunk restarts this minute of allowed silence. The total timer is never
    // restarted, so a server that trickles data forever still ends after 30 minutes.
    silence.setInterval(60000);
    QTimer total;
    total.setSingleShot(true);
    total.setInterval(30 * 60 * 1000);
    QTimer cancelPoll;
    // Setting an atomic flag cannot wake the event loop, so the flag is looked at five times a
    // second.
    cancelPoll.setInterval(200);
    bool timedOut = false;
    auto stop = [&] {
        reply->abort();
        loop.quit();
    };
    QObject::connect(reply, &QNetworkReply::readyRead, &loop, [&] {
        silence.start();
        if (error)
            return;
        const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        // The body of an error answer is a message page and must not reach the XMLTV reader.
        if (status >= 400) {
            error = std::make_exception_ptr(XmltvError(QStringLiteral("The guide server answered %1").arg(status)));
            stop();
            return;
        }
        try {
            import.feed(reply->readAll());
        } catch (...) {
            error = std::current_exception();
            stop();
        }
    });
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    QObject::connect(&silence, &QTimer::timeout, &loop, [&] {
        timedOut = true;
        stop();
    });
    QObject::connect(&total, &QTimer::timeout, &loop, [&] {
        timedOut = true;
        stop();
    });
    QObject::connect(&cancelPoll, &QTimer::timeout, &loop, [&] {
        if (cancel && cancel->load())
            stop();
    });
    silence.start();
    total.start();
    if (cancel)
        cancelPoll.start();
    // With the reply already finished, its signal is gone and the loop would wait for nothing
    // until a timer fired.
    if (!reply->isFinished())
        loop.exec();
    const auto status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    const QNetworkReply::NetworkError netError = reply->error();
    // Picks up bytes still buffered when the reply finished; after an error they are left alone.
    if (!error && netError == QNetworkReply::NoError && status < 400) {
        try {
            import.feed(reply->readAll());
        } catch (...) {
            error = std::current_exception();
        }
    }
    reply->deleteLater();
    // The order matters: stop() aborts the reply, which sets a network error of its own. Checking
    // that one first would hide the parser error, the cancellation or the timeout behind it.
    if (error)
        std::rethrow_exception(error);
    if (cancel && cancel->load())
        throw XmltvError(QStringLiteral("The guide download was cancelled"));
    if (timedOut)
        throw XmltvError(QStringLiteral("The guide download stalled"));
    if (status >= 400)
        throw XmltvError(QStringLiteral("The guide server answered %1").arg(status));
    if (netError != QNetworkReply::NoError)
        throw XmltvError(QStringLiteral("The guide download failed (%1)").arg(int(netError)));
    import.endDocument();
}

QList<EpgProgram> parseShortEpg(const QByteArray &json)
{
    QList<EpgProgram> out;
    const QJsonDocument doc = QJsonDocument::fromJson(json);
    // Broken JSON or a missing field ends as an empty array here, so the caller gets an empty list
    // and no exception.
    const QJsonArray list = doc.object().value(QStringLiteral("epg_listings")).toArray();
    auto text = [](const QJsonValue &v) {
        const QByteArray raw = v.toString().toUtf8();
        // Strict decoding tells the two forms apart: "TmV3cw==" becomes "News", while "The News"
        // fails on its space and is kept as plain text.
        const auto decoded = QByteArray::fromBase64Encoding(raw, QByteArray::AbortOnBase64DecodingErrors);
        return decoded ? QString::fromUtf8(*decoded).trimmed() : QString::fromUtf8(raw).trimmed();
    };
    // Times come as numbers or as numeric strings; anything else becomes 0, which the checks below
    // treat as missing.
    auto epoch = [](const QJsonValue &v) -> qint64 {
        if (v.isDouble())
            return static_cast<qint64>(v.toDouble());
        bool ok = false;
        const qint64 n = v.toString().toLongLong(&ok);
        return ok ? n : 0;
    };
    for (const QJsonValue &item : list) {
        const QJsonObject o = item.toObject();
        const qint64 start = epoch(o.value(QStringLiteral("start_timestamp")));
        qint64 stop = epoch(o.value(QStringLiteral("stop_timestamp")));
        if (stop == 0)
            stop = epoch(o.value(QStringLiteral("end_timestamp")));
        if (start <= 0 || stop <= start)
            continue;
        EpgProgram p;
        p.title = text(o.value(QStringLiteral("title")));
        p.description = text(o.value(QStringLiteral("description")));
        p.start = QDateTime::fromSecsSinceEpoch(start, Qt::UTC);
        p.end = QDateTime::fromSecsSinceEpoch(stop, Qt::UTC);
        out.append(std::move(p));
    }
    // EpgService::nowNext() takes the following list entry as the next programme, so the order has
    // to be by time.
    std::sort(out.begin(), out.end(), [](const EpgProgram &a, const EpgProgram &b) { return a.start < b.start; });
    return out;
}

QStringList m3uHeaderGuideUrls(QByteArrayView headerLine)
{
    QStringList out;
    const QString line = QString::fromUtf8(headerLine.data(), headerLine.size()).trimmed();
    if (!line.startsWith(QLatin1String("#EXTM3U")))
        return out;
    // The name must follow white space or the line start, so the tvg-url inside x-tvg-url is not
    // matched a second time.
    static const QRegularExpression attr(QStringLiteral("(?:^|\\s)(url-tvg|x-tvg-url|tvg-url)=\"([^\"]*)\""));
    auto it = attr.globalMatch(line);
    while (it.hasNext()) {
        const QRegularExpressionMatch m = it.next();
        // A value of "x, y,,x" yields x and y once each, provided both are fetchable.
        for (const QString &part : m.captured(2).split(u',', Qt::SkipEmptyParts)) {
            const QString u = part.trimmed();
            if (!u.isEmpty() && isFetchableUrl(QUrl(u)) && !out.contains(u))
                out.append(u);
        }
    }
    return out;
}

QByteArray fetchSmall(const QUrl &url, qint64 maxBytes, bool stopAtNewline)
{
    if (!isFetchableUrl(url))
        throw XmltvError(QStringLiteral("Guide addresses must be http or https"));
    QNetworkAccessManager network;
    QNetworkRequest request(url);
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
    request.setTransferTimeout(30000);
    QNetworkReply *reply = network.get(request);
    QEventLoop loop;
    QByteArray body;
    bool tooLarge = false;
    bool gotLine = false;
    QObject::connect(reply, &QNetworkReply::readyRead, &loop, [&] {
        body += reply->readAll();
        // The line break is tested before the size, so a chunk that holds the whole first line
        // succeeds even if it runs past maxBytes.
        if (stopAtNewline && body.contains('\n')) {
            gotLine = true;
            reply->abort();
            loop.quit();
        } else if (body.size() > maxBytes) {
            tooLarge = true;
            reply->abort();
            loop.quit();
        }
    });
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    if (!reply->isFinished())
        loop.exec();
    if (!gotLine && !tooLarge)
        body += reply->readAll();
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    const QNetworkReply::NetworkError error = reply->error();
    reply->deleteLater();
    if (tooLarge)
        throw XmltvError(QStringLiteral("The answer is larger than expected"));
    // Has to precede the error check, because the abort after the line break leaves the reply with
    // a network error.
    if (gotLine)
        return body.left(body.indexOf('\n'));
    if (error != QNetworkReply::NoError || status < 200 || status >= 300)
        throw XmltvError(QStringLiteral("The guide server answered %1").arg(status));
    return body;
}
