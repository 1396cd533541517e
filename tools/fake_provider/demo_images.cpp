/*
 * Paints a PNG from nothing but its kind, title and seed, and remembers the encoded bytes in
 * m_cache. The seed is hashed to get the colours and the circles, while the kind fixes the size
 * and the text layout. A repeated request is answered from the cache without painting.
 */
#include "demo_images.h"

#include <QBuffer>
#include <QCryptographicHash>
#include <QFont>
#include <QGuiApplication>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>

namespace demo {

namespace {

constexpr qsizetype kCacheLimit = 800; // pictures kept; the large catalogue asks for many more

// Takes the first character of up to two words and passes over words that start with punctuation:
// "Kanal - 7" gives "K7". A title with no usable word gives "?".
QString initials(const QString &title)
{
    QString out;
    for (const QString &word : title.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        if (word.at(0).isLetterOrNumber())
            out += word.at(0).toUpper();
        if (out.size() == 2)
            break;
    }
    return out.isEmpty() ? QStringLiteral("?") : out;
}

} // namespace

QSize DemoImages::sizeOf(Kind kind)
{
    switch (kind) {
    case Kind::Logo:
        return {128, 128};
    case Kind::Poster:
        return {200, 300};
    case Kind::Backdrop:
        return {640, 360};
    case Kind::Still:
        return {320, 180};
    case Kind::Banner:
        return {1280, 160};
    case Kind::LaunchAd:
        return {1280, 720};
    case Kind::Person:
        return {240, 320};
    case Kind::Notification:
        return {640, 320};
    }
    // Reached only by a value outside the enum.
    return {128, 128};
}

QColor DemoImages::colourFor(const QString &seed)
{
    const QByteArray h = QCryptographicHash::hash(seed.toUtf8(), QCryptographicHash::Md5);
    // The hue covers the circle (byte 128 gives 180), while saturation stays within 150 to 209 and
    // brightness within 120 to 179, dark enough for white text.
    return QColor::fromHsv((quint8(h.at(0)) * 360) / 256, 150 + quint8(h.at(1)) % 60, 120 + quint8(h.at(2)) % 60);
}

QByteArray DemoImages::png(Kind kind, const QString &title, const QString &seed)
{
    const QString key = QString::number(int(kind)) + u'|' + title + u'|' + seed;
    if (const auto it = m_cache.constFind(key); it != m_cache.constEnd())
        return *it;

    const QSize size = sizeOf(kind);
    const QColor base = colourFor(seed);
    QImage image(size, QImage::Format_RGB32);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    QLinearGradient gradient(0, 0, size.width(), size.height());
    gradient.setColorAt(0, base.lighter(130));
    gradient.setColorAt(1, base.darker(220));
    p.fillRect(image.rect(), gradient);
    // A few soft circles so pictures differ in shape too, not only in colour.
    const QByteArray h = QCryptographicHash::hash(seed.toUtf8(), QCryptographicHash::Sha1);
    p.setPen(Qt::NoPen);
    for (int i = 0; i < 3; ++i) {
        p.setBrush(QColor(255, 255, 255, 28 + i * 8));
        // Bytes 3 to 11 of the hash set three radii, then three x and three y positions. On a logo
        // 128 high the radius is 42 plus 0 to 64.
        const int r = size.height() / 3 + quint8(h.at(3 + i)) % (size.height() / 2 + 1);
        p.drawEllipse(QPoint(quint8(h.at(6 + i)) * size.width() / 256, quint8(h.at(9 + i)) * size.height() / 256), r,
                      r);
    }
    if (kind == Kind::Banner || kind == Kind::LaunchAd) {
        p.setBrush(QColor(0xF1, 0x0F, 0x4A));
        p.drawRect(0, size.height() - size.height() / 12, size.width(), size.height() / 12);
    }

    // Drawing text without a QGuiApplication would fail, as fonts need one.
    if (qobject_cast<QGuiApplication *>(QCoreApplication::instance())) {
        p.setPen(Qt::white);
        QFont font(QStringLiteral("Inter"));
        font.setBold(true);
        const QRect box =
            image.rect().adjusted(size.width() / 12, size.height() / 12, -size.width() / 12, -size.height() / 12);
        switch (kind) {
        case Kind::Logo:
        case Kind::Person:
            font.setPixelSize(size.width() / 3);
            p.setFont(font);
            p.drawText(image.rect(), Qt::AlignCenter, initials(title));
            break;
        default:
            // A banner is wide but low: 160 / 4 gives 40 pixels, where the usual divisor would
            // give 14.
            font.setPixelSize(kind == Kind::Banner ? size.height() / 4 : size.height() / 11);
            p.setFont(font);
            p.drawText(box, Qt::AlignCenter | Qt::TextWordWrap, title);
            break;
        }
    }
    // The painter must let go of the image before it is saved.
    p.end();

    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    // Emptying everything keeps the limit simple; dropped pictures are painted again on demand.
    if (m_cache.size() >= kCacheLimit)
        m_cache.clear();
    m_cache.insert(key, bytes);
    return bytes;
}

} // namespace demo
