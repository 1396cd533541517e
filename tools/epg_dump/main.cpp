// epg_dump: an XMLTV guide (plain or gzipped, whatever its name) through the app's own reader
// into a temporary store.
//
//   epg_dump [--lang CODE] FILE
//
// The last line is "channels=N programmes=M". When the reader refuses the file its message goes
// to standard error and the exit code is 1; a usage mistake exits with 2.
#include "services/epg_import.h"
#include "services/epg_store.h"
#include "utils/user_error.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QTemporaryDir>

#include <cstdio>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Imports an XMLTV guide and prints what was kept."));
    parser.addHelpOption();
    parser.addOption({QStringLiteral("lang"), QStringLiteral("Preferred language of titles."), QStringLiteral("code")});
    parser.addPositionalArgument(QStringLiteral("file"), QStringLiteral("XMLTV file, plain or gzipped."));
    parser.process(app);
    if (parser.positionalArguments().size() != 1) {
        std::fputs(qPrintable(parser.helpText()), stderr);
        return 2;
    }
    QTemporaryDir dir;
    if (!dir.isValid()) {
        std::fprintf(stderr, "cannot make a temporary folder\n");
        return 1;
    }
    try {
        EpgStore store(dir.filePath(QStringLiteral("epg.sqlite")));
        // A clock at the epoch keeps every programme, however old the file is.
        EpgImport import(store, QStringLiteral("dump"), EpgChannelMatcher(), parser.value(QStringLiteral("lang")),
                         XmltvLimits{}, 0);
        feedFile(import, parser.positionalArguments().constFirst());
        const EpgImportResult r = import.finish(QStringLiteral("file"));
        if (!r.cutReason.isEmpty())
            std::fprintf(stderr, "%s\n", qPrintable(r.cutReason));
        if (r.invalid > 0)
            std::fprintf(stderr, "skipped %lld programmes with bad times\n", static_cast<long long>(r.invalid));
        std::printf("channels=%lld programmes=%lld\n", static_cast<long long>(r.channels),
                    static_cast<long long>(store.programmeCount(QStringLiteral("dump"))));
    } catch (const UserError &e) {
        std::fprintf(stderr, "%s\n", qPrintable(e.message()));
        return 1;
    }
    return 0;
}
