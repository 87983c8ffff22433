#pragma once
// Multimedia timers: callbacks at a fixed interval on a thread of the timer's
// own, independent of any message loop.
//
// How later code uses them: the real-time preview clocks step themselves from
// a periodic timer and ask their window to repaint from the timer thread
// (InvalidateRect is safe there), and the track editor moves its time display
// every 100 ms. Every timer has its own thread; ticks that fall behind are
// dropped rather than run back to back. timeKillEvent returns only after a
// callback that is running has finished (unless called from that callback),
// and while it waits it serves messages sent to the calling thread's windows,
// so a callback that sends to the user-interface thread cannot deadlock it.

#include "platform/mfc/WinTypes.h"

using MMRESULT = UINT;
using LPTIMECALLBACK = void (*)(UINT timerId, UINT message, DWORD_PTR user, DWORD_PTR reserved1,
                                DWORD_PTR reserved2);

struct TIMECAPS {
    UINT wPeriodMin = 0;
    UINT wPeriodMax = 0;
};

constexpr MMRESULT TIMERR_NOERROR = 0;
constexpr MMRESULT TIMERR_NOCANDO = 97;
constexpr MMRESULT MMSYSERR_INVALPARAM = 11;
constexpr UINT TIME_ONESHOT = 0x0000;
constexpr UINT TIME_PERIODIC = 0x0001;
constexpr UINT TIME_CALLBACK_FUNCTION = 0x0000;

// Delays and resolutions from 1 ms to 1000000 ms.
MMRESULT timeGetDevCaps(TIMECAPS* caps, UINT size);
// Accepted and counted only; the timers here are as precise as the system
// sleep allows whatever period was asked for.
MMRESULT timeBeginPeriod(UINT period_ms);
MMRESULT timeEndPeriod(UINT period_ms);
// The timer's id, or 0 for a delay outside the device range, a null
// callback, or a thread that cannot be started.
UINT timeSetEvent(UINT delay_ms, UINT resolution_ms, LPTIMECALLBACK callback, DWORD_PTR user, UINT flags);
MMRESULT timeKillEvent(UINT timerId);
// Milliseconds since an arbitrary start, wrapping at 2^32.
DWORD timeGetTime();
