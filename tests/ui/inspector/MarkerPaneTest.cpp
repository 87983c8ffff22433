// The chapter-mark pane: its name combo, the position and still time of its
// general page, and its commands, on a track with the shared 60-second PAL
// video (1500 frames) and on tracks without video.

#include "BoxAnswers.h"
#include "PaneMediaTestSupport.h"

#include "tests/model/ModelTestSupport.h"

#include "core/text/CResString.h"
#include "model/menus/CDvdMenu.h"
#include "model/tracks/CDvdTrack.h"
#include "model/tracks/CDvdTrackMark.h"
#include "platform/lang/CLangModule.h"
#include "ui/inspector/CWndInspMarker.h"
#include "ui/inspector/CWndInspTrack.h"

using namespace insptest;

namespace {

// Both the combo's notifications and the name key message identify the control by this id.
constexpr UINT kNameCombo = CWndInspMarker::ID_NAME_COMBO;

// Leaves the track null until a test makes one, because some tests need a track without video.
// Marks are looked up by index each time, since edits can delete or reorder them.
struct MarkerPaneTest : PaneMediaTest {
    CWndInspMarker* pane = nullptr;
    CDvdTrack* track = nullptr;

    void SetUp() override
    {
        PaneMediaTest::SetUp();
        pane = FindPane<CWndInspMarker>();
        ASSERT_NE(pane, nullptr);
    }
    // A track of the video with marks at 0 (locked), 250 and 500.
    void VideoTrack()
    {
        track = TrackWithVideo(Project());
        // The track arrives with its locked mark at frame 0, so the two added below make three.
        ASSERT_EQ(track->GetMarkCount(), 1);
        ASSERT_NE(track->AddMark(0, 250, u""), nullptr);
        ASSERT_NE(track->AddMark(0, 500, u""), nullptr);
    }
    // Walks the track's list from its first mark and gives null when the index lies past the end.
    // The index is the place in the list at the time of the call, so after a move the same index
    // can mean another mark.
    CDvdTrackMark* Mark(int index)
    {
        POSITION pos = track->GetFirstMarkPosition();
        for (int i = 0; i < index && pos; ++i)
            track->GetNextMark(pos);
        return pos ? track->GetMarkAt(pos) : nullptr;
    }
    CString ComboText()
    {
        CString text;
        pane->GetNameCombo().GetWindowText(text);
        return text;
    }
    CString PositionShown() { return pane->GetGeneralPage().GetPositionEdit().GetText(); }
    // SetTime only fills the field; the Enter that follows makes the page check the position and
    // store or refuse it.
    void TypePosition(int h, int m, int s, int f)
    {
        pane->GetGeneralPage().GetPositionEdit().SetTime(h, m, s, f);
        Enter(&pane->GetGeneralPage(), CWndInspMarkerGen::ID_POSITION);
    }
    // Changes the text and tells the pane it was edited. Nothing is stored yet: that takes the
    // Return key or loss of focus, so an edit and its commit together make one change.
    void NameEdit(const char16_t* text)
    {
        pane->GetNameCombo().SetWindowText(text);
        pane->SendMessage(WM_COMMAND, MAKEWPARAM(kNameCombo, CBN_EDITCHANGE),
                          reinterpret_cast<LPARAM>(pane->GetNameCombo().m_hWnd));
    }
    // What the recorder holds after a single change to the marks.
    const Heard kReport{{ChangeHint::TRACK_CHANGED, TrackChange::MARKS}};
};

TEST_F(MarkerPaneTest, NameComboOffersTheNumberedCaptionAndChoosingItClearsTheName)
{
    VideoTrack();
    Mark(2)->SetName(u"Finale");
    MakeCurrent(Mark(2)->GetKindTag());
    ASSERT_EQ(host.GetShownPane(), pane);
    ASSERT_EQ(pane->GetNameCombo().GetCount(), 1);
    CString item;
    pane->GetNameCombo().GetLBText(0, item);
    // The caption counts from one, so the mark at index 2 is offered as number 3.
    EXPECT_EQ(item, CString(CResString(142)) + u" 3");
    EXPECT_EQ(ComboText(), CString(u"Finale"));
    pane->GetNameCombo().SetCurSel(0);
    pane->SendMessage(WM_COMMAND, MAKEWPARAM(kNameCombo, CBN_SELENDOK),
                      reinterpret_cast<LPARAM>(pane->GetNameCombo().m_hWnd));
    // Choosing the caption stores an empty name, not the caption's text, so no number is fixed in
    // the mark.
    EXPECT_EQ(CString(Mark(2)->GetName()), CString());
    EXPECT_EQ(Changes(), kReport);
}

TEST_F(MarkerPaneTest, TypedNamesAreStoredEvenEmpty)
{
    VideoTrack();
    Mark(1)->SetName(u"Old");
    MakeCurrent(Mark(1)->GetKindTag());
    NameEdit(u"Intro");
    pane->SendMessage(CWndInspMarker::WM_NAME_KEY, VK_RETURN, kNameCombo);
    EXPECT_EQ(CString(Mark(1)->GetName()), CString(u"Intro"));
    NameEdit(u"");
    // The second name is committed by leaving the field, where the first used Return. An empty
    // text is a valid name here and replaces the old one.
    pane->SendMessage(WM_COMMAND, MAKEWPARAM(kNameCombo, CBN_KILLFOCUS),
                      reinterpret_cast<LPARAM>(pane->GetNameCombo().m_hWnd));
    EXPECT_EQ(CString(Mark(1)->GetName()), CString());
    EXPECT_EQ(Changes(), Heard(2, kReport.front()));
    // Two commits bring the count to 3, as one step was there before them.
    EXPECT_EQ(UndoCount(), 3);
}

TEST_F(MarkerPaneTest, TypedPositionsAreRefusedOnTheLockedMarkPastTheVideoAndOnAnotherMark)
{
    VideoTrack();
    MakeCurrent(Mark(0)->GetKindTag());
    const CString start = PositionShown();
    // Ten seconds is a free position within the video, so the refusal is due to the lock alone.
    TypePosition(0, 0, 10, 0);
    EXPECT_EQ(Mark(0)->GetFrame(), 0);
    EXPECT_EQ(PositionShown(), start);

    // The pointer is kept because the mark later moves past the third one, after which Mark(1)
    // would give a different mark.
    CDvdTrackMark* second = Mark(1);
    MakeCurrent(second->GetKindTag());
    const CString shown = PositionShown();
    // The upper limit is the last frame: 59 x 25 + 24 = 1499, one less than the 1500 frames.
    const CString range = u"Please specify a position between 00:00:00:00 and 00:00:59:24.";
    const CString taken = CLangModule::Get().LoadString(651);
    // The video has a key frame every 12 frames; a chapter starts at the
    // nearest one.
    const struct {
        int h, m, s, f;
        CString message;
    } refused[] = {
        {0, 1, 0, 0, range},   // frame 1500: past the video's last frame
        {0, 1, 30, 0, range},  // far past it
        {0, 0, 20, 0, taken},  // frame 500, the third mark's
        {0, 0, 0, 5, taken},   // frame 5 starts at the first chapter's key frame 0
        {0, 0, 20, 3, taken},  // frame 503 and the third mark's 500 both start at 504
    };
    for (const auto& row : refused) {
        SCOPED_TRACE(row.s * 25 + row.f);
        EXPECT_EQ(OneBoxText([&] { TypePosition(row.h, row.m, row.s, row.f); }), row.message);
        // A refusal leaves the mark on 250, which is not a key frame itself. Marks added through
        // the model keep their raw frame; only typed positions are moved.
        EXPECT_EQ(second->GetFrame(), 250);
        EXPECT_EQ(track->GetMarkCount(), 3);
        EXPECT_EQ(PositionShown(), shown);
    }
    EXPECT_TRUE(Changes().empty());
    // A position taken goes to its key frame at once (the timeline only
    // shows it).
    TypePosition(0, 0, 0, 7);  // starts at key frame 12, which no chapter has
    // Frame 7 lies 5 from key frame 12 and 7 from key frame 0, so it goes to 12. Frame 5 above
    // lies nearer to 0 and was refused.
    EXPECT_EQ(second->GetFrame(), 12);
    EXPECT_EQ(PositionShown(), u"00:00:00:12");
    TypePosition(0, 0, 59, 24);  // the last frame, 1499, a key frame of its own
    EXPECT_EQ(second->GetFrame(), 1499);
    // From 1499 the mark sorts after the one at 500, so its index goes from 1 to 2.
    EXPECT_EQ(track->GetMarkIndex(second), 2);
    EXPECT_EQ(Changes(), Heard(2, kReport.front()));
    EXPECT_EQ(UndoCount(), 3);
}

TEST_F(MarkerPaneTest, PositionsTurnIntoFramesAtTheTracksRate)
{
    // Tracks without video run at the default rate the "IsPAL" setting names.
    SettingGuard pal(CGlobal::SETTING_ISPAL);
    // One minute is 60 x 25 = 1500 frames with the setting at 1, and about 60 x 29.97, or 1798
    // whole frames, with it at 0.
    const std::pair<const char16_t*, int> rows[] = {{u"0", 1798}, {u"1", 1500}};
    for (const auto& [isPal, frame] : rows) {
        SCOPED_TRACE(frame);
        CGlobal::Instance().SetSetting(CGlobal::SETTING_ISPAL, isPal);
        // Each row adds its track after the setting has changed, so track and pane both work at
        // the new rate. With no video there are no key frames to move to, and the exact frame is
        // kept.
        track = Project().AddTrack(-1, nullptr);
        CDvdTrackMark* mark = track->AddMark(0, 100, u"");
        ASSERT_NE(mark, nullptr);
        MakeCurrent(mark->GetKindTag());
        TypePosition(0, 1, 0, 0);
        EXPECT_EQ(mark->GetFrame(), frame);
    }
}

TEST_F(MarkerPaneTest, DeleteCommandsSpareTheLockedMark)
{
    VideoTrack();
    MakeCurrent(Mark(0)->GetKindTag());
    EXPECT_FALSE(State(pane, 32803).enabled);
    MakeCurrent(Mark(1)->GetKindTag());
    EXPECT_TRUE(State(pane, 32803).enabled);
    // Removes the marks at 250 and 500 in one command with one report, whichever of them is
    // current. The locked mark stays.
    Command(pane, 32804);
    ASSERT_EQ(track->GetMarkCount(), 1);
    EXPECT_TRUE(Mark(0)->IsLocked());
    EXPECT_EQ(Changes(), kReport);
    // The deleted mark's pane gives way to the track's.
    EXPECT_EQ(host.GetShownPane(), FindPane<CWndInspTrack>());
}

TEST_F(MarkerPaneTest, NextAndPreviousMoveThePaneToTheOtherMark)
{
    VideoTrack();
    MakeCurrent(Mark(0)->GetKindTag());
    EXPECT_FALSE(State(pane, 32807).enabled);
    EXPECT_TRUE(State(pane, 32806).enabled);
    // Moving on changes three things that must agree: the application's current object, the
    // track's current mark and the mark bound to the general page.
    Command(pane, 32806);
    EXPECT_EQ(CGlobal::Instance().GetCurrentObject(), Mark(1)->GetKindTag());
    EXPECT_EQ(track->GetCurrentMark(), Mark(1));
    EXPECT_EQ(pane->GetGeneralPage().GetMark(), Mark(1));
    EXPECT_EQ(Changes(), kReport);
    Command(pane, 32806);
    // The pane is now on the third and last mark, so there is no next one and the command is off.
    EXPECT_FALSE(State(pane, 32806).enabled);
    Command(pane, 32807);
    EXPECT_EQ(pane->GetGeneralPage().GetMark(), Mark(1));
}

TEST_F(MarkerPaneTest, StillTimeIsStoredOnceAndRefusedBeyondWhatTheDiscHolds)
{
    VideoTrack();
    MakeCurrent(Mark(1)->GetKindTag());
    CWndInspCommon_Pause& still = pane->GetGeneralPage().GetStillPage();
    still.GetSecondsEdit().SetText(u"7");
    Enter(&still, CWndInspCommon_Pause::ID_SECONDS);
    EXPECT_EQ(Mark(1)->GetStillTime(), 7);
    // Entering the value already stored must do nothing, so there is still one report and one step
    // more than before.
    Enter(&still, CWndInspCommon_Pause::ID_SECONDS);
    EXPECT_EQ(Changes(), kReport);
    EXPECT_EQ(UndoCount(), 2);
    // Clears the report of the accepted value, so the empty check at the end covers the refusals
    // alone.
    Forget();
    // Leaving the field (code 0) refuses as Enter does.
    for (WPARAM code : {WPARAM(13), WPARAM(0)}) {
        still.GetSecondsEdit().SetText(u"300");
        EXPECT_EQ(OneBoxText([&] {
                      still.SendMessage(CCtrlEdit::EditEnterMessage(), code, CWndInspCommon_Pause::ID_SECONDS);
                  }),
                  CString(u"Please specify a numeric value between 0 and 254."));
        EXPECT_EQ(Mark(1)->GetStillTime(), 7);
        // After a refusal the field goes back to the stored 7, so it never keeps showing a value
        // the mark does not have.
        EXPECT_EQ(still.GetSecondsEdit().GetText(), CString(u"7"));
    }
    EXPECT_TRUE(Changes().empty());
}

TEST_F(MarkerPaneTest, FileCommandsNeedTheTracksVideoAndReachTheirFiles)
{
    // Without a video only the list export is offered.
    CDvdTrack* bare = Project().AddTrack(-1, nullptr);
    // A track without video starts with no mark that this test could use, so one is added at frame
    // 0.
    CDvdTrackMark* loose = bare->AddMark(0, 0, u"");
    ASSERT_NE(loose, nullptr);
    MakeCurrent(loose->GetKindTag());
    EXPECT_FALSE(State(pane, 32805).enabled);
    EXPECT_FALSE(State(pane, 32808).enabled);
    EXPECT_TRUE(State(pane, 34047).enabled);

    VideoTrack();
    MakeCurrent(Mark(1)->GetKindTag());
    for (const UINT id : {32805u, 32808u, 34047u})
        EXPECT_TRUE(State(pane, id).enabled) << id;

    // The answer is set before the command because the file box opens and closes within the call.
    AnswerFile(Media("still.jpg"), 1);
    Command(pane, 32808);
    // A JPEG file begins with the bytes FF D8, which is enough to show that a picture was written.
    EXPECT_EQ(assettest::ReadText(Media("still.jpg")).substr(0, 2), "\xFF\xD8");

    AnswerFile(Media("marks"), 1);
    // The answered path has no extension, and the export adds .txt.
    Command(pane, 34047);
    // Frames 250 and 500 at 25 a second give 10 and 20 seconds. The marks have no names, so
    // nothing stands between the tab and the line end.
    EXPECT_EQ(assettest::ReadText(Media("marks.txt")), "00:00:00.00\t\r\n00:00:10.00\t\r\n00:00:20.00\t\r\n");

    // The import replaces the marks after the first (this pane's among them).
    assettest::WriteText(Media("list.txt"), "00:00:20 Twenty\r\n");
    AnswerFile(Media("list.txt"));
    Command(pane, 32805);
    // The first mark stays and the one line of the list adds a second; the marks at 250 and 500
    // are gone.
    EXPECT_EQ(track->GetMarkCount(), 2);
    EXPECT_EQ(CString(Mark(1)->GetName()).ToUtf8(), "Twenty");
    EXPECT_EQ(Changes(), kReport);
}

TEST_F(MarkerPaneTest, PickedTargetsAreOneUndoStepEach)
{
    VideoTrack();
    CDvdMenu* menu = Project().AddMenu(-1, nullptr);
    MakeCurrent(Mark(1)->GetKindTag());
    // Sends the message a finished choice of target would send, with the object in wParam, so no
    // menu has to open.
    pane->SendMessage(CWndInspCommon_NameTgtTab::WM_TARGET_PICKED, reinterpret_cast<WPARAM>(menu), 4099);
    EXPECT_EQ(Mark(1)->GetTarget(), menu);
    EXPECT_EQ(Changes(), kReport);
    EXPECT_EQ(UndoCount(), 2);
    EXPECT_EQ(bound->document.marks, 1);

    // The track's own pane: the same for the track's end target.
    auto* trackPane = FindPane<CWndInspTrack>();
    ASSERT_NE(trackPane, nullptr);
    MakeCurrent(track->GetKindTag());
    trackPane->SendMessage(CWndInspCommon_NameTgtTab::WM_TARGET_PICKED, reinterpret_cast<WPARAM>(menu), 4099);
    EXPECT_EQ(track->GetTarget(), menu);
    // Only the number of reports is checked, since the track's end target is not a change to its
    // marks.
    EXPECT_EQ(Changes().size(), 1u);
    EXPECT_EQ(UndoCount(), 2);
    EXPECT_EQ(bound->document.marks, 1);
}

}  // namespace
