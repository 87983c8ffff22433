// The job list: step and log rows, progress cells, results and the done
// message, driven by sent messages and by a real task's worker.

#include "ControlsTestSupport.h"
#include "core/text/CResString.h"
#include "ui/controls/CCtrlProgressList.h"

#include <gtest/gtest.h>

namespace {

// The tests play the worker's part by sending task messages straight to the list, then read the
// rows back. The parent is also the owner and logs the done message.
struct JobListFixture : ::testing::Test {
    TestParent parent;
    CCtrlProgressList list;
    void SetUp() override
    {
        ASSERT_TRUE(parent.Make());
        // The last argument is the message that DonePosts counts at the parent.
        ASSERT_TRUE(list.Create(WS_CHILD | WS_VISIBLE, RECT{0, 0, 400, 200}, &parent, 0xFFFF, WM_USER));
        list.SetOwner(&parent);
        list.Clear();
    }
    LRESULT Send(UINT message, WPARAM wParam, LPCTSTR text = nullptr)
    {
        return list.SendMessage(message, wParam, reinterpret_cast<LPARAM>(text));
    }
    // A step's text travels in wParam, while lines and texts carry theirs in lParam, so Send
    // cannot be used for it.
    void Step(LPCTSTR text) { list.SendMessage(CProgressTask::WM_TASK_BEGINSTEP, reinterpret_cast<WPARAM>(text)); }
    // The log is cleared before the queue is run, so only messages still waiting are counted. Each
    // call uses them up, and a second call starts again from zero.
    int DonePosts()
    {
        parent.log.clear();
        QApplication::processEvents();
        return parent.Count(WM_USER);
    }
};

TEST_F(JobListFixture, StepsAndLinesOpenRowsBelowTheStep)
{
    Step(u"A");
    ASSERT_EQ(list.GetItemCount(), 1);
    EXPECT_EQ(list.GetItemText(0, 0), CString(u"A"));
    EXPECT_TRUE(list.GetCell(0, 0)->bold);
    // A line fills the current row and then opens a new one. Code 0 writes to column 0, so B
    // replaces the step's name in row 0 and row 1 appears; code 1 then puts C into column 2 of row
    // 1 and opens row 2.
    Send(CProgressTask::WM_TASK_LINE, 0, u"B");
    EXPECT_EQ(list.GetItemText(0, 0), CString(u"B"));
    EXPECT_EQ(list.GetItemCount(), 2);
    Send(CProgressTask::WM_TASK_LINE, 1, u"C");
    EXPECT_EQ(list.GetItemText(1, 2), CString(u"C"));
    EXPECT_EQ(list.GetItemCount(), 3);
    // Unlike a line, a text fills the newest row without opening another, so D lands in row 2.
    Send(CProgressTask::WM_TASK_TEXT, 1, u"D");
    EXPECT_EQ(list.GetItemText(2, 2), CString(u"D"));
    Send(CProgressTask::WM_TASK_TEXT, 7, u"E");  // no such column code
    Send(CProgressTask::WM_TASK_TEXT, 0, nullptr);
    EXPECT_EQ(list.GetItemText(2, 0), CString());
    Send(CProgressTask::WM_TASK_ENDSTEP, 0);
    // The result goes to the step's own row 0, not to the newest row.
    EXPECT_EQ(list.GetItemText(0, 1), CString(CResString(405)));
    Step(u"F");
    // Rows 0 to 2 are taken, so the new step starts at row 3.
    EXPECT_EQ(list.m_stepRow, 3);
}

TEST_F(JobListFixture, ProgressRowsCapAndRunBusy)
{
    // A step with empty text gets a progress cell in column 1 instead of a name.
    Step(u"");
    const ListCellData* cell = list.GetCell(0, 1);
    ASSERT_TRUE(cell->showProgress);
    EXPECT_TRUE(list.GetItemText(0, 0).IsEmpty());
    Send(CProgressTask::WM_TASK_PROGRESS, 250);
    EXPECT_EQ(list.GetCellProgress(0, 1), 100);
    Send(CProgressTask::WM_TASK_PROGRESS, 0);
    // Each -1 moves the bar on by 4 from where it stands and marks it busy. An ordinary value,
    // such as the 50 below, sets the position and ends the busy state.
    for (int expected : {4, 8, 12}) {
        Send(CProgressTask::WM_TASK_PROGRESS, WPARAM(-1));
        EXPECT_EQ(list.GetCellProgress(0, 1), expected);
        EXPECT_TRUE(list.GetCell(0, 1)->progressBusy);
    }
    Send(CProgressTask::WM_TASK_PROGRESS, 50);
    EXPECT_EQ(list.GetCellProgress(0, 1), 50);
    EXPECT_FALSE(list.GetCell(0, 1)->progressBusy);
    Grab(&list);
}

TEST_F(JobListFixture, FailureWritesTheOutcomeAndMessageAndPostsOnce)
{
    Step(u"first");
    Send(CProgressTask::WM_TASK_ENDSTEP, 0);
    Step(u"second");
    const int r = list.m_stepRow;
    // Log 1 goes into row r and opens r + 1, log 2 fills that and opens r + 2. The failure message
    // therefore lands in r + 2, while the outcome stays in row r.
    Send(CProgressTask::WM_TASK_LINE, 0, u"log 1");
    Send(CProgressTask::WM_TASK_LINE, 0, u"log 2");
    // Empties the queue, so the count at the end covers only what the result message posts.
    DonePosts();
    Send(CProgressTask::WM_TASK_END, CProgressTask::OUTCOME_FAILED, u"M");
    EXPECT_EQ(list.GetItemText(r, 1), CString(CResString(398)));
    EXPECT_EQ(list.GetItemText(r + 2, 2), CString(u"M"));
    EXPECT_EQ(DonePosts(), 1);
}

TEST_F(JobListFixture, ResultWithoutStepStillPostsAndOddOutcomesWriteNothing)
{
    Send(CProgressTask::WM_TASK_END, CProgressTask::OUTCOME_DONE);
    EXPECT_EQ(list.GetItemCount(), 0);
    EXPECT_EQ(DonePosts(), 1);
    Step(u"s");
    // An unknown outcome leaves the result cell empty, yet the done message is still posted.
    Send(CProgressTask::WM_TASK_END, 9);
    EXPECT_TRUE(list.GetItemText(0, 1).IsEmpty());
    EXPECT_EQ(DonePosts(), 1);
    Send(CProgressTask::WM_TASK_END, CProgressTask::OUTCOME_CANCELLED);
    EXPECT_EQ(list.GetItemText(0, 1), CString(CResString(436)));
}

TEST_F(JobListFixture, ColumnWidthsFollowTheClientWidth)
{
    CRect client;
    list.GetClientRect(&client);
    ASSERT_EQ(client.Width(), 400);
    EXPECT_EQ(list.GetColumnWidth(0), 100);
    EXPECT_EQ(list.GetColumnWidth(1), 100);
    // The three widths add up to 399, one pixel less than the client area.
    EXPECT_EQ(list.GetColumnWidth(2), 199);
    EXPECT_EQ(list.GetExtendedStyle(), LVS_EX_FULLROWSELECT);
    EXPECT_TRUE(list.GetStyle() & LVS_SHOWSELALWAYS);
    list.MoveWindow(0, 0, 60, 200);
    EXPECT_EQ(list.GetColumnWidth(0), 0);
    EXPECT_EQ(list.GetColumnWidth(2), 0);
}

class SmallJob : public CProgressTask {
public:
    // The worker runs this class's Run, so it must have finished before the object is taken apart.
    ~SmallJob() override { WaitUntilIdle(); }

protected:
    int Run() override
    {
        BeginStep(u"Encoding");
        ReportLine(u"menu 1", 0);
        ReportLine(u"written", 1);
        EndStep();
        // This step is never ended explicitly; the outcome closes it, and its row 3 then shows the
        // same text as an ended step.
        BeginStep(u"");
        for (int i = 0; i <= 100; i += 25)
            SetProgress(i);
        SetOutcome(OUTCOME_DONE);
        return 0;
    }
};

TEST_F(JobListFixture, RealWorkerDrivesTheList)
{
    SmallJob job;
    ASSERT_TRUE(job.Start(list.m_hWnd));
    job.WaitUntilIdle();
    // Row 0 is the first step, row 1 holds "written", row 2 was opened by that line and stays
    // empty, and row 3 is the second step.
    ASSERT_EQ(list.GetItemCount(), 4);
    EXPECT_EQ(list.GetItemText(0, 0), CString(u"menu 1"));
    EXPECT_EQ(list.GetItemText(0, 1), CString(CResString(405)));
    EXPECT_EQ(list.GetItemText(1, 2), CString(u"written"));
    EXPECT_EQ(list.m_stepRow, 3);
    EXPECT_EQ(list.GetItemText(3, 1), CString(CResString(405)));
    EXPECT_EQ(DonePosts(), 1);
}

}  // namespace
