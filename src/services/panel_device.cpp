#include "services/panel_service.h"

#include <QSysInfo>
#include <QtMath>

#include <stdexcept>

namespace {

// Televisions start at about 40 inches; desk monitors rarely pass it. Super-wide monitors of
// 49 inches do, so a television also needs a screen no wider than 2:1.
constexpr double kTelevisionDiagonalMm = 40.0 * 25.4;
constexpr double kTelevisionMaxAspect = 2.0;
// Beyond this the display reports nonsense (some EDIDs encode only the aspect ratio).
constexpr double kPlausibleDiagonalMm = 300.0 * 25.4;

} // namespace

DeviceFacts PanelService::systemDeviceFacts()
{
    DeviceFacts facts;
    facts.computerName = QSysInfo::machineHostName();
    if (facts.computerName.isEmpty())
        throw std::runtime_error("no computer name");
    facts.typeOverride = qEnvironmentVariable("ZENVIO_DEVICE_TYPE").trimmed().toLower();
    return facts;
}

QString PanelService::deviceTypeFor(const DeviceFacts &facts)
{
    if (facts.typeOverride == DeviceType::tv || facts.typeOverride == DeviceType::desktop)
        return facts.typeOverride;
    if (!facts.primaryScreenMm)
        return DeviceType::desktop;
    const double w = facts.primaryScreenMm->width();
    const double h = facts.primaryScreenMm->height();
    if (w <= 0 || h <= 0)
        return DeviceType::desktop;
    const double diagonal = qSqrt(w * w + h * h);
    const double aspect = qMax(w, h) / qMin(w, h);
    if (diagonal >= kTelevisionDiagonalMm && diagonal <= kPlausibleDiagonalMm && aspect <= kTelevisionMaxAspect)
        return DeviceType::tv;
    return DeviceType::desktop;
}

QString PanelService::platformName()
{
#ifdef Q_OS_WIN
    return QStringLiteral("Windows");
#elif defined(Q_OS_MACOS)
    return QStringLiteral("macOS");
#else
    const QString kernel = QSysInfo::kernelType();
    return kernel.isEmpty() ? QStringLiteral("Unknown") : kernel.left(1).toUpper() + kernel.mid(1);
#endif
}
