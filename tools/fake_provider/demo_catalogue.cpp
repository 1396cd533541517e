/*
 * Builds a made-up catalogue of live channels, movies, series and the people in them, with no
 * random numbers and no clock, so each build gives the same result. Small tables of names are
 * expanded by index arithmetic: a running number k goes through different multipliers and
 * remainders to pick title, year, rating, cast and plot. Ids also come from position, so adding or
 * moving a table row changes the ids and details of what follows it. Movies must be built before
 * series, because both fill one shared table of people whose details depend on the order of
 * insertion. The lookups at the end return pointers into the finished catalogue.
 */
#include "demo_catalogue.h"

#include <array>
#include <iterator>

namespace demo {

namespace {

// Dates of adding are counted back from here, so the first movie and the first series carry
// exactly this value and are the newest.
constexpr qint64 kAddedBase = 1'760'000'000; // a fixed moment, so answers stay the same run to run

// A row holds no id: buildLive() numbers the channels by their place in the table.
struct ChannelSpec
{
    const char *name;
    const char *epg; // nullptr: no guide
    bool archive;
};

// Names are read as UTF-8, but ids, genres and guide ids as Latin-1, so those must stay plain
// ASCII.
struct GroupSpec
{
    const char *id;
    const char *name;
    const char *genre;
    bool adult;
    // A std::initializer_list does not own its elements, so the rows have to be written in place
    // inside the static table, where they live as long as it does.
    std::initializer_list<ChannelSpec> channels;
};

// Built on the first call and then shared. The array size must follow the number of rows: a
// missing row would still compile and leave a group with null strings and no channels.
const std::array<GroupSpec, 9> &liveGroups()
{
    static const std::array<GroupSpec, 9> groups = {{
        {"1",
         "TR | Ulusal",
         "general",
         false,
         {{"Anadolu TV", "anadolu.tr", true},
          {"Boğaziçi TV", "bogazici.tr", true},
          {"Ege Kanal", "egekanal.tr", false},
          {"Karadeniz 1", "karadeniz1.tr", false},
          {"Marmara TV HD", "marmara.tr", true},
          {"Başkent TV", nullptr, false}}},
        {"2",
         "TR | Haber",
         "news",
         false,
         {{"Kuzey Haber", "kuzeyhaber.tr", true},
          {"Gündem 24", "gundem24.tr", true},
          {"Ekonomi Haber", "ekonomi.tr", false},
          {"Dünya Haber TR", "dunyahaber.tr", false}}},
        {"3",
         "TR | Spor",
         "sport",
         false,
         {{"Spor Arena 1 HD", "arena1.tr", false},
          {"Spor Arena 2", "arena2.tr", false},
          {"Basket TV", "basket.tr", false},
          {"Tribün Spor", nullptr, false}}},
        {"4",
         "TR | Çocuk",
         "kids",
         false,
         {{"Minik Kanal", "minik.tr", false}, {"Çizgi Dünya", "cizgi.tr", false}, {"Masal TV", "masal.tr", false}}},
        {"5",
         "TR | Belgesel",
         "docs",
         false,
         {{"Doğa Belgesel", "doga.tr", false}, {"Tarih Kanalı", "tarih.tr", false}, {"Keşif TR", "kesif.tr", false}}},
        {"6",
         "DE | Allgemein",
         "general",
         false,
         {{"Rhein TV", "rhein.de", false},
          {"Nordlicht", "nordlicht.de", false},
          {"Alpen Kanal", "alpen.de", false},
          {"Berlin Eins HD", "berlin1.de", true}}},
        {"7",
         "UK | News & Entertainment",
         "news",
         false,
         {{"Thames One", "thames1.uk", false},
          {"Highland News", "highland.uk", false},
          {"Channel Harbour", "harbour.uk", false},
          {"City Lights TV", nullptr, false}}},
        {"8", "Müzik", "music", false, {{"Ritim TV", "ritim.tr", false}, {"Nostalji Müzik", "nostalji.tr", false}}},
        {"9",
         "XXX | Yetişkin +18",
         "adult",
         true,
         {{"Gece Kuşu", "gecekusu.xx", false}, {"Velvet Late", "velvet.xx", false}}},
    }};
    return groups;
}

// People: fixed pools per language; a movie draws its cast from its language's pool so the same
// names come back across titles (the person screen then has several credits to show).
struct Pool
{
    QStringList actors;
    QStringList directors;
    QStringList places;
};

// Pairs first and last names without listing each pair. First names repeat in turn, while last
// names move on by stride plus one more for each full round of first names. With 12 first names,
// 11 last names and stride 5, entry 0 uses last name 0 and entry 12 has the same first name but
// last name (60 + 1) % 11 = 6, so the two differ. Both lists must be non-empty, or the remainder
// divides by zero.
QStringList combine(const QStringList &first, const QStringList &last, int count, int stride)
{
    QStringList out;
    for (int i = 0; i < count; ++i)
        out.append(first.at(i % first.size()) + u' ' +
                   last.at((qsizetype(i) * stride + i / first.size()) % last.size()));
    return out;
}

// An unknown language falls back to the Turkish pool, so callers always get non-empty lists. The
// pools are static, which keeps the returned reference valid.
const Pool &pool(const QString &language)
{
    static const Pool tr{
        combine({QStringLiteral("Ayşe"), QStringLiteral("Mehmet"), QStringLiteral("Elif"), QStringLiteral("Can"),
                 QStringLiteral("Zeynep"), QStringLiteral("Burak"), QStringLiteral("Deniz"), QStringLiteral("Ece"),
                 QStringLiteral("Emre"), QStringLiteral("Selin"), QStringLiteral("Kerem"), QStringLiteral("Defne")},
                {QStringLiteral("Yılmaz"), QStringLiteral("Kaya"), QStringLiteral("Demir"), QStringLiteral("Şahin"),
                 QStringLiteral("Çelik"), QStringLiteral("Aydın"), QStringLiteral("Öztürk"), QStringLiteral("Arslan"),
                 QStringLiteral("Doğan"), QStringLiteral("Kılıç"), QStringLiteral("Aslan")},
                18, 5),
        {QStringLiteral("Murat Koç"), QStringLiteral("Nazlı Erdem"), QStringLiteral("Ozan Tekin"),
         QStringLiteral("Pelin Aksoy")},
        {QStringLiteral("İstanbul"), QStringLiteral("İzmir"), QStringLiteral("Ankara"), QStringLiteral("Trabzon"),
         QStringLiteral("Eskişehir")}};
    static const Pool de{
        combine({QStringLiteral("Anna"), QStringLiteral("Lukas"), QStringLiteral("Marie"), QStringLiteral("Jonas"),
                 QStringLiteral("Lena"), QStringLiteral("Felix"), QStringLiteral("Sophie"), QStringLiteral("Paul")},
                {QStringLiteral("Müller"), QStringLiteral("Schmidt"), QStringLiteral("Schneider"),
                 QStringLiteral("Fischer"), QStringLiteral("Weber"), QStringLiteral("Becker"),
                 QStringLiteral("Wagner")},
                12, 3),
        {QStringLiteral("Katrin Vogel"), QStringLiteral("Stefan Brandt")},
        {QStringLiteral("Hamburg"), QStringLiteral("München"), QStringLiteral("Köln")}};
    static const Pool en{
        combine({QStringLiteral("Emma"), QStringLiteral("James"), QStringLiteral("Olivia"), QStringLiteral("Henry"),
                 QStringLiteral("Grace"), QStringLiteral("Oliver"), QStringLiteral("Alice"), QStringLiteral("Thomas")},
                {QStringLiteral("Carter"), QStringLiteral("Hughes"), QStringLiteral("Morgan"),
                 QStringLiteral("Bennett"), QStringLiteral("Fletcher"), QStringLiteral("Hayes"),
                 QStringLiteral("Walsh")},
                12, 3),
        {QStringLiteral("Rachel Lowe"), QStringLiteral("Daniel Shaw")},
        {QStringLiteral("London"), QStringLiteral("Manchester"), QStringLiteral("Leeds")}};
    if (language == QLatin1String("de"))
        return de;
    if (language == QLatin1String("en"))
        return en;
    return tr;
}

// Picks three names for an even k and four for an odd one, starting at k * 7 and stepping by 5
// through the pool. For k = 0 in the Turkish pool of 18 that gives entries 0, 5 and 10.
QStringList castFor(const QString &language, int k)
{
    const QStringList &actors = pool(language).actors;
    QStringList cast;
    const int count = 3 + k % 2;
    // The loop ends only when enough different names turn up. Steps of 5 reach the whole pool when
    // its size is not a multiple of 5, as with 18 and 12. A pool of 10 would offer just two
    // entries, and the loop would find no third name.
    for (int j = 0; cast.size() < count; ++j) {
        const QString name = actors.at((k * 7 + j * 5) % actors.size());
        if (!cast.contains(name))
            cast.append(name);
    }
    return cast;
}

QString directorFor(const QString &language, int k)
{
    const QStringList &directors = pool(language).directors;
    return directors.at(k % directors.size());
}

struct MovieGroup
{
    const char *id;
    const char *name;
    const char *genreTr;
};

// Order matters: buildMovies() picks among the first five rows by index for Turkish titles and
// reads the genre from the row only there. German and English titles take their genres from the
// lists below, so those two rows leave it empty.
const std::array<MovieGroup, 8> kMovieGroups = {{
    {"101", "Film | Aksiyon", "Aksiyon, Gerilim"},
    {"102", "Film | Komedi", "Komedi"},
    {"103", "Film | Dram", "Dram"},
    {"104", "Film | Bilim Kurgu", "Bilim Kurgu, Macera"},
    {"105", "Film | Aile & Çocuk", "Aile, Animasyon"},
    {"106", "DE | Kino", ""},
    {"107", "EN | Movies", ""},
    {"108", "Film | Yetişkin +18", "Romantik"},
}};

const QStringList kGermanGenres = {QStringLiteral("Drama"), QStringLiteral("Krimi"), QStringLiteral("Komödie"),
                                   QStringLiteral("Thriller")};
const QStringList kEnglishGenres = {QStringLiteral("Drama, Thriller"), QStringLiteral("Comedy"),
                                    QStringLiteral("Sci-Fi, Adventure"), QStringLiteral("Mystery")};

// Gives 90 different titles from 10 adjectives and 9 nouns. The adjective changes at each step,
// and the noun moves one further after each full round, so neighbouring titles share neither word:
// entry 0 is "Kayıp Liman", and entry 10 takes noun (1 + 10) % 9 = 2, "Kayıp Yaz".
QStringList turkishTitles()
{
    const QStringList adjectives = {QStringLiteral("Kayıp"),    QStringLiteral("Sessiz"), QStringLiteral("Son"),
                                    QStringLiteral("Karanlık"), QStringLiteral("Kırık"),  QStringLiteral("Uzak"),
                                    QStringLiteral("Gizli"),    QStringLiteral("Yalnız"), QStringLiteral("Beyaz"),
                                    QStringLiteral("Kızıl")};
    const QStringList nouns = {QStringLiteral("Liman"),  QStringLiteral("Şehir"), QStringLiteral("Yaz"),
                               QStringLiteral("Gece"),   QStringLiteral("Sokak"), QStringLiteral("Ada"),
                               QStringLiteral("Rüzgâr"), QStringLiteral("Köprü"), QStringLiteral("Nehir")};
    QStringList out;
    for (int i = 0; i < adjectives.size() * nouns.size(); ++i)
        out.append(adjectives.at(i % adjectives.size()) + u' ' + nouns.at((i / adjectives.size() + i) % nouns.size()));
    return out;
}

QStringList germanTitles()
{
    const QStringList adjectives = {QStringLiteral("stille"), QStringLiteral("letzte"),   QStringLiteral("dunkle"),
                                    QStringLiteral("kalte"),  QStringLiteral("goldene"),  QStringLiteral("fremde"),
                                    QStringLiteral("wilde"),  QStringLiteral("verlorene")};
    // Each noun is stored with its article because the gender cannot be worked out from the word.
    // The adjectives above carry the ending -e, which fits after all three articles.
    const QList<std::pair<QString, QString>> nouns = {
        {QStringLiteral("Die"), QStringLiteral("Nacht")},  {QStringLiteral("Der"), QStringLiteral("Hafen")},
        {QStringLiteral("Der"), QStringLiteral("Sommer")}, {QStringLiteral("Die"), QStringLiteral("Insel")},
        {QStringLiteral("Die"), QStringLiteral("Brücke")}, {QStringLiteral("Das"), QStringLiteral("Haus")}};
    QStringList out;
    for (int i = 0; i < adjectives.size() * nouns.size(); ++i) {
        // The noun changes only after a full round of the 8 adjectives: i = 9 gives noun 1 and
        // adjective 1, "Der letzte Hafen".
        const auto &[article, noun] = nouns.at(i / adjectives.size());
        out.append(article + u' ' + adjectives.at(i % adjectives.size()) + u' ' + noun);
    }
    return out;
}

// Works like turkishTitles(), with 8 adjectives and 7 nouns for 56 different titles.
QStringList englishTitles()
{
    const QStringList adjectives = {QStringLiteral("Silent"),   QStringLiteral("Last"),    QStringLiteral("Hidden"),
                                    QStringLiteral("Broken"),   QStringLiteral("Distant"), QStringLiteral("Golden"),
                                    QStringLiteral("Northern"), QStringLiteral("Quiet")};
    const QStringList nouns = {QStringLiteral("Harbour"), QStringLiteral("Summer"),  QStringLiteral("Island"),
                               QStringLiteral("Bridge"),  QStringLiteral("Station"), QStringLiteral("River"),
                               QStringLiteral("Garden")};
    QStringList out;
    for (int i = 0; i < adjectives.size() * nouns.size(); ++i)
        out.append(QStringLiteral("The ") + adjectives.at(i % adjectives.size()) + u' ' +
                   nouns.at((i / adjectives.size() + i) % nouns.size()));
    return out;
}

// Chooses one of three sentences by k % 3 and puts in the lead's name and the place. Passing both
// to one arg() call fills them in a single pass, so a percent sign in a name is not taken for a
// marker. Only the German text also quotes the title. Any language other than "de" and "en" gets
// Turkish.
QString plotFor(const QString &language, const QString &title, const QString &lead, const QString &place, int k)
{
    if (language == QLatin1String("de")) {
        static const QStringList plots = {
            QStringLiteral("%1 kehrt nach Jahren nach %2 zurück und stößt auf ein altes Familiengeheimnis."),
            QStringLiteral("In %2 muss %1 eine Entscheidung treffen, die alles verändert."),
            QStringLiteral("Ein Sommer in %2: %1 findet einen Brief, der nie hätte ankommen sollen.")};
        return plots.at(k % plots.size()).arg(lead, place) + QStringLiteral(" (\u201E%1\u201C)").arg(title);
    }
    if (language == QLatin1String("en")) {
        static const QStringList plots = {
            QStringLiteral("%1 returns to %2 after many years and uncovers a family secret."),
            QStringLiteral("In %2, %1 has one night to make a choice that changes everything."),
            QStringLiteral("A summer in %2: %1 finds a letter that was never meant to arrive.")};
        return plots.at(k % plots.size()).arg(lead, place);
    }
    static const QStringList plots = {
        QStringLiteral("%1 yıllar sonra %2'e döner ve ailesinin sakladığı bir sırla yüzleşir."),
        QStringLiteral("%2'de geçen bir gecede %1, her şeyi değiştirecek bir karar vermek zorundadır."),
        QStringLiteral("%1, %2'de bulduğu eski bir mektubun izini sürerken kendini bir maceranın içinde bulur.")};
    return plots.at(k % plots.size()).arg(lead, place);
}

// Days stop at 28, so the date exists in each month, February included. For k = 10 the month is 11
// and the day 1 + 70 % 28 = 15. k must not be negative, or month and day could fall below 1.
QString dateOf(int year, int k)
{
    return QStringLiteral("%1-%2-%3")
        .arg(year)
        .arg(1 + k % 12, 2, 10, QLatin1Char('0'))
        .arg(1 + (k * 7) % 28, 2, 10, QLatin1Char('0'));
}

QColor colourFor(int k)
{
    // Evenly spread hues, dark enough for white text.
    return QColor::fromHsv((k * 47) % 360, 170, 150);
}

// The first mention of a name decides that person's details, and later ones are skipped.
void addPeople(Catalogue &c, const QStringList &names, const QString &language, int k)
{
    const Pool &p = pool(language);
    for (const QString &name : names) {
        if (c.people.contains(name))
            continue;
        // The number mixes in the current size of the table, so birthplace and birth date depend
        // on how many people came before. With an empty table and k = 0, the first person gets
        // 1950-01-01 and the second, with n = 1, gets 1963-02-06. Changing the order of calls
        // changes these values.
        const int n = static_cast<int>(c.people.size()) + k;
        c.people.insert(name, Person{name, p.places.at(n % p.places.size()),
                                     QStringLiteral("%1-%2-%3")
                                         .arg(1950 + (n * 13) % 45)
                                         .arg(1 + n % 12, 2, 10, QLatin1Char('0'))
                                         .arg(1 + (n * 5) % 28, 2, 10, QLatin1Char('0'))});
    }
}

void buildLive(Catalogue &c)
{
    // The counter runs on across groups and serves as both stream id and channel number. The first
    // group holds ids 1 to 6, so "Kuzey Haber" in the second is 7. A channel inserted earlier in
    // the table shifts the ids after it.
    int id = 1;
    for (const GroupSpec &group : liveGroups()) {
        c.liveCategories.append({QString::fromLatin1(group.id), QString::fromUtf8(group.name), group.adult});
        for (const ChannelSpec &spec : group.channels) {
            LiveChannel ch;
            ch.streamId = id;
            ch.number = id;
            ch.name = QString::fromUtf8(spec.name);
            ch.categoryId = QString::fromLatin1(group.id);
            ch.epgId = spec.epg ? QString::fromLatin1(spec.epg) : QString();
            ch.archive = spec.archive;
            ch.archiveDays = spec.archive ? 3 : 0;
            ch.colour = colourFor(id);
            ch.genre = QString::fromLatin1(group.genre);
            c.live.append(ch);
            ++id;
        }
    }
}

void buildMovies(Catalogue &c)
{
    for (const MovieGroup &g : kMovieGroups) {
        c.vodCategories.append(
            {QString::fromLatin1(g.id), QString::fromUtf8(g.name), QString::fromLatin1(g.id) == QLatin1String("108")});
    }
    const QStringList tr = turkishTitles();
    const QStringList de = germanTitles();
    const QStringList en = englishTitles();
    // 46 Turkish titles over the five Turkish groups, 24 German, 28 English, 2 adult.
    struct Plan
    {
        // "xx" is not a real language but marks the adult titles. It is turned into "tr" before a
        // pool or plot is chosen.
        QString language;
        int count;
    };
    const QList<Plan> plans = {
        {QStringLiteral("tr"), 46}, {QStringLiteral("de"), 24}, {QStringLiteral("en"), 28}, {QStringLiteral("xx"), 2}};
    int k = 0;
    int streamId = 1001;
    for (const Plan &plan : plans) {
        // k and streamId run on across the plans, while i restarts in each. k is raised before
        // streamId uses it, so the steps are 2, 1, 2, 1 and the ids go 1001, 1003, 1004, 1006. The
        // gaps mean that an id cannot be worked out from a title's position.
        for (int i = 0; i < plan.count; ++i, ++k, streamId += 1 + k % 2) {
            Movie m;
            m.streamId = streamId;
            m.language = plan.language == QLatin1String("xx") ? QStringLiteral("tr") : plan.language;
            // Years stay within 1988 to 2024: k = 5 gives 2023, and k = 6 wraps round to 1993.
            m.year = 1988 + (k * 7) % 37;
            // Ratings run from 4.8 to 9.2 in steps of a tenth; k = 1 gives 4.8 + 3.7 = 8.5.
            m.rating = 4.8 + ((k * 37) % 45) / 10.0;
            m.releaseDate = dateOf(m.year, k);
            // Each title is three days older than the one before, so the list is already sorted
            // from newest to oldest.
            m.added = kAddedBase - qint64(k) * 86'400 * 3;
            m.durationMinutes = 85 + (k * 11) % 56;
            m.cast = castFor(m.language, k);
            m.director = directorFor(m.language, k);
            if (plan.language == QLatin1String("tr")) {
                const MovieGroup &g = kMovieGroups.at(i % 5);
                // The step of 7 shares no factor with the 90 titles, so the 46 picks are all
                // different. The steps of 5 over 48 German and 3 over 56 English titles work the
                // same way.
                m.name = tr.at((qsizetype(i) * 7) % tr.size());
                m.categoryId = QString::fromLatin1(g.id);
                m.genre = QString::fromUtf8(g.genreTr);
            } else if (plan.language == QLatin1String("de")) {
                m.name = de.at((qsizetype(i) * 5) % de.size());
                m.categoryId = QStringLiteral("106");
                m.genre = kGermanGenres.at(i % kGermanGenres.size());
            } else if (plan.language == QLatin1String("en")) {
                m.name = en.at((qsizetype(i) * 3) % en.size());
                m.categoryId = QStringLiteral("107");
                m.genre = kEnglishGenres.at(i % kEnglishGenres.size());
            } else {
                m.name = i == 0 ? QStringLiteral("Kırmızı Oda") : QStringLiteral("Gece Yarısı Dansı");
                m.categoryId = QStringLiteral("108");
                m.genre = QStringLiteral("Romantik");
            }
            // Must be set before the year is added to the name, since the plot quotes this plain
            // form.
            m.originalName = m.name;
            // Providers often append the year to foreign titles.
            if (plan.language == QLatin1String("de") || plan.language == QLatin1String("en"))
                m.name += QStringLiteral(" (%1)").arg(m.year);
            const Pool &p = pool(m.language);
            m.plot = plotFor(m.language, m.originalName, m.cast.first(), p.places.at(k % p.places.size()), k);
            // One title in ten is an mkv, those with k = 9, 19, 29 and so on.
            m.extension = k % 10 == 9 ? QStringLiteral("mkv") : QStringLiteral("mp4");
            addPeople(c, m.cast, m.language, k);
            addPeople(c, {m.director}, m.language, k);
            c.movies.append(m);
        }
    }
}

void buildSeries(Catalogue &c)
{
    c.seriesCategories = {{QStringLiteral("201"), QStringLiteral("Dizi | Yerli"), false},
                          {QStringLiteral("202"), QStringLiteral("Dizi | Yabancı"), false},
                          {QStringLiteral("203"), QStringLiteral("DE | Serien"), false},
                          {QStringLiteral("204"), QStringLiteral("Dizi | Çocuk"), false}};
    struct Spec
    {
        const char *name;
        const char *category;
        const char *language;
        const char *genre;
    };
    // The row number sets the series id and feeds the other derived values, so new series belong
    // at the end. The category has to be one of the four ids above, and the language needs an
    // entry in episodeWords below.
    static const std::array<Spec, 20> specs = {{
        {"Boğazdaki Ev", "201", "tr", "Dram"},
        {"Karadeniz Günlüğü", "201", "tr", "Dram, Komedi"},
        {"Eski Mahalle", "201", "tr", "Komedi"},
        {"Mavi Tren", "201", "tr", "Gizem"},
        {"Kuzey Yıldızı", "201", "tr", "Dram, Romantik"},
        {"Taş Konak", "201", "tr", "Dram"},
        {"Rüzgârın Kızı", "201", "tr", "Romantik"},
        {"Son Durak", "201", "tr", "Suç, Gerilim"},
        {"Harbour Lights", "202", "en", "Drama"},
        {"The Northern Line", "202", "en", "Crime, Thriller"},
        {"Quiet Frontier", "202", "en", "Western"},
        {"Garden of Glass", "202", "en", "Mystery"},
        {"Station Nine", "202", "en", "Sci-Fi"},
        {"Hidden River", "202", "en", "Drama"},
        {"Die Brücke am Fluss", "203", "de", "Krimi"},
        {"Nordwind", "203", "de", "Drama"},
        {"Hafenstadt", "203", "de", "Krimi, Drama"},
        {"Alpenglühen", "203", "de", "Familie"},
        {"Minik Kaşifler", "204", "tr", "Animasyon, Aile"},
        {"Uzay Kedisi", "204", "tr", "Animasyon"},
    }};
    static const QHash<QString, QStringList> episodeWords = {
        {QStringLiteral("tr"),
         {QStringLiteral("Başlangıç"), QStringLiteral("Eski Dostlar"), QStringLiteral("Fırtına"), QStringLiteral("Sır"),
          QStringLiteral("Dönüş"), QStringLiteral("Karar"), QStringLiteral("Veda")}},
        {QStringLiteral("en"),
         {QStringLiteral("Pilot"), QStringLiteral("Old Friends"), QStringLiteral("The Storm"),
          QStringLiteral("Secrets"), QStringLiteral("Homecoming"), QStringLiteral("The Choice"),
          QStringLiteral("Farewell")}},
        {QStringLiteral("de"),
         {QStringLiteral("Anfang"), QStringLiteral("Alte Freunde"), QStringLiteral("Der Sturm"),
          QStringLiteral("Geheimnisse"), QStringLiteral("Heimkehr"), QStringLiteral("Die Entscheidung"),
          QStringLiteral("Abschied")}},
    };
    // One counter for all series gives each of them an unbroken block of ids, which
    // seriesOfEpisode() relies on.
    int episodeId = 50001;
    for (int k = 0; k < int(specs.size()); ++k) {
        const Spec &spec = specs.at(k);
        Series s;
        s.seriesId = 3001 + k * 3;
        s.name = QString::fromUtf8(spec.name);
        s.categoryId = QString::fromLatin1(spec.category);
        s.language = QString::fromLatin1(spec.language);
        s.genre = QString::fromUtf8(spec.genre);
        s.year = 2008 + (k * 5) % 17;
        s.rating = 6.0 + ((k * 23) % 33) / 10.0;
        s.releaseDate = dateOf(s.year, k + 3);
        s.lastModified = kAddedBase - qint64(k) * 86'400 * 5;
        // The offset of 40 makes the first series start at entry 280 % 18 = 10 of the pool instead
        // of 0, where the first movie starts.
        s.cast = castFor(s.language, k + 40);
        s.director = directorFor(s.language, k + 1);
        const Pool &p = pool(s.language);
        s.plot = plotFor(s.language, s.name, s.cast.first(), p.places.at((k + 1) % p.places.size()), k + 1);
        // The movies have already used each name in the pools, so these two calls add nobody as
        // things stand. They matter once the movie counts shrink or a pool grows.
        addPeople(c, s.cast, s.language, k);
        addPeople(c, {s.director}, s.language, k);
        const int seasons = 2 + k % 3;
        // value() returns a copy, and binding it to a const reference keeps it alive for the rest
        // of this pass. A language without an entry would give an empty list, and the remainder by
        // its size below would divide by zero.
        const QStringList &words = episodeWords.value(s.language);
        for (int season = 1; season <= seasons; ++season) {
            // Seasons have 4 to 7 episodes. The first series has 4 + 1 = 5 and then 4 + 2 = 6, so
            // it takes ids 50001 to 50011 and the second series starts at 50012.
            const int episodes = 4 + (k + season) % 4;
            for (int n = 1; n <= episodes; ++n) {
                Episode e;
                e.id = episodeId++;
                e.season = season;
                e.number = n;
                // The season number shifts the choice of word, so the same episode number gets
                // another word in the next season: with seven words, S01E01 takes word 1 and
                // S02E01 word 2. The arguments go in one after another, so a series name must not
                // contain a marker such as "%2".
                e.title = QStringLiteral("%1 - S%2E%3 - %4")
                              .arg(s.name)
                              .arg(season, 2, 10, QLatin1Char('0'))
                              .arg(n, 2, 10, QLatin1Char('0'))
                              .arg(words.at((n - 1 + season) % words.size()));
                e.plot = plotFor(s.language, s.name, s.cast.at(n % s.cast.size()),
                                 p.places.at((n + season) % p.places.size()), n + season);
                e.durationMinutes = 38 + (n * 7 + season) % 20;
                s.episodes.append(e);
            }
        }
        c.series.append(s);
    }
}

} // namespace

// Compares only with the last season found, so the episodes must be grouped by season, as
// buildSeries() leaves them. Seasons 1, 1, 2 give 1, 2, but 1, 2, 1 would list 1 twice. No
// episodes give an empty list.
QList<int> Series::seasons() const
{
    QList<int> out;
    for (const Episode &e : episodes) {
        if (out.isEmpty() || out.last() != e.season)
            out.append(e.season);
    }
    return out;
}

Catalogue Catalogue::small()
{
    Catalogue c;
    // The live part touches no people and could go anywhere, but swapping the next two calls would
    // change birth dates and places.
    buildLive(c);
    buildMovies(c);
    buildSeries(c);
    return c;
}

// Returns null for an unknown id. The pointer leads into this catalogue's own list, so it must not
// outlive the catalogue or a change to that list; the other lookups below share this rule.
const Movie *Catalogue::movie(int streamId) const
{
    for (const Movie &m : movies) {
        if (m.streamId == streamId)
            return &m;
    }
    return nullptr;
}

const Series *Catalogue::seriesById(int seriesId) const
{
    for (const Series &s : series) {
        if (s.seriesId == seriesId)
            return &s;
    }
    return nullptr;
}

const LiveChannel *Catalogue::channel(int streamId) const
{
    for (const LiveChannel &ch : live) {
        if (ch.streamId == streamId)
            return &ch;
    }
    return nullptr;
}

// Checks only the first and last episode id of each series, which is enough because the ids rise
// without gaps inside a series and the blocks do not overlap. Id 50012 lies past the first block,
// which ends at 50011, and so finds the second series. Episodes added by hand with ids out of
// order would break this.
const Series *Catalogue::seriesOfEpisode(int episodeId) const
{
    for (const Series &s : series) {
        // The test for an empty list must come first, since first() and last() need at least one
        // episode.
        if (!s.episodes.isEmpty() && episodeId >= s.episodes.first().id && episodeId <= s.episodes.last().id)
            return &s;
    }
    return nullptr;
}

} // namespace demo
