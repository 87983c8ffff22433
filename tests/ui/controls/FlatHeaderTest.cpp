// The flat header: column drags with their notifications and veto, the drop
// arrow window, the sort arrow's place, painting.

#include "ControlsTestSupport.h"
#include "platform/win/WinHost.h"
#include "ui/controls/CCtrlListFlatHeader.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// Holds a header of three columns, each 100 pixels wide, in a parent that records the begin and
// end of drags in order. The pixel positions in the tests rest on this layout: column centres at
// 50, 150 and 250, edges at 100 and 200. The header is declared after its parent and so is
// destroyed before it.
struct HeaderFixture : ::testing::Test {
    TestParent parent;
    CCtrlListFlatHeader header;
    std::vector<UINT> codes;
    // The parent's reply to HDN_BEGINDRAG; a value other than 0 refuses the drag. Set it before
    // the mouse moves.
    LRESULT beginAnswer = 0;

    void Make(DWORD style)
    {
        ASSERT_TRUE(parent.Make());
        parent.answer = [this](UINT message, WPARAM, LPARAM lParam, LRESULT* result) {
            if (message != WM_NOTIFY)
                return false;
            const auto* info = reinterpret_cast<const NMHEADER*>(lParam);
            // Other notifications go unanswered and unrecorded, so the tests can compare the whole
            // list of codes.
            if (info->hdr.code != HDN_BEGINDRAG && info->hdr.code != HDN_ENDDRAG)
                return false;
            codes.push_back(info->hdr.code);
            *result = info->hdr.code == HDN_BEGINDRAG ? beginAnswer : 0;
            return true;
        };
        ASSERT_TRUE(header.CreateEx(0, u"SysHeader32", nullptr, WS_CHILD | WS_VISIBLE | style, RECT{0, 0, 300, 24},
                                    &parent, 31));
        const LPCTSTR names[] = {u"Name", u"Size", u"Kind"};
        // The painting tests need these alignments: column 0 is left-aligned and column 1
        // right-aligned.
        const int formats[] = {HDF_LEFT, HDF_RIGHT, HDF_CENTER};
        for (int i = 0; i < 3; ++i) {
            HDITEM item;
            item.mask = HDI_WIDTH | HDI_TEXT | HDI_FORMAT;
            item.cxy = 100;
            // HDITEM has a writable text pointer because the same structure also serves for
            // reading items back.
            item.pszText = const_cast<LPTSTR>(names[i]);
            item.fmt = formats[i] | HDF_STRING;
            header.SendMessage(HDM_INSERTITEM, WPARAM(i), reinterpret_cast<LPARAM>(&item));
        }
    }
    LPARAM Screen(int x, int y)
    {
        // WM_NCHITTEST carries screen coordinates, while the mouse messages carry client ones, so
        // only the former goes through here.
        CPoint p(x, y);
        header.ClientToScreen(&p);
        return MAKELPARAM(WORD(p.x), WORD(p.y));
    }
    // Press on one column, move to x and release there.
    void Drag(int fromX, int toX)
    {
        // Windows sends a hit test ahead of a mouse press, and the same order is kept here.
        header.SendMessage(WM_NCHITTEST, 0, Screen(fromX, 12));
        header.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(fromX, 12));
        // A first step of 20 pixels gets past the drag distance, so the drag is already running
        // when the pointer goes to its target.
        header.SendMessage(WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(fromX + 20, 12));
        header.SendMessage(WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(toX, 12));
        header.SendMessage(WM_LBUTTONUP, 0, MAKELPARAM(toX, 12));
    }
    std::vector<int> Order()
    {
        std::vector<int> order(3);
        header.GetOrderArray(order.data(), 3);
        return order;
    }
};

TEST_F(HeaderFixture, DraggingAColumnReordersByGap)
{
    Make(HDS_DRAGDROP);
    // Three columns have gaps 0 to 3, and the half of a column under the pointer picks the gap.
    // 280 lies right of the centre at 250, hence gap 3, and column 0 ends up last.
    Drag(50, 280);  // column 0 to the gap after column 2
    EXPECT_EQ(Order(), (std::vector<int>{1, 2, 0}));
    EXPECT_EQ(codes, (std::vector<UINT>{HDN_BEGINDRAG, HDN_ENDDRAG}));
    EXPECT_FALSE(header.IsDragging());
    EXPECT_EQ(header.GetDragWindow(), nullptr);
    EXPECT_EQ(header.GetDropWindow(), nullptr);
    // The temporary vector lives until the end of the full statement, so its data is valid during
    // the call.
    header.SetOrderArray(3, std::vector<int>{0, 1, 2}.data());
    Drag(250, 10);  // column 2 to gap 0
    EXPECT_EQ(Order(), (std::vector<int>{2, 0, 1}));
    header.SetOrderArray(3, std::vector<int>{0, 1, 2}.data());
    // Column 0 lies between gaps 0 and 1. Releasing at 10 means gap 0, and at 80 or 120 gap 1,
    // since 120 is still left of the next centre at 150.
    Drag(50, 10);  // its own gaps change nothing
    Drag(50, 80);
    Drag(50, 120);
    EXPECT_EQ(Order(), (std::vector<int>{0, 1, 2}));
}

TEST_F(HeaderFixture, DragWindowFollowsAndTheArrowMarksTheGap)
{
    Make(HDS_DRAGDROP);
    header.SendMessage(WM_NCHITTEST, 0, Screen(50, 12));
    header.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(50, 12));
    header.SendMessage(WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(52, 13));  // inside the drag distance
    EXPECT_FALSE(header.IsDragging());
    header.SendMessage(WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(80, 12));
    ASSERT_NE(header.GetDragWindow(), nullptr);
    header.SendMessage(WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(170, 12));
    // 170 is past the centre of column 1 at 150, so the gap behind that column is marked.
    EXPECT_EQ(header.GetHotDivider(), 2);
    ASSERT_NE(header.GetDropWindow(), nullptr);
    CRect drag;
    header.GetDragWindow()->GetWindowRect(&drag);
    // GetWindowRect gives screen coordinates, so the pointer's position is converted before the
    // two are compared.
    CPoint cursor(170, 12);
    header.ClientToScreen(&cursor);
    EXPECT_EQ(drag.CenterPoint().x, cursor.x);
    // Cancelling takes away both windows and the drag state without a button release, and the
    // order stays.
    header.SendMessage(WM_CANCELMODE);
    EXPECT_FALSE(header.IsDragging());
    EXPECT_EQ(header.GetDragWindow(), nullptr);
    EXPECT_EQ(header.GetDropWindow(), nullptr);
    EXPECT_EQ(Order(), (std::vector<int>{0, 1, 2}));
}

TEST_F(HeaderFixture, VetoedDragStillEndsAndReordersNothing)
{
    Make(HDS_DRAGDROP);
    beginAnswer = 1;
    header.SendMessage(WM_NCHITTEST, 0, Screen(50, 12));
    header.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(50, 12));
    header.SendMessage(WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(90, 12));
    // A refused drag still counts as running, only without its windows. The release therefore
    // still sends HDN_ENDDRAG, and parents see the two codes as a pair, but no column moves.
    EXPECT_TRUE(header.IsDragging());
    EXPECT_EQ(header.GetDragWindow(), nullptr);
    EXPECT_EQ(header.GetDropWindow(), nullptr);
    header.SendMessage(WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(280, 12));
    header.SendMessage(WM_LBUTTONUP, 0, MAKELPARAM(280, 12));
    EXPECT_EQ(codes, (std::vector<UINT>{HDN_BEGINDRAG, HDN_ENDDRAG}));
    EXPECT_EQ(Order(), (std::vector<int>{0, 1, 2}));
}

TEST_F(HeaderFixture, WithoutDragDropStyleThereIsNoDrag)
{
    Make(0);
    Drag(50, 280);
    EXPECT_TRUE(codes.empty());
    EXPECT_EQ(Order(), (std::vector<int>{0, 1, 2}));
}

TEST_F(HeaderFixture, HotDividerTakesGapsZeroToCountOnly)
{
    Make(HDS_DRAGDROP);
    // With FALSE the last argument is a gap number, with TRUE a screen point; the answer is the
    // gap that was set.
    EXPECT_EQ(header.SendMessage(HDM_SETHOTDIVIDER, FALSE, 1), 1);
    ASSERT_NE(header.GetDropWindow(), nullptr);
    CRect arrow;
    header.GetDropWindow()->GetWindowRect(&arrow);
    // Gap 1 is at the border between columns 0 and 1. The window is 12 wide and centred on pixel
    // 99, so it starts at 93; it is 20 taller than the header's 24.
    CPoint gap(100 - 1, 0);
    header.ClientToScreen(&gap);
    EXPECT_EQ(arrow.left, gap.x - 6);
    EXPECT_EQ(arrow.Width(), 12);
    EXPECT_EQ(arrow.Height(), 24 + 20);
    // Only the two arrows are the window's, filled in the drop colour; the
    // header shows between them.
    WinHost* drop = WinHost::FromWnd(header.GetDropWindow());
    // Along the middle column of the 44 pixel high window, rows 6 and 38 lie in the arrows and row
    // 22 lies between them. The corner at 1,1 is outside the shape too.
    const QRegion shape = drop->Widget()->mask();
    EXPECT_TRUE(shape.contains(QPoint(6, 6)));
    EXPECT_TRUE(shape.contains(QPoint(6, 44 - 6)));
    EXPECT_FALSE(shape.contains(QPoint(6, 22)));
    EXPECT_FALSE(shape.contains(QPoint(1, 1)));
    const QImage look = drop->Widget()->grab().toImage();
    EXPECT_EQ(look.pixel(6, 6), qRgb(255, 0, 0));
    EXPECT_EQ(look.pixel(6, 44 - 6), qRgb(255, 0, 0));
    header.SendMessage(HDM_SETHOTDIVIDER, FALSE, -1);
    EXPECT_EQ(header.GetDropWindow(), nullptr);
    // Gap 3, behind the last column, is the highest valid one.
    header.SendMessage(HDM_SETHOTDIVIDER, FALSE, 3);
    EXPECT_NE(header.GetDropWindow(), nullptr);
    EXPECT_EQ(header.GetHotDivider(), 3);
    header.SendMessage(HDM_SETHOTDIVIDER, FALSE, 4);  // count + 1 names no gap
    EXPECT_EQ(header.GetDropWindow(), nullptr);
    EXPECT_EQ(header.GetHotDivider(), -1);
    // By point: right of column 1's centre is gap 2.
    EXPECT_EQ(header.SendMessage(HDM_SETHOTDIVIDER, TRUE, Screen(170, 10)), 2);
    header.SendMessage(HDM_SETHOTDIVIDER, FALSE, -1);
}

// Columns of shadow-coloured pixels inside an item, away from its edges.
std::vector<int> ArrowColumns(const CDC& dc, const CRect& item, COLORREF shadow)
{
    std::vector<int> xs;
    // The frame and the dividers use the same shadow colour, so the item's outer pixels are left
    // out of the search.
    for (int x = item.left + 2; x < item.right - 2; ++x)
        for (int y = item.top + 3; y < item.bottom - 3; ++y)
            if (dc.GetPixel(x, y) == shadow) {
                xs.push_back(x);
                // One hit is enough, so each column is listed once and in rising order; front and
                // back are then the arrow's left and right ends.
                break;
            }
    return xs;
}

TEST_F(HeaderFixture, SortArrowFollowsLeftTextOrSitsAtTheRightEnd)
{
    Make(0);
    CDC dc;
    dc.CreateCompatibleDC(nullptr);
    CBitmap bitmap;
    // As large as the header, so positions in the bitmap equal client positions.
    bitmap.CreateCompatibleBitmap(&dc, 300, 24);
    dc.SelectObject(&bitmap);
    // Colours of their own, so anti-aliased text never reads as the arrow.
    header.m_colorShadow = RGB(1, 2, 3);
    header.m_colorHighlight = RGB(250, 251, 252);
    const COLORREF shadow = header.m_colorShadow;
    // Column 0 is left-aligned: the arrow comes right after "Name".
    header.SetSortColumn(0, TRUE);
    BOOL ascending = FALSE;
    EXPECT_EQ(header.GetSortColumn(&ascending), 0);
    EXPECT_TRUE(ascending);
    header.PaintTo(&dc);
    const int text = dc.GetTextExtent(CString(u"Name")).cx;
    std::vector<int> xs = ArrowColumns(dc, CRect(0, 0, 100, 24), shadow);
    ASSERT_FALSE(xs.empty());
    // The text starts 6 pixels into the item and the arrow follows 6 pixels behind it, at most 8
    // columns wide.
    EXPECT_EQ(xs.front(), 6 + text + 6);
    EXPECT_LE(xs.back(), 6 + text + 6 + 7);
    // Column 1 is right-aligned: the arrow sits at the right end.
    header.SetSortColumn(1, TRUE);
    header.PaintTo(&dc);
    xs = ArrowColumns(dc, CRect(100, 0, 200, 24), shadow);
    ASSERT_FALSE(xs.empty());
    // Six pixels of margin and eight of arrow, counted back from the right edge: 200 - 6 - 8 =
    // 186.
    EXPECT_EQ(xs.front(), 200 - 6 - 8);
    // The bitmap still held the first picture, so an empty column 0 shows that PaintTo paints over
    // what was there.
    EXPECT_TRUE(ArrowColumns(dc, CRect(0, 0, 100, 24), shadow).empty());
    EXPECT_EQ(dc.GetPixel(150, 0), header.m_colorHighlight);  // the frame's top edge
    EXPECT_EQ(dc.GetPixel(150, 23), shadow);                  // and its bottom edge
    EXPECT_EQ(dc.GetPixel(99, 12), shadow);                   // a divider's dark line
    EXPECT_EQ(dc.GetPixel(100, 12), header.m_colorHighlight); // and its light one
    EXPECT_EQ(dc.GetPixel(50, 2), header.m_colorFace);
    // The same picture is what the header shows.
    header.Invalidate(FALSE);
    const QImage image = Grab(&header);
    EXPECT_EQ(PixelAt(image, 150, 0), header.m_colorHighlight);
    EXPECT_EQ(PixelAt(image, 99, 12), shadow);
}

TEST_F(HeaderFixture, ImagesComeBeforeTheTextAndAMissingListDrawsNothing)
{
    Make(0);
    CDC dc;
    dc.CreateCompatibleDC(nullptr);
    CBitmap bitmap;
    bitmap.CreateCompatibleBitmap(&dc, 300, 24);
    dc.SelectObject(&bitmap);
    HDITEM item;
    // The mask limits the change to format and image; the text and width given at insertion stay.
    item.mask = HDI_FORMAT | HDI_IMAGE;
    item.fmt = HDF_LEFT | HDF_STRING | HDF_IMAGE;
    item.iImage = 0;
    header.SetItem(0, &item);
    header.PaintTo(&dc);
    // Without an image list the item shows nothing: no text ink.
    bool ink = false;
    // Looks for the exact button text colour, leaving out the edges of the item.
    for (int x = 2; x < 98; ++x)
        for (int y = 3; y < 21; ++y)
            ink = ink || dc.GetPixel(x, y) == GetSysColor(COLOR_BTNTEXT);
    EXPECT_FALSE(ink);
    CImageList images;
    images.Create(10, 10, 0, 1, 1);
    QImage red(10, 10, QImage::Format_ARGB32);
    red.fill(QColor(255, 0, 0));
    images.Add(red);
    header.SendMessage(HDM_SETIMAGELIST, 0, reinterpret_cast<LPARAM>(&images));
    EXPECT_EQ(header.m_imageSize, CSize(10, 10));
    header.PaintTo(&dc);
    // The 10 pixel image starts at the margin of 6 and so covers 6 to 15; 16 is the first pixel
    // behind it.
    EXPECT_EQ(dc.GetPixel(6, 12), RGB(255, 0, 0));
    EXPECT_EQ(dc.GetPixel(15, 12), RGB(255, 0, 0));
    EXPECT_NE(dc.GetPixel(16, 12), RGB(255, 0, 0));
    // The image list is a local and goes before the fixture's header does, so it is taken off
    // first.
    header.SendMessage(HDM_SETIMAGELIST, 0, 0);

    // A right-aligned item's bitmap sits at its left edge, or at its right end with
    // HDF_BITMAP_ON_RIGHT.
    CBitmap blue;
    // Alpha in the top byte and blue in the lowest: an opaque blue square of 8 by 8.
    std::vector<DWORD> pixels(8 * 8, 0xFF0000FF);
    blue.CreateBitmap(8, 8, 1, 32, pixels.data());
    item.mask = HDI_FORMAT | HDI_BITMAP;
    item.fmt = HDF_RIGHT | HDF_STRING | HDF_BITMAP;
    item.hbm = blue.m_hObject;
    header.SetItem(1, &item);
    header.PaintTo(&dc);
    // Column 1 starts at 100, and the margin of 6 puts the bitmap's first pixel at 106.
    EXPECT_EQ(dc.GetPixel(106, 12), RGB(0, 0, 255));
    item.fmt |= HDF_BITMAP_ON_RIGHT;
    header.SetItem(1, &item);
    header.PaintTo(&dc);
    EXPECT_NE(dc.GetPixel(106, 12), RGB(0, 0, 255));
    // The right margin begins at 194, so 193 is the bitmap's last column.
    EXPECT_EQ(dc.GetPixel(200 - 6 - 1, 12), RGB(0, 0, 255));
}

}  // namespace
