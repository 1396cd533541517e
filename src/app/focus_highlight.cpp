/*
 * Turns the application's input events into one flag: a key press sets it, a mouse press or touch
 * start clears it, and the pin overrides both.
 */
#include "app/focus_highlight.h"

#include <QCoreApplication>
#include <QEvent>
#include <QJSEngine>

FocusHighlight::FocusHighlight()
{
    // The application object must exist by the first use of the instance; without it no filter is
    // installed and nothing here retries.
    if (QCoreApplication *app = QCoreApplication::instance())
        app->installEventFilter(this);
}

FocusHighlight &FocusHighlight::instance()
{
    static FocusHighlight *highlight = new FocusHighlight;
    return *highlight;
}

FocusHighlight *FocusHighlight::create(QQmlEngine *, QJSEngine *)
{
    FocusHighlight *highlight = &instance();
    QJSEngine::setObjectOwnership(highlight, QJSEngine::CppOwnership);
    return highlight;
}

void FocusHighlight::setActive(bool active)
{
    // The effective value is compared, not m_active: while pinned, setActive(false) is stored
    // silently and takes effect, with its signal, once the pin goes.
    const bool before = this->active();
    m_active = active;
    if (this->active() != before)
        emit activeChanged();
}

void FocusHighlight::setAlwaysOn(bool on)
{
    if (on == m_alwaysOn)
        return;
    const bool before = active();
    m_alwaysOn = on;
    emit alwaysOnChanged();
    if (active() != before)
        emit activeChanged();
}

bool FocusHighlight::eventFilter(QObject *watched, QEvent *event)
{
    switch (event->type()) {
    case QEvent::KeyPress:
        setActive(true);
        break;
    case QEvent::MouseButtonPress:
    case QEvent::TouchBegin:
        setActive(false);
        break;
    default:
        break;
    }
    // The base returns false, so the event still reaches its target.
    return QObject::eventFilter(watched, event);
}
