/*
 * Turns catalogue text into forms that can be compared. normalizeForSearch() folds one code point
 * at a time and joins what isKept() accepts with single blanks. cleanTitle() first cuts tags and
 * brackets from the raw text, folds the rest through normalizeForSearch(), then drops noise words
 * and trailing years token by token. containsEveryWord() expects text and words that are already
 * folded.
 */
#include "services/text_folding.h"

#include "utils/js_regex.h"

#include <QRegularExpression>
#include <QVarLengthArray>

#include <algorithm>
#include <array>

namespace {

// Source letters and their folded forms, position by position.
constexpr char16_t kFoldFrom[] = u"çğıöşüâîûÇĞİIÖŞÜÂÎÛ";
constexpr char16_t kFoldTo[] = u"cgiosuaiucgiiosuaiu";
static_assert(std::size(kFoldFrom) == 20 && std::size(kFoldTo) == 20);

char32_t foldCodePoint(char32_t cp)
{
    // The bound leaves out the terminating null that both literals carry. The table is asked
    // before toLower(), which would leave "ı" as it is.
    for (std::size_t i = 0; i + 1 < std::size(kFoldFrom); ++i) {
        if (kFoldFrom[i] == cp)
            return kFoldTo[i];
    }
    return QChar::toLower(cp);
}

bool isKept(char32_t cp)
{
    return (cp >= U'a' && cp <= U'z') || (cp >= U'0' && cp <= U'9');
}

const QRegularExpression &prefixRe()
{
    // Needs the raw text, since folding would erase the brackets, colons and bars it looks for.
    // The outer repeat takes several tags in a row: "[TR] 4K | Film" loses everything before
    // "Film".
    static const QRegularExpression re =
        jsRegex(QStringLiteral(R"(^\s*(?:(?:\[[^\]]*\]|\([^)]*\)|[A-Z0-9+-]{2,6}\s*[:|]|[A-Z]{2,3}\s+-)\s*)+)"));
    return re;
}

const QRegularExpression &bracketRe()
{
    static const QRegularExpression re = jsRegex(QStringLiteral(R"(\[[^\]]*\]|\([^)]*\)|\{[^}]*\})"));
    return re;
}

// "^(19[3-9]\d|20[0-4]\d)$": a year from 1930 to 2049.
bool isYearToken(QStringView token)
{
    if (token.size() != 4)
        return false;
    for (const QChar c : token) {
        if (c < u'0' || c > u'9')
            return false;
    }
    const int year = token.toInt();
    return year >= 1930 && year <= 2049;
}

// Entries must be in folded form ("altyazili", not "altyazılı"), because they are compared with
// whole folded tokens.
constexpr std::array<QStringView, 25> kNoiseTokens = {
    u"4k",    u"uhd",  u"fhd",  u"hd",     u"sd",   u"hq",     u"1080p",     u"720p",    u"2160p",
    u"480p",  u"hdr",  u"hevc", u"x265",   u"h265", u"dublaj", u"altyazili", u"altyazi", u"turkce",
    u"multi", u"dual", u"sub",  u"subbed", u"dub",  u"vizyon", u"imdb",
};

bool isNoise(QStringView token)
{
    return std::find(kNoiseTokens.begin(), kNoiseTokens.end(), token) != kNoiseTokens.end();
}

} // namespace

QString normalizeForSearch(QStringView text)
{
    QString out;
    out.reserve(text.size());
    bool pendingBlank = false;
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        char32_t cp = text[i].unicode();
        if (QChar::isHighSurrogate(cp) && i + 1 < n && text[i + 1].isLowSurrogate()) {
            cp = QChar::surrogateToUcs4(text[i], text[i + 1]);
            ++i;
        }
        cp = foldCodePoint(cp);
        if (!isKept(cp)) {
            pendingBlank = true;
            continue;
        }
        // Written only between two kept characters, so the result has no blank at either end.
        if (pendingBlank && !out.isEmpty())
            out += u' ';
        pendingBlank = false;
        out += QChar(char16_t(cp));
    }
    return out;
}

QString cleanTitle(QStringView text)
{
    QString stripped = text.toString();
    const QRegularExpressionMatch prefix = prefixRe().match(stripped);
    if (prefix.hasMatch())
        stripped.remove(0, prefix.capturedLength());
    stripped.replace(bracketRe(), QStringLiteral(" "));

    // The folded text has single blanks and none at either end.
    const QString folded = normalizeForSearch(stripped);
    QVarLengthArray<QStringView, 16> tokens;
    qsizetype start = 0;
    while (start < folded.size()) {
        qsizetype end = folded.indexOf(u' ', start);
        if (end < 0)
            end = folded.size();
        const QStringView token = QStringView(folded).mid(start, end - start);
        if (!isNoise(token))
            tokens.append(token);
        start = end + 1;
    }
    // Runs after the noise is gone, so "Film 2019 HD" ends in its year and gives "film"; a 1917
    // there would stay, being out of range. The last remaining token is not dropped here.
    while (tokens.size() > 1 && isYearToken(tokens.back()))
        tokens.pop_back();

    QString out;
    out.reserve(folded.size());
    for (const QStringView token : tokens) {
        if (!out.isEmpty())
            out += u' ';
        out += token;
    }
    return out;
}

bool containsEveryWord(QStringView folded, const QStringList &words)
{
    // A substring test: "mat" is found in "matrix", and an empty word list matches every text.
    return std::all_of(words.cbegin(), words.cend(), [folded](const QString &word) { return folded.contains(word); });
}
