#pragma once

#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QStringView>
#include <QUrl>
#include <QVariantList>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

// Where the interface can go, in one table: the shell's sections (the rail in its order, the
// bottom bar by slot) and the pages pushed over the shell by route, each with the QML screen
// that shows it. The shell, the rail, the bottom bar and the page router all read it; QML
// reaches it as the Destinations singleton.
class Destinations : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    // The shell's sections in rail order (the shell's index is the position here), as maps:
    // index, id, label, short, icon, iconSelected, robot, slot, screen, properties, handOver.
    Q_PROPERTY(QVariantList sections READ sections NOTIFY labelsChanged FINAL)
    // The sections on the bottom bar, in slot order, each with its section in `destination`.
    Q_PROPERTY(QVariantList bottomBar READ bottomBar NOTIFY labelsChanged FINAL)

public:
    struct Row
    {
        // A stable name (tests and logs).
        QStringView id;
        // Pages: the route that pushes them ("/setup"). Sections have none.
        QStringView route;
        // Sections: translation keys (Turkish) of the rail's label and the bottom bar's shorter one.
        QStringView label;
        QStringView shortLabel;
        // Material icon names, unselected and selected; `robot` draws the content robot instead.
        QStringView icon;
        QStringView iconSelected;
        bool robot = false;
        // The section's place on the bottom bar; -1 for none (it lights the first slot).
        int bottomBarSlot = -1;
        // The screen's QML file, relative to the module's root (qrc:/Zenvio/).
        QStringView screen;
        // What the page or section takes as initial properties, besides the caller's.
        QVariantMap properties;
        // Objects the shell hands a section's screen, by property name ("navigator", …).
        QStringList handOver;
        // The page leaves the stack by itself: its closeRequested is news, not a request.
        bool closesItself = false;

        [[nodiscard]] bool isSection() const { return route.isEmpty(); }
    };

    explicit Destinations(QObject *parent = nullptr);

    // Every row: the sections in rail order first, then the pages.
    static const QList<Row> &table();

    static int sectionCount();
    // Section `index` (the shell's index); nullptr out of range.
    static const Row *section(int index);
    static int bottomBarSlotCount();
    // The slot that lights up for section `index`: its own, or the first one when it has none.
    static int bottomBarSlotFor(int index);
    // The section on bottom-bar slot `slot`; the first section for a slot that does not exist.
    static int sectionForBottomBarSlot(int slot);
    // The page of `route`; the shell's for a route that names none.
    static const Row &page(QStringView route);

    static QUrl screenUrl(const Row &row);

    [[nodiscard]] QVariantList sections() const;
    [[nodiscard]] QVariantList bottomBar() const;
    // The page of `route` as QML pushes it: { route, url, properties, closesItself }. Addresses
    // are strings, as StackView takes them.
    Q_INVOKABLE QVariantMap pageFor(const QString &route) const;

signals:
    // The language changed: labels read again.
    void labelsChanged();
};
