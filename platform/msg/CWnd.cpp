#include "platform/msg/CWnd.h"

#include "platform/msg/MsgPrivate.h"

#include <algorithm>
#include <atomic>

using namespace msgcore;

namespace {

std::atomic<CWndHostFactory>& HostFactory()
{
    static std::atomic<CWndHostFactory> factory{nullptr};
    return factory;
}

// The message being handled on this thread, for CWnd::Default.
thread_local const MSG* t_current = nullptr;

// The procedure every CWnd handle starts with.
LRESULT CWndProcThunk(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    CWnd* wnd = WindowObject(hwnd);
    if (!wnd)
        return ::DefWindowProc(hwnd, message, wParam, lParam);
    MSG current;
    current.hwnd = hwnd;
    current.message = message;
    current.wParam = wParam;
    current.lParam = lParam;
    const MSG* outer = t_current;
    t_current = &current;
    const LRESULT result = wnd->WindowProc(message, wParam, lParam);
    t_current = outer;
    return result;
}

bool OnOwnThread(const WindowRecord& record)
{
    return record.queue->owner == std::this_thread::get_id();
}

}  // namespace

LRESULT DefWindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_NCCREATE:
        return TRUE;
    case WM_SETTEXT: {
        const LPCTSTR text = reinterpret_cast<LPCTSTR>(lParam);
        if (!EditWindow(hwnd, [&](WindowRecord& r) { r.text = text ? text : u""; }))
            return FALSE;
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

BOOL DestroyWindow(HWND hwnd)
{
    WindowRecord record;
    if (!LookupWindow(hwnd, &record) || !OnOwnThread(record) || record.destroying)
        return FALSE;
    EditWindow(hwnd, [](WindowRecord& r) { r.destroying = true; });
    ::SendMessage(hwnd, WM_DESTROY, 0, 0);
    WindowRecord now;
    if (LookupWindow(hwnd, &now)) {
        for (HWND child : now.children)
            ::DestroyWindow(child);
    }
    ::SendMessage(hwnd, WM_NCDESTROY, 0, 0);
    RemoveWindow(hwnd);
    if (CWnd* wnd = record.wnd; wnd && wnd->m_hWnd == hwnd) {
        CWndHost* host = wnd->m_pHost;
        wnd->m_pHost = nullptr;
        wnd->m_hWnd = nullptr;
        if (host)
            host->OnHandleDestroyed(wnd);
        wnd->PostNcDestroy();
    }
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

CWnd::~CWnd()
{
    if (!m_hWnd)
        return;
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
    cs.x = rect.left;
    cs.y = rect.top;
    cs.cx = rect.right - rect.left;
    cs.cy = rect.bottom - rect.top;
    cs.style = LONG(style);
    cs.lpszName = windowName;
    cs.lpszClass = className;
    cs.dwExStyle = exStyle;
    cs.hMenu = reinterpret_cast<void*>(std::uintptr_t(id));
    return CreateHandle(cs, true);
}

BOOL CWnd::CreateMessageWindow(LPCTSTR windowName, CWnd* parent, UINT id)
{
    CREATESTRUCT cs;
    cs.hwndParent = parent ? parent->m_hWnd : nullptr;
    cs.lpszName = windowName;
    cs.hMenu = reinterpret_cast<void*>(std::uintptr_t(id));
    return CreateHandle(cs, false);
}

BOOL CWnd::CreateHandle(CREATESTRUCT& cs, bool withHost)
{
    if (m_hWnd || !PreCreateWindow(cs))
        return FALSE;
    m_style = DWORD(cs.style);
    m_exStyle = cs.dwExStyle;
    m_rect = RECT{cs.x, cs.y, cs.x + cs.cx, cs.y + cs.cy};
    m_hWnd = AddWindow(this, &CWndProcThunk, cs.hwndParent, nullptr,
                       UINT(reinterpret_cast<std::uintptr_t>(cs.hMenu)));
    EditWindow(m_hWnd, [&](WindowRecord& r) { r.text = cs.lpszName ? cs.lpszName : u""; });
    if (withHost) {
        if (CWndHostFactory factory = HostFactory())
            m_pHost = factory(this, cs);
    }
    const HWND hwnd = m_hWnd;
    if (!::SendMessage(hwnd, WM_NCCREATE, 0, reinterpret_cast<LPARAM>(&cs))
        || ::SendMessage(hwnd, WM_CREATE, 0, reinterpret_cast<LPARAM>(&cs)) == -1) {
        ::DestroyWindow(hwnd);
        return FALSE;
    }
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
    if (message == WM_COMMAND)
        return OnCommand(wParam, lParam);
    return DispatchMapMessage(message, wParam, lParam, result) ? TRUE : FALSE;
}

BOOL CWnd::OnCommand(WPARAM wParam, LPARAM lParam)
{
    return OnCmdMsg(LOWORD(wParam), HIWORD(wParam), reinterpret_cast<void*>(lParam), nullptr);
}

LRESULT CWnd::DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    return ::DefWindowProc(m_hWnd, message, wParam, lParam);
}

LRESULT CWnd::Default()
{
    if (!t_current || t_current->hwnd != m_hWnd)
        return 0;
    return DefWindowProc(t_current->message, t_current->wParam, t_current->lParam);
}

int CWnd::OnCreate(LPCREATESTRUCT)
{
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
    GetWindowText(buffer, length + 1);
    text.ReleaseBuffer();
}

int CWnd::GetWindowTextLength() const
{
    return int(::SendMessage(m_hWnd, WM_GETTEXTLENGTH, 0, 0));
}

BOOL CWnd::ModifyStyle(DWORD remove, DWORD add, UINT)
{
    const DWORD style = (m_style & ~remove) | add;
    if (style == m_style)
        return FALSE;
    m_style = style;
    return TRUE;
}

BOOL CWnd::ShowWindow(int command)
{
    const BOOL wasVisible = m_visible;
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
    if (rect)
        *rect = m_rect;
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
    if (record.wnd && record.wnd->m_pHost)
        record.wnd->m_pHost->OnInvalidate(record.wnd, rect, erase != FALSE);
    return TRUE;
}

void CWnd::UpdateWindow()
{
    if (m_pHost)
        m_pHost->OnUpdate(this);
}
