// The search index over a large catalogue: build (worker and UI-thread shares), one keystroke's
// search beside two naive scans, sorting by rank against sorting by text, byPerson and
// findPerson.
//
//   python3 gen_catalogue.py --size large --out /tmp/cat
//   build/bin/bench_search --dir /tmp/cat
#include "bench_util.h"

#include "services/search_index.h"
#include "services/text_folding.h"
#include "services/xtream_lists.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QFile>

#include <cstdio>
#include <cstring>
#include <numeric>

namespace {

// Ends the process with code 1 if the file cannot be opened, so callers need no error handling.
QByteArray readFile(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) {
        std::fprintf(stderr, "cannot read %s\n", qPrintable(path));
        std::exit(1);
    }
    return f.readAll();
}

// Reads three lists and their category lists from dir and joins them in a fixed order: live, VOD,
// series. A position in the result is the row number used by the index and the reference scans, so
// the order also decides which rows the credits sample in main picks.
QList<Channel> loadCatalogue(const QString &dir)
{
    const xtream::Account account{QStringLiteral("http://bench.test"), QStringLiteral("u"), QStringLiteral("p")};
    const auto file = [&dir](const char *name) { return readFile(dir + QLatin1Char('/') + QLatin1String(name)); };
    QList<Channel> all = xtream::parseLive(file("get_live_streams.json"),
                                           xtream::parseCategories(file("get_live_categories.json")), account);
    all += xtream::parseVod(file("get_vod_streams.json"), xtream::parseCategories(file("get_vod_categories.json")),
                            account);
    all += xtream::parseSeries(file("get_series.json"), xtream::parseCategories(file("get_series_categories.json")),
                               account);
    return all;
}

// Each measured result is stored here. A write to a volatile must really happen, so the compiler
// cannot drop the computation behind it as unused.
volatile qsizetype g_sink = 0;

} // namespace

int main(int argc, char **argv)
{
    // Line buffering makes each finished row appear at once even when the output goes to a pipe or
    // file. It has to be set before anything is printed.
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    QCoreApplication app(argc, argv);
    QCommandLineParser args;
    // Both names belong to one option, so reading the value as "dir" also finds one given as
    // --data.
    args.addOption({QStringList{QStringLiteral("dir"), QStringLiteral("data")},
                    QStringLiteral("The generated catalogue's folder."), QStringLiteral("dir")});
    args.addOption(
        {QStringLiteral("runs"), QStringLiteral("Warm runs per step."), QStringLiteral("n"), QStringLiteral("21")});
    args.process(app);
    const int runs = args.value(QStringLiteral("runs")).toInt();

    const QList<Channel> catalogue = loadCatalogue(args.value(QStringLiteral("dir")));
    // The list is implicitly shared, so this copies a reference and not the items. The index and
    // the loops below work on the same constant data.
    const ChannelList channels = std::make_shared<const QList<Channel>>(catalogue);
    std::printf("catalogue: %lld items\n\n", static_cast<long long>(channels->size()));
    const SearchIndex::People people;

    // --- build ---
    bench::printHeader();
    // The three build steps form a chain: gather fills raw, prepare turns it into prepared, and
    // assemble makes the index from that. Each result sits outside its callable because the next
    // step needs what the last run left there.
    SearchIndex::Raw raw;
    // The build steps use a quarter of the runs, 21 / 4 = 5 by default, while the searches below
    // use five times as many, 105.
    const auto gather = bench::measure(
        runs / 4, [&] { raw = SearchIndex::gather(*channels, people); }, [&] { raw = {}; });
    bench::printRow("build: gather raw texts (UI thread)", gather);
    SearchIndex::Prepared prepared;
    // With no separate reset, replacing the previous result is part of the measured call.
    const auto prepare = bench::measure(runs / 4, [&] { prepared = SearchIndex::prepare(raw); });
    bench::printRow("build: fold and parse (worker)", prepare);
    SearchIndex::Ptr index;
    // Everything below searches through index, so the one built by the last run has to stay alive
    // after the measurement.
    const auto assemble = bench::measure(
        runs / 4, [&] { index = SearchIndex::assemble(channels, prepared); }, [&] { index.reset(); });
    bench::printRow("build: assemble (UI thread)", assemble);

    // --- one keystroke ---
    const QString query = QStringLiteral("mavi savasci");
    // The reference scans use the query folded the same way as the titles, or they would miss
    // matches that differ only in form. The query must keep two words, because tokens[0] and
    // tokens[1] are both read further down.
    const QByteArray q = normalizeForSearch(query).toLatin1();
    const QList<QByteArray> tokens = q.split(' ');
    const auto ours = bench::measure(runs * 5, [&] { g_sink = index->search(query, SearchFilters()).total(); });
    bench::printRow("search \"mavi savasci\", relevance (ours)", ours);
    const qsizetype hits = index->search(query, SearchFilters()).total();

    // Reference 1: every folded title as its own string, each word looked up in each.
    QStringList folded;
    // Folding happens outside the measured part, so the reference pays only for the lookups. Entry
    // i belongs to channel i.
    folded.reserve(channels->size());
    for (const Channel &c : *channels)
        folded << normalizeForSearch(c.displayName);
    const QStringList words = QString::fromLatin1(q).split(QLatin1Char(' '));
    const auto naive = bench::measure(runs * 5, [&] {
        qsizetype n = 0;
        for (const QString &t : folded) {
            // A title counts only if it contains every word, in any order. After the first word
            // that is missing, the && skips the remaining lookups.
            bool all = true;
            for (const QString &w : words)
                all = all && t.contains(w);
            n += all;
        }
        g_sink = n;
    });
    bench::printRow("reference: per-title substring scan", naive);

    // Reference 2: one pass over one joined buffer for one word.
    QByteArray joined;
    // The newline keeps a match from spanning two titles: without it, one ending in "ma" followed
    // by one starting with "vi" would count as "mavi".
    for (const QString &t : folded) {
        joined += t.toLatin1();
        joined += '\n';
    }
    // Of "mavi" with 4 letters and "savasci" with 7 this takes the latter. On equal lengths the
    // first word is used.
    const QByteArray longest = tokens[0].size() >= tokens[1].size() ? tokens[0] : tokens[1];
    const auto buffer = bench::measure(runs * 5, [&] {
        qsizetype n = 0;
        const char *end = joined.constData() + joined.size();
        // The loop has no condition of its own and ends when memmem finds nothing more. Moving on
        // by one byte also finds overlapping matches, and a title holding the word twice counts
        // twice, so this total is not a number of titles.
        for (const char *at = joined.constData();;) {
            at = static_cast<const char *>(memmem(at, static_cast<std::size_t>(end - at), longest.constData(),
                                                  static_cast<std::size_t>(longest.size())));
            if (!at)
                break;
            ++n;
            ++at;
        }
        g_sink = n;
    });
    bench::printRow("reference: joined-buffer scan of one word", buffer);

    // Keystrokes of a whole word, one letter more each time.
    const QString typed = QStringLiteral("savasci");
    // Searches "s", "sa", "sav" and so on up to the full word, and keeps the largest of the seven
    // warm medians. One slow prefix therefore shows instead of being averaged away.
    double worst = 0;
    for (qsizetype n = 1; n <= typed.size(); ++n) {
        const QString prefix = typed.left(n);
        const auto t = bench::measure(runs, [&] { g_sink = index->search(prefix, SearchFilters()).total(); });
        worst = std::max(worst, t.warmMedianMs);
    }
    std::printf("| %-46s | %10s | %10.2f |\n", "worst keystroke of \"savasci\" (1..7 letters)", "", worst);

    // --- sorting ---
    SearchFilters az;
    az.sort = SearchSort::Az;
    // An empty query leaves the whole catalogue to be listed, so the time is dominated by ordering
    // and not by matching.
    const auto azRank = bench::measure(runs, [&] { g_sink = index->search(QString(), az).total(); });
    bench::printRow("A->Z listing of everything (rank keys)", azRank);
    const auto azText = bench::measure(runs, [&] {
        // Row numbers are sorted instead of the strings themselves, so folded stays in channel
        // order. Filling the rows is part of the measured time, because each run has to start from
        // the unsorted order.
        std::vector<qsizetype> rows(static_cast<std::size_t>(folded.size()));
        std::iota(rows.begin(), rows.end(), 0);
        std::sort(rows.begin(), rows.end(), [&folded](qsizetype a, qsizetype b) { return folded[a] < folded[b]; });
        g_sink = rows.front();
    });
    bench::printRow("reference: A->Z by comparing texts", azText);

    // --- people ---
    const auto find =
        bench::measure(runs, [&] { g_sink = index->findPerson(QStringLiteral("tom h"), people) ? 1 : 0; });
    bench::printRow("findPerson \"tom h\"", find);
    const auto person = index->findPerson(QStringLiteral("tom h"), people);
    QList<PersonCredit> credits;
    // Takes real titles as credits, so they can match the catalogue: rows 20000, 22500 and so on,
    // up to 40 of them, the last at 20000 + 39 * 2500 = 117500. A smaller catalogue gives fewer,
    // and one with 20000 items or less gives none.
    for (qsizetype i = 20000; i < channels->size() && credits.size() < 40; i += 2500)
        credits.append(
            {(*channels)[i].streamType == StreamType::Series, (*channels)[i].displayName, QString(), index->year(i)});
    // If the lookup found nobody, a fixed name keeps the two byPerson steps running.
    const QString name = person ? person->name : QStringLiteral("Tom Hanks");
    const auto byText = bench::measure(runs, [&] { g_sink = index->byPersonRows(name, {}, people).size(); });
    bench::printRow("byPerson, catalogue texts only", byText);
    const auto byCredits = bench::measure(runs, [&] { g_sink = index->byPersonRows(name, credits, people).size(); });
    bench::printRow("byPerson with 40 credits (title map cached)", byCredits);

    // The UI thread share is the sum of two medians, so 3.0 ms for gather and 1.5 ms for assemble
    // print as 4.5 ms.
    std::printf("\nbuild: worker %.0f ms, UI thread %.1f ms (gather + assemble)\n", prepare.warmMedianMs,
                gather.warmMedianMs + assemble.warmMedianMs);
    // The lower bound on the divisor avoids a division by zero when the search is too fast for the
    // clock. With 6 ms for the scan and 0.5 ms for the index it prints 12.0x.
    std::printf(
        "search \"%s\": %lld results, ours %.3f ms; per-title scan %.3f ms (%.1fx ours); joined buffer %.3f ms\n",
        qPrintable(query), static_cast<long long>(hits), ours.warmMedianMs, naive.warmMedianMs,
        naive.warmMedianMs / std::max(ours.warmMedianMs, 1e-6), buffer.warmMedianMs);
    std::printf("A->Z over %lld: rank %.1f ms, text compares %.1f ms\n", static_cast<long long>(channels->size()),
                azRank.warmMedianMs, azText.warmMedianMs);
    // person may be null, so both of its fields are tested before use. The two title counts come
    // from fresh calls outside any measurement, and the casts match %lld whatever the width of
    // qsizetype.
    std::printf("findPerson: %s (%d titles); byPerson \"%s\": %lld titles, %lld with credits\n",
                person ? qPrintable(person->name) : "none", person ? person->count : 0, qPrintable(name),
                static_cast<long long>(index->byPersonRows(name, {}, people).size()),
                static_cast<long long>(index->byPersonRows(name, credits, people).size()));
    std::printf("peak RSS %.0f MB\n", bench::peakRssMb());
    return 0;
}
