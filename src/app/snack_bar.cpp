/*
 * Relays messages from one process-wide object as a signal, dropping empty text.
 */
#include "app/snack_bar.h"

SnackBar::SnackBar(QObject *parent)
    : QObject(parent)
{}

SnackBar &SnackBar::instance()
{
    static auto *bar = new SnackBar;
    return *bar;
}

void SnackBar::show(const QString &text)
{
    if (!text.isEmpty())
        emit shown(text);
}
