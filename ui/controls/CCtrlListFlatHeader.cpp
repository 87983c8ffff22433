/*
 * Draws a header control flat and runs column dragging itself, leaving divider tracking to the
 * control. OnNcHitTest records what lies under the cursor in m_hitInfo and m_hotItem; the button
 * and move handlers act on that record, so a hit test has to come before them. A press snapshots
 * the item into m_dragItem, a move past the system drag distance starts the drag, and the release
 * asks the parent before Reorder changes the order. Two helper popups show the dragged heading and
 * the target gap; they free themselves and clear the header's pointer when destroyed.
 */
#include "ui/controls/CCtrlListFlatHeader.h"

#include "platform/win/WinClass.h"
#include "platform/win/WinDC.h"
#include "platform/win/WinResources.h"
#include "ui/controls/COffscreenDC.h"

#include <algorithm>
#include <vector>

namespace {

constexpr LPCTSTR kDragClass = u"MFCCtrlListFHDragWnd";
constexpr LPCTSTR kDropClass = u"MFCCtrlListFHDropWnd";

void RegisterOnce(LPCTSTR name, HBRUSH background)
{
    WNDCLASS existing;
    if (GetClassInfo(nullptr, name, &existing))
        return;
    WNDCLASS wc;
    wc.style = CS_SAVEBITS;
    wc.hbrBackground = background;
    wc.lpszClassName = name;
    RegisterClass(&wc);
}

}  // namespace

// The floating copy of the dragged heading.
class FlatHeaderDragWnd : public CWnd {
public:
    explicit FlatHeaderDragWnd(CCtrlListFlatHeader* header) : m_header(header) {}
    // Runs as the last step of DestroyWindow and frees the object, so a created window has to come
    // from new and must not be deleted elsewhere. The header's pointer is cleared first, which is
    // why the header never resets m_dragWnd itself.
    void PostNcDestroy() override
    {
        if (m_header && m_header->m_dragWnd == this)
            m_header->m_dragWnd = nullptr;
        delete this;
    }
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        if (message == WM_ERASEBKGND)
            return TRUE;
        if (message != WM_PAINT)
            return CWnd::WindowProc(message, wParam, lParam);
        CPaintDC paint(this);
        CRect client;
        GetClientRect(&client);
        std::unique_ptr<COffscreenDC> buffer;
        CDC* dc = &paint;
        if (m_header->m_doubleBuffer) {
            buffer = std::make_unique<COffscreenDC>(&paint);
            dc = buffer.get();
        }
        dc->FillSolidRect(&client, m_header->m_colorFace);
        dc->Draw3dRect(&client, m_header->m_colorHighlight, m_header->m_colorShadow);
        CFont* font = m_header->GetFont();
        CFont* old = font ? dc->SelectObject(font) : nullptr;
        dc->SetBkColor(m_header->m_colorFace);
        dc->SetTextColor(m_header->m_colorText);
        const int s = m_header->m_spacing;
        m_header->DrawItem(dc, client.left + s, client.top, client.right - s, client.bottom, m_header->m_dragItem,
                           m_header->m_sortColumn == m_header->m_hotItem,
                           m_header->m_sortAscending);
        if (old)
            dc->SelectObject(old);
        return 0;
    }
    CCtrlListFlatHeader* m_header;
};

// The red double arrow at the target gap: two arrows shaped by a region.
class FlatHeaderDropWnd : public CWnd {
public:
    explicit FlatHeaderDropWnd(CCtrlListFlatHeader* header, int height) : m_header(header), m_height(height)
    {
        // With h = 40 the upper arrow points down to y = 9 and the lower one points up to y = 30.
        // SetHotDivider makes the window 20 taller than the header, so a header 20 high fits
        // between the tips.
        const int h = height;
        const POINT down[7] = {{8, 0}, {8, 4}, {11, 4}, {6, 9}, {1, 4}, {4, 4}, {4, 0}};
        const POINT up[7] = {{4, h}, {4, h - 4}, {0, h - 4}, {6, h - 10}, {12, h - 4}, {8, h - 4}, {8, h}};
        CRgn a;
        CRgn b;
        a.CreatePolygonRgn(down, 7, ALTERNATE);
        b.CreatePolygonRgn(up, 7, ALTERNATE);
        m_region.CreateRectRgn(0, 0, 0, 0);
        m_region.CombineRgn(&a, &b, RGN_OR);
    }
    void PostNcDestroy() override
    {
        if (m_header && m_header->m_dropWnd == this)
            m_header->m_dropWnd = nullptr;
        delete this;
    }
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        if (message == WM_ERASEBKGND) {
            // Only the two arrows are the window's: the rest stays clear.
            auto* dc = reinterpret_cast<CDC*>(wParam);
            CBrush brush(m_header->m_dropColor);
            dc->FillRgn(&m_region, &brush);
            return TRUE;
        }
        return CWnd::WindowProc(message, wParam, lParam);
    }
    CRgn m_region;
    CCtrlListFlatHeader* m_header;
    int m_height;
};

BEGIN_MESSAGE_MAP(CCtrlListFlatHeader, CHeaderCtrl)
ON_WM_PAINT()
ON_WM_ERASEBKGND()
ON_WM_SYSCOLORCHANGE()
ON_WM_NCHITTEST()
ON_WM_LBUTTONDOWN()
ON_WM_MOUSEMOVE()
ON_WM_LBUTTONUP()
ON_WM_CANCELMODE()
ON_MESSAGE(HDM_SETIMAGELIST, OnSetImageList)
ON_MESSAGE(HDM_SETHOTDIVIDER, OnSetHotDivider)
END_MESSAGE_MAP()

CCtrlListFlatHeader::CCtrlListFlatHeader()
{
    ReadColors();
    RegisterOnce(kDragClass, HBRUSH(std::uintptr_t(COLOR_3DFACE + 1)));
    // The class keeps its brush for the program's life: one per process.
    static const HBRUSH dropBrush = CreateSolidBrush(m_dropColor);
    // The class brush takes the colour of the first header made. A header with another m_dropColor
    // still shows its own, because FlatHeaderDropWnd erases with that colour itself.
    RegisterOnce(kDropClass, dropBrush);
    m_dragItem.pszText = m_dragText;
    m_dragItem.cchTextMax = 80;
}

CCtrlListFlatHeader::~CCtrlListFlatHeader()
{
    // DestroyWindow ends in PostNcDestroy, which deletes the popup and nulls the pointer; a delete
    // here would free it twice.
    if (m_dragWnd)
        m_dragWnd->DestroyWindow();
    if (m_dropWnd)
        m_dropWnd->DestroyWindow();
}

void CCtrlListFlatHeader::ReadColors()
{
    m_colorHighlight = GetSysColor(COLOR_3DHILIGHT);
    m_colorShadow = GetSysColor(COLOR_3DSHADOW);
    m_colorFace = GetSysColor(COLOR_3DFACE);
    m_colorText = GetSysColor(COLOR_BTNTEXT);
}

void CCtrlListFlatHeader::OnSysColorChange()
{
    Default();
    ReadColors();
}

// Stores the mark alone and sorts nothing. A column of -1 matches no item index and so shows no
// arrow; before the window exists there is nothing to repaint.
void CCtrlListFlatHeader::SetSortColumn(int column, BOOL ascending)
{
    m_sortColumn = column;
    m_sortAscending = ascending;
    if (m_hWnd)
        Invalidate(TRUE);
}

int CCtrlListFlatHeader::GetSortColumn(BOOL* ascending) const
{
    if (ascending)
        *ascending = m_sortAscending;
    return m_sortColumn;
}

namespace {

void Line(CDC* dc, int x0, int y0, int x1, int y1)
{
    dc->MoveTo(x0, y0);
    dc->LineTo(x1, y1);
}

}  // namespace

// Works inwards from both edges: parts already drawn move l or r past themselves, and the next
// part gets what remains. A left-aligned item runs image, text, arrow, then bitmap at the right
// edge; the other alignments place the bitmap, image and arrow first and give the text the rest.
void CCtrlListFlatHeader::DrawItem(CDC* dc, int l, int t, int r, int b, const HDITEM& item, BOOL sorted,
                                   BOOL ascending)
{
    const int S = m_spacing;
    const int W = m_arrowSize.cx;
    // A part that was not drawn leaves no gap. With the default spacing of 6, an image 16 wide
    // moves l by 22.
    auto advance = [&](int width) {
        if (width > 0)
            l += width + S;
    };
    // The image part, at l; false when the item asks for an image that cannot
    // be drawn (the item then draws nothing more).
    auto drawImage = [&]() {
        if (!(item.mask & HDI_IMAGE) || !(item.fmt & HDF_IMAGE))
            return true;
        if (r <= l || !m_imageList || !m_imageList->Image(item.iImage))
            return false;
        dc->SaveDC();
        dc->IntersectClipRect(l, t, r, b);
        m_imageList->Draw(dc, item.iImage, POINT{l, (t + b) / 2 - m_imageSize.cy / 2}, ILD_NORMAL);
        dc->RestoreDC(-1);
        advance(m_imageSize.cx);
        return true;
    };
    // The bitmap part at l or right-aligned at r; its width, 0 when not drawn.
    auto drawBitmap = [&](bool atRight) {
        CBitmap* bitmap = (item.fmt & HDF_BITMAP) && (item.mask & HDI_BITMAP) ? CBitmap::FromHandle(item.hbm) : nullptr;
        if (!bitmap || !bitmap->m_hObject)
            return 0;
        const int w = bitmap->GetWidth();
        const int h = bitmap->GetHeight();
        if (r - l < w)
            return 0;
        CDC source;
        source.CreateCompatibleDC(dc);
        CBitmap* old = source.SelectObject(bitmap);
        dc->BitBlt(atRight ? r - w : l, (t + b) / 2 - h / 2, w, h, &source, 0, 0, SRCCOPY);
        source.SelectObject(old);
        return w;
    };
    auto drawArrow = [&](int x) {
        const int w = m_arrowSize.cx;
        const int h = m_arrowSize.cy;
        const int y = t + ((b - t - 8 - 1) >> 1);
        CPen light(PS_SOLID, 1, m_colorHighlight);
        CPen dark(PS_SOLID, 1, m_colorShadow);
        CPen* old = dc->SelectObject(&light);
        if (ascending) {
            dc->MoveTo(x + (w - 1) / 2 + 1, y);
            dc->LineTo(x + w - 1, y + h - 1);
            dc->LineTo(x, y + h - 1);
            dc->SelectObject(&dark);
            Line(dc, x + (w - 1) / 2, y, x, y + h - 1);
        } else {
            Line(dc, x + (w - 1) / 2 + 1, y + h - 1, x + w - 1, y);
            dc->SelectObject(&dark);
            dc->MoveTo(x + (w - 1) / 2, y + h - 1);
            dc->LineTo(x, y);
            dc->LineTo(x + w, y);
        }
        dc->SelectObject(old);
    };
    const bool hasText = (item.mask & HDI_TEXT) && (item.fmt & HDF_STRING) && item.pszText;
    auto drawText = [&](UINT align) {
        if (!hasText || r <= l)
            return 0;
        RECT box{l, t, r, b};
        dc->DrawText(item.pszText, -1, &box, align | DT_SINGLELINE | DT_VCENTER | DT_END_ELLIPSIS | DT_NOPREFIX);
        return std::min(int(dc->GetTextExtent(CString(item.pszText)).cx), r - l);
    };
    switch (item.fmt & 3) {
    case HDF_LEFT: {
        if (!drawImage())
            return;
        // The arrow's room is held back while the text is drawn, then returned. With l = 6, r = 94
        // and default sizes, long text stops at 80, l becomes 86 and the 8 pixels left just hold
        // the arrow.
        if (sorted)
            r -= W + S;
        advance(drawText(DT_LEFT));
        if (sorted) {
            r += W + S;
            if (r - l >= W) {
                drawArrow(l);
                l += W + S;
            }
        }
        drawBitmap(true);
        break;
    }
    case HDF_RIGHT:
    case HDF_CENTER: {
        const bool right = (item.fmt & 3) == HDF_RIGHT;
        if (right && !(item.fmt & HDF_BITMAP_ON_RIGHT))
            advance(drawBitmap(false));
        if (!drawImage())
            return;
        // The spacing comes off r even when no bitmap was drawn, since drawBitmap then returns 0.
        // ItemExtent counts the same gap for centred items.
        if (!right || (item.fmt & HDF_BITMAP_ON_RIGHT))
            r -= drawBitmap(true) + S;
        if (sorted) {
            int width = 0;
            if (r - l >= W) {
                drawArrow(r - 8);
                width = W;
            }
            r -= width + 2 * S;
        }
        drawText((item.fmt & 3) == HDF_RIGHT ? DT_RIGHT : DT_CENTER);
        break;
    }
    default:
        break;
    }
}

// Fills the clip area, then walks the items from left to right on screen. Item indexes stay fixed
// when columns are dragged, so OrderToIndex turns position i into the index: with the order {2, 0,
// 1} the first heading painted is item 2.
void CCtrlListFlatHeader::PaintTo(CDC* dc)
{
    RECT clip;
    if (dc->GetClipBox(&clip) == RGN_ERROR)
        return;
    dc->FillSolidRect(&clip, m_colorFace);
    CFont* font = GetFont();
    CFont* oldFont = font ? dc->SelectObject(font) : nullptr;
    dc->SetBkColor(m_colorFace);
    dc->SetTextColor(m_colorText);
    dc->SetBkMode(TRANSPARENT);
    const int count = GetItemCount();
    int total = 0;
    for (int i = 0; i < count; ++i) {
        const int index = OrderToIndex(i);
        TCHAR text[80] = {};
        HDITEM item;
        item.mask = HDI_WIDTH | HDI_TEXT | HDI_FORMAT | HDI_IMAGE | HDI_BITMAP;
        item.pszText = text;
        item.cchTextMax = 80;
        GetItem(index, &item);
        total += std::max(item.cxy, 0);
        CRect rect;
        GetItemRect(index, &rect);
        if (item.fmt & HDF_OWNERDRAW) {
            DRAWITEMSTRUCT draw;
            draw.CtlType = ODT_HEADER;
            draw.CtlID = UINT(GetDlgCtrlID());
            draw.itemID = UINT(index);
            draw.itemAction = ODA_DRAWENTIRE;
            draw.itemState = 0;
            draw.hwndItem = m_hWnd;
            draw.hDC = dc;
            draw.rcItem = rect;
            DrawItem(&draw);
        } else {
            DrawItem(dc, rect.left + m_spacing, rect.top, rect.right - m_spacing, rect.bottom, item,
                     index == m_sortColumn, m_sortAscending);
            // The pressed look. OnLButtonUp stores flags without MK_LBUTTON, so the repaint it
            // asks for shows the item normally again.
            if ((m_buttonDownFlags & MK_LBUTTON) && index == m_hotItem && (m_hitInfo.flags & HHT_ONHEADER))
                dc->InvertRect(&rect);
        }
        if (i < count - 1) {
            CPen dark(PS_SOLID, 1, m_colorShadow);
            CPen light(PS_SOLID, 1, m_colorHighlight);
            CPen* old = dc->SelectObject(&dark);
            Line(dc, rect.right - 1, rect.top + 2, rect.right - 1, rect.bottom - 2);
            dc->SelectObject(&light);
            Line(dc, rect.right, rect.top + 2, rect.right, rect.bottom - 2);
            dc->SelectObject(old);
        }
    }
    if (total > 0) {
        CRect client;
        GetClientRect(&client);
        client.right = client.left + total;
        dc->Draw3dRect(&client, m_colorHighlight, m_colorShadow);
    }
    if (oldFont)
        dc->SelectObject(oldFont);
}

// Adds up the same parts as DrawItem, so a change to the layout there has to be made here too. A
// sorted left-aligned item with text 50 wide, no image and no bitmap needs 12 + 50 + 8 + 12 = 82
// at the default sizes. An item that cannot be read gives 0.
int CCtrlListFlatHeader::ItemExtent(int index)
{
    TCHAR text[80] = {};
    HDITEM item;
    item.mask = HDI_TEXT | HDI_FORMAT | HDI_IMAGE | HDI_BITMAP;
    item.pszText = text;
    item.cchTextMax = 80;
    if (!GetItem(index, &item))
        return 0;
    // A context as the painting starts with (the system font unless the
    // header was given one): a window's own context may hold another.
    CDC dc;
    dc.CreateCompatibleDC(nullptr);
    if (CFont* font = GetFont())
        dc.SelectObject(font);
    int width = 2 * m_spacing;
    if ((item.fmt & HDF_IMAGE) && m_imageList && m_imageList->Image(item.iImage))
        width += m_imageSize.cx + m_spacing;
    if ((item.fmt & HDF_STRING) && text[0])
        width += int(dc.GetTextExtent(CString(text)).cx);
    if (index == m_sortColumn)
        width += m_arrowSize.cx + 2 * m_spacing;
    // A centred item keeps a gap for its bitmap on the right, drawn or not.
    if ((item.fmt & 3) == HDF_CENTER)
        width += m_spacing;
    if (CBitmap* bitmap = (item.fmt & HDF_BITMAP) ? CBitmap::FromHandle(item.hbm) : nullptr; bitmap && bitmap->m_hObject)
        width += bitmap->GetWidth() + m_spacing;
    dc.DeleteDC();
    return width;
}

void CCtrlListFlatHeader::OnPaint()
{
    CPaintDC paint(this);
    if (m_doubleBuffer) {
        COffscreenDC dc(&paint);
        PaintTo(&dc);
    } else {
        PaintTo(&paint);
    }
}

// Windows asks for the hit test ahead of an uncaptured mouse message, so this is where the
// handlers' m_hotItem comes from. Off the items it becomes -1, while m_hotOrder keeps its last
// value. The answer itself is left to the control.
LRESULT CCtrlListFlatHeader::OnNcHitTest(CPoint screen)
{
    m_hitInfo.pt = screen;
    ScreenToClient(&m_hitInfo.pt);
    HitTest(&m_hitInfo);
    m_hotItem = m_hitInfo.flags & HHT_NOWHERE ? -1 : m_hitInfo.iItem;
    if (m_hotItem >= 0) {
        HDITEM order;
        order.mask = HDI_ORDER;
        GetItem(m_hotItem, &order);
        m_hotOrder = order.iOrder;
    }
    return Default();
}

void CCtrlListFlatHeader::OnLButtonDown(UINT flags, CPoint point)
{
    m_buttonDownFlags = flags;
    m_buttonDownPoint = point;
    if (m_hotItem >= 0) {
        // Assigning a fresh HDITEM drops the text pointer, so the buffer and its length have to be
        // set again before GetItem fills them. The iOrder read here is the position that
        // OnMouseMove and Reorder start from.
        m_dragItem = HDITEM();
        m_dragText[0] = 0;
        m_dragItem.mask = HDI_WIDTH | HDI_TEXT | HDI_FORMAT | HDI_LPARAM | HDI_BITMAP | HDI_IMAGE | HDI_ORDER;
        m_dragItem.pszText = m_dragText;
        m_dragItem.cchTextMax = 80;
        GetItem(m_hotItem, &m_dragItem);
        if (m_hitInfo.flags & HHT_ONHEADER) {
            CRect rect;
            GetItemRect(m_hotItem, &rect);
            InvalidateRect(&rect);
            m_buttonDown = TRUE;
        } else if (m_hitInfo.flags & (HHT_ONDIVIDER | HHT_ONDIVOPEN)) {
            m_buttonDown = TRUE;
            m_tracking = TRUE;
        }
    }
    Default();
}

// Sends the parent a notification about m_hotItem with the m_dragItem snapshot. A result of 0
// means go ahead, which is also what a header without a parent gets; the drag code reads anything
// else as a veto.
LRESULT CCtrlListFlatHeader::Notify(UINT code, int button)
{
    CWnd* parent = GetParent();
    if (!parent)
        return 0;
    NMHEADER info;
    info.hdr.hwndFrom = m_hWnd;
    info.hdr.idFrom = UINT_PTR(GetDlgCtrlID());
    info.hdr.code = code;
    info.iItem = m_hotItem;
    info.iButton = button;
    info.pitem = &m_dragItem;
    return parent->SendMessage(WM_NOTIFY, 0, reinterpret_cast<LPARAM>(&info));
}

// Turns a client point into a gap number by screen position. For the item at position 2 spanning x
// = 100 to 200, x = 120 gives gap 2 and x = 180 gives gap 3; a point off the items gives -1.
int CCtrlListFlatHeader::DividerAt(CPoint client) const
{
    HDHITTESTINFO info;
    info.pt = client;
    HitTest(&info);
    if ((info.flags & HHT_NOWHERE) || info.iItem < 0)
        return -1;
    HDITEM order;
    order.mask = HDI_ORDER;
    GetItem(info.iItem, &order);
    CRect rect;
    GetItemRect(info.iItem, &rect);
    return order.iOrder + (client.x > (rect.left + rect.right) / 2 ? 1 : 0);
}

void CCtrlListFlatHeader::OnMouseMove(UINT, CPoint point)
{
    if (!m_buttonDown || !(m_buttonDownFlags & MK_LBUTTON) || m_hotItem < 0)
        return;
    if (m_tracking)
        Default();
    if (!(m_hitInfo.flags & HHT_ONHEADER))
        return;
    if (m_dragging) {
        // After a veto nothing follows the cursor and no gap is offered.
        if (!m_dragWnd)
            return;
        CPoint screen = point;
        ClientToScreen(&screen);
        CRect rect;
        m_dragWnd->GetWindowRect(&rect);
        m_dragWnd->SetWindowPos(nullptr, screen.x - rect.Width() / 2, screen.y - rect.Height() / 2, 0, 0,
                                SWP_NOSIZE | SWP_NOACTIVATE | SWP_SHOWWINDOW);
        int candidate = DividerAt(point);
        SetCursor(LoadCursor(nullptr, candidate < 0 ? IDC_NO : IDC_ARROW));
        // The gaps on either side of the item would leave it where it is, so they count as no
        // target: for position 2 those are gaps 2 and 3.
        if (candidate == m_dragItem.iOrder || candidate == m_dragItem.iOrder + 1)
            candidate = -1;
        if (candidate != m_hotDivider)
            SetHotDivider(candidate);
        return;
    }
    if (!(GetStyle() & HDS_DRAGDROP))
        return;
    const int dx = GetSystemMetrics(SM_CXDRAG);
    const int dy = GetSystemMetrics(SM_CYDRAG);
    if (std::abs(point.x - m_buttonDownPoint.x) <= dx && std::abs(point.y - m_buttonDownPoint.y) <= dy)
        return;
    if (Notify(HDN_BEGINDRAG, 1) == 0) {
        CRect rect;
        GetItemRect(m_hotItem, &rect);
        ClientToScreen(&rect);
        auto* drag = new FlatHeaderDragWnd(this);
        if (drag->CreateEx(WS_EX_TOPMOST | WS_EX_TOOLWINDOW, kDragClass, nullptr, WS_POPUP | WS_DISABLED, rect,
                           nullptr, 0)) {
            m_dragWnd = drag;
            drag->ShowWindow(SW_SHOWNA);
        } else {
            delete drag;
        }
    }
    // Capture brings the release here even when the cursor has left the header. m_dragging is set
    // after a veto too, so the parent is not asked again on the next move.
    SetCapture();
    m_dragging = TRUE;
}

// Shared by release and cancel. It sets m_hotDivider to -1, so a caller that needs the target has
// to read it first.
void CCtrlListFlatHeader::EndDrag()
{
    if (m_dragWnd)
        m_dragWnd->DestroyWindow();
    if (CWnd::GetCapture() == this)
        CWnd::ReleaseCapture();
    m_dragging = FALSE;
    SetHotDivider(-1);
    Invalidate(TRUE);
}

// Moves the item at position from into gap to. Taking it out shifts the later gaps down by one,
// hence to - 1 when moving right: in {0, 1, 2, 3}, from 0 to gap 3 inserts at 2 and gives {1, 2,
// 0, 3}; from 3 to gap 1 inserts at 1 and gives {0, 3, 1, 2}.
void CCtrlListFlatHeader::Reorder(int from, int to)
{
    const int count = GetItemCount();
    if (count <= 0 || from < 0 || from >= count)
        return;
    std::vector<int> order(std::size_t(count), 0);
    if (!GetOrderArray(order.data(), count))
        return;
    const int moved = order[std::size_t(from)];
    order.erase(order.begin() + from);
    const int at = std::clamp(from >= to ? to : to - 1, 0, count - 1);
    order.insert(order.begin() + at, moved);
    SetOrderArray(count, order.data());
}

void CCtrlListFlatHeader::OnLButtonUp(UINT flags, CPoint point)
{
    m_buttonDownFlags = flags;
    m_buttonDownPoint = point;
    m_buttonDown = FALSE;
    if (m_hotItem >= 0 && (m_hitInfo.flags & HHT_ONHEADER)) {
        if (m_dragging) {
            const int divider = m_hotDivider;
            if (Notify(HDN_ENDDRAG, 0) == 0 && divider >= 0)
                Reorder(m_dragItem.iOrder, divider);
            EndDrag();
        } else {
            CRect rect;
            GetItemRect(m_hotItem, &rect);
            InvalidateRect(&rect);
        }
    }
    Default();
    m_tracking = FALSE;
}

void CCtrlListFlatHeader::OnCancelMode()
{
    Default();
    if (!m_dragging)
        return;
    // Cleared so that further moves do not start a new drag. A cancelled drag ends without
    // HDN_ENDDRAG and without a new order.
    m_buttonDownFlags = 0;
    EndDrag();
}

LRESULT CCtrlListFlatHeader::OnSetImageList(WPARAM, LPARAM lParam)
{
    // The list stays the caller's and has to outlive its use here. An empty or null list keeps the
    // old m_imageSize.
    m_imageList = reinterpret_cast<CImageList*>(lParam);
    if (m_imageList && m_imageList->GetImageCount() > 0)
        m_imageSize = CSize(m_imageList->GetImageSize());
    return Default();
}

LRESULT CCtrlListFlatHeader::OnSetHotDivider(WPARAM wParam, LPARAM lParam)
{
    // With wParam 0, lParam is a gap index; otherwise it packs a screen point, x in the low word
    // and y in the high word.
    if (!wParam)
        return SetHotDivider(int(lParam));
    CPoint point{int(LOWORD(DWORD_PTR(lParam))), int(HIWORD(DWORD_PTR(lParam)))};
    ScreenToClient(&point);
    return SetHotDivider(DividerAt(point));
}

// Shows, moves or removes the arrow window and returns the index it was given on every path, even
// when no window could be made; m_hotDivider holds the gap in force.
int CCtrlListFlatHeader::SetHotDivider(int divider)
{
    const int count = GetItemCount();
    // Gaps run from 0 (before the first item) to count (after the last); any
    // other index takes the arrow away.
    if (divider < 0 || divider > count || count == 0) {
        m_hotDivider = -1;
        if (m_dropWnd)
            m_dropWnd->DestroyWindow();
        return divider;
    }
    CRect client;
    GetClientRect(&client);
    // With a header 20 high the window is 40 high and starts at 10 - 20 = -10, so one arrow stands
    // above the header and one below. An existing window keeps the height it was created with.
    const int height = client.Height() + 20;
    if (!m_dropWnd) {
        auto* drop = new FlatHeaderDropWnd(this, height);
        if (!drop->CreateEx(WS_EX_TOOLWINDOW, kDropClass, nullptr, WS_POPUP | WS_DISABLED, RECT{0, 0, 12, height},
                            nullptr, 0)) {
            delete drop;
            return divider;
        }
        // Only the two arrows belong to the window; the header shows between them.
        ::SetWindowRgn(drop->m_hWnd, drop->m_region.GetSafeHandle(), FALSE);
        m_dropWnd = drop;
    }
    m_hotDivider = divider;
    CRect rect;
    int x = 0;
    if (divider < count) {
        GetItemRect(OrderToIndex(divider), &rect);
        x = rect.left - 1;
    } else {
        GetItemRect(OrderToIndex(count - 1), &rect);
        x = rect.right;
    }
    CPoint at(x - 6, (client.top + client.bottom) / 2 - height / 2);
    ClientToScreen(&at);
    m_dropWnd->SetWindowPos(nullptr, at.x, at.y, 0, 0, SWP_NOSIZE | SWP_NOACTIVATE | SWP_SHOWWINDOW);
    return divider;
}
