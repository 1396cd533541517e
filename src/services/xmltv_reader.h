#pragma once

#include "utils/user_error.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringList>
#include <QStringView>

#include <functional>
#include <memory>
#include <optional>

// One <channel> of an XMLTV guide: its id and every display name it gives.
struct XmltvChannel
{
    QString id;
    QStringList displayNames;
};

// One <programme> of an XMLTV guide, its texts already in the preferred language.
struct XmltvProgramme
{
    QString channelId;
    qint64 startMs = 0;
    qint64 stopMs = 0;
    QString title;
    QString description;
    QString category;
};

// The same programme as an import takes it: UTF-8 texts (entities replaced, blanks trimmed, any
// malformed byte already replaced) that point into the reader's buffers and are only valid
// during the call.
struct XmltvProgrammeRef
{
    QByteArrayView channelId;
    qint64 startMs = 0;
    qint64 stopMs = 0;
    QByteArrayView title;
    QByteArrayView description;
    QByteArrayView category;
};

// Bounds on what one guide document may cost. Past either one the rest of the document is
// ignored and the reader reports that it cut the guide.
struct XmltvLimits
{
    qint64 maxBytes = qint64(2) * 1024 * 1024 * 1024; // uncompressed XML
    qint64 maxProgrammes = 3'000'000;
};

// A guide document that cannot be read: broken XML, broken or incomplete compressed data.
class XmltvError : public UserError
{
public:
    using UserError::UserError;
};

// Reads an XMLTV document as it arrives, chunk by chunk, so a download is parsed while it runs
// and is never held whole. A gzip stream is recognised by its first two bytes, whatever the
// file or the server calls it. Only the five predefined XML entities are known: a document
// declaring entities of its own is refused, so nothing expands into more than was sent.
class XmltvReader
{
public:
    using ChannelFn = std::function<void(const XmltvChannel &)>;
    using ProgrammeFn = std::function<void(const XmltvProgramme &)>;
    using ProgrammeRefFn = std::function<void(const XmltvProgrammeRef &)>;

    // preferredLanguage: a language code ("tr", "en"); titles and descriptions in it win over
    // the others, otherwise the first one given is taken.
    XmltvReader(ChannelFn onChannel, ProgrammeFn onProgramme, QString preferredLanguage = {}, XmltvLimits limits = {});
    // The same, handing each programme over without a copy of its texts (a large guide holds
    // millions of them).
    XmltvReader(ChannelFn onChannel, ProgrammeRefFn onProgramme, QString preferredLanguage = {},
                XmltvLimits limits = {});
    ~XmltvReader();
    XmltvReader(const XmltvReader &) = delete;
    XmltvReader &operator=(const XmltvReader &) = delete;

    // Throws XmltvError when the data so far cannot be a guide.
    void feed(QByteArrayView chunk);
    // The end of the data: throws XmltvError when the document or the compressed stream is
    // incomplete (unless the reader had already cut it).
    void finish();

    [[nodiscard]] bool wasCut() const;
    // Why the guide was cut ("" when it was not).
    [[nodiscard]] QString cutReason() const;
    [[nodiscard]] qint64 xmlBytes() const;
    [[nodiscard]] qint64 programmeCount() const;
    [[nodiscard]] qint64 skippedProgrammes() const; // bad times, stop before start

    // "20240131211500 +0300" (seconds and offset optional; no offset means UTC) as milliseconds
    // since the epoch.
    static std::optional<qint64> parseTime(QStringView text);

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};
