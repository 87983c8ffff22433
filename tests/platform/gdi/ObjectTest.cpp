/*
 * Checks the rules that drawing objects keep apart from what they paint: rounding, lifetime while
 * selected, size limits, the records read back from fonts and pens, and region arithmetic. Each
 * test makes its own objects and asks for results through return values and handles, with no pixel
 * compared. The lifetime tests depend on call order, since an object can be deleted only after
 * every context and saved state has let go of it.
 */
#include "tests/platform/gdi/GdiTestCanvas.h"

#include <climits>

TEST(GdiObjects, MulDivRoundsHalfAwayFromZeroAndReportsOverflow)
{
    struct Row {
        int a, b, c, expected;
    };
    // 8 * 96 / 72 is 10.67 and gives 11; 5 / -2 is -2.5 and gives -3. A zero divisor and a result
    // too large for int both give -1, which is also the honest result of -1 * 1 / 2. The last row
    // needs a product wider than 32 bits, although its result fits.
    const Row rows[] = {
        {12, 96, 72, 16},   {8, 96, 72, 11},      {36, 96, 72, 48},        {1, 1, 2, 1},
        {-1, 1, 2, -1},     {5, 1, -2, -3},        {3, 1, 2, 2},            {7, 0, 3, 0},
        {1, 1, 0, -1},      {INT_MAX, 2, 1, -1},   {INT_MAX, INT_MAX, INT_MAX, INT_MAX},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(::testing::Message() << row.a << "*" << row.b << "/" << row.c);
        EXPECT_EQ(MulDiv(row.a, row.b, row.c), row.expected);
    }
}

TEST(GdiObjects, SelectedObjectsCannotBeDeletedUntilDeselected)
{
    CFont font;
    ASSERT_TRUE(font.CreatePointFont(100, u"Arial"));
    CDC dc;
    ASSERT_TRUE(dc.CreateCompatibleDC(nullptr));
    // Selecting returns the font that was there before, here a stock one, which is needed later to
    // release this one.
    CFont* old = dc.SelectObject(&font);
    ASSERT_NE(old, nullptr);
    EXPECT_EQ(GetObjectType(old->m_hObject), DWORD(OBJ_FONT));
    EXPECT_FALSE(DeleteObject(font.m_hObject));
    // A saved state holds it too.
    dc.SaveDC();
    // The context now uses the old font, yet the saved level still refers to the new one, so
    // deletion is refused again.
    dc.SelectObject(old);
    EXPECT_FALSE(DeleteObject(font.m_hObject));
    // Restoring selects the new font once more, so the old one has to be put back a second time
    // before deletion can succeed.
    dc.RestoreDC(-1);
    dc.SelectObject(old);
    EXPECT_TRUE(font.DeleteObject());
    EXPECT_EQ(GetObjectType(font.m_hObject), 0u);
    // A wrapper from a handle never deletes what it wraps.
    CFont* shared = CFont::FromHandle(static_cast<HFONT>(GetStockObject(ANSI_VAR_FONT)));
    // The same handle gives the same wrapper object, so the pointers can be compared.
    EXPECT_EQ(shared, CFont::FromHandle(static_cast<HFONT>(GetStockObject(ANSI_VAR_FONT))));
    EXPECT_EQ(CFont::FromHandle(nullptr), nullptr);
    EXPECT_EQ(GetDeviceCaps(nullptr, LOGPIXELSY), 96);
    // Stale and stock handles are refused.
    EXPECT_FALSE(DeleteObject(GetStockObject(ANSI_VAR_FONT)));
    EXPECT_EQ(GetStockObject(99), nullptr);
}

TEST(GdiObjects, BitmapTakesDrawingFromOneContextOnly)
{
    CBitmap bitmap;
    ASSERT_TRUE(bitmap.CreateCompatibleBitmap(nullptr, 4, 4));
    CDC first;
    CDC second;
    first.CreateCompatibleDC(nullptr);
    second.CreateCompatibleDC(nullptr);
    EXPECT_NE(first.SelectObject(&bitmap), nullptr);
    EXPECT_EQ(second.SelectObject(&bitmap), nullptr);
    // Deleting the context releases its bitmap, which is what lets the second context take it.
    first.DeleteDC();
    EXPECT_NE(second.SelectObject(&bitmap), nullptr);
    second.DeleteDC();
    EXPECT_TRUE(bitmap.DeleteObject());
}

TEST(GdiObjects, BitmapSizesAreBoundedBeforeAllocating)
{
    struct Row {
        const char* name;
        int width, height;
        bool ok;
    };
    // 40000 by 1 is refused for its side alone, with few pixels in all. 20000 by 20000 is 400
    // million pixels, 1.6 GB at four bytes each.
    const Row rows[] = {
        {"one pixel", 1, 1, true},      {"zero", 0, 5, false},          {"negative", -3, 5, false},
        {"too wide", 40000, 1, false}, {"too many pixels", 20000, 20000, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        CBitmap bitmap;
        EXPECT_EQ(bool(bitmap.CreateCompatibleBitmap(nullptr, row.width, row.height)), row.ok);
    }
    BITMAPINFO info;
    info.bmiHeader.biWidth = 4;
    info.bmiHeader.biHeight = 4;
    info.bmiHeader.biBitCount = 24;
    // Starts as a non-null value, so the last check proves that a refused call clears it.
    void* bits = reinterpret_cast<void*>(1);
    EXPECT_EQ(CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits), nullptr);
    EXPECT_EQ(bits, nullptr);
}

TEST(GdiObjects, RecordsComeBackThroughGetObject)
{
    LOGFONT log;
    log.lfHeight = 16;
    log.lfWeight = FW_BOLD;
    log.lfQuality = ANTIALIASED_QUALITY;
    // A face longer than the record keeps its first 31 units.
    const char16_t* longFace = u"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmn";
    // Fills all 32 units and leaves no terminator. What comes back is cut to 31: the 26 capitals
    // and a to e.
    for (int i = 0; i < LF_FACESIZE; ++i)
        log.lfFaceName[i] = longFace[i];
    CFont font;
    ASSERT_TRUE(font.CreateFontIndirect(&log));
    LOGFONT back;
    ASSERT_EQ(font.GetLogFont(&back), int(sizeof(LOGFONT)));
    EXPECT_EQ(back.lfHeight, 16);
    EXPECT_EQ(back.lfWeight, FW_BOLD);
    EXPECT_EQ(std::u16string(back.lfFaceName), std::u16string(longFace, 31));

    CFont point;
    // The size is in tenths of a point: 8 * 96 / 72 rounds to 11, negative because it is a
    // character height.
    point.CreatePointFont(80, u"Arial");
    point.GetLogFont(&back);
    EXPECT_EQ(back.lfHeight, -11); // 8 points on a 96-dpi screen

    CPen pen(PS_DOT, 3, RGB(1, 2, 3));
    LOGPEN penLog;
    pen.GetLogPen(&penLog);
    EXPECT_EQ(penLog.lopnStyle, UINT(PS_DOT));
    EXPECT_EQ(penLog.lopnWidth.x, 3);
    EXPECT_EQ(penLog.lopnColor, RGB(1, 2, 3));
    EXPECT_EQ(GetObject(pen.m_hObject, 2, &penLog), 0); // short buffer
}

TEST(GdiObjects, RegionsCombineAndAnswerTheirKind)
{
    CRgn a;
    CRgn b;
    CRgn result;
    a.CreateRectRgn(0, 0, 10, 10);
    b.CreateRectRgn(5, 5, 15, 15);
    // CombineRgn writes into an existing region, so the target is created first, without area.
    result.CreateRectRgn(0, 0, 0, 0);
    RECT box;
    EXPECT_EQ(result.GetRgnBox(&box), NULLREGION);
    EXPECT_EQ(result.CombineRgn(&a, &b, RGN_AND), SIMPLEREGION);
    result.GetRgnBox(&box);
    EXPECT_EQ(box.left, 5);
    EXPECT_EQ(box.right, 10);
    EXPECT_EQ(result.CombineRgn(&a, &b, RGN_OR), COMPLEXREGION);
    EXPECT_TRUE(result.PtInRegion(12, 12));
    // (12, 2) lies within the bounding box of the union but in neither square, so the answer
    // cannot come from the box.
    EXPECT_FALSE(result.PtInRegion(12, 2));
    EXPECT_EQ(result.CombineRgn(&a, &b, RGN_DIFF), COMPLEXREGION);
    EXPECT_FALSE(result.PtInRegion(7, 7));
    // The failed call leaves the earlier difference in place: the next two lines still find it
    // complex, and its point (1, 1) moved to (101, 1).
    EXPECT_EQ(result.CombineRgn(&a, nullptr, RGN_XOR), RGN_ERROR);
    EXPECT_EQ(result.OffsetRgn(100, 0), COMPLEXREGION);
    EXPECT_TRUE(result.PtInRegion(101, 1));
}
