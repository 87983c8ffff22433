/*
 * Hands out the process-wide clock: the replacement if one is stored, otherwise a steady clock
 * that changes of the system time do not move.
 */
#include "platform/dshow/DShowClock.h"

#include <chrono>

namespace {

class MonotonicClock : public CDShowClock {
public:
    LONGLONG NowNs() override
    {
        return std::chrono::duration_cast<std::chrono::nanoseconds>(
                   std::chrono::steady_clock::now().time_since_epoch())
            .count();
    }
};

std::atomic<CDShowClock*>& Replacement()
{
    static std::atomic<CDShowClock*> clock{nullptr};
    return clock;
}

} // namespace

void DShowSetClock(CDShowClock* clock)
{
    Replacement().store(clock);
}

CDShowClock& DShowGetClock()
{
    static MonotonicClock monotonic;
    // Loading once keeps the null test and the dereference on the same pointer.
    CDShowClock* clock = Replacement().load();
    return clock != nullptr ? *clock : monotonic;
}

bool DShowHasManualClock()
{
    return Replacement().load() != nullptr;
}
