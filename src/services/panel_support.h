#pragma once

#include <QCoroTask>
#include <QHash>
#include <QJsonDocument>
#include <QList>
#include <QString>

#include <optional>

class PanelApi;
class PanelService;

struct LegalPageRef
{
    QString slug;
    QString title;
};

struct LegalIndex
{
    QString email;
    QList<LegalPageRef> pages;
};

struct LegalBlock
{
    QString kind = QStringLiteral("p"); // "h" heading, "li" list item, anything else a paragraph
    QString text;
    QString lead;   // a list item's lead phrase, shown in bold
    int number = 0; // a list item's number; below 1 a bullet
};

struct LegalDoc
{
    QString title;
    QString updated;
    QList<LegalBlock> blocks;
};

// The panel's support services: legal pages (index and documents, kept for the life of the
// process once they arrived), the contact form and the speed-test report. None of them fails
// its caller: a missing answer gives none, or an error word for the contact form.
class PanelSupport
{
public:
    struct Identity
    {
        QString deviceId;
        QString platform;
        QString appVersion = QStringLiteral("1.0.0");
    };

    static constexpr int kIndexTimeoutMs = 8000;
    static constexpr int kDocTimeoutMs = 10'000;
    static constexpr int kFeedbackTimeoutMs = 12'000;
    static constexpr int kReportTimeoutMs = 8000;

    PanelSupport(PanelApi &api, std::function<Identity()> identity);
    // Over the process-wide panel client.
    static PanelSupport &instance();

    // "tr" for Turkish, "en" for every other application language.
    static QString legalLanguage(const QString &appLanguage);

    QCoro::Task<std::optional<LegalIndex>> fetchLegalIndex(QString lang);
    QCoro::Task<std::optional<LegalDoc>> fetchLegal(QString slug, QString lang);
    // None on success, else "rate", "email", "phone", "server", "network" or the panel's word.
    QCoro::Task<std::optional<QString>> sendFeedback(QString email, QString lang, QString message, QString name,
                                                     QString phone);
    QCoro::Task<void> reportSpeed(int pingMs, double downMbps);

    static std::optional<LegalIndex> parseIndex(const QJsonDocument &doc);
    static std::optional<LegalDoc> parseDoc(const QJsonDocument &doc);
    static LegalBlock parseBlock(const QJsonObject &object);
    // The error word of a non-200 feedback answer.
    static QString feedbackError(const QByteArray &body);

private:
    PanelApi &m_api;
    std::function<Identity()> m_identity;
    QHash<QString, LegalIndex> m_indexCache;
    QHash<QString, LegalDoc> m_docCache;
};
