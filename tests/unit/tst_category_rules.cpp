/*
 * Checks three free functions that work on a raw category name: cleanCategoryName strips a leading
 * country code and tidies the rest, isAdultCategory flags adult names, and categoryIcon picks an
 * icon name by keyword. Each test method is fed by the method of the same name ending in _data,
 * which Qt Test runs first; the test body then runs once per row and reads its columns with
 * QFETCH. The rows share no state, so they can be added or reordered freely.
 */
#include "services/category_rules.h"

#include <QTest>

using namespace Qt::StringLiterals;

class TestCategoryRules : public QObject
{
    Q_OBJECT

private slots:
    void clean_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("expected");
        QTest::newRow("star prefix") << u"TR ★ Spor"_s << u"Spor"_s;
        // The pair of codes goes together with the first bar, and a bar left in the remaining text
        // becomes a middle dot, giving "News · Sport".
        QTest::newRow("double code and bars") << u"UK/EN | News | Sport"_s << u"News · Sport"_s;
        QTest::newRow("colon prefix") << u"DE: Kinder"_s << u"Kinder"_s;
        QTest::newRow("no prefix") << u"Sinema"_s << u"Sinema"_s;
        // Stripping the prefix would leave an empty label, so the input comes back instead; the
        // next row shows that even its outer spaces then stay.
        QTest::newRow("nothing left keeps the name") << u"TR |"_s << u"TR |"_s;
        QTest::newRow("untrimmed name kept when empty") << u" TR | "_s << u" TR | "_s;
        QTest::newRow("prefix only at the start") << u"Spor ★ TR"_s << u"Spor ★ TR"_s;
        QTest::newRow("mark run and bullet") << u"FR •• Cinéma"_s << u"Cinéma"_s;
        QTest::newRow("no space needed") << u"UK|News"_s << u"News"_s;
        QTest::newRow("four letters are no code") << u"USAA: Films"_s << u"USAA: Films"_s;
        QTest::newRow("removed once") << u"TR | DE | Film"_s << u"DE · Film"_s;
        QTest::newRow("trimmed") << u"  Haber  "_s << u"Haber"_s;
        QTest::newRow("lower-case code") << u"tr: spor"_s << u"spor"_s;
        // No-break spaces around the bar are replaced like plain ones. The single letter "A" does
        // not count as a code, so it is kept.
        QTest::newRow("no-break space around bar") << u"A\u00A0|\u00A0B"_s << u"A · B"_s;
    }

    void clean()
    {
        QFETCH(QString, name);
        QFETCH(QString, expected);
        QCOMPARE(cleanCategoryName(name), expected);
    }

    void adult_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("adult");
        QTest::newRow("whole word adult") << u"Adult Swim"_s << true;
        QTest::newRow("Adultos") << u"Adultos"_s << false;
        QTest::newRow("Turkish folded") << u"Yetişkin"_s << true;
        QTest::newRow("xxx with plus") << u"XXX 18+"_s << true;
        QTest::newRow("plus before") << u"Kanal +18"_s << true;
        QTest::newRow("plus space 18") << u"Kanal + 18"_s << true;
        QTest::newRow("18 space plus") << u"Filmler 18 +"_s << true;
        // One space between the plus and 18 still matches, as in "Kanal + 18"; two do not.
        QTest::newRow("two spaces are too many") << u"Kanal +  18"_s << false;
        QTest::newRow("1080p") << u"1080p"_s << false;
        QTest::newRow("18 alone") << u"Kanal 18"_s << false;
        QTest::newRow("word after punctuation") << u"TR|PORN"_s << true;
        QTest::newRow("erotik") << u"Erotik Filmler"_s << true;
        // Keywords must stand as whole words here, while categoryIcon accepts them inside a longer
        // word, as in "Radyolar".
        QTest::newRow("inside a word") << u"Sexyland"_s << false;
        QTest::newRow("null") << QString() << false;
        QTest::newRow("empty") << u""_s << false;
        QTest::newRow("ordinary") << u"Ulusal"_s << false;
    }

    void adult()
    {
        QFETCH(QString, name);
        QFETCH(bool, adult);
        QCOMPARE(isAdultCategory(name), adult);
    }

    void icon_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("icon");
        QTest::newRow("sports before 4k") << u"beIN Sports 4K"_s << u"sports_soccer"_s;
        // Precedence belongs to the keyword, not to its place in the name: "4K" comes first in the
        // text, yet the movie icon wins.
        QTest::newRow("movie before 4k") << u"4K Sinema"_s << u"movie_outlined"_s;
        QTest::newRow("children before movie") << u"Çizgi Film"_s << u"child_care"_s;
        QTest::newRow("info") << u"Info Kanal"_s << u"campaign_outlined"_s;
        QTest::newRow("no keyword") << u"Ulusal"_s << u"live_tv_outlined"_s;
        QTest::newRow("news") << u"UK| News"_s << u"newspaper"_s;
        QTest::newRow("two-word keyword") << u"Nat Geo Wild"_s << u"public"_s;
        QTest::newRow("two-word keyword across a mark") << u"NAT-GEO"_s << u"public"_s;
        QTest::newRow("folded Turkish") << u"Müzik"_s << u"music_note"_s;
        QTest::newRow("substring match") << u"Radyolar"_s << u"music_note"_s;
        QTest::newRow("series") << u"Yabancı Diziler"_s << u"video_collection_outlined"_s;
        QTest::newRow("religious") << u"Dini Yayınlar"_s << u"mosque_outlined"_s;
        QTest::newRow("food") << u"Yemek Kanalları"_s << u"restaurant"_s;
        QTest::newRow("quality") << u"UHD Kanallar"_s << u"high_quality_outlined"_s;
        QTest::newRow("local") << u"Bölgesel"_s << u"location_on_outlined"_s;
        QTest::newRow("f1") << u"F1 TV"_s << u"sports_soccer"_s;
        QTest::newRow("documentary") << u"Belgesel"_s << u"public"_s;
        // A null string gets the same fallback icon as a name without a keyword.
        QTest::newRow("empty") << QString() << u"live_tv_outlined"_s;
    }

    void icon()
    {
        QFETCH(QString, name);
        QFETCH(QString, icon);
        QCOMPARE(categoryIcon(name), icon);
    }
};

// The test class is declared in a .cpp file, so its moc output has to be included below, after the
// class.
QTEST_GUILESS_MAIN(TestCategoryRules)
#include "tst_category_rules.moc"
