#include "ui/controls/CExtCustomColorButton.h"

#include "platform/kit/CExtControlBar.h"

#include <algorithm>

IMPLEMENT_DYNCREATE(CExtCustomColorButton, CButton)

void CExtCustomColorButton::SetColorGrid(int rows, int columns, const COLORREF* colors)
{
    m_rows = rows;
    m_columns = columns;
    m_colors.clear();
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

CWnd* CExtCustomColorButton::PopupOwner()
{
    CWnd* owner = GetParent();
    while (owner && dynamic_cast<CExtControlBar*>(owner))
        owner = owner->GetParent();
    return owner ? owner : this;
}

bool CExtCustomColorButton::OpenPopup()
{
    CExtPopupColorMenuWnd2 popup;
    popup.SetColors(m_rows, m_columns, m_colors.empty() ? nullptr : m_colors.data());
    popup.m_clrInitial = m_clrSelected;
    popup.m_clrDefault = m_clrDefault;
    popup.m_lParamCookie = m_lParamCookie;
    popup.m_pClrResult = &m_clrSelected;
    CWnd* owner = PopupOwner();
    owner->SetFocus();
    RECT rect;
    GetWindowRect(&rect);
    const POINT centre{(rect.left + rect.right) / 2, (rect.top + rect.bottom) / 2};
    const bool chosen = popup.TrackColorPickerMenu(owner->m_hWnd, centre) != FALSE;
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
    if (message == CExtPopupColorMenuWnd::g_nMsgNotifyCustColor()) {
        if (CWnd* parent = GetParent())
            parent->SendMessage(message, wParam, lParam);
        return 0;
    }
    return CExtColorButton::WindowProc(message, wParam, lParam);
}
