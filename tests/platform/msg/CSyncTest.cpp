/*
 * Checks events, the wait functions and critical sections using real threads. The event rows go
 * through one helper, which starts the waiters, makes sure they are blocked, releases them and
 * counts who got through. The wait test carries the state of its events from one check to the
 * next, so its order matters. The lock test first proves exclusion with a shared counter, then
 * tries the section from a second thread while it is held and after it is let go.
 */
#include "platform/msg/CSync.h"

#include "tests/platform/msg/MsgTestApp.h"

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

namespace {

class CSyncTest : public MsgTest {};

// Starts count threads that each wait once on the event (up to timeout_ms)
// and returns how many were released.
int ReleasedWaiters(CEvent& event, int count, DWORD timeout_ms, void (*release)(CEvent&))
{
    std::atomic<int> released = 0;
    std::vector<std::thread> threads;
    for (int i = 0; i < count; ++i) {
        threads.emplace_back([&] {
            if (WaitForSingleObject(&event, timeout_ms) == WAIT_OBJECT_0)
                ++released;
        });
    }
    // A pulse reaches only threads already blocked: wait until all are inside the wait.
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms / 2);
    // Giving up at half the time-out (1000 of 2000 ms here) keeps the loop from spinning forever
    // if a thread never blocks.
    while (event.GetWaiterCount() < unsigned(count) && std::chrono::steady_clock::now() < giveUp)
        std::this_thread::yield();
    EXPECT_EQ(event.GetWaiterCount(), unsigned(count)) << "the waiters never blocked";
    release(event);
    // Waiters that were not released run out their time-out first, so the count is final only
    // after the joins. An auto-reset row therefore lasts about the full 2000 ms.
    for (std::thread& t : threads)
        t.join();
    return released;
}

}  // namespace

TEST_F(CSyncTest, SetAndPulseReleaseByResetKind)
{
    struct Row {
        const char* name;
        BOOL manual;
        void (*release)(CEvent&);
        int released;
        bool signalledAfter;
    };
    const Row rows[] = {
        {"manual set releases all and stays set", TRUE, [](CEvent& e) { e.SetEvent(); }, 3, true},
        {"auto set releases one and resets", FALSE, [](CEvent& e) { e.SetEvent(); }, 1, false},
        {"manual pulse releases all and resets", TRUE, [](CEvent& e) { e.PulseEvent(); }, 3, false},
        {"auto pulse releases one and resets", FALSE, [](CEvent& e) { e.PulseEvent(); }, 1, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        CEvent event(FALSE, row.manual);
        EXPECT_EQ(ReleasedWaiters(event, 3, 2000, row.release), row.released);
        // A zero time-out only looks at the state left after the release. On an auto-reset event a
        // successful look would also use up the signal.
        EXPECT_EQ(WaitForSingleObject(&event, 0) == WAIT_OBJECT_0, row.signalledAfter);
    }
    CEvent idle(FALSE, TRUE);
    idle.PulseEvent();
    EXPECT_EQ(WaitForSingleObject(&idle, 0), WAIT_TIMEOUT) << "a pulse with nobody waiting is lost";
}

TEST_F(CSyncTest, WaitAnyAllAndTimeouts)
{
    // a is manual-reset and unset, b auto-reset and unset, c auto-reset and already set.
    CEvent a(FALSE, TRUE), b(FALSE, FALSE), c(TRUE, FALSE);
    CSyncObject* const ab[] = {&a, &b};
    CSyncObject* const bc[] = {&b, &c};

    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(WaitForMultipleObjects(2, ab, FALSE, 50), WAIT_TIMEOUT);
    // The bound is 5 ms under the time-out: a slightly early wake-up passes, an immediate return
    // does not.
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(45));

    // The result carries the array index of the signalled object: b at 0 is unset, c at 1 is set.
    EXPECT_EQ(WaitForMultipleObjects(2, bc, FALSE, 0), WAIT_OBJECT_0 + 1);
    EXPECT_EQ(WaitForSingleObject(&c, 0), WAIT_TIMEOUT) << "the auto-reset event was consumed";

    b.SetEvent();
    EXPECT_EQ(WaitForMultipleObjects(2, ab, TRUE, 20), WAIT_TIMEOUT) << "wait-all needs both";
    EXPECT_EQ(WaitForSingleObject(&b, 0), WAIT_OBJECT_0) << "a failed wait-all consumes nothing";
    // The check above used up b, so it is set again; the wait-all then hangs on a alone, which the
    // other thread sets after 20 ms.
    b.SetEvent();
    std::thread setter([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        a.SetEvent();
    });
    EXPECT_EQ(WaitForMultipleObjects(2, ab, TRUE, 5000), WAIT_OBJECT_0);
    setter.join();
    EXPECT_EQ(WaitForSingleObject(&b, 0), WAIT_TIMEOUT);
    EXPECT_EQ(WaitForSingleObject(&a, 0), WAIT_OBJECT_0) << "manual reset stays set";
    a.ResetEvent();
    EXPECT_FALSE(a.Lock(10));

    CCriticalSection section;
    CSyncObject* const bad[] = {&a, nullptr};
    CSyncObject* const notWaitable[] = {&section};
    EXPECT_EQ(WaitForMultipleObjects(0, ab, FALSE, 0), WAIT_FAILED);
    EXPECT_EQ(WaitForMultipleObjects(2, bad, FALSE, 0), WAIT_FAILED);
    EXPECT_EQ(WaitForMultipleObjects(1, notWaitable, FALSE, 0), WAIT_FAILED);
    // The array has just two entries, so the count must be refused before the entries are read.
    EXPECT_EQ(WaitForMultipleObjects(MAXIMUM_WAIT_OBJECTS + 1, ab, FALSE, 0), WAIT_FAILED);
}

TEST_F(CSyncTest, CriticalSectionIsRecursiveAndExclusive)
{
    CCriticalSection section;
    // A plain int on purpose of the check: two threads adding 10000 each reach 20000 only if the
    // section keeps them apart.
    int counter = 0;
    auto work = [&] {
        for (int i = 0; i < 10000; ++i) {
            CSingleLock outer(&section, TRUE);
            CSingleLock inner(&section, TRUE);  // the same thread may take it again
            ++counter;
        }
    };
    std::thread t1(work), t2(work);
    t1.join();
    t2.join();
    EXPECT_EQ(counter, 20000);

    CSingleLock lock(&section);
    EXPECT_FALSE(lock.IsLocked());
    EXPECT_TRUE(lock.Lock());
    EXPECT_TRUE(lock.Unlock());
    EXPECT_FALSE(lock.IsLocked());

    // With a time-out: the holder's own thread takes it again at once;
    // another thread gives up (0 tries once) while it is held, and takes it
    // once it is let go.
    EXPECT_TRUE(lock.Lock());
    // This second hold needs its own unlock; the first one, taken through lock, still keeps the
    // other threads out below.
    EXPECT_TRUE(section.Lock(0));
    EXPECT_TRUE(section.Unlock());
    for (const DWORD timeout_ms : {DWORD(0), DWORD(20)}) {
        // Starts as the opposite of the expected result, so a thread that never stored its answer
        // would fail the check. The join makes the plain variable readable here.
        BOOL taken = TRUE;
        std::thread other([&] {
            taken = section.Lock(timeout_ms);
            if (taken)
                section.Unlock();
        });
        other.join();
        EXPECT_FALSE(taken) << timeout_ms;
    }
    EXPECT_TRUE(lock.Unlock());
    BOOL taken = FALSE;
    std::thread other([&] {
        taken = section.Lock(0);
        if (taken)
            section.Unlock();
    });
    other.join();
    EXPECT_TRUE(taken);
}
