#pragma once

#include <QObject>
#include <QString>

// The application's one place for short messages at the bottom of the window. Any screen (QML:
// `SnackBar.show(text)`, C++: `SnackBar::instance().show(text)`) hands a message in; the host in
// the application's root window (SnackBarHost) shows it for a few seconds, one at a time, newest
// last. The text is shown as plain text; a line break starts a second line. Callers translate.
class SnackBar : public QObject
{
    Q_OBJECT

public:
    explicit SnackBar(QObject *parent = nullptr);
    static SnackBar &instance();

    Q_INVOKABLE void show(const QString &text);

signals:
    void shown(const QString &text);
};
