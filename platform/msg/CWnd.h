#pragma once
// CWnd: the window object of the message core.
//
// How later code uses it: every window of the program derives from CWnd and
// handles its messages through a message map (platform/msg/CCmdTarget.h).
// The job list and the progress dialog receive a background task's progress
// messages (CProgressTask::WM_TASK_PROGRESS to WM_TASK_END) through their
// maps; the main frame receives "CGlobal::WM_PROJECT_CHANGED"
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

#include <utility>

class CWnd;
class CFont;
class CDC;

// What BeginPaint answers: the context, whether the background still needs
// erasing, and the bounds of the update region in client coordinates.
struct PAINTSTRUCT {
    CDC* hdc = nullptr;
    int fErase = 0;
    RECT rcPaint;
};
using LPPAINTSTRUCT = PAINTSTRUCT*;

// The header of every WM_NOTIFY record.
struct NMHDR {
    HWND hwndFrom = nullptr;
    UINT_PTR idFrom = 0;
    UINT code = 0;
};
using LPNMHDR = NMHDR*;
// The notification codes the common controls share.
constexpr UINT NM_FIRST = 0;
constexpr UINT NM_CLICK = NM_FIRST - 2;
constexpr UINT NM_DBLCLK = NM_FIRST - 3;
constexpr UINT NM_RCLICK = NM_FIRST - 5;
constexpr UINT NM_CUSTOMDRAW = NM_FIRST - 12;

// Owner drawing: WM_DRAWITEM and WM_MEASUREITEM records.
constexpr UINT ODT_MENU = 1;
constexpr UINT ODT_LISTBOX = 2;
constexpr UINT ODT_COMBOBOX = 3;
constexpr UINT ODT_BUTTON = 4;
constexpr UINT ODA_DRAWENTIRE = 0x0001;
constexpr UINT ODA_SELECT = 0x0002;
constexpr UINT ODA_FOCUS = 0x0004;
constexpr UINT ODS_SELECTED = 0x0001;
constexpr UINT ODS_GRAYED = 0x0002;
constexpr UINT ODS_DISABLED = 0x0004;
constexpr UINT ODS_CHECKED = 0x0008;
constexpr UINT ODS_FOCUS = 0x0010;
struct DRAWITEMSTRUCT {
    UINT CtlType = 0;
    UINT CtlID = 0;
    UINT itemID = 0;
    UINT itemAction = 0;
    UINT itemState = 0;
    HWND hwndItem = nullptr;
    CDC* hDC = nullptr;
    RECT rcItem;
    DWORD_PTR itemData = 0;
};
using LPDRAWITEMSTRUCT = DRAWITEMSTRUCT*;
struct MEASUREITEMSTRUCT {
    UINT CtlType = 0;
    UINT CtlID = 0;
    UINT itemID = 0;
    UINT itemWidth = 0;
    UINT itemHeight = 0;
    DWORD_PTR itemData = 0;
};
using LPMEASUREITEMSTRUCT = MEASUREITEMSTRUCT*;

// The kinds of context a window hands out.
enum class WndDcKind { Paint, Client, Window };

// RedrawWindow flags.
constexpr UINT RDW_INVALIDATE = 0x0001;
constexpr UINT RDW_INTERNALPAINT = 0x0002;
constexpr UINT RDW_ERASE = 0x0004;
constexpr UINT RDW_VALIDATE = 0x0008;
constexpr UINT RDW_NOINTERNALPAINT = 0x0010;
constexpr UINT RDW_NOERASE = 0x0020;
constexpr UINT RDW_NOCHILDREN = 0x0040;
constexpr UINT RDW_ALLCHILDREN = 0x0080;
constexpr UINT RDW_UPDATENOW = 0x0100;
constexpr UINT RDW_ERASENOW = 0x0200;
constexpr UINT RDW_FRAME = 0x0400;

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
    // The widget's own handling of a message the window procedure passed on
    // to the default procedure; false leaves it to the core's default.
    virtual bool DefaultProc(CWnd*, UINT, WPARAM, LPARAM, LRESULT*) { return false; }
    // Client point <-> screen point; false leaves it to the core, which adds
    // the window origins of the parent chain.
    virtual bool ClientToScreen(const CWnd*, POINT*) const { return false; }
    virtual void OnStyleChanged(CWnd*) {}
    // The window moved to another parent, or within its siblings' z-order.
    virtual void OnParentChanged(CWnd*) {}
    virtual void OnZOrderChanged(CWnd*) {}
    // Keyboard focus and mouse capture moved to (or away from) the window.
    virtual void OnFocus(CWnd*, bool) {}
    virtual void OnCapture(CWnd*, bool) {}
    virtual void OnScrollInfo(CWnd*, int /*bar*/, bool /*redraw*/) {}
    // Device contexts on the window's picture, owned by the host until
    // ReleaseDC. A paint context (with ps) covers the update region, sends
    // WM_ERASEBKGND when erasing is pending and validates the region.
    virtual CDC* GetDC(CWnd*, WndDcKind, PAINTSTRUCT* /*ps*/) { return nullptr; }
    virtual int ReleaseDC(CWnd*, CDC*) { return 0; }
    virtual void OnValidate(CWnd*, const RECT*) {}
    // False when nothing needs repainting; rect (client coordinates) may be null.
    virtual bool GetUpdateRect(const CWnd*, RECT*) const { return false; }
    virtual void OnScrollWindow(CWnd*, int /*dx*/, int /*dy*/, const RECT* /*scroll*/, const RECT* /*clip*/) {}
    virtual void OnEnableToolTips(CWnd*, bool) {}
};

using CWndHostFactory = CWndHost* (*)(CWnd* wnd, const CREATESTRUCT& cs);

// A window's own scroll bar (SB_HORZ, SB_VERT) or a scroll-bar control (SB_CTL).
struct SCROLLINFO {
    UINT cbSize = sizeof(SCROLLINFO);
    UINT fMask = 0;
    int nMin = 0;
    int nMax = 0;
    UINT nPage = 0;
    int nPos = 0;
    int nTrackPos = 0;
};
using LPSCROLLINFO = SCROLLINFO*;
constexpr UINT SIF_RANGE = 0x0001;
constexpr UINT SIF_PAGE = 0x0002;
constexpr UINT SIF_POS = 0x0004;
constexpr UINT SIF_DISABLENOSCROLL = 0x0008;
constexpr UINT SIF_TRACKPOS = 0x0010;
constexpr UINT SIF_ALL = SIF_RANGE | SIF_PAGE | SIF_POS | SIF_TRACKPOS;
constexpr int SB_HORZ = 0;
constexpr int SB_VERT = 1;
constexpr int SB_CTL = 2;
constexpr int SB_BOTH = 3;

// GetWindow relations; siblings are listed top of the z-order first.
constexpr UINT GW_HWNDFIRST = 0;
constexpr UINT GW_HWNDLAST = 1;
constexpr UINT GW_HWNDNEXT = 2;
constexpr UINT GW_HWNDPREV = 3;
constexpr UINT GW_OWNER = 4;
constexpr UINT GW_CHILD = 5;

// SetWindowPos.
constexpr UINT SWP_NOSIZE = 0x0001;
constexpr UINT SWP_NOMOVE = 0x0002;
constexpr UINT SWP_NOZORDER = 0x0004;
constexpr UINT SWP_NOREDRAW = 0x0008;
constexpr UINT SWP_NOACTIVATE = 0x0010;
constexpr UINT SWP_FRAMECHANGED = 0x0020;
constexpr UINT SWP_SHOWWINDOW = 0x0040;
constexpr UINT SWP_HIDEWINDOW = 0x0080;
inline HWND const HWND_TOP = nullptr;
inline HWND const HWND_BOTTOM = reinterpret_cast<HWND>(1);
inline HWND const HWND_TOPMOST = reinterpret_cast<HWND>(-1);
inline HWND const HWND_NOTOPMOST = reinterpret_cast<HWND>(-2);

constexpr int SW_HIDE = 0;
constexpr int SW_SHOWNORMAL = 1;
constexpr int SW_SHOWMAXIMIZED = 3;
constexpr int SW_SHOWNOACTIVATE = 4;
constexpr int SW_SHOW = 5;
constexpr int SW_MINIMIZE = 6;
constexpr int SW_SHOWNA = 8;
constexpr int SW_RESTORE = 9;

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

    // Subclassing: this object takes over the messages of an existing handle.
    // When another object owned the handle, that object's procedure becomes
    // this one's default procedure. FALSE when this object already has a
    // handle or hwnd is not a window.
    BOOL SubclassWindow(HWND hwnd);
    // Gives the handle back to its previous procedure; answers the handle.
    HWND UnsubclassWindow();
    BOOL Attach(HWND hwnd) { return SubclassWindow(hwnd); }
    HWND Detach() { return UnsubclassWindow(); }

    // The per-thread create hook: the next window created on this thread
    // (after its handle exists, before WM_NCCREATE) is subclassed into hook.
    // Null removes the hook; it is also removed once it has caught a window.
    static void HookWindowCreate(CWnd* hook);

    // Runs before an input message is dispatched: TRUE consumes it. The
    // windowing layer asks the target window, then each parent up to the
    // top-level window, and stops at the first that consumes.
    virtual BOOL PreTranslateMessage(MSG* msg);
    // Asks hwnd and its parents up to (not including) stop; TRUE when one consumed.
    static BOOL WalkPreTranslateTree(HWND stop, MSG* msg);

    // The message procedure.
    virtual LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam);
    virtual BOOL OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result);
    virtual BOOL OnCommand(WPARAM wParam, LPARAM lParam);
    // Reflection: a parent first offers WM_COMMAND, WM_NOTIFY, WM_CTLCOLOR*,
    // WM_DRAWITEM and WM_MEASUREITEM to the child they concern, whose map
    // sees them as WM_REFLECT_BASE + message. TRUE when the child took the
    // message (the parent's own entries then do not run).
    virtual BOOL OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result);
    // The child window a notification message concerns; null for none.
    CWnd* NotifyingChild(UINT message, WPARAM wParam, LPARAM lParam) const;
    virtual LRESULT DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam);
    // The default procedure for the message being handled now.
    LRESULT Default();

    LRESULT SendMessage(UINT message, WPARAM wParam = 0, LPARAM lParam = 0);
    BOOL PostMessage(UINT message, WPARAM wParam = 0, LPARAM lParam = 0);
    /// Sends the message to every child, grandchild and further, parents
    /// before their children; a window destroyed on the way is skipped.
    void SendMessageToDescendants(UINT message, WPARAM wParam = 0, LPARAM lParam = 0);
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
    BOOL ModifyStyleEx(DWORD remove, DWORD add, UINT flags = 0);
    // The class name given at creation ("Button", "Edit", ...); empty for none.
    int GetClassName(LPTSTR buffer, int maxCount) const;
    CString GetClassName() const { return m_className; }

    // Relations in the z-order (see GW_*); null when there is none.
    CWnd* GetWindow(UINT relation) const;
    CWnd* SetParent(CWnd* parent);
    // The parent chain's last window: this window when it has no parent.
    CWnd* GetTopLevelParent() const;
    BOOL IsChild(const CWnd* wnd) const;
    // Moves, sizes and reorders in one call (HWND_TOP, HWND_BOTTOM or a sibling
    // to go below).
    BOOL SetWindowPos(const CWnd* insertAfter, int x, int y, int cx, int cy, UINT flags);

    // Focus and capture, for the whole process (the user-interface thread).
    // SetFocus sends WM_KILLFOCUS to the old window and WM_SETFOCUS to the new
    // one, each naming the other in wParam; answers the old window.
    CWnd* SetFocus();
    static CWnd* GetFocus();
    // The old capture window gets WM_CAPTURECHANGED with the new one in lParam.
    CWnd* SetCapture();
    static CWnd* GetCapture();
    static BOOL ReleaseCapture();

    // Screen mapping. A top-level window's rectangle is in screen coordinates.
    void ClientToScreen(POINT* point) const;
    void ClientToScreen(RECT* rect) const;
    void ScreenToClient(POINT* point) const;
    void ScreenToClient(RECT* rect) const;
    void MapWindowPoints(const CWnd* to, POINT* points, int count) const;
    void MapWindowPoints(const CWnd* to, RECT* rect) const;

    // The window's own scroll bars (SB_HORZ, SB_VERT), kept here; the host
    // shows them. SIF_DISABLENOSCROLL keeps a bar that is not needed visible
    // but disabled instead of hiding it.
    BOOL SetScrollInfo(int bar, LPSCROLLINFO info, BOOL redraw = TRUE);
    BOOL GetScrollInfo(int bar, LPSCROLLINFO info, UINT mask = SIF_ALL) const;
    int SetScrollPos(int bar, int pos, BOOL redraw = TRUE);
    int GetScrollPos(int bar) const;
    void SetScrollRange(int bar, int minPos, int maxPos, BOOL redraw = TRUE);
    void GetScrollRange(int bar, int* minPos, int* maxPos) const;
    // The range and page the host shows, after SIF_DISABLENOSCROLL.
    const SCROLLINFO& ScrollBarInfo(int bar) const { return m_scroll[bar == SB_VERT ? 1 : 0]; }

    // Fonts travel as WM_SETFONT / WM_GETFONT with the font's handle; the
    // drawing layer's CFont supplies it (templates, so this core needs no
    // drawing layer).
    template <class Font>
    void SetFont(Font* font, BOOL redraw = TRUE)
    {
        SendMessage(0x0030 /* WM_SETFONT */, WPARAM(font ? font->m_hObject : nullptr), redraw);
    }
    template <class Font = CFont>
    Font* GetFont() const
    {
        using Handle = decltype(std::declval<Font&>().m_hObject);
        return Font::FromHandle(reinterpret_cast<Handle>(::SendMessage(m_hWnd, 0x0031 /* WM_GETFONT */)));
    }
    // Tool tips: the window is asked for each tip's text with WM_NOTIFY
    // TTN_NEEDTEXTW (the id is the handle of the child under the pointer).
    BOOL EnableToolTips(BOOL enable = TRUE)
    {
        if (m_pHost)
            m_pHost->OnEnableToolTips(this, enable != FALSE);
        return m_pHost != nullptr;
    }
    // WM_SETREDRAW: FALSE stops repainting until TRUE comes back.
    void SetRedraw(BOOL redraw = TRUE) { SendMessage(WM_SETREDRAW, WPARAM(redraw)); }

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
    void ValidateRect(const RECT* rect);
    BOOL GetUpdateRect(RECT* rect, BOOL erase = FALSE);
    // RDW_INVALIDATE / RDW_VALIDATE, RDW_ERASE, RDW_UPDATENOW over a
    // rectangle (null: the client area) of this window.
    BOOL RedrawWindow(const RECT* rect = nullptr, void* region = nullptr,
                      UINT flags = RDW_INVALIDATE | RDW_UPDATENOW | RDW_ERASE);
    // Moves the picture and the child windows by (dx, dy) and invalidates
    // what was uncovered.
    void ScrollWindow(int dx, int dy, const RECT* scroll = nullptr, const RECT* clip = nullptr);

    // Contexts on the window (null without a host); give each back with ReleaseDC.
    CDC* GetDC();
    CDC* GetWindowDC();
    int ReleaseDC(CDC* dc);
    CDC* BeginPaint(PAINTSTRUCT* ps);
    void EndPaint(PAINTSTRUCT* ps);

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
    // The procedure this object's default procedure calls, when it
    // subclassed a handle that already had one.
    WNDPROC m_pfnSuper = nullptr;
    CString m_className;
    SCROLLINFO m_scroll[2];  // SB_HORZ, SB_VERT
    DWORD m_style = 0;
    DWORD m_exStyle = 0;
    bool m_visible = false;
    bool m_enabled = true;
    RECT m_rect;  // window rectangle in the parent's client coordinates
};
