#pragma once

#include "models/channel.h"
#include "services/epg_store.h"
#include "services/xmltv_reader.h"

#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <QUrl>

#include <QByteArrayView>

#include <atomic>
#include <memory>

// How far back programmes are kept: catch-up archives reach a week at most.
inline constexpr qint64 kEpgKeepPastMs = qint64(7) * 24 * 3600 * 1000;

// Which guide ids of a playlist an XMLTV channel feeds: the channels whose EPG id is the XMLTV
// id (ignoring case), and the channels without an EPG id whose folded name is one of the XMLTV
// channel's display names. Without channels every XMLTV id is taken as it is.
class EpgChannelMatcher
{
public:
    EpgChannelMatcher() = default; // takes every id as it is
    explicit EpgChannelMatcher(const QList<Channel> &channels);

    void addXmltvChannel(const XmltvChannel &channel);
    // Empty when no channel of the playlist wants the programme.
    [[nodiscard]] const QStringList &targets(const QString &xmltvId);

private:
    bool m_matchAll = true;
    QHash<QString, QString> m_byEpgId;      // lower-cased EPG id -> guide id
    QHash<QString, QStringList> m_byName;   // folded name -> guide ids
    QHash<QString, QStringList> m_resolved; // XMLTV id -> guide ids
    QStringList m_scratch;
};

struct EpgImportResult
{
    qint64 channels = 0;   // guide ids that received programmes
    qint64 programmes = 0; // programmes stored
    qint64 unknownChannel = 0;
    qint64 invalid = 0; // bad or reversed times
    qint64 tooOld = 0;
    QString cutReason;         // set when a document passed a cap
    QStringList failedSources; // "source: error" of documents that could not be read
};

// One import of a playlist's guide from one or more XMLTV documents into the store. Nothing
// replaces the previous guide until finish(); an import destroyed before (or one whose every
// document failed) leaves it untouched.
class EpgImport
{
public:
    EpgImport(EpgStore &store, QString playlistKey, EpgChannelMatcher matcher, QString language, XmltvLimits limits,
              qint64 nowMs);
    ~EpgImport();

    // Starts the next document; feed its bytes, then endDocument().
    void beginDocument();
    void feed(QByteArrayView chunk);
    // Throws XmltvError when the document was broken.
    void endDocument();

    // Commits what was read; throws the last document error when nothing could be read.
    EpgImportResult finish(const QString &source, const QString &lastError = {});
    [[nodiscard]] const EpgImportResult &progress() const { return m_result; }

private:
    EpgStore &m_store;
    QString m_key;
    EpgChannelMatcher m_matcher;
    QString m_language;
    XmltvLimits m_limits;
    qint64 m_now;
    std::unique_ptr<XmltvReader> m_reader;
    EpgImportResult m_result;
    QSet<QString> m_channels;
    int m_documentsRead = 0;
    // The guide ids of the last XMLTV channel seen, as UTF-8: a document lists a channel's
    // programmes one after the other, so most programmes skip the lookup.
    QByteArray m_lastChannel;
    bool m_lastResolved = false;
    QList<QByteArray> m_lastTargets;

    void addProgramme(const XmltvProgrammeRef &p, qint64 keepFrom);
};

// Reads an XMLTV file (plain or gzipped) into an import, in chunks.
void feedFile(EpgImport &import, const QString &path);

// Downloads an XMLTV document and feeds it to an import as it arrives. Blocking, with an event
// loop of its own: for worker threads. Only http and https addresses are fetched.
void feedUrl(EpgImport &import, const QUrl &url, const std::atomic_bool *cancel = nullptr);

// An address as it may be shown or logged: scheme, host and file name, nothing else.
QString redactedSource(const QUrl &url);

// The answer of Xtream's get_short_epg or get_simple_data_table: titles and descriptions in
// base64, times as epoch fields. Entries without usable times are left out; sorted by start.
QList<EpgProgram> parseShortEpg(const QByteArray &json);

// The guide addresses of an M3U header line ("#EXTM3U url-tvg=… x-tvg-url=… tvg-url=…"), each
// attribute possibly a comma-separated list; only http and https ones, without repeats.
QStringList m3uHeaderGuideUrls(QByteArrayView headerLine);

// A small GET for worker threads (blocking, with an event loop of its own): the body, up to
// maxBytes (more fails), of an http or https address answering 2xx. With stopAtNewline the
// download ends at the first line break (an M3U header).
QByteArray fetchSmall(const QUrl &url, qint64 maxBytes, bool stopAtNewline = false);
