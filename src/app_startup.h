#pragma once

#include <QCoroTask>

class QQmlApplicationEngine;

// Brings the services up in their fixed order, then shows the window. Each step is awaited
// before the next; later services slot into their place in this sequence.
QCoro::Task<void> startApplication(QQmlApplicationEngine &engine);
