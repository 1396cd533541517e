// Writes and reads back the channel cache for a realistic catalogue (the Xtream answers that
// ../shared/bench/gen_catalogue.py writes) and compares the read with a bare simdjson walk.
//   bench_channel_cache --data DIR [--runs N]
#include "bench_util.h"
#include "services/database_service.h"
#include "services/secret_box.h"
#include "support/await.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QtConcurrent>

#include <simdjson.h>

namespace {

namespace dom = simdjson::dom;

// Turns one JSON scalar into a QString, so an id may come as the number 42 or the string "42" and
// gives "42" either way. Null, booleans, arrays and objects give an empty string. A key that is
// absent never gets this far: converting the failed lookup to an element throws, and nothing here
// catches it.
QString text(dom::element e)
{
    std::string_view sv;
    if (e.get_string().get(sv) == simdjson::SUCCESS)
        return QString::fromUtf8(sv.data(), static_cast<qsizetype>(sv.size()));
    if (e.is_int64())
        return QString::number(e.get_int64().value_unsafe());
    if (e.is_double())
        return QString::number(e.get_double().value_unsafe());
    return {};
}

// A plain mapping of the generator's Xtream lists to records, enough to give the cache
// realistic content (names, addresses with credentials, metadata of movies and series).
QList<Channel> loadCatalogue(const QString &dir)
{
    QList<Channel> out;
    const QString base = QStringLiteral("http://line.example.net:8080");
    dom::parser parser;
    // Loads one list and hands each object in it to fn, skipping elements that are not objects.
    // The one parser is reused, so a load invalidates the elements of the file before; that works
    // because text() copies every value into a QString first. A file that cannot be loaded or
    // parsed ends the program with code 2.
    const auto each = [&](const char *file, const std::function<void(dom::object)> &fn) {
        const std::string path = (dir + QLatin1Char('/') + QLatin1String(file)).toStdString();
        dom::element doc;
        if (parser.load(path).get(doc) != simdjson::SUCCESS) {
            std::fprintf(stderr, "cannot read %s\n", path.c_str());
            std::exit(2);
        }
        for (dom::element e : doc.get_array()) {
            dom::object o;
            if (e.get_object().get(o) == simdjson::SUCCESS)
                fn(o);
        }
    };
    each("get_live_streams.json", [&](dom::object o) {
        const QString id = text(o["stream_id"]);
        Channel c(id, text(o["name"]), base + QStringLiteral("/live/user/pass/") + id + QStringLiteral(".ts"),
                  text(o["stream_icon"]));
        c.groupTitle = text(o["category_id"]);
        c.epgChannelId = text(o["epg_channel_id"]);
        // toLongLong() gives 0 when the id is not a whole number.
        c.streamId = id.toLongLong();
        out.append(c);
    });
    each("get_vod_streams.json", [&](dom::object o) {
        const QString id = text(o["stream_id"]);
        const QString ext = text(o["container_extension"]);
        // The prefix keeps ids of different lists apart: stream 42 stays "42" as a live channel,
        // becomes "vod_42" as a movie, and a series 42 becomes "series_42".
        Channel c(QStringLiteral("vod_") + id, text(o["name"]),
                  base + QStringLiteral("/movie/user/pass/") + id + QLatin1Char('.') + ext, text(o["stream_icon"]));
        c.groupTitle = text(o["category_id"]);
        c.streamType = StreamType::Movie;
        c.streamId = id.toLongLong();
        c.containerExtension = ext;
        // Movies carry the same seven keys as series, but just rating and added get a value from
        // this list; the other five are stored empty.
        c.extraHeaders =
            ExtraHeaders{{QStringLiteral("plot"), QString()},           {QStringLiteral("cast"), QString()},
                         {QStringLiteral("director"), QString()},       {QStringLiteral("genre"), QString()},
                         {QStringLiteral("rating"), text(o["rating"])}, {QStringLiteral("releaseDate"), QString()},
                         {QStringLiteral("added"), text(o["added"])}};
        out.append(c);
    });
    each("get_series.json", [&](dom::object o) {
        const QString id = text(o["series_id"]);
        // A series gets an empty address, unlike the live channels and movies above.
        Channel c(QStringLiteral("series_") + id, text(o["name"]), QString(), text(o["cover"]));
        c.groupTitle = text(o["category_id"]);
        c.streamType = StreamType::Series;
        c.streamId = id.toLongLong();
        c.extraHeaders = ExtraHeaders{
            {QStringLiteral("plot"), text(o["plot"])},          {QStringLiteral("cast"), text(o["cast"])},
            {QStringLiteral("director"), text(o["director"])},  {QStringLiteral("genre"), text(o["genre"])},
            {QStringLiteral("rating"), text(o["rating"])},      {QStringLiteral("releaseDate"), text(o["releaseDate"])},
            {QStringLiteral("added"), text(o["last_modified"])}};
        out.append(c);
    });
    return out;
}

// The floor: parse the same bytes and touch every object and every value.
size_t bareWalk(const QByteArray &json)
{
    // The parser is local, so each call pays for allocating its buffers again.
    dom::parser parser;
    dom::element doc;
    // The last argument lets simdjson copy the input when it needs padding behind it. Bytes that
    // do not parse give 0.
    if (parser.parse(json.constData(), static_cast<size_t>(json.size()), true).get(doc) != simdjson::SUCCESS)
        return 0;
    // The sum is returned and printed at the end, which gives the walk a result that depends on
    // the values read. For example, a key "name" with the value "abc" adds 4 + 3 = 7, and with a
    // number as value 4 + 1 = 5.
    size_t touched = 0;
    for (dom::element e : doc.get_array()) {
        for (dom::key_value_pair kv : e.get_object()) {
            std::string_view sv;
            touched += kv.key.size();
            if (kv.value.get_string().get(sv) == simdjson::SUCCESS)
                touched += sv.size();
            else if (kv.value.is_object())
                for (dom::key_value_pair h : kv.value.get_object())
                    touched += h.key.size() + h.value.get_string().value_unsafe().size();
            else
                ++touched;
        }
    }
    return touched;
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QCommandLineParser cli;
    cli.addOption(
        {QStringLiteral("data"), QStringLiteral("folder with the generated Xtream JSON"), QStringLiteral("dir")});
    cli.addOption({QStringLiteral("runs"), QStringLiteral("warm runs"), QStringLiteral("n"), QStringLiteral("7")});
    cli.addHelpOption();
    cli.process(app);
    const QString data = cli.value(QStringLiteral("data"));
    const int runs = cli.value(QStringLiteral("runs")).toInt();
    // showHelp() does not return: it prints the options and exits with code 2.
    if (data.isEmpty())
        cli.showHelp(2);

    const QList<Channel> channels = loadCatalogue(data);
    // Peak RSS is a high-water mark that never falls, so the figure printed at the end includes
    // this one.
    std::printf("records: %lld (peak RSS after building them: %.0f MB)\n", static_cast<long long>(channels.size()),
                bench::peakRssMb());

    // The order of declaration matters: db is given a pointer to box and both have files in dir,
    // and destruction runs backwards, so db goes first, then box, then the folder.
    QTemporaryDir dir;
    SecretBox box(dir.filePath(QStringLiteral("secret.key")));
    DatabaseService db({dir.filePath(QStringLiteral("prefs.sqlite")), dir.path(), &box});
    test_support::await(db.init());
    const QString id = QStringLiteral("1700000000000");

    bench::printHeader();
    // Each run writes the same id again. The measurements below read the file this leaves, so this
    // one has to come first.
    bench::printRow("write cache (encode + seal + write + rename)",
                    bench::measure(runs, [&] { test_support::await(db.cacheChannels(id, channels)); }));

    QList<Channel> readBack;
    // Assigning an empty list releases the records of a run. It is handed to measure apart from
    // the timed lambda, so freeing them is not written into the work being timed.
    const auto dropReadBack = [&readBack] { readBack = QList<Channel>(); };
    const bench::Timing read = bench::measure(
        runs, [&] { readBack = test_support::await(db.getCachedChannels(id))->channels; }, dropReadBack);
    bench::printRow("read cache on a worker (whole operation)", read);

    QByteArray clear;
    bench::printRow("  read file + unseal in place",
                    bench::measure(
                        runs, [&] { clear = box.openFile(db.cacheFilePath(id), simdjson::SIMDJSON_PADDING); },
                        [&clear] { clear = QByteArray(); }));
    // Opened once more because the cleanup above empties clear; the steps below need the bytes
    // whatever the measurement left behind.
    clear = box.openFile(db.cacheFilePath(id), simdjson::SIMDJSON_PADDING);
    bench::printRow("  parse + build records",
                    bench::measure(
                        runs, [&] { readBack = Channel::listFromJson(clear); }, dropReadBack));
    // The same bytes without line breaks between elements: the reader cannot split them and
    // parses on one thread, as it does for caches written before the split existed.
    QByteArray oneLine = clear;
    // JSON strings cannot hold a raw line break, so this changes nothing but whitespace between
    // tokens. The write also detaches oneLine from clear, which keeps its line breaks for the bare
    // walk.
    oneLine.replace('\n', ' ');
    // The detached copy need not have spare room of its own, and simdjson reads up to
    // SIMDJSON_PADDING bytes past the end of its input. The size itself stays the same.
    oneLine.reserve(oneLine.size() + simdjson::SIMDJSON_PADDING);
    bench::printRow("  parse + build records on one thread",
                    bench::measure(
                        runs, [&] { readBack = Channel::listFromJson(oneLine); }, dropReadBack));
    size_t touched = 0;
    const bench::Timing bare = bench::measure(runs, [&] { touched = bareWalk(clear); });
    bench::printRow("bare simdjson walk over the same bytes", bare);

    // A megabyte is 1,000,000 bytes here. readBack was last filled by the one-thread measurement,
    // so the comparison checks the records of that read.
    std::printf("\ncache file: %.1f MB; records read back: %lld (%s); touched %zu bytes\n",
                static_cast<double>(QFileInfo(db.cacheFilePath(id)).size()) / 1e6,
                static_cast<long long>(readBack.size()), readBack == channels ? "identical" : "DIFFERENT", touched);
    // The ratio sets the whole operation, with file read and unsealing, against a walk that starts
    // from bytes in memory: 30 ms over 10 ms prints 3.00x.
    std::printf("read / bare walk (warm): %.2fx; peak RSS: %.0f MB\n", read.warmMedianMs / bare.warmMedianMs,
                bench::peakRssMb());
    // Code 1 means the records differ, which a script can tell from code 2 for a missing option or
    // an unreadable list.
    return readBack == channels ? 0 : 1;
}
