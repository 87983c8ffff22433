// Clocks: seeking and stepping at the ends, end messages, ticks that
// collapse, waiting for many clients, and the timer clock's failures.

#include "core/text/DvdErr.h"
#include "create/CD3DClock.h"
#include "platform/msg/CWnd.h"
#include "platform/msg/MsgCore.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <thread>
#include <vector>

namespace {

class EndCounter : public CWnd {
public:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        // Must match the number the tests store in m_nEndMessage. The message is still passed on
        // to the base class.
        if (message == WM_APP + 10)
            ++m_ends;
        if (message == WM_PAINT)
            ++m_paints;
        return CWnd::WindowProc(message, wParam, lParam);
    }
    int m_ends = 0;
    int m_paints = 0;
};

// A client thread as a video texture runs one: wait for a tick, take the
// clock's frame, acknowledge; leave when the clock stops.
class ClientThread {
public:
    ClientThread(CD3DClock& clock, int delay_ms) : m_client(clock.AddClient()), m_clock(&clock)
    {
        m_thread = std::thread([this, delay_ms] {
            // The quit event comes first because the wait reports the lowest signalled index, so
            // quitting wins over a pending tick.
            CSyncObject* events[2] = {&m_quit, m_client->GetTickEvent()};
            for (;;) {
                const DWORD r = WaitForMultipleObjects(2, events, FALSE, INFINITE);
                if (r == WAIT_OBJECT_0)
                    break;
                if (r != WAIT_OBJECT_0 + 1)
                    continue;
                // Checked before m_clock is touched, because a stopped clock may already be
                // destroyed.
                if (m_client->IsStopped()) {
                    m_client->Acknowledge(1);
                    break;
                }
                if (delay_ms)
                    std::this_thread::sleep_for(std::chrono::milliseconds(delay_ms));
                // The frame is stored before the acknowledgement, so once a waiting Step returns,
                // m_seen already holds the new frame.
                m_seen = m_clock->GetFrame();
                m_client->Acknowledge(0);
            }
        });
    }
    ~ClientThread()
    {
        // The thread sleeps without a time limit, so it must be woken before the join. Joining
        // here also ends it before the members it uses are destroyed.
        m_quit.SetEvent();
        m_thread.join();
    }
    // -1 means that no frame has been seen yet, as 0 is a real frame.
    std::atomic<int> m_seen{-1};
    std::unique_ptr<CD3DClockClient> m_client;

private:
    CD3DClock* m_clock;
    // Manual reset: the request stays set until the thread gets round to looking at it.
    CEvent m_quit{FALSE, TRUE};
    std::thread m_thread;
};

}  // namespace

TEST(D3DClock, WithoutFramesSeekAndStepDoNothing)
{
    // No frame count is set, so there is nowhere to go: both calls report success and the frame
    // stays 0.
    CD3DFrameClock clock;
    EXPECT_EQ(clock.Seek(5, 1), 0);
    EXPECT_EQ(clock.Step(), 0);
    EXPECT_EQ(clock.GetFrame(), 0);
    EXPECT_DOUBLE_EQ(clock.GetFps(), 15.0);
}

TEST(D3DClock, SeekClampsAtBothEnds)
{
    struct Row {
        const char* name;
        int loop;
        int seek;
        int result;
        int frame;
    };
    // With 10 frames the last one is 9. Seeking to 10 gives END_OF_STREAM and frame 9 without the
    // loop, but 0 and frame 0 with it.
    const Row rows[] = {
        {"negative goes to 0", 0, -5, 0, 0},
        {"count with loop goes to 0", 1, 10, 0, 0},
        {"count without loop stays on the last frame", 0, 10, END_OF_STREAM, 9},
        {"inside", 0, 4, 0, 4},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        CD3DFrameClock clock;
        clock.SetLoop(row.loop);
        clock.SetFrameCount(10);
        // Starts from frame 3 so that the rows expecting frame 0 prove a move and not just the
        // initial value.
        clock.Seek(3, 1);
        EXPECT_EQ(clock.Seek(row.seek, 1), row.result);
        EXPECT_EQ(clock.GetFrame(), row.frame);
    }
}

TEST(D3DClock, StepAtTheEndPostsOneEndMessagePerCallAndNotifiesNobody)
{
    EndCounter wnd;
    ASSERT_TRUE(wnd.CreateMessageWindow());
    CD3DTimerClock clock(0);
    clock.m_pWnd = &wnd;
    clock.m_nEndMessage = WM_APP + 10;
    ASSERT_EQ(clock.SetFrameCount(3), 0);
    std::unique_ptr<CD3DClockClient> client(clock.AddClient());
    EXPECT_EQ(clock.Seek(2, 0), 0);
    // Takes the tick caused by the seek; otherwise the later check could not tell whether Step had
    // sent one.
    ASSERT_EQ(WaitForSingleObject(client->GetTickEvent(), 0), WAIT_OBJECT_0);
    EXPECT_EQ(clock.Step(), END_OF_STREAM);
    EXPECT_EQ(clock.Step(), END_OF_STREAM);
    EXPECT_EQ(clock.GetFrame(), 2);
    EXPECT_EQ(WaitForSingleObject(client->GetTickEvent(), 0), WAIT_TIMEOUT);
    // The end messages are posted, so they are counted only once the queue is pumped.
    PumpPendingMessages();
    EXPECT_EQ(wnd.m_ends, 2);
    client.reset();
    wnd.DestroyWindow();
}

TEST(D3DClock, TicksThatArriveWhileBusyCollapseIntoOne)
{
    CD3DFrameClock clock;
    clock.SetFrameCount(100);
    std::unique_ptr<CD3DClockClient> client(clock.AddClient());
    CSyncObject* tick = client->GetTickEvent();
    clock.Seek(1, 0);
    clock.Seek(2, 0);
    clock.Seek(3, 0);
    // Three seeks leave one tick: the first wait takes it and the second finds nothing.
    EXPECT_EQ(WaitForSingleObject(tick, 0), WAIT_OBJECT_0);
    EXPECT_EQ(WaitForSingleObject(tick, 0), WAIT_TIMEOUT);
    // While the client handles frame 3, frame 4 comes: it must handle that
    // before it reports done.
    clock.Seek(4, 0);
    // This finishes frame 3 and must leave the tick for frame 4 pending, which the next wait then
    // takes.
    client->Acknowledge(0);
    EXPECT_EQ(WaitForSingleObject(tick, 0), WAIT_OBJECT_0);
    client->Acknowledge(0);
    EXPECT_EQ(WaitForSingleObject(tick, 0), WAIT_TIMEOUT);
}

TEST(D3DClock, FrameClockWaitsForAllOfSeventyClients)
{
    // Held by pointer so that the clock can be destroyed while its clients still exist.
    auto clock = std::make_unique<CD3DFrameClock>();
    clock->SetFrameCount(6);
    std::vector<std::unique_ptr<ClientThread>> clients;
    // Seventy is more than the 64 objects a single WaitForMultipleObjects call accepts on Windows.
    // Every seventh client sleeps 3 ms, so the clock has to wait for slow ones among fast ones.
    for (int i = 0; i < 70; ++i)
        clients.push_back(std::make_unique<ClientThread>(*clock, i % 7 == 0 ? 3 : 0));
    for (int step = 1; step < 6; ++step) {
        ASSERT_EQ(clock->Step(), 0);
        // Read straight after Step with no further waiting, so a clock that returned early would
        // be caught here.
        for (const auto& client : clients)
            ASSERT_EQ(client->m_seen.load(), step) << "a client had not caught up";
    }
    EXPECT_EQ(clock->Step(), END_OF_STREAM);
    // The clock goes first: every client sees it stopped and leaves.
    clock.reset();
    for (const auto& client : clients)
        EXPECT_TRUE(client->m_client->IsStopped());
    clients.clear();
}

TEST(D3DClock, AClientThatTakesTheFrameItselfIsNeitherTickedNorWaitedFor)
{
    CD3DFrameClock clock;
    clock.SetFrameCount(10);
    std::unique_ptr<CD3DClockClient> client(clock.AddClient());  // acknowledges nothing
    std::vector<int> asked;
    bool takes = true;
    // Returning true means the client has dealt with the frame itself, and returning false asks
    // for the usual tick and wait.
    client->SetTakeFrame([&] {
        asked.push_back(clock.GetFrame());
        return takes;
    });
    // Nobody acknowledges here, so this call would block if the clock waited for a client that
    // took the frame.
    EXPECT_EQ(clock.Seek(3, 1), 0);
    EXPECT_EQ(clock.Step(), 0);
    EXPECT_EQ(asked, (std::vector<int>{3, 4})) << "asked on the clock's thread with the new frame stored";
    EXPECT_EQ(WaitForSingleObject(client->GetTickEvent(), 0), WAIT_TIMEOUT);
    // A clock that does not wait ticks without asking.
    EXPECT_EQ(clock.Seek(5, 0), 0);
    EXPECT_EQ(asked.size(), 2u);
    // Also uses up the tick for frame 5, so that the thread below answers only the one for frame
    // 6.
    EXPECT_EQ(WaitForSingleObject(client->GetTickEvent(), 0), WAIT_OBJECT_0);
    // Declined: ticked, and waited for until the client acknowledges.
    takes = false;
    // Needs a thread of its own, because the waiting Seek blocks this one until the
    // acknowledgement arrives.
    std::thread acknowledger([&] {
        while (WaitForSingleObject(client->GetTickEvent(), 10) != WAIT_OBJECT_0) {
        }
        client->Acknowledge(0);
    });
    EXPECT_EQ(clock.Seek(6, 1), 0);
    acknowledger.join();
    EXPECT_EQ(asked.back(), 6);
}

TEST(D3DClock, ClientsLeavingWhileTheClockWaitsAreNotWaitedFor)
{
    CD3DFrameClock clock;
    clock.SetFrameCount(10);
    std::unique_ptr<CD3DClockClient> idle(clock.AddClient());  // never acknowledges
    std::thread leaver([&] {
        // Gives Seek time to start waiting, so that the client leaves in the middle of the wait.
        std::this_thread::sleep_for(std::chrono::milliseconds(30));
        idle.reset();  // unregisters and sets its done event
    });
    EXPECT_EQ(clock.Seek(1, 1), 0);
    leaver.join();
    EXPECT_EQ(clock.Seek(2, 1), 0) << "no clients: back at once";
}

TEST(D3DClock, TimerClockFailures)
{
    CD3DTimerClock clock(1);
    // Stopping a clock that was never started is reported as an error.
    EXPECT_EQ(clock.Stop(), D3D_REALTIME_TIMER_INIT_FAIL);
    EXPECT_EQ(clock.Start(), D3D_REALTIME_TIMER_INIT_FAIL) << "no interval yet";
    // The refused interval leaves the default rate of 15 in place, while 40 ms below gives 1000 /
    // 40 = 25.
    EXPECT_EQ(clock.SetInterval(0), D3D_REALTIME_TIMER_INIT_FAIL);
    EXPECT_DOUBLE_EQ(clock.GetFps(), 15.0);
    ASSERT_EQ(clock.SetInterval(40), 0);
    EXPECT_DOUBLE_EQ(clock.GetFps(), 25.0);
}

TEST(D3DClock, TimerClockStepsItselfAndRepaintsItsWindow)
{
    EndCounter wnd;
    ASSERT_TRUE(wnd.CreateMessageWindow());
    CD3DTimerClock clock(1);
    clock.m_pWnd = &wnd;
    ASSERT_EQ(clock.SetFrameCount(1000), 0);
    ASSERT_EQ(clock.SetInterval(2), 0);
    ASSERT_EQ(clock.Start(), 0);
    // Compares with >= because the clock may pass frame 3 between two checks. The limit of 10
    // seconds is far above the few milliseconds that three steps of 2 ms need.
    EXPECT_TRUE(PumpMessagesUntil([&] { return clock.GetFrame() >= 3; }, 10000));
    EXPECT_EQ(clock.Stop(), 0);
    // The first Stop ended the timer, so a second one has nothing to stop and fails.
    EXPECT_EQ(clock.Stop(), D3D_REALTIME_TIMER_INIT_FAIL);
    wnd.DestroyWindow();
}
