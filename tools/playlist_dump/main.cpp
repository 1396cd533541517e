// playlist_dump: a playlist through the app's own parsers, printed one record per line in the
// cache's JSON form.
//
//   playlist_dump FILE.m3u | https://host/list.m3u
//   playlist_dump --xtream-live|--xtream-vod|--xtream-series FILE.json
//                 [--categories FILE.json] [--base URL --username NAME --password PASS]
//
// A link is downloaded the way the app downloads it, with the same size and time limits. On
// input the parsers refuse, the parser's message goes to standard error and the exit code is 1;
// a usage mistake exits with 2.
#include "models/channel.h"
#include "services/m3u_parser.h"
#include "services/xtream_lists.h"
#include "utils/user_error.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QFile>
#include <QTimer>
#include <QUrl>

#include <cstdio>
#include <exception>
#include <optional>

namespace {

enum class Source { M3u, XtreamLive, XtreamVod, XtreamSeries };

// What the command line asks for. `input` is a file path or, for M3u, possibly a link;
// `categories` may be empty, and `account` is read for the Xtream sources only.
struct Request
{
    Source source = Source::M3u;
    QString input;
    QString categories;
    xtream::Account account;
};

QByteArray readFile(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw UserError(file.errorString());
    return file.readAll();
}

// Reads the category list first, because the stream parsers take it as an argument; without a
// category file they get an empty map.
QList<Channel> parseXtream(const Request &request)
{
    const xtream::CategoryMap categories =
        request.categories.isEmpty() ? xtream::CategoryMap{} : xtream::parseCategories(readFile(request.categories));
    const QByteArray body = readFile(request.input);
    switch (request.source) {
    case Source::XtreamLive:
        return xtream::parseLive(body, categories, request.account);
    case Source::XtreamVod:
        return xtream::parseVod(body, categories, request.account);
    case Source::XtreamSeries:
        return xtream::parseSeries(body, categories, request.account);
    // load() sends M3u elsewhere, so this case only completes the switch and leads to the empty
    // list.
    case Source::M3u:
        break;
    }
    return {};
}

// Only the scheme decides, in either letter case; a plain path, or another scheme such as ftp,
// goes to the file parser.
bool isLink(const QString &input)
{
    const QString scheme = QUrl(input).scheme().toLower();
    return scheme == QLatin1String("http") || scheme == QLatin1String("https");
}

// `request` is taken by value because the coroutine may suspend while its strings are in use. An
// exception from a parser is kept in the task and thrown again where run() awaits it.
QCoro::Task<QList<Channel>> load(Request request)
{
    if (request.source != Source::M3u)
        co_return parseXtream(request);
    if (isLink(request.input)) {
        auto fetching = M3uParser::parseFromUrl(request.input);
        co_return co_await std::move(fetching);
    }
    auto reading = M3uParser::parseFromFile(request.input);
    co_return co_await std::move(reading);
}

// Prints the records or the error, then ends the event loop; exit() stands after the try block so
// that both outcomes reach it.
QCoro::Task<void> run(Request request)
{
    int code = 0;
    // Copied before `request` is moved away, since the error message still needs it.
    const QByteArray input = request.input.toLocal8Bit();
    try {
        auto loading = load(std::move(request));
        // The whole list is loaded before the first line is printed, so a parse failure leaves
        // standard output empty.
        const QList<Channel> channels = co_await std::move(loading);
        for (const Channel &channel : channels) {
            const QByteArray line = channel.toJson();
            std::fwrite(line.constData(), 1, static_cast<size_t>(line.size()), stdout);
            std::fputc('\n', stdout);
        }
        std::fflush(stdout);
    } catch (const std::exception &e) {
        std::fprintf(stderr, "playlist_dump: %s: %s\n", input.constData(), e.what());
        code = 1;
    }
    QCoreApplication::exit(code);
}

// Registers the options, then accepts exactly one source; nullopt tells main() to print the help.
// `parser` belongs to the caller because that help text is built from the options added here.
std::optional<Request> parseArguments(const QCoreApplication &app, QCommandLineParser &parser)
{
    parser.setApplicationDescription(QStringLiteral("Prints a playlist's records, one JSON object a line."));
    parser.addHelpOption();
    const QCommandLineOption live(QStringLiteral("xtream-live"), QStringLiteral("An Xtream live stream list."),
                                  QStringLiteral("file"));
    const QCommandLineOption vod(QStringLiteral("xtream-vod"), QStringLiteral("An Xtream movie list."),
                                 QStringLiteral("file"));
    const QCommandLineOption series(QStringLiteral("xtream-series"), QStringLiteral("An Xtream series list."),
                                    QStringLiteral("file"));
    const QCommandLineOption categories(QStringLiteral("categories"),
                                        QStringLiteral("The Xtream category list the streams refer to."),
                                        QStringLiteral("file"));
    const QCommandLineOption base(QStringLiteral("base"), QStringLiteral("The Xtream server origin."),
                                  QStringLiteral("url"));
    const QCommandLineOption username(QStringLiteral("username"), QStringLiteral("The Xtream user name."),
                                      QStringLiteral("name"));
    const QCommandLineOption password(QStringLiteral("password"), QStringLiteral("The Xtream password."),
                                      QStringLiteral("pass"));
    parser.addOptions({live, vod, series, categories, base, username, password});
    parser.addPositionalArgument(QStringLiteral("m3u"), QStringLiteral("An M3U file or an http(s) link."));
    // process() itself ends the program for --help or an unknown option, so the code below sees
    // only known options.
    parser.process(app);

    Request request;
    int sources = 0;
    // Each Xtream option given raises the count, so --xtream-live together with --xtream-vod makes
    // 2 and is refused below.
    for (const auto &[option, source] : {std::pair{&live, Source::XtreamLive}, std::pair{&vod, Source::XtreamVod},
                                         std::pair{&series, Source::XtreamSeries}}) {
        if (parser.isSet(*option)) {
            request.source = source;
            request.input = parser.value(*option);
            ++sources;
        }
    }
    const QStringList positional = parser.positionalArguments();
    // A single positional argument is the source only when no Xtream option is set. One beside an
    // Xtream option, or two files, sets the count to 2, while no argument at all leaves 0; both
    // fail the check.
    if (sources == 0 && positional.size() == 1) {
        request.input = positional.first();
        ++sources;
    } else if (!positional.isEmpty()) {
        sources = 2;
    }
    if (sources != 1)
        return std::nullopt;
    // An option that was not given yields an empty string here.
    request.categories = parser.value(categories);
    request.account = xtream::Account{parser.value(base), parser.value(username), parser.value(password)};
    return request;
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("playlist_dump"));
    QCommandLineParser parser;
    const std::optional<Request> request = parseArguments(app, parser);
    if (!request) {
        // Help goes to standard error, which keeps standard output for records.
        std::fputs(qPrintable(parser.helpText()), stderr);
        return 2;
    }
    // Started from the event loop, so that its exit() always finds the loop running.
    std::optional<QCoro::Task<void>> task;
    // The lambda refers to `task` and `request` in main(), which stay in scope while exec() runs.
    // run() gets its own copy of the request, and `task` holds the coroutine until main() returns.
    QTimer::singleShot(0, &app, [&task, &request] { task.emplace(run(*request)); });
    return QCoreApplication::exec();
}
