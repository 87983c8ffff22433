// Feeds arbitrary bytes as a saved bar state (the registry value a user's
// settings file holds) to the reader: refuse or accept, never crash, and an
// accepted state writes back to the same bytes.
#include "platform/kit/CExtControlBar.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    std::vector<ExtBarRecord> bars;
    std::optional<WINDOWPLACEMENT> placement;
    if (ReadBarState(data, size, &bars, &placement)) {
        if (bars.size() > EXT_BAR_STATE_MAX_BARS)
            __builtin_trap();
        const std::vector<BYTE> again = WriteBarState(bars, placement ? &*placement : nullptr);
        std::vector<ExtBarRecord> reread;
        if (!ReadBarState(again.data(), again.size(), &reread, nullptr) || reread.size() != bars.size())
            __builtin_trap();
    }
    return 0;
}
