// The track pane (video facts, 16:9 display modes, still time, remote keys,
// user operations), the user-operation page on a menu, and the menu-text
// pane's reports while typing.

#include "PaneMediaTestSupport.h"

#include "core/text/CResString.h"
#include "model/menus/CDvdMenu.h"
#include "model/menus/CDvdMenuText.h"
#include "model/tracks/CDvdTrack.h"
#include "ui/inspector/CWndInspTrack.h"
#include "ui/inspector/CWndInspTxt.h"
#include "ui/inspector/CWndInspUop.h"

using namespace insptest;

namespace {

// Returns a copy of the window's text, so that an EXPECT_EQ can compare it with a CString in one
// expression.
CString TextOf(CWnd& window)
{
    CString text;
    window.GetWindowText(text);
    return text;
}

// Tests run against the track pane that the base fixture has already built. The pane is looked up,
// not created, so the pointer is borrowed.
struct TrackPaneTest : PaneMediaTest {
    CWndInspTrack* pane = nullptr;

    void SetUp() override
    {
        // The base set-up has to come first, because FindPane searches what it builds. A fatal
        // failure in SetUp makes the framework skip the test body, so no test runs with a null
        // pane.
        PaneMediaTest::SetUp();
        pane = FindPane<CWndInspTrack>();
        ASSERT_NE(pane, nullptr);
    }
    CWndInspTrackGen& General() { return pane->GetGeneralPage(); }
};

TEST_F(TrackPaneTest, VideoFactsAndTheirAbsence)
{
    CDvdTrack* film = TrackWithVideo(Project());
    // A track added without video has no facts to show, which is the second half of this test.
    CDvdTrack* empty = Project().AddTrack(-1, nullptr);
    MakeCurrent(film->GetKindTag());
    // Row 0 joins two resource strings with a space. This 720x576 video at 25 frames takes strings
    // 171 and 181; the next test's facts take 170 and 176.
    EXPECT_EQ(TextOf(General().GetValue(0)), CResString(171) + u" " + CResString(181));
    EXPECT_EQ(TextOf(General().GetValue(1)), CString(u"720x576"));
    EXPECT_EQ(TextOf(General().GetValue(2)), CString(u"25.00"));
    // Here row 3 is checked just for being enabled, because the bit rate depends on the media. Its
    // text is pinned in the next test, where the rate is given.
    EXPECT_TRUE(General().GetValue(3).IsWindowEnabled());

    MakeCurrent(empty->GetKindTag());
    // Without video all four rows show the same placeholder, string 175, and are disabled. The
    // film was shown just before, so this also proves that its values do not linger.
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(TextOf(General().GetValue(i)), CString(CResString(175)));
        EXPECT_FALSE(General().GetValue(i).IsWindowEnabled());
    }
    EXPECT_FALSE(General().GetModes().IsWindowEnabled());
    EXPECT_EQ(TextOf(General().GetModes().m_button), CString(CResString(218)));
}

TEST_F(TrackPaneTest, FactsAreFormattedAndOnly16By9OffersTheModes)
{
    CDvdTrack* track = Project().AddTrack(-1, nullptr);
    MakeCurrent(track->GetKindTag());
    // The facts are filled in by hand and handed straight to the page, so the formatting is tested
    // without media of this kind.
    TrackVideoFacts facts;
    facts.mpeg2 = false;
    // 30000 / 1001 is 29.97003, which the page shows with two decimals as 29.97.
    facts.frameRate = 30000.0 / 1001.0;
    facts.width = 352;
    facts.height = 240;
    // The rate is in bits per second and is shown divided by 1000: 9800000 becomes 9800 kbps.
    facts.bitRate = 9800000.0;
    General().ShowVideo(&facts, TRUE, TRUE);
    EXPECT_EQ(TextOf(General().GetValue(0)), CResString(170) + u" " + CResString(176));
    EXPECT_EQ(TextOf(General().GetValue(2)), CString(u"29.97"));
    EXPECT_EQ(TextOf(General().GetValue(3)), CString(u"9800 kbps"));
    // 4:3 video: the pair (1, 1) is not offered.
    EXPECT_FALSE(General().GetModes().IsWindowEnabled());
    EXPECT_EQ(TextOf(General().GetModes().m_button), CString(CResString(218)));
    // The aspect flag is the one fact that changes between the two calls, so the combo's new state
    // can come from nothing else.
    facts.wide = true;
    General().ShowVideo(&facts, TRUE, TRUE);
    EXPECT_TRUE(General().GetModes().IsWindowEnabled());
    // Entry 2 stands for both modes together, matching the two TRUE arguments. The next test uses
    // the same index in the other direction.
    EXPECT_EQ(General().GetModes().GetCurSel(), 2);
}

TEST_F(TrackPaneTest, ADisplayModeReachesEveryTrackInOneStep)
{
    CDvdTrack* tracks[3] = {Project().AddTrack(-1, nullptr), Project().AddTrack(-1, nullptr),
                            Project().AddTrack(-1, nullptr)};
    // One track starts with a different pair, so the edit has to overwrite an existing choice and
    // not just fill in equal defaults.
    tracks[2]->SetWideDisplayModes(FALSE, TRUE);
    MakeCurrent(tracks[0]->GetKindTag());
    // The selection is set before the notification is sent by hand, because the handler must find
    // the new entry when it runs.
    General().GetModes().SetCurSel(2);
    General().SendMessage(WM_COMMAND, MAKEWPARAM(CWndInspTrackGen::ID_MODES, CBN_SELENDOK),
                          reinterpret_cast<LPARAM>(General().GetModes().m_hWnd));
    for (CDvdTrack* track : tracks) {
        BOOL letterbox = FALSE, panScan = FALSE;
        track->GetWideDisplayModes(letterbox, panScan);
        EXPECT_TRUE(letterbox && panScan);
    }
    // Three tracks changed, yet one change is heard, one undo step is added and the document is
    // marked once. Reporting per track would give three of each.
    EXPECT_EQ(Changes(), (Heard{{ChangeHint::TRACK_CHANGED, 0}}));
    // The count stands at 1 before an edit, as the typing test below shows, so 2 means exactly one
    // new step.
    EXPECT_EQ(UndoCount(), 2);
    EXPECT_EQ(bound->document.marks, 1);
}

TEST_F(TrackPaneTest, UserOperationEditsAreReportedAndKeepTheHighBits)
{
    CDvdTrack* track = Project().AddTrack(-1, nullptr);
    // Bit 0 is the first row's operation. Bits 25 to 31 are also set, and the edit below must
    // carry them through unchanged.
    track->SetProhibitedOps(0xFE000001);
    MakeCurrent(track->GetKindTag());
    CWndInspUop& page = pane->GetUopPage();
    EXPECT_EQ(page.GetList().GetCheckbox(0, 0), 1);
    EXPECT_EQ(page.GetList().GetCheckbox(16, 0), 0);
    // The box is ticked first and the click message follows with row and column, as the page works
    // from the list's state. Row 16 is bit 16, so 0xFE000001 becomes 0xFE010001.
    page.GetList().SetCheckbox(16, 0, 1);
    page.SendMessage(CCtrlList2::CheckboxClickedMessage(), 16, 0);
    EXPECT_EQ(track->GetProhibitedOps(), 0xFE010001u);
    EXPECT_EQ(Changes(), (Heard{{ChangeHint::TRACK_CHANGED, 0}}));
    EXPECT_EQ(UndoCount(), 2);
    // Nothing changed, nothing reported.
    page.SendMessage(CCtrlList2::CheckboxClickedMessage(), 16, 0);
    // Changes() accumulates over the test, so a size of 1 means the second click added nothing.
    // The list still matched the stored mask at that point.
    EXPECT_EQ(Changes().size(), 1u);
}

TEST_F(TrackPaneTest, UserOperationPageOnAMenu)
{
    CDvdMenu* menu = Project().AddMenu(-1, nullptr);
    // The page is built directly on the frame, outside any pane, so its report can be read from
    // the frame's own log.
    CWndInspUop page;
    ASSERT_TRUE(page.Create(WS_CHILD | WS_VISIBLE, RECT{0, 0, 200, 300}, &frame, 5));
    page.SetReport(1024, 0);
    ASSERT_EQ(page.GetList().GetItemCount(), CWndInspUop::kRows);
    // Column 0 holds the checkbox and column 1 the text, which comes from RowText for the same row
    // index that selects the bit.
    EXPECT_EQ(page.GetList().GetItemText(16, 1), CString(CResString(CWndInspUop::RowText(16))));
    page.SetObject(menu);
    page.GetList().SetCheckbox(16, 0, 1);
    // Clearing the log after the set-up leaves the click as the sole source of the message counted
    // below.
    frame.log.clear();
    page.SendMessage(CCtrlList2::CheckboxClickedMessage(), 16, 0);
    // The new menu prohibits nothing, so ticking row 16 gives 1 << 16, which is 0x10000.
    EXPECT_EQ(menu->GetProhibitedOps(), 0x10000u);
    ASSERT_EQ(frame.Count(CWndInspector::WM_FORWARD_CHANGE), 1);
}

TEST_F(TrackPaneTest, StillTimeAndRemoteKeysAreOneStepEach)
{
    CDvdTrack* track = Project().AddTrack(-1, nullptr);
    CDvdMenu* menu = Project().AddMenu(-1, nullptr);
    MakeCurrent(track->GetKindTag());
    CWndInspCommon_Pause& still = General().GetStillPage();
    // Both radio buttons are set by hand, because sending the notification to the page does not
    // change a button's check state.
    still.GetInfiniteRadio().SetCheck(BST_CHECKED);
    still.GetSecondsRadio().SetCheck(BST_UNCHECKED);
    still.SendMessage(WM_COMMAND, MAKEWPARAM(CWndInspCommon_Pause::ID_INFINITE_RADIO, BN_CLICKED),
                      reinterpret_cast<LPARAM>(still.GetInfiniteRadio().m_hWnd));
    // An infinite still is stored as -1 in the same field that otherwise holds the time.
    EXPECT_EQ(track->GetStillTime(), -1);
    EXPECT_EQ(Changes(), (Heard{{ChangeHint::TRACK_CHANGED, 0}}));
    // The remote page takes the target in the first parameter and the combo's id in the second.
    // The id's distance from ID_FIRST_COMBO is the key index, here 2.
    pane->GetRemotePage().SendMessage(WM_USER, reinterpret_cast<WPARAM>(menu), CWndInspCommon_Remote::ID_FIRST_COMBO + 2);
    EXPECT_EQ(track->GetRemoteCtrl().GetKeyTarget(2), menu);
    // A key target is reported as a change of the project's targets, not of the track. The earlier
    // still-time entry is still in the list.
    EXPECT_EQ(Changes(), (Heard{{ChangeHint::TRACK_CHANGED, 0}, {ChangeHint::PROJECT_TARGETS, 0}}));
    // One step at the start plus one for each of the two edits makes 3.
    EXPECT_EQ(UndoCount(), 3);
}

// ---- Menu text ----------------------------------------------------------------------------------

struct TextPaneTest : PaneMediaTest {
    CWndInspTxt* pane = nullptr;
    // Points into the menu, so it is valid until an undo replaces the objects. After that, read
    // the text through MenuTextNow().
    CDvdMenuText* text = nullptr;

    void SetUp() override
    {
        PaneMediaTest::SetUp();
        pane = FindPane<CWndInspTxt>();
        ASSERT_NE(pane, nullptr);
        CDvdMenu* menu = Project().AddMenu(-1, nullptr);
        CDvdMenuText prototype;
        // The test keeps the item that AddItem returns, not the prototype, which ends with this
        // function.
        text = static_cast<CDvdMenuText*>(menu->AddItem(&prototype, -1));
        ASSERT_NE(text, nullptr);
        // The old text is in place before the item becomes current, so the pane opens with it and
        // the set-up counts as no edit.
        text->GetText().SetText(u"Old");
        MakeCurrent(text->GetKindTag());
    }
    CEdit& Edit() { return pane->GetEditor().GetEdit(); }
    // Gives an empty string when there is no menu, no item or an item of another type, so a lost
    // object shows up as a failed comparison and not as a crash.
    CString MenuTextNow()
    {
        // Undo replaces the objects: look the item up again.
        CDvdMenu* menu = Project().GetMenuAt(0);
        POSITION pos = menu ? menu->GetFirstItemPosition() : nullptr;
        auto* item = pos ? dynamic_cast<CDvdMenuText*>(menu->GetNextItem(pos)) : nullptr;
        return item ? CString(item->GetText().GetText()) : CString();
    }
};

TEST_F(TextPaneTest, KeystrokesRefreshWithoutUndoStepsAndFocusLossTakesOne)
{
    // The text grows by one character per pass, from "N" to the full title, so ten passes stand
    // for ten keystrokes.
    const CString typed = u"New title!";
    ASSERT_EQ(typed.GetLength(), 10);
    for (int n = 1; n <= typed.GetLength(); ++n)
        Edit().SetWindowText(typed.Left(n));
    const Heard keystrokes = Changes();
    // Ten equal entries are expected, one per pass, all flagged as in progress. The undo count
    // stays at 1, though the document is already marked as changed.
    EXPECT_EQ(keystrokes, Heard(10, {ChangeHint::MENU_CHANGED, MenuChange::TEXT_IN_PROGRESS}));
    EXPECT_EQ(UndoCount(), 1);
    EXPECT_GT(bound->document.marks, 0);
    // The loss of focus is sent by hand to the edit's parent. It turns the running input into one
    // finished edit, with its own report and undo step.
    pane->GetEditor().SendMessage(WM_COMMAND, MAKEWPARAM(CWndTextEditor::ID_EDIT, EN_KILLFOCUS),
                                  reinterpret_cast<LPARAM>(Edit().m_hWnd));
    EXPECT_EQ(Changes().back(), std::make_pair(ChangeHint::MENU_CHANGED, LPARAM(MenuChange::TEXT)));
    EXPECT_EQ(UndoCount(), 2);
    EXPECT_EQ(MenuTextNow(), typed);
    // A single undo goes from the full title back to "Old", so none of the in-between texts was
    // kept as a step.
    ASSERT_TRUE(Project().GetUndoHistory().Undo());
    EXPECT_EQ(MenuTextNow(), CString(u"Old"));
}

}  // namespace
