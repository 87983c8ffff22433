#pragma once
// The clock of the null audio output. Where no audio device opens, playback
// consumes samples at the real rate as this clock tells it, so positions and
// the preview clock advance as they would with sound. Tests replace the
// monotonic clock by a manual one and move time by hand; while a replacement
// is set, playback always goes to the null output.

#include "platform/mfc/WinTypes.h"

#include <atomic>

class CDShowClock {
public:
    virtual ~CDShowClock() = default;
    /// Nanoseconds from an arbitrary origin; never goes back.
    virtual LONGLONG NowNs() = 0;
};

/// Time that moves only when told to (any thread may read or move it).
class CDShowManualClock : public CDShowClock {
public:
    LONGLONG NowNs() override { return m_now.load(); }
    void Advance(LONGLONG ns) { m_now.fetch_add(ns > 0 ? ns : 0); }

private:
    std::atomic<LONGLONG> m_now{0};
};

/// Makes `clock` (not owned; null restores the monotonic clock) the clock of
/// every playback started from now on. Set it before Run, clear it after the
/// graphs using it have stopped.
void DShowSetClock(CDShowClock* clock);
/// The clock in use: the replacement or the monotonic clock.
CDShowClock& DShowGetClock();
/// True when a replacement clock is set.
bool DShowHasManualClock();

/// Where the most recent Run of any graph sends its samples.
enum class DShowOutputKind { None, Device, Null };
DShowOutputKind DShowGetLastOutputKind();
