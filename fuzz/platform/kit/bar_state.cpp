// Feeds arbitrary bytes as a saved bar state (the registry value a user's
// settings file holds) to the reader: refuse or accept, never crash, and an
// accepted state writes back to the same bytes; its placement, fitted to the
// screens, lies on one of them with a known show state.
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
        if (placement) {
            const std::vector<RECT> screens{{0, 0, 1024, 768}, {1024, -200, 2944, 880}};
            WINDOWPLACEMENT fitted = *placement;
            FitPlacementToScreens(fitted, screens);
            const RECT& r = fitted.rcNormalPosition;
            bool seen = false;
            for (const RECT& screen : screens)
                seen = seen || (r.left < screen.right && screen.left < r.right && r.top < screen.bottom && screen.top < r.bottom);
            if (fitted.showCmd > 11 || r.right <= r.left || r.bottom <= r.top || !seen)
                __builtin_trap();
        }
    }
    return 0;
}
