// Time from "Bağlan" to the request for the shell when adding an Xtream account: the account
// check, the three catalogue downloads and their mapping, the cache write and the load that
// reads it back, plus the fixed pause on "Hazır". The catalogue comes from a folder written by
// gen_catalogue.py and is served from 127.0.0.1.
//
//   bench_setup_flow DIR [RUNS]
#include "bench_util.h"

#include "l10n/i18n.h"
#include "l10n/locale_notifier.h"
#include "providers/app_provider.h"
#include "screens/setup/setup_screen_state.h"
#include "services/panel_service.h"
#include "support/await.h"
#include "support/fake_panel.h"
#include "support/fake_xtream.h"
#include "support/temp_store.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QNetworkAccessManager>

#include <cstdio>
#include <memory>

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s CATALOGUE_DIR [RUNS]\n", argv[0]);
        return 2;
    }
    const QDir dir(QString::fromLocal8Bit(argv[1]));
    // Text that is not a number makes atoi return 0, which the lower bound turns into one run:
    // "abc" and "0" both give 1. At least one run is needed because times.front() below reads the
    // first element.
    const int runs = argc > 2 ? std::max(1, std::atoi(argv[2])) : 3;
    I18n::setLang(QStringLiteral("tr"));

    test_support::FakeXtream xtream;
    xtream.onAction(QString(), test_support::XtreamLogin{QStringLiteral("demo"), QStringLiteral("demo")});
    qint64 bytes = 0;
    // Each name serves as both the file name and the action it answers, so get_series is read from
    // get_series.json. All six are loaded before any timer starts, which keeps these disk reads
    // out of the results.
    for (const char *action : {"get_live_categories", "get_live_streams", "get_vod_categories", "get_vod_streams",
                               "get_series_categories", "get_series"}) {
        QFile file(dir.filePath(QString::fromLatin1(action) + QStringLiteral(".json")));
        if (!file.open(QIODevice::ReadOnly)) {
            std::fprintf(stderr, "missing %s\n", qPrintable(file.fileName()));
            return 1;
        }
        const QByteArray body = file.readAll();
        bytes += body.size();
        xtream.onAction(QString::fromLatin1(action), test_support::FakeResponse::json(body));
    }
    test_support::FakePanel panel;

    std::vector<double> times;
    int channels = 0;
    for (int run = 0; run < runs; ++run) {
        // Built anew for each run, so no run starts with the account or catalogue the previous one
        // stored. The store comes first because the objects after it keep pointers to its
        // database, and locals are destroyed in reverse order.
        test_support::TempStore store;
        LocaleNotifier locale(store.db());
        AppState state(AppState::Dependencies{&store.db(), &locale, {}, {}, {}});
        QNetworkAccessManager nam;
        PanelService service(PanelService::Options{panel.baseUrl(), &store.db(), &nam});
        SetupScreenState setup;
        setup.setServices({&state, &store.db(), &service, nullptr, &nam});
        setup.setMode(SetupScreenState::Account);
        setup.setAddress(xtream.origin());
        setup.setUsername(QStringLiteral("demo"));
        setup.setPassword(QStringLiteral("demo"));

        // Started only once the form is filled in, so creating the store and services is not
        // counted.
        QElapsedTimer timer;
        timer.start();
        test_support::await(setup.runSubmit(), std::chrono::minutes(5));
        times.push_back(static_cast<double>(timer.nsecsElapsed()) / 1e6);
        // A failed run has already added its time, but returning here means no figures are printed
        // from it.
        if (!setup.error().isEmpty()) {
            std::fprintf(stderr, "failed: %s\n", qPrintable(setup.error()));
            return 1;
        }
        channels = state.channelsProvider()->count();
    }
    std::sort(times.begin(), times.end());
    std::printf("catalogue %s: %d channels, %.1f MB of JSON\n", qPrintable(dir.path()), channels,
                static_cast<double>(bytes) / (1024.0 * 1024.0));
    // The median is the element at size / 2 of the sorted times: index 1 of 3 runs, and the slower
    // of the middle two for an even count. Peak memory covers the whole process across all runs,
    // including the JSON read above.
    std::printf("Bağlan -> shell: fastest %.0f ms, median %.0f ms over %d runs (incl. the 450 ms pause), peak RSS "
                "%.0f MB\n",
                times.front(), times[times.size() / 2], runs, bench::peakRssMb());
    return 0;
}
