#include "core/tasks/CProgressTask.h"

#include "platform/msg/CSync.h"
#include "platform/msg/CWnd.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include <sys/wait.h>
#include <unistd.h>

namespace {

constexpr int kUserInterrupted = 105;

// Records every task message as the job list would show it.
class RecorderWnd : public CWnd {
public:
    struct Seen {
        UINT message;
        long long wParam;
        std::u16string text;
        bool onOwnThread;
    };
    std::vector<Seen> seen;
    std::function<void(UINT)> onMessage;
    LRESULT answer = 7;

    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        if (message < CProgressTask::WM_TASK_PROGRESS || message > CProgressTask::WM_TASK_END)
            return CWnd::WindowProc(message, wParam, lParam);
        std::u16string text;
        if (message == CProgressTask::WM_TASK_TEXT || message == CProgressTask::WM_TASK_LINE ||
            message == CProgressTask::WM_TASK_END)
            text = reinterpret_cast<LPCTSTR>(lParam);
        if (message == CProgressTask::WM_TASK_BEGINSTEP)
            text = reinterpret_cast<LPCTSTR>(wParam);
        const long long w = message == CProgressTask::WM_TASK_PROGRESS
                                ? static_cast<long long>(static_cast<INT_PTR>(wParam))
                                : static_cast<long long>(wParam);
        seen.push_back({message, message == CProgressTask::WM_TASK_BEGINSTEP ? 0 : w, text,
                        ::GetCurrentThreadId() == GetWindowThreadId()});
        if (onMessage)
            onMessage(message);
        return answer;
    }

    std::vector<UINT> Messages() const
    {
        std::vector<UINT> out;
        for (const Seen& s : seen)
            out.push_back(s.message - WM_USER);
        return out;
    }
    int Count(UINT message) const
    {
        int n = 0;
        for (const Seen& s : seen)
            n += s.message == message;
        return n;
    }
};

// A job whose body each test supplies.
class TestJob : public CProgressTask {
public:
    std::function<int(TestJob&)> body;
    ~TestJob() override { WaitUntilIdle(); }

    using CProgressTask::SetEndText;
    using CProgressTask::SetOutcome;

protected:
    int Run() override { return body ? body(*this) : 0; }
};

class CProgressTaskTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        if (!QCoreApplication::instance()) {
            static int argc = 1;
            static char name[] = "tq_core_tasks_tests";
            static char* argv[] = {name, nullptr};
            new QCoreApplication(argc, argv);
        }
    }
    void SetUp() override { ASSERT_TRUE(owner.CreateMessageWindow(u"job list")); }

    bool PumpUntilIdle(TestJob& job)
    {
        return ::PumpMessagesUntil([&job] { return !job.IsRunning(); }, 10000) != FALSE;
    }

    RecorderWnd owner;
};

TEST_F(CProgressTaskTest, ARunDeliversItsReportsInOrderWithOneEndMessage)
{
    TestJob job;
    std::vector<LRESULT> answers;
    job.body = [&answers](TestJob& j) {
        j.BeginStep(u"Track 1");
        j.SetProgress(10);
        j.SetProgress(-1);   // unknown position: reported, not kept
        j.StepProgress();    // the kept position plus one
        answers.push_back(j.ReportText(u"first", 0));
        answers.push_back(j.ReportLine(nullptr, 1));
        j.EndStep();
        j.SetOutcome(CProgressTask::OUTCOME_FAILED);
        j.SetEndText(u"FILE_NOT_FOUND");
        return 203;
    };
    ASSERT_TRUE(job.Start(owner));
    EXPECT_FALSE(job.Start(owner));  // one run at a time
    ASSERT_TRUE(PumpUntilIdle(job));

    // The positions come at most one each interval: the owner may hear the
    // first before the last, and always the last before the text.
    std::vector<UINT> messages = owner.Messages();
    std::vector<long long> positions;
    for (const auto& s : owner.seen)
        if (s.message == CProgressTask::WM_TASK_PROGRESS)
            positions.push_back(s.wParam);
    std::erase(messages, 300u);
    EXPECT_EQ(messages, (std::vector<UINT>{303, 301, 302, 304, 305}));
    // Some of the positions reported, in the order reported.
    const std::vector<long long> reported{10, -1, 11};
    bool ordered = true;
    auto next = reported.begin();
    for (long long p : positions) {
        next = std::find(next, reported.end(), p);
        ordered = ordered && next != reported.end();
        if (next != reported.end())
            ++next;
    }
    EXPECT_TRUE(ordered) << "heard " << testing::PrintToString(positions);
    ASSERT_FALSE(positions.empty());
    EXPECT_EQ(positions.back(), 11);
    const std::size_t text = owner.seen.size() - 4;
    EXPECT_EQ(owner.seen[0].text, u"Track 1");
    EXPECT_EQ(owner.seen[text - 1].wParam, 11);
    EXPECT_EQ(owner.seen[text].text, u"first");
    EXPECT_EQ(owner.seen[text].wParam, 0);
    EXPECT_EQ(owner.seen[text + 1].text, u"");
    EXPECT_EQ(owner.seen[text + 1].wParam, 1);
    EXPECT_EQ(owner.seen[text + 3].wParam, CProgressTask::OUTCOME_FAILED);
    EXPECT_EQ(owner.seen[text + 3].text, u"FILE_NOT_FOUND");
    EXPECT_EQ(owner.Count(CProgressTask::WM_TASK_END), 1);
    for (const auto& s : owner.seen)
        EXPECT_TRUE(s.onOwnThread);
    EXPECT_EQ(answers, (std::vector<LRESULT>{7, 7}));
    EXPECT_EQ(job.GetLastResult(), 203);
    EXPECT_TRUE(job.IsStopRequested());

    // Idle again: the outcome went back to done and a new run may start.
    owner.seen.clear();
    job.body = [](TestJob&) { return 0; };
    ASSERT_TRUE(job.Start(owner));
    ASSERT_TRUE(PumpUntilIdle(job));
    ASSERT_EQ(owner.Messages(), std::vector<UINT>{305});
    EXPECT_EQ(owner.seen[0].wParam, CProgressTask::OUTCOME_DONE);
}

// The worker never waits for its owner to show a position: while the owner's
// thread serves nothing, the worker reports a step's positions, each twice, and
// goes on. The owner then hears them in order, only changes, the step's last
// position before the step's end and nothing of the first step after the next
// began, though the positions were posted and the steps sent (a sent message
// runs before a posted one).
TEST_F(CProgressTaskTest, TheWorkerGoesOnWhileTheOwnerShowsNothingAndReportsArriveInOrder)
{
    TestJob job;
    std::atomic<bool> reported{false};
    job.body = [&](TestJob& j) {
        j.BeginStep(u"Sound");
        for (int position = 0; position <= 57; ++position)
            for (int twice = 0; twice < 2; ++twice)
                j.SetProgress(position);
        reported = true;
        j.EndStep();
        j.BeginStep(u"Picture");
        j.SetProgress(3);
        return 0;
    };
    ASSERT_TRUE(job.Start(owner));
    ASSERT_TRUE(::PumpMessagesUntil([&] { return !owner.seen.empty(); }, 10000));
    // A plain wait: nothing of the worker's is served meanwhile.
    for (int i = 0; i < 1000 && !reported.load(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_TRUE(reported.load()) << "the worker waited for its owner to show a position";
    ASSERT_TRUE(PumpUntilIdle(job));

    const auto& seen = owner.seen;
    const auto endStep = std::find_if(seen.begin(), seen.end(),
                                      [](const auto& s) { return s.message == CProgressTask::WM_TASK_ENDSTEP; });
    ASSERT_NE(endStep, seen.end());
    std::vector<long long> first;
    for (auto it = seen.begin() + 1; it != endStep; ++it) {
        EXPECT_EQ(it->message, CProgressTask::WM_TASK_PROGRESS);
        first.push_back(it->wParam);
    }
    ASSERT_FALSE(first.empty());
    EXPECT_TRUE(std::is_sorted(first.begin(), first.end()));
    EXPECT_TRUE(std::adjacent_find(first.begin(), first.end()) == first.end())
        << "a position given twice: " << testing::PrintToString(first);
    EXPECT_EQ(first.back(), 57);
    const std::vector<UINT> all = owner.Messages();
    const std::vector<UINT> after(all.begin() + (endStep - seen.begin()), all.end());
    EXPECT_EQ(after, (std::vector<UINT>{304, 303, 300, 305}));
    EXPECT_EQ(seen[seen.size() - 2].wParam, 3);
}

// Positions reach the owner at most once each kProgressInterval: a worker
// that moves its bar every millisecond sends a handful, the last position
// among them.
TEST_F(CProgressTaskTest, PositionsComeAtMostOnceAnInterval)
{
    TestJob job;
    std::chrono::steady_clock::duration spent{};
    job.body = [&](TestJob& j) {
        const auto begin = std::chrono::steady_clock::now();
        for (int position = 1; position < 100; ++position) {
            j.SetProgress(position);
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        spent = std::chrono::steady_clock::now() - begin;
        return 0;
    };
    ASSERT_TRUE(job.Start(owner));
    ASSERT_TRUE(PumpUntilIdle(job));
    const int intervals = int(spent / CProgressTask::kProgressInterval);
    const int positions = owner.Count(CProgressTask::WM_TASK_PROGRESS);
    // One at the start and one each interval, and the last one held back.
    EXPECT_LE(positions, intervals + 2) << "in " << std::chrono::duration_cast<std::chrono::milliseconds>(spent).count() << " ms";
    ASSERT_GE(owner.seen.size(), 2u);
    EXPECT_EQ(owner.seen[owner.seen.size() - 2].wParam, 99);
}

// A position held back within the interval reaches the owner once the
// interval is over, while the worker keeps reporting that same position (a
// step that stays at one percent): not only at the step's end.
TEST_F(CProgressTaskTest, APositionHeldBackArrivesWhileTheWorkerRepeatsIt)
{
    TestJob job;
    std::atomic<bool> shown{false};
    bool arrivedInTime = false;
    owner.onMessage = [&](UINT message) {
        if (message == CProgressTask::WM_TASK_PROGRESS && owner.seen.back().wParam == 40)
            shown = true;
    };
    job.body = [&](TestJob& j) {
        j.SetProgress(10);
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        while (!shown.load() && std::chrono::steady_clock::now() < until) {
            j.SetProgress(40);
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        arrivedInTime = shown.load();
        return 0;
    };
    ASSERT_TRUE(job.Start(owner));
    ASSERT_TRUE(PumpUntilIdle(job));
    EXPECT_TRUE(arrivedInTime) << "40 stayed held back until the run ended";
}

TEST_F(CProgressTaskTest, AStopIsNoticedAtTheNextProgressCall)
{
    TestJob job;
    std::atomic<bool> reporting{false};
    std::atomic<int> textAnswer{-1};
    job.body = [&](TestJob& j) {
        if (!j.BeginStep(u"Menus"))
            return -1;
        for (;;) {
            reporting = true;
            if (!j.StepProgress()) {
                // Reports still go out after a stop; progress does not.
                textAnswer = int(j.ReportText(u"stopping", 0));
                if (j.SetProgress(5) || j.BeginStep(u"more"))
                    return -2;
                j.SetOutcome(CProgressTask::OUTCOME_CANCELLED);
                return kUserInterrupted;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    };
    ASSERT_TRUE(job.Start(owner));
    ASSERT_TRUE(::PumpMessagesUntil([&] { return reporting.load(); }, 10000));
    // Stop with a time-out from the window's own thread: the worker's sends
    // are served while Stop waits, so it can reach its next progress call.
    EXPECT_TRUE(job.Stop(5000));
    EXPECT_FALSE(job.IsRunning());
    EXPECT_EQ(job.GetLastResult(), kUserInterrupted);
    EXPECT_EQ(textAnswer.load(), 7);
    ASSERT_FALSE(owner.seen.empty());
    EXPECT_EQ(owner.seen.back().message, CProgressTask::WM_TASK_END);
    EXPECT_EQ(owner.seen.back().wParam, CProgressTask::OUTCOME_CANCELLED);
    EXPECT_EQ(owner.Count(CProgressTask::WM_TASK_END), 1);
    // After the stop: the text, then the new step (sent, but answered false).
    ASSERT_GE(owner.seen.size(), 3u);
    EXPECT_EQ(owner.seen[owner.seen.size() - 3].message, CProgressTask::WM_TASK_TEXT);
    EXPECT_EQ(owner.seen[owner.seen.size() - 2].message, CProgressTask::WM_TASK_BEGINSTEP);
}

TEST_F(CProgressTaskTest, StopWithoutTimeOutReturnsAtOnce)
{
    TestJob job;
    std::atomic<bool> started{false};
    job.body = [&](TestJob& j) {
        started = true;
        while (j.SetProgress(1))
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        return kUserInterrupted;
    };
    ASSERT_TRUE(job.Start(owner));
    ASSERT_TRUE(::PumpMessagesUntil([&] { return started.load(); }, 10000));
    job.Stop(0);
    EXPECT_TRUE(job.IsStopRequested());
    ASSERT_TRUE(PumpUntilIdle(job));
    EXPECT_EQ(owner.Count(CProgressTask::WM_TASK_END), 1);

    TestJob idle;
    EXPECT_TRUE(idle.Stop(1000));  // nothing to stop
    EXPECT_FALSE(idle.IsRunning());
}

TEST_F(CProgressTaskTest, AWorkerThatOverrunsTheTimeOutEndsOnItsOwn)
{
    TestJob job;
    CEvent release(FALSE, TRUE);
    job.body = [&](TestJob& j) {
        j.SetProgress(1);
        // Busy with something that makes no progress calls for a while.
        release.Lock(10000);
        return j.SetProgress(2) ? 0 : kUserInterrupted;
    };
    ASSERT_TRUE(job.Start(owner));
    ASSERT_TRUE(::PumpMessagesUntil([&] { return !owner.seen.empty(); }, 10000));
    const auto before = std::chrono::steady_clock::now();
    EXPECT_FALSE(job.Stop(50));
    const auto waited = std::chrono::steady_clock::now() - before;
    EXPECT_GE(waited, std::chrono::milliseconds(100));
    EXPECT_TRUE(job.IsRunning());
    EXPECT_FALSE(job.Start(owner));  // still ending: no second run on top

    release.SetEvent();
    ASSERT_TRUE(PumpUntilIdle(job));
    EXPECT_EQ(job.GetLastResult(), kUserInterrupted);
    EXPECT_EQ(owner.Count(CProgressTask::WM_TASK_END), 1);
    job.body = [](TestJob&) { return 0; };
    EXPECT_TRUE(job.Start(owner));
    ASSERT_TRUE(PumpUntilIdle(job));
}

TEST_F(CProgressTaskTest, AStartRightAfterTheEndMessageIsNotRefused)
{
    // The owner learns of the end from the end message, a moment before the
    // worker lets go of the task; a user who starts again at once (Build
    // pressed as soon as it is enabled) starts a new run. Many runs in a row
    // make that moment come up.
    TestJob job;
    job.body = [](TestJob& j) {
        j.SetOutcome(CProgressTask::OUTCOME_CANCELLED);
        j.SetEndText(u"USER_INTERRUPTED");
        return kUserInterrupted;
    };
    for (int run = 1; run <= 50; ++run) {
        SCOPED_TRACE(run);
        ASSERT_TRUE(job.Start(owner));
        ASSERT_TRUE(::PumpMessagesUntil([&] { return owner.Count(CProgressTask::WM_TASK_END) == run; }, 10000));
    }
    ASSERT_TRUE(PumpUntilIdle(job));
    EXPECT_EQ(owner.Count(CProgressTask::WM_TASK_END), 50);
    EXPECT_EQ(job.GetLastResult(), kUserInterrupted);

    // Inside the end message the worker still waits for the owner's answer:
    // that run is not over yet, and a start there is refused (after a bounded
    // wait), never stuck waiting for itself.
    TestJob inside;
    inside.body = [](TestJob&) { return 0; };
    BOOL startedInside = TRUE;
    owner.onMessage = [&](UINT message) {
        if (message == CProgressTask::WM_TASK_END)
            startedInside = inside.Start(owner);
    };
    ASSERT_TRUE(inside.Start(owner));
    ASSERT_TRUE(PumpUntilIdle(inside));
    owner.onMessage = nullptr;
    EXPECT_FALSE(startedInside);
    EXPECT_TRUE(inside.Start(owner));
    ASSERT_TRUE(PumpUntilIdle(inside));
}

TEST_F(CProgressTaskTest, SuspendPausesTheWorkerAtItsNextReport)
{
    TestJob job;
    std::atomic<int> steps{0};
    CEvent go(FALSE, TRUE);
    job.body = [&](TestJob& j) {
        go.Lock(10000);
        while (steps < 50 && j.StepProgress())
            ++steps;
        return 0;
    };
    ASSERT_TRUE(job.Start(owner));
    job.Suspend(TRUE);
    go.SetEvent();
    ::PumpMessagesUntil([] { return false; }, 100);
    EXPECT_EQ(steps.load(), 0);
    EXPECT_TRUE(job.IsRunning());
    job.Suspend(FALSE);
    ASSERT_TRUE(PumpUntilIdle(job));
    EXPECT_EQ(steps.load(), 50);

    // A stop opens the gate of a suspended job.
    steps = 0;
    go.ResetEvent();
    ASSERT_TRUE(job.Start(owner));
    job.Suspend(TRUE);
    go.SetEvent();
    EXPECT_TRUE(job.Stop(5000));
    EXPECT_EQ(steps.load(), 0);
}

// A worker that calls in between its reports: nothing reaches the owner, a
// closed gate holds it as a report would, and a stop is answered at once.
TEST_F(CProgressTaskTest, KeepGoingSendsNothingButMeetsTheGateAndTheStop)
{
    TestJob job;
    std::atomic<int> calls{0};
    std::atomic<bool> stopped{false};
    CEvent go(FALSE, TRUE);
    job.body = [&](TestJob& j) {
        go.Lock(10000);
        while (j.KeepGoing())
            if (++calls == 1000)
                j.SetProgress(1);
        stopped = true;
        return kUserInterrupted;
    };
    ASSERT_TRUE(job.Start(owner));
    job.Suspend(TRUE);
    go.SetEvent();
    ::PumpMessagesUntil([] { return false; }, 100);
    EXPECT_EQ(calls.load(), 0);
    job.Suspend(FALSE);
    ASSERT_TRUE(::PumpMessagesUntil([&] { return calls.load() > 2000; }, 10000));
    EXPECT_TRUE(job.Stop(5000));
    EXPECT_TRUE(stopped.load());
    EXPECT_EQ(owner.Count(CProgressTask::WM_TASK_PROGRESS), 1);
}

TEST_F(CProgressTaskTest, TheOwnerReadsThePositionWhileTheJobReports)
{
    // The progress dialog's callers watch the position from the owner's thread
    // while the worker moves it (checked by the thread checker's build).
    TestJob job;
    CEvent reading(FALSE, TRUE);
    std::atomic<bool> seenLast{false};
    job.body = [&](TestJob& j) {
        reading.Lock(10000);
        for (int position = 1; position <= 100; ++position)
            j.SetProgress(position);
        for (int i = 0; i < 10000 && !seenLast.load(); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        return 0;
    };
    ASSERT_TRUE(job.Start(nullptr));
    int last = job.GetPosition();
    reading.SetEvent();
    bool ordered = true;
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (last < 100 && std::chrono::steady_clock::now() < until) {
        const int now = job.GetPosition();
        ordered = ordered && now >= last;
        last = now;
    }
    seenLast = true;
    ASSERT_TRUE(PumpUntilIdle(job));
    EXPECT_TRUE(ordered);
    EXPECT_EQ(last, 100);
}

// A task kept for the whole program (as the index job is) must not hold a finished worker
// unjoined once its run was waited for: a child forked afterwards would inherit it, and the
// thread checker ends such a child with its leak report (exit status 66 in scripts/check-threads).
TEST_F(CProgressTaskTest, AWaitedRunLeavesNoThreadForAForkedChild)
{
    TestJob job;
    job.body = [](TestJob&) { return 0; };
    for (int run = 0; run < 2; ++run) {
        SCOPED_TRACE(run);
        ASSERT_TRUE(job.Start(run == 0 ? nullptr : owner.m_hWnd));
        job.WaitUntilIdle();
        const pid_t child = ::fork();
        ASSERT_NE(child, -1);
        if (child == 0)
            ::_exit(0);
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        EXPECT_TRUE(WIFEXITED(status));
        EXPECT_EQ(WEXITSTATUS(status), 0);
    }
}

TEST_F(CProgressTaskTest, WithoutOwnerNothingIsSentButTheJobRuns)
{
    TestJob job;
    std::atomic<LRESULT> text{-1};
    std::atomic<bool> progress{false};
    job.body = [&](TestJob& j) {
        progress = j.SetProgress(4) && j.StepProgress();
        text = j.ReportText(u"x", 0);
        return 1;
    };
    ASSERT_TRUE(job.Start(nullptr));
    ASSERT_TRUE(PumpUntilIdle(job));
    EXPECT_TRUE(progress.load());
    EXPECT_EQ(text.load(), 0);
    EXPECT_EQ(job.GetLastResult(), 1);
    EXPECT_EQ(job.GetPosition(), 4);  // no owner: the step is not counted
    EXPECT_TRUE(owner.seen.empty());

    CString question(u"unchanged");
    EXPECT_TRUE(job.QueryCancel(question));
    EXPECT_EQ(question, u"unchanged");
}

}  // namespace
