#pragma once

#include <QString>
#include <QStringList>
#include <QStringView>

// The one text-folding rule for every comparison of catalogue text: Turkish letters and
// circumflexed vowels become plain Latin letters, everything else is lower-cased, every run of
// characters other than a-z and 0-9 becomes one blank, and blanks are trimmed at both ends.
// "Çağrı: Ölüm Yolu (2019)" -> "cagri olum yolu 2019"; other accented letters separate words
// ("Amélie" -> "am lie").
QString normalizeForSearch(QStringView text);

// A catalogue title reduced to the form under which the same film or series is recognised
// across sources: leading tags, bracketed parts, quality and language noise and trailing years
// go. "TR: The Matrix (1999) 1080p" -> "the matrix"; a lone year ("2012") stays.
QString cleanTitle(QStringView text);

// Whether a folded text holds every one of the folded words, anywhere and in any order (the
// list filters of live TV and of movies and series).
bool containsEveryWord(QStringView folded, const QStringList &words);
