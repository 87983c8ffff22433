// The track preview and the track editor on generated media: back-buffer
// sizes, a device kept across tracks sharing a video and reset after a loss,
// the end of the clip, the context menu; the editor's view switch, zoom,
// paging during playback, audio heads, the playback timer and one undo step
// per timeline edit.

#include "tests/ui/editors/EditorsTestSupport.h"
#include "tests/ui/editors/TimeLineTestSupport.h"
#include "tests/fixtures/TestMedia.h"

#include "core/state/CGlobal.h"
#include "core/state/CUndoHistory.h"
#include "core/state/ChangeHints.h"
#include "model/tracks/CDvdTrack.h"
#include "model/tracks/CDvdTrackMark.h"
#include "model/tracks/CDvdTrackSubpic.h"
#include "platform/d3d8/D3D8Hooks.h"
#include "platform/d3d8/D3D8Testing.h"
#include "platform/dshow/DShowClock.h"
#include "platform/win/CModalResponder.h"
#include "platform/win/WinHost.h"
#include "platform/win/WinUser.h"
#include "ui/editors/CTimeLineStreams.h"
#include "ui/editors/CWndTrackEditor.h"
#include "ui/editors/CWndTrackPreviewD3D.h"
#include "ui/shell/DropHandlers.h"

#include <QTest>
#include <QThread>

#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <memory>
#include <ostream>
#include <vector>

namespace {

using editorstest::Pump;
using timelinetest::TimeLineTest;

// Fixture for the preview alone: a visible child of the recording owner, with no track editor
// around it. Teardown runs in the reverse order of set up, so the preview's window is destroyed
// and the message queue drained while the owner and the bound project still exist.
class PreviewTest : public TimeLineTest {
protected:
    void SetUp() override
    {
        TimeLineTest::SetUp();
        ASSERT_TRUE(
            preview.Create(RECT{0, 0, 400, 300}, WS_CHILD | WS_VISIBLE, &owner, 4100, TrackEditorMsg::WM_PLAY_STATE));
    }
    void TearDown() override
    {
        preview.DestroyWindow();
        Pump();
        TimeLineTest::TearDown();
    }
    CWndTrackPreviewD3D preview;
};

// Checks how the back buffer gets its size, and that a track without video leaves the last size in
// place. The order of the cases matters: the buffer left by the last row of the table is what the
// second half expects to find.
TEST_F(PreviewTest, BackBufferFollowsTheVideoAndIsKeptWithoutOne)
{
    struct Row {
        const char* kind;
        int width, height;
    };
    // The buffer has square pixels and one side of the coded picture is stretched to the display
    // aspect. 720x576 at 16:9 becomes 576 * 16 / 9 = 1024 wide; 720x480 at 4:3 keeps its width and
    // becomes 720 * 3 / 4 = 540 high.
    const Row rows[] = {{"wide", 1024, 576}, {"ntsc", 720, 540}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.kind);
        // Each kind gets a file name of its own; with the default name both copies would be
        // film.mpg in the same media folder.
        ASSERT_EQ(preview.SetTrack(TrackWith(row.kind, std::string(row.kind) + ".mpg")), 0);
        EXPECT_EQ(preview.GetBackBufferSize().cx, row.width);
        EXPECT_EQ(preview.GetBackBufferSize().cy, row.height);
    }
    // A fresh track holds no video, yet SetTrack still returns 0. The size expected below is the
    // one the "ntsc" row left behind.
    ASSERT_EQ(preview.SetTrack(bound->project.AddTrack(-1, nullptr)), 0);
    EXPECT_EQ(preview.GetBackBufferSize().cx, 720);
    EXPECT_EQ(preview.GetBackBufferSize().cy, 540);
    EXPECT_EQ(preview.Play(), CWndTrackPreviewD3D::ERR_NO_VIDEO);
    // Without video there is no frame to compute: frame 0, no division.
    EXPECT_EQ(preview.GetCurrentFrame(), 0);
    // Nothing is expected of this call but that it returns: a seek must cope with a track that has
    // no frame rate to count with.
    preview.SeekTimecode(0, 0, 1, 0);
    // What shows is the kept size, all in the clear grey.
    D3DHeadlessClearFrames();
    preview.PaintFrame();
    // The recorded frames were dropped just before the paint, so a picture found here comes from
    // this PaintFrame and not from an earlier one with a video.
    const QImage frame = D3DHeadlessLastFrame(preview.m_hWnd);
    ASSERT_FALSE(frame.isNull()) << "nothing presented";
    EXPECT_EQ(frame.width(), 720);
    EXPECT_EQ(frame.height(), 540);
    // Two opposite corners and the middle of the 720x540 picture stand for the whole area. The
    // mask drops the alpha byte, which is of no interest here.
    for (const QPoint at : {QPoint(0, 0), QPoint(360, 270), QPoint(719, 539)})
        EXPECT_EQ(frame.pixel(at) & 0xFFFFFFu, 0xAAAAAAu) << at.x() << "," << at.y();
}

// Two tracks share one video token, so switching between them must not make a new device. The
// device pointer serves as the identity: it has to be the same after the switch and after the
// reset that follows a loss.
TEST_F(PreviewTest, TracksSharingAVideoKeepTheDeviceAndSurviveALoss)
{
    CDvdTrack* first = TrackWith("gop");
    CDvdTrack* second = bound->project.AddTrack(-1, nullptr);
    ASSERT_EQ(second->SetVideo(first->GetVideo(), FALSE), 0);
    ASSERT_EQ(preview.SetTrack(first), 0);
    IDirect3DDevice8* device = preview.GetDevice();
    ASSERT_NE(device, nullptr);
    ASSERT_EQ(preview.SetTrack(second), 0);
    EXPECT_EQ(preview.GetDevice(), device);
    EXPECT_EQ(preview.GetVideoScene().GetSource(), second);
    // The first track goes away before the device is lost, so whatever the reset rebuilds has to
    // come from the second one. A pointer to the first track kept in the scene would be used after
    // its deletion in the paints below.
    bound->project.DeleteTrack(first);
    D3DTestLoseDevice(device);
    preview.PaintFrame();  // finds the loss
    preview.PaintFrame();  // resets and draws the second track
    EXPECT_EQ(preview.GetDevice(), device);
}

// Slot 3 is the fourth audio slot and the track has a video only, so choosing it must leave the
// audio graph without a file instead of failing.
TEST_F(PreviewTest, SilentSlotAndContextMenu)
{
    CDvdTrack* track = TrackWith("gop");
    ASSERT_EQ(preview.SetTrack(track), 0);
    preview.SetAudioStream(3);
    EXPECT_TRUE(preview.GetAudioGraph().GetFile().IsEmpty());
    // The answer is loaded before the click because the menu opens and closes inside SendMessage;
    // command 0 means that nothing is chosen.
    CModalResponder::Get().LoadCommand(0);
    preview.SendMessage(WM_RBUTTONUP, 0, MAKELPARAM(10, 10));
    const auto seen = CModalResponder::Get().LastSeen(CModalResponder::Kind::PopupMenu);
    ASSERT_FALSE(seen.items.empty());
    bool newTrack = false;
    // The text is searched for as a part of the item, so a shortcut or an ellipsis added to the
    // label does not break the test.
    for (const auto& item : seen.items)
        newTrack = newTrack || item.first.Find(u"New track") >= 0;
    EXPECT_TRUE(newTrack);
}

// Fixture of the whole editor, registered as a change listener like in the program. Its helpers
// send the window messages a user's actions would cause and read the result back from the model.
// The members are public, and the inherited protected ones are republished by the using lines,
// because the lambdas of the undo table reach them from outside through an EditorTest reference.
class EditorTest : public TimeLineTest {
public:
    void SetUp() override
    {
        TimeLineTest::SetUp();
        editor = std::make_unique<CWndTrackEditor>();
        ASSERT_TRUE(editor->Create(WS_CHILD | WS_VISIBLE, &owner));
        editor->MoveWindow(0, 0, 1000, 700);
        CGlobal::Instance().SetListener(editor.get(), 5);
    }
    void TearDown() override
    {
        // The listener is cleared before the editor goes, since a later NotifyChange would
        // otherwise call into a deleted object. The pump then clears out messages still queued
        // while the owner window exists.
        CGlobal::Instance().SetListener(nullptr, 5);
        editor.reset();
        Pump();
        TimeLineTest::TearDown();
    }
    // Refreshes the listeners and then tells the editor directly which track to show, by its index
    // in the project; null becomes index -1, no track. Changes made straight on the model before
    // this call become visible in the rows through it.
    void Show(CDvdTrack* shown)
    {
        CGlobal::Instance().NotifyChange(nullptr, ChangeHint::REFRESH, 0);
        editor->OnProjectChange(ChangeHint::REFRESH, shown ? bound->project.GetTrackIndex(shown) : -1, 0);
        Pump();
    }
    int Undos() { return bound->project.GetUndoHistory().GetUndoCount(); }

    // ---- Edits as the user makes them -------------------------------------------------
    void Command(UINT id) { editor->SendMessage(WM_COMMAND, id, 0); }
    static CTimeLineBar& Bar(CTimeLineBars& rows, int row = 0) { return *rows.GetBar(row); }
    // Press and release at one place. The messages are sent, not posted, so the bar has dealt with
    // both when this returns; only what it posts in turn needs a Pump.
    static void Click(CTimeLineBar& bar, int x)
    {
        bar.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(x, 20));
        bar.SendMessage(WM_LBUTTONUP, 0, MAKELPARAM(x, 20));
    }
    // The pointer jumps from start to end in one move. In a fresh view at 10 px a frame, a drag
    // from 100 to 300 spans frames 10 to 30.
    static void Drag(CTimeLineBar& bar, int from, int to)
    {
        bar.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(from, 20));
        bar.SendMessage(WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(to, 20));
        bar.SendMessage(WM_LBUTTONUP, 0, MAKELPARAM(to, 20));
    }
    /// The scale's window x of a frame.
    int ScaleX(int frame) { return editor->GetScale().FramesToPixels(frame) - editor->GetScale().GetOrigin(); }
    void ClickScale(int x)
    {
        editor->GetScale().SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(x, 5));
        editor->GetScale().SendMessage(WM_LBUTTONUP, 0, MAKELPARAM(x, 5));
    }
    // Like Drag, but on the time scale: a press on the place of an existing mark takes hold of
    // that mark. Both ends are window positions, so frames go through ScaleX, which allows for the
    // scrolled origin.
    void DragScale(int from, int to)
    {
        editor->GetScale().SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(from, 5));
        editor->GetScale().SendMessage(WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(to, 5));
        editor->GetScale().SendMessage(WM_LBUTTONUP, 0, MAKELPARAM(to, 5));
    }
    // SetCurSel does not notify the parent, so the selection message a real choice would cause is
    // sent to the head by hand, with the combo's window handle as its sender.
    static void ChooseLanguage(CTimeLineBars& rows, int index)
    {
        CTimeLineBarHead* head = rows.GetHead(0);
        head->GetCombo().SetCurSel(index);
        head->SendMessage(WM_COMMAND, MAKEWPARAM(CTimeLineBarHead::kComboId, CBN_SELENDOK),
                          reinterpret_cast<LPARAM>(head->GetCombo().m_hWnd));
    }
    /// The head of row from dragged onto the head of row to.
    static void DragHead(CTimeLineBars& rows, int from, int to)
    {
        // Plays a whole drag without the mouse: the source head fills the list, its first object
        // makes the drop handler, and the target head is asked for its menu and then given the
        // command. The handler is made before the source gets the list back. A failed ASSERT
        // leaves this helper only, and the caller carries on.
        CObList objects;
        ASSERT_TRUE(rows.GetHead(from)->GetDragObjects(objects));
        std::unique_ptr<CDropHandler> handler(
            static_cast<CTimeLineBarHeadDragSrc*>(objects.GetHead())->CreateDropHandler());
        rows.GetHead(from)->OnDragObjectsCopied(objects);
        // A menu that is not null means the target accepts this handler; without the check a
        // refused drop would look like a command with no effect.
        ASSERT_NE(rows.GetHead(to)->GetDropMenu(handler.get(), 0), nullptr);
        rows.GetHead(to)->OnDropCommand(0, handler.get(), 0);
    }
    /// Two timed subtitles in the media folder, as a token.
    CAssetToken SubtitleList()
    {
        // EXPECT and not ASSERT, because a fatal assertion returns without a value and this
        // function has to return a token.
        EXPECT_TRUE(fixtures::WriteTextFile(
            Media("lines.srt"), "1\n00:00:01,000 --> 00:00:02,000\nOne\n\n2\n00:00:03,000 --> 00:00:04,000\nTwo\n"));
        return Token("lines.srt");
    }
    /// The track shown with one subtitle over frames 10-30 (pixels 100-300).
    void ShowWithSubtitle()
    {
        auto* subpic = new CDvdTrackSubpic(track);
        // The second value is a length, not an end: start 10 and length 20 cover the frames up to
        // 30.
        subpic->SetTimeSpan(10, 20);
        ASSERT_TRUE(subpic->InsertIntoStream(0, nullptr, nullptr));
        Show(track);
    }
    // Adds the marks to the model first and then shows the track. The track also has a mark at
    // frame 0 that nobody adds here, so {24} is read back by MarkFrames as {0, 24}.
    void ShowWithMarks(std::initializer_list<int> frames)
    {
        for (int frame : frames)
            ASSERT_NE(track->AddMark(0, frame, nullptr), nullptr);
        Show(track);
    }

    // ---- What the track holds -------------------------------------------------------------
    bool AudioIn(int slot)
    {
        int source = 0;
        return !track->GetAudio(source, slot).IsEmpty();
    }
    // A stream without a list counts as zero subtitles, so this can be asked before anything was
    // inserted.
    int Subtitles() { return track->GetSubpicList(0) ? int(track->GetSubpicList(0)->GetCount()) : 0; }
    // Needs a list with at least one entry. The rows of the undo table either start from
    // ShowWithSubtitle or test the count first and rely on && to stop.
    CDvdTrackSubpic* FirstSubtitle() { return static_cast<CDvdTrackSubpic*>(track->GetSubpicList(0)->GetHead()); }
    std::vector<int> MarkFrames()
    {
        std::vector<int> frames;
        // GetNextMark moves pos on and makes it null after the last mark, which is what ends the
        // loop.
        for (POSITION pos = track->GetFirstMarkPosition(); pos;)
            frames.push_back(track->GetNextMark(pos)->GetFrame());
        return frames;
    }

    using TimeLineTest::AnswerBox;
    using TimeLineTest::AnswerFile;
    using TimeLineTest::Media;
    using TimeLineTest::MediaCopy;
    using TimeLineTest::Token;
    using TimeLineTest::bound;

    // Held by pointer so that a test can destroy the editor midway; the reset in TearDown then
    // does nothing more.
    std::unique_ptr<CWndTrackEditor> editor;
    // Belongs to the project; each test sets it for itself. It must not be used once the project
    // has deleted the track.
    CDvdTrack* track = nullptr;
};

// Slot 2 is the third row, which the compact view hides. Showing the track is enough to bring the
// expanded view and its tab; no tab is chosen and no question answered.
TEST_F(EditorTest, AudioBeyondTheFirstSlotAsksForTheExpandedView)
{
    track = TrackWith("gop");
    ASSERT_EQ(track->SetAudio(MediaCopy("ac3", "tone.ac3"), 0, 2), 0);
    Show(track);
    EXPECT_FALSE(editor->IsCompact());
    EXPECT_EQ(editor->GetTime().GetTab(), 1);
    EXPECT_EQ(editor->GetAudioRows().GetBar(2)->GetItemCount(), 1);
}

// Goes back to the compact view twice with a file in a hidden row. No leaves the file, the view
// and the tab as they were; Yes clears the row and switches, as one undo step.
TEST_F(EditorTest, CompactViewAsksOnceNamingTheRowsAndNoKeepsThem)
{
    track = TrackWith("gop");
    ASSERT_EQ(track->SetAudio(MediaCopy("ac3", "tone.ac3"), 0, 3), 0);
    Show(track);
    ASSERT_FALSE(editor->IsCompact());
    AnswerBox(IDNO);
    editor->GetTime().SelectTab(0);
    // The slots count from 0 and the row names from 1, so slot 3 is named "Audio 4" in the
    // question.
    EXPECT_NE(LastBox().text.Find(u"Audio 4"), -1);
    EXPECT_FALSE(editor->IsCompact());
    EXPECT_EQ(editor->GetTime().GetTab(), 1);
    int source = 0;
    EXPECT_FALSE(track->GetAudio(source, 3).IsEmpty());
    // Taken after the refused attempt, so the one extra step expected below belongs to the
    // accepted switch alone.
    const int before = Undos();
    AnswerBox(IDYES);
    editor->GetTime().SelectTab(0);
    EXPECT_TRUE(editor->IsCompact());
    EXPECT_TRUE(track->GetAudio(source, 3).IsEmpty());
    EXPECT_EQ(Undos(), before + 1);
}

TEST_F(EditorTest, ZoomKeepsTheLeftFrameAndResetsTheDisplay)
{
    track = TrackWith("gop");
    Show(track);
    CTimeLineScale& scale = editor->GetScale();
    // Puts frame 300 at the left edge. The scroll position is in pixels, so the same frame lies
    // elsewhere once the zoom changes and has to be converted with the scale each time.
    editor->SendMessage(WM_HSCROLL, MAKEWPARAM(SB_THUMBPOSITION, scale.FramesToPixels(300)), 0);
    editor->UpdateTime(320, TRUE, FALSE);
    editor->SendMessage(TrackEditorMsg::WM_ZOOM, 2, 0);
    Pump();
    EXPECT_EQ(editor->GetZoom(), 2);
    // The position is turned back into a frame at the new zoom; a few frames of slack allow for
    // positions being whole pixels.
    EXPECT_NEAR(scale.PixelsToFrames(editor->GetScrollPosition()), 300, 4);
    EXPECT_EQ(scale.GetCursor()->GetFrame(), 320);
    // The cursor stays on frame 320 while the time display goes back to zero; the two are not tied
    // together here.
    EXPECT_EQ(editor->GetTime().GetEdit().GetText(), editor->GetTime().GetEdit().FormatTime(0, 0, 0, 0));
}

// Files read again that made the one object given.
struct FilesMaking : CMediaReadAgain {
    explicit FilesMaking(const CObject* made) : made(made) {}
    // Compares the object's identity. A null object never matches, not even when made is null
    // itself.
    bool MadeFromOne(const CObject* object) const override { return object && object == made; }
    const CObject* made;
};

// The shown track's files read again: the rows show them anew, while the
// cursor, the time display, the chosen row and a time typed but not yet
// taken stay where the user left them; Enter then takes the typed time.
TEST_F(EditorTest, FilesReadAgainKeepTheCursorTheChosenRowAndTheTypedTime)
{
    track = TrackWith("gop");
    ASSERT_EQ(track->SetAudio(MediaCopy("ac3", "tone.ac3"), 0, 2), 0);
    Show(track);
    CTimeLineBars& audio = editor->GetAudioRows();
    ASSERT_NE(audio.GetHead(2), nullptr);
    // The choice is moved off the first row on purpose: a refresh that fell back to row 0 would go
    // unnoticed if row 0 had been the chosen one.
    audio.GetHead(0)->Select(FALSE);
    audio.GetHead(2)->Select(TRUE);
    editor->UpdateTime(30, TRUE, FALSE);
    Pump();
    CCtrlEditTime& edit = editor->GetTime().GetEdit();
    const CString shown = edit.GetText();
    const auto readAgain = [this] {
        // The hint carries this local object as its parameter, so it has to stay alive until the
        // listeners have been told and the queue is empty.
        const FilesMaking files(track);
        CGlobal::Instance().NotifyChange(nullptr, ChangeHint::MEDIA_READ_AGAIN, files.AsParameter());
        Pump();
    };
    readAgain();
    EXPECT_EQ(editor->GetScale().GetCursor()->GetFrame(), 30);
    EXPECT_EQ(edit.GetText(), shown);
    EXPECT_TRUE(audio.GetHead(2)->IsSelected());
    EXPECT_FALSE(audio.GetHead(0)->IsSelected());

    QWidget* field = WinHost::FromWnd(&edit)->Widget();
    edit.SetFocus();
    QTest::keyClick(field, Qt::Key_Home);
    // Types half a time: six digits fill hours, minutes and seconds with 00:00:12 and leave the
    // frames for later.
    QTest::keyClicks(field, QStringLiteral("000012"));
    const CString typed = edit.GetText();
    // Without a visible difference from the old text, finding the typed text again after the
    // refresh would prove nothing.
    ASSERT_NE(typed, shown);
    ASSERT_TRUE(editor->GetTime().HoldsTyping());
    readAgain();
    EXPECT_EQ(edit.GetText(), typed);
    // The last two digits go in after the refresh without moving the caret, so they land in the
    // frames field only if the caret survived too. Enter then takes 00:00:12:05, which is 12 * 25
    // + 5 = frame 305.
    QTest::keyClicks(field, QStringLiteral("05"));
    QTest::keyClick(field, Qt::Key_Return);
    Pump();
    EXPECT_FALSE(editor->GetTime().HoldsTyping());
    EXPECT_EQ(editor->GetScale().GetCursor()->GetFrame(), 12 * 25 + 5);
}

TEST_F(EditorTest, PlaybackPagesTheViewUnlessTheThumbIsDragged)
{
    track = TrackWith("gop");
    Show(track);
    CTimeLineScale& scale = editor->GetScale();
    // A frame well outside the view: at 10 px a frame, 2000 px is frame 200, while the editor is
    // 1000 px wide.
    const int far = scale.PixelsToFrames(2000);
    // A thumb-track message opens a drag, and the view must not move under the user's hand until
    // the thumb-position message below ends it.
    editor->SendMessage(WM_HSCROLL, MAKEWPARAM(SB_THUMBTRACK, 0), 0);
    editor->UpdateTime(far, TRUE, FALSE);
    EXPECT_EQ(editor->GetScrollPosition(), 0);
    editor->SendMessage(WM_HSCROLL, MAKEWPARAM(SB_THUMBPOSITION, 0), 0);
    editor->UpdateTime(far, TRUE, FALSE);
    // Paging puts the played frame at the left edge, so the scroll position equals the frame's own
    // pixel position.
    EXPECT_EQ(editor->GetScrollPosition(), scale.FramesToPixels(far));
}

TEST_F(EditorTest, PlayingRunsTheTimerUntilTheClipEnds)
{
    track = TrackWith("gop");
    Show(track);
    CWndTrackPreviewD3D& preview = editor->GetPreview();
    ASSERT_EQ(preview.Play(), 0);
    Pump();
    EXPECT_TRUE(editor->IsTimerRunning());
    // Waits in real time for the first frame after 0, but at most ten times 100 ms, so a clock
    // that stands still fails the next check instead of hanging the run.
    for (int i = 0; i < 10 && preview.GetCurrentFrame() == 0; ++i) {
        QThread::msleep(100);
        Pump();
    }
    EXPECT_GT(preview.GetCurrentFrame(), 0);
    // The end of the clip is announced by hand; the video lasts 40 seconds. Playback and the
    // editor's timer must stop and the clock return to frame 0.
    preview.SendMessage(CWndTrackPreviewD3D::WM_CLIP_END, 0, 0);
    Pump();
    EXPECT_FALSE(preview.IsPlaying());
    EXPECT_FALSE(editor->IsTimerRunning());
    EXPECT_EQ(preview.GetClock().GetFrame(), 0);
    // An audio head stops and rewinds the preview and takes that slot.
    ASSERT_EQ(track->SetAudio(MediaCopy("mp2", "tone.mp2"), 0, 1), 0);
    ASSERT_EQ(preview.Play(), 0);
    Pump();
    editor->SendMessage(TrackEditorMsg::WM_AUDIO_HEAD_SELECTED, 1, 0);
    Pump();
    EXPECT_FALSE(preview.IsPlaying());
    EXPECT_FALSE(preview.GetAudioGraph().GetFile().IsEmpty());
    // Destroyed while playing: the timer goes first.
    ASSERT_EQ(preview.Play(), 0);
    Pump();
    editor.reset();
    // Leaves time for a timer that outlived the editor to fire into the deleted object. There is
    // no check after it: the test passes if nothing crashes.
    QThread::msleep(250);
    Pump();
}

// Every timeline edit, through the editor's own chain of owner messages,
// leaves exactly one new undo state, marks the document modified and is
// undone whole by one undo. Each row starts from a fresh editor showing a
// 40-second track with key frames every 12 pictures (10 px a frame).
struct UndoRow {
    // Also used as the name of the test instance, so it must be unique in the table and made of
    // letters and digits.
    const char* name;
    // Brings the project to its starting state and has to show the track itself; null means the
    // plain track is shown as it is.
    std::function<void(EditorTest&)> prepare;
    // The one edit under test. Dialog answers are queued in here, before the action that opens the
    // dialog.
    std::function<void(EditorTest&)> edit;
    // Looks in the model, not in the windows, for the result of the edit.
    std::function<bool(EditorTest&)> stored;
};

// Lets the test framework print a failing row by its name instead of as raw bytes.
std::ostream& operator<<(std::ostream& out, const UndoRow& row)
{
    return out << row.name;
}

struct TimelineUndoTest : EditorTest, ::testing::WithParamInterface<UndoRow> {};

TEST_P(TimelineUndoTest, IsOneStepAndOneUndoRestoresTheProject)
{
    const UndoRow& row = GetParam();
    track = TrackWith("gop");
    if (row.prepare)
        row.prepare(*this);
    else
        Show(track);
    Pump();
    CUndoHistory& history = bound->project.GetUndoHistory();
    // Cleared after the preparation, so steps made while setting up the row are not counted. The
    // snapshot, the step count and the modified count are then taken together, right before the
    // edit.
    history.Clear();
    CGlobal::Instance().SetModified(true, true);
    const std::vector<BYTE> before = editorstest::ProjectBytes(bound->project);
    const int steps = history.GetUndoCount();
    const int modified = bound->document.marks;

    row.edit(*this);
    Pump();
    EXPECT_EQ(CModalResponder::Get().Pending(), 0u) << "an expected dialog did not show";
    EXPECT_TRUE(row.stored(*this));
    // Guards the last check: if the edit left the project's bytes alone, comparing them again
    // after the undo would succeed without any undo at all.
    EXPECT_NE(editorstest::ProjectBytes(bound->project), before) << "the edit changed nothing";
    EXPECT_EQ(history.GetUndoCount(), steps + 1);
    // Greater and not plus one, since an edit may mark the document more than once; the undo count
    // above is the exact one.
    EXPECT_GT(bound->document.marks, modified);

    // Undo as the main frame does it: the history, then the refresh hint.
    ASSERT_TRUE(history.Undo());
    CGlobal::Instance().NotifyChange(nullptr, ChangeHint::REFRESH, 0);
    Pump();
    EXPECT_EQ(editorstest::ProjectBytes(bound->project), before);
}

// Each row gives name, preparation, edit and check. Positions follow from 10 px a frame: a
// subtitle over pixels 100-300 dragged from 200 to 260 moves 6 frames, from 10 to 16; its right
// edge taken at 299 and dropped at 400 ends at frame 40, so its length is 30. Marks snap to key
// frames, 12 apart here: a click at frame 50 gives 48, a drop at 47 gives 48, and a drop at 25
// gives 24, where it merges with the mark already there.
const UndoRow kTimelineEdits[] = {
    {"VideoDrop", nullptr,
     [](EditorTest& f) {
         CDropHandlerVideo handler(f.MediaCopy("short", "other.mpg"));
         f.Bar(f.editor->GetVideoRows()).OnDropCommand(int(DropCmd::BAR_VIDEO_ONLY), &handler, 0);
     },
     [](EditorTest& f) { return f.track->GetVideo() == f.Token("other.mpg"); }},
    {"VideoDropMakesATrack", [](EditorTest& f) { f.bound->project.DeleteTrack(f.track); f.Show(nullptr); },
     [](EditorTest& f) {
         CDropHandlerVideo handler(f.MediaCopy("short", "other.mpg"));
         f.Bar(f.editor->GetVideoRows()).OnDropCommand(int(DropCmd::BAR_VIDEO_ONLY), &handler, 0);
     },
     [](EditorTest& f) {
         // The preparation deleted the track that f.track points to, so the result is looked up
         // through the project.
         return f.bound->project.GetTrackCount() == 1 && f.bound->project.GetTrackAt(0)->GetVideo() == f.Token("other.mpg");
     }},
    {"VideoBrowse", nullptr,
     [](EditorTest& f) {
         // The file has to be in the media folder, and the dialog's answer queued, before the
         // command runs, because the dialog opens inside it.
         f.MediaCopy("short", "other.mpg");
         f.AnswerFile(f.Media("other.mpg"));
         f.Command(CWndTrackEditor::ID_BROWSE_VIDEO);
     },
     [](EditorTest& f) { return f.track->GetVideo() == f.Token("other.mpg"); }},
    {"AudioDrop", nullptr,
     [](EditorTest& f) {
         CDropHandlerAudio handler(f.MediaCopy("ac3", "tone.ac3"));
         f.Bar(f.editor->GetAudioRows()).OnDropCommand(0, &handler, 0);
     },
     [](EditorTest& f) { return f.AudioIn(0); }},
    {"AudioBrowse", nullptr,
     [](EditorTest& f) {
         f.MediaCopy("mp2", "tone.mp2");
         f.AnswerFile(f.Media("tone.mp2"));
         f.Command(CWndTrackEditor::ID_BROWSE_AUDIO);
     },
     [](EditorTest& f) { return f.AudioIn(0); }},
    {"SubtitleDrop", nullptr,
     [](EditorTest& f) {
         // The list holds two timed lines, so two subtitles arrive in one drop, and still as a
         // single undo step.
         CDropHandlerTextList handler(f.SubtitleList());
         f.Bar(f.editor->GetSubpicRows()).OnDropCommand(int(DropCmd::SUBTITLES), &handler, 0);
     },
     [](EditorTest& f) { return f.Subtitles() == 2; }},
    {"SubtitleBrowse", nullptr,
     [](EditorTest& f) {
         f.SubtitleList();
         f.AnswerFile(f.Media("lines.srt"));
         f.Command(CWndTrackEditor::ID_BROWSE_SUBPIC);
     },
     [](EditorTest& f) { return f.Subtitles() == 2; }},
    {"SubtitleByDrag", nullptr, [](EditorTest& f) { f.Drag(f.Bar(f.editor->GetSubpicRows()), 100, 300); },
     [](EditorTest& f) { return f.Subtitles() == 1 && f.FirstSubtitle()->GetStart() == 10; }},
    {"SubtitleByDoubleClick", nullptr,
     [](EditorTest& f) {
         f.Bar(f.editor->GetSubpicRows()).SendMessage(WM_LBUTTONDBLCLK, MK_LBUTTON, MAKELPARAM(100, 20));
     },
     [](EditorTest& f) { return f.Subtitles() == 1; }},
    {"SubtitleMove", [](EditorTest& f) { f.ShowWithSubtitle(); },
     [](EditorTest& f) { f.Drag(f.Bar(f.editor->GetSubpicRows()), 200, 260); },
     [](EditorTest& f) { return f.FirstSubtitle()->GetStart() == 16 && f.FirstSubtitle()->GetLength() == 20; }},
    {"SubtitleResize", [](EditorTest& f) { f.ShowWithSubtitle(); },
     [](EditorTest& f) { f.Drag(f.Bar(f.editor->GetSubpicRows()), 299, 400); },
     [](EditorTest& f) { return f.FirstSubtitle()->GetStart() == 10 && f.FirstSubtitle()->GetLength() == 30; }},
    {"SubtitleDelete",
     [](EditorTest& f) {
         f.ShowWithSubtitle();
         // Pixel 200 lies in the middle of the subtitle, so the click selects it; the Delete key
         // sent by the edit acts on that selection.
         f.Click(f.Bar(f.editor->GetSubpicRows()), 200);
     },
     [](EditorTest& f) { f.Bar(f.editor->GetSubpicRows()).SendMessage(WM_KEYDOWN, VK_DELETE, 0); },
     [](EditorTest& f) { return f.Subtitles() == 0; }},
    {"AudioClearedByItsHead",
     [](EditorTest& f) {
         ASSERT_EQ(f.track->SetAudio(f.MediaCopy("ac3", "tone.ac3"), 0, 0), 0);
         f.Show(f.track);
     },
     [](EditorTest& f) {
         CTimeLineBarHead* head = f.editor->GetAudioRows().GetHead(0);
         // The same message the clear button sends to its parent when it is clicked.
         head->SendMessage(WM_COMMAND, MAKEWPARAM(CTimeLineBarHead::kClearId, BN_CLICKED),
                           reinterpret_cast<LPARAM>(head->GetClearButton().m_hWnd));
     },
     [](EditorTest& f) { return !f.AudioIn(0); }},
    {"MarkAdd", nullptr, [](EditorTest& f) { f.ClickScale(f.ScaleX(50)); },
     [](EditorTest& f) { return f.MarkFrames() == std::vector<int>{0, 48}; }},
    {"MarkMove", [](EditorTest& f) { f.ShowWithMarks({24}); },
     [](EditorTest& f) { f.DragScale(f.ScaleX(24), f.ScaleX(47)); },
     [](EditorTest& f) { return f.MarkFrames() == std::vector<int>{0, 48}; }},
    {"MarkMerge", [](EditorTest& f) { f.ShowWithMarks({24, 48}); },
     [](EditorTest& f) { f.DragScale(f.ScaleX(48), f.ScaleX(25)); },
     [](EditorTest& f) { return f.MarkFrames() == std::vector<int>{0, 24}; }},
    {"MarkDelete",
     [](EditorTest& f) {
         f.ShowWithMarks({24});
         // A click on a frame that already has a mark selects that mark instead of adding one,
         // which gives the Delete key its target. The mark at frame 0 is left.
         f.ClickScale(f.ScaleX(24));
     },
     [](EditorTest& f) { f.editor->GetScale().SendMessage(WM_KEYDOWN, VK_DELETE, 0); },
     [](EditorTest& f) { return f.MarkFrames() == std::vector<int>{0}; }},
    {"AudioLanguage", nullptr, [](EditorTest& f) { f.ChooseLanguage(f.editor->GetAudioRows(), 3); },
     [](EditorTest& f) { return f.track->GetAudioLanguage(0) == 3; }},
    {"SubpictureLanguage", nullptr, [](EditorTest& f) { f.ChooseLanguage(f.editor->GetSubpicRows(), 4); },
     [](EditorTest& f) { return f.track->GetSubpicLanguage(0) == 4; }},
    {"AudioStreamMovedByHeadDrag",
     [](EditorTest& f) {
         ASSERT_EQ(f.track->SetAudio(f.MediaCopy("ac3", "tone.ac3"), 0, 0), 0);
         f.Show(f.track);
         // With audio in the first slot only, the editor stays compact, so the expanded view is
         // asked for to give the drag a third row to drop on.
         f.editor->SwitchView(1);
     },
     [](EditorTest& f) { f.DragHead(f.editor->GetAudioRows(), 0, 2); },
     [](EditorTest& f) { return !f.AudioIn(0) && f.AudioIn(2); }},
    {"SubpictureStreamMovedByHeadDrag",
     [](EditorTest& f) {
         f.ShowWithSubtitle();
         // The second subpicture row is the drop target, hence the expanded view here as well.
         f.editor->SwitchView(1);
     },
     [](EditorTest& f) { f.DragHead(f.editor->GetSubpicRows(), 0, 1); },
     [](EditorTest& f) { return f.track->GetSubpicList(0)->IsEmpty() && f.track->GetSubpicList(1)->GetCount() == 1; }},
    {"CompactViewClearsTheHiddenRows",
     [](EditorTest& f) {
         // Audio in slot 3 brings the expanded view by itself when the track is shown, so no view
         // switch is needed before the edit leaves it again.
         ASSERT_EQ(f.track->SetAudio(f.MediaCopy("ac3", "tone.ac3"), 0, 3), 0);
         f.Show(f.track);
     },
     [](EditorTest& f) {
         f.AnswerBox(IDYES);
         f.editor->GetTime().SelectTab(0);
     },
     [](EditorTest& f) { return f.editor->IsCompact() && !f.AudioIn(3); }},
};

INSTANTIATE_TEST_SUITE_P(TimelineEdits, TimelineUndoTest, ::testing::ValuesIn(kTimelineEdits),
                         [](const ::testing::TestParamInfo<UndoRow>& info) { return std::string(info.param.name); });

// A slot whose file has no known length (a wave file without samples)
// shows no item, yet its head's clear button follows the file: on while the
// slot holds it, off once the button has cleared it.
TEST_F(EditorTest, AudioOfUnknownLengthHasNoItemAndItsHeadStillClearsIt)
{
    track = TrackWith("gop");
    {
        // 48 kHz 16-bit stereo linear PCM, an empty data chunk.
        const unsigned char header[44] = {'R', 'I', 'F', 'F', 36, 0, 0, 0, 'W', 'A', 'V', 'E', 'f', 'm', 't', ' ',
                                          16, 0, 0, 0, 1, 0, 2, 0, 0x80, 0xBB, 0, 0, 0, 0xEE, 2, 0, 4, 0, 16, 0,
                                          'd', 'a', 't', 'a', 0, 0, 0, 0};
        // The inner block closes the stream, so the whole file is on disk before the token is made
        // and the track reads it.
        std::ofstream out(Media("silent.wav"), std::ios::binary);
        out.write(reinterpret_cast<const char*>(header), sizeof header);
    }
    ASSERT_EQ(track->SetAudio(Token("silent.wav"), 0, 0), 0);
    Show(track);
    CTimeLineBarHead* head = editor->GetAudioRows().GetHead(0);
    // No length means nothing to draw on the bar, so the button's state must come from the file in
    // the slot and not from the number of items.
    EXPECT_EQ(editor->GetAudioRows().GetBar(0)->GetItemCount(), 0);
    EXPECT_TRUE(head->GetClearButton().IsWindowEnabled());
    head->SendMessage(WM_COMMAND, MAKEWPARAM(CTimeLineBarHead::kClearId, BN_CLICKED),
                      reinterpret_cast<LPARAM>(head->GetClearButton().m_hWnd));
    Pump();
    EXPECT_FALSE(AudioIn(0));
    EXPECT_FALSE(head->GetClearButton().IsWindowEnabled());
}

// The editor's window taken down while the preview plays with sound (as a
// closing frame does; the object outlives its window): the playback timer,
// the preview's clock and its audio end with it, and nothing posted later
// reaches either window.
TEST_F(EditorTest, DestroyingTheWindowWhilePlayingEndsThePlayback)
{
    track = TrackWith("gop");
    ASSERT_EQ(track->SetAudio(MediaCopy("ac3", "tone.ac3"), 0, 0), 0);
    Show(track);
    CWndTrackPreviewD3D& preview = editor->GetPreview();
    ASSERT_EQ(preview.Play(), 0);
    // Lets playback really get going, for at most 20 times 50 ms, so the window is destroyed with
    // the timer, clock and sound at work.
    for (int i = 0; i < 20 && preview.GetCurrentFrame() < 3; ++i) {
        QThread::msleep(50);
        Pump();
    }
    ASSERT_TRUE(editor->IsTimerRunning());
    // Destroys the window only. The editor object and the preview inside it stay valid, which is
    // why both can still be asked for their state below.
    EXPECT_TRUE(editor->DestroyWindow());
    EXPECT_FALSE(editor->IsTimerRunning());
    EXPECT_FALSE(preview.IsPlaying());
    // About 300 ms in which a late timer or a posted message could still arrive; the test passes
    // this part by not crashing.
    for (int i = 0; i < 6; ++i) {
        QThread::msleep(50);
        Pump();
    }
    editor.reset();
    Pump();
}

// An 800x600 main window with the job list shown leaves the editor 244
// pixels, where the preview got no height while the rows kept theirs. In any
// height the preview keeps what it can of a row's height, the scale and the
// video row stay whole, and the rest lies top to bottom without overlap
// above the scroll bar; a tall editor gives every row its full height.
TEST_F(EditorTest, AShortEditorKeepsSomeOfItsHeightForThePreview)
{
    // Gives a window's rectangle in the editor's client coordinates, so that windows with
    // different parents can be compared with each other.
    const auto placed = [this](CWnd& child) {
        CRect rect;
        child.GetWindowRect(&rect);
        editor->ScreenToClient(&rect);
        return rect;
    };
    struct Case {
        int height;
        int minPreview;  // the aspect frame's least height
        bool fullRows;   // audio and subpicture rows a whole row each
    };
    // At 244 the preview's frame keeps at least one row's height, at 170 at least a pixel, and at
    // 700 it has 400 or more with all rows whole.
    for (const Case& c : {Case{244, CTimeLineBar::kRowHeight, false}, Case{170, 1, false},
                          Case{700, 400, true}}) {
        SCOPED_TRACE(c.height);
        editor->MoveWindow(0, 0, 800, c.height);
        Pump();
        // The preview sits inside a frame that keeps its aspect. That frame is what takes a place
        // in the column, so it is measured for the layout, and the preview itself only has to have
        // some height.
        CWnd* aspect = editor->GetPreview().GetParent();
        ASSERT_NE(aspect, nullptr);
        const CRect frame = placed(*aspect);
        EXPECT_GE(frame.Height(), c.minPreview);
        CRect preview;
        editor->GetPreview().GetClientRect(&preview);
        EXPECT_GT(preview.Height(), 0);
        const CRect scale = placed(editor->GetScale());
        const CRect video = placed(editor->GetVideoRows());
        const CRect audio = placed(editor->GetAudioRows());
        const CRect subpic = placed(editor->GetSubpicRows());
        const CRect scroll = placed(editor->GetScrollBar());
        EXPECT_EQ(video.Height(), CTimeLineBar::kRowHeight);
        // Each window must end at or above the start of the next. Gaps are allowed, overlaps are
        // not, and the scroll bar has to end inside the editor.
        EXPECT_LE(frame.bottom, scale.top);
        EXPECT_LE(scale.bottom, video.top);
        EXPECT_LE(video.bottom, audio.top);
        EXPECT_LE(audio.bottom, subpic.top);
        EXPECT_LE(subpic.bottom, scroll.top);
        EXPECT_LE(scroll.bottom, c.height);
        if (c.fullRows) {
            EXPECT_EQ(audio.Height(), CTimeLineBar::kRowHeight);
            EXPECT_EQ(subpic.Height(), CTimeLineBar::kRowHeight);
        }
    }
}

// Three seconds of playback on the manual audio clock: the cursor follows
// the preview to about frame 75 and the view pages to keep it in sight.
TEST_F(EditorTest, ThreeSecondsOfPlaybackMoveTheCursorAndPageTheView)
{
    // Swaps in a clock that moves only when told. The destructor takes it out again before the
    // clock member dies, also when a failed ASSERT leaves the test early, and this happens before
    // TearDown.
    struct ClockScope {
        ClockScope() { DShowSetClock(&clock); }
        ~ClockScope() { DShowSetClock(nullptr); }
        CDShowManualClock clock;
    } manual;
    // 40 frames in sight at 10 px a frame.
    editor->MoveWindow(0, 0, 600, 700);
    track = TrackWith("gop");
    ASSERT_EQ(track->SetAudio(MediaCopy("ac3", "tone.ac3"), 0, 0), 0);
    Show(track);
    CRect shown;
    editor->GetVideoRows().GetBar(0)->GetClientRect(&shown);
    const int view = shown.Width();
    // Frame 75 lies at 750 px. In a wider view the cursor would reach it without any paging and
    // the test would show nothing.
    ASSERT_LT(view, 750);
    CWndTrackPreviewD3D& preview = editor->GetPreview();
    ASSERT_EQ(preview.Play(), 0);
    Pump();
    ASSERT_TRUE(editor->IsTimerRunning());
    // 30 steps of 100 ms, given in nanoseconds, make 3 seconds, or 75 frames at 25 per second. The
    // short real sleep gives the window timers a chance to tick between the steps.
    for (int step = 0; step < 30; ++step) {
        manual.clock.Advance(100 * 1000000LL);
        QThread::msleep(10);
        Pump();
    }
    // The timers run on real time: a few more ticks let them catch up.
    CTimeLineScale& scale = editor->GetScale();
    for (int i = 0; i < 50 && scale.GetCursor()->GetFrame() < 75; ++i) {
        QThread::msleep(20);
        Pump();
    }
    EXPECT_NEAR(scale.GetCursor()->GetFrame(), 75, 3);
    EXPECT_GT(editor->GetScrollPosition(), 0) << "the view did not page";
    const int cursor = scale.FramesToPixels(scale.GetCursor()->GetFrame());
    // The cursor has to lie between the left edge of the view and that edge plus the view's width.
    EXPECT_LE(editor->GetScrollPosition(), cursor);
    EXPECT_GE(editor->GetScrollPosition() + view, cursor);
    // Stopped while the manual clock is still in place, since that clock goes away at the end of
    // this function.
    preview.Stop();
    Pump();
}

TEST_F(EditorTest, TrackMenuButtonIsEnabledOnceTheProjectHasATrack)
{
    struct Probe : CCmdUI {
        // -1 stays if the handler never calls Enable, which tells that case apart from a disabled
        // button.
        int enabled = -1;
        void Enable(BOOL on) override { enabled = on ? 1 : 0; }
    };
    // Without a track first: the track added in the second round stays in the project.
    for (const bool withTrack : {false, true}) {
        SCOPED_TRACE(withTrack);
        if (withTrack)
            bound->project.AddTrack(-1, nullptr);
        Probe state;
        state.m_nID = CWndTrackEditor::kTrackButton;
        // A true result means the editor handled the update request itself; the state it chose is
        // read from the probe.
        EXPECT_TRUE(editor->OnCmdMsg(CWndTrackEditor::kTrackButton, CN_UPDATE_COMMAND_UI, &state, nullptr));
        EXPECT_EQ(state.enabled, withTrack ? 1 : 0);
    }
}

TEST_F(EditorTest, NewAtTheLimitShowsTheMessage)
{
    AnswerBox(IDOK);
    // The failure handler is called directly, which saves filling the project up to its limit; the
    // message has to name that limit.
    editor->OnAddFailed();
    EXPECT_NE(LastBox().text.Find(u"99"), -1);
}

} // namespace
