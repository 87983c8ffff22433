#include "platform/msg/CSync.h"
#include "platform/msg/CWnd.h"

#include "tests/platform/msg/MsgTestApp.h"

#include <QEventLoop>
#include <QTimer>

#include <atomic>
#include <chrono>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <vector>

namespace {

constexpr UINT WM_TASK_PROGRESS = WM_USER + 300;
constexpr UINT WM_TASK_TEXT = WM_USER + 301;
constexpr UINT WM_TASK_DONE = WM_USER + 305;

// Records what reaches it, as the job list records a task's reports.
class CRecorderWnd : public CWnd {
public:
    struct Seen {
        UINT message;
        WPARAM wParam;
        std::u16string text;
        DWORD thread;
    };
    std::vector<Seen> m_seen;

protected:
    LRESULT OnTaskProgress(WPARAM wParam, LPARAM)
    {
        m_seen.push_back({WM_TASK_PROGRESS, wParam, u"", ::GetCurrentThreadId()});
        return LRESULT(wParam) * 2;
    }
    LRESULT OnTaskText(WPARAM wParam, LPARAM lParam)
    {
        // The text pointer is valid only while the handler runs.
        m_seen.push_back({WM_TASK_TEXT, wParam, reinterpret_cast<LPCTSTR>(lParam), ::GetCurrentThreadId()});
        return 1;
    }
    LRESULT OnTaskDone(WPARAM wParam, LPARAM)
    {
        m_seen.push_back({WM_TASK_DONE, wParam, u"", ::GetCurrentThreadId()});
        return 0;
    }
    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(CRecorderWnd, CWnd)
    ON_MESSAGE(WM_TASK_PROGRESS, OnTaskProgress)
    ON_MESSAGE(WM_TASK_TEXT, OnTaskText)
    ON_MESSAGE(WM_TASK_DONE, OnTaskDone)
END_MESSAGE_MAP()

class MsgCoreTest : public MsgTest {};

// How many times the calling thread has gone to sleep waiting (the kernel's
// count): a loop woken by a clock adds one for each tick.
long VoluntarySwitches()
{
    std::ifstream status("/proc/thread-self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("voluntary_ctxt_switches:", 0) == 0)
            return std::stol(line.substr(24));
    }
    return -1;
}

}  // namespace

// A worker reports with SendMessage while the user-interface thread waits for
// it. A plain wait does not serve the worker (it stays blocked), the serving
// wait and a nested pump do, each send returns only after its handler ran on
// the window's thread, and the answers come back to the worker.
TEST_F(MsgCoreTest, SendFromWorkerIsServedWhileTheUiThreadWaits)
{
    CRecorderWnd wnd;
    ASSERT_TRUE(wnd.CreateMessageWindow(u"job list"));
    const HWND hwnd = wnd.m_hWnd;
    CEvent go(FALSE, TRUE);
    CEvent finished(FALSE, TRUE);
    std::atomic<int> progressAnswer = 0;
    std::atomic<bool> returnedBeforeHandled = false;
    std::thread worker([&] {
        go.Lock();
        progressAnswer = int(::SendMessage(hwnd, WM_TASK_PROGRESS, 21, 0));
        const std::u16string line = u"Track 1";
        ::SendMessage(hwnd, WM_TASK_TEXT, 1, reinterpret_cast<LPARAM>(line.c_str()));
        if (wnd.m_seen.size() != 2)
            returnedBeforeHandled = true;
        ::SendMessage(hwnd, WM_TASK_DONE, 1, 0);
        finished.SetEvent();
    });
    go.SetEvent();

    EXPECT_EQ(WaitForSingleObject(&finished, 100), WAIT_TIMEOUT) << "a plain wait serves nothing";
    EXPECT_TRUE(wnd.m_seen.empty());

    // The first report is served inside a nested pump, the rest inside the serving wait.
    ASSERT_TRUE(PumpMessagesUntil([&] { return !wnd.m_seen.empty(); }, 5000));
    EXPECT_EQ(WaitAndServeSends(&finished, 5000), WAIT_OBJECT_0);
    worker.join();

    ASSERT_EQ(wnd.m_seen.size(), 3u);
    EXPECT_EQ(progressAnswer, 42);
    EXPECT_FALSE(returnedBeforeHandled);
    EXPECT_EQ(wnd.m_seen[1].text, u"Track 1");
    EXPECT_EQ(wnd.m_seen[2].message, WM_TASK_DONE);
    for (const auto& seen : wnd.m_seen)
        EXPECT_EQ(seen.thread, ::GetCurrentThreadId()) << "handlers run on the window's thread";
}

// A modal loop (a dialog's or a message box's) is a plain Qt loop: sends and
// posts from a worker are served inside it.
TEST_F(MsgCoreTest, ModalQtLoopServesSendsAndPosts)
{
    CRecorderWnd wnd;
    ASSERT_TRUE(wnd.CreateMessageWindow());
    QEventLoop modal;
    std::thread worker([&] {
        ::PostMessage(wnd.m_hWnd, WM_TASK_PROGRESS, 1, 0);
        ::SendMessage(wnd.m_hWnd, WM_TASK_PROGRESS, 2, 0);
        QMetaObject::invokeMethod(&modal, "quit", Qt::QueuedConnection);
    });
    QTimer::singleShot(5000, &modal, [&] { modal.exit(1); });
    EXPECT_EQ(modal.exec(), 0) << "the worker's send came through and it ended the loop";
    worker.join();
    ASSERT_EQ(wnd.m_seen.size(), 2u);
    EXPECT_EQ(wnd.m_seen[0].wParam + wnd.m_seen[1].wParam, 3u);
}

// Two threads that send to each other's windows while each is blocked in a
// send both get through.
TEST_F(MsgCoreTest, CrossedSendsDoNotDeadlock)
{
    CRecorderWnd uiWnd;
    ASSERT_TRUE(uiWnd.CreateMessageWindow());
    std::atomic<HWND> workerHwnd = nullptr;
    CEvent ready(FALSE, TRUE);
    CEvent finished(FALSE, TRUE);
    std::atomic<LRESULT> workerGot = 0;
    const DWORD ui = ::GetCurrentThreadId();
    std::thread worker([&] {
        CRecorderWnd workerWnd;
        workerWnd.CreateMessageWindow();
        workerHwnd = workerWnd.m_hWnd;
        ready.SetEvent();
        workerGot = ::SendMessage(uiWnd.m_hWnd, WM_TASK_PROGRESS, 5, 0);
        ::WakeMessageLoop(ui);  // the answer is no message to the loop below
        WaitAndServeSends(&finished, 5000);
    });
    ASSERT_EQ(WaitForSingleObject(&ready, 5000), WAIT_OBJECT_0);
    // The worker is (or soon will be) blocked sending to this thread; this
    // send to the worker's window must still be served.
    EXPECT_EQ(::SendMessage(workerHwnd, WM_TASK_PROGRESS, 7, 0), 14);
    ASSERT_TRUE(PumpMessagesUntil([&] { return workerGot != 0; }, 5000));
    EXPECT_EQ(workerGot, 10);
    finished.SetEvent();
    worker.join();
    EXPECT_FALSE(::IsWindow(workerHwnd)) << "a thread's windows end with it";
    EXPECT_EQ(::SendMessage(workerHwnd, WM_TASK_PROGRESS, 1, 0), 0);
}

// A sender waiting on a window that is destroyed, or whose thread ends, gets 0
// instead of waiting forever.
TEST_F(MsgCoreTest, SendToAWindowThatGoesAwayReturnsZero)
{
    auto* wnd = new CRecorderWnd;
    ASSERT_TRUE(wnd->CreateMessageWindow());
    const HWND hwnd = wnd->m_hWnd;
    std::atomic<bool> returned = false;
    std::atomic<LRESULT> answer = -1;
    std::thread worker([&] {
        answer = ::SendMessage(hwnd, WM_TASK_PROGRESS, 3, 0);
        returned = true;
    });
    // Give the worker time to park its send; this thread never serves it.
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    delete wnd;  // destroys the window on its own thread
    worker.join();
    EXPECT_TRUE(returned);
    EXPECT_EQ(answer, 0);
    EXPECT_FALSE(::IsWindow(hwnd));
    EXPECT_FALSE(::PostMessage(hwnd, WM_TASK_PROGRESS, 0, 0));
}

// Posted messages arrive in the order they were posted, from this thread and
// from a worker, through the Qt event loop; none arrive during a serving wait.
TEST_F(MsgCoreTest, PostedMessagesArriveInOrder)
{
    CRecorderWnd wnd;
    ASSERT_TRUE(wnd.CreateMessageWindow());
    for (WPARAM i = 0; i < 50; ++i)
        ASSERT_TRUE(wnd.PostMessage(WM_TASK_PROGRESS, i));
    std::thread worker([&] {
        for (WPARAM i = 100; i < 150; ++i)
            ::PostMessage(wnd.m_hWnd, WM_TASK_DONE, i, 0);
    });
    worker.join();
    CEvent never;
    EXPECT_EQ(WaitAndServeSends(&never, 30), WAIT_TIMEOUT);
    EXPECT_TRUE(wnd.m_seen.empty()) << "posted messages wait for the pump";

    QCoreApplication::processEvents();  // the plain Qt loop delivers them
    ASSERT_TRUE(PumpMessagesUntil([&] { return wnd.m_seen.size() == 100; }, 5000));
    for (std::size_t i = 0; i < 50; ++i) {
        EXPECT_EQ(wnd.m_seen[i].wParam, i);
        EXPECT_EQ(wnd.m_seen[50 + i].wParam, 100 + i);
    }

    // Messages still queued for a window that is destroyed are dropped.
    CRecorderWnd gone;
    ASSERT_TRUE(gone.CreateMessageWindow());
    gone.PostMessage(WM_TASK_PROGRESS, 1);
    gone.DestroyWindow();
    PumpPendingMessages();
    EXPECT_TRUE(gone.m_seen.empty());
}

// A value reported faster than the window takes it: one message stays queued
// for each window, id and lParam, with the latest value, in its place; the
// reporter may take it back out before it runs (to send it instead).
TEST_F(MsgCoreTest, AReplacingPostKeepsOneQueuedMessageWithTheLatestValue)
{
    CRecorderWnd wnd;
    ASSERT_TRUE(wnd.CreateMessageWindow());
    std::thread worker([&] {
        for (WPARAM i = 1; i <= 20; ++i)
            ::PostOrReplaceMessage(wnd.m_hWnd, WM_TASK_PROGRESS, i, 7);
        ::PostMessage(wnd.m_hWnd, WM_TASK_DONE, 1, 0);
        ::PostOrReplaceMessage(wnd.m_hWnd, WM_TASK_PROGRESS, 40, 8);  // another key: its own message
        ::PostOrReplaceMessage(wnd.m_hWnd, WM_TASK_PROGRESS, 21, 7);
    });
    worker.join();
    ASSERT_TRUE(PumpMessagesUntil([&] { return wnd.m_seen.size() == 3; }, 5000));
    PumpPendingMessages();
    ASSERT_EQ(wnd.m_seen.size(), 3u);
    EXPECT_EQ(wnd.m_seen[0].wParam, 21u);
    EXPECT_EQ(wnd.m_seen[1].message, WM_TASK_DONE);
    EXPECT_EQ(wnd.m_seen[2].wParam, 40u);

    // Taken out before it runs: it never runs, and there is nothing to take twice.
    wnd.m_seen.clear();
    ASSERT_TRUE(::PostOrReplaceMessage(wnd.m_hWnd, WM_TASK_PROGRESS, 5, 7));
    WPARAM taken = 0;
    std::thread taker([&] { EXPECT_TRUE(::TakePostedMessage(wnd.m_hWnd, WM_TASK_PROGRESS, 7, &taken)); });
    taker.join();
    EXPECT_EQ(taken, 5u);
    EXPECT_FALSE(::TakePostedMessage(wnd.m_hWnd, WM_TASK_PROGRESS, 7, &taken));
    PumpPendingMessages();
    EXPECT_TRUE(wnd.m_seen.empty());
}

namespace {

// Re-posts itself, as a handler that does its work in slices does.
class CSliceWnd : public CWnd {
public:
    int m_slices = 0;
    int m_slicesWhenQtRan = -1;

protected:
    LRESULT OnSlice(WPARAM, LPARAM)
    {
        if (++m_slices < 200)
            PostMessage(WM_APP + 5);
        return 0;
    }
    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(CSliceWnd, CWnd)
    ON_MESSAGE(WM_APP + 5, OnSlice)
END_MESSAGE_MAP()

}  // namespace

TEST_F(MsgCoreTest, SelfRepostingHandlerLetsQtEventsThrough)
{
    CSliceWnd wnd;
    ASSERT_TRUE(wnd.CreateMessageWindow());
    wnd.PostMessage(WM_APP + 5);
    QTimer::singleShot(0, [&] { wnd.m_slicesWhenQtRan = wnd.m_slices; });
    ASSERT_TRUE(PumpMessagesUntil([&] { return wnd.m_slices == 200; }, 5000));
    EXPECT_GE(wnd.m_slicesWhenQtRan, 0);
    EXPECT_LT(wnd.m_slicesWhenQtRan, 200) << "the Qt event ran while the slices were still going";
}

TEST_F(MsgCoreTest, ThreadMessagesReachTheThreadHandler)
{
    std::vector<UINT> got;
    SetThreadMessageHandler([&](const MSG& msg) { got.push_back(msg.message); });
    const DWORD ui = ::GetCurrentThreadId();
    std::thread worker([&] { ::PostThreadMessage(ui, WM_APP + 1, 0, 0); });
    worker.join();
    EXPECT_FALSE(::PostThreadMessage(0xFFFFFF, WM_APP + 2, 0, 0)) << "no such thread";
    ASSERT_TRUE(PumpMessagesUntil([&] { return !got.empty(); }, 5000));
    EXPECT_EQ(got, std::vector<UINT>{WM_APP + 1});
    SetThreadMessageHandler(nullptr);
}

TEST_F(MsgCoreTest, RegisteredMessagesShareIdsByName)
{
    const UINT changed = RegisterWindowMessage(u"CGlobal::WM_PROJECT_CHANGED");
    EXPECT_GE(changed, 0xC000u);
    EXPECT_LE(changed, 0xFFFFu);
    EXPECT_EQ(RegisterWindowMessage(u"CGlobal::WM_PROJECT_CHANGED"), changed);
    EXPECT_EQ(RegisterWindowMessage(u"cglobal::wm_project_changed"), changed) << "names ignore case";
    EXPECT_NE(RegisterWindowMessage(u"WM_LAYOUTMGR"), changed);
    EXPECT_EQ(RegisterWindowMessage(u""), 0u);
    EXPECT_EQ(RegisterWindowMessage(nullptr), 0u);
    UINT fromWorker = 0;
    std::thread worker([&] { fromWorker = RegisterWindowMessage(u"CGlobal::WM_PROJECT_CHANGED"); });
    worker.join();
    EXPECT_EQ(fromWorker, changed);
}

namespace {

class CTickWnd : public CWnd {
public:
    std::vector<UINT_PTR> m_ticks;

protected:
    void OnTimer(UINT_PTR id)
    {
        m_ticks.push_back(id);
        if (id == 2)
            KillTimer(2);  // a one-shot
    }
    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(CTickWnd, CWnd)
    ON_WM_TIMER()
END_MESSAGE_MAP()

}  // namespace

TEST_F(MsgCoreTest, TimersTickUntilKilled)
{
    CTickWnd wnd;
    ASSERT_TRUE(wnd.CreateMessageWindow());
    EXPECT_EQ(wnd.SetTimer(1, 15), 1u);
    EXPECT_EQ(wnd.SetTimer(2, 10), 2u);
    const auto count = [&](UINT_PTR id) { return std::count(wnd.m_ticks.begin(), wnd.m_ticks.end(), id); };
    ASSERT_TRUE(PumpMessagesUntil([&] { return count(1) >= 3; }, 5000));
    EXPECT_EQ(count(2), 1) << "killed from its own handler";
    EXPECT_TRUE(wnd.KillTimer(1));
    EXPECT_FALSE(wnd.KillTimer(1));
    const std::size_t before = wnd.m_ticks.size();
    PumpMessagesUntil([] { return false; }, 60);
    EXPECT_EQ(wnd.m_ticks.size(), before);

    UINT_PTR fromWorker = 99;
    std::thread worker([&] { fromWorker = ::SetTimer(wnd.m_hWnd, 3, 10, nullptr); });
    worker.join();
    EXPECT_EQ(fromWorker, 0u) << "only the window's thread may set its timers";

    static int procTicks = 0;
    const UINT_PTR id = ::SetTimer(nullptr, 0, 10, [](HWND, UINT, UINT_PTR, DWORD) { ++procTicks; });
    ASSERT_NE(id, 0u);
    ASSERT_TRUE(PumpMessagesUntil([] { return procTicks >= 2; }, 5000));
    EXPECT_TRUE(::KillTimer(nullptr, id));

    wnd.SetTimer(1, 10);
    wnd.DestroyWindow();
    EXPECT_FALSE(::KillTimer(nullptr, 1));
    PumpMessagesUntil([] { return false; }, 40);
    EXPECT_EQ(wnd.m_ticks.size(), before) << "a destroyed window's timers stop";
}

// A waiting loop sleeps until something is for its thread. A worker's post to
// a window of the waiting thread, a change another thread announces with
// WakeMessageLoop, and the loop's own time-out each end the wait, and over
// half a second of waiting the thread slept only a few times (a loop that
// looks at its condition every few milliseconds would wake a hundred times).
TEST_F(MsgCoreTest, AWaitingLoopSleepsUntilSomethingIsForIt)
{
    using namespace std::chrono;
    CRecorderWnd wnd;
    ASSERT_TRUE(wnd.CreateMessageWindow());
    const DWORD ui = ::GetCurrentThreadId();
    constexpr auto kQuiet = milliseconds(500);
    // Few enough that a wake-up every 5 or 10 ms shows; the post and the
    // locks it meets may cost a few.
    constexpr long kFewSleeps = 12;

    std::atomic<bool> changed = false;
    struct Case {
        const char* what;
        std::function<void()> fromWorker;  // after the quiet time
        std::function<bool()> done;
        DWORD timeout_ms;
        BOOL ends;
    };
    const Case cases[] = {
        {"a post from a worker", [&] { ::PostMessage(wnd.m_hWnd, WM_TASK_PROGRESS, 9, 0); },
         [&] { return !wnd.m_seen.empty(); }, 5000, TRUE},
        {"a change announced with WakeMessageLoop",
         [&] {
             changed = true;
             ::WakeMessageLoop(ui);
         },
         [&] { return changed.load(); }, 5000, TRUE},
        {"the time-out", [] {}, [] { return false; }, DWORD(kQuiet.count()), FALSE},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::thread worker([&] {
            std::this_thread::sleep_for(kQuiet);
            c.fromWorker();
        });
        const long before = VoluntarySwitches();
        const auto start = steady_clock::now();
        const BOOL ended = PumpMessagesUntil(c.done, c.timeout_ms);
        const auto waited = steady_clock::now() - start;
        const long sleeps = VoluntarySwitches() - before;
        worker.join();
        EXPECT_EQ(ended, c.ends);
        EXPECT_GE(waited, kQuiet - milliseconds(20)) << "nothing ended the wait before its time";
        EXPECT_LT(waited, seconds(4)) << "the wait outlasted what ends it";
        EXPECT_LE(sleeps, kFewSleeps) << "the waiting thread woke " << sleeps << " times in "
                                      << duration_cast<milliseconds>(waited).count() << " ms";
    }
    ASSERT_EQ(wnd.m_seen.size(), 1u);
    EXPECT_EQ(wnd.m_seen[0].thread, ui) << "the post ran on the waiting thread";

    // A handler's nested loop that outlasts the outer loop's time-out: the
    // outer loop ends when it gets control back.
    wnd.PostMessage(WM_TASK_TEXT, 0, reinterpret_cast<LPARAM>(u""));
    const auto start = steady_clock::now();
    bool nestedEnded = false;
    EXPECT_FALSE(PumpMessagesUntil([&] {
        if (!nestedEnded && wnd.m_seen.size() == 2) {
            nestedEnded = true;
            PumpMessagesUntil([] { return false; }, 150);
        }
        return false;
    }, 50));
    EXPECT_TRUE(nestedEnded);
    EXPECT_GE(steady_clock::now() - start, milliseconds(150));
}
