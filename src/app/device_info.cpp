/*
 * Keeps one process-wide device type, first taken from the environment or the desktop default,
 * then replaced through setDeviceType.
 */
#include "app/device_info.h"

#include <QJSEngine>

DeviceInfo::DeviceInfo()
    : m_deviceType(QString::fromLatin1(kDesktop))
{
    const QString forced = qEnvironmentVariable("ZENVIO_DEVICE_TYPE").trimmed().toLower();
    if (!forced.isEmpty())
        m_deviceType = forced;
}

DeviceInfo &DeviceInfo::instance()
{
    // Lives until the process ends, like the services it mirrors.
    static DeviceInfo *info = new DeviceInfo;
    return *info;
}

DeviceInfo *DeviceInfo::create(QQmlEngine *, QJSEngine *)
{
    DeviceInfo *info = &instance();
    // Otherwise the QML engine would take ownership and could delete the instance C++ still uses.
    QJSEngine::setObjectOwnership(info, QJSEngine::CppOwnership);
    return info;
}

void DeviceInfo::setDeviceType(const QString &type)
{
    // An empty type means desktop, so passing "" on a desktop emits nothing.
    const QString value = type.isEmpty() ? QString::fromLatin1(kDesktop) : type;
    if (value == m_deviceType)
        return;
    m_deviceType = value;
    emit deviceTypeChanged();
}
