#pragma once

#include <QColor>
#include <QImage>
#include <QQuickPaintedItem>
#include <QString>
#include <QVector>
#include <QtQml/qqmlregistration.h>

// A QR code of a text at the highest error-correction level (H), so a brand mark may cover its
// centre and it still reads. Dark modules on a transparent ground; the QML around it gives the
// white card and the quiet zone.
class QrCodeItem : public QQuickPaintedItem
{
    Q_OBJECT
    QML_NAMED_ELEMENT(QrCode)
    Q_PROPERTY(QString text READ text WRITE setText NOTIFY textChanged FINAL)
    Q_PROPERTY(QColor color READ color WRITE setColor NOTIFY colorChanged FINAL)
    Q_PROPERTY(int modules READ modules NOTIFY textChanged FINAL)

public:
    // The modules of one code, row by row; side 0 when the text cannot be encoded.
    struct Matrix
    {
        int side = 0;
        QVector<bool> dark;
    };

    explicit QrCodeItem(QQuickItem *parent = nullptr);

    [[nodiscard]] const QString &text() const { return m_text; }
    void setText(const QString &text);
    [[nodiscard]] QColor color() const { return m_color; }
    void setColor(const QColor &color);
    [[nodiscard]] int modules() const { return m_matrix.side; }

    void paint(QPainter *painter) override;

    static Matrix encode(const QString &text);
    // Paints the modules into `area` (the largest square that fits, whole pixels per module
    // where the area allows, centred).
    static void paintMatrix(QPainter &painter, const Matrix &matrix, const QRectF &area, const QColor &color);
    // The code on white with a quiet zone of `quiet` modules, `side` pixels square.
    static QImage toImage(const QString &text, int side, int quiet = 4);

signals:
    void textChanged();
    void colorChanged();

private:
    QString m_text;
    QColor m_color = QColor(0x0B, 0x0B, 0x12);
    Matrix m_matrix;
};
