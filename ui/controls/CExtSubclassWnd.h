#pragma once
// CExtSubclassWnd: a hook on a window's procedure. Several hooks may watch
// one window: the newest is asked first and passes messages on to the next,
// the last one to the procedure the window had before. A process-wide map
// finds a window's first hook. On WM_NCDESTROY every hook of the window lets
// go before the message reaches the window's own procedure.

#include "platform/mfc/CObject.h"
#include "platform/msg/CWnd.h"

class CExtSubclassWnd : public CObject {
public:
    CExtSubclassWnd() = default;
    ~CExtSubclassWnd() override;
    CExtSubclassWnd(const CExtSubclassWnd&) = delete;
    CExtSubclassWnd& operator=(const CExtSubclassWnd&) = delete;

    /// Puts the hook first in the window's chain; null (or a new window)
    /// takes it out of its chain first.
    BOOL Attach(CWnd* wnd);
    HWND GetAttachedWindow() const { return m_hWnd; }

    /// Passes the message on down the chain.
    virtual LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam);

private:
    void Detach();
    static LRESULT HookProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);

    HWND m_hWnd = nullptr;
    WNDPROC m_pfnSuper = nullptr;  // the window's procedure before any hook
    CExtSubclassWnd* m_pNext = nullptr;
};
