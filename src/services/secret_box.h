#pragma once

#include <QByteArray>
#include <QString>

#include <array>
#include <mutex>

// Protection of secrets at rest. Windows: DPAPI (per user). Elsewhere: libsodium's
// crypto_secretbox with a per-user random key kept in a file readable by the user only.
// Sealed values carry a marker, so values stored in the clear by older builds are still read.
class SecretBox
{
public:
    // keyFilePath: where the per-user key lives (created on first use, mode 0600).
    explicit SecretBox(QString keyFilePath);

    // The process-wide box, keyed from the application data directory.
    static SecretBox &instance();

    static bool isSealedText(QStringView text);
    static bool isSealedBytes(const QByteArray &data);

    // "zsb1:" + base64 of nonce and ciphertext.
    [[nodiscard]] QString sealText(const QString &clear) const;
    // Unmarked text is returned as is (stored in the clear earlier); throws on a damaged value.
    [[nodiscard]] QString openText(const QString &stored) const;

    [[nodiscard]] QByteArray sealBytes(const QByteArray &clear) const;
    // Unmarked data is returned as is. The result has at least `spare` bytes of capacity past
    // its end (parsers that read ahead need that); throws on damaged data.
    [[nodiscard]] QByteArray openBytes(const QByteArray &stored, qsizetype spare = 0) const;
    // Reads a whole file and opens it in its own buffer (large caches: no second copy). The
    // result keeps at least `spare` bytes of capacity past its end.
    [[nodiscard]] QByteArray openFile(const QString &path, qsizetype spare = 0) const;

    // Where a damaged key file was moved when a new key had to be made ("" when none was).
    // Values sealed with the old key stay unreadable until that file is put back.
    [[nodiscard]] QString damagedKeyPath() const
    {
        (void)key();
        return m_damagedKeyPath;
    }

private:
    using Key = std::array<unsigned char, 32>;
    const Key &key() const;
    const Key &gcmKey() const;

    QString m_keyFilePath;
    mutable std::once_flag m_once;
    mutable Key m_key{};
    mutable std::once_flag m_gcmOnce;
    mutable Key m_gcmKey{};
    mutable QString m_damagedKeyPath;
};
