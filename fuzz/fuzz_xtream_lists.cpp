// The Xtream answers: category, live, movie and series lists and a series' episodes. The first
// byte picks the mapper, the rest is the body.
#include "fuzz_input.h"
#include "services/xtream_lists.h"
#include "utils/user_error.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    fuzz::ensureApplication();
    if (size == 0)
        return 0;
    const QByteArray body = fuzz::bytes(data + 1, size - 1);
    const xtream::Account account{QStringLiteral("http://example.test:8080"), QStringLiteral("user"),
                                  QStringLiteral("pass")};
    const xtream::CategoryMap categories{{QStringLiteral("1"), QStringLiteral("Haber")}};
    try {
        switch (data[0] % 5) {
        case 0:
            xtream::parseCategories(body);
            break;
        case 1:
            xtream::parseLive(body, categories, account);
            break;
        case 2:
            xtream::parseVod(body, categories, account);
            break;
        case 3:
            xtream::parseSeries(body, categories, account);
            break;
        default:
            xtream::parseSeriesInfo(body, account);
            break;
        }
    } catch (const UserError &) {
    }
    return 0;
}
