// The disc pane (name, first play, remote keys) and the drop-zone pane
// (name, visual and widget pages), each shown by the host over a project.

#include "MenuPanesTestSupport.h"

#include "core/text/CResString.h"
#include "model/menus/CDvdMenu.h"
#include "model/menus/CDvdMenuDropZone.h"
#include "model/objects/CDvdRemoteCtrl.h"
#include "model/tracks/CDvdPlayList.h"
#include "model/tracks/CDvdTrack.h"
#include "ui/inspector/CWndInspDisc.h"
#include "ui/inspector/CWndInspDropZone.h"
#include "ui/inspector/CWndInspTxt.h"

#include <algorithm>

using namespace insptest;

namespace {

using Heards = std::vector<std::pair<UINT, LPARAM>>;

// Reads the text out of the edit control, not out of the project, so a test sees what the pane
// last drew. A pane that missed a hint gives the old name here.
CString NameShown(CWndInspCommon_NameTgtTab& pane)
{
    CString text;
    pane.GetNameEdit().GetWindowText(text);
    return text;
}

// The project holds one menu, one track and one play list, so a target list can be checked for
// each kind. First play is set before the project's tag becomes current, so the pane fills itself
// from finished data. MakeCurrent ends with Forget, so a test starts with no recorded hints and a
// modified count of zero.
struct DiscPaneTest : HostFixture {
    CDvdMenu* menu = nullptr;
    CDvdTrack* track = nullptr;
    CDvdPlayList* list = nullptr;
    CWndInspDisc* pane = nullptr;

    void SetUp() override
    {
        HostFixture::SetUp();
        project.SetName(u"Holiday");
        menu = project.AddMenu(-1, nullptr);
        track = project.AddTrack(-1, nullptr);
        list = project.AddPlayList(-1, nullptr);
        project.SetFirstPlay(track);
        // The pane comes from the host's own list and is null when the list has none of this
        // class. The fixture only borrows the pointer.
        pane = HostPane<CWndInspDisc>();
        ASSERT_NE(pane, nullptr);
        MakeCurrent(project.GetProjectTag());
        ASSERT_EQ(host.GetShownPane(), pane);
    }
};

TEST_F(DiscPaneTest, TargetComboListsEveryTargetAndShowsFirstPlay)
{
    CWndInspCommon_TgtCombo& combo = pane->GetTargetCombo();
    CString caption;
    combo.m_button.GetWindowText(caption);
    EXPECT_EQ(caption, track->GetDisplayName());
    EXPECT_EQ(NameShown(*pane), CString(u"Holiday"));
    // A reference to the combo's own list, so its size is read before the command below can change
    // anything.
    const auto& targets = combo.GetTargets();
    for (CObject* object : {static_cast<CObject*>(menu), static_cast<CObject*>(track), static_cast<CObject*>(list)})
        EXPECT_NE(std::find(targets.begin(), targets.end(), object), targets.end());

    // Adding objects in SetUp may already have left undo steps, so the test compares against a
    // count taken here.
    const int before = UndoCount();
    // Item ids run from ID_FIRST_ITEM by list index. The id at targets.size() is therefore one
    // past the last target, and choosing it clears first play: with three targets, offsets 0 to 2
    // name objects and offset 3 means none.
    combo.SendMessage(WM_COMMAND, CCtrlComboBtn::ID_FIRST_ITEM + UINT(targets.size()), 0);
    EXPECT_EQ(project.GetFirstPlay(), nullptr);
    EXPECT_EQ(Heard(), (Heards{{ChangeHint::PROJECT_TARGETS, 0}}));
    EXPECT_EQ(UndoCount(), before + 1);
    EXPECT_EQ(document.modified, 1);
}

TEST_F(DiscPaneTest, RefreshesOnItsOwnHintsAndTrackAndMenuChangesOnly)
{
    const struct {
        UINT hint;
        bool refreshes;
    } rows[] = {
        {ChangeHint::PROJECT_RENAMED, true},    {ChangeHint::PROJECT_TARGETS, true},
        {ChangeHint::TRACK_RENAMED, true},      {ChangeHint::MENU_CHANGED, true},
        {ChangeHint::TRACK_SELECTED, false},    {ChangeHint::MENU_SELECTED, false},
        {ChangeHint::PLAYLIST_SELECTED, false},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.hint);
        project.SetName(u"Before");
        // REFRESH puts "Before" on the pane whatever the previous row left there. The second
        // SetName changes the model alone, so "After" can appear only if the row's hint made the
        // pane read the name again.
        host.OnProjectChange(nullptr, ChangeHint::REFRESH, 0);
        project.SetName(u"After");
        host.OnProjectChange(nullptr, row.hint, 0);
        EXPECT_EQ(NameShown(*pane), CString(row.refreshes ? u"After" : u"Before"));
    }
}

TEST_F(DiscPaneTest, RemoteKeyPageEditsTheDiscsKeys)
{
    // Setting a key on the model does not tell the pane, so the hint on the next line has to
    // follow before the combo is read.
    project.GetRemoteCtrl().SetKeyTarget(2, menu);
    host.OnProjectChange(nullptr, ChangeHint::PROJECT_TARGETS, 0);
    CWndInspCommon_Remote& remote = pane->GetRemotePage();
    EXPECT_EQ(remote.GetRemote(), &project.GetRemoteCtrl());
    CString caption;
    remote.GetCombo(2).m_button.GetWindowText(caption);
    EXPECT_EQ(caption, menu->GetDisplayName());
    Forget();
    // The message carries the chosen object in wParam and the combo's id in lParam. ID_FIRST_COMBO
    // + 4 stands for key 4, the same index the model is asked for next.
    remote.SendMessage(WM_USER, reinterpret_cast<WPARAM>(list), CWndInspCommon_Remote::ID_FIRST_COMBO + 4);
    EXPECT_EQ(project.GetRemoteCtrl().GetKeyTarget(4), list);
    EXPECT_EQ(Heard(), (Heards{{ChangeHint::PROJECT_TARGETS, 0}}));
    // The hidden pane lets go of the disc's keys.
    CDvdMenuDropZone prototype;
    // The tag must come from the item AddItem returns, since that is the one in the menu; the
    // prototype is a local. Making a drop zone current takes the disc pane off the screen.
    MakeCurrent(menu->AddItem(&prototype, -1)->GetKindTag());
    EXPECT_EQ(remote.GetRemote(), nullptr);
}

// Binds the pane to the zone that AddItem returned, not to the prototype, which is gone when SetUp
// ends.
struct DropZonePaneTest : HostFixture {
    CDvdMenuDropZone* zone = nullptr;
    CWndInspDropZone* pane = nullptr;

    void SetUp() override
    {
        HostFixture::SetUp();
        CDvdMenu* menu = project.AddMenu(-1, nullptr);
        CDvdMenuDropZone prototype;
        zone = dynamic_cast<CDvdMenuDropZone*>(menu->AddItem(&prototype, -1));
        ASSERT_NE(zone, nullptr);
        pane = HostPane<CWndInspDropZone>();
        ASSERT_NE(pane, nullptr);
        MakeCurrent(zone->GetKindTag());
        ASSERT_EQ(host.GetShownPane(), pane);
    }
};

TEST_F(DropZonePaneTest, HasNoTargetRowAndBindsItsPages)
{
    EXPECT_EQ(pane->GetLayout().FindEntry(CWndInspCommon_NameTgtTab::ID_TARGET), nullptr);
    EXPECT_EQ(pane->GetLayout().FindEntry(CWndInspCommon_NameTgtTab::ID_TARGET_LABEL), nullptr);
    EXPECT_EQ(pane->GetTabs().PageGetCount(), 2);
    EXPECT_EQ(pane->GetVisualPage().GetVisual(), zone->GetVisual());
    EXPECT_EQ(pane->GetWidgetPage().GetItem(), zone);
    // Unbind has to reach both pages; a page left bound would keep a pointer to a zone that may be
    // deleted.
    pane->Unbind();
    EXPECT_EQ(pane->GetVisualPage().GetVisual(), nullptr);
    EXPECT_EQ(pane->GetWidgetPage().GetItem(), nullptr);
}

TEST_F(DropZonePaneTest, VisualPageOffsetEditsKeepTheirWidth)
{
    // The page is selected and the queue pumped before measuring, so the edits have been laid out.
    // The width is a difference of screen coordinates and does not depend on where the frame
    // stands.
    pane->GetTabs().PageSelectionSet(0);
    Pump();
    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(i);
        RECT box;
        pane->GetVisualPage().GetOffsetEdit(i).GetWindowRect(&box);
        EXPECT_GE(box.right - box.left, 30);
    }
}

TEST_F(DropZonePaneTest, PageReportsBecomeZoneChangesAndOnlyTheFinalOneTakesAnUndoStep)
{
    // Flag 0 is the final report. The rows with 1 and 7 show that a nonzero flag need not be 1 to
    // count as in progress. All three rows mark the document modified once; they differ in the
    // parameter and the undo step.
    const struct {
        WPARAM flag;
        LPARAM parameter;
        int undoSteps;
    } rows[] = {{0, MenuChange::DROP_ZONE, 1},
                {1, MenuChange::DROP_ZONE_IN_PROGRESS, 0},
                {7, MenuChange::DROP_ZONE_IN_PROGRESS, 0}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.flag);
        Forget();
        const int before = UndoCount();
        pane->SendMessage(WM_INSP_PAGE_REPORT, row.flag, 0);
        EXPECT_EQ(Heard(), (Heards{{ChangeHint::MENU_CHANGED, row.parameter}}));
        EXPECT_EQ(UndoCount(), before + row.undoSteps);
        EXPECT_EQ(document.modified, 1);
    }
}

TEST_F(DropZonePaneTest, OffsetTypedOnTheVisualPageIsOneZoneChange)
{
    ASSERT_EQ(zone->GetVisual()->SetSourceAndNotify(panestest::Media::Get().Token("still.png")), 0);
    // The visual was changed behind the pane's back, so the page is refreshed first. Forget then
    // drops what that caused, leaving the typed offset as the one change counted.
    host.OnProjectChange(nullptr, ChangeHint::REFRESH, 0);
    Forget();
    const int before = UndoCount();
    panestest::Enter(pane->GetVisualPage().GetOffsetEdit(0), u"12");
    EXPECT_EQ(zone->GetVisual()->GetOffsetX(), 12);
    EXPECT_EQ(Heard(), (Heards{{ChangeHint::MENU_CHANGED, MenuChange::DROP_ZONE}}));
    EXPECT_EQ(UndoCount(), before + 1);
}

}  // namespace
