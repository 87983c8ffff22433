/*
 * Implements window objects over a table of window records. A record holds the text, parent,
 * children, owner, procedure and object of a handle; style, rectangle, visibility and scroll data
 * live in the object. A message enters through CWndProcThunk, which finds the object and calls
 * WindowProc; child reflection, commands and the message map get their turn, and what is left goes
 * to the subclassed procedure or the global default. An optional host, made by the registered
 * factory, hears of changes and supplies device contexts. Subclassing puts a second object in
 * front of the first, which stays reachable through a side map.
 */
#include "platform/msg/CWnd.h"

#include "platform/msg/MsgPrivate.h"

#include <algorithm>
#include <atomic>
#include <map>
#include <mutex>

using namespace msgcore;

namespace {

// Being a function-local static, the factory exists on first use, even during the static
// initialisation of another source file. It is atomic so that setting it and creating windows may
// happen on different threads.
std::atomic<CWndHostFactory>& HostFactory()
{
    static std::atomic<CWndHostFactory> factory{nullptr};
    return factory;
}

// The message being handled on this thread, for CWnd::Default.
thread_local const MSG* t_current = nullptr;

// Runs an object's procedure with the message recorded for CWnd::Default.
LRESULT CallObjectProc(CWnd* wnd, HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    // A handle without an object, such as one released by ForgetHandle, gets default processing.
    if (!wnd)
        return ::DefWindowProc(hwnd, message, wParam, lParam);
    MSG current;
    current.hwnd = hwnd;
    current.message = message;
    current.wParam = wParam;
    current.lParam = lParam;
    // Handlers can send further messages, so the outer one is put back afterwards. If a WM_TIMER
    // handler sets a window's text, t_current names WM_SETTEXT during the inner call and WM_TIMER
    // again when the outer handler goes on to call Default.
    const MSG* outer = t_current;
    t_current = &current;
    const LRESULT result = wnd->WindowProc(message, wParam, lParam);
    t_current = outer;
    return result;
}

// The procedure every CWnd handle starts with.
LRESULT CWndProcThunk(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    // The object is looked up anew for each message, so changing the record's object in
    // SubclassWindow redirects the handle while the procedure stays the same.
    return CallObjectProc(WindowObject(hwnd), hwnd, message, wParam, lParam);
}

bool OnOwnThread(const WindowRecord& record)
{
    return record.queue->owner == std::this_thread::get_id();
}

// Objects whose handle another object subclassed: their procedure is the
// subclassing object's default procedure. Guards the map only.
std::mutex& DisplacedLock()
{
    static std::mutex lock;
    return lock;
}
std::map<HWND, CWnd*>& Displaced()
{
    static std::map<HWND, CWnd*> displaced;
    return displaced;
}
// The pointer is copied out and the lock released before the caller runs the object's procedure,
// which may subclass or destroy windows and so need this lock again.
CWnd* DisplacedObject(HWND hwnd)
{
    std::lock_guard guard(DisplacedLock());
    const auto it = Displaced().find(hwnd);
    return it == Displaced().end() ? nullptr : it->second;
}

// The procedure of an object displaced by SubclassWindow.
LRESULT DisplacedProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    return CallObjectProc(DisplacedObject(hwnd), hwnd, message, wParam, lParam);
}

// A one-shot hook for the calling thread: the next window that CreateHandle makes for another
// object clears it and is subclassed by it.
thread_local CWnd* t_createHook = nullptr;

// Focus and capture belong to the user-interface thread.
std::atomic<HWND> g_focus{nullptr};
std::atomic<HWND> g_capture{nullptr};

}  // namespace

// The host is asked first, and when its DefaultProc returns true its result is final. Otherwise
// the switch below works on the window record, which is how windows without a host still keep a
// text and close.
LRESULT DefWindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (CWnd* wnd = WindowObject(hwnd); wnd && wnd->GetHost()) {
        LRESULT result = 0;
        if (wnd->GetHost()->DefaultProc(wnd, message, wParam, lParam, &result))
            return result;
    }
    switch (message) {
    case WM_NCCREATE:
        // CreateHandle takes zero for a refusal and would destroy the new window.
        return TRUE;
    case WM_SETTEXT: {
        const LPCTSTR text = reinterpret_cast<LPCTSTR>(lParam);
        if (!EditWindow(hwnd, [&](WindowRecord& r) { r.text = text ? text : u""; }))
            return FALSE;
        // The host is told after the record has changed, so it finds the new text there, and
        // outside the edit callback.
        if (CWnd* wnd = WindowObject(hwnd); wnd && wnd->GetHost())
            wnd->GetHost()->OnTextChanged(wnd);
        return TRUE;
    }
    case WM_GETTEXT: {
        LPTSTR buffer = reinterpret_cast<LPTSTR>(lParam);
        if (!buffer || wParam == 0)
            return 0;
        WindowRecord record;
        if (!LookupWindow(hwnd, &record)) {
            buffer[0] = 0;
            return 0;
        }
        // The size in wParam includes the terminator. For a text of 10 characters and wParam 4, 3
        // characters are copied, buffer[3] becomes 0 and 3 is returned. The check for zero above
        // keeps wParam - 1 from wrapping round.
        const std::size_t count = std::min<std::size_t>(record.text.size(), wParam - 1);
        std::copy_n(record.text.begin(), count, buffer);
        buffer[count] = 0;
        return LRESULT(count);
    }
    case WM_GETTEXTLENGTH: {
        WindowRecord record;
        return LookupWindow(hwnd, &record) ? LRESULT(record.text.size()) : 0;
    }
    case WM_CLOSE:
        ::DestroyWindow(hwnd);
        return 0;
    default:
        return 0;
    }
}

// Sends WM_DESTROY, destroys the children, sends WM_NCDESTROY, removes the record and then
// detaches the objects. It works only on the thread that owns the window, and returns FALSE for an
// unknown handle or one whose destruction is already under way.
BOOL DestroyWindow(HWND hwnd)
{
    WindowRecord record;
    if (!LookupWindow(hwnd, &record) || !OnOwnThread(record) || record.destroying)
        return FALSE;
    // Marked before the first message goes out, so a WM_DESTROY handler that calls DestroyWindow
    // again gets FALSE instead of starting a second round.
    EditWindow(hwnd, [](WindowRecord& r) { r.destroying = true; });
    ::SendMessage(hwnd, WM_DESTROY, 0, 0);
    // Read again because the WM_DESTROY handler may have made or destroyed children. The loop
    // walks this copy, so changes to the table during a child's destruction don't disturb it.
    WindowRecord now;
    if (LookupWindow(hwnd, &now)) {
        for (HWND child : now.children)
            ::DestroyWindow(child);
    }
    ::SendMessage(hwnd, WM_NCDESTROY, 0, 0);
    // Focus and capture are dropped silently, without WM_KILLFOCUS or WM_CAPTURECHANGED, so that a
    // later SetFocus doesn't address a window that is gone.
    if (g_focus == hwnd)
        g_focus = nullptr;
    if (g_capture == hwnd)
        g_capture = nullptr;
    // The record may name a subclassing object by now.
    WindowRecord last;
    if (LookupWindow(hwnd, &last))
        record.wnd = last.wnd;
    RemoveWindow(hwnd);
    CWnd* displaced = nullptr;
    {
        std::lock_guard guard(DisplacedLock());
        if (const auto it = Displaced().find(hwnd); it != Displaced().end()) {
            displaced = it->second;
            Displaced().erase(it);
        }
    }
    // A displaced object still holds the handle and a copy of the host pointer. Both are cleared
    // here without a call to OnHandleDestroyed, which is made through the object the record names.
    if (displaced && displaced != record.wnd && displaced->m_hWnd == hwnd) {
        displaced->m_hWnd = nullptr;
        displaced->m_pHost = nullptr;
    }
    if (CWnd* wnd = record.wnd; wnd && wnd->m_hWnd == hwnd) {
        // The host is kept in a local so the object is already detached when OnHandleDestroyed and
        // PostNcDestroy run. PostNcDestroy comes last because an override may delete the object;
        // nothing is read through wnd after it.
        CWndHost* host = wnd->m_pHost;
        wnd->m_pHost = nullptr;
        wnd->m_hWnd = nullptr;
        wnd->m_pfnSuper = nullptr;
        if (host)
            host->OnHandleDestroyed(wnd);
        wnd->PostNcDestroy();
    }
    if (displaced && displaced != record.wnd)
        displaced->PostNcDestroy();
    return TRUE;
}

IMPLEMENT_DYNAMIC(CWnd, CCmdTarget)

const CMsgMap* CWnd::GetThisMessageMap()
{
    static const CMsgMapEntry entries[] = {{0, nullptr, nullptr}};
    static const CMsgMap map = {&CCmdTarget::GetThisMessageMap, entries};
    return &map;
}

const CMsgMap* CWnd::GetMessageMap() const
{
    return GetThisMessageMap();
}

CWnd::CWnd() = default;

// By now the derived parts are gone and virtual calls reach CWnd's own versions. A derived class
// that wants its own WM_DESTROY handler or PostNcDestroy to run must destroy the window earlier.
CWnd::~CWnd()
{
    if (!m_hWnd)
        return;
    // Destruction fails on a foreign thread or when it is already in progress; the handle is then
    // cut loose so it doesn't keep pointing at this object.
    if (!::DestroyWindow(m_hWnd))
        ForgetHandle();
}

// Leaves the handle to the default procedure; used when the object goes away
// on a thread that cannot destroy its window.
void CWnd::ForgetHandle()
{
    EditWindow(m_hWnd, [this](WindowRecord& r) {
        if (r.wnd == this) {
            r.wnd = nullptr;
            r.proc = &::DefWindowProc;
        }
    });
    m_hWnd = nullptr;
}

CWnd* CWnd::FromHandle(HWND hwnd)
{
    return WindowObject(hwnd);
}

void CWnd::SetHostFactory(CWndHostFactory factory)
{
    HostFactory() = factory;
}

// An override may edit the structure, as CreateHandle reads style, class, place, parent and name
// from it afterwards. Returning FALSE stops the creation before a handle exists.
BOOL CWnd::PreCreateWindow(CREATESTRUCT&)
{
    return TRUE;
}

BOOL CWnd::CreateEx(DWORD exStyle, LPCTSTR className, LPCTSTR windowName, DWORD style, const RECT& rect,
                    CWnd* parent, UINT id, LPVOID param)
{
    CREATESTRUCT cs;
    cs.lpCreateParams = param;
    cs.hwndParent = parent ? parent->m_hWnd : nullptr;
    // Corners become place and size: left 10 and right 110 give x 10 and cx 100. CreateHandle
    // turns them back into a rectangle once PreCreateWindow has had its chance to change them.
    cs.x = rect.left;
    cs.y = rect.top;
    cs.cx = rect.right - rect.left;
    cs.cy = rect.bottom - rect.top;
    cs.style = LONG(style);
    cs.lpszName = windowName;
    cs.lpszClass = className;
    cs.dwExStyle = exStyle;
    // The control id travels in the menu field, and CreateHandle passes it on to the window table.
    cs.hMenu = reinterpret_cast<void*>(std::uintptr_t(id));
    return CreateHandle(cs, true);
}

// Makes a window that has a handle and receives messages but gets no host. Place, size and style
// stay at the defaults of CREATESTRUCT unless PreCreateWindow changes them.
BOOL CWnd::CreateMessageWindow(LPCTSTR windowName, CWnd* parent, UINT id)
{
    CREATESTRUCT cs;
    cs.hwndParent = parent ? parent->m_hWnd : nullptr;
    cs.lpszName = windowName;
    cs.hMenu = reinterpret_cast<void*>(std::uintptr_t(id));
    return CreateHandle(cs, false);
}

// Registers the handle, makes the host, lets a pending hook subclass the window and then sends the
// creation messages. That order lets the factory find the window in the table and the hook see
// WM_NCCREATE and WM_CREATE. An object that already has a window is refused before PreCreateWindow
// is called.
BOOL CWnd::CreateHandle(CREATESTRUCT& cs, bool withHost)
{
    if (m_hWnd || !PreCreateWindow(cs))
        return FALSE;
    m_style = DWORD(cs.style);
    m_exStyle = cs.dwExStyle;
    m_className = cs.lpszClass ? CString(cs.lpszClass) : CString();
    m_rect = RECT{cs.x, cs.y, cs.x + cs.cx, cs.y + cs.cy};
    m_hWnd = AddWindow(this, &CWndProcThunk, cs.hwndParent, nullptr,
                       UINT(reinterpret_cast<std::uintptr_t>(cs.hMenu)));
    EditWindow(m_hWnd, [&](WindowRecord& r) { r.text = cs.lpszName ? cs.lpszName : u""; });
    if (withHost) {
        if (CWndHostFactory factory = HostFactory())
            m_pHost = factory(this, cs);
    }
    // Kept in a local because m_hWnd is cleared if a handler destroys the window during creation.
    const HWND hwnd = m_hWnd;
    if (CWnd* hook = t_createHook; hook && hook != this) {
        // Cleared first, so that windows created while the hook takes over aren't hooked as well.
        t_createHook = nullptr;
        hook->SubclassWindow(hwnd);
    }
    // Zero from WM_NCCREATE or -1 from WM_CREATE refuses the window. The clean-up takes the normal
    // destroy path including PostNcDestroy, which may delete this object, so no member is touched
    // afterwards.
    if (!::SendMessage(hwnd, WM_NCCREATE, 0, reinterpret_cast<LPARAM>(&cs))
        || ::SendMessage(hwnd, WM_CREATE, 0, reinterpret_cast<LPARAM>(&cs)) == -1) {
        ::DestroyWindow(hwnd);
        return FALSE;
    }
    // The host hears of the created window's place: one made at its final
    // size lays itself out (WM_SIZE) before it first shows.
    if (m_pHost && ::IsWindow(hwnd))
        m_pHost->OnMove(this, m_rect);
    // WS_VISIBLE: the window shows once created.
    if (::IsWindow(hwnd) && (m_style & 0x10000000u))
        ShowWindow(SW_SHOWNA);
    // Asks the table instead of returning TRUE, since a handler may have destroyed the window in
    // the meantime.
    return ::IsWindow(hwnd);
}

BOOL CWnd::DestroyWindow()
{
    return m_hWnd ? ::DestroyWindow(m_hWnd) : FALSE;
}

void CWnd::PostNcDestroy()
{
}

LRESULT CWnd::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    LRESULT result = 0;
    if (!OnWndMsg(message, wParam, lParam, &result))
        result = DefWindowProc(message, wParam, lParam);
    return result;
}

BOOL CWnd::OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result)
{
    *result = 0;
    // The control that caused a notification may handle it before its parent does. If it declines,
    // the result is still 0, because OnChildNotify writes it only when a handler was found.
    if (CWnd* child = NotifyingChild(message, wParam, lParam); child && child != this) {
        if (child->OnChildNotify(message, wParam, lParam, result))
            return TRUE;
    }
    // Commands go through OnCommand and OnCmdMsg instead of the message map lookup below. An
    // unhandled one returns FALSE and so ends in DefWindowProc.
    if (message == WM_COMMAND)
        return OnCommand(wParam, lParam);
    return DispatchMapMessage(message, wParam, lParam, result) ? TRUE : FALSE;
}

// Finds the control a parent's message is about, or null when it isn't about one. For WM_NOTIFY,
// WM_DRAWITEM and WM_MEASUREITEM, lParam is read as a pointer and must point to the matching
// structure.
CWnd* CWnd::NotifyingChild(UINT message, WPARAM, LPARAM lParam) const
{
    if (!lParam)
        return nullptr;
    switch (message) {
    case WM_COMMAND:
        // Handles are looked up in the window table, so any value is safe here.
        return WindowObject(reinterpret_cast<HWND>(lParam));
    case WM_NOTIFY:
        return WindowObject(reinterpret_cast<const NMHDR*>(lParam)->hwndFrom);
    case WM_DRAWITEM: {
        const auto* item = reinterpret_cast<const DRAWITEMSTRUCT*>(lParam);
        // For a menu item hwndItem doesn't name a control window, so there is no child to ask.
        return item->CtlType == ODT_MENU ? nullptr : WindowObject(item->hwndItem);
    }
    case WM_MEASUREITEM: {
        const auto* item = reinterpret_cast<const MEASUREITEMSTRUCT*>(lParam);
        // This structure carries no window handle, so the control is found by its id among the
        // direct children.
        return item->CtlType == ODT_MENU ? nullptr : GetDlgItem(int(item->CtlID));
    }
    default:
        if (message >= WM_CTLCOLORMSGBOX && message <= WM_CTLCOLORSTATIC)
            return WindowObject(reinterpret_cast<HWND>(lParam));
        return nullptr;
    }
}

BOOL CWnd::OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result)
{
    LRESULT answer = 0;
    // Reflected messages are shifted by WM_REFLECT_BASE, so a control's map can tell a
    // notification about itself from the same message sent to it by its own children.
    if (!DispatchMapMessage(WM_REFLECT_BASE + message, wParam, lParam, &answer))
        return FALSE;
    if (result)
        *result = answer;
    return TRUE;
}

BOOL CWnd::OnCommand(WPARAM wParam, LPARAM lParam)
{
    // Menus and accelerators (no control window) are plain commands whatever
    // code they came with; controls keep their notification code.
    const int code = ::IsWindow(reinterpret_cast<HWND>(lParam)) ? HIWORD(wParam) : 0;
    // With wParam 0x01000064 the id is 100. The code is 256 if lParam is a live window and 0 if
    // the command came from a menu or accelerator.
    return OnCmdMsg(LOWORD(wParam), code, reinterpret_cast<void*>(lParam), nullptr);
}

LRESULT CWnd::DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    // Set by SubclassWindow when another procedure stood behind the handle; that one gets the
    // message before any global default applies.
    if (m_pfnSuper)
        return ::CallWindowProc(m_pfnSuper, m_hWnd, message, wParam, lParam);
    return ::DefWindowProc(m_hWnd, message, wParam, lParam);
}

// Passes on the message as it arrived, so a handler that changed its own arguments doesn't affect
// it. Outside a message, or when the current one belongs to another window, it does nothing and
// returns 0.
LRESULT CWnd::Default()
{
    if (!t_current || t_current->hwnd != m_hWnd)
        return 0;
    return DefWindowProc(t_current->message, t_current->wParam, t_current->lParam);
}

int CWnd::OnCreate(LPCREATESTRUCT)
{
    // The value counts: CreateHandle destroys the window if WM_CREATE yields -1.
    return int(Default());
}

void CWnd::OnDestroy()
{
    Default();
}

void CWnd::OnClose()
{
    Default();
}

void CWnd::OnTimer(UINT_PTR)
{
    Default();
}

LRESULT CWnd::SendMessage(UINT message, WPARAM wParam, LPARAM lParam)
{
    return ::SendMessage(m_hWnd, message, wParam, lParam);
}

BOOL CWnd::PostMessage(UINT message, WPARAM wParam, LPARAM lParam)
{
    return ::PostMessage(m_hWnd, message, wParam, lParam);
}

void CWnd::SendMessageToDescendants(UINT message, WPARAM wParam, LPARAM lParam)
{
    // The handles are taken first: a receiver may make or destroy windows.
    std::vector<HWND> windows;
    msgcore::WindowRecord record;
    if (!msgcore::LookupWindow(m_hWnd, &record))
        return;
    windows = record.children;
    // Collects the tree level by level: children A and B, where A has a child C, give A, B, C. The
    // list grows while it is walked, so it is indexed; an insertion could invalidate iterators.
    for (std::size_t i = 0; i < windows.size(); ++i)
        if (msgcore::LookupWindow(windows[i], &record))
            windows.insert(windows.end(), record.children.begin(), record.children.end());
    for (HWND hwnd : windows)
        if (::IsWindow(hwnd))
            ::SendMessage(hwnd, message, wParam, lParam);
}

UINT_PTR CWnd::SetTimer(UINT_PTR id, UINT elapse_ms, TIMERPROC proc)
{
    return ::SetTimer(m_hWnd, id, elapse_ms, proc);
}

BOOL CWnd::KillTimer(UINT_PTR id)
{
    return ::KillTimer(m_hWnd, id);
}

DWORD CWnd::GetWindowThreadId() const
{
    return ::GetWindowThreadProcessId(m_hWnd, nullptr);
}

CWnd* CWnd::GetParent() const
{
    return WindowObject(::GetParent(m_hWnd));
}

CWnd* CWnd::GetOwner() const
{
    WindowRecord record;
    if (!LookupWindow(m_hWnd, &record))
        return nullptr;
    // Without an explicit owner the parent takes that part, so SetOwner(nullptr) brings the parent
    // back.
    return WindowObject(record.owner ? record.owner : record.parent);
}

void CWnd::SetOwner(CWnd* owner)
{
    EditWindow(m_hWnd, [&](WindowRecord& r) { r.owner = owner ? owner->m_hWnd : nullptr; });
}

int CWnd::GetDlgCtrlID() const
{
    return int(::GetWindowLongPtr(m_hWnd, GWLP_ID));
}

int CWnd::SetDlgCtrlID(int id)
{
    return int(::SetWindowLongPtr(m_hWnd, GWLP_ID, id));
}

// Searches direct children only. With duplicate ids the first in the parent's child order is
// taken, and a match without an object gives null.
CWnd* CWnd::GetDlgItem(int id) const
{
    WindowRecord record;
    if (!LookupWindow(m_hWnd, &record))
        return nullptr;
    for (HWND child : record.children) {
        if (::GetWindowLongPtr(child, GWLP_ID) == id)
            return WindowObject(child);
    }
    return nullptr;
}

void CWnd::SetWindowText(LPCTSTR text)
{
    SendMessage(WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text ? text : u""));
}

int CWnd::GetWindowText(LPTSTR buffer, int maxCount) const
{
    if (!buffer || maxCount <= 0)
        return 0;
    return int(::SendMessage(m_hWnd, WM_GETTEXT, WPARAM(maxCount), reinterpret_cast<LPARAM>(buffer)));
}

void CWnd::GetWindowText(CString& text) const
{
    const int length = GetWindowTextLength();
    LPTSTR buffer = text.GetBufferSetLength(length);
    // One more than the length, as WM_GETTEXT counts the terminator in the size it is given.
    // ReleaseBuffer then takes the length from that terminator, which covers a text that became
    // shorter between the two calls.
    GetWindowText(buffer, length + 1);
    text.ReleaseBuffer();
}

int CWnd::GetWindowTextLength() const
{
    return int(::SendMessage(m_hWnd, WM_GETTEXTLENGTH, 0, 0));
}

BOOL CWnd::ModifyStyle(DWORD remove, DWORD add, UINT)
{
    // Removal comes first, so a bit named in both masks ends up set. Style 6 with remove 2 and add
    // 8 gives 12. An unchanged result returns FALSE and doesn't reach the host.
    const DWORD style = (m_style & ~remove) | add;
    if (style == m_style)
        return FALSE;
    m_style = style;
    if (m_pHost)
        m_pHost->OnStyleChanged(this);
    return TRUE;
}

BOOL CWnd::ModifyStyleEx(DWORD remove, DWORD add, UINT)
{
    const DWORD style = (m_exStyle & ~remove) | add;
    if (style == m_exStyle)
        return FALSE;
    m_exStyle = style;
    if (m_pHost)
        m_pHost->OnStyleChanged(this);
    return TRUE;
}

int CWnd::GetClassName(LPTSTR buffer, int maxCount) const
{
    if (!buffer || maxCount <= 0)
        return 0;
    const int count = std::min(m_className.GetLength(), maxCount - 1);
    std::copy_n(static_cast<LPCTSTR>(m_className), count, buffer);
    buffer[count] = 0;
    return count;
}

// Puts this object in front of an existing window. It fails if this object already has a handle,
// the handle is unknown, or the window is already its own.
BOOL CWnd::SubclassWindow(HWND hwnd)
{
    WindowRecord record;
    if (m_hWnd || !LookupWindow(hwnd, &record))
        return FALSE;
    CWnd* previous = record.wnd;
    if (previous == this)
        return FALSE;
    if (previous) {
        std::lock_guard guard(DisplacedLock());
        // The previous object keeps its handle and serves as default procedure through
        // DisplacedProc. Its state is copied below because styles, rectangle and flags live in the
        // object, not in the record.
        Displaced()[hwnd] = previous;
        m_pHost = previous->m_pHost;
        m_style = previous->m_style;
        m_exStyle = previous->m_exStyle;
        m_rect = previous->m_rect;
        m_visible = previous->m_visible;
        m_enabled = previous->m_enabled;
        m_className = previous->m_className;
    }
    EditWindow(hwnd, [this](WindowRecord& r) { r.wnd = this; });
    m_hWnd = hwnd;
    const auto old = reinterpret_cast<WNDPROC>(
        ::SetWindowLongPtr(hwnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&CWndProcThunk)));
    // If the old procedure was the common thunk, calling it again would find this object and
    // recurse without end. DisplacedProc goes straight to the previous object instead; with no
    // previous object, null selects the global default. A foreign procedure is chained as it is.
    m_pfnSuper = (old == &CWndProcThunk) ? (previous ? &DisplacedProc : nullptr) : old;
    return TRUE;
}

HWND CWnd::UnsubclassWindow()
{
    const HWND hwnd = m_hWnd;
    if (!hwnd)
        return nullptr;
    CWnd* previous = nullptr;
    {
        std::lock_guard guard(DisplacedLock());
        if (const auto it = Displaced().find(hwnd); it != Displaced().end()) {
            previous = it->second;
            Displaced().erase(it);
        }
    }
    // Reverses the choice made in SubclassWindow: null and DisplacedProc both stand for the common
    // thunk, and anything else is the procedure that was there before.
    const WNDPROC back = (!m_pfnSuper || m_pfnSuper == &DisplacedProc) ? &CWndProcThunk : m_pfnSuper;
    ::SetWindowLongPtr(hwnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(back));
    EditWindow(hwnd, [previous](WindowRecord& r) { r.wnd = previous; });
    if (previous) {
        // Changes made while the window was subclassed were stored in this object, so the previous
        // one gets them back before it takes over.
        previous->m_style = m_style;
        previous->m_exStyle = m_exStyle;
        previous->m_rect = m_rect;
        previous->m_visible = m_visible;
        previous->m_enabled = m_enabled;
    }
    m_pfnSuper = nullptr;
    m_pHost = nullptr;
    m_hWnd = nullptr;
    return hwnd;
}

// Affects windows created on the calling thread; null cancels a hook that hasn't been used yet.
void CWnd::HookWindowCreate(CWnd* hook)
{
    t_createHook = hook;
}

BOOL CWnd::PreTranslateMessage(MSG*)
{
    return FALSE;
}

BOOL CWnd::WalkPreTranslateTree(HWND stop, MSG* msg)
{
    // Climbs from the message's window through its parents and ends before stop, so stop itself
    // isn't asked. A null message gives FALSE.
    for (HWND hwnd = msg ? msg->hwnd : nullptr; hwnd && hwnd != stop; hwnd = ::GetParent(hwnd)) {
        CWnd* wnd = WindowObject(hwnd);
        // A disabled window (the owner of an open modal dialog) takes no
        // input: a key in a box must not press its owner dialog's buttons.
        if (wnd && !wnd->IsWindowEnabled())
            break;
        if (wnd && wnd->PreTranslateMessage(msg))
            return TRUE;
        // The object a hook displaced still filters its window's keys (a
        // dialog keeps Enter, Esc and Tab under a subclassing hook).
        if (CWnd* displaced = DisplacedObject(hwnd); displaced && displaced->PreTranslateMessage(msg))
            return TRUE;
    }
    return FALSE;
}

CWnd* CWnd::GetWindow(UINT relation) const
{
    WindowRecord record;
    if (!LookupWindow(m_hWnd, &record))
        return nullptr;
    if (relation == GW_CHILD)
        return record.children.empty() ? nullptr : WindowObject(record.children.front());
    if (relation == GW_OWNER)
        return WindowObject(record.owner);
    // Siblings are read from the parent's child list, whose front is the top of the z-order. In A,
    // B, C the next of B is C and its previous is A. A window without a parent record has no
    // siblings here and gets null.
    WindowRecord parent;
    if (!LookupWindow(record.parent, &parent))
        return nullptr;
    const auto& siblings = parent.children;
    const auto at = std::find(siblings.begin(), siblings.end(), m_hWnd);
    switch (relation) {
    case GW_HWNDFIRST:
        return WindowObject(siblings.front());
    case GW_HWNDLAST:
        return WindowObject(siblings.back());
    case GW_HWNDNEXT:
        return (at == siblings.end() || at + 1 == siblings.end()) ? nullptr : WindowObject(*(at + 1));
    case GW_HWNDPREV:
        return (at == siblings.end() || at == siblings.begin()) ? nullptr : WindowObject(*(at - 1));
    default:
        return nullptr;
    }
}

CWnd* CWnd::SetParent(CWnd* parent)
{
    WindowRecord record;
    if (!LookupWindow(m_hWnd, &record))
        return nullptr;
    const HWND newParent = parent ? parent->m_hWnd : nullptr;
    if (newParent == m_hWnd)
        return nullptr;
    // Looked up before the edits, so the former parent is returned whether or not anything
    // changes.
    CWnd* old = WindowObject(record.parent);
    if (record.parent == newParent)
        return old;
    EditWindow(record.parent, [this](WindowRecord& r) { std::erase(r.children, m_hWnd); });
    EditWindow(m_hWnd, [&](WindowRecord& r) { r.parent = newParent; });
    // Added at the end of the list, which is the bottom of the new siblings' z-order.
    EditWindow(newParent, [this](WindowRecord& r) { r.children.push_back(m_hWnd); });
    if (m_pHost)
        m_pHost->OnParentChanged(this);
    return old;
}

CWnd* CWnd::GetTopLevelParent() const
{
    HWND hwnd = m_hWnd;
    while (HWND parent = ::GetParent(hwnd))
        hwnd = parent;
    return WindowObject(hwnd);
}

BOOL CWnd::IsChild(const CWnd* wnd) const
{
    // Starts at the parent, so a window doesn't count as its own child, and climbs on, so
    // descendants at any depth do.
    for (HWND hwnd = wnd ? ::GetParent(wnd->m_hWnd) : nullptr; hwnd; hwnd = ::GetParent(hwnd)) {
        if (hwnd == m_hWnd)
            return TRUE;
    }
    return FALSE;
}

BOOL CWnd::SetWindowPos(const CWnd* insertAfter, int x, int y, int cx, int cy, UINT flags)
{
    if (!::IsWindow(m_hWnd))
        return FALSE;
    if (!(flags & SWP_NOZORDER)) {
        const HWND after = insertAfter ? insertAfter->m_hWnd : HWND_TOP;
        const HWND self = m_hWnd;
        EditWindow(::GetParent(m_hWnd), [&](WindowRecord& r) {
            auto& list = r.children;
            // A window that isn't a sibling can't serve as a reference, and the order then stays
            // as it was. The two topmost constants are treated like HWND_TOP: there is no separate
            // topmost layer in this list.
            if (after != HWND_TOP && after != HWND_BOTTOM && after != HWND_TOPMOST && after != HWND_NOTOPMOST
                && std::find(list.begin(), list.end(), after) == list.end())
                return;
            std::erase(list, self);
            if (after == HWND_TOP || after == HWND_TOPMOST || after == HWND_NOTOPMOST)
                list.insert(list.begin(), self);
            else if (after == HWND_BOTTOM)
                list.push_back(self);
            else
                list.insert(std::find(list.begin(), list.end(), after) + 1, self);
        });
        if (m_pHost)
            m_pHost->OnZOrderChanged(this);
    }
    if (!(flags & SWP_NOMOVE) || !(flags & SWP_NOSIZE)) {
        RECT rect = m_rect;
        if (!(flags & SWP_NOMOVE)) {
            // Right and bottom go first because they need the old left and top. Moving 10, 10, 60,
            // 40 to 100, 20 gives 100, 20, 150, 50, still 50 by 30; a new cx of 80 then sets right
            // to 180.
            rect.right += x - rect.left;
            rect.bottom += y - rect.top;
            rect.left = x;
            rect.top = y;
        }
        if (!(flags & SWP_NOSIZE)) {
            rect.right = rect.left + cx;
            rect.bottom = rect.top + cy;
        }
        MoveWindow(rect, !(flags & SWP_NOREDRAW));
    }
    if (flags & SWP_FRAMECHANGED && m_pHost)
        m_pHost->OnStyleChanged(this);
    if (flags & SWP_SHOWWINDOW)
        ShowWindow(SW_SHOWNA);
    if (flags & SWP_HIDEWINDOW)
        ShowWindow(SW_HIDE);
    return TRUE;
}

CWnd* CWnd::SetFocus()
{
    // Focus changes hands before any message is sent, so a WM_KILLFOCUS handler that asks GetFocus
    // already sees the new window. An object without a handle clears the focus.
    const HWND old = g_focus.exchange(m_hWnd);
    if (old == m_hWnd)
        return WindowObject(old);
    if (old) {
        if (CWnd* oldWnd = WindowObject(old); oldWnd && oldWnd->m_pHost)
            oldWnd->m_pHost->OnFocus(oldWnd, false);
        ::SendMessage(old, WM_KILLFOCUS, reinterpret_cast<WPARAM>(m_hWnd), 0);
    }
    // The handler of WM_KILLFOCUS may have moved the focus elsewhere or destroyed this window;
    // then no WM_SETFOCUS follows.
    if (m_hWnd && g_focus == m_hWnd) {
        if (m_pHost)
            m_pHost->OnFocus(this, true);
        ::SendMessage(m_hWnd, WM_SETFOCUS, reinterpret_cast<WPARAM>(old), 0);
    }
    return WindowObject(old);
}

CWnd* CWnd::GetFocus()
{
    return WindowObject(g_focus);
}

CWnd* CWnd::SetCapture()
{
    const HWND old = g_capture.exchange(m_hWnd);
    if (old != m_hWnd) {
        if (old)
            ::SendMessage(old, WM_CAPTURECHANGED, 0, reinterpret_cast<LPARAM>(m_hWnd));
        if (m_pHost)
            m_pHost->OnCapture(this, true);
    }
    return WindowObject(old);
}

CWnd* CWnd::GetCapture()
{
    return WindowObject(g_capture);
}

BOOL CWnd::ReleaseCapture()
{
    // Cleared before the notifications, so handlers find no capture and may take it anew.
    // Releasing when nothing is captured still returns TRUE.
    const HWND old = g_capture.exchange(nullptr);
    if (old) {
        if (CWnd* wnd = WindowObject(old); wnd && wnd->m_pHost)
            wnd->m_pHost->OnCapture(wnd, false);
        ::SendMessage(old, WM_CAPTURECHANGED, 0, 0);
    }
    return TRUE;
}

void CWnd::ClientToScreen(POINT* point) const
{
    if (!point)
        return;
    // A host that answers gives the final screen position. Without one the offsets add up along
    // the parents: point 1, 1 in a child at 10, 5 of a parent at 100, 50 becomes 11, 6 and then
    // 111, 56.
    if (m_pHost && m_pHost->ClientToScreen(this, point))
        return;
    point->x += m_rect.left;
    point->y += m_rect.top;
    if (CWnd* parent = GetParent())
        parent->ClientToScreen(point);
}

void CWnd::ClientToScreen(RECT* rect) const
{
    POINT origin;
    // One mapped origin shifts all four edges, which keeps the size; it assumes that client and
    // screen units have the same scale.
    ClientToScreen(&origin);
    rect->left += origin.x;
    rect->right += origin.x;
    rect->top += origin.y;
    rect->bottom += origin.y;
}

void CWnd::ScreenToClient(POINT* point) const
{
    POINT origin;
    ClientToScreen(&origin);
    point->x -= origin.x;
    point->y -= origin.y;
}

void CWnd::ScreenToClient(RECT* rect) const
{
    POINT origin;
    ClientToScreen(&origin);
    rect->left -= origin.x;
    rect->right -= origin.x;
    rect->top -= origin.y;
    rect->bottom -= origin.y;
}

void CWnd::MapWindowPoints(const CWnd* to, POINT* points, int count) const
{
    POINT from, dest;
    ClientToScreen(&from);
    if (to)
        to->ClientToScreen(&dest);
    for (int i = 0; i < count; ++i) {
        // Goes through screen coordinates: with origins at 100, 50 and 30, 20, point 5, 5 becomes
        // 75, 35. A null target stands for the screen itself.
        points[i].x += from.x - dest.x;
        points[i].y += from.y - dest.y;
    }
}

void CWnd::MapWindowPoints(const CWnd* to, RECT* rect) const
{
    // Treats the rectangle as its top-left and bottom-right points, so RECT must keep left, top,
    // right, bottom in that order with the same field type as POINT.
    MapWindowPoints(to, reinterpret_cast<POINT*>(rect), 2);
}

namespace {

// The highest position a bar can take: the range less one page.
int MaxScrollPos(const SCROLLINFO& info)
{
    // The last page fills the end of the range: 0 to 99 with page 10 gives 99 - 9 = 90, and page 0
    // gives 99. A page larger than the range gives nMin.
    const int page = info.nPage > 0 ? int(info.nPage) - 1 : 0;
    return std::max(info.nMin, info.nMax - page);
}

}  // namespace

BOOL CWnd::SetScrollInfo(int bar, LPSCROLLINFO info, BOOL redraw)
{
    if (!info)
        return FALSE;
    if (bar == SB_CTL)
        return BOOL(SendMessage(0x00E9 /* SBM_SETSCROLLINFO */, WPARAM(redraw), reinterpret_cast<LPARAM>(info)));
    SCROLLINFO& kept = m_scroll[bar == SB_VERT ? 1 : 0];
    // Range, page and position are applied in this order because each limits the next. A range of
    // 0 to 99 cuts a page of 500 to 100, which leaves 0 as the only position.
    if (info->fMask & SIF_RANGE) {
        kept.nMin = info->nMin;
        kept.nMax = std::max(info->nMin, info->nMax);
    }
    if (info->fMask & SIF_PAGE)
        kept.nPage = std::min<UINT>(info->nPage, UINT(kept.nMax - kept.nMin + 1));
    if (info->fMask & SIF_POS)
        kept.nPos = info->nPos;
    // Runs even if no position was passed, since a smaller range or larger page can push the old
    // position out of bounds.
    kept.nPos = std::clamp(kept.nPos, kept.nMin, MaxScrollPos(kept));
    kept.fMask = (kept.fMask & SIF_DISABLENOSCROLL) | (info->fMask & SIF_DISABLENOSCROLL);
    if (m_pHost)
        m_pHost->OnScrollInfo(this, bar, redraw != FALSE);
    return kept.nPos;
}

// Fills in just the fields named by mask and leaves the others as the caller had them. Except for
// SB_CTL, the structure's own fMask is neither read nor written.
BOOL CWnd::GetScrollInfo(int bar, LPSCROLLINFO info, UINT mask) const
{
    if (!info)
        return FALSE;
    if (bar == SB_CTL) {
        info->fMask = mask;
        return BOOL(::SendMessage(m_hWnd, 0x00EA /* SBM_GETSCROLLINFO */, 0, reinterpret_cast<LPARAM>(info)));
    }
    const SCROLLINFO& kept = m_scroll[bar == SB_VERT ? 1 : 0];
    if (mask & SIF_RANGE) {
        info->nMin = kept.nMin;
        info->nMax = kept.nMax;
    }
    if (mask & SIF_PAGE)
        info->nPage = kept.nPage;
    if (mask & SIF_POS)
        info->nPos = kept.nPos;
    if (mask & SIF_TRACKPOS)
        info->nTrackPos = kept.nTrackPos;
    return TRUE;
}

int CWnd::SetScrollPos(int bar, int pos, BOOL redraw)
{
    const int old = GetScrollPos(bar);
    SCROLLINFO info;
    info.fMask = SIF_POS;
    info.nPos = pos;
    // The position is clamped on the way: 200 in a range of 0 to 99 with page 10 is kept as 90.
    // The caller gets the previous position, not the new one.
    SetScrollInfo(bar, &info, redraw);
    return old;
}

int CWnd::GetScrollPos(int bar) const
{
    SCROLLINFO info;
    GetScrollInfo(bar, &info, SIF_POS);
    return info.nPos;
}

void CWnd::SetScrollRange(int bar, int minPos, int maxPos, BOOL redraw)
{
    SCROLLINFO info;
    info.fMask = SIF_RANGE;
    info.nMin = minPos;
    info.nMax = maxPos;
    SetScrollInfo(bar, &info, redraw);
}

void CWnd::GetScrollRange(int bar, int* minPos, int* maxPos) const
{
    SCROLLINFO info;
    GetScrollInfo(bar, &info, SIF_RANGE);
    if (minPos)
        *minPos = info.nMin;
    if (maxPos)
        *maxPos = info.nMax;
}

BOOL CWnd::ShowWindow(int command)
{
    const BOOL wasVisible = m_visible;
    // Minimising counts as hiding, and any other command shows the window. The host hears of it
    // only when the state changes.
    const bool visible = command != SW_HIDE && command != SW_MINIMIZE;
    if (visible != m_visible) {
        m_visible = visible;
        if (m_pHost)
            m_pHost->OnShow(this, visible);
    }
    return wasVisible;
}

BOOL CWnd::EnableWindow(BOOL enable)
{
    // The return value tells whether the window was disabled before the call, not whether the call
    // succeeded.
    const BOOL wasDisabled = !m_enabled;
    if ((enable != FALSE) != m_enabled) {
        m_enabled = enable != FALSE;
        if (m_pHost)
            m_pHost->OnEnable(this, m_enabled);
    }
    return wasDisabled;
}

void CWnd::MoveWindow(int x, int y, int width, int height, BOOL repaint)
{
    MoveWindow(RECT{x, y, x + width, y + height}, repaint);
}

void CWnd::MoveWindow(const RECT& rect, BOOL)
{
    m_rect = rect;
    if (m_pHost)
        m_pHost->OnMove(this, rect);
}

void CWnd::GetWindowRect(RECT* rect) const
{
    if (!rect)
        return;
    *rect = m_rect;
    // A child's place is in its parent's client area; a pop-up's, owned or
    // not, is on the screen already.
    if (CWnd* parent = GetParent(); parent && (m_style & 0x40000000u))  // WS_CHILD
        parent->ClientToScreen(rect);
}

void CWnd::GetClientRect(RECT* rect) const
{
    if (!rect)
        return;
    if (m_pHost && m_pHost->GetClientRect(this, rect))
        return;
    *rect = RECT{0, 0, m_rect.right - m_rect.left, m_rect.bottom - m_rect.top};
}

void CWnd::Invalidate(BOOL erase)
{
    InvalidateRect(nullptr, erase);
}

void CWnd::InvalidateRect(const RECT* rect, BOOL erase)
{
    ::InvalidateRect(m_hWnd, rect, erase);
}

BOOL InvalidateRect(HWND hwnd, const RECT* rect, BOOL erase)
{
    WindowRecord record;
    if (!LookupWindow(hwnd, &record))
        return FALSE;
    if (!OnOwnThread(record)) {
        // The host's widget may be touched only by its own thread; the request
        // travels there as a private message and covers the whole window.
        return ::PostMessage(hwnd, kInvalidateMessage, erase ? 1 : 0, 0);
    }
    // On the owning thread the request goes straight to the host; a window without one has nothing
    // to repaint, and the call still returns TRUE.
    if (record.wnd && record.wnd->m_pHost)
        record.wnd->m_pHost->OnInvalidate(record.wnd, rect, erase != FALSE);
    return TRUE;
}

void CWnd::UpdateWindow()
{
    if (m_pHost)
        m_pHost->OnUpdate(this);
}

void CWnd::ValidateRect(const RECT* rect)
{
    if (m_pHost)
        m_pHost->OnValidate(this, rect);
}

BOOL CWnd::GetUpdateRect(RECT* rect, BOOL)
{
    return m_pHost && m_pHost->GetUpdateRect(this, rect) ? TRUE : FALSE;
}

BOOL CWnd::RedrawWindow(const RECT* rect, void*, UINT flags)
{
    if (!::IsWindow(m_hWnd))
        return FALSE;
    // Invalidation and validation come before the update, so an immediate repaint covers the
    // region as these flags leave it.
    if (flags & RDW_INVALIDATE)
        InvalidateRect(rect, (flags & RDW_ERASE) ? TRUE : FALSE);
    if (flags & RDW_VALIDATE)
        ValidateRect(rect);
    if (flags & (RDW_UPDATENOW | RDW_ERASENOW))
        UpdateWindow();
    return TRUE;
}

void CWnd::ScrollWindow(int dx, int dy, const RECT* scroll, const RECT* clip)
{
    if (m_pHost)
        m_pHost->OnScrollWindow(this, dx, dy, scroll, clip);
}

// Null without a host, so callers must check. A context obtained here goes back through ReleaseDC,
// which returns 0 for a null one.
CDC* CWnd::GetDC()
{
    return m_pHost ? m_pHost->GetDC(this, WndDcKind::Client, nullptr) : nullptr;
}

CDC* CWnd::GetWindowDC()
{
    return m_pHost ? m_pHost->GetDC(this, WndDcKind::Window, nullptr) : nullptr;
}

int CWnd::ReleaseDC(CDC* dc)
{
    return m_pHost && dc ? m_pHost->ReleaseDC(this, dc) : 0;
}

CDC* CWnd::BeginPaint(PAINTSTRUCT* ps)
{
    if (!ps)
        return nullptr;
    *ps = PAINTSTRUCT{};
    // The host also gets the cleared structure, so it can fill in the paint details along with the
    // context.
    ps->hdc = m_pHost ? m_pHost->GetDC(this, WndDcKind::Paint, ps) : nullptr;
    return ps->hdc;
}

void CWnd::EndPaint(PAINTSTRUCT* ps)
{
    if (ps && ps->hdc && m_pHost)
        m_pHost->ReleaseDC(this, ps->hdc);
    // Cleared so that a second EndPaint on the same structure doesn't release the context twice.
    if (ps)
        ps->hdc = nullptr;
}
