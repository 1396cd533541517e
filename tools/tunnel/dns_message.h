#pragma once

#include <QByteArray>
#include <QHostAddress>
#include <QList>
#include <QString>

#include <optional>

// The two halves of a DNS lookup over UDP (RFC 1035): the query for one name, and the
// addresses of the matching answer. Answers come from the network: every length is checked.
namespace dns {

enum class RecordType : quint16 { a = 1, aaaa = 28 };

// None when the name cannot be a DNS name (empty label, label over 63 bytes, over 253 in all).
std::optional<QByteArray> buildQuery(quint16 id, const QString &name, RecordType type);

struct Answer
{
    bool valid = false; // a well-formed response to our query
    int rcode = 0;      // 0 = no error, 3 = no such name
    QList<QHostAddress> addresses;
};

Answer parseResponse(const QByteArray &packet, quint16 id, RecordType type);

} // namespace dns
