#include "l10n/table_translator.h"

#include "l10n/i18n.h"

QString TableTranslator::translate(const char *, const char *sourceText, const char *, int) const
{
    if (!sourceText)
        return {};
    const auto *map = I18n::map(I18n::lang());
    if (!map)
        return {};
    // An empty answer tells Qt to keep the source text.
    return map->value(QString::fromUtf8(sourceText));
}
