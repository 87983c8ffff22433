/*
 * Draws fills, outlines, lines, curves and clipped shapes on small white canvases and checks the
 * exact pixels. Most checks pair the bounding box of a colour with its pixel count, since neither
 * alone would show both a shifted shape and a hole. Where the curve or a wide pen leaves some
 * freedom, only limits are checked. Later tests cover state that changes where drawing lands, such
 * as origins, clip regions and saved levels, and end with coordinates at the limits of int.
 */
#include "tests/platform/gdi/GdiTestCanvas.h"

#include <climits>

namespace {

// The canvas's background, so a white pixel means that nothing was drawn there.
constexpr COLORREF kWhite = RGB(255, 255, 255);
constexpr COLORREF kRed = RGB(255, 0, 0);
constexpr COLORREF kBlue = RGB(0, 0, 255);
constexpr COLORREF kGreen = RGB(0, 128, 0);

bool Same(const RECT& a, const RECT& b)
{
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

} // namespace

TEST(GdiShapes, FillsCoverLeftTopInclusiveRightBottomExclusive)
{
    struct Row {
        const char* name;
        RECT rect;
        RECT expected; // the painted box; empty when nothing is painted
    };
    const Row rows[] = {
        {"inside", {2, 3, 7, 9}, {2, 3, 7, 9}},
        {"cut by the bitmap", {-5, -5, 4, 3}, {0, 0, 4, 3}},
        {"empty", {5, 5, 5, 9}, {}},
        {"inverted", {7, 7, 3, 3}, {}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        GdiTestCanvas canvas(12, 12);
        CBrush red(kRed);
        canvas.dc.FillRect(&row.rect, &red);
        EXPECT_TRUE(Same(canvas.BoxOf(kRed), row.expected));
        // A box that matches and a count equal to its area mean a solid rectangle: 5 * 6 = 30 for
        // the first row, 4 * 3 = 12 for the cut one. An expected empty box gives 0.
        const int area = (row.expected.right - row.expected.left) * (row.expected.bottom - row.expected.top);
        EXPECT_EQ(canvas.Count(kRed), area);
    }
}

TEST(GdiShapes, FillSolidRectLeavesBackgroundColourAndFrameRectIsOnePixel)
{
    GdiTestCanvas canvas(10, 10);
    canvas.dc.FillSolidRect(1, 1, 8, 8, kGreen);
    EXPECT_EQ(canvas.dc.GetBkColor(), kGreen);
    CBrush blue(kBlue);
    const RECT frame{1, 1, 9, 9};
    canvas.dc.FrameRect(&frame, &blue);
    // Four sides of 8 pixels count each corner twice, hence 32 - 4 = 28.
    EXPECT_EQ(canvas.Count(kBlue), 8 * 4 - 4);
    EXPECT_EQ(canvas.At(1, 1), kBlue);
    EXPECT_EQ(canvas.At(8, 8), kBlue);
    EXPECT_EQ(canvas.At(2, 2), kGreen);
    EXPECT_EQ(canvas.At(9, 9), kWhite);
    // Pixels written by a fill are opaque.
    EXPECT_EQ(canvas.Raw(2, 2) >> 24, 0xFFu);
    // A system colour index plus one stands for that colour's brush.
    const RECT corner{0, 0, 1, 1};
    // The added one keeps colour index 0 apart from a null brush handle.
    EXPECT_EQ(FillRect(canvas.dc, &corner, reinterpret_cast<HBRUSH>(std::uintptr_t(COLOR_BTNFACE + 1))), 1);
    EXPECT_EQ(canvas.At(0, 0), GetSysColor(COLOR_BTNFACE));
}

TEST(GdiShapes, RectangleOutlineWithPenInteriorWithBrush)
{
    GdiTestCanvas canvas(12, 12);
    CPen blue(PS_SOLID, 1, kBlue);
    CBrush red(kRed);
    canvas.dc.SelectObject(&blue);
    canvas.dc.SelectObject(&red);
    canvas.dc.Rectangle(2, 2, 8, 7);
    EXPECT_TRUE(Same(canvas.BoxOf(kBlue), RECT{2, 2, 8, 7}));
    // The outline takes columns 2 to 7 and rows 2 to 6: two rows of 6, and two sides of 3 between
    // them. That leaves 4 by 3 pixels for the brush.
    EXPECT_EQ(canvas.Count(kBlue), 2 * 6 + 2 * 3);
    EXPECT_TRUE(Same(canvas.BoxOf(kRed), RECT{3, 3, 7, 6}));
    EXPECT_EQ(canvas.Count(kRed), 4 * 3);

    // With the null pen the brush alone covers one pixel less each way.
    GdiTestCanvas bare(12, 12);
    bare.dc.SelectStockObject(NULL_PEN);
    bare.dc.SelectObject(&red);
    bare.dc.Rectangle(2, 2, 8, 7);
    EXPECT_TRUE(Same(bare.BoxOf(kRed), RECT{2, 2, 7, 6}));
}

TEST(GdiShapes, LineToLeavesOutItsEndPointAndMovesThePosition)
{
    GdiTestCanvas canvas(10, 10);
    CPen red(PS_SOLID, 1, kRed);
    canvas.dc.SelectObject(&red);
    canvas.dc.MoveTo(1, 1);
    canvas.dc.LineTo(6, 1);
    canvas.dc.LineTo(6, 5);
    // The first line covers columns 1 to 5 of row 1, the second rows 1 to 4 of column 6, so the
    // shared corner is drawn once.
    EXPECT_EQ(canvas.Count(kRed), 5 + 4);
    EXPECT_EQ(canvas.At(6, 1), kRed); // drawn by the second line, as its start
    EXPECT_EQ(canvas.At(6, 5), kWhite);
    EXPECT_EQ(canvas.dc.GetCurrentPosition().x, 6);
    EXPECT_EQ(canvas.dc.GetCurrentPosition().y, 5);
    // A diagonal covers one pixel per step.
    GdiTestCanvas diagonal(10, 10);
    diagonal.dc.SelectObject(&red);
    diagonal.dc.MoveTo(0, 0);
    diagonal.dc.LineTo(5, 5);
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(diagonal.At(i, i), kRed);
    EXPECT_EQ(diagonal.Count(kRed), 5);
    // A dotted pen leaves gaps; a wide pen covers more than one row.
    GdiTestCanvas dotted(30, 10);
    CPen dots(PS_DOT, 1, kRed);
    dotted.dc.SelectObject(&dots);
    dotted.dc.MoveTo(0, 2);
    dotted.dc.LineTo(24, 2);
    // Half of the 24 pixels are drawn; the gaps keep the background.
    EXPECT_EQ(dotted.Count(kRed), 12);
    CPen wide(PS_SOLID, 4, kBlue);
    dotted.dc.SelectObject(&wide);
    dotted.dc.MoveTo(5, 6);
    dotted.dc.LineTo(20, 6);
    const RECT band = dotted.BoxOf(kBlue);
    // An even width cannot be centred on a row of pixels, so four or five rows are accepted.
    EXPECT_GE(band.bottom - band.top, 4);
    EXPECT_LE(band.bottom - band.top, 5);
}

TEST(GdiShapes, NotModeRubberBandDrawnTwiceRestoresThePixels)
{
    GdiTestCanvas canvas(16, 16);
    CBrush green(kGreen);
    const RECT half{0, 0, 8, 16};
    canvas.dc.FillRect(&half, &green);
    const QImage before = canvas.bitmap.ToImage();
    canvas.dc.SetROP2(R2_NOT);
    canvas.dc.SelectStockObject(NULL_BRUSH);
    canvas.dc.Rectangle(3, 3, 13, 12);
    // Each channel is inverted: green (0, 128, 0) becomes (255, 127, 255) and white becomes black.
    // Both tested pixels are corners of the frame, where two sides meet; inverting them twice
    // would have restored them.
    EXPECT_EQ(canvas.At(3, 3), RGB(255, 127, 255));
    EXPECT_EQ(canvas.At(12, 11), RGB(0, 0, 0));
    EXPECT_EQ(canvas.At(5, 5), kGreen); // the null brush leaves the inside alone
    canvas.dc.Rectangle(3, 3, 13, 12);
    EXPECT_EQ(canvas.bitmap.ToImage(), before);
}

TEST(GdiShapes, PolygonAndEllipseStayInsideTheirBox)
{
    GdiTestCanvas canvas(20, 20);
    CBrush red(kRed);
    canvas.dc.SelectObject(&red);
    canvas.dc.SelectStockObject(NULL_PEN);
    const POINT square[] = {{2, 2}, {10, 2}, {10, 8}, {2, 8}};
    canvas.dc.Polygon(square, 4);
    // Unlike Rectangle with the null pen, a polygon loses no extra row or column here: it covers
    // columns 2 to 9 and rows 2 to 7.
    EXPECT_TRUE(Same(canvas.BoxOf(kRed), RECT{2, 2, 10, 8}));
    EXPECT_EQ(canvas.Count(kRed), 8 * 6);

    GdiTestCanvas round(20, 20);
    CPen blue(PS_SOLID, 1, kBlue);
    round.dc.SelectObject(&blue);
    round.dc.SelectObject(&red);
    round.dc.Ellipse(2, 3, 18, 15);
    // The outline's exact pixels are left open; it only has to stay within the given box. The
    // pixel tested for red is the middle, ((2 + 18) / 2, (3 + 15) / 2) = (10, 9).
    const RECT outline = round.BoxOf(kBlue);
    EXPECT_GE(outline.left, 2);
    EXPECT_GE(outline.top, 3);
    EXPECT_LE(outline.right, 18);
    EXPECT_LE(outline.bottom, 15);
    EXPECT_EQ(round.At(10, 9), kRed);
    EXPECT_EQ(round.At(2, 3), kWhite); // corners of the box stay outside
}

TEST(GdiShapes, ArcRunsCounterClockwiseFromStartToEnd)
{
    // The circle through the pixels 2..18 of the box (2, 2, 20, 20): from
    // the left point to the right point counter-clockwise is the lower half;
    // swapped, the upper.
    struct Row {
        const char* name;
        // These points only give directions from the centre and need not lie on the curve; (19,
        // 10) is outside it.
        POINT start, end;
        bool lower, upper;
    };
    const Row rows[] = {
        {"left to right: the lower half", {2, 10}, {19, 10}, true, false},
        {"right to left: the upper half", {19, 10}, {2, 10}, false, true},
        {"the same ray: the whole circle", {2, 10}, {2, 10}, true, true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        GdiTestCanvas canvas(22, 22);
        CPen blue(PS_SOLID, 1, kBlue);
        canvas.dc.SelectObject(&blue);
        EXPECT_TRUE(canvas.dc.Arc(2, 2, 20, 20, row.start.x, row.start.y, row.end.x, row.end.y));
        // Column 10 crosses the circle at its lowest and highest pixels, rows 18 and 2, so one
        // pixel for each half tells which was drawn.
        EXPECT_EQ(canvas.At(10, 18) == kBlue, row.lower);
        EXPECT_EQ(canvas.At(10, 2) == kBlue, row.upper);
        EXPECT_EQ(canvas.At(10, 10), kWhite);  // an arc is never filled
        const RECT box = canvas.BoxOf(kBlue);
        EXPECT_GE(box.left, 2);
        EXPECT_LE(box.right, 20);
    }
}

TEST(GdiShapes, OriginsShiftLogicalCoordinates)
{
    GdiTestCanvas canvas(10, 10);
    canvas.dc.SetWindowOrg(5, 5);
    canvas.dc.SetViewportOrg(1, 0);
    // A device coordinate is the logical one minus the window origin plus the viewport origin: x
    // is 5 - 5 + 1 = 1 and y is 5 - 5 + 0 = 0.
    canvas.dc.FillSolidRect(5, 5, 2, 2, kRed);
    EXPECT_TRUE(Same(canvas.BoxOf(kRed), RECT{1, 0, 3, 2}));
    EXPECT_EQ(canvas.dc.GetPixel(5, 5), kRed);
    RECT box;
    canvas.dc.GetClipBox(&box);
    // The clip box comes back in logical units, so the shift is undone: device 0 to 10 becomes 0 -
    // 1 + 5 = 4 to 14 across, and 5 to 15 down.
    EXPECT_TRUE(Same(box, RECT{4, 5, 14, 15}));
}

TEST(GdiShapes, ClipRegionsLimitDrawing)
{
    GdiTestCanvas canvas(10, 10);
    EXPECT_EQ(canvas.dc.IntersectClipRect(2, 2, 8, 8), SIMPLEREGION);
    EXPECT_EQ(canvas.dc.ExcludeClipRect(4, 4, 6, 6), COMPLEXREGION);
    RECT box;
    EXPECT_EQ(canvas.dc.GetClipBox(&box), COMPLEXREGION);
    EXPECT_TRUE(Same(box, RECT{2, 2, 8, 8}));
    canvas.dc.FillSolidRect(0, 0, 10, 10, kRed);
    // The 6 by 6 area less the 2 by 2 hole.
    EXPECT_EQ(canvas.Count(kRed), 36 - 4);
    EXPECT_EQ(canvas.At(4, 4), kWhite);
    EXPECT_FALSE(canvas.dc.PtVisible(4, 4));

    // A region selected as clip is copied; removing it frees the whole bitmap.
    CRgn region;
    region.CreateRectRgn(0, 0, 3, 3);
    // Replaces the earlier clip instead of narrowing it: all 9 pixels are painted below, also
    // those outside the old area.
    EXPECT_EQ(canvas.dc.SelectClipRgn(&region), SIMPLEREGION);
    // Changed after it was selected; the count of 9 shows that the context does not follow.
    region.SetRectRgn(0, 0, 10, 10);
    canvas.dc.FillSolidRect(0, 0, 10, 10, kBlue);
    EXPECT_EQ(canvas.Count(kBlue), 9);
    canvas.dc.SelectClipRgn(nullptr);
    canvas.dc.FillSolidRect(0, 0, 10, 10, kGreen);
    EXPECT_EQ(canvas.Count(kGreen), 100);
}

TEST(GdiShapes, SaveAndRestoreBringBackEveryAttribute)
{
    GdiTestCanvas canvas(10, 10);
    CPen red(PS_SOLID, 1, kRed);
    CFont font;
    font.CreatePointFont(90, u"Arial");
    canvas.dc.SetTextColor(kBlue);
    const int first = canvas.dc.SaveDC();
    EXPECT_EQ(first, 1);
    CPen* oldPen = canvas.dc.SelectObject(&red);
    canvas.dc.SelectObject(&font);
    canvas.dc.SetTextColor(kGreen);
    canvas.dc.SetBkMode(TRANSPARENT);
    canvas.dc.SetROP2(R2_NOT);
    canvas.dc.SetWindowOrg(3, 3);
    // With the window origin at (3, 3) this rectangle lies off the picture, so nothing is left to
    // draw on until the clip is restored.
    canvas.dc.IntersectClipRect(0, 0, 1, 1);
    EXPECT_EQ(canvas.dc.SaveDC(), 2);
    canvas.dc.SetTextColor(kRed);

    // A negative number counts back from the newest level, so this undoes only the red text
    // colour. The positive number below names a level by what SaveDC returned.
    EXPECT_TRUE(canvas.dc.RestoreDC(-1));
    EXPECT_EQ(canvas.dc.GetTextColor(), kGreen);
    EXPECT_TRUE(canvas.dc.RestoreDC(first));
    EXPECT_EQ(canvas.dc.GetTextColor(), kBlue);
    EXPECT_EQ(canvas.dc.GetBkMode(), OPAQUE);
    EXPECT_EQ(canvas.dc.GetROP2(), R2_COPYPEN);
    EXPECT_EQ(canvas.dc.GetWindowOrg().x, 0);
    EXPECT_EQ(canvas.dc.GetCurrentPen()->m_hObject, oldPen->m_hObject);
    RECT box;
    canvas.dc.GetClipBox(&box);
    EXPECT_TRUE(Same(box, RECT{0, 0, 10, 10}));
    // The levels are used up.
    EXPECT_FALSE(canvas.dc.RestoreDC(-1));
    EXPECT_FALSE(canvas.dc.RestoreDC(1));
    EXPECT_FALSE(canvas.dc.RestoreDC(0));
}

TEST(GdiShapes, ExtremeCoordinatesAreClippedWithoutOverflow)
{
    GdiTestCanvas canvas(16, 16);
    CPen red(PS_SOLID, 1, kRed);
    CBrush blue(kBlue);
    canvas.dc.SelectObject(&red);
    canvas.dc.SelectObject(&blue);
    // Its width, INT_MAX - INT_MIN, does not fit in an int, so extents must be worked out in a
    // wider type or clipped first.
    const RECT huge{INT_MIN, INT_MIN, INT_MAX, INT_MAX};
    canvas.dc.FillRect(&huge, &blue);
    EXPECT_EQ(canvas.Count(kBlue), 16 * 16);
    canvas.dc.MoveTo(INT_MIN, 3);
    canvas.dc.LineTo(INT_MAX, 3);
    EXPECT_EQ(canvas.Count(kRed), 16);
    canvas.dc.MoveTo(-2000000000, -2000000000);
    // Four thousand million steps along x = y, also more than an int can count. The line must
    // still pass exactly through (9, 9).
    canvas.dc.LineTo(2000000000, 2000000000);
    EXPECT_EQ(canvas.At(9, 9), kRed);
    // From here to the text, no pixels are checked. The calls have to cope with negated and summed
    // extremes, and these two report success.
    EXPECT_TRUE(canvas.dc.PatBlt(INT_MAX, INT_MAX, INT_MIN, INT_MIN, DSTINVERT));
    EXPECT_TRUE(canvas.dc.StretchBlt(0, 0, INT_MIN, INT_MAX, &canvas.dc, INT_MAX, 0, INT_MIN, 1, SRCCOPY));
    canvas.dc.Rectangle(INT_MIN, INT_MIN, INT_MAX, INT_MAX);
    canvas.dc.Ellipse(-100000000, -100000000, 100000000, 100000000);
    // With this origin, shifting x = INT_MAX gives INT_MAX - INT_MIN, which overflows an int even
    // before the width is added.
    canvas.dc.SetWindowOrg(INT_MIN, INT_MAX);
    canvas.dc.FillSolidRect(INT_MAX, INT_MIN, INT_MAX, INT_MAX, kRed);
    RECT text = huge;
    // The result is the text's height, positive although the box is centred by adding INT_MIN and
    // INT_MAX.
    EXPECT_GT(canvas.dc.DrawText(u"far away", -1, &text, DT_CENTER | DT_VCENTER | DT_SINGLELINE), 0);

    // A pen wider than any picture still covers what it strokes.
    GdiTestCanvas wide(16, 16);
    CPen vast(PS_SOLID, 40000, kRed);
    wide.dc.SelectObject(&vast);
    wide.dc.BeginPath();
    // Between BeginPath and EndPath the rectangle is recorded and not drawn; StrokePath needs the
    // finished path.
    wide.dc.Rectangle(6, 6, 10, 10);
    wide.dc.EndPath();
    EXPECT_TRUE(wide.dc.StrokePath());
    // Half the pen's width reaches 20000 pixels from the outline, so the whole canvas is covered.
    EXPECT_EQ(wide.Count(kRed), 16 * 16);
}
