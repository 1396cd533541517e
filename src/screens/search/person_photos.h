#pragma once

#include "models/panel_models.h"

#include <QCoroTask>
#include <QHash>
#include <QObject>
#include <QSet>
#include <QString>

#include <functional>
#include <optional>

class DatabaseService;

// The portraits of the search screen's person cards for the whole run: each name is asked of
// the panel at most once, and every answer is recorded as a known person (even when no card is
// left to show it).
class PersonPhotos : public QObject
{
    Q_OBJECT

public:
    using Fetch = std::function<QCoro::Task<std::optional<PersonInfo>>(QString name, bool director)>;

    PersonPhotos(DatabaseService *store, Fetch fetch, QObject *parent = nullptr);
    // Over the process-wide store and panel client.
    static PersonPhotos &instance();

    // The photo known for the name: from an earlier answer of this run or from the stored known
    // people (compared folded); "" when none is known yet.
    [[nodiscard]] QString photoFor(const QString &name) const;
    // Asks the panel about the name unless it was asked before in this run.
    void request(const QString &name, bool director);
    [[nodiscard]] int requests() const { return m_asked.size(); }

signals:
    // An answer brought a photo for the name.
    void photoReady(const QString &name, const QString &photo);

private:
    QCoro::Task<void> ask(QString name, bool director);

    DatabaseService *m_store;
    Fetch m_fetch;
    QSet<QString> m_asked;
    QHash<QString, QString> m_photos; // by name as asked
};
