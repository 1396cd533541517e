#pragma once

#include <QObject>
#include <QtQml/qqmlregistration.h>

class QQmlEngine;
class QJSEngine;

// Whether the focused control should be marked. Keyboard and remote use switch the marking
// on, mouse and touch input switch it off again, unless it is pinned on (television devices,
// where a stray pointer event must not hide where the remote is).
class FocusHighlight : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(bool active READ active WRITE setActive NOTIFY activeChanged FINAL)
    Q_PROPERTY(bool alwaysOn READ alwaysOn WRITE setAlwaysOn NOTIFY alwaysOnChanged FINAL)

public:
    static FocusHighlight &instance();
    static FocusHighlight *create(QQmlEngine *, QJSEngine *);

    [[nodiscard]] bool active() const { return m_alwaysOn || m_active; }
    void setActive(bool active);
    [[nodiscard]] bool alwaysOn() const { return m_alwaysOn; }
    void setAlwaysOn(bool on);

signals:
    void activeChanged();
    void alwaysOnChanged();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    FocusHighlight();
    bool m_active = true;
    bool m_alwaysOn = false;
};
