/*
 * Fixes the behaviour of the two text foldings with tables of input and expected output.
 * normalizeForSearch leaves lower-case a-z, digits and single blanks; cleanTitle also removes
 * prefix tags, bracketed parts, quality and language words and trailing years. Qt Test runs a slot
 * once for every row of the slot with the same name plus _data, so a new case needs just a row.
 */
#include "services/text_folding.h"

#include <QTest>

using namespace Qt::StringLiterals;

class TestTextFolding : public QObject
{
    Q_OBJECT

private slots:
    void normalize_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("expected");
        QTest::newRow("turkish title") << u"Çağrı: Ölüm Yolu (2019)"_s << u"cagri olum yolu 2019"_s;
        // Unicode lower-cases this letter to i plus a combining dot; the dot must not survive as a
        // separator inside the word.
        QTest::newRow("dotted capital I") << u"İSTANBUL"_s << u"istanbul"_s;
        QTest::newRow("plain capital I") << u"ISTANBUL"_s << u"istanbul"_s;
        QTest::newRow("dotless i") << u"ıstanbul"_s << u"istanbul"_s;
        QTest::newRow("circumflex") << u"ÂLÂ"_s << u"ala"_s;
        // Nineteen letters go in and nineteen come out, so none turns into a blank or into two
        // letters.
        QTest::newRow("every table letter") << u"çğıöşüâîûÇĞİIÖŞÜÂÎÛ"_s << u"cgiosuaiucgiiosuaiu"_s;
        QTest::newRow("sharp s separates") << u"Straße"_s << u"stra e"_s;
        QTest::newRow("other accents separate") << u"Amélie"_s << u"am lie"_s;
        QTest::newRow("n tilde separates") << u"España"_s << u"espa a"_s;
        QTest::newRow("empty") << QString() << QString();
        QTest::newRow("punctuation only") << u" ...!?-- (*) "_s << QString();
        QTest::newRow("runs collapse and trim") << u"  The -- Dark   Knight!! "_s << u"the dark knight"_s;
        QTest::newRow("digits kept") << u"24/7 Kanal"_s << u"24 7 kanal"_s;
        // The emoji takes two UTF-16 units, both separators, and the run collapses to one blank.
        QTest::newRow("surrogate pair is one separator") << u"a😀b"_s << u"a b"_s;
        QTest::newRow("mathematical bold A is not a") << u"x\U0001D400y"_s << u"x y"_s;
        // Joined from a QChar because a string literal cannot name a lone surrogate.
        QTest::newRow("unpaired high surrogate") << (u"a"_s + QChar(0xD800) + u"b"_s) << u"a b"_s;
        QTest::newRow("unpaired low surrogate") << (u"a"_s + QChar(0xDC00) + u"B"_s) << u"a b"_s;
        // The sign becomes k only if lower-casing happens before the test for a-z.
        QTest::newRow("Kelvin sign lowers to k") << u"\u212A"_s << u"k"_s;
        QTest::newRow("Greek lowers but is no a-z") << u"ΑΒΓ abc"_s << u"abc"_s;
        QTest::newRow("full-width digits separate") << u"１２3"_s << u"3"_s;
    }

    void normalize()
    {
        QFETCH(QString, text);
        QFETCH(QString, expected);
        QCOMPARE(normalizeForSearch(text), expected);
    }

    void cleanTitle_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("expected");
        QTest::newRow("country tag, year and quality") << u"TR: The Matrix (1999) 1080p"_s << u"the matrix"_s;
        QTest::newRow("bracket tag and year") << u"[VIP] the matrix 1999"_s << u"the matrix"_s;
        // Removing the year would leave no title, so a year standing alone is kept.
        QTest::newRow("lone year stays") << u"2012"_s << u"2012"_s;
        QTest::newRow("trailing year") << u"Dune 2021"_s << u"dune"_s;
        QTest::newRow("noise tokens") << u"The Office 1080p HEVC"_s << u"the office"_s;
        QTest::newRow("leading bracket is a prefix") << u"(2019) Joker"_s << u"joker"_s;
        // Prefixes are taken off repeatedly: the bracket, then the tag with a bar, then the tag
        // with a dash.
        QTest::newRow("several prefix tags") << u"[4K] TR| DE - Heat"_s << u"heat"_s;
        QTest::newRow("lower-case tag is no prefix") << u"tr: heat"_s << u"tr heat"_s;
        QTest::newRow("tag of seven letters stays") << u"ABCDEFG: Heat"_s << u"abcdefg heat"_s;
        QTest::newRow("plus and digits tag") << u"+18| Film"_s << u"film"_s;
        QTest::newRow("dash tag needs a space") << u"TR-Heat"_s << u"tr heat"_s;
        QTest::newRow("inner brackets become blanks") << u"Heat {Director's Cut} [Remastered]"_s << u"heat"_s;
        // Both years go, so 2049 still counts as a year, while the rows below show that 2050 and
        // 1929 do not.
        QTest::newRow("several trailing years") << u"Blade Runner 1982 2049"_s << u"blade runner"_s;
        QTest::newRow("year outside range stays") << u"Space 2050"_s << u"space 2050"_s;
        QTest::newRow("1929 stays") << u"Metropolis 1929"_s << u"metropolis 1929"_s;
        QTest::newRow("inner year stays") << u"1917 Savaş"_s << u"1917 savas"_s;
        // Unlike a lone year, noise words are removed even if nothing remains, so callers can get
        // an empty title.
        QTest::newRow("only noise") << u"HD 4K"_s << QString();
        QTest::newRow("turkish noise") << u"Kara Şövalye Türkçe Dublaj"_s << u"kara sovalye"_s;
        // Years are dropped from the end until one word is left: 2000 goes, 1999 stays.
        QTest::newRow("two years keep the first") << u"1999 2000"_s << u"1999"_s;
        QTest::newRow("empty") << QString() << QString();
    }

    void cleanTitle()
    {
        QFETCH(QString, text);
        QFETCH(QString, expected);
        // The leading colons are needed because this slot has the same name and would hide the
        // free function.
        QCOMPARE(::cleanTitle(text), expected);
    }

    void foldingMeetsAcrossSpellings()
    {
        // I, ı and i all fold to i, so both spellings become isik.
        QCOMPARE(normalizeForSearch(u"Işık"_s), normalizeForSearch(u"işik"_s));
        QCOMPARE(normalizeForSearch(u"ŞAHİN"_s), normalizeForSearch(u"sahin"_s));
    }
};

QTEST_GUILESS_MAIN(TestTextFolding)
#include "tst_text_folding.moc"
