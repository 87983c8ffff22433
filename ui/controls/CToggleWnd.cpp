/*
 * Switches between two windows laid over each other and keeps both at this window's client size.
 * SetWindows must come first, since Toggle, ShowWnd and OnSize work on the pointers it stores;
 * those are not owned, and a window without a handle is passed over.
 */
#include "ui/controls/CToggleWnd.h"

BEGIN_MESSAGE_MAP(CToggleWnd, CWnd)
    ON_WM_SIZE()
END_MESSAGE_MAP()

BOOL CToggleWnd::Create(CWnd* parent, const RECT& rect, DWORD style, UINT id)
{
    return CreateEx(0, nullptr, u"CToggleWnd", style, rect, parent, id);
}

void CToggleWnd::SetWindows(CWnd* first, CWnd* second, CWnd* shown)
{
    m_first = first;
    m_second = second;
    CWnd* owner = GetOwner();
    if (!owner)
        owner = GetParent();
    for (CWnd* wnd : {first, second})
        if (wnd && wnd->m_hWnd)
            wnd->SetOwner(owner);
    m_shown = shown;
    if (shown && shown->m_hWnd)
        shown->ShowWindow(SW_SHOW);
    CWnd* other = shown == first ? second : first;
    if (other && other != shown && other->m_hWnd)
        other->ShowWindow(SW_HIDE);
}

void CToggleWnd::Toggle()
{
    CWnd* other = m_shown == m_first ? m_second : m_first;
    if (m_shown && m_shown->m_hWnd)
        m_shown->ShowWindow(SW_HIDE);
    if (other && other->m_hWnd)
        other->ShowWindow(SW_SHOW);
    m_shown = other;
}

// Any window other than the shown one toggles, so the argument must be one of the two given to
// SetWindows.
void CToggleWnd::ShowWnd(CWnd* window)
{
    if (window == m_shown)
        return;
    Toggle();
}

void CToggleWnd::OnSize(UINT, int cx, int cy)
{
    // An empty size, as when minimised, leaves the children at their last one.
    if (cx < 1 || cy < 1)
        return;
    for (CWnd* wnd : {m_first, m_second})
        if (wnd && wnd->m_hWnd)
            wnd->SetWindowPos(nullptr, 0, 0, cx, cy, SWP_NOZORDER | SWP_NOMOVE | SWP_NOACTIVATE);
}

LRESULT CToggleWnd::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_NOTIFY && wParam != 0)
        if (CWnd* parent = GetParent())
            return parent->SendMessage(WM_NOTIFY, wParam, lParam);
    return CWnd::WindowProc(message, wParam, lParam);
}
