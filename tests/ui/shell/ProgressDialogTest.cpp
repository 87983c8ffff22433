// The progress dialog's end codes, its Cancel question and the main window
// it hides while minimised. Jobs are scripted tasks whose worker waits for
// the test's word; the dialog's modal loop serves their messages.

#include "ui/shell/CDlgProgress.h"

#include "core/state/CGlobal.h"
#include "core/tasks/CProgressTask.h"
#include "core/text/CResString.h"
#include "platform/msg/MsgCore.h"
#include "platform/win/CModalResponder.h"
#include "platform/win/WinUser.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <thread>

namespace {

// A task whose course the test fixes beforehand. Run works on the task's own thread while the test
// reads and sets the flags from the dialog's thread, hence the atomics. ownQuestion is a plain
// string and has to be set before the job starts.
class ScriptedJob : public CProgressTask {
public:
    // Both waiting scripts loop until release is set. WaitThenSucceed also leaves the loop on a
    // stop request and ends as cancelled; the IgnoringStop one carries on and ends as done.
    enum class Script { Succeed, Fail, WaitThenSucceed, WaitThenSucceedIgnoringStop };

    explicit ScriptedJob(Script script, CString failText = CString()) : m_script(script), m_failText(failText) {}
    // release comes first, since a job whose test broke off early would otherwise keep
    // WaitUntilIdle waiting for good. The wait belongs in this class because Run still uses its
    // members, which are gone once this destructor has finished.
    ~ScriptedJob() override
    {
        release = true;
        WaitUntilIdle();
    }
    // TRUE leaves the asking to the dialog, which then shows its standard question 250. FALSE with
    // a filled text makes the dialog ask that text instead, under caption 144.
    BOOL QueryCancel(CString& question) override
    {
        if (ownQuestion.IsEmpty())
            return TRUE;
        question = ownQuestion;
        return FALSE;
    }

    std::atomic<bool> release{false};
    std::atomic<bool> started{false};
    // Place in the running order, taken from s_next when Run begins; -1 means the job never ran.
    std::atomic<int> order{-1};
    CString ownQuestion;
    static std::atomic<int> s_next;

protected:
    int Run() override
    {
        order = s_next++;
        started = true;
        SetProgress(10);
        ReportText(u"working", 0);
        bool stopped = false;
        if (m_script == Script::WaitThenSucceed || m_script == Script::WaitThenSucceedIgnoringStop) {
            while (!release) {
                // SetProgress answers false once a stop is requested. It stands on the left of the
                // && so that both scripts report 40 on each pass; the tests wait for that position
                // to know the worker has reached this loop.
                if (!SetProgress(40) && m_script == Script::WaitThenSucceed) {
                    stopped = true;
                    break;
                }
                std::this_thread::sleep_for(std::chrono::milliseconds(2));
            }
        }
        if (m_script == Script::Fail) {
            SetOutcome(OUTCOME_FAILED);
            // With an empty text the dialog ends without a box; any other text is shown in one.
            SetEndText(m_failText);
            return 1;
        }
        SetOutcome(stopped ? OUTCOME_CANCELLED : OUTCOME_DONE);
        return 0;
    }

private:
    Script m_script;
    CString m_failText;
};

std::atomic<int> ScriptedJob::s_next{0};

using Script = ScriptedJob::Script;

// Runs the dialog over the jobs with a driver; answers the end code.
// Boxes are the answers of the message boxes the run shows, in order.
int RunDialog(const std::vector<CProgressTask*>& jobs, BOOL cancellable, std::function<void(CDlgProgress&)> driver = {},
              std::vector<CModalResponder::Answer> boxes = {})
{
    CDlgProgress dialog(jobs, u"Jobs", cancellable, nullptr);
    // The driver is loaded even when the caller gave none, because the dialog itself needs a
    // scripted answer. It must be in place before DoModal, which returns only when the dialog has
    // ended.
    CModalResponder::Get().LoadDriver(CModalResponder::Kind::Dialog, [driver](CWnd* d) {
        if (driver)
            driver(*static_cast<CDlgProgress*>(d));
    });
    for (CModalResponder::Answer& box : boxes)
        CModalResponder::Get().Load(std::move(box));
    return int(dialog.DoModal());
}

// Only builds the answer; RunDialog loads it, after the dialog's own driver.
CModalResponder::Answer Box(int button)
{
    CModalResponder::Answer answer;
    answer.kind = CModalResponder::Kind::MessageBox;
    answer.button = button;
    return answer;
}

// Pumps messages while it waits, so the dialog goes on handling what the worker sends. A timeout
// fails the test but returns from this function only; the calling driver runs on.
void WaitFor(const std::function<bool()>& condition)
{
    ASSERT_TRUE(PumpMessagesUntil(condition, 5000));
}

// SendMessage returns after the command has been handled, the question box included, so callers
// can check LastBox on the next line. It sends the command even when the dialog has no Cancel
// button.
void PressCancel(CDlgProgress& dialog)
{
    dialog.SendMessage(WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
}

CModalResponder::Seen LastBox()
{
    return CModalResponder::Get().LastSeen(CModalResponder::Kind::MessageBox);
}

class ProgressDialogTest : public ::testing::Test {
protected:
    void TearDown() override { EXPECT_EQ(CModalResponder::Get().Clear(), 0u) << "answers left unused"; }
};

} // namespace

// End codes: 1 when all jobs are done, 2 after a confirmed cancel, 3 when a job fails or can't
// start, and also for an empty job list.
TEST_F(ProgressDialogTest, EndCodes)
{
    EXPECT_EQ(RunDialog({}, TRUE), 3);

    ScriptedJob a(Script::Succeed), b(Script::Succeed), c(Script::Succeed);
    // The counter is shared by all jobs in the program, so it is set back to 0 for the expected
    // order 0, 1, 2 to hold.
    ScriptedJob::s_next = 0;
    EXPECT_EQ(RunDialog({&a, &b, &c}, TRUE), 1);
    EXPECT_EQ((std::vector<int>{a.order, b.order, c.order}), (std::vector<int>{0, 1, 2}));

    ScriptedJob quiet(Script::Fail);
    EXPECT_EQ(RunDialog({&quiet}, TRUE), 3);  // no box: an unanswered one would fail the test

    ScriptedJob loud(Script::Fail, u"The disk is full.");
    EXPECT_EQ(RunDialog({&loud}, TRUE, {}, {Box(IDOK)}), 3);
    EXPECT_EQ(LastBox().text, CString(u"The disk is full."));
    EXPECT_EQ(LastBox().caption, CResString(103));
    EXPECT_EQ(LastBox().type, UINT(MB_OK | MB_ICONSTOP));
}

TEST_F(ProgressDialogTest, AJobThatCannotStartEndsWithThree)
{
    // A task still running refuses a second Start.
    ScriptedJob busy(Script::WaitThenSucceedIgnoringStop);
    ASSERT_TRUE(busy.Start(nullptr));
    EXPECT_EQ(RunDialog({&busy}, TRUE), 3);
    ScriptedJob first(Script::Succeed);
    // The first job succeeds, but the refused start of the second decides the code for the whole
    // run.
    EXPECT_EQ(RunDialog({&first, &busy}, TRUE), 3);
    busy.release = true;
    busy.WaitUntilIdle();
}

TEST_F(ProgressDialogTest, CancelAskedAndRefusedLetsTheJobRun)
{
    ScriptedJob job(Script::WaitThenSucceed);
    EXPECT_EQ(RunDialog({&job}, TRUE,
                  [&](CDlgProgress& d) {
                      WaitFor([&] { return job.GetPosition() >= 40; });
                      PressCancel(d);
                      EXPECT_EQ(LastBox().text, CResString(250));
                      EXPECT_EQ(LastBox().caption, CResString(251));
                      EXPECT_EQ(LastBox().type, UINT(MB_YESNO | MB_ICONEXCLAMATION));
                      EXPECT_TRUE(d.CancelButton()->IsWindowEnabled());
                      EXPECT_FALSE(d.IsStopped());
                      EXPECT_TRUE(job.IsRunning());
                      // The dialog closes only when the job ends, so the driver has to release it
                      // or DoModal would not return.
                      job.release = true;
                  },
                  {Box(IDNO)}),
              1);
}

TEST_F(ProgressDialogTest, ConfirmedCancelEndsWithTwoEvenWhenTheJobSucceeds)
{
    // This script ignores the stop, so the job still ends with result 0; the 2 comes from the
    // confirmed question alone.
    ScriptedJob job(Script::WaitThenSucceedIgnoringStop);
    EXPECT_EQ(RunDialog({&job}, TRUE,
                  [&](CDlgProgress& d) {
                      WaitFor([&] { return job.GetPosition() >= 40; });
                      PressCancel(d);
                      EXPECT_TRUE(d.IsStopped());
                      EXPECT_FALSE(d.CancelButton()->IsWindowEnabled());
                      CString status;
                      d.GetDlgItem(CDlgProgress::ID_STATUS)->GetWindowText(status);
                      EXPECT_EQ(status, CResString(105));
                      job.release = true;
                  },
                  {Box(IDYES)}),
              2);
    EXPECT_EQ(job.GetLastResult(), 0);
}

TEST_F(ProgressDialogTest, TheAnswerBelongsToTheJobAskedAbout)
{
    // The job ends while its own question shows: Yes stops nothing.
    for (const bool lastJob : {true, false}) {
        SCOPED_TRACE(lastJob);
        ScriptedJob asked(Script::WaitThenSucceed);
        ScriptedJob next(Script::WaitThenSucceed);
        asked.ownQuestion = u"Stop indexing?";
        CModalResponder::Answer yesAfterTheEnd;
        yesAfterTheEnd.kind = CModalResponder::Kind::MessageBox;
        // Holds back the Yes until the job asked about has ended and, in the two-job round, the
        // next one has started. The answer then arrives while a different job is current, or none.
        yesAfterTheEnd.driver = [&](CWnd* box) {
            asked.release = true;
            WaitFor([&] { return !asked.IsRunning() && (lastJob || next.started); });
            box->SendMessage(WM_COMMAND, MAKEWPARAM(IDYES, BN_CLICKED), 0);
        };
        std::vector<CProgressTask*> jobs{&asked};
        if (!lastJob)
            jobs.push_back(&next);
        const int code = RunDialog(jobs, TRUE, [&](CDlgProgress& d) {
            WaitFor([&] { return asked.GetPosition() >= 40; });
            PressCancel(d);
            EXPECT_EQ(LastBox().caption, CResString(144));
            EXPECT_EQ(LastBox().text, CString(u"Stop indexing?"));
            if (!lastJob) {
                // A Yes applied to whichever job is current would show up here as a stop request
                // on next.
                EXPECT_FALSE(next.IsStopRequested());
                EXPECT_FALSE(d.IsStopped());
                next.release = true;
            }
        }, {yesAfterTheEnd});
        EXPECT_EQ(code, 1);
    }
}

TEST_F(ProgressDialogTest, NotCancellableIgnoresEscapeAndHasNoSystemMenu)
{
    ScriptedJob job(Script::WaitThenSucceed);
    EXPECT_EQ(RunDialog({&job}, FALSE,
                  [&](CDlgProgress& d) {
                      EXPECT_EQ(d.CancelButton(), nullptr);
                      EXPECT_EQ(d.GetDlgItem(IDCANCEL), nullptr);
                      EXPECT_EQ(d.GetStyle() & WS_SYSMENU, 0u);
                      RECT r{};
                      d.GetWindowRect(&r);
                      EXPECT_EQ(r.right - r.left, 323);
                      EXPECT_EQ(r.bottom - r.top, 120);
                      WaitFor([&] { return job.GetPosition() >= 40; });
                      // There is no button to press, so the bare command and WM_CLOSE stand in for
                      // the ways to dismiss the dialog. No box answer is loaded, so a question
                      // would fail the test too.
                      PressCancel(d);
                      d.SendMessage(WM_CLOSE, 0, 0);
                      EXPECT_FALSE(d.IsStopped());
                      job.release = true;
                  }),
              1);
}

TEST_F(ProgressDialogTest, MinimisingHidesTheMainWindowUntilTheEnd)
{
    CWnd main;
    ASSERT_TRUE(main.CreateEx(0, nullptr, u"main", WS_POPUP | WS_VISIBLE, RECT{0, 0, 200, 100}, nullptr, 0));
    CGlobal::Instance().SetMainWindow(main.m_hWnd);
    ScriptedJob job(Script::WaitThenSucceed);
    EXPECT_EQ(RunDialog({&job}, TRUE,
                  [&](CDlgProgress& d) {
                      d.SendMessage(WM_SYSCOMMAND, SC_MINIMIZE, 0);
                      EXPECT_FALSE(main.IsWindowVisible());
                      // The caption follows the positions the dialog is handed, which
                      // come after the worker's own count.
                      CString caption;
                      // The result is left unused on purpose: after a timeout the check below
                      // fails and prints the caption that was really there.
                      PumpMessagesUntil([&] {
                          d.GetWindowText(caption);
                          return caption == CString(u"40% working");
                      }, 5000);
                      EXPECT_EQ(caption, CString(u"40% working"));
                      job.release = true;
                  }),
              1);
    EXPECT_TRUE(main.IsWindowVisible());
    // Unbind before destroying, or the global state would keep the handle of a dead window for the
    // tests that follow.
    CGlobal::Instance().SetMainWindow(nullptr);
    main.DestroyWindow();
}
