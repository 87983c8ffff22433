#include "StateTestSupport.h"

namespace {

class CUndoHistoryTest : public ::testing::Test {
protected:
    // A change that snapshots: the project gets one more value.
    void Change(int value)
    {
        project.values.push_back(value);
        project.history.Snapshot();
    }

    TestProject project;
};

TEST_F(CUndoHistoryTest, FiveSnapshotsAllowFourUndos)
{
    project.history.Snapshot();  // the opened, empty project
    for (int v = 1; v <= 5; ++v)
        Change(v);
    EXPECT_EQ(project.history.GetUndoCount(), CUndoHistory::kDepth + 1);
    for (int step = 0; step < 4; ++step) {
        SCOPED_TRACE(step);
        EXPECT_TRUE(project.history.CanUndo());
        EXPECT_TRUE(project.history.Undo());
    }
    EXPECT_FALSE(project.history.CanUndo());
    EXPECT_FALSE(project.history.Undo());
    // The state before the first change is gone; the oldest kept has one value.
    EXPECT_EQ(project.values, std::vector<int>{1});
    EXPECT_EQ(project.history.GetRedoCount(), 4);

    for (int step = 0; step < 4; ++step)
        EXPECT_TRUE(project.history.Redo());
    EXPECT_EQ(project.values, (std::vector<int>{1, 2, 3, 4, 5}));
    EXPECT_FALSE(project.history.Redo());
    EXPECT_EQ(project.history.GetUndoCount(), 5);
}

TEST_F(CUndoHistoryTest, ANewChangeAfterUndoClearsRedo)
{
    project.history.Snapshot();
    Change(1);
    Change(2);
    EXPECT_TRUE(project.history.Undo());
    EXPECT_EQ(project.values, std::vector<int>{1});
    EXPECT_TRUE(project.history.CanRedo());
    Change(9);
    EXPECT_FALSE(project.history.CanRedo());
    EXPECT_TRUE(project.history.Undo());
    EXPECT_EQ(project.values, std::vector<int>{1});
}

TEST_F(CUndoHistoryTest, RedoWithAFullUndoListDropsTheOldestFirst)
{
    project.history.Snapshot();
    Change(1);
    Change(2);
    EXPECT_TRUE(project.history.Undo());
    Change(3);  // redo emptied; undo list: [1,3], [1], []
    Change(4);
    Change(5);  // five snapshots now
    EXPECT_TRUE(project.history.Undo());
    Change(6);  // again five; redo empty
    EXPECT_EQ(project.history.GetUndoCount(), 5);
    EXPECT_TRUE(project.history.Undo());
    EXPECT_TRUE(project.history.Redo());
    EXPECT_EQ(project.history.GetUndoCount(), 5);
}

TEST_F(CUndoHistoryTest, AStepKeepsItsNameThroughUndoAndRedo)
{
    project.history.Snapshot();
    EXPECT_EQ(project.history.GetUndoName(), CString()) << "nothing to undo";
    Change(1);
    project.values.push_back(2);
    project.history.Snapshot(u"Move Track");
    EXPECT_EQ(project.history.GetUndoName(), CString(u"Move Track"));
    EXPECT_EQ(project.history.GetRedoName(), CString());
    ASSERT_TRUE(project.history.Undo());
    EXPECT_EQ(project.history.GetUndoName(), CString()) << "the unnamed step before it";
    EXPECT_EQ(project.history.GetRedoName(), CString(u"Move Track"));
    ASSERT_TRUE(project.history.Redo());
    EXPECT_EQ(project.history.GetUndoName(), CString(u"Move Track"));
    // A change owed while suspended is what Undo takes back next: not the
    // named step.
    project.history.Suspend();
    project.values.push_back(3);
    project.history.Snapshot();
    project.history.Resume();
    EXPECT_EQ(project.history.GetUndoName(), CString());
}

TEST_F(CUndoHistoryTest, UndoRightAfterOpeningDoesNothing)
{
    project.history.Snapshot();
    EXPECT_FALSE(project.history.CanUndo());
    EXPECT_FALSE(project.history.Undo());
    EXPECT_EQ(project.history.GetUndoCount(), 1);
    EXPECT_FALSE(project.history.CanRedo());
}

TEST_F(CUndoHistoryTest, SuspendedHistoryTakesNoSnapshots)
{
    project.history.Suspend();
    project.history.Suspend();
    Change(1);
    project.history.Resume();
    Change(2);
    EXPECT_EQ(project.history.GetUndoCount(), 0);
    project.history.Resume();
    project.history.Resume();  // never below zero
    EXPECT_EQ(project.history.GetSuspendCount(), 0);
    Change(3);
    EXPECT_EQ(project.history.GetUndoCount(), 1);
}

// An edit in progress changes the project with the history suspended: its
// step is owed until a snapshot takes it, and undo or redo take it first, so
// they act on the edit and nothing before it is lost.
TEST_F(CUndoHistoryTest, AChangeMadeWhileSuspendedIsOwedAndTakenBeforeUndoAndRedo)
{
    project.history.Snapshot();
    Change(1);
    project.history.Suspend();
    Change(2);  // typed, reported while typing
    Change(3);
    project.history.Resume();
    EXPECT_TRUE(project.history.HasOwedStep());
    EXPECT_EQ(project.history.GetUndoCount(), 2);

    EXPECT_TRUE(project.history.Undo());
    EXPECT_EQ(project.values, std::vector<int>{1}) << "the typing alone went back";
    EXPECT_FALSE(project.history.HasOwedStep());
    EXPECT_TRUE(project.history.Redo());
    EXPECT_EQ(project.values, (std::vector<int>{1, 2, 3}));
    EXPECT_TRUE(project.history.Undo());
    EXPECT_TRUE(project.history.Undo());
    EXPECT_TRUE(project.values.empty());

    // A change in progress after an undo is newer than what could be redone:
    // redo records it and finds nothing left to redo.
    project.history.Suspend();
    Change(7);
    project.history.Resume();
    EXPECT_TRUE(project.history.CanRedo());
    EXPECT_FALSE(project.history.Redo());
    EXPECT_EQ(project.values, std::vector<int>{7});
    EXPECT_TRUE(project.history.Undo());
    EXPECT_TRUE(project.values.empty());
}

TEST_F(CUndoHistoryTest, AnOwedStepWaitsWhileSuspendedAndGoesWithClear)
{
    project.history.Snapshot();
    project.history.Suspend();
    Change(1);
    project.history.TakeOwedStep();  // still suspended: nothing taken
    EXPECT_TRUE(project.history.HasOwedStep());
    EXPECT_EQ(project.history.GetUndoCount(), 1);
    project.history.Resume();
    project.history.TakeOwedStep();
    EXPECT_FALSE(project.history.HasOwedStep());
    EXPECT_EQ(project.history.GetUndoCount(), 2);
    project.history.TakeOwedStep();  // nothing owed: no empty step
    EXPECT_EQ(project.history.GetUndoCount(), 2);

    project.history.Suspend();
    Change(2);
    project.history.Resume();
    project.history.Clear();  // a new or opened project owes nothing
    EXPECT_FALSE(project.history.HasOwedStep());
}

TEST_F(CUndoHistoryTest, AFailedRestoreLeavesTheProjectUntouched)
{
    project.values = {1, 2, 3};
    // A snapshot that claims more values than it holds.
    CMemFile truncated;
    {
        CArchive ar(&truncated, CArchive::store);
        ar << 1000 << 5;
        ar.Close();
    }
    EXPECT_FALSE(project.history.Restore(truncated));
    EXPECT_EQ(project.values, (std::vector<int>{1, 2, 3}));

    CMemFile empty;
    EXPECT_FALSE(project.history.Restore(empty));
    EXPECT_EQ(project.values, (std::vector<int>{1, 2, 3}));

    CMemFile good;
    {
        CArchive ar(&good, CArchive::store);
        ar << 1 << 77;
        ar.Close();
    }
    EXPECT_TRUE(project.history.Restore(good));
    EXPECT_EQ(project.values, std::vector<int>{77});
}

TEST_F(CUndoHistoryTest, AFailedSnapshotLeavesTheListsAlone)
{
    project.history.Snapshot();
    Change(1);
    EXPECT_TRUE(project.history.Undo());
    project.history.failNextSave = true;
    EXPECT_THROW(project.history.Snapshot(), CArchiveException);
    EXPECT_EQ(project.history.GetUndoCount(), 1);
    EXPECT_EQ(project.history.GetRedoCount(), 1);
}

TEST_F(CUndoHistoryTest, ClearAndReset)
{
    project.history.Snapshot();
    Change(1);
    EXPECT_TRUE(project.history.Undo());
    project.history.Clear();
    EXPECT_EQ(project.history.GetUndoCount(), 0);
    EXPECT_EQ(project.history.GetRedoCount(), 0);
    project.values = {4};
    project.history.ResetProject();
    EXPECT_TRUE(project.values.empty());
}

}  // namespace
