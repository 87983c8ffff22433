// The row-at-a-time paths of fills, straight lines and copies, and the reused
// masks of shapes and text, against the general per-pixel path: the same drawing on
// the same varied pixels (every alpha too) gives the same bytes, over tables
// of raster operations, brushes, pens, clips and blit geometries.

#include "tests/platform/gdi/GdiTestCanvas.h"

#include "platform/gdi/CDCPrivate.h"

#include <functional>
#include <string>
#include <vector>

namespace {

constexpr int kSize = 16;

// Every pixel its own colour and alpha.
void Vary(CBitmap& bitmap, std::uint32_t seed)
{
    // Different seeds start the sequence at different places, so destination (1), source (2) and
    // pattern (3) do not share their pixels. The arithmetic is unsigned and wraps by definition.
    std::uint32_t v = seed * 2654435761u + 12345u;
    for (int y = 0; y < bitmap.GetHeight(); ++y)
        for (int x = 0; x < bitmap.GetWidth(); ++x) {
            // A multiplier that is one more than a multiple of 4, with an odd increment, gives the
            // sequence its full period of 2^32, so no value repeats within a bitmap. All four
            // bytes are written, alpha included, so a path that treats alpha differently shows up.
            v = v * 1664525u + 1013904223u;
            std::memcpy(bitmap.GetLine(y) + 4 * x, &v, 4);
        }
}

// Reads the picture row by row from the top, so the pixel at x, y lands at index y * width + x.
// SameBothWays turns an index back into a position by that rule.
std::vector<std::uint32_t> Pixels(const GdiTestCanvas& canvas)
{
    std::vector<std::uint32_t> out;
    for (int y = 0; y < canvas.bitmap.GetHeight(); ++y)
        for (int x = 0; x < canvas.bitmap.GetWidth(); ++x)
            out.push_back(canvas.Raw(x, y));
    return out;
}

// A clip as a union of rectangles. A list holding one rectangle without area is not the same as no
// list: the first clips everything away, the second clips nothing.
struct Clip {
    const char* name;
    std::vector<RECT> rects; // none: no clip region
};

// The two separate rectangles make one row of a drawing fall into two spans with a gap: in row 5,
// columns 0 to 4 and 8 to 14. The last clip reaches past the 16-pixel canvas above, below and to
// the right, leaving columns 10 to 15 there.
const Clip kClips[] = {
    {"no clip", {}},
    {"one rectangle", {{3, 2, 12, 13}}},
    {"two rectangles", {{0, 0, 5, 16}, {8, 4, 15, 9}}},
    {"empty", {{6, 6, 6, 6}}},
    {"past the picture's edges", {{10, -4, 40, 30}}},
};

void SelectClip(CDC& dc, const Clip& clip)
{
    // Returning here leaves the fresh context without a clip region, which is a case of its own.
    if (clip.rects.empty())
        return;
    CRgn region;
    region.CreateRectRgnIndirect(&clip.rects[0]);
    for (std::size_t i = 1; i < clip.rects.size(); ++i) {
        CRgn more;
        more.CreateRectRgnIndirect(&clip.rects[i]);
        // The region is both an operand and the target, so it gathers one rectangle per turn.
        region.CombineRgn(&region, &more, RGN_OR);
    }
    // The context keeps its own copy of the region, so the local one may go when this function
    // returns.
    dc.SelectClipRgn(&region);
}

// Draws on varied pixels twice, row paths on and off, and compares. The
// source canvas (varied too) is there for blits.
::testing::AssertionResult SameBothWays(const Clip& clip, const std::function<void(CDC& dest, CDC& source)>& draw,
                                        int width = kSize, int height = kSize)
{
    // Index 0 holds the general path's pixels and index 1 the row path's, as the message below
    // names them.
    std::vector<std::uint32_t> results[2];
    for (int fast = 0; fast < 2; ++fast) {
        gdi_detail::UseFastPaths(fast == 1);
        // Both canvases are made anew for each pass, so the second starts from the same pixels as
        // the first and not from its result. The drawing function therefore runs twice, general
        // path first, and must make and deselect its own objects each time.
        GdiTestCanvas dest(width, height);
        GdiTestCanvas source(width, height);
        Vary(dest.bitmap, 1);
        Vary(source.bitmap, 2);
        // The clip goes on the destination only; the source is read unclipped.
        SelectClip(dest.dc, clip);
        draw(dest.dc, source.dc);
        results[fast] = Pixels(dest);
    }
    // The switch outlives this call, so it is set back to on for whatever runs next, also when the
    // comparison below fails.
    gdi_detail::UseFastPaths(true);
    for (std::size_t i = 0; i < results[0].size(); ++i)
        if (results[0][i] != results[1][i])
            return ::testing::AssertionFailure() << "pixel " << i % width << "," << i / width << ": general "
                                                 << results[0][i] << ", row path " << results[1][i];
    return ::testing::AssertionSuccess();
}

TEST(GdiFastPaths, FillsMatchTheGeneralPath)
{
    const struct {
        const char* name;
        // The third byte of a code is its truth table, with the pattern as 0xF0 and the
        // destination as 0xAA: F0 and AA give A0 for PDa, F0 or AA give FA for DPo.
        DWORD rop;
    } rops[] = {{"PATCOPY", PATCOPY},     {"PATINVERT", PATINVERT}, {"DSTINVERT", DSTINVERT}, {"BLACKNESS", BLACKNESS},
                {"WHITENESS", WHITENESS}, {"PDa", 0x00A000C9},      {"DPo", 0x00FA0089}};
    CBitmap patternBits;
    // A 3 by 2 pattern does not divide the 13 by 11 fill evenly. A span that begins at a clip edge
    // must still take up the pattern at the right column and row.
    ASSERT_TRUE(patternBits.CreateCompatibleBitmap(nullptr, 3, 2));
    Vary(patternBits, 3);
    enum Brush { kSolid, kPattern, kNull };
    for (const Clip& clip : kClips)
        for (const auto& rop : rops)
            for (Brush kind : {kSolid, kPattern, kNull}) {
                SCOPED_TRACE(std::string(clip.name) + ", " + rop.name + ", brush " + std::to_string(kind));
                EXPECT_TRUE(SameBothWays(clip, [&](CDC& dc, CDC&) {
                    CBrush brush;
                    if (kind == kSolid)
                        brush.CreateSolidBrush(RGB(200, 30, 90));
                    else if (kind == kPattern)
                        brush.CreatePatternBrush(&patternBits);
                    // For the null brush the local one is never created, and a stock object is
                    // selected in its place.
                    if (kind == kNull)
                        dc.SelectStockObject(NULL_BRUSH);
                    else
                        dc.SelectObject(&brush);
                    dc.PatBlt(1, 2, 13, 11, rop.rop);
                    // Negative extents run left and up from (14, 15). The area overlaps the first
                    // fill, so operations that read the destination meet pixels already changed.
                    dc.PatBlt(14, 15, -6, -4, rop.rop);
                    // Takes the local brush out of the context before it is destroyed at the end
                    // of this function; a selected object cannot be deleted.
                    dc.SelectStockObject(WHITE_BRUSH);
                }));
            }
    // These two calls take no raster operation, so they need only the clips. FrameRect gets its
    // brush as an argument and nothing has to be deselected.
    for (const Clip& clip : kClips) {
        SCOPED_TRACE(clip.name);
        EXPECT_TRUE(SameBothWays(clip, [](CDC& dc, CDC&) {
            dc.FillSolidRect(2, 1, 11, 12, RGB(1, 2, 3));
            CBrush frame(RGB(250, 0, 0));
            const RECT r{4, 3, 12, 15};
            dc.FrameRect(&r, &frame);
        }));
    }
}

TEST(GdiFastPaths, StraightLinesMatchTheGeneralPath)
{
    // Rows and columns run in both directions because the end point is left out: (1, 3) to (14, 3)
    // covers columns 1 to 13, while (14, 5) to (1, 5) covers 2 to 14. Then come a line of no
    // length, two that start and end off the picture, and a slanted one.
    const struct {
        POINT from, to;
    } lines[] = {
        {{1, 3}, {14, 3}},  {{14, 5}, {1, 5}},  {{4, 0}, {4, 15}}, {{6, 15}, {6, 1}},
        {{2, 2}, {2, 2}},   {{-5, 7}, {40, 7}}, {{9, -3}, {9, 30}}, {{0, 0}, {15, 9}},
    };
    // R2_COPYPEN ignores the old pixel, R2_WHITE ignores the pen's colour too, and the other three
    // depend on what is there.
    const int modes[] = {R2_COPYPEN, R2_NOT, R2_XORPEN, R2_MASKPEN, R2_WHITE};
    for (const Clip& clip : kClips)
        for (int mode : modes)
            for (int style : {PS_SOLID, PS_DOT}) {
                SCOPED_TRACE(std::string(clip.name) + ", mode " + std::to_string(mode) + ", style " +
                             std::to_string(style));
                EXPECT_TRUE(SameBothWays(clip, [&](CDC& dc, CDC&) {
                    CPen pen(style, 1, RGB(30, 160, 250));
                    dc.SelectObject(&pen);
                    dc.SetROP2(mode);
                    for (const auto& line : lines) {
                        dc.MoveTo(line.from);
                        dc.LineTo(line.to);
                    }
                    // Frames: four straight lines each.
                    dc.SelectStockObject(NULL_BRUSH);
                    dc.Rectangle(2, 3, 13, 11);
                    // This frame is one pixel wide, so its left and right sides share column 5.
                    // Under R2_NOT and R2_XORPEN a pixel drawn twice flips back, so both paths
                    // must agree on how often they touch it.
                    dc.Rectangle(5, 5, 6, 12);
                    dc.SelectStockObject(BLACK_PEN);
                }));
            }
}

TEST(GdiFastPaths, CopiesMatchTheGeneralPath)
{
    const struct {
        const char* name;
        DWORD rop;
    } rops[] = {{"SRCCOPY", SRCCOPY},     {"SRCPAINT", SRCPAINT},   {"SRCAND", SRCAND},
                {"SRCINVERT", SRCINVERT}, {"MERGECOPY", MERGECOPY}, {"NOTSRCCOPY", NOTSRCCOPY}};
    const struct {
        const char* name;
        // Destination x, y, width and height, then the same four for the source.
        int x, y, w, h, sx, sy, sw, sh;
        bool sameContext;
    } blits[] = {
        {"unscaled", 2, 3, 10, 9, 1, 0, 10, 9, false},
        {"unscaled, source partly outside", -2, 1, 14, 14, -3, 4, 14, 14, false},
        {"stretched twice", 0, 0, 16, 12, 4, 2, 8, 6, false},
        {"mirrored", 12, 1, -9, 10, 0, 0, 9, 10, false},
        {"within one context, overlapping", 3, 2, 10, 10, 1, 1, 10, 10, true},
    };
    for (const Clip& clip : kClips)
        for (const auto& rop : rops)
            for (const auto& b : blits) {
                SCOPED_TRACE(std::string(clip.name) + ", " + rop.name + ", " + b.name);
                EXPECT_TRUE(SameBothWays(clip, [&](CDC& dc, CDC& source) {
                    // Needed for MERGECOPY, which combines the source with the brush; the other
                    // operations here do not use it.
                    CBrush brush(RGB(77, 140, 7));
                    dc.SelectObject(&brush);
                    // In the case partly outside, the source covers columns -3 to 10 and rows 4 to
                    // 17 of a 16-pixel picture, so destination column 0 would come from source
                    // column -1. In the overlapping case (5, 3) comes from (3, 2), which is itself
                    // written from (1, 1): plain top-down copying would read it too late.
                    dc.StretchBlt(b.x, b.y, b.w, b.h, b.sameContext ? &dc : &source, b.sx, b.sy, b.sw, b.sh, rop.rop);
                    dc.SelectStockObject(WHITE_BRUSH);
                }));
            }
}

// Shapes drawn twice at one place (the second from the kept mask), and once
// elsewhere, under each clip in turn (the kept masks meet other clip bounds).
TEST(GdiFastPaths, ShapesFromKeptMasksMatchTheGeneralPath)
{
    const int modes[] = {R2_COPYPEN, R2_XORPEN, R2_NOT};
    // The second round repeats every clip, mode and pen width after all the others have been
    // drawn, not just right after themselves.
    for (int round = 0; round < 2; ++round)
        for (const Clip& clip : kClips)
            for (int mode : modes)
                for (int width : {1, 3}) {
                    SCOPED_TRACE(std::string(clip.name) + ", mode " + std::to_string(mode) + ", pen " +
                                 std::to_string(width));
                    EXPECT_TRUE(SameBothWays(clip, [&](CDC& dc, CDC&) {
                        CPen pen(PS_SOLID, width, RGB(240, 200, 10));
                        CBrush brush(RGB(20, 90, 200));
                        dc.SelectObject(&pen);
                        dc.SelectObject(&brush);
                        dc.SetROP2(mode);
                        const POINT arrow[] = {{3, 9}, {11, 9}, {7, 15}};
                        // Under R2_XORPEN and R2_NOT the second turn undoes the first one's colour
                        // changes. A mask that differed by one pixel between the turns would leave
                        // that pixel changed.
                        for (int again = 0; again < 2; ++again) {
                            dc.Ellipse(2, 1, 10, 9);
                            dc.RoundRect(6, 4, 15, 13, 5, 5);
                            dc.Polygon(arrow, 3);
                            dc.Arc(1, 1, 15, 15, 1, 8, 15, 8);
                        }
                        dc.Ellipse(7, 7, 15, 15);
                        // Larger than the kept masks: drawn directly.
                        dc.Ellipse(-40, -30, 60, 50);
                        // A triangle does not cross itself, so winding and alternate filling give
                        // the same interior.
                        dc.SetPolyFillMode(WINDING);
                        dc.Polygon(arrow, 3);
                        dc.SelectStockObject(BLACK_PEN);
                        dc.SelectStockObject(WHITE_BRUSH);
                    }));
                }
}

// Text drawn where its kept coverage is reused (the same line again at other
// places, partly off the picture, clipped by its box and by each clip) and
// measured from kept widths, in plain and smoothed faces: the bytes the
// general path gives, and the same rectangles measured.
TEST(GdiFastPaths, TextFromKeptCoverageMatchesTheGeneralPath)
{
    struct Face {
        const char16_t* name;
        // Positive heights measure the whole cell, negative ones the characters alone. The three
        // values differ, so the height in the trace is enough to tell which face failed.
        LONG height;
        LONG weight;
        BYTE quality;
        BYTE italic;
    };
    const Face faces[] = {
        {u"MS Sans Serif", 13, FW_NORMAL, NONANTIALIASED_QUALITY, 0},
        {u"Arial", -15, FW_BOLD, ANTIALIASED_QUALITY, 0},
        {u"Times New Roman", 18, FW_NORMAL, ANTIALIASED_QUALITY, 1},
    };
    const struct {
        const char16_t* text;
        UINT format;
        RECT box; // drawn there, then 37 right and 5 down
    } lines[] = {
        {u"00:12:34:05", DT_SINGLELINE, {3, 2, 200, 40}},
        {u"00:12:34:05", DT_SINGLELINE, {-7, -6, 200, 40}},
        {u"Chapter 12", DT_LEFT | DT_TOP | DT_SINGLELINE | DT_END_ELLIPSIS | DT_NOPREFIX, {11, 9, 52, 30}},
        {u"&File and more", DT_CENTER | DT_VCENTER | DT_SINGLELINE, {0, 0, 90, 28}},
        {u"A line of a subtitle | and its second", DT_WORDBREAK, {5, 3, 70, 60}},
        {u"Wide", DT_SINGLELINE, {20, 20, 31, 26}},
    };
    for (int round = 0; round < 2; ++round)
        for (const Face& face : faces)
            for (const Clip& clip : kClips) {
                SCOPED_TRACE(std::string(clip.name) + ", height " + std::to_string(face.height));
                // One list for each pass of SameBothWays, which calls the function below exactly
                // twice; pass counts those calls, so index 0 is the general path. Each list ends
                // up with 13 entries: six lines at two places, and one text extent.
                std::vector<RECT> measured[2];
                int pass = 0;
                EXPECT_TRUE(SameBothWays(
                    clip,
                    [&](CDC& dc, CDC&) {
                        LOGFONT log{};
                        log.lfHeight = face.height;
                        log.lfWeight = face.weight;
                        log.lfQuality = face.quality;
                        log.lfItalic = face.italic;
                        // The copy brings no terminator; the zeros of the emptied record supply
                        // it.
                        std::copy_n(face.name, std::char_traits<char16_t>::length(face.name), log.lfFaceName);
                        CFont font;
                        font.CreateFontIndirect(&log);
                        CFont* old = dc.SelectObject(&font);
                        dc.SetBkMode(TRANSPARENT);
                        for (const auto& line : lines)
                            for (const int shift : {0, 37}) {
                                // The shifted copy has another green value, 67 instead of 30, so
                                // coverage kept from the first drawing must not carry its colour
                                // along.
                                dc.SetTextColor(RGB(200, 30 + shift, 90));
                                // Integer division makes the downward shift 37 / 7 = 5.
                                RECT box{line.box.left + shift, line.box.top + shift / 7, line.box.right + shift,
                                         line.box.bottom + shift / 7};
                                // DT_CALCRECT writes the measured size into its rectangle, so it
                                // gets a copy and the drawing below still uses the full box.
                                RECT size = box;
                                dc.DrawText(line.text, -1, &size, line.format | DT_CALCRECT);
                                measured[pass].push_back(size);
                                dc.DrawText(line.text, -1, &box, line.format);
                            }
                        // Opaque mode also paints the background behind the characters, which the
                        // transparent lines above leave alone.
                        dc.SetBkMode(OPAQUE);
                        dc.SetBkColor(RGB(10, 220, 40));
                        dc.TextOut(60, 30, u"00:12:34:05", 11);
                        // The width is wrapped in a rectangle so that the loop below compares it
                        // like the others.
                        measured[pass].push_back(RECT{0, 0, dc.GetTextExtent(u"Chapter 12", 10).cx, 0});
                        dc.SelectObject(old);
                        ++pass;
                    },
                    160, 64));
                EXPECT_EQ(measured[0].size(), measured[1].size());
                // Bounded by both sizes, so a mismatch reported above does not lead to reading
                // past the shorter list.
                for (std::size_t i = 0; i < measured[0].size() && i < measured[1].size(); ++i) {
                    const RECT& a = measured[0][i];
                    const RECT& b = measured[1][i];
                    EXPECT_TRUE(a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom)
                        << "measure " << i;
                }
            }
}

} // namespace
