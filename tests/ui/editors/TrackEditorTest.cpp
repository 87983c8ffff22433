// The track preview and the track editor on generated media: back-buffer
// sizes, a device kept across tracks sharing a video and reset after a loss,
// the end of the clip, the context menu; the editor's view switch, zoom,
// paging during playback, audio heads, the playback timer and one undo step
// per timeline edit.

#include "tests/ui/editors/EditorsTestSupport.h"
#include "tests/ui/editors/TimeLineTestSupport.h"

#include "model/tracks/CDvdTrack.h"
#include "model/tracks/CDvdTrackMark.h"
#include "platform/d3d8/D3D8Testing.h"
#include "platform/win/CModalResponder.h"
#include "platform/win/WinUser.h"
#include "ui/editors/CTimeLineStreams.h"
#include "ui/editors/CWndTrackEditor.h"
#include "ui/editors/CWndTrackPreviewD3D.h"

#include <QThread>

#include <gtest/gtest.h>

#include <memory>

namespace {

using editorstest::Pump;
using timelinetest::TimeLineTest;

class PreviewTest : public TimeLineTest {
protected:
    void SetUp() override
    {
        TimeLineTest::SetUp();
        ASSERT_TRUE(preview.Create(RECT{0, 0, 400, 300}, WS_CHILD | WS_VISIBLE, &owner, 4100, WM_USER + 19));
    }
    void TearDown() override
    {
        preview.DestroyWindow();
        Pump();
        TimeLineTest::TearDown();
    }
    CWndTrackPreviewD3D preview;
};

TEST_F(PreviewTest, BackBufferFollowsTheVideoAndIsKeptWithoutOne)
{
    struct Row {
        const char* kind;
        int width, height;
    };
    const Row rows[] = {{"wide", 1024, 576}, {"ntsc", 720, 540}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.kind);
        ASSERT_EQ(preview.SetTrack(TrackWith(row.kind, std::string(row.kind) + ".mpg")), 0);
        EXPECT_EQ(preview.GetBackBufferSize().cx, row.width);
        EXPECT_EQ(preview.GetBackBufferSize().cy, row.height);
    }
    ASSERT_EQ(preview.SetTrack(bound->project.AddTrack(-1, nullptr)), 0);
    EXPECT_EQ(preview.GetBackBufferSize().cx, 720);
    EXPECT_EQ(preview.GetBackBufferSize().cy, 540);
    EXPECT_EQ(preview.Play(), CWndTrackPreviewD3D::ERR_NO_VIDEO);
    // Without video there is no frame to compute: frame 0, no division.
    EXPECT_EQ(preview.GetCurrentFrame(), 0);
    preview.SeekTimecode(0, 0, 1, 0);
    preview.PaintFrame();
}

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
    bound->project.DeleteTrack(first);
    D3DTestLoseDevice(device);
    preview.PaintFrame();  // finds the loss
    preview.PaintFrame();  // resets and draws the second track
    EXPECT_EQ(preview.GetDevice(), device);
}

TEST_F(PreviewTest, SilentSlotAndContextMenu)
{
    CDvdTrack* track = TrackWith("gop");
    ASSERT_EQ(preview.SetTrack(track), 0);
    preview.SetAudioStream(3);
    EXPECT_TRUE(preview.GetAudioGraph().GetFile().IsEmpty());
    CModalResponder::Get().LoadCommand(0);
    preview.SendMessage(WM_RBUTTONUP, 0, MAKELPARAM(10, 10));
    const auto seen = CModalResponder::Get().LastSeen(CModalResponder::Kind::PopupMenu);
    ASSERT_FALSE(seen.items.empty());
    bool newTrack = false;
    for (const auto& item : seen.items)
        newTrack = newTrack || item.first.Find(u"New track") >= 0;
    EXPECT_TRUE(newTrack);
}

class EditorTest : public TimeLineTest {
protected:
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
        CGlobal::Instance().SetListener(nullptr, 5);
        editor.reset();
        Pump();
        TimeLineTest::TearDown();
    }
    void Show(CDvdTrack* track)
    {
        CGlobal::Instance().NotifyChange(nullptr, 1, 0);
        editor->OnProjectChange(1, bound->project.GetTrackIndex(track), 0);
        Pump();
    }
    int Undos() { return bound->project.GetUndoHistory().GetUndoCount(); }

    std::unique_ptr<CWndTrackEditor> editor;
};

TEST_F(EditorTest, AudioBeyondTheFirstSlotAsksForTheExpandedView)
{
    CDvdTrack* track = TrackWith("gop");
    ASSERT_EQ(track->SetAudio(MediaCopy("ac3", "tone.ac3"), 0, 2), 0);
    Show(track);
    EXPECT_FALSE(editor->IsCompact());
    EXPECT_EQ(editor->GetTime().GetTab(), 1);
    EXPECT_EQ(editor->GetAudioRows().GetBar(2)->GetItemCount(), 1);
}

TEST_F(EditorTest, CompactViewAsksOnceNamingTheRowsAndNoKeepsThem)
{
    CDvdTrack* track = TrackWith("gop");
    ASSERT_EQ(track->SetAudio(MediaCopy("ac3", "tone.ac3"), 0, 3), 0);
    Show(track);
    ASSERT_FALSE(editor->IsCompact());
    AnswerBox(IDNO);
    editor->GetTime().SelectTab(0);
    EXPECT_NE(LastBox().text.Find(u"Audio 4"), -1);
    EXPECT_FALSE(editor->IsCompact());
    EXPECT_EQ(editor->GetTime().GetTab(), 1);
    int source = 0;
    EXPECT_FALSE(track->GetAudio(source, 3).IsEmpty());
    const int before = Undos();
    AnswerBox(IDYES);
    editor->GetTime().SelectTab(0);
    EXPECT_TRUE(editor->IsCompact());
    EXPECT_TRUE(track->GetAudio(source, 3).IsEmpty());
    EXPECT_EQ(Undos(), before + 1);
}

TEST_F(EditorTest, ZoomKeepsTheLeftFrameAndResetsTheDisplay)
{
    CDvdTrack* track = TrackWith("gop");
    Show(track);
    CTimeLineScale& scale = editor->GetScale();
    editor->SendMessage(WM_HSCROLL, MAKEWPARAM(SB_THUMBPOSITION, scale.FramesToPixels(300)), 0);
    editor->UpdateTime(320, TRUE, FALSE);
    editor->SendMessage(WM_USER + 20, 2, 0);
    Pump();
    EXPECT_EQ(editor->GetZoom(), 2);
    EXPECT_NEAR(scale.PixelsToFrames(editor->GetScrollPosition()), 300, 4);
    EXPECT_EQ(scale.GetCursor()->GetFrame(), 320);
    EXPECT_EQ(editor->GetTime().GetEdit().GetText(), editor->GetTime().GetEdit().FormatTime(0, 0, 0, 0));
}

TEST_F(EditorTest, PlaybackPagesTheViewUnlessTheThumbIsDragged)
{
    CDvdTrack* track = TrackWith("gop");
    Show(track);
    CTimeLineScale& scale = editor->GetScale();
    const int far = scale.PixelsToFrames(2000);
    editor->SendMessage(WM_HSCROLL, MAKEWPARAM(SB_THUMBTRACK, 0), 0);
    editor->UpdateTime(far, TRUE, FALSE);
    EXPECT_EQ(editor->GetScrollPosition(), 0);
    editor->SendMessage(WM_HSCROLL, MAKEWPARAM(SB_THUMBPOSITION, 0), 0);
    editor->UpdateTime(far, TRUE, FALSE);
    EXPECT_EQ(editor->GetScrollPosition(), scale.FramesToPixels(far));
}

TEST_F(EditorTest, PlayingRunsTheTimerUntilTheClipEnds)
{
    CDvdTrack* track = TrackWith("gop");
    Show(track);
    CWndTrackPreviewD3D& preview = editor->GetPreview();
    ASSERT_EQ(preview.Play(), 0);
    Pump();
    EXPECT_TRUE(editor->IsTimerRunning());
    for (int i = 0; i < 10 && preview.GetCurrentFrame() == 0; ++i) {
        QThread::msleep(100);
        Pump();
    }
    EXPECT_GT(preview.GetCurrentFrame(), 0);
    preview.SendMessage(CWndTrackPreviewD3D::WM_CLIP_END, 0, 0);
    Pump();
    EXPECT_FALSE(preview.IsPlaying());
    EXPECT_FALSE(editor->IsTimerRunning());
    EXPECT_EQ(preview.GetClock().GetFrame(), 0);
    // An audio head stops and rewinds the preview and takes that slot.
    ASSERT_EQ(track->SetAudio(MediaCopy("mp2", "tone.mp2"), 0, 1), 0);
    ASSERT_EQ(preview.Play(), 0);
    Pump();
    editor->SendMessage(WM_USER + 25, 1, 0);
    Pump();
    EXPECT_FALSE(preview.IsPlaying());
    EXPECT_FALSE(preview.GetAudioGraph().GetFile().IsEmpty());
    // Destroyed while playing: the timer goes first.
    ASSERT_EQ(preview.Play(), 0);
    Pump();
    editor.reset();
    QThread::msleep(250);
    Pump();
}

TEST_F(EditorTest, EachTimelineEditIsOneUndoStep)
{
    CDvdTrack* track = TrackWith("gop");
    Show(track);
    CTimeLineScale& scale = editor->GetScale();
    const int x = scale.FramesToPixels(50) - scale.GetOrigin();
    int before = Undos();
    const int marks = bound->document.marks;
    scale.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(x, 5));
    scale.SendMessage(WM_LBUTTONUP, 0, MAKELPARAM(x, 5));
    Pump();
    EXPECT_EQ(track->GetMarkCount(), 2);
    EXPECT_EQ(Undos(), before + 1);
    EXPECT_GT(bound->document.marks, marks);
    // A subtitle made by double click.
    before = Undos();
    editor->GetSubpicRows().GetBar(0)->SendMessage(WM_LBUTTONDBLCLK, MK_LBUTTON, MAKELPARAM(100, 20));
    Pump();
    EXPECT_EQ(track->GetSubpicList(0)->GetCount(), 1);
    EXPECT_EQ(Undos(), before + 1);
    // A language chosen for an audio row.
    before = Undos();
    CTimeLineBarHead* head = editor->GetAudioRows().GetHead(0);
    head->GetCombo().SetCurSel(3);
    head->SendMessage(WM_COMMAND, MAKEWPARAM(CTimeLineBarHead::kComboId, CBN_SELENDOK),
                      reinterpret_cast<LPARAM>(head->GetCombo().m_hWnd));
    Pump();
    EXPECT_EQ(track->GetAudioLanguage(0), 3);
    EXPECT_EQ(Undos(), before + 1);
}

TEST_F(EditorTest, NewAtTheLimitShowsTheMessage)
{
    AnswerBox(IDOK);
    editor->OnAddFailed();
    EXPECT_NE(LastBox().text.Find(u"99"), -1);
}

} // namespace
