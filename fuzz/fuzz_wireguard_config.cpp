// The WireGuard configuration a user pastes or opens.
#include "fuzz_input.h"
#include "wireguard_config.h"

#include <algorithm>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    fuzz::ensureApplication();
    const QString text = QString::fromUtf8(reinterpret_cast<const char *>(data), static_cast<qsizetype>(size));
    const auto problem = checkWireGuardConfig(text);
    if (!problem)
        return 0;
    // A problem is shown to the user as one line, and never repeats a private or preshared key
    // (unless the text also has it in a line the message may quote, such as Endpoint).
    if (problem->contains(u'\n'))
        __builtin_trap();
    const QStringList lines = text.split(u'\n');
    for (const QString &line : lines) {
        const QString key = line.section(u'=', 0, 0).trimmed().toLower();
        const QString value = line.section(u'=', 1).trimmed();
        const bool keyLike = value.size() >= 40 && std::all_of(value.begin(), value.end(), [](QChar c) {
                                 return c.isLetterOrNumber() || c == u'+' || c == u'/' || c == u'=';
                             });
        if ((key != u"privatekey" && key != u"presharedkey") || !keyLike || !problem->contains(value))
            continue;
        const bool quotedElsewhere = std::any_of(
            lines.begin(), lines.end(), [&](const QString &other) { return other != line && other.contains(value); });
        if (!quotedElsewhere)
            __builtin_trap();
    }
    return 0;
}
