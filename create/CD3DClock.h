#pragma once
// Clocks count frames for the Direct3D engine. A view hands its clock to
// every scene and drawable; video textures register as clients and decode
// the frame the clock shows whenever it changes. CD3DFrameClock is stepped
// once per rendered picture and waits until every client has caught up (the
// off-screen renderer); CD3DTimerClock steps itself from a multimedia timer
// and asks a window to repaint (real-time previews).
//
// Results: 0; 207 END_OF_STREAM at the end without loop; 108
// THREAD_WAIT_TIMEOUT when the clock stops while it waits for its clients;
// 817 D3D_REALTIME_TIMER_INIT_FAIL for timer problems.
//
// Locks: the frame lock guards the current frame, the client lock the client
// list and the "done" event array. A client's lock orders its acknowledge
// against a new tick. Events are shared between a client and the clock's
// array, so a client deleted while the clock waits never frees an event the
// wait still holds.

#include "platform/msg/CSync.h"
#include "platform/msg/MsgTypes.h"

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <vector>

class CD3DClock;
class CWnd;

/// One registered listener of a clock: a thread waits for the tick event,
/// handles the clock's new frame and acknowledges. Owned by whoever called
/// CD3DClock::AddClient; deleting it unregisters it.
class CD3DClockClient {
public:
    explicit CD3DClockClient(CD3DClock* clock);
    virtual ~CD3DClockClient();
    CD3DClockClient(const CD3DClockClient&) = delete;
    CD3DClockClient& operator=(const CD3DClockClient&) = delete;

    /// The auto-reset event a tick sets.
    CSyncObject* GetTickEvent() const { return m_tick.get(); }
    /// Nonzero once the clock has gone; the client must leave.
    int IsStopped();
    /// After handling a tick: final (the thread leaves) sets "done" at once;
    /// otherwise "done" is set only when no newer tick is pending, else the
    /// tick is raised again so the newest frame is handled first.
    void Acknowledge(int final);
    /// Under a clock that waits: called on the thread that moves the clock,
    /// before the tick, with the clock's new frame stored; true when the
    /// client already shows that frame, which spares the tick and the wait.
    /// It runs under the clock's and the client's locks: it may wait only
    /// for work that needs neither. Set before the first tick.
    void SetTakeFrame(std::function<bool()> take);

private:
    friend class CD3DClock;
    CD3DClock* m_pClock;                 // cleared when the clock stops
    std::shared_ptr<CEvent> m_tick;      // auto-reset
    std::shared_ptr<CEvent> m_done;      // auto-reset
    int m_stopped = 0;
    std::function<bool()> m_take;        // empty: every new frame is ticked
    CCriticalSection m_lock;             // guards m_pClock, m_stopped and the tick/done pair
};

class CD3DClock {
public:
    /// Batches of at most this many "done" events are waited for at once.
    static constexpr int kWaitBatch = static_cast<int>(MAXIMUM_WAIT_OBJECTS);
    /// One wait for the clients lasts at most this long before the stopping
    /// flag is checked again.
    static constexpr DWORD kWaitSlice_ms = 100;
    /// How long a waiting clock polls its clients before it sleeps.
    static constexpr std::chrono::microseconds kPoll{500};

    virtual ~CD3DClock() = 0;
    CD3DClock(const CD3DClock&) = delete;
    CD3DClock& operator=(const CD3DClock&) = delete;

    /// Moves to frame (negative: 0; at or past the count: 0 with loop, else
    /// count - 1 and 207). A changed frame notifies the clients and, with
    /// wait set, waits for them. A clock without frames does nothing (0).
    virtual int Seek(int frame, int wait);
    /// Advances one frame; at the end wraps (loop) or stays at count - 1 with
    /// 207 and notifies nobody.
    virtual int Step();
    /// A new registered client, owned by the caller.
    virtual CD3DClockClient* AddClient();
    virtual double GetFps();
    virtual int GetFrame();

    void SetFps(double fps);
    void SetFrameCount(int count);
    int GetFrameCount();
    int GetLoop() const { return m_loop; }
    /// Nonzero when Step and Seek wait for every client (the frame clock).
    int GetWait() const { return m_wait; }
    void SetLoop(int loop) { m_loop = loop; }

protected:
    CD3DClock(int loop, int wait);

    /// Ticks every client and, with wait set, waits for all of them: 0, or
    /// 108 when the clock starts stopping meanwhile.
    int NotifyClients(int wait);
    /// The clamp of Seek: the frame to go to, and 207 at the end without loop.
    int ClampFrame(int& frame);
    /// Stores frame when it differs; true when it changed.
    bool StoreFrame(int frame);

    int m_loop;
    int m_wait;
    double m_fps = 15.0;
    int m_frame = 0;
    int m_count = 0;
    CCriticalSection m_frameLock;   // guards m_frame (and m_fps, m_count)

private:
    friend class CD3DClockClient;
    void RemoveClient(CD3DClockClient* client);
    void RebuildEvents();
    int WaitForAll(std::vector<std::shared_ptr<CEvent>> events);

    CCriticalSection m_clientLock;  // guards m_clients and m_events
    std::vector<CD3DClockClient*> m_clients;
    std::vector<std::shared_ptr<CEvent>> m_events;  // done events in client order
    std::atomic<int> m_stopping{0};
};

/// Stepped by its owner, one frame per picture, waiting for every client.
class CD3DFrameClock : public CD3DClock {
public:
    CD3DFrameClock() : CD3DClock(0, 1) {}
    ~CD3DFrameClock() override = default;
};

/// Steps itself from a periodic multimedia timer and invalidates a window.
/// The owner sets m_pWnd and m_nEndMessage directly; at the end of a
/// non-looping clip the end message is posted to the window.
class CD3DTimerClock : public CD3DClock {
public:
    explicit CD3DTimerClock(int loop);
    ~CD3DTimerClock() override;

    int Seek(int frame, int wait) override;
    int Step() override;
    /// 817 without a timer resolution or for 0 ms; else the interval and
    /// 1000 / ms frames per second.
    virtual int SetInterval(int ms);
    /// 817 without a timer resolution.
    virtual int SetFrameCount(int count);
    /// 817 without resolution or interval, or when the timer cannot start.
    virtual int Start();
    /// 817 when no timer runs.
    virtual int Stop();
    /// The timer's tick: Step, then invalidate the window.
    virtual int OnTimer();

    CWnd* m_pWnd = nullptr;  // the window to repaint and notify; not owned
    int m_nEndMessage = 0;   // 0: none

protected:
    /// Posts the end message when 207 came and window and message are set.
    void PostEnd(int result);
    /// Kills a running timer and waits for its callback; derived destructors
    /// call it first so no tick reaches a half-destroyed clock.
    void KillTimer();

    int m_resolution_ms = 0;
    int m_interval_ms = 0;
    UINT m_timerId = 0;
    bool m_periodBegun = false;
};
