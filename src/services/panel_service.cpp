#include "services/panel_service.h"

#include "services/database_service.h"
#include "services/panel_origin.h"
#include "services/store_keys.h"
#include "utils/log.h"

#include <QNetworkAccessManager>
#include <QRandomGenerator>

namespace {

PanelService::Options withNetwork(PanelService::Options options, QObject *owner)
{
    if (!options.network)
        options.network = new QNetworkAccessManager(owner);
    if (!options.deviceReader)
        options.deviceReader = &PanelService::systemDeviceFacts;
    return options;
}

QString newDeviceId()
{
    // 16 bytes from the operating system's secure generator, as 32 lowercase hex digits.
    QByteArray bytes(16, '\0');
    QRandomGenerator::system()->fillRange(reinterpret_cast<quint32 *>(bytes.data()), bytes.size() / 4);
    return QString::fromLatin1(bytes.toHex());
}

} // namespace

PanelService::PanelService(Options options, QObject *parent)
    : QObject(parent)
    , m_options(withNetwork(std::move(options), this))
    , m_store(*m_options.store)
    , m_api(PanelApi::Config{m_options.baseUrl, m_options.network, m_options.tls, m_options.timeScale, this})
{}

PanelService::~PanelService() = default;

PanelService &PanelService::instance()
{
    // Never destroyed: panel calls may still be in flight while the process ends.
    static PanelService *service = new PanelService(Options{panel_origin::current(),
                                                            &DatabaseService::instance(),
                                                            nullptr,
                                                            QSslConfiguration::defaultConfiguration(),
                                                            1.0,
                                                            {}});
    return *service;
}

void PanelService::setDeviceReader(DeviceReader reader)
{
    m_options.deviceReader = reader ? std::move(reader) : DeviceReader(&PanelService::systemDeviceFacts);
}

QCoro::Task<void> PanelService::init()
{
    m_announcement = m_store.getString(StoreKeys::announcement).value_or(QString());

    if (m_deviceId.isEmpty()) {
        std::optional<QString> id = m_store.getString(StoreKeys::deviceId);
        if (!id || id->isEmpty()) {
            id = newDeviceId();
            co_await m_store.setString(StoreKeys::deviceId, *id);
        }
        m_deviceId = *id;
    }

    try {
        const DeviceFacts facts = m_options.deviceReader();
        m_deviceType = deviceTypeFor(facts);
        m_deviceName = facts.computerName;
        m_platform = platformName();
    } catch (const std::exception &e) {
        qCWarning(lcPanel) << "device information unavailable:" << e.what();
        m_platform = platformName().toLower();
    }
}
