/*
 * Derives three things from a category's name: a tidied title, whether it is adult, and an icon.
 * The title works on the name as written, the icon on its folded form, and the adult test on both.
 * The functions are independent of each other and share only constant tables and expressions built
 * on first use.
 */
#include "services/category_rules.h"

#include "services/text_folding.h"
#include "utils/js_regex.h"

#include <QRegularExpression>

#include <array>

namespace {

const QRegularExpression &countryPrefixRe()
{
    static const QRegularExpression re = jsRegex(QStringLiteral(R"(^[A-Za-z]{2,3}(?:/[A-Za-z]+)?\s*[★☆|:\-•]+\s*)"));
    return re;
}

const QRegularExpression &barRe()
{
    static const QRegularExpression re = jsRegex(QStringLiteral(R"(\s*\|\s*)"));
    return re;
}

const QRegularExpression &adultWordRe()
{
    static const QRegularExpression re =
        jsRegex(QStringLiteral(" (adult|xxx|porn|porno|erotik|erotic|yetiskin|sexy|playboy|brazzers|bangbros) "));
    return re;
}

const QRegularExpression &plus18Re()
{
    static const QRegularExpression re = jsRegex(QStringLiteral(R"((\+ ?18|18 ?\+))"));
    return re;
}

// Keywords are compared with the folded name, so they must be written the way normalizeForSearch
// returns text.
struct IconRule
{
    std::array<QStringView, 7> keywords; // unused places stay empty
    QStringView icon;
};

// Tested in this order; the first rule with a keyword anywhere in the folded name wins.
const std::array<IconRule, 12> kIconRules = {{
    {{u"spor", u"sport", u"bein", u"futbol", u"football", u"nba", u"f1"}, u"sports_soccer"},
    {{u"haber", u"news"}, u"newspaper"},
    {{u"cocuk", u"kids", u"cartoon", u"cizgi", u"kid"}, u"child_care"},
    {{u"belgesel", u"documentary", u"doku", u"nat geo", u"discovery"}, u"public"},
    {{u"muzik", u"music", u"radyo", u"radio"}, u"music_note"},
    {{u"film", u"sinema", u"movie", u"cinema"}, u"movie_outlined"},
    {{u"dizi", u"series"}, u"video_collection_outlined"},
    {{u"dini", u"islam", u"religious", u"kuran"}, u"mosque_outlined"},
    {{u"yemek", u"food", u"cook"}, u"restaurant"},
    {{u"4k", u"uhd", u"fhd"}, u"high_quality_outlined"},
    {{u"duyuru", u"info"}, u"campaign_outlined"},
    {{u"yerel", u"local", u"bolgesel"}, u"location_on_outlined"},
}};

} // namespace

QString cleanCategoryName(const QString &name)
{
    QString out = name.trimmed();
    const QRegularExpressionMatch prefix = countryPrefixRe().match(out);
    // The prefix goes first and takes its own separator along: "TR | Film|4K" becomes "Film|4K",
    // then "Film · 4K".
    if (prefix.hasMatch())
        out.remove(0, prefix.capturedLength());
    out.replace(barRe(), QStringLiteral(" · "));
    // A name that is nothing but a prefix, such as "TR |", would end up empty and is returned
    // unchanged.
    return out.isEmpty() ? name : out;
}

bool isAdultCategory(const QString &name)
{
    if (name.isEmpty())
        return false;
    // The expression wants a space on both sides of a word, so the padding lets it match at either
    // end of the name.
    const QString padded = u' ' + normalizeForSearch(name) + u' ';
    if (adultWordRe().match(padded).hasMatch())
        return true;
    return plus18Re().match(name).hasMatch();
}

QString categoryIcon(const QString &name)
{
    const QString folded = normalizeForSearch(name);
    for (const IconRule &rule : kIconRules) {
        for (const QStringView keyword : rule.keywords) {
            // Every string contains the empty one, so without this test the first rule with an
            // unused place would win for names no earlier rule matched. Order decides overlaps:
            // "Kids Movies" gets the children's icon, not the film one.
            if (!keyword.isEmpty() && folded.contains(keyword))
                return rule.icon.toString();
        }
    }
    return QStringLiteral("live_tv_outlined");
}
