#pragma once

#include <QObject>
#include <QString>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

#include <optional>

class DatabaseService;
class QQmlEngine;
class QJSEngine;

// What a poster shows of its watch progress: the "İzlendi" badge, or a progress bar.
class PosterMarks : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

public:
    // Progress up to this share shows no bar.
    static constexpr double kBarFrom = 0.02;

    struct Marks
    {
        bool watched = false;
        // The bar's share of the poster width; 0 hides it.
        double bar = 0;

        friend bool operator==(const Marks &, const Marks &) = default;
    };

    explicit PosterMarks(QObject *parent = nullptr);
    static PosterMarks *create(QQmlEngine *, QJSEngine *);
    // Tests read their own store; the app the process-wide one.
    void setStore(DatabaseService *store) { m_store = store; }

    static Marks marksFor(std::optional<double> progress, bool watched);
    [[nodiscard]] Marks marksOf(const QString &id) const;
    // {watched, bar} for QML; re-read whenever the history version changes.
    Q_INVOKABLE QVariantMap marks(const QString &id) const;

private:
    DatabaseService *m_store = nullptr;
};
