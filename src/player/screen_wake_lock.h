#pragma once

#include <QObject>

#include <optional>

// Keeps the screen from blanking while video plays: the desktop's screen-saver inhibit over D-Bus
// on Linux, the thread execution state on Windows. Every failure is ignored: a desktop without
// the service simply blanks as usual.
class ScreenWakeLock : public QObject
{
    Q_OBJECT

public:
    explicit ScreenWakeLock(QObject *parent = nullptr);
    ~ScreenWakeLock() override;

    ScreenWakeLock(const ScreenWakeLock &) = delete;
    ScreenWakeLock &operator=(const ScreenWakeLock &) = delete;

    void setActive(bool active);
    [[nodiscard]] bool active() const { return m_wanted; }

private:
    void apply();
    void onInhibitReply(std::optional<quint32> cookie);

    bool m_wanted = false;
    // Linux: the cookie of the inhibit in force, and whether a request is on its way.
    std::optional<quint32> m_cookie;
    bool m_pending = false;
};
