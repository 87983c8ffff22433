/*
 * Runs each multimedia timer on its own thread and keeps the running ones in a table by id. A
 * started timer's thread sleeps until the next due time or a stop, and calls back in between.
 * Whoever removes a timer from the table, be it a kill, the table's destructor or a one-shot that
 * has fired, is the one to see to its thread: it is either joined at once or put on a retired list
 * for a later start or program end to join.
 */
#include "platform/msg/MMTimer.h"

#include "platform/msg/CSync.h"
#include "platform/msg/MsgCore.h"

#include <chrono>
#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

namespace {

constexpr UINT kMinDelay_ms = 1;
constexpr UINT kMaxDelay_ms = 1000000;

struct MMTimer {
    UINT id = 0;
    UINT delay_ms = 0;
    bool periodic = false;
    LPTIMECALLBACK callback = nullptr;
    DWORD_PTR user = 0;
    std::mutex lock;  // guards stop
    std::condition_variable wake;
    bool stop = false;
    CEvent ended{FALSE, TRUE};
    std::thread thread;
};

// The running timers by id. Ending the program stops and joins them all, so
// no timer thread outlives the data its callback uses.
class TimerTable {
public:
    ~TimerTable()
    {
        // Emptied into a local first, because Stop must run without m_lock: a timer thread may
        // need that lock in Forget before it can end.
        std::map<UINT, std::shared_ptr<MMTimer>> timers;
        {
            std::lock_guard guard(m_lock);
            timers.swap(m_timers);
        }
        for (auto& [id, timer] : timers)
            Stop(timer);
        std::vector<std::shared_ptr<MMTimer>> retired;
        {
            std::lock_guard guard(m_lock);
            retired.swap(m_retired);
        }
        for (auto& timer : retired)
            timer->thread.join();
    }

    UINT Start(UINT delay_ms, bool periodic, LPTIMECALLBACK callback, DWORD_PTR user)
    {
        auto timer = std::make_shared<MMTimer>();
        timer->delay_ms = delay_ms;
        timer->periodic = periodic;
        timer->callback = callback;
        timer->user = user;
        // Held until the timer is in the table, so a 1 ms one-shot that fires at once waits in
        // Forget and still finds its entry.
        std::lock_guard guard(m_lock);
        ReapLocked();
        timer->id = m_nextId++;
        try {
            timer->thread = std::thread(&TimerTable::Run, this, timer);
        } catch (const std::system_error&) {
            return 0;
        }
        m_timers.emplace(timer->id, timer);
        return timer->id;
    }

    bool Kill(UINT id)
    {
        std::shared_ptr<MMTimer> timer;
        {
            std::lock_guard guard(m_lock);
            const auto it = m_timers.find(id);
            // Also the outcome for a one-shot that has already fired, or a second kill of the same
            // id.
            if (it == m_timers.end())
                return false;
            timer = it->second;
            m_timers.erase(it);
        }
        Stop(timer);
        return true;
    }

private:
    void Stop(const std::shared_ptr<MMTimer>& timer)
    {
        {
            // Set under the lock, so the change cannot fall between Run's check of stop and its
            // sleep, where the notify would be lost.
            std::lock_guard guard(timer->lock);
            timer->stop = true;
        }
        timer->wake.notify_all();
        if (timer->thread.get_id() == std::this_thread::get_id()) {
            // Killed from its own callback: the thread ends when the callback
            // returns and is joined later.
            std::lock_guard guard(m_lock);
            m_retired.push_back(timer);
            return;
        }
        // A bare join would serve no sends, and a callback sending to this thread would never
        // return.
        WaitAndServeSends(&timer->ended, INFINITE);
        timer->thread.join();
    }

    // Joins the retired threads that have finished. Call with m_lock held.
    void ReapLocked()
    {
        std::erase_if(m_retired, [](const std::shared_ptr<MMTimer>& timer) {
            // Run signals ended after its last use of m_lock, so joining here with the lock held
            // cannot deadlock.
            if (WaitForSingleObject(&timer->ended, 0) != WAIT_OBJECT_0)
                return false;
            timer->thread.join();
            return true;
        });
    }

    void Run(std::shared_ptr<MMTimer> timer)
    {
        using Clock = std::chrono::steady_clock;
        const auto interval = std::chrono::milliseconds(timer->delay_ms);
        auto due = Clock::now() + interval;
        while (true) {
            {
                std::unique_lock lock(timer->lock);
                // True means stopped, false means due. Stop is checked even when due has passed.
                if (timer->wake.wait_until(lock, due, [&] { return timer->stop; }))
                    break;
            }
            timer->callback(timer->id, 0, timer->user, 0, 0);
            if (!timer->periodic) {
                Forget(timer);
                break;
            }
            // Counted from the last due time, so callback time adds no drift. With a 100 ms
            // interval and a tick due at 100, returning at 130 leaves 200 next; returning at 350
            // gives 450.
            due += interval;
            const auto now = Clock::now();
            if (due < now)
                due = now + interval;  // fell behind: drop the missed ticks
        }
        timer->ended.SetEvent();
    }

    // A one-shot timer that fired ends by itself and its id is freed; its
    // thread is joined later. A kill that got there first owns the thread.
    void Forget(const std::shared_ptr<MMTimer>& timer)
    {
        std::lock_guard guard(m_lock);
        if (m_timers.erase(timer->id))
            m_retired.push_back(timer);
    }

    std::mutex m_lock;  // guards m_timers, m_retired and m_nextId
    std::map<UINT, std::shared_ptr<MMTimer>> m_timers;
    std::vector<std::shared_ptr<MMTimer>> m_retired;  // ended or ending, not yet joined
    UINT m_nextId = 1;
};

TimerTable& Timers()
{
    static TimerTable table;
    return table;
}

}  // namespace

MMRESULT timeGetDevCaps(TIMECAPS* caps, UINT size)
{
    if (!caps || size < sizeof(TIMECAPS))
        return MMSYSERR_INVALPARAM;
    caps->wPeriodMin = kMinDelay_ms;
    caps->wPeriodMax = kMaxDelay_ms;
    return TIMERR_NOERROR;
}

MMRESULT timeBeginPeriod(UINT period_ms)
{
    // Nothing is stored, so begin and end calls need no pairing.
    return period_ms >= kMinDelay_ms && period_ms <= kMaxDelay_ms ? TIMERR_NOERROR : TIMERR_NOCANDO;
}

MMRESULT timeEndPeriod(UINT period_ms)
{
    return timeBeginPeriod(period_ms);
}

UINT timeSetEvent(UINT delay_ms, UINT, LPTIMECALLBACK callback, DWORD_PTR user, UINT flags)
{
    if (!callback || delay_ms < kMinDelay_ms || delay_ms > kMaxDelay_ms)
        return 0;
    return Timers().Start(delay_ms, (flags & TIME_PERIODIC) != 0, callback, user);
}

MMRESULT timeKillEvent(UINT timerId)
{
    return Timers().Kill(timerId) ? TIMERR_NOERROR : MMSYSERR_INVALPARAM;
}

DWORD timeGetTime()
{
    // Unsigned subtraction gives the right elapsed time across a wrap: from 0xFFFFFFF0 to 0x10 is
    // 32 ms.
    return ::GetTickCount();
}
