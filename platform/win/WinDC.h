#pragma once
// Device contexts on windows: CPaintDC inside WM_PAINT (the update region,
// erased first when due), CClientDC and CWindowDC anywhere on the window's
// thread. What a client or window context draws outside WM_PAINT shows over
// the current picture at once.

#include "platform/gdi/CDC.h"
#include "platform/msg/CWnd.h"

class CPaintDC : public CDC {
public:
    explicit CPaintDC(CWnd* wnd);
    ~CPaintDC() override;
    PAINTSTRUCT m_ps;

private:
    CWnd* m_pWnd;
};

class CClientDC : public CDC {
public:
    explicit CClientDC(CWnd* wnd);
    ~CClientDC() override;

protected:
    CClientDC(CWnd* wnd, WndDcKind kind);
    CWnd* m_pWnd;
    WndDcKind m_kind;
};

class CWindowDC : public CClientDC {
public:
    explicit CWindowDC(CWnd* wnd) : CClientDC(wnd, WndDcKind::Window) {}
};

// Plain-handle forms; each context goes back with ReleaseDC / EndPaint.
HDC GetDC(HWND hwnd);
HDC GetWindowDC(HWND hwnd);
/// DCX_WINDOW picks the whole window; the clip region argument is ignored.
HDC GetDCEx(HWND hwnd, void* clip, DWORD flags);
int ReleaseDC(HWND hwnd, HDC dc);
HDC BeginPaint(HWND hwnd, PAINTSTRUCT* ps);
BOOL EndPaint(HWND hwnd, const PAINTSTRUCT* ps);
constexpr DWORD DCX_WINDOW = 0x00000001;
constexpr DWORD DCX_CACHE = 0x00000002;
constexpr DWORD DCX_CLIPCHILDREN = 0x00000008;
constexpr DWORD DCX_CLIPSIBLINGS = 0x00000010;
constexpr DWORD DCX_LOCKWINDOWUPDATE = 0x00000400;
