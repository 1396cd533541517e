/*
 * Exercises SecretBox against real key files in a temporary directory: text, byte arrays and a
 * file are sealed, opened again and compared with what went in. Two boxes over one key path must
 * read each other's output, while boxes over different paths must not. A failed open has to
 * surface as std::runtime_error, and content that was never sealed has to come back unchanged.
 */
#include "services/secret_box.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

class TestSecretBox : public QObject
{
    Q_OBJECT

private slots:
    void textRoundTrip_data()
    {
        QTest::addColumn<QString>("clear");
        QTest::newRow("password") << QStringLiteral("s3cr3t-şifre");
        QTest::newRow("empty") << QString();
        // Clear text that begins like a sealed value. It must survive sealing, and it is also
        // passed to openText unsealed, where it must come back as it is.
        QTest::newRow("looks sealed") << QStringLiteral("zsb0:abc");
    }

    void textRoundTrip()
    {
        QFETCH(QString, clear);
        QTemporaryDir dir;
        SecretBox box(dir.filePath(QStringLiteral("k")));
        const QString sealed = box.sealText(clear);
        QVERIFY(SecretBox::isSealedText(sealed));
        // Every string contains the empty one, so the "empty" row would fail the plaintext search
        // without the first operand.
        QVERIFY(clear.isEmpty() || !sealed.contains(clear));
        QVERIFY(sealed != box.sealText(clear)); // a fresh nonce every time
        // A new process with the same key file opens it.
        SecretBox again(dir.filePath(QStringLiteral("k")));
        QCOMPARE(again.openText(sealed), clear);
        // Values stored in the clear before protection existed are read as they are.
        QCOMPARE(again.openText(clear), clear);
    }

    void keyFileIsPrivate()
    {
        QTemporaryDir dir;
        // The test never creates "sub", so the box has to make the directory as well as the key
        // file.
        SecretBox box(dir.filePath(QStringLiteral("sub/k")));
        (void)box.sealText(QStringLiteral("x"));
        const QFile::Permissions perms = QFile::permissions(dir.filePath(QStringLiteral("sub/k")));
        QCOMPARE(perms & (QFile::ReadGroup | QFile::ReadOther | QFile::WriteGroup | QFile::WriteOther),
                 QFile::Permissions());
        QCOMPARE(QFileInfo(dir.filePath(QStringLiteral("sub/k"))).size(), 32);
    }

    void otherKeyOrDamageIsRejected()
    {
        QTemporaryDir dir;
        SecretBox mine(dir.filePath(QStringLiteral("a")));
        SecretBox theirs(dir.filePath(QStringLiteral("b")));
        const QByteArray sealed = mine.sealBytes("catalogue bytes");
        QVERIFY_THROWS_EXCEPTION(std::runtime_error, (void)theirs.openBytes(sealed));
        QByteArray flipped = sealed;
        // Changing one bit keeps the length the same, so the rejection has to come from the
        // content and not from a size check.
        flipped[flipped.size() - 1] = static_cast<char>(flipped.back() ^ 1);
        QVERIFY_THROWS_EXCEPTION(std::runtime_error, (void)mine.openBytes(flipped));
        QVERIFY_THROWS_EXCEPTION(std::runtime_error, (void)mine.openBytes(sealed.left(10)));
        QVERIFY_THROWS_EXCEPTION(std::runtime_error, (void)theirs.openText(mine.sealText(QStringLiteral("pw"))));
    }

    void fileOpensInPlaceWithPadding_data()
    {
        QTest::addColumn<QByteArray>("clear");
        QTest::addColumn<bool>("sealed");
        QByteArray big(3'000'000, 'x');
        // Every seventh byte gets a varying letter (0 gives 'a', 7 gives 'h', 28 gives 'c') and
        // the rest stay 'x', so misplaced parts of a large file would show in the comparison.
        for (int i = 0; i < big.size(); i += 7)
            big[i] = static_cast<char>('a' + i % 26);
        QTest::newRow("sealed, large") << big << true;
        QTest::newRow("sealed, empty") << QByteArray() << true;
        QTest::newRow("clear file") << QByteArray("[{\"id\":\"1\"}]") << false;
    }

    void fileOpensInPlaceWithPadding()
    {
        QFETCH(QByteArray, clear);
        QFETCH(bool, sealed);
        QTemporaryDir dir;
        SecretBox box(dir.filePath(QStringLiteral("k")));
        QFile f(dir.filePath(QStringLiteral("cache")));
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(sealed ? box.sealBytes(clear) : clear);
        f.close();
        const QByteArray opened = box.openFile(f.fileName(), 64);
        QCOMPARE(opened, clear);
        // The 64 bytes of padding are spare capacity only: size() still covers just the content,
        // as the comparison above requires.
        QVERIFY(opened.capacity() - opened.size() >= 64);
        QCOMPARE(box.openBytes(sealed ? box.sealBytes(clear) : clear, 64), clear);
    }
};

QTEST_GUILESS_MAIN(TestSecretBox)
#include "tst_secret_box.moc"
