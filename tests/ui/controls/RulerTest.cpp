// The ruler: tick placement, labels, centring, offsets and scale changes.

#include "ControlsTestSupport.h"
#include "ui/controls/CCtrlRuler.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// Records the labels it is asked for and draws into a memory picture.
class RecordingRuler : public CCtrlRuler {
public:
    // Nothing clears this list, so it holds the labels of all draws since the ruler was made, in
    // drawing order.
    std::vector<int> labels;
    void FormatLabel(CString& text, int value) override
    {
        // The value is noted before the base class formats it, so the label is still drawn as
        // usual.
        labels.push_back(value);
        CCtrlRuler::FormatLabel(text, value);
    }
};

// The white fill gives every test a known background: any other pixel was drawn by the ruler.
struct Canvas {
    CDC dc;
    CBitmap bitmap;
    Canvas(int width, int height)
    {
        dc.CreateCompatibleDC(nullptr);
        bitmap.CreateCompatibleBitmap(&dc, width, height);
        dc.SelectObject(&bitmap);
        dc.FillSolidRect(0, 0, width, height, RGB(255, 255, 255));
    }
    // Matches pure black only. A softened glyph pixel does not count, which is why the label
    // checks below look for "not white" instead.
    bool Black(int x, int y) const { return dc.GetPixel(x, y) == RGB(0, 0, 0); }
};

struct RulerFixture : ::testing::Test {
    TestParent parent;
    RecordingRuler ruler;
    // The parent must have its window before the ruler can be created in it. ASSERT macros return
    // from the enclosing function, so helpers that use them must return void.
    void Make(BOOL horizontal, BOOL absolute)
    {
        ASSERT_TRUE(parent.Make());
        ASSERT_TRUE(ruler.Create(horizontal, 20, WS_CHILD | WS_VISIBLE, &parent, 7, absolute));
    }
    // Tick x positions along the bottom row of a horizontal ruler.
    static std::vector<int> Ticks(const Canvas& canvas, int width, int y)
    {
        std::vector<int> xs;
        for (int x = 0; x < width; ++x)
            if (canvas.Black(x, y))
                xs.push_back(x);
        return xs;
    }
};

TEST_F(RulerFixture, DefaultsCentreTheScaleWithLabelsEveryFifthTick)
{
    Make(TRUE, FALSE);
    // The default content of 100 in a width of 300 leaves (300 - 100) / 2 = 100 pixels on each
    // side, so ticks run from x = 100 to 200 in steps of 10.
    Canvas canvas(300, 20);
    ruler.DrawTicks(&canvas.dc, RECT{0, 0, 300, 20});
    std::vector<int> expected;
    for (int x = 100; x <= 200; x += 10)
        expected.push_back(x);
    EXPECT_EQ(Ticks(canvas, 300, 19), expected);
    // Long ticks (6 px) at the labels only.
    EXPECT_EQ(Ticks(canvas, 300, 15), (std::vector<int>{100, 150, 200}));
    EXPECT_EQ(ruler.labels, (std::vector<int>{0, 50, 100}));
    // Each label starts at its tick, at the top.
    bool ink = false;
    // The search ends above row 14, where the long tick at x = 150 begins, so the ink found can
    // only be label text.
    for (int x = 150; x < 165 && !ink; ++x)
        for (int y = 0; y < 12 && !ink; ++y)
            ink = canvas.dc.GetPixel(x, y) != RGB(255, 255, 255);
    EXPECT_TRUE(ink);
}

TEST_F(RulerFixture, AbsoluteRulerWithOffsetStartsAtTheNextTick)
{
    Make(TRUE, TRUE);
    // Absolute mode does not centre: value v lies at x = v - 25. The first multiple of 10 from 25
    // on is 30, at x = 5, and the first labelled value is 50.
    ruler.SetScale(-1, -1, -1, 25);
    Canvas canvas(300, 20);
    ruler.DrawTicks(&canvas.dc, RECT{0, 0, 300, 20});
    const std::vector<int> ticks = Ticks(canvas, 300, 19);
    ASSERT_FALSE(ticks.empty());
    EXPECT_EQ(ticks.front(), 5);
    EXPECT_EQ(ticks.back(), 95);  // value 120 is the content's end
    EXPECT_EQ(ruler.labels.front(), 50);
}

TEST_F(RulerFixture, LongContentStopsAtTheWindow)
{
    Make(TRUE, FALSE);
    // Content wider than the window is not centred. Ticks start at 0 and the one at x = 300 falls
    // outside, which leaves 30 ticks.
    ruler.SetScale(1000, -1, -1, -1);
    Canvas canvas(300, 20);
    ruler.DrawTicks(&canvas.dc, RECT{0, 0, 300, 20});
    const std::vector<int> ticks = Ticks(canvas, 300, 19);
    EXPECT_EQ(ticks.front(), 0);
    EXPECT_EQ(ticks.back(), 290);
    EXPECT_EQ(ticks.size(), 30u);
}

TEST_F(RulerFixture, NegativeScaleArgumentsKeepTheirValues)
{
    Make(TRUE, FALSE);
    ruler.SetScale(-1, -1, -1, 40);
    int content = 0, step = 0, view = 0, offset = 0;
    ruler.GetScale(&content, &step, &view, &offset);
    EXPECT_EQ(content, 100);
    EXPECT_EQ(step, 10);
    EXPECT_EQ(view, -1);
    EXPECT_EQ(offset, 40);
    // Each output pointer may be null; the call only has to return.
    ruler.GetScale(nullptr, nullptr, nullptr, nullptr);
}

TEST_F(RulerFixture, PixelAndValueRoundTrip)
{
    Make(TRUE, FALSE);
    // The values reach below the offset of 13 and far beyond the content of 100, so the conversion
    // must not clip to either.
    for (int view : {-1, 0, 50, 300, 1001}) {
        ruler.SetScale(-1, -1, view, 13);
        for (int v : {0, 1, 13, 99, 12345})
            EXPECT_EQ(ruler.PixelToValue(ruler.ValueToPixel(v)), v) << view << " " << v;
    }
    // Centring uses the given view of 300: (300 - 100) / 2 = 100.
    ruler.SetScale(100, -1, 300, 0);
    EXPECT_EQ(ruler.ValueToPixel(0), 100);
}

TEST_F(RulerFixture, VerticalLabelsStayInTheirRectangle)
{
    Make(FALSE, TRUE);
    ruler.SetScale(200, 10, -1, 0);
    Canvas canvas(20, 300);
    ruler.DrawTicks(&canvas.dc, RECT{0, 0, 20, 300});
    // Ticks hang from the right edge; labels are turned and stay left of the long ticks.
    EXPECT_TRUE(canvas.Black(19, 50));
    EXPECT_TRUE(canvas.Black(14, 50));
    EXPECT_FALSE(canvas.Black(14, 60));
    bool ink = false;
    // These columns and rows hold the turned label of value 50, left of its long tick, which
    // covers columns 14 to 19.
    for (int y = 30; y <= 50; ++y)
        for (int x = 0; x < 14; ++x)
            ink = ink || canvas.dc.GetPixel(x, y) != RGB(255, 255, 255);
    EXPECT_TRUE(ink);
    for (int y = 0; y < 300; ++y)
        for (int x = 14; x < 17; ++x)
            if (canvas.Black(x, y)) {
                EXPECT_EQ(y % 50, 0) << x << "," << y;  // only long ticks reach that far
            }
}

TEST_F(RulerFixture, StepZeroDrawsNoTicks)
{
    Make(TRUE, FALSE);
    ruler.SetScale(-1, 0, -1, -1);
    // Times a step of 10 this interval is 10,000,000,000, beyond a 32-bit int.
    ruler.SetLabelEvery(1000000000);
    Canvas canvas(300, 20);
    ruler.DrawTicks(&canvas.dc, RECT{0, 0, 300, 20});
    EXPECT_TRUE(Ticks(canvas, 300, 19).empty());
    // A huge label interval with a real step is computed without overflow.
    ruler.SetScale(-1, 10, -1, -1);
    ruler.DrawTicks(&canvas.dc, RECT{0, 0, 300, 20});
    // One entry after two draws also shows that the draw with step 0 asked for no label.
    EXPECT_EQ(ruler.labels, (std::vector<int>{0}));
    // Paints through the window with the huge interval still set. This comes after the last check
    // because painting may record more labels.
    ruler.RedrawWindow();
    Grab(&ruler);
}

}  // namespace
