#pragma once

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

class QQmlEngine;
class QJSEngine;

// What kind of device the player runs on: "tv" (operated with a remote) or "desktop".
// The panel client owns the real answer; start-up copies it here so QML and the widgets can
// read it without knowing about the panel. ZENVIO_DEVICE_TYPE=tv forces the television mode.
class DeviceInfo : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(QString deviceType READ deviceType WRITE setDeviceType NOTIFY deviceTypeChanged FINAL)
    Q_PROPERTY(bool isTv READ isTv NOTIFY deviceTypeChanged FINAL)

public:
    static constexpr auto kTv = "tv";
    static constexpr auto kDesktop = "desktop";

    static DeviceInfo &instance();
    static DeviceInfo *create(QQmlEngine *, QJSEngine *);

    [[nodiscard]] QString deviceType() const { return m_deviceType; }
    [[nodiscard]] bool isTv() const { return m_deviceType == QLatin1String(kTv); }
    void setDeviceType(const QString &type);

signals:
    void deviceTypeChanged();

private:
    DeviceInfo();
    QString m_deviceType;
};
