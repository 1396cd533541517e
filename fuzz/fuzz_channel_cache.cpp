// The channel cache as read back from disk: whatever a damaged or foreign file holds.
#include "fuzz_input.h"
#include "models/channel.h"
#include "utils/user_error.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    fuzz::ensureApplication();
    try {
        Channel::listFromJson(fuzz::bytes(data, size));
    } catch (const ArgumentError &) {
    } catch (const UserError &) {
    }
    return 0;
}
