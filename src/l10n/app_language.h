#pragma once

#include <QCoroTask>
#include <QLocale>

class DatabaseService;

// Start-up: settles the application language from "app_lang", or on a first run from the
// system locale (anything but the four application languages becomes "en").
QCoro::Task<void> settleStartupLanguage(DatabaseService &db, QLocale systemLocale);
