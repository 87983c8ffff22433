/*
 * Fits one adopted child into the client area at a set ratio. SetAspect, SetChild and OnSize lead
 * to Fit, which does the arithmetic and does nothing until there is a child with a window.
 */
#include "ui/controls/CWndAspect.h"

#include "ui/controls/CExtLayoutWnd.h"

BEGIN_MESSAGE_MAP(CWndAspect, CWnd)
    ON_WM_SIZE()
    ON_WM_ERASEBKGND()
END_MESSAGE_MAP()

BOOL CWndAspect::Create(DWORD style, CWnd* parent, UINT id)
{
    return CreateEx(0, nullptr, u"CWndAspect", style | WS_CLIPCHILDREN, RECT{0, 0, 0, 0}, parent, id);
}

void CWndAspect::SetAspect(int width, int height)
{
    m_aspectWidth = width;
    m_aspectHeight = height;
    FitClient();
}

void CWndAspect::SetChild(CWnd* child)
{
    m_child = child;
    if (!child)
        return;
    // Read before SetParent, after which GetParent would answer this container.
    CWnd* owner = child->GetOwner();
    if (!owner)
        owner = child->GetParent();
    child->SetParent(this);
    child->SetOwner(owner);
    FitClient();
}

void CWndAspect::FitClient()
{
    if (!m_hWnd)
        return;
    RECT client;
    GetClientRect(&client);
    Fit(client.right - client.left, client.bottom - client.top);
}

void CWndAspect::Fit(int cx, int cy)
{
    if (!m_child || !m_child->m_hWnd)
        return;
    int x = 0;
    int y = 0;
    int width = cx;
    int height = cy;
    // Full height is tried first, then full width. At 4:3 a client of 800 by 500 gives 666 by 500
    // at x 67; one of 400 by 500 would need 666, so it gives 400 by 300 at y 100.
    if (m_aspectWidth >= 1 && m_aspectHeight >= 1) {
        width = cy * m_aspectWidth / m_aspectHeight;
        height = cy;
        if (cx < width) {
            width = cx;
            height = cx * m_aspectHeight / m_aspectWidth;
        }
        x = (cx - width) / 2;
        y = (cy - height) / 2;
    }
    m_child->SetWindowPos(nullptr, x, y, width, height, SWP_NOZORDER | SWP_NOACTIVATE);
}

void CWndAspect::OnSize(UINT /*type*/, int cx, int cy)
{
    if (cx < 1 || cy < 1 || !m_child || !m_child->m_hWnd)
        return;
    Default();
    Fit(cx, cy);
}

BOOL CWndAspect::OnEraseBkgnd(CDC* dc)
{
    return FillWindowBackground(this, dc);
}
