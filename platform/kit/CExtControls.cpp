/*
 * Changes how the kit's controls react to a few messages and leaves the rest to the base classes.
 * A click on a button with a menu opens that menu, a label paints its own background and text, and
 * a dialog moves its anchored children when its size changes. Anchoring measures from the
 * rectangles and client size recorded by AddAnchor, so anchors belong after the children exist and
 * before the dialog is resized.
 */
#include "platform/kit/CExtControls.h"

#include "platform/kit/CExtPaintManager.h"
#include "platform/win/WinDC.h"
#include "platform/win/WinHost.h"

#include <QWidget>

BOOL CExtButton::OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result)
{
    if (message == WM_COMMAND && HIWORD(wParam) == BN_CLICKED && m_menu.m_hMenu && GetParent()) {
        RECT rect;
        GetWindowRect(&rect);
        const int x = (m_menuAlignment & TPM_RIGHTALIGN) ? rect.right : rect.left;
        // The first submenu is the one shown when there is one; a menu without it is shown itself.
        CMenu* popup = m_menu.GetSubMenu(0) ? m_menu.GetSubMenu(0) : &m_menu;
        popup->TrackPopupMenu(m_menuAlignment, x, rect.bottom, GetParent());
        if (result)
            *result = 0;
        return TRUE;
    }
    return CButton::OnChildNotify(message, wParam, lParam, result);
}

void CExtButton::SetDrawFocusRect(BOOL draw)
{
    m_drawFocusRect = draw;
    if (WinHost* host = m_hWnd ? WinHost::FromWnd(this) : nullptr; host && host->Widget())
        host->Widget()->setStyleSheet(draw ? QString() : QStringLiteral("QPushButton { outline: none; }"));
}

BOOL CExtLabel::Create(LPCTSTR text, DWORD style, const RECT& rect, CWnd* parent, UINT id)
{
    return CreateEx(0, nullptr, text, style, rect, parent, id);
}

void CExtLabel::OnDrawLabelText(CDC& dc, const RECT& rect, const CString& text, UINT format, bool enabled)
{
    dc.SetTextColor(enabled ? RGB(0, 0, 0) : RGB(141, 141, 141));
    RECT r = rect;
    dc.DrawText(text, &r, format);
}

LRESULT CExtLabel::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_ERASEBKGND:
        // Claims the erase as done, because WM_PAINT fills the whole client area; erasing first
        // would only add flicker.
        return TRUE;
    case WM_SETTEXT: {
        const LRESULT result = CWnd::WindowProc(message, wParam, lParam);
        Invalidate();
        return result;
    }
    case WM_PAINT: {
        CPaintDC dc(this);
        RECT client;
        GetClientRect(&client);
        dc.FillSolidRect(&client, g_PaintManager->GetColor(CExtPaintManager::CLR_INTERFACE_LIGHT));
        CString text;
        GetWindowText(text);
        // The low two bits hold the alignment; anything but centre or right is drawn from the
        // left.
        const DWORD align = GetStyle() & 0x3;
        const UINT format = (align == SS_CENTER ? DT_CENTER : align == SS_RIGHT ? DT_RIGHT : DT_LEFT) | DT_WORDBREAK;
        CFont* old = dc.SelectObject(&g_PaintManager->m_FontNormal);
        dc.SetBkMode(TRANSPARENT);
        OnDrawLabelText(dc, client, text, format, IsWindowEnabled() != FALSE);
        dc.SelectObject(old);
        return 0;
    }
    default:
        return CWnd::WindowProc(message, wParam, lParam);
    }
}

void CExtResizableDialog::AddAnchor(UINT id, SIZE topLeftPercent, SIZE bottomRightPercent)
{
    CWnd* child = GetDlgItem(int(id));
    if (!child)
        return;
    RECT start;
    child->GetWindowRect(&start);
    ScreenToClient(&start);
    // Taken once, at the first anchor. Until then cx is -1, which makes WindowProc ignore WM_SIZE.
    if (m_startSize.cx < 0) {
        RECT client;
        GetClientRect(&client);
        m_startSize = SIZE{client.right, client.bottom};
    }
    m_anchors.push_back(Anchor{id, topLeftPercent, bottomRightPercent, start});
}

LRESULT CExtResizableDialog::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    const LRESULT result = CDialog::WindowProc(message, wParam, lParam);
    if (message == WM_SIZE && m_startSize.cx >= 0) {
        const int dx = int(LOWORD(DWORD_PTR(lParam))) - m_startSize.cx;
        const int dy = int(HIWORD(DWORD_PTR(lParam))) - m_startSize.cy;
        for (const Anchor& anchor : m_anchors) {
            CWnd* child = GetDlgItem(int(anchor.id));
            if (!child)
                continue;
            // Works from the starting rectangle, not the current one, so rounding never builds up
            // over many resizes. With left 10, a 50 percent left anchor and a dialog 40 wider, the
            // new left is 10 + 40 * 50 / 100 = 30.
            const RECT r{anchor.start.left + dx * anchor.topLeft.cx / 100, anchor.start.top + dy * anchor.topLeft.cy / 100,
                         anchor.start.right + dx * anchor.bottomRight.cx / 100,
                         anchor.start.bottom + dy * anchor.bottomRight.cy / 100};
            child->MoveWindow(r);
        }
    }
    return result;
}
