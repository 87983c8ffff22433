/*
 * Opens and closes drawing contexts on windows. The scoped classes have the window's WinHost
 * attach the context to its picture on construction and finish it on destruction; the handle
 * functions find the CWnd and forward to it. A handle with no CWnd gives null, 0 or FALSE.
 */
#include "platform/win/WinDC.h"

#include "platform/win/WinHost.h"

CPaintDC::CPaintDC(CWnd* wnd) : m_pWnd(wnd)
{
    if (WinHost* host = WinHost::FromWnd(wnd))
        host->PrepareDC(this, WndDcKind::Paint, &m_ps);
    // PrepareDC fills only rcPaint and fErase, and may already have sent WM_ERASEBKGND before hdc
    // is set here.
    m_ps.hdc = this;
}

CPaintDC::~CPaintDC()
{
    if (WinHost* host = WinHost::FromWnd(m_pWnd))
        host->FinishDC(this, WndDcKind::Paint);
}

CClientDC::CClientDC(CWnd* wnd) : CClientDC(wnd, WndDcKind::Client)
{
}

CClientDC::CClientDC(CWnd* wnd, WndDcKind kind) : m_pWnd(wnd), m_kind(kind)
{
    if (WinHost* host = WinHost::FromWnd(wnd))
        host->PrepareDC(this, kind, nullptr);
}

CClientDC::~CClientDC()
{
    // The host is looked up afresh, so the CWnd must outlive this context.
    if (WinHost* host = WinHost::FromWnd(m_pWnd))
        host->FinishDC(this, m_kind);
}

HDC GetDC(HWND hwnd)
{
    CWnd* wnd = CWnd::FromHandle(hwnd);
    return wnd ? wnd->GetDC() : nullptr;
}

HDC GetWindowDC(HWND hwnd)
{
    CWnd* wnd = CWnd::FromHandle(hwnd);
    return wnd ? wnd->GetWindowDC() : nullptr;
}

HDC GetDCEx(HWND hwnd, void*, DWORD flags)
{
    // Flags other than DCX_WINDOW have no effect.
    return (flags & DCX_WINDOW) ? GetWindowDC(hwnd) : GetDC(hwnd);
}

int ReleaseDC(HWND hwnd, HDC dc)
{
    CWnd* wnd = CWnd::FromHandle(hwnd);
    return wnd ? wnd->ReleaseDC(dc) : 0;
}

HDC BeginPaint(HWND hwnd, PAINTSTRUCT* ps)
{
    CWnd* wnd = CWnd::FromHandle(hwnd);
    return wnd ? wnd->BeginPaint(ps) : nullptr;
}

BOOL EndPaint(HWND hwnd, const PAINTSTRUCT* ps)
{
    CWnd* wnd = CWnd::FromHandle(hwnd);
    if (!wnd || !ps)
        return FALSE;
    // The caller's structure is const, so a copy is passed on.
    PAINTSTRUCT copy = *ps;
    wnd->EndPaint(&copy);
    return TRUE;
}
