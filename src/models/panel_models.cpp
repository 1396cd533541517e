/*
 * Builds the texts of the panel errors: each constructor hands a finished message to UserError,
 * and the two that take an argument keep it for callers to read.
 */
#include "models/panel_models.h"

PoolNotFoundException::PoolNotFoundException(const QString &code)
    : UserError(messageFor(code))
    , m_code(code)
{}

QString PoolNotFoundException::messageFor(const QString &code)
{
    return QLatin1Char('"') + code + QLatin1Char('"') +
           QStringLiteral(" kodu bulunamadı. Kodu kontrol et veya sunucu adresini tam yaz (http://\u2026)");
}

PanelHttpError::PanelHttpError(int status)
    : UserError(QStringLiteral("Panel %1").arg(status))
    , m_status(status)
{}

PanelNetworkError::PanelNetworkError()
    : UserError(QStringLiteral("No response from panel"))
{}
