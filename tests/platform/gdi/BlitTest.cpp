/*
 * Checks block transfers, fills and the pixel layout of the drawing layer on canvases a few pixels
 * wide. Each test puts known values into a canvas or raw block, draws through a device context,
 * and reads the result as raw 32-bit pixels, as colours, or as counts and bounding boxes. Two
 * colour orders meet here: COLORREF keeps red in its lowest byte, while a raw pixel has alpha
 * highest, then red, green and blue. Canvases are white unless another colour is given, and box
 * edges on the right and bottom are exclusive.
 */
#include "tests/platform/gdi/GdiTestCanvas.h"

#include <QImage>

#include <vector>

namespace {

constexpr COLORREF kWhite = RGB(255, 255, 255);
constexpr COLORREF kBlack = RGB(0, 0, 0);
constexpr COLORREF kRed = RGB(255, 0, 0);
constexpr COLORREF kBlue = RGB(0, 0, 255);

void PutRaw(CBitmap& bitmap, int x, int y, std::uint32_t value)
{
    std::memcpy(bitmap.GetLine(y) + 4 * x, &value, 4);
}

constexpr std::uint32_t Rgb(std::uint32_t p)
{
    return p & 0x00FFFFFFu;
}

// Leaves alpha in its high byte, so it can be joined to an Rgb result with a plain OR.
constexpr std::uint32_t Alpha(std::uint32_t p)
{
    return p & 0xFF000000u;
}

} // namespace

TEST(GdiBlits, RasterOperationsCombinePatternSourceAndDestination)
{
    // The bytes F0, CC and AA hold each of the eight combinations of pattern, source and
    // destination bits once, so one pixel tests an operation's whole truth table. SRCINVERT, for
    // example, gives CC ^ AA = 66, and with the destination's alpha 0x40666666. The three alphas
    // differ so that the result shows where its alpha came from.
    constexpr std::uint32_t P = 0xFFF0F0F0u; // the brush colour, opaque
    constexpr std::uint32_t S = 0x80CCCCCCu;
    constexpr std::uint32_t D = 0x40AAAAAAu;
    struct Row {
        const char* name;
        DWORD rop;
        std::uint32_t expected;
    };
    const Row rows[] = {
        // Colours combine; alpha comes from the destination when it is read,
        // else from the source.
        {"SRCCOPY", SRCCOPY, S},
        {"SRCPAINT", SRCPAINT, Rgb(S | D) | Alpha(D)},
        {"SRCAND", SRCAND, Rgb(S & D) | Alpha(D)},
        {"SRCINVERT", SRCINVERT, Rgb(S ^ D) | Alpha(D)},
        {"NOTSRCCOPY", NOTSRCCOPY, Rgb(~S) | Alpha(S)},
        {"MERGECOPY", MERGECOPY, Rgb(P & S) | Alpha(S)},
        {"PATCOPY", PATCOPY, P},
        {"PATINVERT", PATINVERT, Rgb(P ^ D) | Alpha(D)},
        {"DSTINVERT", DSTINVERT, Rgb(~D) | Alpha(D)},
        {"BLACKNESS", BLACKNESS, 0xFF000000u},
        {"WHITENESS", WHITENESS, 0xFFFFFFFFu},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // Fresh canvases for each row keep one operation's result out of the next.
        GdiTestCanvas source(2, 1);
        GdiTestCanvas dest(2, 1);
        PutRaw(source.bitmap, 0, 0, S);
        PutRaw(dest.bitmap, 0, 0, D);
        CBrush brush(RGB(0xF0, 0xF0, 0xF0));
        dest.dc.SelectObject(&brush);
        EXPECT_TRUE(dest.dc.BitBlt(0, 0, 1, 1, &source.dc, 0, 0, row.rop));
        EXPECT_EQ(dest.Raw(0, 0), row.expected);
        // The neighbouring pixel must stay untouched by a blit one pixel wide.
        EXPECT_EQ(dest.At(1, 0), kWhite);
    }
}

TEST(GdiBlits, BitBltCopiesAllFourBytesAndClipsToBothSides)
{
    GdiTestCanvas source(4, 4, kRed);
    PutRaw(source.bitmap, 1, 1, 0x12345678u);
    GdiTestCanvas dest(6, 6);
    // Only 3 x 3 of the 4 x 4 pixels fit on the canvas. The marked source pixel (1, 1) lands at
    // (4, 4), which leaves 8 of the 9 red.
    EXPECT_TRUE(dest.dc.BitBlt(3, 3, 4, 4, &source.dc, 0, 0, SRCCOPY));
    EXPECT_EQ(dest.Raw(4, 4), 0x12345678u);
    EXPECT_TRUE(dest.BoxOf(kRed).left == 3 && dest.BoxOf(kRed).right == 6);
    EXPECT_EQ(dest.Count(kRed), 9 - 1);
    // A source rectangle partly outside the source copies only what exists.
    GdiTestCanvas partial(6, 6);
    EXPECT_TRUE(partial.dc.BitBlt(0, 0, 6, 6, &source.dc, 2, 2, SRCCOPY));
    // From (2, 2) the 4 x 4 source has just 2 x 2 pixels left; the rest of the destination stays
    // white.
    EXPECT_EQ(partial.Count(kRed), 4);
    EXPECT_FALSE(partial.dc.BitBlt(0, 0, 1, 1, nullptr, 0, 0, SRCCOPY));
}

TEST(GdiBlits, BlitWithinOneContextMayOverlap)
{
    GdiTestCanvas canvas(8, 1);
    for (int x = 0; x < 8; ++x)
        PutRaw(canvas.bitmap, x, 0, 0xFF000000u | std::uint32_t(x));
    // Shifts the row two to the right over itself. A plain left-to-right copy would read pixels it
    // had already replaced: column 4 would get 0 instead of 2.
    canvas.dc.BitBlt(2, 0, 6, 1, &canvas.dc, 0, 0, SRCCOPY);
    for (int x = 2; x < 8; ++x)
        EXPECT_EQ(canvas.Raw(x, 0) & 0xFF, std::uint32_t(x - 2));
}

TEST(GdiBlits, InvertingTwiceRestoresAndHalftoneInvertsAlternatePixels)
{
    GdiTestCanvas canvas(8, 8, RGB(10, 200, 30));
    const QImage before = canvas.bitmap.ToImage();
    canvas.dc.PatBlt(1, 1, 6, 6, DSTINVERT);
    // Each channel becomes 255 minus itself: 10, 200, 30 turn into 245, 55, 225.
    EXPECT_EQ(canvas.At(1, 1), RGB(245, 55, 225));
    EXPECT_EQ(canvas.At(0, 0), RGB(10, 200, 30));
    canvas.dc.PatBlt(1, 1, 6, 6, DSTINVERT);
    EXPECT_EQ(canvas.bitmap.ToImage(), before);

    // XOR with a white brush flips every colour bit, so PATINVERT must match DSTINVERT here.
    CBrush white(kWhite);
    canvas.dc.SelectObject(&white);
    canvas.dc.PatBlt(0, 0, 8, 8, PATINVERT);
    EXPECT_EQ(canvas.At(3, 3), RGB(245, 55, 225));
    canvas.dc.PatBlt(0, 0, 8, 8, PATINVERT);
    EXPECT_EQ(canvas.bitmap.ToImage(), before);

    // The halftone brush with black text on white inverts every other pixel.
    GdiTestCanvas grey(4, 4, kBlack);
    grey.dc.SetTextColor(kBlack);
    grey.dc.SetBkColor(kWhite);
    grey.dc.SelectObject(CDC::GetHalftoneBrush());
    grey.dc.PatBlt(0, 0, 4, 4, PATINVERT);
    // On black, XOR with a white pattern pixel gives white and with a black one changes nothing,
    // so half of the 16 pixels turn white. The next two checks show that they form a checkerboard.
    EXPECT_EQ(grey.Count(kWhite), 8);
    EXPECT_NE(grey.At(0, 0), grey.At(1, 0));
    EXPECT_EQ(grey.At(0, 0), grey.At(1, 1));
    // A negative size counts from the other corner.
    GdiTestCanvas back(4, 4);
    // Covers columns and rows 2 and 3: the size runs back from (4, 4), and that corner itself is
    // excluded.
    back.dc.PatBlt(4, 4, -2, -2, DSTINVERT);
    EXPECT_EQ(back.Count(kBlack), 4);
    EXPECT_EQ(back.At(2, 2), kBlack);
}

TEST(GdiBlits, StretchBltSamplesTheNearestPixelAndMirrors)
{
    GdiTestCanvas source(2, 2);
    source.dc.SetPixel(0, 0, kRed);
    source.dc.SetPixel(1, 1, kBlue);
    GdiTestCanvas dest(4, 4);
    EXPECT_TRUE(dest.dc.StretchBlt(0, 0, 4, 4, &source.dc, 0, 0, 2, 2, SRCCOPY));
    // Each source pixel becomes a 2 x 2 block. Blending between neighbours would leave fewer than
    // four pixels of pure red.
    EXPECT_EQ(dest.Count(kRed), 4);
    EXPECT_TRUE(dest.BoxOf(kRed).right == 2 && dest.BoxOf(kRed).bottom == 2);
    EXPECT_EQ(dest.BoxOf(kBlue).left, 2);

    GdiTestCanvas mirrored(2, 2);
    // A width of -2 from column 1 covers columns 1 and 0 in that order, so source column 0 lands
    // in column 1 and the rows keep their places.
    EXPECT_TRUE(mirrored.dc.StretchBlt(1, 0, -2, 2, &source.dc, 0, 0, 2, 2, SRCCOPY));
    EXPECT_EQ(mirrored.At(1, 0), kRed);
    EXPECT_EQ(mirrored.At(0, 1), kBlue);
}

TEST(GdiBlits, PixelsAreBottomUpRowsInBlueGreenRedAlphaOrder)
{
    GdiTestCanvas canvas(3, 2);
    canvas.dc.SetPixel(0, 0, RGB(1, 2, 3)); // top-left corner
    BITMAP bm;
    ASSERT_EQ(canvas.bitmap.GetBitmap(&bm), int(sizeof(BITMAP)));
    EXPECT_EQ(bm.bmWidth, 3);
    EXPECT_EQ(bm.bmWidthBytes, 12);
    EXPECT_EQ(bm.bmBitsPixel, 32);
    const BYTE* bits = static_cast<const BYTE*>(bm.bmBits);
    ASSERT_EQ(bits, canvas.bitmap.GetBits());
    // Rows are stored bottom up, so the top line is the last one, here 12 bytes in.
    const BYTE* topLine = bits + bm.bmWidthBytes * (bm.bmHeight - 1);
    EXPECT_EQ(topLine[0], 3);
    EXPECT_EQ(topLine[1], 2);
    EXPECT_EQ(topLine[2], 1);
    // SetPixel has no alpha to pass on and leaves the pixel opaque.
    EXPECT_EQ(topLine[3], 0xFF);

    // A top-down section keeps its top line first.
    BITMAPINFO info;
    info.bmiHeader.biWidth = 3;
    // A negative height asks for top-down rows, so the top-left pixel's blue byte is the very
    // first byte of the block.
    info.bmiHeader.biHeight = -2;
    void* raw = nullptr;
    CBitmap section;
    ASSERT_TRUE(section.Attach(CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &raw)));
    CDC dc;
    dc.CreateCompatibleDC(nullptr);
    dc.SelectObject(&section);
    dc.SetPixel(0, 0, RGB(1, 2, 3));
    EXPECT_EQ(static_cast<BYTE*>(raw)[0], 3);
    dc.DeleteDC();
}

TEST(GdiBlits, ContextOnOutsidePixelsAndAdoptedBlocks)
{
    // A bottom-up block owned by the caller, drawn through a context on it.
    std::vector<std::uint32_t> block(4 * 3, 0);
    auto* base = reinterpret_cast<BYTE*>(block.data());
    CDC onBits;
    // The base is the start of the top line, the third row in memory at byte 32, and the pitch of
    // -16 steps down the picture towards the start of the block.
    ASSERT_TRUE(onBits.CreateOnBits(base + 2 * 16, 4, 3, -16));
    onBits.FillSolidRect(0, 0, 4, 1, kRed);
    // The top line therefore occupies elements 8 to 11, while element 0, on the bottom line, stays
    // zero.
    for (int x = 0; x < 4; ++x)
        EXPECT_EQ(block[8 + std::size_t(x)], 0xFFFF0000u);
    EXPECT_EQ(block[0], 0u);
    CBitmap bitmap;
    // A context made on outside pixels takes no other bitmap and answers with null.
    EXPECT_EQ(onBits.SelectObject(&bitmap), nullptr);

    // A block handed over keeps its bytes and is freed with its deleter.
    static int freed = 0;
    // The deleter is a plain function pointer, so the lambda can't capture; that is why the
    // counter is static.
    std::unique_ptr<BYTE[], void (*)(BYTE*)> handed(new BYTE[2 * 2 * 4](), [](BYTE* p) {
        ++freed;
        delete[] p;
    });
    handed[0] = 7; // bottom-left pixel's blue byte
    {
        CBitmap adopted;
        ASSERT_TRUE(adopted.AdoptBits(std::move(handed), 2, 2));
        EXPECT_EQ(adopted.GetLine(1)[0], 7);
    }
    // The bitmap has gone out of scope by now and must have run the deleter exactly once.
    EXPECT_EQ(freed, 1);
}

// An unscaled copy takes each pixel from its own place, within a clip of
// two rectangles, a destination partly outside the source and a source
// origin left of the source's first column.
TEST(GdiBlits, UnscaledCopyThroughAClipOfTwoRectanglesTakesEachPixelFromItsPlace)
{
    GdiTestCanvas source(8, 8);
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x)
            PutRaw(source.bitmap, x, y, 0x80000000u | std::uint32_t(y << 8) | std::uint32_t(x));
    GdiTestCanvas dest(10, 10, kRed);
    const std::uint32_t red = dest.Raw(0, 0);
    CRgn clip;
    CRgn second;
    ASSERT_TRUE(clip.CreateRectRgn(0, 0, 4, 10));
    ASSERT_TRUE(second.CreateRectRgn(6, 2, 10, 6));
    clip.CombineRgn(&clip, &second, RGN_OR);
    dest.dc.SelectClipRgn(&clip);
    // Destination (x, y) reads source (x - 2, y - 1). Column 1 would need source column -1 and row
    // 9 would need source row 8, so both keep their red.
    EXPECT_TRUE(dest.dc.BitBlt(1, 1, 9, 9, &source.dc, -1, 0, SRCCOPY));
    for (int y = 0; y < 10; ++y) {
        for (int x = 0; x < 10; ++x) {
            // True inside the clip: the first rectangle covers columns 0 to 3 at full height, the
            // second columns 6 to 9 in rows 2 to 5.
            const bool clipped = x < 4 || (x >= 6 && y >= 2 && y < 6);
            const int sx = x - 2;
            const int sy = y - 1;
            const bool copied = clipped && x >= 1 && y >= 1 && sx >= 0 && sx < 8 && sy < 8;
            // For example (7, 3) lies in the second rectangle and takes source (5, 2), which is
            // 0x80000205.
            const std::uint32_t expected =
                copied ? 0x80000000u | std::uint32_t(sy << 8) | std::uint32_t(sx) : red;
            EXPECT_EQ(dest.Raw(x, y), expected) << x << "," << y;
        }
    }
}
