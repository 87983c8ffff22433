/*
 * Opens a colour popup with the application's own grid and stores the choice in the button. A
 * click arrives through OnChildNotify and leads to OpenPopup, which fills the popup from the
 * button's fields, finds the owner window and alignment, and runs the popup until it closes.
 * PopupOwner decides who hears about colour changes; when that is the button itself, WindowProc
 * passes the messages on to the parent.
 */
#include "ui/controls/CExtCustomColorButton.h"

#include "platform/kit/CExtControlBar.h"

#include <algorithm>

IMPLEMENT_DYNCREATE(CExtCustomColorButton, CButton)

void CExtCustomColorButton::SetColorGrid(int rows, int columns, const COLORREF* colors)
{
    m_rows = rows;
    m_columns = columns;
    m_colors.clear();
    // The array must hold rows x columns values, so 5 rows of 8 need 40. With a size below 1 or a
    // null array the copy stays empty, and OpenPopup then passes null colours.
    if (rows >= 1 && columns >= 1 && colors)
        m_colors.assign(colors, colors + std::size_t(rows) * std::size_t(columns));
}

int CExtCustomColorButton::GetColorGrid(COLORREF* out, int n) const
{
    if (!out || n <= 0)
        return 0;
    const int count = std::min(n, int(m_colors.size()));
    std::copy_n(m_colors.begin(), count, out);
    return count;
}

CWnd* CExtCustomColorButton::PopupOwner(CExtControlBar** bar)
{
    *bar = nullptr;
    CWnd* owner = GetParent();
    // Climbs through nested control bars, so bar ends up as the outermost one reached and owner as
    // the first window above them.
    while (owner && dynamic_cast<CExtControlBar*>(owner)) {
        *bar = static_cast<CExtControlBar*>(owner);
        // A floating bar ends the climb early: its docking frame becomes the owner instead of the
        // window that holds the floating bar.
        if ((*bar)->IsFloating() && (*bar)->GetDockingFrame())
            return (*bar)->GetDockingFrame();
        owner = owner->GetParent();
    }
    if (*bar == nullptr)
        return this;
    return owner ? owner : this;
}

namespace {

// Where the popup opens for the dock bar holding the button's bar.
UINT AlignmentOf(UINT dockBar)
{
    switch (dockBar) {
    case AFX_IDW_DOCKBAR_LEFT: return 1;
    case AFX_IDW_DOCKBAR_RIGHT: return 3;
    case AFX_IDW_DOCKBAR_BOTTOM: return 6;
    case AFX_IDW_DOCKBAR_TOP:
    case AFX_IDW_DOCKBAR_FLOAT: return 4;
    default: return 0;
    }
}

} // namespace

bool CExtCustomColorButton::OpenPopup(bool selectAny)
{
    CExtPopupColorMenuWnd2 popup;
    popup.SetColors(m_rows, m_columns, m_colors.empty() ? nullptr : m_colors.data());
    popup.m_clrInitial = m_clrSelected;
    popup.m_clrDefault = m_clrDefault;
    popup.m_lParamCookie = m_lParamCookie;
    popup.m_pClrResult = &m_clrSelected;
    popup.m_bEnableBtnColorCustom = m_customColor;
    popup.m_bEnableBtnColorDefault = m_bEnableBtnColorDefault;
    CExtControlBar* bar = nullptr;
    CWnd* owner = PopupOwner(&bar);
    UINT flags = m_menuFlags;
    // The low four bits of the menu flags are replaced, not merged: 0x13 on a bar docked left
    // becomes 0x11. Off a bar they stay as set.
    if (bar)
        flags = (flags & ~0xFu) | AlignmentOf(bar->GetDockBarId());
    flags |= 0x20;
    if (selectAny)
        flags |= 0x40;
    // Stored before the popup opens, so the flags can already be read while it is running.
    m_lastTrackFlags = flags;
    owner->SetFocus();
    RECT rect;
    GetWindowRect(&rect);
    const POINT centre{(rect.left + rect.right) / 2, (rect.top + rect.bottom) / 2};
    // The qualified name calls the base class version directly, without virtual dispatch. The
    // popup writes through m_pClrResult into m_clrSelected.
    const bool chosen = popup.CExtPopupColorMenuWnd::TrackColorPickerMenu(owner->m_hWnd, centre, flags, &rect) != FALSE;
    // The button's window may have been destroyed while the popup was open, so it is repainted
    // only if it still exists.
    if (chosen && m_hWnd)
        Invalidate();
    return chosen;
}

BOOL CExtCustomColorButton::OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result)
{
    if (message == WM_COMMAND && HIWORD(wParam) == BN_CLICKED) {
        OpenPopup();
        if (result)
            *result = 0;
        return TRUE;
    }
    return CExtColorButton::OnChildNotify(message, wParam, lParam, result);
}

LRESULT CExtCustomColorButton::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    // These arrive here when PopupOwner returned the button, that is, when it doesn't sit on a
    // control bar.
    if (message == CExtPopupColorMenuWnd::g_nMsgNotifyCustColor() ||
        message == CExtPopupColorMenuWnd::g_nMsgNotifyColorChanged() ||
        message == CExtPopupColorMenuWnd::g_nMsgNotifyColorChangedFinally()) {
        if (CWnd* parent = GetParent())
            parent->SendMessage(message, wParam, lParam);
        return 0;
    }
    return CExtColorButton::WindowProc(message, wParam, lParam);
}
