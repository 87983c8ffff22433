// The self-painting slider: marker geometry, paint, marker drags and the
// messages they post.

#include "ControlsTestSupport.h"
#include "ui/controls/CCtrlSlider.h"

#include <gtest/gtest.h>

namespace {

// Checks a slider that paints itself and carries a start and an end marker below its channel. The
// channel and thumb rectangles are fixed by a subclass, so every pixel position can be worked out
// by hand: the track is the channel less half a thumb at each end. Mouse messages are sent
// directly and act at once, while the slider's drag and release messages are posted and appear in
// the parent's log only after events are processed.
constexpr UINT kDrag = WM_USER + 40;
constexpr UINT kRelease = WM_USER + 41;

// A slider whose channel runs from x = 10 to 210 with a 10-pixel thumb.
class FixedSlider : public CCtrlSlider {
public:
    RECT channel{10, 12, 210, 16};
    // Public, so a test can swap the thumb for one that leaves no track.
    RECT thumb{50, 4, 60, 26};

protected:
    void ReadChannelRect(RECT* rect) const override { *rect = channel; }
    void ReadThumbRect(RECT* rect) const override { *rect = thumb; }
};

struct SliderFixture : ::testing::Test {
    TestParent parent;
    FixedSlider slider;
    void SetUp() override
    {
        ASSERT_TRUE(parent.Make());
        ASSERT_TRUE(slider.Create(WS_CHILD | WS_VISIBLE, RECT{0, 0, 220, 30}, &parent, 9, kDrag, kRelease));
        slider.SetRange(0, 100);
    }
    void Mouse(UINT message, int x, int y) { slider.SendMessage(message, MK_LBUTTON, MAKELPARAM(x, y)); }
    // Processes waiting events first, then filters. The log is kept, so a second call for another
    // message still finds what the first one brought in; tests that count per case clear it
    // themselves.
    std::vector<Received> Posted(UINT message)
    {
        QApplication::processEvents();
        std::vector<Received> out;
        for (const Received& r : parent.log)
            if (r.message == message)
                out.push_back(r);
        return out;
    }
};

void ExpectRect(const RECT& r, int left, int top, int right, int bottom)
{
    EXPECT_EQ(r.left, left);
    EXPECT_EQ(r.top, top);
    EXPECT_EQ(r.right, right);
    EXPECT_EQ(r.bottom, bottom);
}

TEST_F(SliderFixture, MarkerGeometryAndGradientColumns)
{
    slider.EnableRangeMarkers(TRUE);
    slider.SetMarkerColors(RGB(10, 20, 30), RGB(200, 100, 0));
    slider.SetRangeMarkers(0, 100);
    // The track runs from 10 + 5 to 210 - 5, 190 pixels wide. Each triangle is 10 wide and centred
    // on its marker, at 15 and 205, and starts one pixel below the channel.
    ExpectRect(slider.GetTrack(), 15, 12, 205, 16);
    ExpectRect(slider.GetStartTriangle(), 10, 17, 20, 22);
    ExpectRect(slider.GetEndTriangle(), 200, 17, 210, 22);

    const QImage image = Grab(&slider);
    const int mid = 15;
    for (int x : {15, 16, 40, 120, 204}) {
        SCOPED_TRACE(x);
        const int i = x - 15;
        // Multiplying before dividing keeps the precision, and division truncates toward zero. At
        // x = 120, i is 105: red 10 + 105 = 115, green 20 + 44 = 64, blue 30 - 16 = 14. The last
        // column, 204, has i = 189 and so stops just short of the end colour.
        const COLORREF expected = RGB(10 + i * (200 - 10) / 190, 20 + i * (100 - 20) / 190, 30 + i * (0 - 30) / 190);
        EXPECT_EQ(PixelAt(image, x, mid - 2), expected);
        EXPECT_EQ(PixelAt(image, x, mid - 1), expected);
    }
    EXPECT_EQ(PixelAt(image, 100, mid), RGB(0, 0, 0));      // channel frame
    EXPECT_EQ(PixelAt(image, 15, 20), RGB(10, 20, 30));     // inside the start triangle
    EXPECT_EQ(PixelAt(image, 100, 2), slider.GetBackground());
}

TEST_F(SliderFixture, DraggingStartPastEndTakesTheEndAlong)
{
    slider.EnableRangeMarkers(TRUE);
    slider.SetRangeMarkers(0, 50);
    // The press is 2 pixels left of the marker's centre at 15. That distance is kept during the
    // drag, so a pointer at 148 puts the centre at 150.
    Mouse(WM_LBUTTONDOWN, 13, 20);  // the start triangle
    Mouse(WM_MOUSEMOVE, 148, 20);   // centre 15 + 135 = 150
    Mouse(WM_LBUTTONUP, 148, 20);
    // 13500 / 190 truncates to 71. This is past the end marker at 50, so both markers finish at
    // 71.
    const int expected = 100 * (150 - 15) / 190;
    EXPECT_EQ(slider.GetStartMarker(), expected);
    EXPECT_EQ(slider.GetEndMarker(), expected);
    const auto drags = Posted(kDrag);
    ASSERT_EQ(drags.size(), 1u);
    // Bit 1 stands for the start marker and bit 2 for the end marker; 3 means both moved.
    EXPECT_EQ(drags[0].wParam, 3u);
    EXPECT_EQ(drags[0].lParam, expected);
    const auto releases = Posted(kRelease);
    ASSERT_EQ(releases.size(), 1u);
    EXPECT_EQ(releases[0].wParam, 3u);
    EXPECT_EQ(releases[0].lParam, expected);
}

TEST_F(SliderFixture, CoincidingMarkersAtTheEnds)
{
    slider.EnableRangeMarkers(TRUE);
    struct Case {
        const char* name;
        int position;
        int clickX;
        int moveX;
        int flags;  // of the posted drag
    };
    // Both at 0: either half picks the end marker; both at the maximum:
    // either half picks the start marker.
    const Case cases[] = {
        {"both at 0, left half", 0, 11, 31, 2},
        {"both at 0, right half", 0, 18, 38, 2},
        {"both at max, left half", 100, 201, 181, 1},
        {"both at max, right half", 100, 208, 188, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case expects exactly one drag message, so those of the case before must go.
        parent.log.clear();
        slider.SetRangeMarkers(c.position, c.position);
        Mouse(WM_LBUTTONDOWN, c.clickX, 20);
        Mouse(WM_MOUSEMOVE, c.moveX, 20);
        Mouse(WM_LBUTTONUP, c.moveX, 20);
        const auto drags = Posted(kDrag);
        ASSERT_EQ(drags.size(), 1u);
        EXPECT_EQ(int(drags[0].wParam), c.flags);
    }
}

TEST_F(SliderFixture, ColoursAndDegenerateRanges)
{
    const COLORREF start = slider.GetGradientStart();
    const COLORREF end = slider.GetGradientEnd();
    const COLORREF background = slider.GetBackground();
    // Zero means "keep the current colour", so black cannot be set through this call.
    slider.SetColors(0, 0, 0);
    EXPECT_EQ(slider.GetGradientStart(), start);
    EXPECT_EQ(slider.GetGradientEnd(), end);
    EXPECT_EQ(slider.GetBackground(), background);
    slider.SetColors(RGB(1, 2, 3), 0, 0);
    EXPECT_EQ(slider.GetGradientStart(), RGB(1, 2, 3));
    EXPECT_EQ(slider.GetGradientEnd(), end);

    struct Case {
        const char* name;
        int minPos, maxPos;
        RECT thumb;
    };
    // Both cases would divide by zero: the first in the value range, the second in the track
    // width, as a 200-pixel thumb fills the 200-pixel channel.
    const Case cases[] = {
        {"min = max", 5, 5, {50, 4, 60, 26}},
        {"track no wider than the thumb", 0, 100, {0, 4, 200, 26}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        parent.log.clear();
        slider.SetRange(c.minPos, c.maxPos);
        slider.thumb = c.thumb;
        slider.EnableRangeMarkers(TRUE);
        slider.SetRangeMarkers(5, 5);
        const int left = slider.GetTrack().left;
        // Without a usable scale both markers sit at the left end of the track, which is 15 in the
        // first case and 110 in the second.
        EXPECT_EQ(slider.GetStartTriangle().left, left - 5);
        EXPECT_EQ(slider.GetEndTriangle().left, left - 5);
        // Painting only has to get through a gradient that has no width or no range.
        Grab(&slider);
        Mouse(WM_LBUTTONDOWN, left, 20);
        Mouse(WM_MOUSEMOVE, left + 30, 20);
        Mouse(WM_LBUTTONUP, left + 30, 20);
        EXPECT_EQ(slider.GetStartMarker(), 5);
        EXPECT_EQ(slider.GetEndMarker(), 5);
        // The press hits the triangles, yet without a scale nothing moves and no message is
        // posted.
        EXPECT_TRUE(Posted(kDrag).empty());
    }
}

TEST(SliderTest, MarkersWaitForAChannel)
{
    CCtrlSlider slider;
    // Values are stored even without a window to lay them out in.
    slider.SetRangeMarkers(3, 7);  // no window yet
    EXPECT_EQ(slider.GetStartMarker(), 3);
    EXPECT_EQ(slider.GetEndMarker(), 7);
    // A negative position keeps that marker's value while the other one changes.
    slider.SetRangeMarkers(-1, 9);
    EXPECT_EQ(slider.GetStartMarker(), 3);
    EXPECT_EQ(slider.GetEndMarker(), 9);
    // The triangle is still empty, as its place depends on a channel that does not exist yet.
    EXPECT_EQ(slider.GetStartTriangle().right, 0);
}

}  // namespace
