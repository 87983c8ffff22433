/*
 * Fits two child windows around a bar and turns mouse drags into a new bar position. The state is
 * a position along the split axis plus the extent it was measured against; Create, WM_SIZE and a
 * finished drag all go through RecalcLayout, which rescales the one and replaces the other. During
 * a drag m_drag holds where the inverted bar was last drawn, and -1 means no drag. The children
 * are borrowed pointers: RemoveChild hands a window over but destroys none.
 */
#include "ui/controls/CExtSplitWnd.h"

#include "platform/gdi/CGdiObject.h"
#include "platform/win/WinDC.h"

#include <algorithm>

BEGIN_MESSAGE_MAP(CExtSplitWnd, CWnd)
    ON_WM_SIZE()
    ON_WM_LBUTTONDOWN()
    ON_WM_MOUSEMOVE()
    ON_WM_LBUTTONUP()
    ON_WM_KEYDOWN()
    ON_WM_ERASEBKGND()
END_MESSAGE_MAP()

BOOL CExtSplitWnd::Create(DWORD style, CWnd* parent, CWnd* first, CWnd* second, const RECT& rect, CWnd* owner,
                          int bar, UINT id)
{
    m_orientation = int(style & 1);
    m_bar = bar;
    // The extent is taken from rect before the window exists, so a WM_SIZE during creation already
    // has a length to scale from. The child slots are still null then, which RecalcLayout allows
    // for.
    m_extent = m_orientation == 1 ? rect.right - rect.left : rect.bottom - rect.top;
    m_position = m_extent / 2;
    if (!CreateEx(0, nullptr, u"CExtSplitWnd", (style & ~DWORD(3)) | WS_CLIPCHILDREN, rect, parent, id))
        return FALSE;
    m_first = first;
    m_second = second;
    for (CWnd* child : {first, second}) {
        if (!child)
            continue;
        child->SetParent(this);
        child->SetOwner(owner);
    }
    RECT client;
    GetClientRect(&client);
    RecalcLayout(client.right, client.bottom);
    return TRUE;
}

// Rescales the position from the old extent to the new one: 100 of 400 becomes 150 of 600, and an
// unchanged extent leaves it alone. A position outside the old extent, or an old extent of 0,
// gives the middle.
void CExtSplitWnd::RecalcLayout(int cx, int cy)
{
    const int n = m_orientation == 1 ? cx : cy;
    if (m_extent != 0) {
        if (m_position < 0 || m_position > m_extent)
            m_position = m_extent / 2;
        // The bar keeps its proportion of the window.
        m_position = int((double(m_position) * n + 0.5) / m_extent);
    } else {
        m_position = n / 2;
    }
    m_extent = n;
    // The same rounded half is subtracted on both sides, so the gap is exactly m_bar: position 150
    // with a bar of 5 ends the first child at 148 and starts the second at 153.
    const int firstEnd = m_position - m_bar / 2;
    const int secondStart = m_bar + m_position - m_bar / 2;
    const UINT flags = SWP_NOZORDER | SWP_NOACTIVATE;
    if (m_orientation == 1) {
        if (m_first)
            m_first->SetWindowPos(nullptr, 0, 0, firstEnd, cy, flags);
        if (m_second)
            m_second->SetWindowPos(nullptr, secondStart, 0, cx - secondStart, cy, flags);
    } else {
        if (m_first)
            m_first->SetWindowPos(nullptr, 0, 0, cx, firstEnd, flags);
        if (m_second)
            m_second->SetWindowPos(nullptr, 0, secondStart, cx, cy - secondStart, flags);
    }
}

void CExtSplitWnd::ReplaceChild(CWnd* old, CWnd* now)
{
    if (m_first == old)
        m_first = now;
    else if (m_second == old)
        m_second = now;
}

void CExtSplitWnd::RemoveChild(CWnd* child)
{
    CWnd* other = child == m_first ? m_second : (child == m_second ? m_first : nullptr);
    if (child == m_first)
        m_first = nullptr;
    else if (child == m_second)
        m_second = nullptr;
    CWnd* parent = GetParent();
    if (!other || !parent)
        return;
    RECT rect;
    GetWindowRect(&rect);
    parent->ScreenToClient(&rect);
    other->SetParent(parent);
    other->SetWindowPos(nullptr, rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top,
                        SWP_NOZORDER | SWP_NOREDRAW);
    // In nested splits the parent's slot still points at this window; it must be switched to the
    // surviving child, or the parent's next layout would size the wrong window.
    if (auto* split = dynamic_cast<CExtSplitWnd*>(parent))
        split->ReplaceChild(this, other);
    if (m_first == other)
        m_first = nullptr;
    if (m_second == other)
        m_second = nullptr;
}

RECT CExtSplitWnd::GetBarRect() const
{
    return BarRectAt(m_position);
}

RECT CExtSplitWnd::BarRectAt(int at) const
{
    RECT rect;
    GetClientRect(&rect);
    const int start = at - m_bar / 2;
    if (m_orientation == 1) {
        rect.left = start;
        rect.right = start + m_bar;
    } else {
        rect.top = start;
        rect.bottom = start + m_bar;
    }
    return rect;
}

int CExtSplitWnd::ClientExtent() const
{
    RECT client;
    GetClientRect(&client);
    return m_orientation == 1 ? client.right : client.bottom;
}

void CExtSplitWnd::SetSizingCursor()
{
    ::SetCursor(::LoadCursor(nullptr, m_orientation == 1 ? IDC_SIZEWE : IDC_SIZENS));
}

// PATINVERT undoes itself, so a second call with the same position removes the bar. The mouse and
// key handlers therefore call this with the old m_drag before they change it.
void CExtSplitWnd::DrawBar(int at)
{
    const RECT rect = BarRectAt(at);
    CClientDC dc(this);
    CBrush brush(::GetSysColor(COLOR_BTNFACE));
    CBrush* old = dc.SelectObject(&brush);
    dc.PatBlt(rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top, PATINVERT);
    dc.SelectObject(old);
}

void CExtSplitWnd::OnSize(UINT /*type*/, int cx, int cy)
{
    RecalcLayout(cx, cy);
}

void CExtSplitWnd::OnLButtonDown(UINT /*flags*/, CPoint point)
{
    const RECT bar = GetBarRect();
    if (!::PtInRect(&bar, point))
        return;
    m_drag = Along(point);
    DrawBar(m_drag);
    SetSizingCursor();
    SetCapture();
}

void CExtSplitWnd::OnMouseMove(UINT /*flags*/, CPoint point)
{
    if (m_drag < 0) {
        const RECT bar = GetBarRect();
        if (::PtInRect(&bar, point))
            SetSizingCursor();
        return;
    }
    DrawBar(m_drag);
    // The lower clamp also keeps m_drag from going negative, which would read as no drag.
    m_drag = std::clamp(Along(point), 0, ClientExtent());
    DrawBar(m_drag);
}

void CExtSplitWnd::OnLButtonUp(UINT /*flags*/, CPoint point)
{
    if (m_drag < 0)
        return;
    DrawBar(m_drag);
    m_position = std::clamp(Along(point), 0, ClientExtent());
    m_drag = -1;
    ::ReleaseCapture();
    RECT client;
    GetClientRect(&client);
    RecalcLayout(client.right, client.bottom);
}

void CExtSplitWnd::OnKeyDown(UINT key, UINT /*repeat*/, UINT /*flags*/)
{
    if (key != VK_ESCAPE || m_drag < 0) {
        Default();
        return;
    }
    DrawBar(m_drag);
    ::ReleaseCapture();
    // The drag never touched m_position, so cancelling needs no new layout.
    m_drag = -1;
}

BOOL CExtSplitWnd::OnEraseBkgnd(CDC* dc)
{
    if (!dc)
        return FALSE;
    RECT client;
    GetClientRect(&client);
    dc->FillSolidRect(&client, ::GetSysColor(COLOR_BTNFACE));
    return TRUE;
}
