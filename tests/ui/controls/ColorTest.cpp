// The colour swatch: margin, fill and frame pixels, the caption on one
// line inside the swatch, the click's receiver and the repaint of SetColors.

#include "ControlsTestSupport.h"
#include "ui/controls/CCtrlColor.h"

#include <gtest/gtest.h>

namespace {

// Paints a small colour swatch into an image and reads single pixels back, and sends it mouse
// presses to see which window gets the command. The fixture makes the parent and the swatch with
// three distinct colours, so a pixel tells margin, frame and fill apart. The subclass counts
// background erases before passing each message on, which lets a test tell one repaint from none
// or several.
class CountingColor : public CCtrlColor {
public:
    int erases = 0;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        if (message == WM_ERASEBKGND)
            ++erases;
        return CCtrlColor::WindowProc(message, wParam, lParam);
    }
};

constexpr COLORREF kRed = RGB(255, 0, 0);
constexpr COLORREF kGreen = RGB(0, 255, 0);
constexpr COLORREF kBlue = RGB(0, 0, 255);
// White is none of the swatch's three colours, so a pixel of exactly this value can only come from
// the caption.
constexpr COLORREF kInk = RGB(255, 255, 255);

struct ColorFixture : ::testing::Test {
    TestParent parent;
    CountingColor swatch;
    void Make(int width, int height)
    {
        ASSERT_TRUE(parent.Make());
        ASSERT_TRUE(swatch.Create(WS_CHILD | WS_VISIBLE, RECT{0, 0, width, height}, &parent, 31));
        swatch.SetColors(kRed, kGreen, kBlue);
        // Lets the events left from creation and colouring run, so that a test starts from a
        // settled window.
        QApplication::processEvents();
    }
    // Whether the caption colour shows anywhere outside [inside].
    static bool InkOutside(const QImage& image, const RECT& inside)
    {
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                if (PixelAt(image, x, y) == kInk && (x < inside.left || x >= inside.right || y < inside.top || y >= inside.bottom))
                    return true;
        return false;
    }
};

TEST_F(ColorFixture, MarginFrameAndFillPixels)
{
    Make(40, 30);
    const QImage image = Grab(&swatch);
    // The margin is 4 pixels wide and the frame 1. In 40 x 30 the frame's corners are therefore
    // (4, 4) and (35, 25), with margin again from (36, 26) and fill from (5, 5).
    EXPECT_EQ(PixelAt(image, 1, 1), kGreen);
    EXPECT_EQ(PixelAt(image, 3, 3), kGreen);
    EXPECT_EQ(PixelAt(image, 4, 4), kBlue);
    EXPECT_EQ(PixelAt(image, 35, 25), kBlue);
    EXPECT_EQ(PixelAt(image, 36, 26), kGreen);
    EXPECT_EQ(PixelAt(image, 5, 5), kRed);
    EXPECT_EQ(PixelAt(image, 10, 10), kRed);
}

TEST_F(ColorFixture, LongCaptionStaysInsideTheSwatch)
{
    Make(40, 30);
    swatch.SetLabel(u"A caption far too long for the swatch", kInk, nullptr);
    swatch.Invalidate(TRUE);
    const QImage image = Grab(&swatch);
    EXPECT_TRUE(HasColor(image, RECT{4, 4, 36, 26}, kInk));
    EXPECT_FALSE(InkOutside(image, RECT{4, 4, 36, 26}));
    // The elided end is the three dots: in the last glyph columns the ink
    // lies on one short band of rows, where letters would reach higher.
    int top = image.height(), bottom = -1, right = -1;
    for (int x = 4; x < 36; ++x)
        for (int y = 4; y < 26; ++y)
            if (PixelAt(image, x, y) == kInk)
                right = std::max(right, x);
    // Ink must reach well to the right, which shows that the caption was cut at the end and keeps
    // the four columns scanned next inside the swatch.
    ASSERT_GE(right, 20);
    for (int x = right - 3; x <= right; ++x)
        for (int y = 4; y < 26; ++y)
            if (PixelAt(image, x, y) == kInk) {
                top = std::min(top, y);
                bottom = std::max(bottom, y);
            }
    // A difference of 2 allows a band of three rows.
    EXPECT_LE(bottom - top, 2);
}

TEST_F(ColorFixture, LineBreaksAreDrawnOnOneLine)
{
    Make(40, 60);
    swatch.SetLabel(u"a\nb", kInk, nullptr);
    swatch.Invalidate(TRUE);
    const QImage image = Grab(&swatch);
    // The swatch spans rows 4 to 55, with its middle at 30. A single centred line falls within
    // rows 22 to 37; two lines would put ink into the bands above or below that are checked next.
    EXPECT_TRUE(HasColor(image, RECT{4, 22, 36, 38}, kInk));
    EXPECT_FALSE(HasColor(image, RECT{4, 4, 36, 19}, kInk));
    EXPECT_FALSE(HasColor(image, RECT{4, 42, 36, 56}, kInk));
}

TEST_F(ColorFixture, PressReachesOwnerElseParentElseNobody)
{
    Make(40, 30);
    swatch.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(10, 10));
    ASSERT_EQ(parent.Count(WM_COMMAND), 1);
    for (const Received& r : parent.log)
        if (r.message == WM_COMMAND) {
            EXPECT_EQ(r.wParam, WPARAM(MAKEWPARAM(31, BN_CLICKED)));
            // The command has the id 31 and the click code but no window handle, unlike that of an
            // ordinary button.
            EXPECT_EQ(r.lParam, 0);
        }
    TestParent owner;
    ASSERT_TRUE(owner.Make(20, 20));
    swatch.SetOwner(&owner);
    swatch.SendMessage(WM_LBUTTONUP, 0, MAKELPARAM(10, 10));
    EXPECT_EQ(owner.Count(WM_COMMAND), 0);  // the press counts, not the release
    swatch.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(10, 10));
    EXPECT_EQ(owner.Count(WM_COMMAND), 1);
    // The parent's count stays at 1: once an owner is set, the press goes there instead and not to
    // both.
    EXPECT_EQ(parent.Count(WM_COMMAND), 1);

    CCtrlColor alone;
    ASSERT_TRUE(alone.Create(WS_POPUP, RECT{0, 0, 20, 20}, nullptr, 3));
    alone.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(5, 5));  // no receiver: nothing happens
}

TEST_F(ColorFixture, KeepingEveryColourStillRepaintsOnce)
{
    Make(40, 30);
    // Painting once beforehand gets any pending erase out of the way before the count is noted.
    Grab(&swatch);
    const int before = swatch.erases;
    // -1 leaves a colour as it is. The call must still cause exactly one erase, and the pixels
    // must show the three old colours.
    swatch.SetColors(COLORREF(-1), COLORREF(-1), COLORREF(-1));
    const QImage image = Grab(&swatch);
    EXPECT_EQ(swatch.erases, before + 1);
    EXPECT_EQ(PixelAt(image, 1, 1), kGreen);
    EXPECT_EQ(PixelAt(image, 4, 4), kBlue);
    EXPECT_EQ(PixelAt(image, 10, 10), kRed);
}

TEST(ColorDefaults, BackgroundIsTheButtonFace)
{
    CCtrlColor swatch;
    EXPECT_EQ(swatch.m_backColor, GetSysColor(COLOR_BTNFACE));
    EXPECT_EQ(swatch.m_fillColor, 0u);
}

}  // namespace
