/*
 * Seals strings and byte arrays for storage and opens them again, with a marker in front of each
 * sealed value that tells how to open it. On Windows the sealing is left to DPAPI; elsewhere
 * libsodium does it with a 32-byte key that is loaded or made when first needed. Text always goes
 * through secretbox and becomes base64, while bytes use AES-GCM when the processor offers it and
 * secretbox otherwise. Opening checks the marker first and hands unmarked input back untouched.
 * Damaged input and failed system calls surface as std::runtime_error.
 */
#include "services/secret_box.h"

#include "utils/log.h"
#include "utils/store_files.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

#include <sodium.h>

#include <cstring>
#include <stdexcept>

#ifdef Q_OS_WIN
#include <dpapi.h>
#include <windows.h>
#endif

namespace {

constexpr QLatin1StringView kTextMarker("zsb1:");
constexpr qsizetype kMarkerLen = 5;
// crypto_secretbox (XSalsa20-Poly1305): nonce, tag, ciphertext.
constexpr char kBoxMarker[kMarkerLen] = {'Z', 'S', 'B', '1', '\n'};
// AES-256-GCM where the CPU has AES-NI (several times faster on large caches): nonce, tag, ciphertext.
constexpr char kGcmMarker[kMarkerLen] = {'Z', 'S', 'G', '1', '\n'};

void ensureSodium()
{
    static const int rc = sodium_init();
    if (rc < 0)
        throw std::runtime_error("libsodium could not be initialised");
}

// Taking the marker as an array reference makes the compiler reject one of another length. The
// size test comes first so that memcmp never reads past short data.
bool hasMarker(const QByteArray &data, const char (&marker)[kMarkerLen])
{
    return data.size() >= kMarkerLen && std::memcmp(data.constData(), marker, kMarkerLen) == 0;
}

bool gcmAvailable()
{
    // sodium_init must run before this query, because it is what detects the processor's features.
    static const bool available = [] {
        ensureSodium();
        return crypto_aead_aes256gcm_is_available() == 1;
    }();
    return available;
}

// Raised for data cut short as well as for a tag that does not match; a wrong key and altered
// bytes cannot be told apart.
[[noreturn]] void damaged()
{
    throw std::runtime_error("sealed data does not open with this user's key");
}

// Opens the sealed bytes in `buf` in place; on return buf holds the clear bytes and keeps
// the capacity it had past their end.
void openInPlace(QByteArray &buf, const unsigned char *key, const unsigned char *gcmKey)
{
    auto *base = reinterpret_cast<unsigned char *>(buf.data());
    qsizetype head = 0;
    qsizetype clearLen = 0;
    if (hasMarker(buf, kGcmMarker)) {
        head = kMarkerLen + crypto_aead_aes256gcm_NPUBBYTES + crypto_aead_aes256gcm_ABYTES;
        // Without this test clearLen would go negative and become a huge unsigned length. With a
        // 12-byte nonce and a 16-byte tag, head is 5 + 12 + 16 = 33, so 33 bytes is a valid sealed
        // empty value.
        if (buf.size() < head)
            damaged();
        if (!gcmAvailable())
            throw std::runtime_error("this processor cannot open AES-GCM sealed data");
        clearLen = buf.size() - head;
        unsigned char *c = base + head;
        if (crypto_aead_aes256gcm_decrypt_detached(c, nullptr, c, static_cast<unsigned long long>(clearLen),
                                                   base + kMarkerLen + crypto_aead_aes256gcm_NPUBBYTES, nullptr, 0,
                                                   base + kMarkerLen, gcmKey) != 0)
            damaged();
    } else {
        // Anything without the GCM marker is taken for a secretbox, so callers must have checked
        // or added the marker. Here head leaves the tag out, since the combined call expects tag
        // and ciphertext as one run.
        head = kMarkerLen + crypto_secretbox_NONCEBYTES;
        if (buf.size() < head + static_cast<qsizetype>(crypto_secretbox_MACBYTES))
            damaged();
        clearLen = buf.size() - head - crypto_secretbox_MACBYTES;
        unsigned char *box = base + head;
        // libsodium opens in place when the message and the box start at the same address.
        if (crypto_secretbox_open_easy(box, box, static_cast<unsigned long long>(buf.size() - head), base + kMarkerLen,
                                       key) != 0)
            damaged();
    }
    buf.remove(0, head); // moves the start pointer, no copy
    // Matters for secretbox only: the clear bytes move to where the tag began, leaving 16 stale
    // bytes at the end. For 100 clear bytes the buffer holds 145; removing 29 leaves 116, and this
    // cuts it to 100.
    buf.truncate(clearLen);
}

#ifdef Q_OS_WIN
QByteArray dpapi(const QByteArray &in, bool protect)
{
    DATA_BLOB inBlob{static_cast<DWORD>(in.size()), reinterpret_cast<BYTE *>(const_cast<char *>(in.constData()))};
    DATA_BLOB outBlob{};
    const BOOL ok =
        protect ? CryptProtectData(&inBlob, nullptr, nullptr, nullptr, nullptr, CRYPTPROTECT_UI_FORBIDDEN, &outBlob)
                : CryptUnprotectData(&inBlob, nullptr, nullptr, nullptr, nullptr, CRYPTPROTECT_UI_FORBIDDEN, &outBlob);
    if (!ok)
        throw std::runtime_error("data protection failed");
    QByteArray out(reinterpret_cast<const char *>(outBlob.pbData), static_cast<qsizetype>(outBlob.cbData));
    // DPAPI allocates the output itself and the caller must release it, hence the copy above.
    LocalFree(outBlob.pbData);
    return out;
}
#endif

} // namespace

SecretBox::SecretBox(QString keyFilePath)
    : m_keyFilePath(std::move(keyFilePath))
{}

SecretBox &SecretBox::instance()
{
    // The path is fixed at the first call, so the application and organisation names it depends on
    // must be set before then. The key file itself is not touched until a key is needed.
    static SecretBox box(QStandardPaths::writableLocation(QStandardPaths::AppDataLocation) +
                         QStringLiteral("/secret.key"));
    return box;
}

bool SecretBox::isSealedText(QStringView text)
{
    return text.startsWith(kTextMarker);
}

bool SecretBox::isSealedBytes(const QByteArray &data)
{
    return hasMarker(data, kBoxMarker) || hasMarker(data, kGcmMarker);
}

const SecretBox::Key &SecretBox::gcmKey() const
{
    // A key of its own for AES-GCM, derived from the user's key.
    std::call_once(m_gcmOnce, [this] {
        static constexpr char context[] = "zenvio-cache-aes256gcm";
        // Changing the context string changes the derived key, and all data sealed with AES-GCM
        // would stop opening. The nested key() call has its own once flag, so it cannot deadlock
        // with this one.
        crypto_generichash(m_gcmKey.data(), m_gcmKey.size(), reinterpret_cast<const unsigned char *>(context),
                           sizeof(context) - 1, key().data(), key().size());
    });
    return m_gcmKey;
}

const SecretBox::Key &SecretBox::key() const
{
    // If the lambda throws, the flag stays unset and the next call tries again from the start.
    std::call_once(m_once, [this] {
        ensureSodium();
        QFile file(m_keyFilePath);
        if (file.open(QIODevice::ReadOnly)) {
            const QByteArray bytes = file.readAll();
            // Length is the only check made: a file of 31 or 33 bytes counts as damaged, while any
            // 32 bytes are accepted as the key.
            if (bytes.size() == static_cast<qsizetype>(m_key.size())) {
                std::memcpy(m_key.data(), bytes.constData(), m_key.size());
                return;
            }
            file.close();
            // A damaged key is kept aside, never overwritten: with it go every sealed value, and
            // the user (or support) may still bring the right file back.
            m_damagedKeyPath = store_files::keepAside(m_keyFilePath);
            qCWarning(lcStore) << "the secret key file is damaged; kept aside as" << m_damagedKeyPath;
            if (m_damagedKeyPath.isEmpty())
                throw std::runtime_error("the secret key file is damaged and cannot be moved aside");
        }
        store_files::makePrivateDir(QFileInfo(m_keyFilePath).absolutePath());
        randombytes_buf(m_key.data(), m_key.size());
        store_files::writeAtomically(m_keyFilePath, QByteArray(reinterpret_cast<const char *>(m_key.data()),
                                                               static_cast<qsizetype>(m_key.size())));
    });
    return m_key;
}

QString SecretBox::sealText(const QString &clear) const
{
#ifdef Q_OS_WIN
    return kTextMarker + QString::fromLatin1(dpapi(clear.toUtf8(), true).toBase64());
#else
    const QByteArray msg = clear.toUtf8();
    QByteArray out(crypto_secretbox_NONCEBYTES + crypto_secretbox_MACBYTES + msg.size(), Qt::Uninitialized);
    auto *nonce = reinterpret_cast<unsigned char *>(out.data());
    // Each value needs a fresh nonce because the key stays the same; it is stored in front of the
    // box, as opening needs it.
    randombytes_buf(nonce, crypto_secretbox_NONCEBYTES);
    crypto_secretbox_easy(nonce + crypto_secretbox_NONCEBYTES, reinterpret_cast<const unsigned char *>(msg.constData()),
                          static_cast<unsigned long long>(msg.size()), nonce, key().data());
    return kTextMarker + QString::fromLatin1(out.toBase64());
#endif
}

QString SecretBox::openText(const QString &stored) const
{
    if (!isSealedText(stored))
        return stored;
    const QByteArray body = QByteArray::fromBase64(stored.mid(kTextMarker.size()).toLatin1());
#ifdef Q_OS_WIN
    return QString::fromUtf8(dpapi(body, false));
#else
    // The decoded body has no binary marker, so one is put in front to give openInPlace the layout
    // it expects. It also selects the secretbox branch, which is why the GCM key may be null.
    QByteArray buf(kBoxMarker, kMarkerLen);
    buf.append(body);
    openInPlace(buf, key().data(), nullptr);
    return QString::fromUtf8(buf);
#endif
}

QByteArray SecretBox::sealBytes(const QByteArray &clear) const
{
#ifdef Q_OS_WIN
    // On Windows this marker only says that the rest is a DPAPI blob, so bytes sealed there do not
    // open on other platforms, nor the other way round.
    return QByteArray(kBoxMarker, kMarkerLen) + dpapi(clear, true);
#else
    const auto len = static_cast<unsigned long long>(clear.size());
    const auto *msg = reinterpret_cast<const unsigned char *>(clear.constData());
    if (gcmAvailable()) {
        constexpr qsizetype head = kMarkerLen + crypto_aead_aes256gcm_NPUBBYTES + crypto_aead_aes256gcm_ABYTES;
        QByteArray out(head + clear.size(), Qt::Uninitialized);
        auto *p = reinterpret_cast<unsigned char *>(out.data());
        std::memcpy(p, kGcmMarker, kMarkerLen);
        unsigned char *nonce = p + kMarkerLen;
        randombytes_buf(nonce, crypto_aead_aes256gcm_NPUBBYTES);
        // The detached form lets the tag stand before the ciphertext, so that on opening the clear
        // text is one run at the end of the buffer.
        crypto_aead_aes256gcm_encrypt_detached(p + head, nonce + crypto_aead_aes256gcm_NPUBBYTES, nullptr, msg, len,
                                               nullptr, 0, nullptr, nonce, gcmKey().data());
        return out;
    }
    QByteArray out(kMarkerLen + crypto_secretbox_NONCEBYTES + crypto_secretbox_MACBYTES + clear.size(),
                   Qt::Uninitialized);
    auto *p = reinterpret_cast<unsigned char *>(out.data());
    std::memcpy(p, kBoxMarker, kMarkerLen);
    unsigned char *nonce = p + kMarkerLen;
    randombytes_buf(nonce, crypto_secretbox_NONCEBYTES);
    crypto_secretbox_easy(nonce + crypto_secretbox_NONCEBYTES, msg, len, nonce, key().data());
    return out;
#endif
}

QByteArray SecretBox::openBytes(const QByteArray &stored, qsizetype spare) const
{
    QByteArray buf;
    buf.reserve(stored.size() + spare);
    buf.append(stored);
    // Tested before any key is fetched, so reading clear data neither loads nor creates the key
    // file.
    if (!isSealedBytes(buf))
        return buf;
#ifdef Q_OS_WIN
    QByteArray clear = dpapi(stored.mid(kMarkerLen), false);
    clear.reserve(clear.size() + spare);
    return clear;
#else
    openInPlace(buf, key().data(), gcmKey().data());
    return buf;
#endif
}

QByteArray SecretBox::openFile(const QString &path, qsizetype spare) const
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        throw std::runtime_error("cannot read " + path.toStdString() + ": " + f.errorString().toStdString());
    const qint64 size = f.size();
    QByteArray buf;
    // Reserving before resizing gets the spare room in the same allocation; growing the buffer
    // later would copy the whole file.
    buf.reserve(static_cast<qsizetype>(size) + spare);
    buf.resize(static_cast<qsizetype>(size));
    // A short read is an error too, since the rest of the buffer would be uninitialised.
    if (f.read(buf.data(), size) != size)
        throw std::runtime_error("cannot read " + path.toStdString() + ": " + f.errorString().toStdString());
    if (!isSealedBytes(buf))
        return buf;
#ifdef Q_OS_WIN
    // DPAPI returns its result in a buffer of its own, so opening in place is not possible here.
    return openBytes(buf, spare);
#else
    openInPlace(buf, key().data(), gcmKey().data());
    return buf;
#endif
}
