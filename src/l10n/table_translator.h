#pragma once

#include <QTranslator>

// Answers QML's qsTr() from the translation table, whatever the context, in the language that
// is current at the moment of the call. Turkish texts, and texts without a row, are left to the
// caller's source text.
class TableTranslator : public QTranslator
{
    Q_OBJECT

public:
    using QTranslator::QTranslator;

    QString translate(const char *context, const char *sourceText, const char *disambiguation = nullptr,
                      int n = -1) const override;
    [[nodiscard]] bool isEmpty() const override { return false; }
};
