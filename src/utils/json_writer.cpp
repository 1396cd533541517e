/*
 * Appends JSON text to one growing buffer. A single flag carries the punctuation: a finished value
 * sets it, an opening bracket or a key clears it, and the next item writes a comma first if it is
 * set. Nesting is not tracked, so callers must balance the brackets and write a key before each
 * value in an object.
 */
#include "utils/json_writer.h"

JsonWriter::JsonWriter(qsizetype reserve)
{
    if (reserve > 0)
        m_out.reserve(reserve);
}

void JsonWriter::separator()
{
    if (m_needComma)
        m_out.append(',');
}

void JsonWriter::beginObject()
{
    separator();
    m_out.append('{');
    m_needComma = false;
}

void JsonWriter::endObject()
{
    m_out.append('}');
    // The closed object is itself a finished value of its parent, so no stack is needed to restore
    // the flag: in [{"a":1},2] the 2 gets its comma from here.
    m_needComma = true;
}

void JsonWriter::beginArray()
{
    separator();
    m_out.append('[');
    m_needComma = false;
}

void JsonWriter::endArray()
{
    m_out.append(']');
    m_needComma = true;
}

// The name is copied as it is, so it must hold nothing that needs escaping; the QStringView
// overload escapes.
void JsonWriter::key(std::string_view name)
{
    separator();
    m_out.append('"');
    m_out.append(name.data(), static_cast<qsizetype>(name.size()));
    m_out.append("\":", 2);
    m_needComma = false;
}

void JsonWriter::key(QStringView name)
{
    separator();
    appendEscaped(m_out, name);
    m_out.append(':');
    m_needComma = false;
}

void JsonWriter::value(QStringView text)
{
    separator();
    appendEscaped(m_out, text);
    m_needComma = true;
}

void JsonWriter::value(const std::optional<QString> &text)
{
    // An absent text becomes null, whereas a present but empty one becomes "".
    if (text)
        value(QStringView(*text));
    else
        null();
}

void JsonWriter::value(bool flag)
{
    separator();
    m_out.append(flag ? "true" : "false");
    m_needComma = true;
}

void JsonWriter::value(qint64 number)
{
    separator();
    m_out.append(QByteArray::number(number));
    m_needComma = true;
}

void JsonWriter::value(const std::optional<qint64> &number)
{
    if (number)
        value(*number);
    else
        null();
}

void JsonWriter::null()
{
    separator();
    m_out.append("null", 4);
    m_needComma = true;
}

// Writes the comma itself and clears the flag so the next item does not add a second. It belongs
// between two items, not before the first or after the last.
void JsonWriter::lineSeparator()
{
    m_out.append(",\n", 2);
    m_needComma = false;
}

// The bytes are not checked: they must form exactly one complete JSON value, since an empty array
// of bytes would still count as one for the next comma.
void JsonWriter::raw(const QByteArray &json)
{
    separator();
    m_out.append(json);
    m_needComma = true;
}

void JsonWriter::appendEscaped(QByteArray &out, QStringView text)
{
    static constexpr char hex[] = "0123456789abcdef";
    out.append('"');
    const qsizetype n = text.size();
    const QChar *d = text.data();
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t c = d[i].unicode();
        if (c < 0x80) {
            switch (c) {
            case '"':
                out.append("\\\"", 2);
                break;
            case '\\':
                out.append("\\\\", 2);
                break;
            case '\n':
                out.append("\\n", 2);
                break;
            case '\r':
                out.append("\\r", 2);
                break;
            case '\t':
                out.append("\\t", 2);
                break;
            default:
                if (c < 0x20) {
                    const char esc[6] = {'\\', 'u', '0', '0', hex[(c >> 4) & 0xF], hex[c & 0xF]};
                    out.append(esc, 6);
                } else {
                    out.append(static_cast<char>(c));
                }
            }
        } else if (c < 0x800) {
            // Two bytes: U+00E9 becomes C3 A9.
            out.append(static_cast<char>(0xC0 | (c >> 6)));
            out.append(static_cast<char>(0x80 | (c & 0x3F)));
        } else if (QChar::isHighSurrogate(c) && i + 1 < n && QChar::isLowSurrogate(d[i + 1].unicode())) {
            // The pair is joined into one code point and the extra step of i skips its low half:
            // D83D DE00 is U+1F600, written as F0 9F 98 80.
            const char32_t cp = QChar::surrogateToUcs4(c, d[i + 1].unicode());
            ++i;
            out.append(static_cast<char>(0xF0 | (cp >> 18)));
            out.append(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
            out.append(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
            out.append(static_cast<char>(0x80 | (cp & 0x3F)));
        } else if (QChar::isSurrogate(c)) {
            // A lone surrogate cannot be encoded in UTF-8; escape it so the text survives.
            const char esc[6] = {'\\',        'u', hex[(c >> 12) & 0xF], hex[(c >> 8) & 0xF], hex[(c >> 4) & 0xF],
                                 hex[c & 0xF]};
            out.append(esc, 6);
        } else {
            // Surrogates must be handled before this branch, which would encode them as ordinary
            // characters. U+20AC becomes E2 82 AC.
            out.append(static_cast<char>(0xE0 | (c >> 12)));
            out.append(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
            out.append(static_cast<char>(0x80 | (c & 0x3F)));
        }
    }
    out.append('"');
}
