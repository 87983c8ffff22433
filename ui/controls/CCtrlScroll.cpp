/*
 * Sizes, centres and scrolls one child page inside a window that has its own scroll bars. A size
 * change or new limits end in Resize, which works out the page size, clamps the stored offsets,
 * updates both bars and places the page. Scroll bar messages go to Scroll, which changes one
 * offset, shifts the window contents and posts both offsets to the owner. Both paths take the page
 * size from ContentSize, so bar ranges and offsets agree.
 */
#include "ui/controls/CCtrlScroll.h"

#include "platform/win/WinClass.h"

#include <algorithm>

namespace {

// With a minimum of 300 and an option of 500, a client of 200 gives 300, one of 400 gives 400 and
// one of 800 gives 500.
int Length(int client, int minimum, int option)
{
    if (client < minimum)
        return minimum;
    if (option == -1)
        return client;
    if (option == 0)
        return minimum;
    return std::min(client, option);
}

}  // namespace

BEGIN_MESSAGE_MAP(CCtrlScroll, CWnd)
ON_WM_SIZE()
ON_WM_HSCROLL()
ON_WM_VSCROLL()
ON_WM_ERASEBKGND()
END_MESSAGE_MAP()

CCtrlScroll::CCtrlScroll(int minWidth, int minHeight, COLORREF background)
    : m_minWidth(minWidth), m_minHeight(minHeight), m_background(background)
{
}

BOOL CCtrlScroll::Create(DWORD style, CWnd* parent, UINT id, UINT notifyMessage)
{
    m_notifyMessage = notifyMessage;
    return CreateEx(0, AfxRegisterWndClass(0), u"CCtrlScroll", style | WS_CLIPCHILDREN | WS_HSCROLL | WS_VSCROLL,
                    RECT{0, 0, 0, 0}, parent, id);
}

void CCtrlScroll::SetChild(CWnd* page)
{
    m_child = page;
    if (!page || !page->m_hWnd)
        return;
    // Read before the move: a window without an explicit owner reports its parent, which
    // afterwards would be this scroller.
    CWnd* owner = page->GetOwner();
    page->SetParent(this);
    page->SetOwner(owner);
}

CSize CCtrlScroll::ContentSize(int cx, int cy) const
{
    return CSize(Length(cx, m_minWidth, m_widthOption), Length(cy, m_minHeight, m_heightOption));
}

void CCtrlScroll::SetContentSize(int minWidth, int minHeight, int widthOption, int heightOption)
{
    m_minWidth = minWidth;
    m_minHeight = minHeight;
    m_widthOption = widthOption;
    m_heightOption = heightOption;
    // Without a window the limits are just stored, and a later OnSize applies them.
    if (!m_hWnd)
        return;
    CRect client;
    GetClientRect(&client);
    if (m_child && m_child->m_hWnd) {
        const CSize size = ContentSize(client.Width(), client.Height());
        m_child->SetWindowPos(nullptr, 0, 0, size.cx, size.cy, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    }
    Resize(client.Width(), client.Height());
}

void CCtrlScroll::OnSize(UINT, int cx, int cy)
{
    Default();
    Resize(cx, cy);
}

void CCtrlScroll::Resize(int cx, int cy)
{
    if (cx < 1 || cy < 1 || !m_child || !m_child->m_hWnd)
        return;
    const CSize size = ContentSize(cx, cy);
    const int pageX = std::min(cx, int(size.cx));
    const int pageY = std::min(cy, int(size.cy));
    // A page of 500 in a client of 300 allows offsets 0 to 200, so 250 kept from a smaller client
    // drops to 200. When the page fits, the limit is 0.
    const int newX = std::max(0, std::min(m_scrollX, int(size.cx) - pageX));
    const int newY = std::max(0, std::min(m_scrollY, int(size.cy) - pageY));
    SCROLLINFO info;
    info.fMask = SIF_RANGE | SIF_PAGE | SIF_POS | SIF_DISABLENOSCROLL;
    info.nMin = 0;
    // The range is inclusive and the thumb stops at nMax - nPage + 1, here 499 - 300 + 1 = 200,
    // the same limit as above.
    info.nMax = size.cx - 1;
    info.nPage = UINT(pageX);
    info.nPos = newX;
    SetScrollInfo(SB_HORZ, &info, TRUE);
    info.nMax = size.cy - 1;
    info.nPage = UINT(pageY);
    info.nPos = newY;
    SetScrollInfo(SB_VERT, &info, TRUE);
    if (newX != m_scrollX || newY != m_scrollY) {
        ScrollWindow(m_scrollX - newX, m_scrollY - newY);
        m_scrollX = newX;
        m_scrollY = newY;
    }
    CRect client;
    GetClientRect(&client);
    // A page of 500 in a client of 800 starts at 150; a page larger than the client starts at
    // minus the offset.
    const int x = client.Width() < size.cx ? -m_scrollX : (client.Width() - int(size.cx)) / 2;
    const int y = client.Height() < size.cy ? -m_scrollY : (client.Height() - int(size.cy)) / 2;
    CRect pageClient;
    m_child->GetClientRect(&pageClient);
    UINT flags = SWP_NOZORDER | SWP_NOACTIVATE;
    if (pageClient.Width() == size.cx && pageClient.Height() == size.cy)
        flags |= SWP_NOSIZE;
    m_child->SetWindowPos(nullptr, x, y, size.cx, size.cy, flags);
}

void CCtrlScroll::Scroll(bool horizontal, UINT code, int thumb)
{
    const int bar = horizontal ? SB_HORZ : SB_VERT;
    SCROLLINFO info;
    GetScrollInfo(bar, &info, SIF_RANGE | SIF_PAGE | SIF_POS);
    CRect client;
    GetClientRect(&client);
    const CSize size = ContentSize(client.Width(), client.Height());
    int& scroll = horizontal ? m_scrollX : m_scrollY;
    const int page = int(info.nPage);
    const int maximum = horizontal ? int(size.cx) - client.Width() : int(size.cy) - client.Height();
    int delta = 0;
    switch (code) {
    case SB_LINEUP:
    case SB_PAGEUP:
        if (scroll <= 0)
            return;
        delta = -std::min(page, scroll);
        break;
    case SB_LINEDOWN:
    case SB_PAGEDOWN:
        if (scroll >= maximum)
            return;
        // The last step is cut short: with a page of 300 and 200 left to go, it moves 200.
        delta = std::min(page, maximum - scroll);
        break;
    case SB_THUMBPOSITION:
    case SB_THUMBTRACK:
        delta = thumb - scroll;
        break;
    default:
        return;
    }
    scroll += delta;
    SetScrollPos(bar, scroll, TRUE);
    if (horizontal)
        ScrollWindow(-delta, 0);
    else
        ScrollWindow(0, -delta);
    CWnd* owner = GetOwner() ? GetOwner() : GetParent();
    // The early returns above post nothing, so the owner hears only of handled scroll codes.
    if (owner && owner->m_hWnd)
        owner->PostMessage(m_notifyMessage, WPARAM(m_scrollX), LPARAM(m_scrollY));
    Default();
}

void CCtrlScroll::OnHScroll(UINT code, UINT pos, CScrollBar*) { Scroll(true, code, int(pos)); }

void CCtrlScroll::OnVScroll(UINT code, UINT pos, CScrollBar*) { Scroll(false, code, int(pos)); }

BOOL CCtrlScroll::OnEraseBkgnd(CDC* dc)
{
    CRect client;
    GetClientRect(&client);
    // The window class is registered without a background brush, so the area around the page is
    // painted here.
    dc->FillSolidRect(&client, m_background);
    return TRUE;
}
