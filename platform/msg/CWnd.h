#pragma once
// CWnd: the window object of the message core.
//
// How later code uses it: every window of the program derives from CWnd and
// handles its messages through a message map (platform/msg/CCmdTarget.h). The
// job list and the progress dialog receive a background task's WM_USER+300..305
// through their maps; the main frame receives "CGlobal::WM_PROJECT_CHANGED"
// through ON_REGISTERED_MESSAGE. Without a widget a CWnd is a message-only
// window: it has a handle, a thread, a procedure, a parent, an id and a text.
// The windowing layer makes the same object visible by registering a host
// factory (SetHostFactory); CreateEx then gives each window a CWndHost, which
// turns the geometry, visibility and repaint calls into widget calls and
// releases the widget when the handle is destroyed.
//
// A window belongs to the thread that created it: only that thread runs its
// procedure, destroys it and sets its timers. Other threads reach it only
// with ::SendMessage and ::PostMessage.
//
// Message flow: the window procedure (a thunk unless a subclassing chain was
// installed with SetWindowLongPtr(GWLP_WNDPROC)) calls WindowProc, which asks
// OnWndMsg (WM_COMMAND goes to OnCommand and the command entries, anything else
// to the map entries, most derived class first) and, when nothing handled the
// message, DefWindowProc.

#include "platform/mfc/CString.h"
#include "platform/msg/CCmdTarget.h"
#include "platform/msg/MsgCore.h"

class CWnd;

// The visible side of a window, supplied by the windowing layer.
class CWndHost {
public:
    virtual ~CWndHost() = default;
    // After WM_NCDESTROY: the handle is gone; the host releases its widget and
    // itself. The CWnd may be deleted right after this call.
    virtual void OnHandleDestroyed(CWnd* wnd) = 0;
    virtual void OnTextChanged(CWnd*) {}
    virtual void OnShow(CWnd*, bool) {}
    virtual void OnEnable(CWnd*, bool) {}
    // The window's new rectangle, in its parent's client coordinates.
    virtual void OnMove(CWnd*, const RECT&) {}
    // False leaves the client rectangle to the window's own size.
    virtual bool GetClientRect(const CWnd*, RECT*) const { return false; }
    // Always on the window's own thread (requests from other threads are
    // passed there first); a null rectangle is the whole client area.
    virtual void OnInvalidate(CWnd*, const RECT*, bool) {}
    virtual void OnUpdate(CWnd*) {}
};

using CWndHostFactory = CWndHost* (*)(CWnd* wnd, const CREATESTRUCT& cs);

constexpr int SW_HIDE = 0;
constexpr int SW_SHOWNORMAL = 1;
constexpr int SW_SHOW = 5;
constexpr int SW_MINIMIZE = 6;
constexpr int SW_SHOWNA = 8;

class CWnd : public CCmdTarget {
    DECLARE_DYNAMIC(CWnd)
public:
    CWnd();
    // Destroys the window when it still exists. From another thread than the
    // window's the object is only detached: the handle stays a window with the
    // default procedure until its thread ends.
    ~CWnd() override;
    CWnd(const CWnd&) = delete;
    CWnd& operator=(const CWnd&) = delete;

    HWND m_hWnd = nullptr;
    HWND GetSafeHwnd() const { return m_hWnd; }
    operator HWND() const { return m_hWnd; }
    // The object behind a handle; null for a handle that is not a window.
    static CWnd* FromHandle(HWND hwnd);

    // Creates the handle on the calling thread, gives it a host when a factory
    // is registered, then sends WM_NCCREATE and WM_CREATE with the
    // CREATESTRUCT; FALSE (and no handle) when PreCreateWindow refuses, either
    // message fails, or the object already has a handle.
    virtual BOOL CreateEx(DWORD exStyle, LPCTSTR className, LPCTSTR windowName, DWORD style, const RECT& rect,
                          CWnd* parent, UINT id, LPVOID param = nullptr);
    // A message-only window: never a host, whatever the factory.
    BOOL CreateMessageWindow(LPCTSTR windowName = nullptr, CWnd* parent = nullptr, UINT id = 0);
    virtual BOOL PreCreateWindow(CREATESTRUCT& cs);
    virtual BOOL DestroyWindow();
    // Called after the handle is gone; a window that owns itself deletes itself here.
    virtual void PostNcDestroy();
    static void SetHostFactory(CWndHostFactory factory);

    // The message procedure.
    virtual LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam);
    virtual BOOL OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result);
    virtual BOOL OnCommand(WPARAM wParam, LPARAM lParam);
    virtual LRESULT DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam);
    // The default procedure for the message being handled now.
    LRESULT Default();

    LRESULT SendMessage(UINT message, WPARAM wParam = 0, LPARAM lParam = 0);
    BOOL PostMessage(UINT message, WPARAM wParam = 0, LPARAM lParam = 0);
    UINT_PTR SetTimer(UINT_PTR id, UINT elapse_ms, TIMERPROC proc = nullptr);
    BOOL KillTimer(UINT_PTR id);
    // The thread that owns the window; 0 without a handle.
    DWORD GetWindowThreadId() const;

    // Relations. Notifications go to the owner, else the parent.
    CWnd* GetParent() const;
    CWnd* GetOwner() const;
    void SetOwner(CWnd* owner);
    int GetDlgCtrlID() const;
    int SetDlgCtrlID(int id);
    // The first child window with the id, in creation order; null when none.
    CWnd* GetDlgItem(int id) const;

    void SetWindowText(LPCTSTR text);
    int GetWindowText(LPTSTR buffer, int maxCount) const;
    void GetWindowText(CString& text) const;
    int GetWindowTextLength() const;

    DWORD GetStyle() const { return m_style; }
    DWORD GetExStyle() const { return m_exStyle; }
    BOOL ModifyStyle(DWORD remove, DWORD add, UINT flags = 0);

    // Visibility and geometry: kept here, and passed on to the host.
    BOOL ShowWindow(int command);
    BOOL IsWindowVisible() const { return m_visible; }
    BOOL EnableWindow(BOOL enable = TRUE);
    BOOL IsWindowEnabled() const { return m_enabled; }
    void MoveWindow(int x, int y, int width, int height, BOOL repaint = TRUE);
    void MoveWindow(const RECT& rect, BOOL repaint = TRUE);
    void GetWindowRect(RECT* rect) const;
    void GetClientRect(RECT* rect) const;
    // From any thread; see ::InvalidateRect.
    void Invalidate(BOOL erase = TRUE);
    void InvalidateRect(const RECT* rect, BOOL erase = TRUE);
    void UpdateWindow();

    CWndHost* GetHost() const { return m_pHost; }
    // Attaches a host by hand (the factory does it in CreateEx); not owned.
    void SetHost(CWndHost* host) { m_pHost = host; }

protected:
    // Default handlers for the ON_WM_ entries of derived classes.
    int OnCreate(LPCREATESTRUCT cs);
    void OnDestroy();
    void OnClose();
    void OnTimer(UINT_PTR id);

    static const CMsgMap* GetThisMessageMap();
    const CMsgMap* GetMessageMap() const override;

private:
    friend BOOL(::DestroyWindow)(HWND);
    friend BOOL(::InvalidateRect)(HWND, const RECT*, BOOL);
    BOOL CreateHandle(CREATESTRUCT& cs, bool withHost);
    void ForgetHandle();

    CWndHost* m_pHost = nullptr;
    DWORD m_style = 0;
    DWORD m_exStyle = 0;
    bool m_visible = false;
    bool m_enabled = true;
    RECT m_rect;  // window rectangle in the parent's client coordinates
};
