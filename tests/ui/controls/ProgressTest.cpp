// The progress bar: two-colour fill and text, repaint only on a new filled
// width, empty ranges, captions.

#include "ControlsTestSupport.h"
#include "ui/controls/CCtrlProgress.h"

#include <gtest/gtest.h>

namespace {

// Counts paint messages and text drawing separately, so a test can tell a bar that was not
// repainted from one that was repainted without text.
class CountingProgress : public CCtrlProgress {
public:
    int paints = 0;
    int texts = 0;
    void DrawText(CDC* dc, double fraction, const RECT& filled, const RECT& client, const RECT& empty) override
    {
        ++texts;
        CCtrlProgress::DrawText(dc, fraction, filled, client, empty);
    }
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        if (message == WM_PAINT)
            ++paints;
        return CCtrlProgress::WindowProc(message, wParam, lParam);
    }
};

struct ProgressFixture : ::testing::Test {
    TestParent parent;
    CountingProgress bar;
    void SetUp() override
    {
        ASSERT_TRUE(parent.Make());
        ASSERT_TRUE(bar.Create(WS_CHILD | WS_VISIBLE, RECT{0, 0, 200, 20}, &parent, 5));
        // Lets the paints caused by creating the window finish before a test takes its counts.
        QApplication::processEvents();
    }
};

TEST_F(ProgressFixture, HalfFilledBarShowsPercentInBothColours)
{
    bar.SetRange(0, 100);
    bar.SetPos(50);
    const QImage image = Grab(&bar);
    const COLORREF highlight = GetSysColor(COLOR_HIGHLIGHT);
    const COLORREF window = GetSysColor(COLOR_WINDOW);
    EXPECT_EQ(PixelAt(image, 2, 2), highlight);
    // Half of 200 pixels is 100, so columns 0 to 99 are filled and column 100 is the first empty
    // one.
    EXPECT_EQ(PixelAt(image, 99, 2), highlight);
    EXPECT_EQ(PixelAt(image, 100, 2), window);
    EXPECT_EQ(PixelAt(image, 198, 17), window);
    // "50%" straddles the edge: window-coloured strokes over the bar, highlight ones after it.
    EXPECT_TRUE(HasColor(image, RECT{70, 3, 100, 17}, window));
    EXPECT_TRUE(HasColor(image, RECT{100, 3, 130, 17}, highlight));
}

TEST_F(ProgressFixture, PercentageIsTruncatedAndACaptionReplacesIt)
{
    bar.SetRange(0, 1000);
    // With one background and one text colour the fill no longer shows, so two pictures are equal
    // exactly when their text looks the same. At 339 of 1000 the share is 33.9 percent, which must
    // look like the caption "33%".
    bar.m_barColor = bar.m_backColor = RGB(255, 255, 255);
    bar.m_textColor = bar.m_textBarColor = RGB(0, 0, 0);
    bar.SetPos(339);
    const QImage at339 = Grab(&bar);
    bar.SetWindowText(u"33%");
    bar.RedrawWindow();
    EXPECT_EQ(Grab(&bar), at339);
    // Clearing the caption brings the percentage back.
    bar.SetWindowText(u"");
    bar.SetPos(1000);
    const QImage full = Grab(&bar);
    bar.SetWindowText(u"100%");
    bar.RedrawWindow();
    EXPECT_EQ(Grab(&bar), full);
    bar.SetWindowText(u"Writing");
    bar.RedrawWindow();
    EXPECT_NE(Grab(&bar), full);
    TCHAR text[16] = {};
    EXPECT_EQ(bar.GetWindowText(text, 16), 7);
    EXPECT_EQ(CString(text), CString(u"Writing"));
    bar.SetWindowText(u"");
    bar.RedrawWindow();
    EXPECT_EQ(Grab(&bar), full);
}

TEST_F(ProgressFixture, SameFilledWidthRepaintsOnce)
{
    bar.SetRange(0, 1000);
    // Any repaint due to the new range is finished here, before the baseline is taken.
    QApplication::processEvents();
    const int before = bar.paints;
    bar.SetPos(500);
    const int afterFirst = bar.paints;
    EXPECT_EQ(afterFirst, before + 1);
    // 500 of 1000 over 200 pixels gives 100, and 501 gives 100.2, which is cut to the same width.
    bar.SetPos(500);
    bar.SetPos(501);  // still 100 pixels
    EXPECT_EQ(bar.paints, afterFirst);
    // The return value is the previous position: 501 was stored even though it caused no repaint.
    EXPECT_EQ(bar.SetPos(600), 501);
    EXPECT_EQ(bar.paints, afterFirst + 1);
}

TEST_F(ProgressFixture, EmptyOrReversedRangeDrawsNothing)
{
    // The first range has no span and the second a negative one, so neither yields a usable
    // fraction.
    for (const auto& range : {std::pair{5, 5}, std::pair{10, 0}}) {
        bar.SetRange(range.first, range.second);
        bar.SetPos(3);
        const int paints = bar.paints;
        bar.texts = 0;
        bar.RedrawWindow();
        Grab(&bar);
        // Shows that a paint did take place, so the missing text is not just a missing paint.
        EXPECT_GT(bar.paints, paints);
        EXPECT_EQ(bar.texts, 0);
        EXPECT_EQ(bar.m_lastWidth, 0);
    }
    // Far outside the range the filled part is clamped to the control.
    bar.SetRange(0, 1);
    // This position times the width of 200 exceeds a 32-bit integer, yet the filled width must end
    // at exactly 200.
    bar.SetPos(2000000000);
    EXPECT_EQ(bar.m_lastWidth, 200);
}

}  // namespace
