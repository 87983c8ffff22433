/*
 * Lays out a row of text panes along the bottom of its parent and keeps the controls placed in
 * them aligned. GetItemRect works out every rectangle from the client width and the pane widths,
 * and both Reposition and the painting use it, so controls and frames agree. Methods that change
 * the number or width of panes end in Reposition, as does WM_SIZE. Pane 0 is special: it fills the
 * space the others leave and mirrors the window text.
 */
#include "platform/kit/CExtStatusControlBar.h"

#include "platform/kit/CExtPaintManager.h"
#include "platform/win/WinDC.h"

// The rectangle is only a starting size; WM_SIZEPARENT later sets the real one. The first pane is
// added after the window exists, so messages that arrive during creation can find the list empty.
BOOL CExtStatusControlBar::Create(CWnd* parent, DWORD style, UINT id)
{
    if (!CreateEx(0, nullptr, nullptr, style, RECT{0, 0, 100, kHeight}, parent, id))
        return FALSE;
    m_panes.assign(1, Pane{});
    return TRUE;
}

// Replaces all panes, and with them their texts and links to controls. Pane 0 gets width 0 because
// its width is never read for layout; the others start at 60.
BOOL CExtStatusControlBar::SetIndicators(const UINT* ids, int count)
{
    if (!ids || count <= 0)
        return FALSE;
    m_panes.clear();
    for (int i = 0; i < count; ++i)
        m_panes.push_back(Pane{ids[i], 0, i == 0 ? 0 : 60, CString(), nullptr});
    Reposition();
    return TRUE;
}

// Refuses an id that is already present, since panes are looked up by id. Once pane 0 exists,
// index 0 becomes 1, so the stretching pane stays first.
BOOL CExtStatusControlBar::AddPane(UINT id, int index)
{
    if (CommandToIndex(id) >= 0)
        return FALSE;
    const int at = index < 0 || index > int(m_panes.size()) ? int(m_panes.size()) : std::max(index, 1);
    m_panes.insert(m_panes.begin() + at, Pane{id, 0, 60, CString(), nullptr});
    Reposition();
    return TRUE;
}

BOOL CExtStatusControlBar::SetPaneInfo(int index, UINT id, UINT style, int width)
{
    if (index < 0 || index >= int(m_panes.size()))
        return FALSE;
    m_panes[std::size_t(index)].id = id;
    m_panes[std::size_t(index)].style = style;
    m_panes[std::size_t(index)].width = std::max(0, width);
    Reposition();
    return TRUE;
}

BOOL CExtStatusControlBar::SetPaneWidth(int index, int width)
{
    if (index < 0 || index >= int(m_panes.size()))
        return FALSE;
    m_panes[std::size_t(index)].width = std::max(0, width);
    Reposition();
    return TRUE;
}

// Keeps the window handle, not the object. A null control unlinks the pane and leaves the former
// control's window where it is.
BOOL CExtStatusControlBar::SetPaneControl(CWnd* control, UINT id, bool adjustWidth)
{
    const int index = CommandToIndex(id);
    if (index < 0)
        return FALSE;
    m_panes[std::size_t(index)].control = control ? control->m_hWnd : nullptr;
    // The control's present width becomes the pane's, and this must come before Reposition, which
    // resizes the control to fit the pane.
    if (adjustWidth && control) {
        RECT r;
        control->GetWindowRect(&r);
        m_panes[std::size_t(index)].width = r.right - r.left;
    }
    Reposition();
    return TRUE;
}

int CExtStatusControlBar::CommandToIndex(UINT id) const
{
    for (std::size_t i = 0; i < m_panes.size(); ++i) {
        if (m_panes[i].id == id)
            return int(i);
    }
    return -1;
}

void CExtStatusControlBar::GetItemRect(int index, RECT* rect) const
{
    if (!rect)
        return;
    *rect = RECT{};
    if (index < 0 || index >= int(m_panes.size()))
        return;
    RECT client;
    GetClientRect(&client);
    // Fixed panes stand from the right edge; pane 0 takes the rest.
    int right = client.right;
    // Walks from the right with a gap of 2 between panes. In a client 400 wide with two fixed
    // panes of 60, pane 2 spans 340 to 400, pane 1 spans 278 to 338, and pane 0 gets 0 to 276.
    // Only index 0 leaves the loop without returning, and its right edge is clamped at 0 when the
    // fixed panes need more room than there is.
    for (int i = int(m_panes.size()) - 1; i >= 1; --i) {
        const int left = right - m_panes[std::size_t(i)].width;
        if (i == index) {
            *rect = RECT{left, 2, right, client.bottom - 1};
            return;
        }
        right = left - 2;
    }
    *rect = RECT{0, 2, std::max<LONG>(0, right), client.bottom - 1};
}

BOOL CExtStatusControlBar::SetPaneText(int index, LPCTSTR text)
{
    if (index < 0 || index >= int(m_panes.size()))
        return FALSE;
    m_panes[std::size_t(index)].text = text ? text : u"";
    Invalidate();
    return TRUE;
}

CString CExtStatusControlBar::GetPaneText(int index) const
{
    return index >= 0 && index < int(m_panes.size()) ? m_panes[std::size_t(index)].text : CString();
}

// Moves each linked control onto its pane's current rectangle; panes without a control are passed
// over.
void CExtStatusControlBar::Reposition()
{
    for (std::size_t i = 0; i < m_panes.size(); ++i) {
        if (CWnd* control = CWnd::FromHandle(m_panes[i].control)) {
            RECT r;
            GetItemRect(int(i), &r);
            control->MoveWindow(r);
        }
    }
    Invalidate();
}

LRESULT CExtStatusControlBar::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    // The parent's layout hands over the area still free. A visible bar takes kHeight off its
    // bottom, so whatever is laid out next stays above it; a hidden bar takes nothing.
    case WM_SIZEPARENT: {
        RECT& free = reinterpret_cast<AFX_SIZEPARENTPARAMS*>(lParam)->rect;
        if (IsWindowVisible()) {
            MoveWindow(free.left, free.bottom - kHeight, free.right - free.left, kHeight);
            free.bottom -= kHeight;
        }
        return TRUE;
    }
    case WM_SIZE:
        Reposition();
        return CWnd::WindowProc(message, wParam, lParam);
    case WM_SETTEXT:
        // The window text doubles as the text of pane 0, and a null text clears it. The base class
        // still gets the message and stores the text itself.
        if (!m_panes.empty())
            m_panes[0].text = reinterpret_cast<LPCTSTR>(lParam) ? reinterpret_cast<LPCTSTR>(lParam) : u"";
        Invalidate();
        return CWnd::WindowProc(message, wParam, lParam);
    case WM_COMMAND: {
        // The panes' controls report to the bar; their commands and
        // notifications are the frame's business, as a control bar's are.
        LRESULT result = 0;
        // The bar's own handlers come first; only what they leave unhandled goes to the owner,
        // whose answer is returned to the control.
        if (OnWndMsg(message, wParam, lParam, &result))
            return result;
        CWnd* owner = GetOwner();
        return owner && owner->m_hWnd ? owner->SendMessage(message, wParam, lParam) : 0;
    }
    // WM_PAINT fills the whole client area, so erasing first would only cause flicker.
    case WM_ERASEBKGND:
        return TRUE;
    case WM_PAINT: {
        CPaintDC dc(this);
        RECT client;
        GetClientRect(&client);
        dc.FillSolidRect(&client, g_PaintManager->GetColor(CExtPaintManager::CLR_INTERFACE_DARK));
        CFont* old = dc.SelectObject(&g_PaintManager->m_FontNormal);
        dc.SetBkMode(TRANSPARENT);
        for (std::size_t i = 0; i < m_panes.size(); ++i) {
            RECT r;
            GetItemRect(int(i), &r);
            // Pane 0 is drawn without a frame, so it reads as part of the bar's background.
            if (i > 0)
                dc.Draw3dRect(&r, RGB(160, 160, 160), RGB(255, 255, 255));
            RECT text{r.left + 3, r.top, r.right - 3, r.bottom};
            dc.DrawText(m_panes[i].text, &text, DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_END_ELLIPSIS);
        }
        dc.SelectObject(old);
        return 0;
    }
    default:
        return CWnd::WindowProc(message, wParam, lParam);
    }
}
