/*
 * Redirects a window's messages through a linked chain of hooks. The first Attach swaps the window
 * procedure for HookProc, which looks up the chain's head in the map and calls its WindowProc;
 * with hook A attached before B, a message goes to B, then A, then the saved procedure. When the
 * last hook detaches, that procedure is put back.
 */
#include "ui/controls/CExtSubclassWnd.h"

#include "platform/msg/MsgCore.h"

#include <map>

namespace {

// Window -> its first hook. The user-interface thread's only.
std::map<HWND, CExtSubclassWnd*>& Hooks()
{
    static std::map<HWND, CExtSubclassWnd*> hooks;
    return hooks;
}

}  // namespace

CExtSubclassWnd::~CExtSubclassWnd()
{
    Detach();
}

BOOL CExtSubclassWnd::Attach(CWnd* wnd)
{
    Detach();
    // Null counts as a successful detach and answers TRUE; a CWnd without a live window answers
    // FALSE, with the hook already out of its old chain.
    if (!wnd || !::IsWindow(wnd->m_hWnd))
        return wnd == nullptr;
    m_hWnd = wnd->m_hWnd;
    CExtSubclassWnd*& first = Hooks()[m_hWnd];
    if (!first) {
        m_pfnSuper = reinterpret_cast<WNDPROC>(
            ::SetWindowLongPtr(m_hWnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&CExtSubclassWnd::HookProc)));
        m_pNext = nullptr;
    } else {
        // Later hooks copy the saved procedure, since the window's current one is HookProc and
        // calling that would loop.
        m_pfnSuper = first->m_pfnSuper;
        m_pNext = first;
    }
    first = this;
    return TRUE;
}

void CExtSubclassWnd::Detach()
{
    if (!m_hWnd)
        return;
    auto it = Hooks().find(m_hWnd);
    if (it != Hooks().end()) {
        if (it->second == this) {
            it->second = m_pNext;
        } else {
            for (CExtSubclassWnd* hook = it->second; hook; hook = hook->m_pNext) {
                if (hook->m_pNext == this) {
                    hook->m_pNext = m_pNext;
                    break;
                }
            }
        }
        if (!it->second) {
            Hooks().erase(it);
            if (::IsWindow(m_hWnd))
                ::SetWindowLongPtr(m_hWnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(m_pfnSuper));
        }
    }
    m_hWnd = nullptr;
    m_pNext = nullptr;
}

LRESULT CExtSubclassWnd::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    if (m_pNext)
        return m_pNext->WindowProc(message, wParam, lParam);
    return ::CallWindowProc(m_pfnSuper, m_hWnd, message, wParam, lParam);
}

LRESULT CExtSubclassWnd::HookProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    auto it = Hooks().find(hwnd);
    if (it == Hooks().end() || !it->second)
        return ::DefWindowProc(hwnd, message, wParam, lParam);
    CExtSubclassWnd* first = it->second;
    if (message == WM_NCDESTROY) {
        const WNDPROC saved = first->m_pfnSuper;
        // Detach erases the map entry along with the last hook, so the entry is looked up afresh
        // each round instead of keeping an iterator.
        for (auto found = Hooks().find(hwnd); found != Hooks().end() && found->second; found = Hooks().find(hwnd))
            found->second->Detach();
        return ::CallWindowProc(saved, hwnd, message, wParam, lParam);
    }
    return first->WindowProc(message, wParam, lParam);
}
