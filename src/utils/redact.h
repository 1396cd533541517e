#pragma once

#include <QString>
#include <QUrl>

// Request and stream addresses carry the account name and password (Xtream query values,
// "/live/<user>/<password>/…" paths, user info). These forms are safe to log or show.
namespace redact {

// The address with its user info, every query value and the account segments of stream
// paths replaced by "***".
QString url(const QUrl &url);

// text with every spelling of the address (as given, encoded, decoded) replaced by its
// redacted form; for error messages of the HTTP client, which quote the address.
QString inText(QString text, const QUrl &url);

// text with every http(s) address in it redacted as url() does, whatever it is: redirects, HLS
// segments, the short "host/<user>/<password>/<id>" stream form. For lines of other programs
// (mpv's log) that may quote any address.
QString inLog(QString text);

} // namespace redact
