/*
 * Blocks threads on events through one shared lock and condition variable, both reached through
 * Sync(). A wait takes a ticket on each object, then loops: try to acquire, serve messages sent to
 * this thread if asked to, check the deadline, sleep. SetEvent and PulseEvent change the event
 * under the lock and then wake the sleepers, which test their own objects again. Methods ending in
 * Locked expect that lock to be held. Critical sections stand apart: they use a mutex of their
 * own, and the wait calls reject them.
 */
#include "platform/msg/CSync.h"

#include "platform/msg/MsgPrivate.h"

#include <chrono>

namespace msgcore {

// The wait loop, a friend of CSyncObject.
struct WaitAccess {
    static DWORD Wait(DWORD count, CSyncObject* const* objects, bool waitAll, DWORD timeout_ms, bool serveSends)
    {
        if (count == 0 || count > MAXIMUM_WAIT_OBJECTS || !objects)
            return WAIT_FAILED;
        for (DWORD i = 0; i < count; ++i) {
            if (!objects[i] || !objects[i]->IsWaitable())
                return WAIT_FAILED;
        }
        using Clock = std::chrono::steady_clock;
        // Computed for INFINITE too, but the loop doesn't consult it then.
        const auto deadline = Clock::now() + std::chrono::milliseconds(timeout_ms);
        const std::shared_ptr<ThreadQueue> mine = serveSends ? CurrentQueue(false) : nullptr;

        std::unique_lock lock(Sync().lock);
        std::uint64_t tickets[MAXIMUM_WAIT_OBJECTS];
        // Registering under the lock means a pulse from another thread either counts this waiter
        // or came before it.
        for (DWORD i = 0; i < count; ++i)
            tickets[i] = objects[i]->BeginWaitLocked();
        DWORD result = WAIT_TIMEOUT;
        while (true) {
            // Tried before the deadline check, so a time-out of 0 still takes an event that is
            // already set.
            if (TryAcquire(count, objects, tickets, waitAll, &result))
                break;
            if (mine && !mine->sent.empty()) {
                // Handlers run unlocked because they may set events or wait themselves, which
                // takes this same lock. The loop then tests the objects again, as a handler may
                // have signalled one.
                lock.unlock();
                ServeSends(*mine);
                lock.lock();
                continue;
            }
            if (timeout_ms != INFINITE && Clock::now() >= deadline) {
                result = WAIT_TIMEOUT;
                break;
            }
            if (timeout_ms == INFINITE)
                Sync().changed.wait(lock);
            else
                Sync().changed.wait_until(lock, deadline);
        }
        for (DWORD i = 0; i < count; ++i)
            objects[i]->EndWaitLocked();
        return result;
    }

private:
    static bool TryAcquire(DWORD count, CSyncObject* const* objects, const std::uint64_t* tickets, bool waitAll,
                           DWORD* result)
    {
        if (waitAll) {
            // Nothing is consumed until all objects are ready: with A set and B not, this returns
            // false and leaves an auto-reset A set.
            for (DWORD i = 0; i < count; ++i) {
                if (!objects[i]->ReadyLocked(tickets[i], false))
                    return false;
            }
            for (DWORD i = 0; i < count; ++i)
                objects[i]->AcquireLocked(tickets[i]);
            *result = WAIT_OBJECT_0;
            return true;
        }
        // The lowest ready index wins. If objects 1 and 2 are both set, the result is
        // WAIT_OBJECT_0 + 1 and object 2 keeps its signal.
        for (DWORD i = 0; i < count; ++i) {
            if (objects[i]->ReadyLocked(tickets[i], true)) {
                objects[i]->AcquireLocked(tickets[i]);
                *result = WAIT_OBJECT_0 + i;
                return true;
            }
        }
        return false;
    }
};

}  // namespace msgcore

using msgcore::Sync;

CEvent::CEvent(BOOL initiallySet, BOOL manualReset, LPCTSTR, void*)
    : m_signalled(initiallySet != FALSE), m_manualReset(manualReset != FALSE)
{
}

BOOL CEvent::SetEvent()
{
    {
        std::lock_guard guard(Sync().lock);
        m_signalled = true;
    }
    // Waiters of all objects share the condition variable, so waking a single thread could pick
    // one that waits for something else.
    Sync().changed.notify_all();
    return TRUE;
}

BOOL CEvent::ResetEvent()
{
    std::lock_guard guard(Sync().lock);
    m_signalled = false;
    return TRUE;
}

BOOL CEvent::PulseEvent()
{
    {
        std::lock_guard guard(Sync().lock);
        m_signalled = false;
        if (m_waiters == 0)
            return TRUE;
        // With tickets 0, 1 and 2 handed out, the limit becomes 3: those waiters qualify, while a
        // thread arriving later gets ticket 3 and sleeps on.
        m_pulseBelow = m_tickets;
        m_pulseLeft = m_manualReset ? m_waiters : 1;
    }
    Sync().changed.notify_all();
    return TRUE;
}

unsigned CEvent::GetWaiterCount() const
{
    std::lock_guard guard(Sync().lock);
    return m_waiters;
}

BOOL CEvent::Lock(DWORD timeout_ms)
{
    return WaitForSingleObject(this, timeout_ms) == WAIT_OBJECT_0;
}

std::uint64_t CEvent::BeginWaitLocked()
{
    ++m_waiters;
    return m_tickets++;
}

void CEvent::EndWaitLocked()
{
    --m_waiters;
}

bool CEvent::ReadyLocked(std::uint64_t ticket, bool allowPulse) const
{
    return m_signalled || (allowPulse && m_pulseLeft > 0 && ticket < m_pulseBelow);
}

void CEvent::AcquireLocked(std::uint64_t ticket)
{
    // A set state is used up before a pulse, so a waiter takes one release, not both.
    if (m_signalled) {
        if (!m_manualReset)
            m_signalled = false;
        return;
    }
    if (m_pulseLeft > 0 && ticket < m_pulseBelow)
        --m_pulseLeft;
}

BOOL CCriticalSection::Lock(DWORD timeout_ms)
{
    if (timeout_ms == INFINITE) {
        m_mutex.lock();
        return TRUE;
    }
    if (timeout_ms == 0)
        return m_mutex.try_lock() ? TRUE : FALSE;
    return m_mutex.try_lock_for(std::chrono::milliseconds(timeout_ms)) ? TRUE : FALSE;
}

BOOL CCriticalSection::Unlock()
{
    m_mutex.unlock();
    return TRUE;
}

CSingleLock::CSingleLock(CSyncObject* object, BOOL initialLock) : m_object(object)
{
    if (initialLock)
        Lock();
}

CSingleLock::~CSingleLock()
{
    Unlock();
}

BOOL CSingleLock::Lock(DWORD timeout_ms)
{
    // A second Lock on a held object returns TRUE without locking again, so one Unlock is enough.
    // A null object gives FALSE.
    if (!m_object || m_locked)
        return m_locked;
    m_locked = m_object->Lock(timeout_ms);
    return m_locked;
}

BOOL CSingleLock::Unlock()
{
    if (m_object && m_locked)
        m_locked = !m_object->Unlock();
    return !m_locked;
}

DWORD WaitForSingleObject(CSyncObject* object, DWORD timeout_ms)
{
    return msgcore::WaitAccess::Wait(1, &object, false, timeout_ms, false);
}

DWORD WaitForMultipleObjects(DWORD count, CSyncObject* const* objects, BOOL waitAll, DWORD timeout_ms)
{
    return msgcore::WaitAccess::Wait(count, objects, waitAll != FALSE, timeout_ms, false);
}

DWORD WaitAndServeSends(CSyncObject* object, DWORD timeout_ms)
{
    return msgcore::WaitAccess::Wait(1, &object, false, timeout_ms, true);
}

DWORD WaitAndServeSends(DWORD count, CSyncObject* const* objects, BOOL waitAll, DWORD timeout_ms)
{
    return msgcore::WaitAccess::Wait(count, objects, waitAll != FALSE, timeout_ms, true);
}
