/*
 * Stores a frame number under one lock, then tells the registered clients by resetting their done
 * events and setting their tick events. A client's thread wakes on the tick, handles the frame and
 * calls Acknowledge, which lets a waiting Seek or Step return. The client list's lock is taken
 * before a client's own, and the wait for done events holds neither, so clients can acknowledge or
 * leave meanwhile. The timer clock goes from its periodic callback through OnTimer to Step and
 * posts a window message at the end; it needs SetInterval before Start.
 */
#include "create/CD3DClock.h"

#include "core/text/DvdErr.h"
#include "platform/msg/CWnd.h"
#include "platform/msg/MMTimer.h"
#include "platform/msg/MsgCore.h"

#include <algorithm>
#include <thread>

// ---- Client ----------------------------------------------------------------

CD3DClockClient::CD3DClockClient(CD3DClock* clock)
    : m_pClock(clock), m_tick(std::make_shared<CEvent>(FALSE, FALSE)), m_done(std::make_shared<CEvent>(FALSE, FALSE))
{
}

CD3DClockClient::~CD3DClockClient()
{
    CD3DClock* clock = nullptr;
    {
        CSingleLock lock(&m_lock, TRUE);
        clock = m_pClock;
        m_pClock = nullptr;
    }
    // Unregistered outside the client's lock: the clock takes its own lock
    // first and then each client's when it ticks them.
    if (clock)
        clock->RemoveClient(this);
    // Wakes a thread still waiting for a tick and releases a clock waiting for this client. That
    // clock holds its own reference to the done event, so the event outlives the client if need
    // be.
    m_tick->SetEvent();
    m_done->SetEvent();
}

int CD3DClockClient::IsStopped()
{
    CSingleLock lock(&m_lock, TRUE);
    return m_stopped;
}

void CD3DClockClient::Acknowledge(int final)
{
    if (final) {
        m_done->SetEvent();
        return;
    }
    // NotifyClients resets done and sets the tick under this same lock, so the test and the answer
    // below cannot fall between those two steps.
    CSingleLock lock(&m_lock, TRUE);
    // The zero time-out only tests for a tick, but success consumes the auto-reset event, so it
    // must be set again for the thread to see it.
    if (WaitForSingleObject(m_tick.get(), 0) == WAIT_OBJECT_0)
        m_tick->SetEvent();  // a newer frame came meanwhile: handle it before reporting done
    else
        m_done->SetEvent();
}

void CD3DClockClient::SetTakeFrame(std::function<bool()> take)
{
    CSingleLock lock(&m_lock, TRUE);
    m_take = std::move(take);
}

// ---- Clock base ----------------------------------------------------------------

CD3DClock::CD3DClock(int loop, int wait) : m_loop(loop), m_wait(wait) {}

CD3DClock::~CD3DClock()
{
    std::vector<std::shared_ptr<CEvent>> events;
    {
        CSingleLock lock(&m_clientLock, TRUE);
        m_stopping = 1;
        for (CD3DClockClient* client : m_clients) {
            CSingleLock clientLock(&client->m_lock, TRUE);
            client->m_stopped = 1;
            // Without a clock pointer, a client deleted later does not call RemoveClient on a
            // clock that is gone.
            client->m_pClock = nullptr;
            client->m_done->ResetEvent();
            client->m_tick->SetEvent();
        }
        // WaitForAll gives up at once while this flag is set, so it is cleared before the
        // destructor's own wait.
        m_stopping = 0;
        events = m_events;
    }
    WaitForAll(std::move(events));
    CSingleLock lock(&m_clientLock, TRUE);
    m_events.clear();
    m_clients.clear();
}

double CD3DClock::GetFps()
{
    CSingleLock lock(&m_frameLock, TRUE);
    return m_fps;
}

int CD3DClock::GetFrame()
{
    CSingleLock lock(&m_frameLock, TRUE);
    return m_frame;
}

void CD3DClock::SetFps(double fps)
{
    CSingleLock lock(&m_frameLock, TRUE);
    m_fps = fps;
}

void CD3DClock::SetFrameCount(int count)
{
    CSingleLock lock(&m_frameLock, TRUE);
    m_count = count;
}

int CD3DClock::GetFrameCount()
{
    CSingleLock lock(&m_frameLock, TRUE);
    return m_count;
}

// With 10 frames, a request for 12 becomes 0 when looping, not 2, and otherwise 9 with
// END_OF_STREAM. The count must be at least 1, since with 0 the last frame would come out as -1;
// Seek checks that first.
int CD3DClock::ClampFrame(int& frame)
{
    const int count = GetFrameCount();
    if (frame < 0)
        frame = 0;
    if (frame >= count) {
        if (m_loop) {
            frame = 0;
        } else {
            frame = count - 1;
            return END_OF_STREAM;
        }
    }
    return 0;
}

bool CD3DClock::StoreFrame(int frame)
{
    CSingleLock lock(&m_frameLock, TRUE);
    if (frame == m_frame)
        return false;
    m_frame = frame;
    return true;
}

int CD3DClock::Seek(int frame, int wait)
{
    if (GetFrameCount() < 1)
        return 0;
    const int result = ClampFrame(frame);
    // An unchanged frame ticks nobody, yet the end is still reported: seeking past it twice
    // without loop returns END_OF_STREAM both times.
    if (!StoreFrame(frame))
        return result;
    const int notified = NotifyClients(wait);
    return result == END_OF_STREAM ? result : notified;
}

int CD3DClock::Step()
{
    int result = 0;
    {
        CSingleLock lock(&m_frameLock, TRUE);
        if (m_count < 1)
            return 0;
        int next = m_frame + 1;
        if (next >= m_count) {
            if (m_loop) {
                next = 0;
            } else {
                next = m_count - 1;
                result = END_OF_STREAM;
            }
        }
        m_frame = next;
    }
    // The frame lock is released by now, so clients can call GetFrame while the clock waits for
    // them.
    return result == END_OF_STREAM ? result : NotifyClients(m_wait);
}

CD3DClockClient* CD3DClock::AddClient()
{
    auto* client = new CD3DClockClient(this);
    CSingleLock lock(&m_clientLock, TRUE);
    if (std::find(m_clients.begin(), m_clients.end(), client) == m_clients.end())
        m_clients.push_back(client);
    // The new client gets no tick for the current frame; its first comes with the next
    // notification.
    RebuildEvents();
    return client;
}

void CD3DClock::RemoveClient(CD3DClockClient* client)
{
    CSingleLock lock(&m_clientLock, TRUE);
    m_clients.erase(std::remove(m_clients.begin(), m_clients.end(), client), m_clients.end());
    RebuildEvents();
}

// Callers hold m_clientLock. Rebuilding from the client list keeps both in the same order and
// drops a removed client's event.
void CD3DClock::RebuildEvents()
{
    m_events.clear();
    for (CD3DClockClient* client : m_clients)
        m_events.push_back(client->m_done);
}

int CD3DClock::NotifyClients(int wait)
{
    std::vector<std::shared_ptr<CEvent>> events;
    {
        CSingleLock lock(&m_clientLock, TRUE);
        for (CD3DClockClient* client : m_clients) {
            CSingleLock clientLock(&client->m_lock, TRUE);
            client->m_stopped = 0;
            // A client that took the frame itself is neither ticked nor waited for.
            if (wait && client->m_take && client->m_take())
                continue;
            // The reset discards an answer to an earlier frame, so that the wait below is for this
            // tick.
            client->m_done->ResetEvent();
            client->m_tick->SetEvent();
            if (wait)
                events.push_back(client->m_done);
        }
    }
    return events.empty() ? 0 : WaitForAll(std::move(events));
}

// Waits for every "done" event of the clients that were ticked, in batches
// the wait call accepts, 100 ms at a time so a stopping clock is noticed.
// Only a real wake-up completes a batch; a time-out or a failed wait tries
// again. Clients that leave meanwhile set their done event as they go.
int CD3DClock::WaitForAll(std::vector<std::shared_ptr<CEvent>> events)
{
    // Clients that decode ahead answer within moments: the first of them are
    // polled, which spares a sleep and a wake-up on every frame.
    const auto pollUntil = std::chrono::steady_clock::now() + kPoll;
    std::size_t next = 0;
    while (next < events.size()) {
        if (m_stopping)
            return THREAD_WAIT_TIMEOUT;
        // Where the wait call takes 64 objects, 100 events are handled as a batch of 64 and then
        // one of 36.
        const std::size_t n = std::min<std::size_t>(kWaitBatch, events.size() - next);
        CSyncObject* batch[MAXIMUM_WAIT_OBJECTS];
        for (std::size_t i = 0; i < n; ++i)
            batch[i] = events[next + i].get();
        const bool poll = std::chrono::steady_clock::now() < pollUntil;
        const DWORD r = WaitForMultipleObjects(static_cast<DWORD>(n), batch, TRUE, poll ? 0 : kWaitSlice_ms);
        // Time-out and failure codes lie above the n success values, so `next` stays put and the
        // same batch is tried again.
        if (r < WAIT_OBJECT_0 + n)
            next += n;
        else if (poll)
            std::this_thread::yield();
    }
    return 0;
}

// ---- Timer clock --------------------------------------------------------------------

namespace {

void CALLBACK_TimerProc(UINT, UINT, DWORD_PTR user, DWORD_PTR, DWORD_PTR)
{
    reinterpret_cast<CD3DTimerClock*>(user)->OnTimer();
}

}  // namespace

CD3DTimerClock::CD3DTimerClock(int loop) : CD3DClock(loop, 0)
{
    TIMECAPS caps;
    // On failure m_resolution_ms stays 0, which SetInterval, SetFrameCount and Start answer with
    // D3D_REALTIME_TIMER_INIT_FAIL.
    if (timeGetDevCaps(&caps, sizeof caps) != TIMERR_NOERROR)
        return;
    // Picks the finest period the device offers, but at least 1 ms: a range of 5 to 100 gives 5,
    // and one of 0 to 100 gives 1.
    m_resolution_ms = static_cast<int>(std::min(caps.wPeriodMax, std::max(caps.wPeriodMin, 1u)));
    if (m_resolution_ms != 0)
        m_periodBegun = timeBeginPeriod(static_cast<UINT>(m_resolution_ms)) == TIMERR_NOERROR;
}

CD3DTimerClock::~CD3DTimerClock()
{
    // The timer goes first, because its callback uses this object; only then is the period given
    // back, and only if it was begun.
    KillTimer();
    if (m_periodBegun)
        timeEndPeriod(static_cast<UINT>(m_resolution_ms));
}

void CD3DTimerClock::KillTimer()
{
    if (m_timerId != 0) {
        timeKillEvent(m_timerId);
        m_timerId = 0;
    }
}

// Posting does not wait for the window's thread, so a timer tick is not held up by it. A timer
// left running at the last frame posts again on each tick until Stop, since every Step there
// reports the end.
void CD3DTimerClock::PostEnd(int result)
{
    if (result == END_OF_STREAM && m_pWnd && m_pWnd->GetSafeHwnd() && m_nEndMessage != 0)
        ::PostMessage(m_pWnd->GetSafeHwnd(), static_cast<UINT>(m_nEndMessage), 0, 0);
}

int CD3DTimerClock::Seek(int frame, int wait)
{
    const int result = CD3DClock::Seek(frame, wait);
    PostEnd(result);
    return result;
}

int CD3DTimerClock::Step()
{
    const int result = CD3DClock::Step();
    PostEnd(result);
    return result;
}

int CD3DTimerClock::SetInterval(int ms)
{
    // An interval of 0 would divide by zero: refused like a missing timer.
    if (m_resolution_ms == 0 || ms <= 0)
        return D3D_REALTIME_TIMER_INIT_FAIL;
    // 40 ms gives 25 frames per second. A timer already running keeps its old period until Start
    // is called again.
    m_interval_ms = ms;
    SetFps(1000.0 / ms);
    return 0;
}

int CD3DTimerClock::SetFrameCount(int count)
{
    if (m_resolution_ms == 0)
        return D3D_REALTIME_TIMER_INIT_FAIL;
    CD3DClock::SetFrameCount(count);
    return 0;
}

int CD3DTimerClock::Start()
{
    if (m_resolution_ms == 0 || m_interval_ms == 0)
        return D3D_REALTIME_TIMER_INIT_FAIL;
    // A second start replaces the running timer instead of leaving one behind.
    KillTimer();
    m_timerId = timeSetEvent(static_cast<UINT>(m_interval_ms), static_cast<UINT>(m_resolution_ms),
                             &CALLBACK_TimerProc, reinterpret_cast<DWORD_PTR>(this), TIME_PERIODIC);
    return m_timerId == 0 ? D3D_REALTIME_TIMER_INIT_FAIL : 0;
}

int CD3DTimerClock::Stop()
{
    if (m_timerId == 0)
        return D3D_REALTIME_TIMER_INIT_FAIL;
    KillTimer();
    return 0;
}

// Runs in the timer's callback. Step ticks the clients without waiting for them, because the
// constructor passes wait as 0 to the base. The repaint is requested whatever Step returns, even
// at the end.
int CD3DTimerClock::OnTimer()
{
    const int result = Step();
    if (m_pWnd && m_pWnd->GetSafeHwnd())
        ::InvalidateRect(m_pWnd->GetSafeHwnd(), nullptr, TRUE);
    return result;
}
