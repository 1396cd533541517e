// Parses playlists the way the app does and prints each step next to a bare reference cost.
//   bench_playlist_parse [--data DIR] [--m3u FILE] [--xtream-live FILE] [--xtream-vod FILE]
//                        [--xtream-series FILE] [--runs N]
// With --data (the catalogue generator's output folder), every input not named explicitly is
// taken from DIR: playlist.m3u, get_live_streams.json, get_vod_streams.json, get_series.json,
// and the category lists get_*_categories.json when present.
#include "bench_util.h"
#include "services/m3u_parser.h"
#include "services/xtream_lists.h"
#include "utils/user_error.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QFile>

#include <simdjson.h>

#include <cstring>
#include <string_view>
#include <vector>

namespace {

// Counts newline bytes, not lines as a reader would: "a\nb" gives 1, because the text after the
// last newline has no terminator of its own.
size_t countLines(const QByteArray &bytes)
{
    size_t n = 0;
    const char *p = bytes.constData();
    const char *end = p + bytes.size();
    // Each search starts one past the previous hit and covers only what is left. After a newline
    // in the last position the remaining length is zero, memchr returns null and the loop ends.
    while ((p = static_cast<const char *>(std::memchr(p, '\n', static_cast<size_t>(end - p))))) {
        ++n;
        ++p;
    }
    return n;
}

// The least a mapper must do: parse the document and visit every member of every object. The
// parser is reused across runs, as a mapping loop would keep it: its buffers are warm.
size_t walkJson(simdjson::dom::parser &parser, const QByteArray &json)
{
    simdjson::dom::element root;
    // simdjson may read SIMDJSON_PADDING bytes beyond the document, so the spare capacity of the
    // array decides whether it can be parsed in place. If there is too little, the third argument
    // of parse() becomes true and simdjson works on a padded copy, which would add a copy to the
    // measured time.
    const bool padded = static_cast<size_t>(json.capacity() - json.size()) >= simdjson::SIMDJSON_PADDING;
    // The result lives in the parser and is valid only until its next parse. Nothing but a count
    // leaves this function, which is why one parser can serve every list in turn.
    if (parser.parse(json.constData(), static_cast<size_t>(json.size()), !padded).get(root) != simdjson::SUCCESS)
        return 0;
    simdjson::dom::array arr;
    if (root.get_array().get(arr) != simdjson::SUCCESS)
        return 0;
    size_t members = 0;
    // Array entries that are not objects are skipped without ending the walk.
    for (simdjson::dom::element e : arr) {
        simdjson::dom::object obj;
        if (e.get_object().get(obj) != simdjson::SUCCESS)
            continue;
        // Only the direct members of each object are counted, and nested values are not entered:
        // [{"a":1,"b":{"c":2}},3] gives 2. Reading the key's length makes the count depend on each
        // member.
        for (simdjson::dom::key_value_pair kv : obj)
            members += kv.key.size() > 0 ? 1 : 0;
    }
    return members;
}

// The fields a channel needs from an M3U, found and kept as views: the floor for the real parser,
// which also decodes, validates and builds owned records.
struct M3uFields
{
    // All six views point into the byte array given to parseFields, so a record is valid only
    // while that array lives unchanged. An attribute that is missing from the line is an empty
    // view.
    std::string_view id, name, logo, group, title, url;
};

// Returns the quoted value that directly follows the first occurrence of key, which must include
// its equals sign. A missing key, a value without an opening quote and a value that is never
// closed all give an empty view, so the caller cannot tell them from an attribute that is present
// but empty.
std::string_view attribute(std::string_view line, std::string_view key)
{
    const size_t at = line.find(key);
    if (at == std::string_view::npos)
        return {};
    const size_t open = at + key.size();
    if (open >= line.size() || line[open] != '"')
        return {};
    // For tvg-id="a1" with the key tvg-id= the opening quote is at 7 and the closing one at 10, so
    // the value starts at 8 and is 10 - 7 - 1 = 2 characters long.
    const size_t close = line.find('"', open + 1);
    return close == std::string_view::npos ? std::string_view{} : line.substr(open + 1, close - open - 1);
}

// Pairs each #EXTINF line with the next line that does not start with '#', and returns the number
// of pairs. Of two #EXTINF lines in a row the later one wins, and an address without a preceding
// #EXTINF is dropped.
size_t parseFields(const QByteArray &bytes, std::vector<M3uFields> &out)
{
    // Clearing keeps the vector's capacity, so a later run over the same input need not grow it
    // again.
    out.clear();
    const std::string_view all(bytes.constData(), static_cast<size_t>(bytes.size()));
    M3uFields pending;
    bool haveInfo = false;
    size_t pos = 0;
    while (pos < all.size()) {
        size_t end = all.find('\n', pos);
        // A last line without a newline runs to the end of the input. pos then becomes size + 1,
        // which also ends the loop.
        if (end == std::string_view::npos)
            end = all.size();
        std::string_view line = all.substr(pos, end - pos);
        pos = end + 1;
        // Playlists with CRLF endings leave a '\r' here, which would otherwise end up in the title
        // and the address. It goes before the empty check so that a line holding only '\r' counts
        // as blank, and the check in turn guarantees a first character for line.front() below.
        if (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        if (line.empty())
            continue;
        if (line.starts_with("#EXTINF")) {
            pending = {attribute(line, "tvg-id="),
                       attribute(line, "tvg-name="),
                       attribute(line, "tvg-logo="),
                       attribute(line, "group-title="),
                       {},
                       {}};
            // The title follows the last comma, so commas inside the quoted attributes before it
            // do not cut it short. Leading spaces are kept.
            const size_t comma = line.rfind(',');
            pending.title = comma == std::string_view::npos ? std::string_view{} : line.substr(comma + 1);
            haveInfo = true;
        } else if (line.front() != '#' && haveInfo) {
            // Other '#' lines between #EXTINF and the address reach neither branch, so the pending
            // record survives them. Clearing haveInfo after the push stops a second address from
            // reusing the same attributes.
            pending.url = line;
            out.push_back(pending);
            haveInfo = false;
        }
    }
    return out.size();
}

// On failure returns nullopt and writes the reason to *error, which must not be null. On success
// *error is left as it was, so callers start with an empty string and later treat any text in it
// as failure.
std::optional<QByteArray> readFile(const QString &path, QString *error)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) {
        *error = f.errorString();
        return std::nullopt;
    }
    // With spare room past the end, as the download hands bodies over: parsed in place.
    QByteArray bytes;
    // Reserving first matters: the resize then stays within that capacity and leaves the padding
    // free behind the data, which is the room walkJson looks for.
    bytes.reserve(f.size() + static_cast<qsizetype>(simdjson::SIMDJSON_PADDING));
    bytes.resize(f.size());
    // A short read counts as failure, since the tail of the buffer would not hold file data.
    if (f.read(bytes.data(), f.size()) != f.size()) {
        *error = f.errorString();
        return std::nullopt;
    }
    return bytes;
}

// One Xtream list to measure, with the functions that turn it into records, so that main can run
// the same steps for live, VOD and series. An empty path skips the list, and an empty
// categoriesPath maps it with no category names.
struct Input
{
    const char *label;
    QString path;
    QString categoriesPath;
    xtream::CategoryMap (*categories)(const QByteArray &) = &xtream::parseCategories;
    QList<Channel> (*map)(const QByteArray &, const xtream::CategoryMap &, const xtream::Account &);
};

// Any error text wins over the record count, so a failed input is reported as failed whatever the
// count is.
QString summary(const QString &path, qsizetype records, const QString &error)
{
    return error.isEmpty() ? QStringLiteral("%1: %2 records").arg(path).arg(records)
                           : QStringLiteral("%1: failed: %2").arg(path, error);
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QCommandLineParser cli;
    cli.addOption(
        {QStringLiteral("data"), QStringLiteral("folder with the generated catalogue"), QStringLiteral("dir")});
    cli.addOption({QStringLiteral("m3u"), QStringLiteral("an M3U playlist file"), QStringLiteral("file")});
    cli.addOption({QStringLiteral("xtream-live"), QStringLiteral("a get_live_streams answer"), QStringLiteral("file")});
    cli.addOption({QStringLiteral("xtream-vod"), QStringLiteral("a get_vod_streams answer"), QStringLiteral("file")});
    cli.addOption({QStringLiteral("xtream-series"), QStringLiteral("a get_series answer"), QStringLiteral("file")});
    cli.addOption({QStringLiteral("runs"), QStringLiteral("warm runs"), QStringLiteral("n"), QStringLiteral("7")});
    cli.addHelpOption();
    cli.process(app);
    const int runs = cli.value(QStringLiteral("runs")).toInt();
    const QString data = cli.value(QStringLiteral("data"));
    // A path given by its own option wins, then the standard file name inside the data folder.
    // With neither the result is empty, which means the input is not measured. For example, --data
    // /tmp/cat alone gives /tmp/cat/playlist.m3u.
    const auto input = [&](const char *option, const char *file) {
        QString v = cli.value(QLatin1String(option));
        if (v.isEmpty() && !data.isEmpty())
            v = data + QLatin1Char('/') + QLatin1String(file);
        return v;
    };
    const QString m3u = input("m3u", "playlist.m3u");
    Input xtreamInputs[] = {
        {"Xtream live", input("xtream-live", "get_live_streams.json"),
         data.isEmpty() ? QString() : data + QStringLiteral("/get_live_categories.json"), &xtream::parseCategories,
         &xtream::parseLive},
        {"Xtream VOD", input("xtream-vod", "get_vod_streams.json"),
         data.isEmpty() ? QString() : data + QStringLiteral("/get_vod_categories.json"), &xtream::parseCategories,
         &xtream::parseVod},
        {"Xtream series", input("xtream-series", "get_series.json"),
         data.isEmpty() ? QString() : data + QStringLiteral("/get_series_categories.json"), &xtream::parseCategories,
         &xtream::parseSeries},
    };
    // showHelp ends the process with exit code 2, so past this point at least one input has a
    // path.
    if (m3u.isEmpty() &&
        std::all_of(std::begin(xtreamInputs), std::end(xtreamInputs), [](const Input &i) { return i.path.isEmpty(); }))
        cli.showHelp(2);

    // Notes are collected here and printed at the end, so that they do not break up the table
    // whose rows are printed as the steps finish.
    QStringList notes;
    bool failed = false;
    bench::printHeader();

    // --- M3U ---------------------------------------------------------------------------------
    if (!m3u.isEmpty()) {
        QString error;
        const std::optional<QByteArray> bytes = readFile(m3u, &error);
        QList<Channel> channels;
        if (bytes) {
            size_t lines = 0;
            const bench::Timing bare = bench::measure(runs, [&] { lines = countLines(*bytes); });
            bench::printRow("M3U: bare memchr line count", bare);
            std::vector<M3uFields> fields;
            size_t fieldRecords = 0;
            const bench::Timing minimal = bench::measure(runs, [&] { fieldRecords = parseFields(*bytes, fields); });
            bench::printRow("M3U: minimal field parse (views)", minimal);
            // The last callable drops the old list separately from the parse itself. The summary
            // below reads channels.size(), so the list from the final run has to survive the
            // measurement.
            const bench::Timing parse = bench::measure(
                runs,
                [&] {
                    // The exception is caught inside the measured callable, so it does not unwind
                    // through the measurement. Its message stays in error, which makes the summary
                    // report a failure and the program return 1.
                    try {
                        channels = M3uParser::parse(QByteArrayView(*bytes));
                    } catch (const UserError &e) {
                        error = e.message();
                    }
                },
                [&channels] { channels = QList<Channel>(); });
            bench::printRow("M3U: bytes to records", parse);
            // The ratio compares warm medians: 50 ms against 10 ms prints as 5.0x. The record
            // count beside it shows whether both parsers found about the same number of entries.
            notes << QStringLiteral("M3U parse / minimal field parse (warm): %1x (%2 records found by the latter)")
                         .arg(parse.warmMedianMs / minimal.warmMedianMs, 0, 'f', 1)
                         .arg(fieldRecords);
            notes << QStringLiteral("M3U parse / memchr (warm): %1x")
                         .arg(parse.warmMedianMs / bare.warmMedianMs, 0, 'f', 1);
        }
        // The size is in decimal megabytes, so 25,300,000 bytes print as 25.3 MB. It is added only
        // if the file could be read.
        notes << summary(m3u, channels.size(), error) +
                     (bytes ? QStringLiteral(" (%1 MB)").arg(static_cast<double>(bytes->size()) / 1e6, 0, 'f', 1)
                            : QString());
        failed = failed || !error.isEmpty();
    }

    // --- Xtream --------------------------------------------------------------------------------
    // Every list's records stay loaded, as in the app's catalogue, for the memory figure.
    const xtream::Account account{QStringLiteral("http://provider.example:8080"), QStringLiteral("user"),
                                  QStringLiteral("pass")};
    QList<QList<Channel>> loaded;
    qsizetype totalRecords = 0;
    simdjson::dom::parser parser;
    for (const Input &in : xtreamInputs) {
        if (in.path.isEmpty())
            continue;
        QString error;
        std::optional<QByteArray> bytes = readFile(in.path, &error);
        QList<Channel> records;
        if (bytes) {
            xtream::CategoryMap categories;
            QString ignored;
            // The generator's category lists name the groups when the list itself comes from there.
            if (!in.categoriesPath.isEmpty() && in.path.startsWith(data)) {
                // A category list that cannot be read is not an error: the reason goes to a string
                // nobody reports, categories stays empty and the exit code is unaffected.
                if (const auto cat = readFile(in.categoriesPath, &ignored))
                    categories = in.categories(*cat);
            }
            size_t members = 0;
            const bench::Timing bare = bench::measure(runs, [&] { members = walkJson(parser, *bytes); });
            bench::printRow(qPrintable(QStringLiteral("%1: bare simdjson walk").arg(QLatin1String(in.label))), bare);
            // The mapper gets the same bytes as the walk above, so the ratio in the note compares
            // two passes over identical input.
            const bench::Timing map = bench::measure(
                runs,
                [&] {
                    try {
                        records = in.map(*bytes, categories, account);
                    } catch (const UserError &e) {
                        error = e.message();
                    }
                },
                [&records] { records = QList<Channel>(); });
            bench::printRow(qPrintable(QStringLiteral("%1: JSON to records").arg(QLatin1String(in.label))), map);
            notes << QStringLiteral("%1 mapping / walk (warm): %2x")
                         .arg(QLatin1String(in.label))
                         .arg(map.warmMedianMs / bare.warmMedianMs, 0, 'f', 1);
        }
        notes << summary(in.path, records.size(), error);
        failed = failed || !error.isEmpty();
        // The count has to be taken before the next line moves the records away.
        totalRecords += records.size();
        loaded.append(std::move(records));
    }

    std::printf("\n");
    for (const QString &n : std::as_const(notes))
        std::printf("%s\n", qPrintable(n));
    // simdjson picks its implementation for the CPU it runs on, so walk times from two machines
    // compare only with this name in view.
    std::printf("simdjson kernel: %s\n", simdjson::get_active_implementation()->name().c_str());
    // The peak covers the whole process so far, including the M3U step and the raw file buffers,
    // while the second figure is taken with loaded still holding every Xtream record.
    std::printf("peak RSS with %lld Xtream records loaded: %.0f MB (resident now: %.0f MB)\n",
                static_cast<long long>(totalRecords), bench::peakRssMb(), bench::currentRssMb());
    return failed ? 1 : 0;
}
