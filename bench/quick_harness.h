#pragma once

#include "player/process_setup.h"

#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QString>
#include <QUrl>

#include <cstdio>

namespace bench {

// A QML harness in a 1280x800 window, for the benchmarks that time frames. `root` is null (and
// the QML error printed) when the harness does not load.
struct QuickHarness
{
    QuickHarness(const char *qml, const QString &path)
    {
        window.resize(1280, 800);
        process_setup::configureEngine(engine);
        component.setData(qml, QUrl::fromLocalFile(path));
        root = qobject_cast<QQuickItem *>(component.create());
        if (!root) {
            std::fprintf(stderr, "%s\n", qPrintable(component.errorString()));
            return;
        }
        root->setParentItem(window.contentItem());
        window.show();
    }

    QQuickWindow window;
    QQmlEngine engine;
    QQmlComponent component{&engine};
    QQuickItem *root = nullptr;
};

} // namespace bench
