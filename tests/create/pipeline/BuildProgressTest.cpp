// How a build step passes the multiplexer's and the encoders' progress calls
// to the job list: a row's first call at once, then at most one pulse every
// kReportInterval however often they call, a position only when it changes;
// a stop or a pause is met at every call, sent or not.

#include "tests/create/pipeline/BuildTestSupport.h"

#include "create/pipeline/CBuildStep.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <functional>
#include <thread>

namespace buildtest {
namespace {

// A step whose row and progress calls the test makes.
class ProbeStep : public CBuildStep {
public:
    using CBuildStep::CBuildStep;
    int Run(CDvdProject&, const CString&, CBuildPathMap&, CEncodeCache&) override { return 0; }
    bool BeginMultiplexRow() { return BeginRow(kMultiplexingText, u"Film"); }
    using CBuildStep::SetPos;
};

// A build task whose worker runs the test's body with a step reporting to it
// (started without a project).
class ProbeTask : public CBuildTask {
public:
    std::function<int(ProbeStep&)> body;
    ~ProbeTask() override { WaitUntilIdle(); }
    BOOL StartProbe(HWND owner) { return CProgressTask::Start(owner); }

protected:
    int Run() override
    {
        ProbeStep step(this);
        return body(step);
    }
};

class BuildProgressTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(m_owner.CreateMessageWindow(u"job list")); }
    void RunToEnd()
    {
        ASSERT_TRUE(m_task.StartProbe(m_owner));
        ASSERT_TRUE(::PumpMessagesUntil([this] { return !m_task.IsRunning(); }, 60000));
    }
    int Reports() const
    {
        int n = 0;
        for (const Row& row : m_owner.rows)
            n += row.message == CProgressTask::WM_TASK_PROGRESS;
        return n;
    }

    RecorderWnd m_owner;
    ProbeTask m_task;
};

using Clock = std::chrono::steady_clock;

} // namespace

// The multiplexer of a long title calls thousands of times; the job list
// hears the row's first call at once and then a pulse at most every interval,
// and keeps hearing them while the calls go on.
TEST_F(BuildProgressTest, CallsPulseTheRowAtMostOnceAnInterval)
{
    std::atomic<int> heard{0};
    m_owner.onMessage = [&](const Row& row) { heard += row.message == CProgressTask::WM_TASK_PROGRESS; };
    long calls = 0;
    double seconds = 0;
    m_task.body = [&](ProbeStep& step) {
        if (!step.BeginMultiplexRow())
            return 1;
        const auto start = Clock::now();
        // At least as many calls as a failing 310 s title's plan makes, and
        // on until three pulses were heard.
        while ((calls < 4000 || heard < 3) && Clock::now() - start < std::chrono::seconds(30)) {
            if (!step.CanContinue(0, nullptr))
                return 2;
            ++calls;
        }
        seconds = std::chrono::duration<double>(Clock::now() - start).count();
        return 0;
    };
    RunToEnd();
    EXPECT_EQ(m_task.GetLastResult(), 0);
    const int reports = Reports();
    EXPECT_GE(reports, 3) << "the row stopped pulsing";
    const auto interval = std::chrono::duration<double>(CBuildStep::kReportInterval).count();
    EXPECT_LE(reports, 1 + static_cast<int>(seconds / interval))
        << reports << " pulses for " << calls << " calls in " << seconds << " s";
    // The first call is heard at once: the message after the row's name.
    for (std::size_t i = 0; i + 1 < m_owner.rows.size(); ++i) {
        if (m_owner.rows[i].message == CProgressTask::WM_TASK_TEXT && m_owner.rows[i].text == "Multiplexing Film") {
            EXPECT_EQ(m_owner.rows[i + 1].message, CProgressTask::WM_TASK_PROGRESS);
            EXPECT_EQ(m_owner.rows[i + 1].value, -1);
        }
    }
}

// A position goes out when it changes, and only then (the job passes the
// changes on at most one each interval, the full bar at once).
TEST_F(BuildProgressTest, APositionIsSentWhenItChanges)
{
    m_task.body = [](ProbeStep& step) {
        if (!step.BeginMultiplexRow())
            return 1;
        for (int position : {0, 0, 0, 5, 5, 5, 5, 6, 100, 100})
            if (!step.SetPos(position))
                return 2;
        return 0;
    };
    RunToEnd();
    EXPECT_EQ(m_task.GetLastResult(), 0);
    std::vector<long long> sent;
    for (const Row& row : m_owner.rows)
        if (row.message == CProgressTask::WM_TASK_PROGRESS)
            sent.push_back(row.value);
    ASSERT_FALSE(sent.empty());
    EXPECT_EQ(std::adjacent_find(sent.begin(), sent.end(), std::greater_equal<>()), sent.end())
        << "a position sent again: " << testing::PrintToString(sent);
    EXPECT_EQ(sent.back(), 100);
}

// Cancel pressed while a row pulses: the very next call answers false, though
// no pulse is due, whether the multiplexer or a position asks.
TEST_F(BuildProgressTest, AStopIsSeenAtTheNextCallBetweenPulses)
{
    struct Case {
        const char* name;
        std::function<bool(ProbeStep&)> call; // made twice: sent, then not due
    };
    const Case cases[] = {
        {"a multiplexer's call", [](ProbeStep& step) { return step.CanContinue(0, nullptr); }},
        {"the same position", [](ProbeStep& step) { return step.SetPos(0); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        m_owner.rows.clear();
        // Stopped when the row's first report arrives, as the Stop button
        // does while the job list shows it.
        m_owner.onMessage = [this](const Row& row) {
            if (row.message == CProgressTask::WM_TASK_PROGRESS)
                m_task.Stop(0);
        };
        bool answered = true;
        m_task.body = [&](ProbeStep& step) {
            if (!step.BeginMultiplexRow() || !c.call(step))
                return 1;
            // The report is posted: the worker goes on until the owner has it.
            for (int i = 0; i < 10000 && !m_task.IsStopRequested(); ++i)
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            answered = c.call(step);
            return CBuildStep::kUserInterrupted;
        };
        RunToEnd();
        m_owner.onMessage = nullptr;
        EXPECT_EQ(m_task.GetLastResult(), CBuildStep::kUserInterrupted);
        EXPECT_FALSE(answered);
        EXPECT_EQ(Reports(), 1);
    }
}

} // namespace buildtest
