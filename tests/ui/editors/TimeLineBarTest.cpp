// The stream rows: selection and dragging on a bar, the head payload that
// moves a stream, and the three stream kinds on generated media (video with
// a compliance warning, audio slots, subtitles made by drag and by double
// click, a frame-counted subtitle list on an NTSC track).

#include "tests/ui/editors/EditorsTestSupport.h"
#include "tests/ui/editors/TimeLineTestSupport.h"
#include "tests/ui/controls/ControlsTestSupport.h"
#include "tests/fixtures/TestMedia.h"

#include "model/tracks/CDvdTrack.h"
#include "model/tracks/CDvdTrackSubpic.h"
#include "platform/win/CModalResponder.h"
#include "platform/win/WinUser.h"
#include "ui/editors/CTimeLineBar.h"
#include "ui/editors/CTimeLineScale.h"
#include "ui/editors/CTimeLineStreams.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

using editorstest::Pump;
using timelinetest::TimeLineTest;

class BarTest : public TimeLineTest {
protected:
    void SetUp() override
    {
        TimeLineTest::SetUp();
        ASSERT_TRUE(scale.Create(WS_CHILD | WS_VISIBLE, &owner, 4102, TrackEditorMsg::WM_MARKER_MOVED,
                                 TrackEditorMsg::WM_MARKS_CHANGED, TrackEditorMsg::WM_REFITTED,
                                 TrackEditorMsg::WM_DRAG_STATE, TrackEditorMsg::WM_MAKE_VISIBLE));
        scale.SetScale(1000, 1, 10);  // 10 px a frame
    }
    void TearDown() override
    {
        rows.reset();
        scale.DestroyWindow();
        TimeLineTest::TearDown();
    }
    CTimeLineBars& Rows(const CTimeLineBarFactory& factory, int count, bool combos)
    {
        rows = std::make_unique<CTimeLineBars>();
        CTimeLineRowMessages messages;
        messages.itemsChanged = TrackEditorMsg::WM_ITEMS_CHANGED;
        EXPECT_TRUE(rows->Create(factory, count, &scale, TRUE, combos, &owner, RECT{0, 40, 1000, 40 + 48 * count},
                                 4104, messages, TrackEditorMsg::WM_AUDIO_HEAD_SELECTED, WS_CHILD | WS_VISIBLE));
        return *rows;
    }
    static void Click(CTimeLineBar& bar, int x, UINT keys = 0)
    {
        bar.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON | keys, MAKELPARAM(x, 20));
        bar.SendMessage(WM_LBUTTONUP, keys, MAKELPARAM(x, 20));
    }
    static void Drag(CTimeLineBar& bar, int from, int to)
    {
        bar.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(from, 20));
        bar.SendMessage(WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(to, 20));
        bar.SendMessage(WM_LBUTTONUP, 0, MAKELPARAM(to, 20));
    }
    static std::string Selection(const CTimeLineBar& bar)
    {
        std::string s;
        for (CTimeLineItem* item = bar.GetFirstItem(); item; item = item->Next())
            s += item->IsSelected() ? 'x' : '-';
        return s;
    }
    static std::vector<std::pair<int, int>> Spans(const CTimeLineBar& bar)
    {
        std::vector<std::pair<int, int>> spans;
        for (CTimeLineItem* item = bar.GetFirstItem(); item; item = item->Next())
            spans.emplace_back(item->m_start, item->m_end);
        return spans;
    }
    static std::vector<std::pair<int, int>> Subtitles(CDvdTrack& track, int stream)
    {
        std::vector<std::pair<int, int>> spans;
        CPtrList* list = track.GetSubpicList(stream);
        for (POSITION pos = list->GetHeadPosition(); pos;) {
            auto* subpic = static_cast<CDvdTrackSubpic*>(list->GetNext(pos));
            spans.emplace_back(subpic->GetStart(), subpic->GetLength());
        }
        return spans;
    }
    // Three items: frames 0-10, 20-30 and 40-50 (pixels 0-100, 200-300, 400-500).
    CTimeLineBar& ThreeItems()
    {
        CTimeLineBar& bar = *Rows(CTimeLineBarFactory::Base(), 1, false).GetBar(0);
        bar.AddItem(0, 10, u"a");
        bar.AddItem(40, 50, u"c");
        bar.AddItem(20, 30, u"b");
        return bar;
    }

    // Pixels where the bar's paint at `offset` differs from the plain way:
    // background, top line, then each item's black rectangle and the item
    // itself with its label drawn in place, then the lines, on a picture
    // three bars wide so that no label is cut by the clip (its middle third
    // is the judge). The window must show what the paint shows.
    int DifferFromEveryItemOnItsOwn(CTimeLineBar& bar, int offset)
    {
        CRect client;
        bar.GetClientRect(&client);
        const int w = client.Width();
        const int h = client.Height();
        const auto x = [&](int frame) { return scale.FramesToPixels(frame); };
        bar.SetOffset(offset);
        QImage painted(w, h, QImage::Format_RGB32);
        CDC dc;
        EXPECT_TRUE(dc.CreateOnImage(&painted));
        bar.Paint(&dc);

        QImage wide(3 * w, h, QImage::Format_RGB32);
        CDC ref;
        EXPECT_TRUE(ref.CreateOnImage(&wide));
        ref.SetWindowOrg(-w, 0);
        CTimeLineItem::KeepLabelPictures(false);
        ref.FillSolidRect(-w, 0, 3 * w, h, RGB(0xAA, 0xAA, 0xAA));
        ref.FillSolidRect(-w, 0, 3 * w, 1, RGB(0, 0, 0));
        for (CTimeLineItem* item = bar.GetFirstItem(); item; item = item->Next()) {
            RECT r = item->ContentRect();
            if (r.right - offset < 0 || r.left - offset > w)
                continue;
            ref.FillSolidRect(int(r.left) - offset, 0, int(r.right - r.left), h, RGB(0, 0, 0));
            item->Draw(&ref, scale.GetMarkers());
        }
        for (CTimeLineMarker* marker : scale.GetMarkers())
            marker->DrawLine(&ref, x(marker->GetFrame()) - offset, 0, h);
        scale.GetCursor()->DrawLine(&ref, x(scale.GetCursor()->GetFrame()) - offset, 0, h);
        CTimeLineItem::KeepLabelPictures(true);
        const QImage judge = wide.copy(w, 0, w, h);
        int differ = 0;
        for (int py = 0; py < h; ++py)
            for (int px = 0; px < w; ++px)
                differ += painted.pixel(px, py) != judge.pixel(px, py);
        EXPECT_EQ(Grab(&bar), painted);
        return differ;
    }

    CTimeLineScale scale;
    std::unique_ptr<CTimeLineBars> rows;
};

TEST_F(BarTest, AddItemClipsAgainstItsNeighbours)
{
    CTimeLineBar& bar = ThreeItems();
    EXPECT_EQ(Spans(bar), (std::vector<std::pair<int, int>>{{0, 10}, {20, 30}, {40, 50}}));
    EXPECT_NE(bar.AddItem(5, 25, u"gap"), nullptr);  // clipped to 10-20
    EXPECT_EQ(bar.AddItem(20, 30, u"covered"), nullptr);
    EXPECT_EQ(bar.AddItem(60, 60, u"empty"), nullptr);
    EXPECT_EQ(Spans(bar), (std::vector<std::pair<int, int>>{{0, 10}, {10, 20}, {20, 30}, {40, 50}}));
}

TEST_F(BarTest, ClickingASelectedItemKeepsTheGroupUntilReleasedWithoutMoving)
{
    CTimeLineBar& bar = ThreeItems();
    Click(bar, 50);
    Click(bar, 250, MK_CONTROL);
    EXPECT_EQ(Selection(bar), "xx-");
    bar.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(250, 20));
    EXPECT_EQ(Selection(bar), "xx-");
    bar.SendMessage(WM_LBUTTONUP, 0, MAKELPARAM(250, 20));
    EXPECT_EQ(Selection(bar), "-x-");
}

TEST_F(BarTest, ShiftRangesTheSameBothWays)
{
    CTimeLineBar& bar = ThreeItems();
    Click(bar, 50);
    Click(bar, 450, MK_SHIFT);
    EXPECT_EQ(Selection(bar), "xxx");
    Click(bar, 450);
    EXPECT_EQ(Selection(bar), "--x");
    Click(bar, 50, MK_SHIFT);
    EXPECT_EQ(Selection(bar), "xxx");
}

TEST_F(BarTest, ResizingTheRightEdgeOntoTheStartStopsOneFrameAfterIt)
{
    CTimeLineBar& bar = ThreeItems();
    Drag(bar, 299, 150);
    EXPECT_EQ(Spans(bar)[1], (std::pair<int, int>{20, 21}));
    // Growing stops at the next item.
    Drag(bar, 208, 900);
    EXPECT_EQ(Spans(bar)[1], (std::pair<int, int>{20, 40}));
}

TEST_F(BarTest, AGroupDragStopsAtTheFirstUnselectedNeighbour)
{
    CTimeLineBar& bar = ThreeItems();
    Click(bar, 50);
    Click(bar, 250, MK_CONTROL);
    owner.Clear();
    Drag(bar, 250, 800);
    EXPECT_EQ(Spans(bar), (std::vector<std::pair<int, int>>{{10, 20}, {30, 40}, {40, 50}}));
    Drag(bar, 350, -500);
    EXPECT_EQ(Spans(bar), (std::vector<std::pair<int, int>>{{0, 10}, {20, 30}, {40, 50}}));
    EXPECT_EQ(owner.Count(TrackEditorMsg::WM_DRAG_STATE), 4);
}

TEST_F(BarTest, HeadPayloadMovesAnAudioStreamOnlyOntoAnotherAudioHead)
{
    CTimeLineBars& audio = Rows(CTimeLineAudio::Factory(), 8, true);
    CDvdTrack* track = bound->project.AddTrack(-1, nullptr);
    const CAssetToken sound = MediaCopy("ac3", "tone.ac3");
    ASSERT_EQ(track->SetAudio(sound, 0, 0), 0);
    audio.SetTrack(track, nullptr, TRUE);
    ASSERT_EQ(audio.GetBar(0)->GetItemCount(), 1);
    EXPECT_TRUE(audio.GetHead(0)->GetClearButton().IsWindowEnabled());

    CObList objects;
    ASSERT_TRUE(audio.GetHead(0)->GetDragObjects(objects));
    auto* payload = dynamic_cast<CTimeLineBarHeadDragSrc*>(objects.GetHead());
    ASSERT_NE(payload, nullptr);
    std::unique_ptr<CDropHandler> handler(payload->CreateDropHandler());
    audio.GetHead(0)->OnDragObjectsCopied(objects);
    EXPECT_FALSE(handler->Accepts(DROP_ON_SUBPIC_HEAD));
    EXPECT_TRUE(handler->Accepts(DROP_ON_AUDIO_HEAD));
    EXPECT_EQ(handler->GetMenuOnTimeline(DROP_ON_AUDIO_HEAD, 0, 1, track), nullptr);
    EXPECT_FALSE(handler->DropOnTimeline(DROP_ON_AUDIO_HEAD, 0, 1, track, 0));
    EXPECT_FALSE(handler->DropOnTimeline(DROP_ON_SUBPIC_HEAD, 2, 1, track, 0));
    ASSERT_NE(handler->GetMenuOnTimeline(DROP_ON_AUDIO_HEAD, 2, 1, track), nullptr);
    owner.Clear();
    EXPECT_TRUE(handler->DropOnTimeline(DROP_ON_AUDIO_HEAD, 2, 1, track, 0));
    EXPECT_EQ(owner.Count(CProjObjSource::WM_OBJ_CHANGED), 1);
    int source = 0;
    EXPECT_TRUE(track->GetAudio(source, 0).IsEmpty());
    EXPECT_TRUE(track->GetAudio(source, 2) == sound);
    EXPECT_EQ(audio.GetBar(0)->GetItemCount(), 0);
    EXPECT_EQ(audio.GetBar(2)->GetItemCount(), 1);
    EXPECT_TRUE(audio.GetHead(2)->IsSelected());
    EXPECT_FALSE(audio.GetHead(0)->GetClearButton().IsWindowEnabled());
}

TEST_F(BarTest, HeadPayloadOfAnotherWindowIsRefused)
{
    CTimeLineBars& audio = Rows(CTimeLineAudio::Factory(), 8, true);
    // The owner is a window of this program but no row container.
    CTimeLineBarHeadDragSrc stray(0, DROP_ON_AUDIO_HEAD, owner.m_hWnd, TimeLineRowsMsg::WM_MOVE_STREAM);
    std::unique_ptr<CDropHandler> handler(stray.CreateDropHandler());
    EXPECT_FALSE(handler->DropOnTimeline(DROP_ON_AUDIO_HEAD, 2, 1, nullptr, 0));
    CTimeLineBarHeadDragSrc outOfRange(9, DROP_ON_AUDIO_HEAD, audio.m_hWnd, TimeLineRowsMsg::WM_MOVE_STREAM);
    std::unique_ptr<CDropHandler> other(outOfRange.CreateDropHandler());
    EXPECT_FALSE(other->DropOnTimeline(DROP_ON_AUDIO_HEAD, 2, 1, nullptr, 0));
    // Any other message is never sent (the payload's text message would
    // make the container read its row number as a string).
    CTimeLineBarHeadDragSrc settext(0, DROP_ON_AUDIO_HEAD, audio.m_hWnd, WM_SETTEXT);
    std::unique_ptr<CDropHandler> third(settext.CreateDropHandler());
    EXPECT_FALSE(third->DropOnTimeline(DROP_ON_AUDIO_HEAD, 2, 1, nullptr, 0));
}

TEST_F(BarTest, DeletingTheLastSubtitleGreysTheClearButton)
{
    CTimeLineBars& subs = Rows(CTimeLineSubpic::Factory(), 2, true);
    CDvdTrack* track = bound->project.AddTrack(-1, nullptr);
    auto* subpic = new CDvdTrackSubpic(track);
    subpic->SetTimeSpan(10, 20);
    ASSERT_TRUE(subpic->InsertIntoStream(0, nullptr, nullptr));
    subs.SetTrack(track, nullptr, TRUE);
    EXPECT_TRUE(subs.GetHead(0)->GetClearButton().IsWindowEnabled());
    CTimeLineBar& bar = *subs.GetBar(0);
    Click(bar, 150);
    owner.Clear();
    bar.SendMessage(WM_KEYDOWN, VK_DELETE, 0);
    EXPECT_TRUE(track->GetSubpicList(0)->IsEmpty());
    EXPECT_FALSE(subs.GetHead(0)->GetClearButton().IsWindowEnabled());
    EXPECT_EQ(owner.Count(CProjObjSource::WM_OBJ_CHANGED), 1);
}

TEST_F(BarTest, OverridableVideoErrorIsShownAndTheVideoTaken)
{
    CTimeLineBars& video = Rows(CTimeLineVideo::Factory(), 1, false);
    const CAssetToken film = MediaCopy("single", "one.mpg");
    AnswerBox(IDOK);
    video.GetBar(0)->AcceptFile(film);
    EXPECT_FALSE(LastBox().text.IsEmpty());
    ASSERT_NE(video.GetBar(0)->GetTrack(), nullptr);
    EXPECT_TRUE(video.GetBar(0)->GetTrack()->GetVideo() == film);
    EXPECT_EQ(bound->project.GetTrackCount(), 1);
    ASSERT_EQ(video.GetBar(0)->GetItemCount(), 1);
    EXPECT_EQ(video.GetBar(0)->GetFirstItem()->m_label, CString(u"one.mpg (MPEG2 PAL)"));
    EXPECT_EQ(owner.Count(CProjObjSource::WM_OBJ_ADDED), 1);
}

TEST_F(BarTest, VideoItemShowsAThumbnailAtEachMark)
{
    CTimeLineBars& video = Rows(CTimeLineVideo::Factory(), 1, false);
    CDvdTrack* track = TrackWith("gop");
    track->AddMark(0, 24, nullptr);
    scale.SetTrack(track);
    scale.SetFramesPerTick(4);  // 2.5 px a frame
    video.SetTrack(track, nullptr, TRUE);
    CTimeLineBar& bar = *video.GetBar(0);
    ASSERT_EQ(bar.GetItemCount(), 1);
    CRect client;
    bar.GetClientRect(&client);
    QImage image(client.Width(), client.Height(), QImage::Format_RGB32);
    CDC dc;
    ASSERT_TRUE(dc.CreateOnImage(&image));
    bar.Paint(&dc);
    // Inside the thumbnail at the second mark: the test picture, not the
    // item's gradient (blue-free yellow to white) or the black frame.
    const int x = scale.FramesToPixels(24) + 4 + 28;
    const QRgb inside = image.pixel(x, 3 + 21);
    const QRgb beside = image.pixel(x, 46);
    EXPECT_NE(inside, beside);
    ASSERT_NE(scale.GetMarkers()[1]->GetThumbnail(56, 42), nullptr);
    // Scrolled so the mark sits at the bar's right edge: drawn cut, no fault.
    bar.SetOffset(scale.FramesToPixels(24) - client.Width() + 10);
    bar.Paint(&dc);
}

// The bar's paint leaves things out for speed (items left of the view,
// labels out of sight, the background under items, one fill for a run of
// thin items) and copies labels and narrow items from pictures it keeps;
// the window must still show what drawing every item on its own shows.
TEST_F(BarTest, PaintShowsWhatDrawingEveryItemOnItsOwnShows)
{
    CTimeLineBar& bar = *Rows(CTimeLineBarFactory::Base(), 1, false).GetBar(0);
    CDvdTrack* track = TrackWith("gop");  // 1,000 frames: items past it are darker
    for (int frame : {100, 500, 900})
        ASSERT_NE(track->AddMark(0, frame, nullptr), nullptr);
    scale.SetTrack(track);
    bar.AddItem(0, 300, u"A wide item with a label");
    bar.AddItem(300, 330, u"A label cut short by its item")->SetSelected(TRUE);
    bar.AddItem(330, 400, u"A wide item with a label");
    for (int i = 0; i < 800; ++i) {
        CTimeLineItem* item = bar.AddItem(400 + 2 * i, 401 + 2 * i + i % 5 / 4, i % 9 ? u"" : u"x");
        ASSERT_NE(item, nullptr);
        item->SetSelected(i % 7 == 0);
    }
    bar.AddItem(2000, 2300, u"A line of a subtitle")->SetSelected(TRUE);
    bar.AddItem(2300, 2301, u"thin");
    bar.AddItem(2301, 2400, u"A line after a thin one");
    CRect client;
    bar.GetClientRect(&client);
    const int w = client.Width();
    struct Zoom {
        int ticks, framesPerTick;
    };
    for (const Zoom zoom : {Zoom{1000, 1}, Zoom{1000, 4}, Zoom{1000, 16}, Zoom{1000, 512}}) {
        scale.SetScale(zoom.ticks, zoom.framesPerTick, 10);
        const auto x = [&](int frame) { return scale.FramesToPixels(frame); };
        for (const int offset : {0, x(395) - 30, x(2000) - 20, x(2000) + 70, x(2300) - w / 2, x(1000), x(2400) - w + 3}) {
            SCOPED_TRACE(testing::Message() << "frames a tick " << zoom.framesPerTick << ", offset " << offset);
            EXPECT_EQ(DifferFromEveryItemOnItsOwn(bar, offset), 0);
        }
    }
}

// Items are looked up from the first one that reaches the view's left edge,
// so the edges are where a lookup goes wrong: items ending just left of it,
// at it and just right of it, one crossing the whole view, items starting at
// the right edge; then after a group drag brings an item in from the left
// and after an item is removed.
TEST_F(BarTest, PaintFindsTheItemsThatReachIntoTheView)
{
    CTimeLineBar& bar = *Rows(CTimeLineBarFactory::Base(), 1, false).GetBar(0);
    scale.SetScale(100000, 1, 1);  // 1 px a frame
    CRect client;
    bar.GetClientRect(&client);
    const int w = client.Width();
    const int crossing = 85 + 3 * w;
    const std::pair<int, int> spans[] = {{10, 60}, {60, 61}, {62, 80}, {85, crossing}, {crossing + 60, crossing + 80},
                                         {crossing + 85, crossing + 87}};
    for (const auto& [start, end] : spans)
        ASSERT_NE(bar.AddItem(start, end, u"A label longer than the narrow items"), nullptr);
    for (const int offset : {0, 59, 60, 61, 62, 79, 80, 81, 82, 86, 85 + w, crossing + 59 - w, crossing + 60 - w,
                             crossing + 61 - w, crossing + 86 - w, crossing + 90 - w}) {
        SCOPED_TRACE(testing::Message() << "offset " << offset);
        EXPECT_EQ(DifferFromEveryItemOnItsOwn(bar, offset), 0);
    }
    // Frames 62-80 lie left of the view; dragged with the crossing item by
    // 20 px they end at 100, inside it.
    EXPECT_EQ(DifferFromEveryItemOnItsOwn(bar, 90), 0);
    bar.GetFirstItem()->Next()->Next()->SetSelected(TRUE);
    bar.GetFirstItem()->Next()->Next()->Next()->SetSelected(TRUE);
    Drag(bar, 50, 70);
    ASSERT_EQ(Spans(bar)[2], std::make_pair(82, 100));
    EXPECT_EQ(DifferFromEveryItemOnItsOwn(bar, 90), 0);
    bar.RemoveItem(bar.GetFirstItem()->Next()->Next()->Next());
    EXPECT_EQ(DifferFromEveryItemOnItsOwn(bar, 90), 0);
    EXPECT_EQ(DifferFromEveryItemOnItsOwn(bar, crossing - w), 0);
}

TEST_F(BarTest, DoubleClickBeforeASubtitleEndsWhereItBegins)
{
    CTimeLineBars& subs = Rows(CTimeLineSubpic::Factory(), 1, true);
    CDvdTrack* track = TrackWith("gop");
    scale.SetTrack(track);
    scale.SetScale(1000, 1, 1);  // 1 px a frame
    for (auto [start, length] : {std::pair{300, 50}, std::pair{500, 100}}) {
        auto* subpic = new CDvdTrackSubpic(track);
        subpic->SetTimeSpan(start, length);
        ASSERT_TRUE(subpic->InsertIntoStream(0, nullptr, nullptr));
    }
    subs.SetTrack(track, nullptr, TRUE);
    CTimeLineBar& bar = *subs.GetBar(0);
    owner.Clear();
    // "SubDelay" is 4 s, 100 frames: from 460 it would run into the one at 500.
    bar.SendMessage(WM_LBUTTONDBLCLK, MK_LBUTTON, MAKELPARAM(460, 20));
    EXPECT_EQ(Subtitles(*track, 0), (std::vector<std::pair<int, int>>{{300, 50}, {400, 100}, {500, 100}}));
    EXPECT_EQ(owner.Count(TrackEditorMsg::WM_ITEMS_CHANGED), 1);
    EXPECT_EQ(bar.GetItemCount(), 3);
    // Between 350 and 400 only the gap's 50 frames are left.
    bar.SendMessage(WM_LBUTTONDBLCLK, MK_LBUTTON, MAKELPARAM(360, 20));
    EXPECT_EQ(Subtitles(*track, 0),
              (std::vector<std::pair<int, int>>{{300, 50}, {350, 50}, {400, 100}, {500, 100}}));
    // On a subtitle a double click selects it and makes nothing.
    bar.SendMessage(WM_LBUTTONDBLCLK, MK_LBUTTON, MAKELPARAM(320, 20));
    EXPECT_EQ(Selection(bar), "x---");
    EXPECT_EQ(track->GetSubpicList(0)->GetCount(), 4);
}

TEST_F(BarTest, SubtitlesAreMadeByDraggingNotByAClick)
{
    CTimeLineBars& subs = Rows(CTimeLineSubpic::Factory(), 1, true);
    CDvdTrack* track = TrackWith("gop");
    scale.SetTrack(track);
    scale.SetScale(1000, 1, 10);
    subs.SetTrack(track, nullptr, TRUE);
    CTimeLineBar& bar = *subs.GetBar(0);
    owner.Clear();
    Click(bar, 100);
    EXPECT_TRUE(track->GetSubpicList(0)->IsEmpty());
    EXPECT_EQ(owner.Count(TrackEditorMsg::WM_ITEMS_CHANGED), 0);
    Drag(bar, 300, 100);
    EXPECT_EQ(Subtitles(*track, 0), (std::vector<std::pair<int, int>>{{10, 20}}));
    EXPECT_EQ(owner.Count(TrackEditorMsg::WM_ITEMS_CHANGED), 1);
    // Moving it writes the new time to the subtitle.
    Drag(bar, 200, 260);
    EXPECT_EQ(Subtitles(*track, 0), (std::vector<std::pair<int, int>>{{16, 20}}));
    EXPECT_EQ(owner.Count(TrackEditorMsg::WM_ITEMS_CHANGED), 2);
}

TEST_F(BarTest, FrameCountedListOnAnNtscTrackAnsweredNoReadsAt25)
{
    CTimeLineBars& subs = Rows(CTimeLineSubpic::Factory(), 1, true);
    CDvdTrack* track = bound->project.AddTrack(-1, nullptr);  // no video: the NTSC default rate
    subs.SetTrack(track, nullptr, TRUE);
    ASSERT_TRUE(fixtures::WriteTextFile(Media("list.sub"), "{25}{50}One\n{100}{150}Two\n"));
    AnswerBox(IDNO);
    subs.GetBar(0)->AcceptFile(Token("list.sub"));
    EXPECT_NE(LastBox().text.Find(u"NTSC"), -1);
    const auto spans = Subtitles(*track, 0);
    ASSERT_EQ(spans.size(), 2u);
    // Frame 25 at 25 frames a second is one second: 30 frames of the track.
    EXPECT_NEAR(spans[0].first, 30, 1);
    EXPECT_EQ(subs.GetBar(0)->GetItemCount(), 2);
}

// A file whose every subtitle ends before it starts or lasts no time gives
// none: the box says so, and which lines they stand on.
TEST_F(BarTest, AListOfSubtitlesWithoutLengthIsRefusedByTheirLines)
{
    CTimeLineBars& subs = Rows(CTimeLineSubpic::Factory(), 1, true);
    CDvdTrack* track = bound->project.AddTrack(-1, nullptr);
    subs.SetTrack(track, nullptr, TRUE);
    ASSERT_TRUE(fixtures::WriteTextFile(Media("back.srt"), "1\n00:00:04,000 --> 00:00:03,000\nBack\n\n"
                                                           "2\n00:00:06,000 --> 00:00:06,000\nNone\n"));
    AnswerBox(IDOK);
    subs.GetBar(0)->AcceptFile(Token("back.srt"));
    const std::string said = LastBox().text.ToUtf8();
    EXPECT_NE(said.find("No subtitle could be read from it."), std::string::npos) << said;
    EXPECT_NE(said.find("back.srt: subtitles that end before they start or last no time are left out (2, on lines 2, 6)."),
              std::string::npos)
        << said;
    EXPECT_TRUE(track->GetSubpicList(0)->IsEmpty());
}

// WAVE files the program reads whose samples a DVD does not take, chosen for
// an audio row: the box names the file as one that cannot go on a DVD and
// says its sample size and rate; the track stays without sound.
TEST_F(BarTest, AWaveFileOfSamplesADvdDoesNotTakeIsRefusedNamingThem)
{
    CTimeLineBars& audio = Rows(CTimeLineAudio::Factory(), 1, false);
    CDvdTrack* track = bound->project.AddTrack(-1, nullptr);
    audio.SetTrack(track, nullptr, TRUE);
    const std::string dvd = "; a DVD takes linear PCM only of 16, 20 or 24 bits at 48 or 96 kHz.";
    const struct {
        const char* file;
        const char* coding;
        std::string reason;
    } rows[] = {
        {"voice.wav", "-ar 22050 -ac 1 -c:a pcm_u8", "It holds 8-bit linear PCM at 22050 Hz" + dvd},
        {"deep.wav", "-ar 48000 -ac 2 -c:a pcm_s32le", "It holds 32-bit linear PCM at 48000 Hz" + dvd},
        {"float.wav", "-ar 44100 -ac 2 -c:a pcm_f32le", "It holds 32-bit floating-point sound at 44100 Hz" + dvd},
        {"surround.wav", "-ar 48000 -ac 6 -c:a pcm_u8", "It holds 8-bit linear PCM at 48000 Hz" + dvd},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.file);
        const std::string path = Media(row.file);
        ASSERT_TRUE(fixtures::RunCommand(
            fixtures::FfmpegCommand(std::string("-f lavfi -i sine=frequency=440:duration=1 ") + row.coding, path)));
        CAssetToken token;
        ASSERT_EQ(CAssetManager::Instance().MakeToken(CString::FromUtf8(path), token), 0);
        AnswerBox(IDOK);
        audio.GetBar(0)->AcceptFile(token);
        EXPECT_EQ(LastBox().text.ToUtf8(), path + " cannot go on a DVD:\r\n" + row.reason);
        int stream = 0;
        EXPECT_TRUE(track->GetAudio(stream, 0).IsEmpty());
    }
}

} // namespace

// Two PAL videos joined with cat, 3 s at 4:3 then 2 s at 16:9, each with its
// sound, chosen on the video row: the row says what of it is used, and the
// video item, the track's length, the video's end on the scale and the sound
// of the same file on an audio row all end where the used part ends.
TEST_F(BarTest, AVideoOfWhichAPartIsUsedIsAsLongAsThatPart)
{
    const auto part = [&](const char* source, int seconds, const char* aspect, const char* name) {
        const std::string s = std::to_string(seconds);
        return fixtures::FfmpegCommand(std::string("-f lavfi -i ") + source + ":duration=" + s +
                                           " -f lavfi -i sine=frequency=440:sample_rate=48000:duration=" + s +
                                           " -aspect " + aspect + " -c:v mpeg2video -g 12 -b:v 2M -maxrate 9.8M "
                                           "-bufsize 1835k -c:a mp2 -b:a 128k -f vob",
                                       Media(name));
    };
    ASSERT_TRUE(fixtures::RunCommandsTogether({part("testsrc=size=720x576:rate=25", 3, "4:3", "first.mpg"),
                                               part("smptebars=size=720x576:rate=25", 2, "16:9", "wide.mpg")}));
    ASSERT_TRUE(fixtures::RunCommand("cat '" + Media("first.mpg") + "' '" + Media("wide.mpg") + "' > '" +
                                     Media("joined.mpg") + "'"));
    CAssetToken joined;
    ASSERT_EQ(CAssetManager::Instance().MakeToken(CString::FromUtf8(Media("joined.mpg")), joined), 0);

    CTimeLineBars& video = Rows(CTimeLineVideo::Factory(), 1, false);
    AnswerBox(IDOK);
    video.GetBar(0)->AcceptFile(joined);
    EXPECT_NE(LastBox().text.Find(u"Only its first 75 frames (3.00 seconds) are used."), -1) << LastBox().text.ToUtf8();
    CDvdTrack* track = video.GetBar(0)->GetTrack();
    ASSERT_NE(track, nullptr);
    ASSERT_EQ(track->SetAudio(joined, 0, 0), 0);
    scale.SetTrack(track);
    video.SetTrack(track, nullptr, TRUE);
    EXPECT_EQ(Spans(*video.GetBar(0)), (std::vector<std::pair<int, int>>{{0, 75}}));
    EXPECT_DOUBLE_EQ(track->GetVideoDuration(), 3.0);
    EXPECT_NEAR(track->GetDuration(), 3.0, 1e-9) << "the track is as long as the used part, its sound too";
    EXPECT_EQ(scale.GetVideoEndPixel(), scale.FramesToPixels(75));
    CTimeLineBars& audio = Rows(CTimeLineAudio::Factory(), 1, false);
    audio.SetTrack(track, nullptr, TRUE);
    EXPECT_EQ(Spans(*audio.GetBar(0)), (std::vector<std::pair<int, int>>{{0, 75}}));
}
