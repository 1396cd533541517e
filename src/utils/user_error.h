#pragma once

#include <QString>

#include <stdexcept>

// A failure the user can see. The message is the untranslated (Turkish or technical English)
// text; the screen that started the operation passes it through the translation lookup.
class UserError : public std::runtime_error
{
public:
    explicit UserError(const QString &message)
        : std::runtime_error(message.toStdString())
        , m_message(message)
    {}

    [[nodiscard]] const QString &message() const noexcept { return m_message; }

private:
    QString m_message;
};

// An argument that does not fit what a reader expects (bad JSON record fields and the like).
class ArgumentError : public std::invalid_argument
{
public:
    explicit ArgumentError(const QString &message)
        : std::invalid_argument(message.toStdString())
        , m_message(message)
    {}

    [[nodiscard]] const QString &message() const noexcept { return m_message; }

private:
    QString m_message;
};
