/*
 * Builds the packet for one DNS question and picks the addresses out of the reply. buildQuery()
 * writes header and question, with put16() for the 16-bit fields; parseResponse() walks the reply
 * from front to back with one offset, using skipName() to step over names and u16() to read
 * fields. Nothing is kept between calls, so the caller passes the same id and type to both for a
 * reply to match its query.
 */
#include "dns_message.h"

#include <QUrl>

namespace dns {

namespace {

// Big-endian; the caller must have checked that at + 1 is inside the packet.
quint16 u16(const QByteArray &p, qsizetype at)
{
    return static_cast<quint16>(quint16(quint8(p[at])) << 8 | quint8(p[at + 1]));
}

void put16(QByteArray &p, quint16 v)
{
    p.append(static_cast<char>(v >> 8));
    p.append(static_cast<char>(v & 0xff));
}

// Moves past a (possibly compressed) name; -1 when it runs off the packet.
qsizetype skipName(const QByteArray &p, qsizetype at)
{
    // A name of 253 characters holds at most 127 labels, so 128 rounds are enough to reach its
    // closing zero.
    for (int labels = 0; labels < 128; ++labels) {
        if (at >= p.size())
            return -1;
        const auto length = quint8(p[at]);
        if (length == 0)
            return at + 1;
        if ((length & 0xc0) == 0xc0)
            return at + 2 <= p.size() ? at + 2 : -1; // a pointer ends the name here
        if ((length & 0xc0) != 0)
            return -1;
        // This may land past the end; the size check of the next round catches that.
        at += 1 + length;
    }
    return -1;
}

} // namespace

std::optional<QByteArray> buildQuery(quint16 id, const QString &name, RecordType type)
{
    // Internationalised names go out in their ASCII form.
    QByteArray ascii = QUrl::toAce(name);
    if (ascii.endsWith('.'))
        ascii.chop(1);
    if (ascii.isEmpty() || ascii.size() > 253)
        return std::nullopt;
    QByteArray query;
    put16(query, id);
    put16(query, 0x0100); // a standard query, recursion desired
    put16(query, 1);
    put16(query, 0);
    put16(query, 0);
    put16(query, 0);
    for (const QByteArray &label : ascii.split('.')) {
        // An empty label would be written as the zero that ends a name, and a length over 63 would
        // set the top bits that mark a pointer.
        if (label.isEmpty() || label.size() > 63)
            return std::nullopt;
        query.append(static_cast<char>(label.size()));
        query.append(label);
    }
    query.append('\0');
    put16(query, static_cast<quint16>(type));
    put16(query, 1); // IN
    return query;
}

// `valid` turns true only after every counted record has been walked, so an early return can leave
// rcode or addresses filled in an invalid answer. A reply with rcode 3 can still be valid.
Answer parseResponse(const QByteArray &packet, quint16 id, RecordType type)
{
    Answer answer;
    if (packet.size() < 12 || u16(packet, 0) != id)
        return answer;
    const quint16 flags = u16(packet, 2);
    if ((flags & 0x8000) == 0)
        return answer; // not a response
    answer.rcode = flags & 0x000f;
    const quint16 questions = u16(packet, 4);
    const quint16 answers = u16(packet, 6);
    qsizetype at = 12;
    for (int i = 0; i < questions; ++i) {
        at = skipName(packet, at);
        if (at < 0 || at + 4 > packet.size())
            return answer;
        at += 4;
    }
    for (int i = 0; i < answers; ++i) {
        at = skipName(packet, at);
        // Type, class, a four-byte TTL and the data length make up these 10 bytes.
        if (at < 0 || at + 10 > packet.size())
            return answer;
        const quint16 rtype = u16(packet, at);
        const quint16 rclass = u16(packet, at + 2);
        const quint16 length = u16(packet, at + 8);
        at += 10;
        if (at + length > packet.size())
            return answer;
        // CNAME records come first in a chain; the addresses at its end are the answer.
        if (rclass == 1 && rtype == static_cast<quint16>(type)) {
            if (type == RecordType::a && length == 4) {
                const auto *d = reinterpret_cast<const quint8 *>(packet.constData() + at);
                answer.addresses.append(
                    QHostAddress(quint32(d[0]) << 24 | quint32(d[1]) << 16 | quint32(d[2]) << 8 | quint32(d[3])));
            } else if (type == RecordType::aaaa && length == 16) {
                answer.addresses.append(QHostAddress(reinterpret_cast<const quint8 *>(packet.constData() + at)));
            }
        }
        at += length;
    }
    answer.valid = true;
    return answer;
}

} // namespace dns
