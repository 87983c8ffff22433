/*
 * Runs multimedia timers against callbacks that report back through their user value. The first
 * test counts ticks in a shared struct and waits on its event, then checks that killed and
 * one-shot timers stay quiet and that bad arguments are refused. The second lets a callback block
 * in a send to a window of the test's own thread, then kills the timer from that thread.
 */
#include "platform/msg/MMTimer.h"

#include "platform/msg/CSync.h"
#include "platform/msg/CWnd.h"

#include "tests/platform/msg/MsgTestApp.h"

#include <atomic>
#include <thread>

namespace {

class MMTimerTest : public MsgTest {};

struct Counter {
    std::atomic<int> ticks = 0;
    std::atomic<DWORD> thread = 0;
    CEvent reached{FALSE, TRUE};
    // Not atomic, so it has to be set before the timer starts.
    int target = 0;
};

void CountTick(UINT, UINT, DWORD_PTR user, DWORD_PTR, DWORD_PTR)
{
    auto* counter = reinterpret_cast<Counter*>(user);
    counter->thread = ::GetCurrentThreadId();
    // Equality sets the event once, on the target tick itself; a periodic timer goes on ticking
    // and counting until it is killed.
    if (++counter->ticks == counter->target)
        counter->reached.SetEvent();
}

}  // namespace

TEST_F(MMTimerTest, PeriodicAndOneShotTimers)
{
    TIMECAPS caps;
    ASSERT_EQ(timeGetDevCaps(&caps, sizeof caps), TIMERR_NOERROR);
    EXPECT_EQ(caps.wPeriodMin, 1u);

    Counter periodic;
    periodic.target = 5;
    const UINT id = timeSetEvent(10, 1, &CountTick, reinterpret_cast<DWORD_PTR>(&periodic), TIME_PERIODIC);
    ASSERT_NE(id, 0u);
    EXPECT_EQ(WaitForSingleObject(&periodic.reached, 5000), WAIT_OBJECT_0);
    EXPECT_EQ(timeKillEvent(id), TIMERR_NOERROR);
    const int afterKill = periodic.ticks;
    // Four periods of 10 ms, long enough for a surviving timer to show itself.
    std::this_thread::sleep_for(std::chrono::milliseconds(40));
    EXPECT_EQ(periodic.ticks, afterKill) << "no tick after the kill returned";
    EXPECT_NE(periodic.thread, ::GetCurrentThreadId()) << "callbacks run on the timer's thread";
    // The id is dead after the first kill, so a second one reports an error.
    EXPECT_EQ(timeKillEvent(id), MMSYSERR_INVALPARAM);

    Counter once;
    once.target = 1;
    const UINT oneShot = timeSetEvent(5, 1, &CountTick, reinterpret_cast<DWORD_PTR>(&once), TIME_ONESHOT);
    ASSERT_NE(oneShot, 0u);
    EXPECT_EQ(WaitForSingleObject(&once.reached, 5000), WAIT_OBJECT_0);
    // Six times the 5 ms delay: a timer that wrongly repeated would have raised the count past 1.
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    EXPECT_EQ(once.ticks, 1);

    // A zero delay and a null callback are both refused, with 0 in place of an id.
    EXPECT_EQ(timeSetEvent(0, 1, &CountTick, 0, TIME_PERIODIC), 0u);
    EXPECT_EQ(timeSetEvent(10, 1, nullptr, 0, TIME_PERIODIC), 0u);
    EXPECT_EQ(timeKillEvent(12345), MMSYSERR_INVALPARAM);
}

namespace {

class CClockWnd : public CWnd {
public:
    std::atomic<int> m_steps = 0;

protected:
    LRESULT OnStep(WPARAM, LPARAM)
    {
        ++m_steps;
        return 0;
    }
    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(CClockWnd, CWnd)
    ON_MESSAGE(WM_APP + 9, OnStep)
END_MESSAGE_MAP()

std::atomic<bool> g_callbackEntered = false;

void SendStep(UINT, UINT, DWORD_PTR user, DWORD_PTR, DWORD_PTR)
{
    // Set before the send, because the send does not return until the window's thread serves it.
    g_callbackEntered = true;
    ::SendMessage(reinterpret_cast<HWND>(user), WM_APP + 9, 0, 0);
}

}  // namespace

// Killing a timer whose callback is blocked sending to this very thread
// serves that send instead of deadlocking.
TEST_F(MMTimerTest, KillServesTheCallbacksSend)
{
    CClockWnd wnd;
    ASSERT_TRUE(wnd.CreateMessageWindow());
    const UINT id = timeSetEvent(5, 1, &SendStep, reinterpret_cast<DWORD_PTR>(wnd.m_hWnd), TIME_PERIODIC);
    ASSERT_NE(id, 0u);
    // Sleeps instead of pumping: a pump would serve the send here and leave nothing for the kill
    // to serve. Gives up after 5000 sleeps of at least 1 ms.
    for (int i = 0; i < 5000 && !g_callbackEntered; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    ASSERT_TRUE(g_callbackEntered);  // and it is blocked in its send: nothing here serves it yet
    EXPECT_EQ(timeKillEvent(id), TIMERR_NOERROR);
    // With no pump in this test, the handler can have run only while the kill was waiting for the
    // callback.
    EXPECT_GE(wnd.m_steps, 1);
}
