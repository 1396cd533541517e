#pragma once

class QQmlEngine;

// What every process that shows the app's QML or runs libmpv prepares, in one place: the app,
// the developer tools, the benchmarks and the tests.
namespace process_setup {

// Before the application object exists: video surfaces render through OpenGL.
void beforeApplication();

// Right after the application object exists: the app's names, the numeric locale libmpv needs
// and the embedded fonts.
void afterApplication();

// libmpv refuses to start under a locale whose decimal separator is not "." (German, Turkish, …).
void useMpvNumericLocale();

// The app's QML module lives in the resources at qrc:/Zenvio.
void configureEngine(QQmlEngine &engine);

} // namespace process_setup
