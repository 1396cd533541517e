#pragma once

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

class QQmlEngine;
class QJSEngine;

// When a network image loads at all, and at what size it is decoded.
class NetImageRules : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

public:
    static constexpr int kMinDecodeWidth = 48;
    static constexpr int kMaxDecodeWidth = 720;

    static NetImageRules *create(QQmlEngine *, QJSEngine *);

    // Only http and https addresses are fetched; anything else (missing, another scheme, a
    // relative path) shows the placeholder without touching the network.
    Q_INVOKABLE static bool isNetworkUrl(const QString &url);
    // The width asked of the decoder: the shown width in device pixels, rounded, within 48…720.
    Q_INVOKABLE static int decodeWidth(qreal logicalWidth, qreal devicePixelRatio);

private:
    explicit NetImageRules(QObject *parent = nullptr);
};
