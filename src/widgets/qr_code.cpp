/*
 * Encodes text as a QR code and draws it, either as a Qt Quick item or into an image. encode()
 * turns the text into a square matrix of dark flags, and paintMatrix() draws that matrix for both
 * uses. The item keeps its matrix between paints, so a repaint or a colour change does not encode
 * again.
 */
#include "qr_code.h"

#include <QPainter>

#include <qrencode.h>

#include <cmath>
#include <memory>

QrCodeItem::QrCodeItem(QQuickItem *parent)
    : QQuickPaintedItem(parent)
{
    setAntialiasing(false);
}

void QrCodeItem::setText(const QString &text)
{
    if (text == m_text)
        return;
    m_text = text;
    // Updated before the signal and the repaint, so both see a matrix that fits the new text.
    m_matrix = encode(text);
    emit textChanged();
    update();
}

void QrCodeItem::setColor(const QColor &color)
{
    if (color == m_color)
        return;
    m_color = color;
    emit colorChanged();
    update();
}

void QrCodeItem::paint(QPainter *painter)
{
    paintMatrix(*painter, m_matrix, QRectF(0, 0, width(), height()), m_color);
}

QrCodeItem::Matrix QrCodeItem::encode(const QString &text)
{
    if (text.isEmpty())
        return {};
    // The encoder reads up to the terminating zero byte, so bytes must stay alive during the call.
    const QByteArray bytes = text.toUtf8();
    // Version 0 lets the library pick the smallest version that holds the text.
    const std::unique_ptr<QRcode, decltype(&QRcode_free)> code(
        QRcode_encodeString8bit(bytes.constData(), 0, QR_ECLEVEL_H), &QRcode_free);
    // The encoder returns null on failure, such as text too long for any version. The empty matrix
    // then draws nothing.
    if (!code || code->width <= 0)
        return {};
    Matrix m;
    m.side = code->width;
    m.dark.resize(m.side * m.side);
    for (int i = 0; i < m.side * m.side; ++i)
        m.dark[i] = (code->data[i] & 1) != 0; // the lowest bit is the module's colour
    return m;
}

void QrCodeItem::paintMatrix(QPainter &painter, const Matrix &matrix, const QRectF &area, const QColor &color)
{
    if (matrix.side <= 0 || area.isEmpty())
        return;
    const qreal extent = std::min(area.width(), area.height());
    // With 29 modules in 100 pixels, 3.45 is floored to 3, so the code takes 87 pixels and 6.5 are
    // left on each side. Below one pixel per module the size stays fractional, since flooring
    // would give 0.
    qreal cell = extent / matrix.side;
    // Whole pixels per module keep the edges sharp, which matters for cameras at a distance.
    if (cell >= 1)
        cell = std::floor(cell);
    const qreal size = cell * matrix.side;
    const QPointF origin(area.x() + (area.width() - size) / 2, area.y() + (area.height() - size) / 2);
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.setPen(Qt::NoPen);
    painter.setBrush(color);
    for (int y = 0; y < matrix.side; ++y) {
        for (int x = 0; x < matrix.side; ++x) {
            // The flags are stored row by row, so y selects the row.
            if (matrix.dark[y * matrix.side + x])
                painter.drawRect(QRectF(origin.x() + x * cell, origin.y() + y * cell, cell, cell));
        }
    }
    painter.restore();
}

QImage QrCodeItem::toImage(const QString &text, int side, int quiet)
{
    QImage image(side, side, QImage::Format_RGB32);
    image.fill(Qt::white);
    const Matrix matrix = encode(text);
    // Empty or unencodable text gives a plain white image.
    if (matrix.side <= 0)
        return image;
    // The quiet margin is counted in modules on each side. For side 300, 29 modules and quiet 4, a
    // cell is 300 / 37 = 8.1 pixels. paintMatrix() floors that to 8, so the code takes 232 pixels
    // and the margin grows to 34.
    const qreal cell = static_cast<qreal>(side) / (matrix.side + 2 * quiet);
    QPainter painter(&image);
    paintMatrix(painter, matrix, QRectF(quiet * cell, quiet * cell, side - 2 * quiet * cell, side - 2 * quiet * cell),
                Qt::black);
    return image;
}
