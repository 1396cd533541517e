#include "services/secret_box.h"

#include "utils/log.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

#include <sodium.h>

#include <cstring>
#include <stdexcept>

#ifdef Q_OS_WIN
#include <windows.h>
#include <dpapi.h>
#endif

namespace {

constexpr QLatin1StringView kTextMarker("zsb1:");
constexpr char kBytesMarker[] = {'Z', 'S', 'B', '1', '\n'};
constexpr qsizetype kBytesMarkerLen = sizeof(kBytesMarker);

void ensureSodium()
{
    static const int rc = sodium_init();
    if (rc < 0)
        throw std::runtime_error("libsodium could not be initialised");
}

#ifdef Q_OS_WIN
QByteArray dpapi(const QByteArray &in, bool protect)
{
    DATA_BLOB inBlob{static_cast<DWORD>(in.size()), reinterpret_cast<BYTE *>(const_cast<char *>(in.constData()))};
    DATA_BLOB outBlob{};
    const BOOL ok = protect ? CryptProtectData(&inBlob, nullptr, nullptr, nullptr, nullptr, CRYPTPROTECT_UI_FORBIDDEN, &outBlob)
                            : CryptUnprotectData(&inBlob, nullptr, nullptr, nullptr, nullptr, CRYPTPROTECT_UI_FORBIDDEN, &outBlob);
    if (!ok)
        throw std::runtime_error("data protection failed");
    QByteArray out(reinterpret_cast<const char *>(outBlob.pbData), static_cast<qsizetype>(outBlob.cbData));
    LocalFree(outBlob.pbData);
    return out;
}
#endif

} // namespace

SecretBox::SecretBox(QString keyFilePath)
    : m_keyFilePath(std::move(keyFilePath))
{
}

SecretBox &SecretBox::instance()
{
    static SecretBox box(QStandardPaths::writableLocation(QStandardPaths::AppDataLocation) + QStringLiteral("/secret.key"));
    return box;
}

bool SecretBox::isSealedText(QStringView text)
{
    return text.startsWith(kTextMarker);
}

bool SecretBox::isSealedBytes(const QByteArray &data)
{
    return data.size() >= kBytesMarkerLen && std::memcmp(data.constData(), kBytesMarker, kBytesMarkerLen) == 0;
}

const SecretBox::Key &SecretBox::key() const
{
    std::call_once(m_once, [this] {
        ensureSodium();
        QFile file(m_keyFilePath);
        if (file.open(QIODevice::ReadOnly)) {
            const QByteArray bytes = file.readAll();
            if (bytes.size() == static_cast<qsizetype>(m_key.size())) {
                std::memcpy(m_key.data(), bytes.constData(), m_key.size());
                return;
            }
            qCWarning(lcStore) << "secret key file has the wrong size; making a new key";
            file.close();
        }
        QDir().mkpath(QFileInfo(m_keyFilePath).absolutePath());
        randombytes_buf(m_key.data(), m_key.size());
        QFile out(m_keyFilePath);
        if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate))
            throw std::runtime_error("cannot create the secret key file");
        // Restrict the file before the key goes into it.
        out.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        if (out.write(reinterpret_cast<const char *>(m_key.data()), static_cast<qint64>(m_key.size())) !=
                static_cast<qint64>(m_key.size()) ||
            !out.flush())
            throw std::runtime_error("cannot write the secret key file");
    });
    return m_key;
}

QString SecretBox::sealText(const QString &clear) const
{
    const QByteArray sealed = sealBytes(clear.toUtf8());
    return kTextMarker + QString::fromLatin1(sealed.mid(kBytesMarkerLen).toBase64());
}

QString SecretBox::openText(const QString &stored) const
{
    if (!isSealedText(stored))
        return stored;
    QByteArray raw(kBytesMarker, kBytesMarkerLen);
    raw.append(QByteArray::fromBase64(stored.mid(kTextMarker.size()).toLatin1()));
    return QString::fromUtf8(openBytes(raw));
}

QByteArray SecretBox::sealBytes(const QByteArray &clear) const
{
#ifdef Q_OS_WIN
    return QByteArray(kBytesMarker, kBytesMarkerLen) + dpapi(clear, true);
#else
    const Key &k = key();
    const qsizetype total = kBytesMarkerLen + crypto_secretbox_NONCEBYTES + crypto_secretbox_MACBYTES + clear.size();
    QByteArray out(total, Qt::Uninitialized);
    auto *p = reinterpret_cast<unsigned char *>(out.data());
    std::memcpy(p, kBytesMarker, kBytesMarkerLen);
    unsigned char *nonce = p + kBytesMarkerLen;
    randombytes_buf(nonce, crypto_secretbox_NONCEBYTES);
    crypto_secretbox_easy(nonce + crypto_secretbox_NONCEBYTES, reinterpret_cast<const unsigned char *>(clear.constData()),
                          static_cast<unsigned long long>(clear.size()), nonce, k.data());
    return out;
#endif
}

QByteArray SecretBox::openBytes(const QByteArray &stored, qsizetype spare) const
{
    if (!isSealedBytes(stored)) {
        if (stored.capacity() - stored.size() >= spare)
            return stored;
        QByteArray copy;
        copy.reserve(stored.size() + spare);
        copy.append(stored);
        return copy;
    }
#ifdef Q_OS_WIN
    QByteArray clear = dpapi(stored.mid(kBytesMarkerLen), false);
    clear.reserve(clear.size() + spare);
    return clear;
#else
    const Key &k = key();
    const qsizetype body = stored.size() - kBytesMarkerLen;
    constexpr qsizetype overhead = crypto_secretbox_NONCEBYTES + crypto_secretbox_MACBYTES;
    if (body < overhead)
        throw std::runtime_error("sealed data is truncated");
    const auto *nonce = reinterpret_cast<const unsigned char *>(stored.constData()) + kBytesMarkerLen;
    const qsizetype clearLen = body - overhead;
    QByteArray clear;
    clear.reserve(clearLen + spare);
    clear.resize(clearLen);
    if (crypto_secretbox_open_easy(reinterpret_cast<unsigned char *>(clear.data()), nonce + crypto_secretbox_NONCEBYTES,
                                   static_cast<unsigned long long>(body - crypto_secretbox_NONCEBYTES), nonce,
                                   k.data()) != 0)
        throw std::runtime_error("sealed data does not open with this user's key");
    return clear;
#endif
}
