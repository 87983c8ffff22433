// The time scale and its chapter marks on generated PAL videos: the frame to
// pixel mapping, refits, labels, the cursor by mouse and by time code, and
// marks that snap to key frames, merge, and survive removal when locked.

#include "tests/platform/gdi/GdiTestCanvas.h"
#include "tests/ui/editors/EditorsTestSupport.h"
#include "tests/ui/editors/TimeLineTestSupport.h"

#include "core/state/CGlobal.h"
#include "model/tracks/CDvdTrack.h"
#include "model/tracks/CDvdTrackMark.h"
#include "platform/imaging/PLDIBSection.h"
#include "platform/win/WinUser.h"
#include "ui/editors/CTimeLineScale.h"
#include "ui/editors/CTimeLineTime.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>

namespace {

using editorstest::Pump;
using timelinetest::TimeLineTest;

constexpr UINT kMoved = TrackEditorMsg::WM_MARKER_MOVED;
constexpr UINT kMarks = TrackEditorMsg::WM_MARKS_CHANGED;
constexpr UINT kRefit = TrackEditorMsg::WM_REFITTED;
constexpr UINT kDrag = TrackEditorMsg::WM_DRAG_STATE;

class ScaleTest : public TimeLineTest {
protected:
    void SetUp() override
    {
        TimeLineTest::SetUp();
        ASSERT_TRUE(scale.Create(WS_CHILD | WS_VISIBLE, &owner, 4102, kMoved, kMarks, kRefit, kDrag,
                                 TrackEditorMsg::WM_MAKE_VISIBLE));
        scale.MoveWindow(0, 0, 800, 40);
        scale.SetScale(int(25 * 1800), 1, 10);
    }
    void TearDown() override
    {
        scale.DestroyWindow();
        TimeLineTest::TearDown();
    }
    void Zoom(int level)
    {
        scale.SetFramesPerTick(1 << level);
        Pump();
    }
    // Presses at x in the upper (mark) or lower (cursor) half, moves, releases.
    void Drag(int from, int to, bool upper)
    {
        const int y = upper ? 5 : 30;
        scale.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(from, y));
        scale.SendMessage(WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(to, y));
        scale.SendMessage(WM_LBUTTONUP, 0, MAKELPARAM(to, y));
    }
    std::vector<int> MarkFrames(const CDvdTrack& track) const
    {
        std::vector<int> frames;
        for (POSITION pos = track.GetFirstMarkPosition(); pos;)
            frames.push_back(track.GetNextMark(pos)->GetFrame());
        return frames;
    }
    int X(int frame) const { return scale.FramesToPixels(frame) - scale.GetOrigin(); }

    CTimeLineScale scale;
};

TEST_F(ScaleTest, HalvesRoundAwayFromZeroBothWays)
{
    struct Row {
        int framesPerTick, tickStep, in;
        int pixels, frames;
    };
    // One frame half a pixel wide, then one pixel half a frame long.
    const Row rows[] = {{2, 1, 5, 3, 10}, {2, 1, -1, -1, -2}, {1, 2, 5, 10, 3}, {1, 2, -1, -2, -1}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.in);
        scale.SetScale(1000, row.framesPerTick, row.tickStep);
        EXPECT_EQ(scale.FramesToPixels(row.in), row.pixels);
        EXPECT_EQ(scale.PixelsToFrames(row.in), row.frames);
    }
}

TEST_F(ScaleTest, ShortTrackIsLaidOutAsAMinuteAndAtLeastAScreenWide)
{
    CDvdTrack* track = TrackWith("short");
    scale.SetTrack(track);
    // 60 s at 25 frames with 10 % spare room, one frame per tick.
    EXPECT_EQ(scale.GetTotalFrames(), 1650);
    EXPECT_EQ(scale.GetContentLength(), 16500);
    Zoom(9);
    EXPECT_GE(scale.GetContentLength(), GetSystemMetrics(SM_CXSCREEN));
    EXPECT_EQ(scale.GetTotalFrames(), scale.GetContentLength() / 10 * 512);
}

TEST_F(ScaleTest, ZoomKeepsTheLeftEdgeFrame)
{
    scale.SetTrack(TrackWith("gop"));
    Pump();
    scale.CCtrlRuler::SetScale(-1, -1, 800, scale.FramesToPixels(600));
    for (int level : {2, 5, 1}) {
        owner.Clear();
        Zoom(level);
        const auto* refit = owner.Last(kRefit);
        ASSERT_NE(refit, nullptr);
        EXPECT_NEAR(scale.PixelsToFrames(int(refit->wParam)), 600, 1 << level) << level;
        scale.CCtrlRuler::SetScale(-1, -1, -1, int(refit->wParam));
    }
}

TEST_F(ScaleTest, LabelsTruncateToTheFrame)
{
    scale.SetScale(1000, 2, 10);
    CString text;
    scale.FormatLabel(text, 15);
    EXPECT_EQ(text, CString(u"00:00:00:03"));
}

TEST_F(ScaleTest, KeyFrameGlyphsNeedTwoKeyFramesTenPixelsApart)
{
    scale.SetTrack(TrackWith("gop"));
    EXPECT_TRUE(scale.IFramesShowing());
    Zoom(3);  // 12 frames are 15 px
    EXPECT_TRUE(scale.IFramesShowing());
    Zoom(4);  // 7.5 px
    EXPECT_FALSE(scale.IFramesShowing());
    scale.SetTrack(TrackWith("single", "one.mpg"));
    Zoom(0);
    EXPECT_EQ(scale.GetIFrames().size(), 1u);
    EXPECT_FALSE(scale.IFramesShowing());
}

TEST_F(ScaleTest, KeyFramesAreTheOnesTheProbeLists)
{
    CDvdTrack* track = TrackWith("gop");
    scale.SetTrack(track);
    const std::vector<int> probed = timelinetest::ProbeKeyFrames(Media("film.mpg"));
    ASSERT_GT(probed.size(), 2u);
    EXPECT_EQ(scale.GetIFrames(), probed);
    // The forced key frames are there, off the 12-frame grid.
    EXPECT_NE(std::find(probed.begin(), probed.end(), 130), probed.end());
}

TEST_F(ScaleTest, CursorDragLandsOnTicksAndHalfATickGoesUp)
{
    scale.SetTrack(TrackWith("gop"));
    struct Row {
        int level, x, frame;
    };
    const Row rows[] = {{0, 14, 1}, {0, 15, 2}, {1, 14, 2}, {1, 15, 4}, {3, 24, 16}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.x);
        Zoom(row.level);
        owner.Clear();
        Drag(row.x, row.x, false);
        EXPECT_EQ(scale.GetCursor()->GetFrame(), row.frame);
        ASSERT_NE(owner.Last(kMoved), nullptr);
        EXPECT_EQ(owner.Last(kMoved)->lParam, 1);
        EXPECT_EQ(owner.Count(kDrag), 2);
        EXPECT_EQ(owner.Count(kMarks), 0);
    }
}

TEST_F(ScaleTest, TimeCodeAtTheContentEndIsTakenOneMoreIsRefused)
{
    scale.SetTrack(TrackWith("short"));
    CTimeLineTime time;
    ASSERT_TRUE(
        time.Create(&scale, WS_CHILD | WS_VISIBLE, RECT{0, 0, 180, 40}, &owner, TrackEditorMsg::WM_VIEW_SWITCH, 4101));
    const int last = scale.GetTotalFrames();  // 1650: 00:01:06:00
    time.SetTime(0, 1, 6, 0);
    time.SendMessage(CCtrlEdit::EditEnterMessage(), 13, 1);
    EXPECT_EQ(scale.GetCursor()->GetFrame(), last);
    time.SetTime(0, 1, 6, 1);
    time.SendMessage(CCtrlEdit::EditEnterMessage(), 13, 1);
    EXPECT_EQ(scale.GetCursor()->GetFrame(), last);
    EXPECT_EQ(time.GetEdit().GetSecond(), 6);
    EXPECT_EQ(time.GetEdit().GetFrame(), 0);
    // A zoom leaves the cursor's frame; the display restarts at zero.
    Zoom(2);
    time.ResetRate();
    EXPECT_EQ(scale.GetCursor()->GetFrame(), last);
    EXPECT_EQ(time.GetEdit().GetText(), time.GetEdit().FormatTime(0, 0, 0, 0));
}

TEST_F(ScaleTest, TabChangeAsksTheOwner)
{
    CTimeLineTime time;
    ASSERT_TRUE(
        time.Create(&scale, WS_CHILD | WS_VISIBLE, RECT{0, 0, 180, 40}, &owner, TrackEditorMsg::WM_VIEW_SWITCH, 4101));
    owner.answer = 0;
    time.SelectTab(1);
    EXPECT_EQ(time.GetTab(), 0);
    EXPECT_EQ(time.GetTabs().SelectionGet(), 0);
    owner.answer = 1;
    time.SelectTab(1);
    EXPECT_EQ(time.GetTabs().SelectionGet(), 1);
    ASSERT_NE(owner.Last(TrackEditorMsg::WM_VIEW_SWITCH), nullptr);
    EXPECT_EQ(owner.Last(TrackEditorMsg::WM_VIEW_SWITCH)->wParam, 1u);
    EXPECT_EQ(owner.Last(TrackEditorMsg::WM_VIEW_SWITCH)->lParam, 0);
}

// ---- Chapter marks ----------------------------------------------------------------------------------------

// Looking at a track changes nothing in it: marks an older project keeps
// between key frames, even two that would land on one key frame, are shown
// where they lie, and nothing is reported; the start mark is locked. A track
// without video gains no start mark by being shown.
TEST_F(ScaleTest, ShowingATrackLeavesItsMarksWhereTheyLie)
{
    CDvdTrack* track = TrackWith("gop");
    track->AddMark(0, 13, nullptr);
    track->AddMark(0, 131, nullptr);
    track->AddMark(0, 14, nullptr);
    const std::vector<int> before = MarkFrames(*track);
    scale.SetTrack(track);
    EXPECT_EQ(MarkFrames(*track), before);
    EXPECT_EQ(owner.Count(kMarks), 0);
    ASSERT_EQ(scale.GetMarkers().size(), 4u);
    std::vector<int> shown;
    for (const CTimeLineMarker* marker : scale.GetMarkers())
        shown.push_back(marker->GetFrame());
    EXPECT_EQ(shown, before);
    EXPECT_TRUE(scale.GetMarkers()[0]->IsLocked());
    scale.RefreshMarkers();
    EXPECT_EQ(MarkFrames(*track), before);
    EXPECT_EQ(owner.Count(kMarks), 0);

    CDvdTrack* empty = bound->project.AddTrack(-1, nullptr);
    scale.SetTrack(empty);
    EXPECT_EQ(empty->GetMarkCount(), 0);
    EXPECT_EQ(owner.Count(kMarks), 0);
}

// Showing a track again finds its mark pictures kept (by file, frame and
// size) instead of decoding them again; the same frame of another file, or of
// the same file once it changed on disk, is a picture of its own.
TEST_F(ScaleTest, MarkPicturesAreKeptByFileFrameAndSize)
{
    CDvdTrack* first = TrackWith("gop", "first.mpg");
    CDvdTrack* second = TrackWith("gop", "second.mpg");
    for (CDvdTrack* track : {first, second})
        ASSERT_NE(track->AddMark(0, 24, nullptr), nullptr);
    const auto at24 = [&](int width, int height) -> PLDIBSection* {
        for (CTimeLineMarker* marker : scale.GetMarkers()) {
            if (marker->GetFrame() == 24)
                return marker->GetThumbnail(width, height);
        }
        return nullptr;
    };
    scale.SetTrack(first);
    PLDIBSection* shown = at24(56, 42);
    ASSERT_NE(shown, nullptr);
    PLDIBSection* smaller = at24(28, 21);
    ASSERT_NE(smaller, nullptr);
    EXPECT_NE(smaller, shown) << "another size, another picture";
    EXPECT_EQ(smaller->GetWidth(), 28);
    EXPECT_EQ(at24(56, 42), shown) << "the first size again: kept";
    scale.SetTrack(second);
    PLDIBSection* other = at24(56, 42);
    ASSERT_NE(other, nullptr);
    EXPECT_NE(other, shown) << "another file";
    EXPECT_TRUE(timelinetest::SamePicture(*other, *shown)) << "copies of one video";

    scale.SetTrack(first);
    EXPECT_EQ(at24(56, 42), shown) << "shown again: kept";
    EXPECT_EQ(at24(28, 21), smaller);
    const auto file = std::filesystem::path(Media("first.mpg"));
    std::filesystem::last_write_time(file, std::filesystem::last_write_time(file) + std::chrono::seconds(2));
    scale.SetTrack(second);
    scale.SetTrack(first);
    PLDIBSection* again = at24(56, 42);
    ASSERT_NE(again, nullptr);
    EXPECT_NE(again, shown) << "the file changed: decoded again";
    EXPECT_TRUE(timelinetest::SamePicture(*again, *other));
}

TEST_F(ScaleTest, NearestKeyFrameTiesGoToTheEarlierOne)
{
    scale.SetTrack(TrackWith("gop"));
    EXPECT_EQ(scale.NearestIFrame(18), 12);
    EXPECT_EQ(scale.NearestIFrame(19), 24);
    EXPECT_EQ(scale.NearestIFrame(12), 12);
    EXPECT_EQ(scale.NearestIFrame(-5), 0);
    scale.SetTrack(TrackWith("single", "one.mpg"));
    EXPECT_EQ(scale.NearestIFrame(100), -1);
}

TEST_F(ScaleTest, ReleasedMarksLieOnProbedKeyFramesAtEveryZoom)
{
    CDvdTrack* track = TrackWith("gop");
    scale.SetTrack(track);
    const std::vector<int> keys = timelinetest::ProbeKeyFrames(Media("film.mpg"));
    for (int level = 0; level <= 9; ++level) {
        SCOPED_TRACE(level);
        Zoom(level);
        scale.CCtrlRuler::SetScale(-1, -1, -1, 0);
        for (int x : {37, 203, 611}) {
            owner.Clear();
            Drag(x, x + 3, true);
            if (owner.Count(kMarks) == 0)
                continue;  // past the video's end at this zoom: clamped, maybe merged
            for (int frame : MarkFrames(*track))
                EXPECT_NE(std::find(keys.begin(), keys.end(), frame), keys.end()) << frame;
        }
        track->RemoveAllMarks(TRUE);
        scale.ReloadMarkers(FALSE);
    }
}

TEST_F(ScaleTest, DraggingFollowsFreelyWhenZoomedOutAndSnapsOnRelease)
{
    CDvdTrack* track = TrackWith("gop");
    scale.SetTrack(track);
    Zoom(4);  // 16 frames a tick: key frames 7.5 px apart, no glyphs
    const int x = X(100);
    scale.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(x, 5));
    scale.SendMessage(WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(x + 1, 5));
    CTimeLineMarker* dragged = scale.GetDraggedMarker();
    ASSERT_NE(dragged, nullptr);
    EXPECT_EQ(dragged->GetFrame(), scale.PixelsToFrames(x + 1));
    scale.SendMessage(WM_LBUTTONUP, 0, MAKELPARAM(x + 1, 5));
    EXPECT_EQ(MarkFrames(*track), (std::vector<int>{0, scale.NearestIFrame(scale.PixelsToFrames(x + 1))}));
    // Zoomed in, the pointer is caught within 15 px of a key frame.
    Zoom(0);
    scale.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(X(53), 5));
    scale.SendMessage(WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(X(52), 5));
    EXPECT_EQ(scale.GetDraggedMarker()->GetFrame(), 52);
    scale.SendMessage(WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(X(47), 5));
    EXPECT_EQ(scale.GetDraggedMarker()->GetFrame(), 48);
    scale.SendMessage(WM_LBUTTONUP, 0, MAKELPARAM(X(47), 5));
}

TEST_F(ScaleTest, MarksDoNotSnapWithOneKeyFrameAndStayInsideTheVideo)
{
    CDvdTrack* track = TrackWith("single");
    scale.SetTrack(track);
    Zoom(3);
    Drag(X(100), X(100), true);
    EXPECT_EQ(MarkFrames(*track), (std::vector<int>{0, 100}));
    // Past the last of its 250 pictures: the last picture.
    Drag(X(400), X(400), true);
    EXPECT_EQ(MarkFrames(*track), (std::vector<int>{0, 100, 249}));
}

TEST_F(ScaleTest, DroppingOnAMarkMerges)
{
    CDvdTrack* track = TrackWith("gop");
    track->AddMark(0, 48, nullptr);
    track->AddMark(0, 96, nullptr);
    scale.SetTrack(track);
    Zoom(2);
    owner.Clear();
    // Onto the start mark: the dragged one goes, the start mark is selected.
    Drag(X(48), X(1), true);
    EXPECT_EQ(MarkFrames(*track), (std::vector<int>{0, 96}));
    EXPECT_EQ(scale.GetSelectedMarker(), scale.GetMarkers()[0]);
    EXPECT_EQ(owner.Count(kMarks), 1);
    // Onto another mark: that one goes.
    track->AddMark(0, 120, nullptr);
    scale.ReloadMarkers(FALSE);
    Drag(X(120), X(97), true);
    EXPECT_EQ(MarkFrames(*track), (std::vector<int>{0, 96}));
    ASSERT_NE(scale.GetSelectedMarker(), nullptr);
    EXPECT_EQ(scale.GetSelectedMarker()->GetFrame(), 96);
    EXPECT_EQ(scale.GetMarkers().size(), 2u);
    // A click that moves nothing is no edit.
    owner.Clear();
    Drag(X(96), X(96), true);
    EXPECT_EQ(owner.Count(kMarks), 0);
}

TEST_F(ScaleTest, AClickOnAMarkBetweenKeyFramesOnlyChoosesIt)
{
    // Saved between key frames (12 and 24) by an older version.
    CDvdTrack* track = TrackWith("gop");
    track->AddMark(0, 19, nullptr);
    scale.SetTrack(track);
    Zoom(0);
    owner.Clear();
    // Off the mark's line, within its flag, and a tremble during the click.
    scale.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(X(19) + 3, 5));
    scale.SendMessage(WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(X(19) + 4, 6));
    scale.SendMessage(WM_LBUTTONUP, 0, MAKELPARAM(X(19) + 4, 6));
    EXPECT_EQ(MarkFrames(*track), (std::vector<int>{0, 19}));
    EXPECT_EQ(owner.Count(kMarks), 0);
    ASSERT_NE(scale.GetSelectedMarker(), nullptr);
    EXPECT_EQ(scale.GetSelectedMarker()->GetFrame(), 19);
    // The editor is told of the chosen mark, to show its picture.
    ASSERT_NE(owner.Last(kMoved), nullptr);
    EXPECT_EQ(owner.Last(kMoved)->wParam, reinterpret_cast<WPARAM>(scale.GetSelectedMarker()));
    // Dragged further, it follows and lands on a key frame.
    Drag(X(19), X(30), true);
    EXPECT_EQ(MarkFrames(*track), (std::vector<int>{0, 24}));
    EXPECT_EQ(owner.Count(kMarks), 1);
}

TEST_F(ScaleTest, RemoveAllKeepsTheLockedStartMark)
{
    CDvdTrack* track = TrackWith("gop");
    track->AddMark(0, 120, nullptr);
    scale.SetTrack(track);
    EXPECT_TRUE(scale.IsCommandEnabled(CTimeLineScale::ID_REMOVE_ALL_MARKS));
    scale.SendMessage(WM_COMMAND, CTimeLineScale::ID_REMOVE_ALL_MARKS, 0);
    EXPECT_EQ(MarkFrames(*track), (std::vector<int>{0}));
    EXPECT_FALSE(scale.IsCommandEnabled(CTimeLineScale::ID_REMOVE_ALL_MARKS));
    // The start mark neither goes by Delete nor by the command.
    Drag(X(0), X(0), true);
    EXPECT_FALSE(scale.IsCommandEnabled(CTimeLineScale::ID_DELETE_MARK));
    scale.SendMessage(WM_KEYDOWN, VK_DELETE, 0);
    EXPECT_EQ(MarkFrames(*track), (std::vector<int>{0}));
}

TEST_F(ScaleTest, DeleteKeyRemovesTheSelectedMark)
{
    CDvdTrack* track = TrackWith("gop");
    track->AddMark(0, 120, nullptr);
    scale.SetTrack(track);
    Zoom(2);
    Drag(X(120), X(120), true);
    owner.Clear();
    scale.SendMessage(WM_KEYDOWN, VK_DELETE, 0);
    EXPECT_EQ(MarkFrames(*track), (std::vector<int>{0}));
    EXPECT_EQ(owner.Count(kMarks), 1);
    EXPECT_EQ(scale.GetSelectedMarker(), nullptr);
}

// A track with only its start mark shows a hint in the upper half of the
// scale; on a narrow scale (the track editor beside the panes of an 800x600
// window) it was drawn over the mark's label. Where the label alone leaves
// the upper half white, the scale leaves it white too up to the label's end,
// and the hint still shows right of it.
TEST_F(ScaleTest, TheStartMarkHintStaysClearOfItsLabel)
{
    const auto white = [](const GdiTestCanvas& canvas, int x, int y) {
        return canvas.At(x, y) == RGB(255, 255, 255);
    };
    constexpr int kUpper = 18;  // the rows above the hint's box bottom
    scale.SetTrack(TrackWith("gop"));
    for (int width : {170, 800}) {
        SCOPED_TRACE(width);
        scale.MoveWindow(0, 0, width, 40);
        Pump();
        const int x = X(0);
        GdiTestCanvas label(width, 40);
        label.dc.SelectObject(CGlobal::Instance().GetFont(2, 9, true, false));
        label.dc.SetTextColor(RGB(0, 0, 0));
        label.dc.SetBkMode(TRANSPARENT);
        RECT box{x + 8, 0, width, 20};
        label.dc.DrawText(CString(u"Chapter 1"), &box, DT_LEFT | DT_TOP | DT_SINGLELINE);
        int end = 0;
        for (int c = 0; c < width; ++c)
            for (int y = 0; y < kUpper; ++y)
                if (!white(label, c, y))
                    end = c;
        ASSERT_GT(end, x + 20);
        GdiTestCanvas drawn(width, 40);
        scale.DrawTicks(&drawn.dc, RECT{0, 0, width, 40});
        int stray = 0;
        int hint = 0;
        for (int c = x + 6; c < width; ++c)
            for (int y = 0; y < kUpper; ++y) {
                if (c <= end + 2 && white(label, c, y) && !white(drawn, c, y))
                    ++stray;
                if (c > end + 2 && !white(drawn, c, y))
                    ++hint;
            }
        EXPECT_EQ(stray, 0);
        EXPECT_GT(hint, 20);
    }
}

} // namespace
