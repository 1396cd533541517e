#pragma once

#include "services/panel_support.h"

#include <QCoroTask>
#include <QObject>
#include <QString>
#include <QUrl>
#include <QVariantList>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <optional>

// What the legal and contact pages ask of the panel; tests hand in their own.
struct SupportServices
{
    std::function<QCoro::Task<std::optional<LegalIndex>>(QString)> fetchIndex;
    std::function<QCoro::Task<std::optional<LegalDoc>>(QString, QString)> fetchDoc;
    std::function<QCoro::Task<std::optional<QString>>(QString, QString, QString, QString, QString)> sendFeedback;
    // The application language ("tr", "en", "de", "fr").
    std::function<QString()> appLanguage;

    // Over the process-wide panel client and the current language.
    static SupportServices defaults();
};

// The legal tiles of the settings page: the built-in pages until the panel's index for the
// language arrives with at least one page.
class LegalLinksState : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QVariantList pages READ pages NOTIFY pagesChanged FINAL)

public:
    explicit LegalLinksState(QObject *parent = nullptr);
    void setServices(SupportServices services);

    // { slug, title, icon } maps; titles in the application language where the table has them.
    [[nodiscard]] QVariantList pages() const { return m_pages; }
    static QVariantList builtInPages();
    static QVariantList indexPages(const LegalIndex &index);

    // Starts from the built-in list and asks the panel for its index (again after a language change).
    Q_INVOKABLE void load();
    QCoro::Task<void> loadIndex();

signals:
    void pagesChanged();

private:
    SupportServices m_services;
    QVariantList m_pages;
    int m_generation = 0;
};

// One legal page: loading, the retry view, or the document's title, date and blocks.
class LegalPageState : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString slug READ slug WRITE setSlug NOTIFY changed FINAL)
    Q_PROPERTY(bool loading READ loading NOTIFY changed FINAL)
    Q_PROPERTY(bool failed READ failed NOTIFY changed FINAL)
    Q_PROPERTY(QString docTitle READ docTitle NOTIFY changed FINAL)
    Q_PROPERTY(QString updated READ updated NOTIFY changed FINAL)
    Q_PROPERTY(QVariantList blocks READ blocks NOTIFY changed FINAL)

public:
    explicit LegalPageState(QObject *parent = nullptr);
    void setServices(SupportServices services);

    [[nodiscard]] QString slug() const { return m_slug; }
    void setSlug(const QString &slug);
    [[nodiscard]] bool loading() const { return m_loading; }
    [[nodiscard]] bool failed() const { return m_failed; }
    [[nodiscard]] QString docTitle() const { return m_doc ? m_doc->title : QString(); }
    [[nodiscard]] QString updated() const { return m_doc ? m_doc->updated : QString(); }
    [[nodiscard]] QVariantList blocks() const;

    // How one block is drawn: { kind: "h" | "li" | "p", marker, lead, rest }. A list item's
    // marker is "•" below 1, else "<n>."; its lead is set only when the text begins with it,
    // and rest is the text after the lead (the whole text otherwise).
    static QVariantMap blockView(const LegalBlock &block);

    Q_INVOKABLE void load();
    QCoro::Task<void> loadDoc();

signals:
    void changed();

private:
    SupportServices m_services;
    QString m_slug;
    bool m_loading = false;
    bool m_failed = false;
    std::optional<LegalDoc> m_doc;
    int m_generation = 0;
};

// The contact form: the checks in order, sending, the error words as texts, the mail address.
class ContactFormState : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    // The current error as a key of the translation table ("" for none).
    Q_PROPERTY(QString errorKey READ errorKey NOTIFY changed FINAL)
    Q_PROPERTY(bool sending READ sending NOTIFY changed FINAL)
    Q_PROPERTY(bool sent READ sent NOTIFY changed FINAL)
    Q_PROPERTY(QString mailAddress READ mailAddress NOTIFY changed FINAL)
    Q_PROPERTY(QUrl mailUrl READ mailUrl NOTIFY changed FINAL)

public:
    static constexpr int kMaxMessage = 2000;

    explicit ContactFormState(QObject *parent = nullptr);
    void setServices(SupportServices services);

    [[nodiscard]] QString errorKey() const { return m_error; }
    [[nodiscard]] bool sending() const { return m_sending; }
    [[nodiscard]] bool sent() const { return m_sent; }
    [[nodiscard]] QString mailAddress() const { return m_mail; }
    [[nodiscard]] QUrl mailUrl() const { return mailtoUrl(m_mail); }

    // The build's contact address.
    static QString builtInAddress();
    static bool isEmail(const QString &text);
    // The first refusal of the form's checks, as a translation key; "" when it may be sent.
    static QString checkError(const QString &message, const QString &email, const QString &phone);
    // The text for an error word of the panel.
    static QString errorForWord(const QString &word);
    // "mailto:" link with the subject; an address that is not an e-mail address is replaced
    // by the built-in one, and the address is percent-encoded.
    static QUrl mailtoUrl(const QString &address);

    // Asks the panel's legal index for the current contact address.
    Q_INVOKABLE void loadAddress();
    // Checks and sends (fields trimmed); false when a check refused it.
    Q_INVOKABLE bool send(const QString &name, const QString &phone, const QString &email, const QString &message);
    QCoro::Task<void> submit(QString name, QString phone, QString email, QString message);

signals:
    void changed();

private:
    SupportServices m_services;
    QString m_error;
    bool m_sending = false;
    bool m_sent = false;
    QString m_mail;
};
