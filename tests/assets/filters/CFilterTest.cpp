/*
 * Runs the colour map, offset copy and resize filters on small generated pictures and checks
 * single pixels of the result. Most cases go through CreateFilteredCopy, which gives the
 * destination the filter's size, while the cases without a source call Apply on a bitmap that
 * already exists. Coordinates makes each pixel tell where it came from, Filled gives a flat
 * colour, and Measure turns a fitted picture into band widths that can be compared with worked-out
 * numbers.
 */
#include "assets/filters/CFilterColorMap.h"
#include "assets/filters/CFilterOffsetCopy.h"
#include "assets/filters/CFilterResizeFit.h"
#include "assets/filters/CFilterResizeStretch.h"
#include "platform/imaging/PLDIBSection.h"
#include "platform/imaging/PLTextException.h"

#include <gtest/gtest.h>

namespace {

// A picture whose pixel (x, y) is (x, y, 7, 200) as red, green, blue, alpha.
PLDIBSection Coordinates(int width, int height)
{
    PLDIBSection bmp;
    bmp.Create(width, height, 32, true);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            bmp.SetPixel32(x, y, PLPixel32(static_cast<PLBYTE>(x), static_cast<PLBYTE>(y), 7, 200));
    return bmp;
}

// Fills the bitmap with one colour. The alpha byte of the value is kept as well, which the colour
// map test depends on when it tells 0x00102030 from 0xFF102030.
PLDIBSection Filled(int width, int height, PLPixel32 colour)
{
    PLDIBSection bmp;
    bmp.Create(width, height, 32, false);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            bmp.SetPixel32(x, y, colour);
    return bmp;
}

TEST(CFilterColorMapTest, MapsExactColoursOnTheFill)
{
    PLDIBSection src = Filled(4, 2, PLPixel32::FromValue(0xFF102030));
    src.SetPixel32(1, 0, PLPixel32::FromValue(0xFF405060));
    src.SetPixel32(2, 0, PLPixel32::FromValue(0x00102030)); // differs only in alpha
    // The second and third entries share one source colour, so the two targets 0x22222222 and
    // 0x33333333 compete for pixel (1, 0).
    const std::uint32_t from[] = {0xFF102030, 0xFF405060, 0xFF405060};
    const std::uint32_t to[] = {0x11111111, 0x22222222, 0x33333333};
    PLDIBSection dst;
    dst.CreateFilteredCopy(src, CFilterColorMap(from, to, 3, 0xAABBCCDD));
    EXPECT_EQ(dst.GetPixel32(0, 0).GetValue(), 0x11111111u);
    EXPECT_EQ(dst.GetPixel32(1, 0).GetValue(), 0x33333333u); // the later pair wins
    EXPECT_EQ(dst.GetPixel32(2, 0).GetValue(), 0xAABBCCDDu);
    EXPECT_EQ(dst.GetPixel32(3, 1).GetValue(), 0x11111111u);

    PLDIBSection fill;
    // With no pairs the tables may be null, and each pixel takes the fill colour.
    fill.CreateFilteredCopy(src, CFilterColorMap(nullptr, nullptr, 0, 0x01020304));
    for (int x = 0; x < 4; ++x)
        EXPECT_EQ(fill.GetPixel32(x, 1).GetValue(), 0x01020304u);
}

TEST(CFilterOffsetCopyTest, ClipsToTheCanvas)
{
    PLDIBSection src = Coordinates(100, 100);
    PLDIBSection dst;
    // A negative offset moves the picture up and left, so destination (x, y) shows source (x + 10,
    // y + 10). The last pixel, (49, 49), comes from (59, 59), still inside the 100 x 100 source.
    dst.CreateFilteredCopy(src, CFilterOffsetCopy(50, 50, -10, -10));
    ASSERT_EQ(dst.GetWidth(), 50);
    for (int y : {0, 17, 49})
        for (int x : {0, 33, 49})
            EXPECT_EQ(dst.GetPixel32(x, y), PLPixel32(static_cast<PLBYTE>(x + 10), static_cast<PLBYTE>(y + 10), 7, 200));

    // An offset of 60 starts the picture beyond the 50-pixel canvas, so nothing is copied and the
    // pixels stay 0, alpha included.
    dst.CreateFilteredCopy(src, CFilterOffsetCopy(50, 50, 60, 0));
    for (int y : {0, 49})
        for (int x : {0, 49})
            EXPECT_EQ(dst.GetPixel32(x, y).GetValue(), 0u);

    PLDIBSection small = Coordinates(4, 3);
    // The 4 x 3 picture covers columns 5 to 8 and rows 6 to 8. Row 8 lies below the 8-row canvas
    // and is cut off, and the neighbours at the left and above stay clear.
    dst.CreateFilteredCopy(small, CFilterOffsetCopy(10, 8, 5, 6));
    EXPECT_EQ(dst.GetPixel32(5, 6), PLPixel32(0, 0, 7, 200));
    EXPECT_EQ(dst.GetPixel32(6, 7), PLPixel32(1, 1, 7, 200));
    EXPECT_EQ(dst.GetPixel32(4, 6).GetValue(), 0u);
    EXPECT_EQ(dst.GetPixel32(5, 5).GetValue(), 0u);
    // Offsets far outside the canvas must not overflow into a copy.
    dst.CreateFilteredCopy(small, CFilterOffsetCopy(10, 8, 0x7FFFFFF0, -0x7FFFFFF0));
    EXPECT_EQ(dst.GetPixel32(0, 0).GetValue(), 0u);
}

// Rows of the background at the top and bottom, and columns at the left,
// for a picture fitted into a box.
struct Bands {
    int top = 0;
    int bottom = 0;
    int left = 0;
};

// Counts background pixels inwards from the edges along the middle column and the middle row. The
// background must have a zero top byte, because the comparison drops alpha. Each loop stops at the
// bitmap's size, so a picture of pure background gives its full height and width.
Bands Measure(const PLBmp& dst, std::uint32_t background)
{
    auto isBackground = [&](int x, int y) { return (dst.GetPixel32(x, y).GetValue() & 0xFFFFFF) == background; };
    Bands bands;
    const int mid = dst.GetWidth() / 2;
    while (bands.top < dst.GetHeight() && isBackground(mid, bands.top))
        ++bands.top;
    while (bands.bottom < dst.GetHeight() && isBackground(mid, dst.GetHeight() - 1 - bands.bottom))
        ++bands.bottom;
    while (bands.left < dst.GetWidth() && isBackground(bands.left, dst.GetHeight() / 2))
        ++bands.left;
    return bands;
}

TEST(CFilterResizeFitTest, KeepsProportionsCentred)
{
    struct Row {
        int w, h;
        int top, bottom, left;
    };
    // 640 x 480 scales by 0.15 and 64 x 48 by 1.5, both to 96 x 72, which leaves (96 - 72) / 2 =
    // 12 rows on each side. Small pictures are therefore enlarged too.
    const Row rows[] = {
        {640, 480, 12, 12, 0},
        {64, 48, 12, 12, 0},
        // 0.96 in single precision is just below 0.96: 95 x 47, extra row on top.
        {100, 50, 25, 24, 0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(std::to_string(row.w) + "x" + std::to_string(row.h));
        PLDIBSection src = Filled(row.w, row.h, PLPixel32(0, 0, 0, 255));
        PLDIBSection dst;
        dst.CreateFilteredCopy(src, CFilterResizeFit(96, 96, 0x00FFFFFF));
        ASSERT_EQ(dst.GetWidth(), 96);
        ASSERT_EQ(dst.GetHeight(), 96);
        const Bands bands = Measure(dst, 0xFFFFFF);
        EXPECT_EQ(bands.top, row.top);
        EXPECT_EQ(bands.bottom, row.bottom);
        EXPECT_EQ(bands.left, row.left);
    }
    // 100 x 50 loses its last column too.
    PLDIBSection src = Filled(100, 50, PLPixel32(0, 0, 0, 255));
    PLDIBSection dst;
    dst.CreateFilteredCopy(src, CFilterResizeFit(96, 96, 0x00FFFFFF));
    // The picture is 95 columns wide and starts at column 0, so column 94 is its last and column
    // 95 is background.
    EXPECT_EQ(dst.GetPixel32(94, 48).GetValue() & 0xFFFFFF, 0u);
    EXPECT_EQ(dst.GetPixel32(95, 48).GetValue() & 0xFFFFFF, 0xFFFFFFu);
}

TEST(CFilterResizeTest, WithoutSourceAndWithEmptySource)
{
    // No source: the destination is the background with alpha untouched.
    PLDIBSection dst = Filled(8, 4, PLPixel32(1, 2, 3, 99));
    // The background carries red in its lowest byte: 0x00332211 gives red 0x11, green 0x22 and
    // blue 0x33.
    CFilterResizeFit(8, 4, 0x00332211).Apply(nullptr, &dst);
    EXPECT_EQ(dst.GetPixel32(3, 2), PLPixel32(0x11, 0x22, 0x33, 99));
    // The stretch filter takes no background colour, so without a source it leaves black.
    CFilterResizeStretch(8, 4).Apply(nullptr, &dst);
    EXPECT_EQ(dst.GetPixel32(3, 2), PLPixel32(0, 0, 0, 99));

    // A source with no area raises the kit's exception, never divides by zero.
    PLDIBSection empty;
    EXPECT_THROW(dst.CreateFilteredCopy(empty, CFilterResizeFit(8, 4, 0)), PLTextException);
    EXPECT_THROW(dst.CreateFilteredCopy(empty, CFilterResizeStretch(8, 4)), PLTextException);
}

TEST(CFilterResizeStretchTest, ScalesToTheExactSize)
{
    PLDIBSection src = Filled(10, 10, PLPixel32(200, 100, 50, 255));
    src.SetPixel32(0, 0, PLPixel32(0, 0, 0, 255));
    PLDIBSection dst;
    dst.CreateFilteredCopy(src, CFilterResizeStretch(30, 5));
    ASSERT_EQ(dst.GetWidth(), 30);
    ASSERT_EQ(dst.GetHeight(), 5);
    EXPECT_EQ(dst.GetPixel32(29, 4), PLPixel32(200, 100, 50, 255));
    // The one black source pixel is blended with its neighbours here, so only a darkening is
    // required, not an exact value that would depend on the filter's weights.
    EXPECT_LT(dst.GetPixel32(0, 0).GetR(), 200);
}

} // namespace
