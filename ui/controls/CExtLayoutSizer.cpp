/*
 * Turns a mouse drag on the bar into one resize request for the parent window. A button press
 * records the start point, draws the tracker, takes capture and focus and works out the allowed
 * range; moves shift the tracker, and release or cancel goes through EndDrag. The tracker is drawn
 * by inversion, so m_tracker must keep the rectangle last drawn until a second DrawTracker call
 * has removed it. The bar itself stays put during the drag, which keeps its client coordinates a
 * fixed frame for the mouse points.
 */
#include "ui/controls/CExtLayoutSizer.h"

#include "platform/gdi/CGdiObject.h"
#include "platform/win/WinControls.h"
#include "platform/win/WinDC.h"

#include <algorithm>

IMPLEMENT_DYNCREATE(CExtLayoutSizer, CWnd)

BEGIN_MESSAGE_MAP(CExtLayoutSizer, CWnd)
    ON_WM_LBUTTONDOWN()
    ON_WM_MOUSEMOVE()
    ON_WM_LBUTTONUP()
    ON_WM_CHAR()
    ON_WM_CANCELMODE()
    ON_WM_SETCURSOR()
END_MESSAGE_MAP()

HCURSOR CExtLayoutSizer::CursorWE()
{
    static const HCURSOR cursor = ::LoadCursor(nullptr, IDC_SIZEWE);
    return cursor;
}

HCURSOR CExtLayoutSizer::CursorNS()
{
    static const HCURSOR cursor = ::LoadCursor(nullptr, IDC_SIZENS);
    return cursor;
}

BOOL CExtLayoutSizer::Create(DWORD style, CWnd* parent, CExtLayoutManager* manager, UINT id, BOOL disabled,
                             const RECT& rect)
{
    m_manager = manager;
    m_disabled = disabled != FALSE;
    CursorWE();
    CursorNS();
    WM_LAYOUTMGR();
    return CreateEx(0, u"Static", u"", style, rect, parent, id);
}

BOOL CExtLayoutSizer::PreCreateWindow(CREATESTRUCT& cs)
{
    // Without SS_NOTIFY a static control is transparent to hit testing, and the mouse messages
    // would go to the parent instead.
    cs.style |= SS_NOTIFY;
    return CWnd::PreCreateWindow(cs);
}

int CExtLayoutSizer::IsHorizontal()
{
    // The shape is measured once: 200 x 4 gives 1, while 4 x 200 or a square gives 0. Before the
    // window exists the answer is 0 and nothing is cached, so a later call still measures.
    if (m_orientation < 0 && m_hWnd) {
        RECT rect;
        GetWindowRect(&rect);
        m_orientation = (rect.right - rect.left) > (rect.bottom - rect.top) ? 1 : 0;
    }
    return m_orientation == 1 ? 1 : 0;
}

// Zeroes the coordinate across the bar's direction of travel, so the difference of two constrained
// points has no sideways part.
CPoint CExtLayoutSizer::Constrain(CPoint point)
{
    if (IsHorizontal())
        return CPoint(0, point.y);
    return CPoint(point.x, 0);
}

CPoint CExtLayoutSizer::Clamp(CPoint point) const
{
    if (!m_hasRange)
        return point;
    // Lower bound first, then upper: an empty range ends at its upper bound.
    point.x = std::min(std::max(point.x, int(m_range.left)), int(m_range.right));
    point.y = std::min(std::max(point.y, int(m_range.top)), int(m_range.bottom));
    return point;
}

void CExtLayoutSizer::ComputeRange(CPoint click)
{
    m_hasRange = false;
    CWnd* parent = GetParent();
    if (!m_manager || !parent)
        return;
    ExtLayoutEntry* row = m_manager->FindEntry(GetDlgCtrlID());
    if (!row || !row->prev || !row->next)
        return;
    ExtLayoutEntry* before = row->prev;
    ExtLayoutEntry* after = row->next;
    LayoutSizeInfo p;
    LayoutSizeInfo n;
    m_manager->Measure(&p, before, parent);
    m_manager->Measure(&n, after, parent);
    // Leading edge bounds on the left/top, trailing edge bounds on the right/bottom.
    RECT range{std::max(before->left + p.minWidth, after->right - n.maxWidth),
               std::max(before->top + p.minHeight, after->bottom - n.maxHeight),
               std::min(before->left + p.maxWidth, after->right - n.minWidth),
               std::min(before->top + p.maxHeight, after->bottom - n.minHeight)};
    // Row rectangles are in the parent's client coordinates but mouse points in the bar's own, so
    // the range is converted by way of the screen.
    parent->ClientToScreen(&range);
    ScreenToClient(&range);
    RECT client;
    GetClientRect(&client);
    // Until here the range bounds the bar's edges; these shifts make it a range for the mouse. A
    // bar 4 wide, gripped at x = 1 with its edges bounded by -100 and 104, lets the mouse go from
    // -99 to 101.
    range.left += click.x;
    range.top += click.y;
    range.right -= client.right - click.x;
    range.bottom -= client.bottom - click.y;
    m_range = range;
    m_hasRange = true;
}

void CExtLayoutSizer::OnLButtonDown(UINT /*flags*/, CPoint point)
{
    if (m_disabled)
        return;
    m_dragging = true;
    m_start = m_current = Constrain(point);
    GetWindowRect(&m_tracker);
    DrawTracker();
    SetCapture();
    // Esc arrives as WM_CHAR, which goes to the window with the focus, so the bar holds the focus
    // while dragging.
    m_savedFocus = SetFocus();
    ComputeRange(point);
}

void CExtLayoutSizer::OnMouseMove(UINT /*flags*/, CPoint point)
{
    if (m_disabled || !m_dragging)
        return;
    const CPoint next = Constrain(Clamp(point));
    DrawTracker();
    ::OffsetRect(&m_tracker, next.x - m_current.x, next.y - m_current.y);
    DrawTracker();
    m_current = next;
}

void CExtLayoutSizer::OnLButtonUp(UINT /*flags*/, CPoint point)
{
    if (m_disabled || !m_dragging)
        return;
    const CPoint end = Constrain(Clamp(point));
    // The tracker must be gone before the request lets the parent move windows, or the second
    // inversion would fall on changed pixels.
    EndDrag();
    SendResize(end.x - m_start.x, end.y - m_start.y);
}

void CExtLayoutSizer::OnChar(UINT ch, UINT /*repeat*/, UINT /*flags*/)
{
    if (ch == 27 && m_dragging) {
        CancelDrag();
        return;
    }
    Default();
}

void CExtLayoutSizer::OnCancelMode()
{
    if (m_dragging)
        CancelDrag();
    Default();
}

void CExtLayoutSizer::CancelDrag()
{
    if (!m_dragging)
        return;
    EndDrag();
}

void CExtLayoutSizer::EndDrag()
{
    DrawTracker();
    ::ReleaseCapture();
    if (m_savedFocus && ::IsWindow(m_savedFocus->m_hWnd))
        m_savedFocus->SetFocus();
    m_savedFocus = nullptr;
    m_dragging = false;
}

void CExtLayoutSizer::DrawTracker()
{
    CWnd* parent = GetParent();
    if (!parent)
        return;
    RECT window;
    // A window DC has its origin at the parent's outer corner, frame included, so the screen
    // rectangle is shifted by the window rectangle.
    parent->GetWindowRect(&window);
    RECT rect = m_tracker;
    ::OffsetRect(&rect, -window.left, -window.top);
    CWindowDC dc(parent);
    CBrush brush(::GetSysColor(COLOR_BTNHIGHLIGHT));
    CBrush* old = dc.SelectObject(&brush);
    dc.PatBlt(rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top, PATINVERT);
    dc.SelectObject(old);
}

void CExtLayoutSizer::SendResize(int dx, int dy)
{
    CWnd* parent = GetParent();
    if (!parent)
        return;
    LayoutRequest request;
    request.id = GetDlgCtrlID();
    request.kind = LayoutRequest::kResize;
    request.resize.dx = dx;
    request.resize.dy = dy;
    // SendMessage returns only after the parent has handled the request, so a pointer to the local
    // record is enough.
    parent->SendMessage(WM_LAYOUTMGR(), WPARAM(request.id), reinterpret_cast<LPARAM>(&request));
}

BOOL CExtLayoutSizer::OnSetCursor(CWnd* /*wnd*/, UINT /*hitTest*/, UINT /*message*/)
{
    // Every WM_SETCURSOR counts as handled, so a disabled sizer keeps the
    // cursor that is showing.
    if (!m_disabled)
        ::SetCursor(IsHorizontal() ? CursorNS() : CursorWE());
    return TRUE;
}
