#pragma once
// Events, critical sections and the wait calls.
//
// How later code uses them: the asset cache, the renderer's scene lists and
// the rulers' marker lists guard their data with a CCriticalSection taken
// through CSingleLock; worker threads signal a CEvent when they end, and the
// user-interface thread waits for them with WaitAndServeSends, so a worker
// blocked in a SendMessage to that same thread is served instead of
// deadlocking the wait. WaitForSingleObject and WaitForMultipleObjects wait
// without serving anything, as on worker threads.

#include "platform/msg/MsgTypes.h"

#include <cstdint>
#include <mutex>

namespace msgcore {
struct WaitAccess;
}

// The base of everything a thread can lock or wait for. Only waitable objects
// (CEvent) can be passed to the wait calls; anything else gives WAIT_FAILED.
class CSyncObject {
public:
    virtual ~CSyncObject() = default;
    CSyncObject(const CSyncObject&) = delete;
    CSyncObject& operator=(const CSyncObject&) = delete;

    virtual BOOL Lock(DWORD timeout_ms = INFINITE) = 0;
    virtual BOOL Unlock() = 0;

protected:
    CSyncObject() = default;

private:
    friend struct msgcore::WaitAccess;
    // Called with the wait lock held. A waiter takes a ticket when it starts,
    // so a pulse releases only the threads that were already waiting.
    virtual bool IsWaitable() const { return false; }
    virtual std::uint64_t BeginWaitLocked() { return 0; }
    virtual void EndWaitLocked() {}
    virtual bool ReadyLocked(std::uint64_t ticket, bool allowPulse) const
    {
        (void)ticket;
        (void)allowPulse;
        return false;
    }
    virtual void AcquireLocked(std::uint64_t ticket) { (void)ticket; }
};

// A manual- or auto-reset event. Set releases every waiter of a manual-reset
// event and exactly one of an auto-reset event (which then resets itself).
// Pulse releases the threads waiting at that moment (all of them, or one for
// an auto-reset event) and leaves the event reset; it counts only for waits
// on any one object, as a wait-all never sees a pulse.
class CEvent : public CSyncObject {
public:
    explicit CEvent(BOOL initiallySet = FALSE, BOOL manualReset = FALSE, LPCTSTR name = nullptr,
                    void* security = nullptr);
    BOOL SetEvent();
    BOOL ResetEvent();
    BOOL PulseEvent();
    BOOL Lock(DWORD timeout_ms = INFINITE) override;  // a plain wait
    BOOL Unlock() override { return TRUE; }
    /// Threads inside a wait on this event now: lets a caller know its waiters
    /// are blocked before it pulses (a pulse reaches only those).
    unsigned GetWaiterCount() const;

private:
    bool IsWaitable() const override { return true; }
    std::uint64_t BeginWaitLocked() override;
    void EndWaitLocked() override;
    bool ReadyLocked(std::uint64_t ticket, bool allowPulse) const override;
    void AcquireLocked(std::uint64_t ticket) override;

    // All guarded by the wait lock (msgcore::Sync().lock).
    bool m_signalled;
    const bool m_manualReset;
    unsigned m_waiters = 0;          // threads inside a wait on this event
    std::uint64_t m_tickets = 0;     // numbers handed to waiters as they start
    std::uint64_t m_pulseBelow = 0;  // waiters with a ticket below this were pulsed
    unsigned m_pulseLeft = 0;        // how many of them may still wake
};

// A recursive lock over std::recursive_mutex; the time-out of Lock is not
// supported (a critical section always waits), as with the system's own.
class CCriticalSection : public CSyncObject {
public:
    CCriticalSection() = default;
    /// Recursive; with a time-out (0 tries once) FALSE when another thread
    /// still holds it then.
    BOOL Lock(DWORD timeout_ms = INFINITE) override;
    BOOL Unlock() override;

private:
    std::recursive_timed_mutex m_mutex;
};

// Holds a lock for a scope; the destructor unlocks what it still holds.
class CSingleLock {
public:
    explicit CSingleLock(CSyncObject* object, BOOL initialLock = FALSE);
    ~CSingleLock();
    CSingleLock(const CSingleLock&) = delete;
    CSingleLock& operator=(const CSingleLock&) = delete;

    BOOL Lock(DWORD timeout_ms = INFINITE);
    BOOL Unlock();
    BOOL IsLocked() const { return m_locked; }

private:
    CSyncObject* m_object;
    BOOL m_locked = FALSE;
};

// WAIT_OBJECT_0 + index of the object that released the wait (the first one
// for wait-all), WAIT_TIMEOUT, or WAIT_FAILED for bad arguments (no objects,
// more than MAXIMUM_WAIT_OBJECTS, a null or non-waitable object).
DWORD WaitForSingleObject(CSyncObject* object, DWORD timeout_ms);
DWORD WaitForMultipleObjects(DWORD count, CSyncObject* const* objects, BOOL waitAll, DWORD timeout_ms);

// The same waits, but while waiting the calling thread runs the messages that
// other threads send to its windows (only those: posted messages, timers and
// Qt events wait until the thread pumps again).
DWORD WaitAndServeSends(CSyncObject* object, DWORD timeout_ms);
DWORD WaitAndServeSends(DWORD count, CSyncObject* const* objects, BOOL waitAll, DWORD timeout_ms);
