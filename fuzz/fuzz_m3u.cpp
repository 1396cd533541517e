// The M3U reader: the bytes of a downloaded or opened playlist.
#include "fuzz_input.h"
#include "services/m3u_parser.h"
#include "utils/user_error.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    fuzz::ensureApplication();
    const QByteArray input = fuzz::bytes(data, size);
    try {
        const QList<Channel> channels = M3uParser::parse(QByteArrayView(input));
        // Every record must survive the cache's own form.
        const QList<Channel> again = Channel::listFromJson(Channel::listToJson(channels));
        if (again.size() != channels.size())
            __builtin_trap();
    } catch (const UserError &) {
    }
    M3uParser::parseExtInf(QByteArrayView(input));
    return 0;
}
