#pragma once

#include <QCoroTask>
#include <QString>

#include <optional>

// What the Xtream client needs from the provider pools (the panel client): which pool a
// playlist is bound to, the pool's server in use, and a new server when that one fails.
class XtreamPools
{
public:
    virtual ~XtreamPools() = default;
    [[nodiscard]] virtual std::optional<QString> poolCodeOf(const QString &playlistId) const = 0;
    [[nodiscard]] virtual std::optional<QString> serverFor(const QString &playlistId) const = 0;
    virtual void useCredentials(const QString &playlistId, const QString &username, const QString &password) = 0;
    virtual QCoro::Task<std::optional<QString>> failover(QString playlistId) = 0;
};
