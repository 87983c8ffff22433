#include "ui/controls/CExtComboBox2.h"

CExtComboBox2::CExtComboBox2(const CString& caption) : m_caption(caption) {}

void CExtComboBox2::SetCreateParams(int width, int dropHeight, UINT id, DWORD style)
{
    m_width = width;
    m_dropHeight = dropHeight;
    m_id = id;
    m_style = style;
}

BOOL CExtComboBox2::CreateOnBar(CWnd* parent)
{
    return Create(m_style | WS_CHILD | WS_VISIBLE, RECT{0, 0, m_width, m_dropHeight}, parent, m_id);
}

CWnd* CExtComboBox2::NotifyTarget() const
{
    CWnd* owner = GetOwner();
    return owner ? owner : GetParent();
}

BOOL CExtComboBox2::PreTranslateMessage(MSG* msg)
{
    if (m_keyMessage && msg && msg->message == WM_KEYDOWN
        && (msg->wParam == VK_RETURN || msg->wParam == VK_ESCAPE || msg->wParam == VK_UP || msg->wParam == VK_DOWN)
        && (msg->hwnd == m_hWnd || IsChild(CWnd::FromHandle(msg->hwnd)))) {
        if (CWnd* target = NotifyTarget())
            target->SendMessage(m_keyMessage, msg->wParam, LPARAM(GetDlgCtrlID()));
    }
    return CExtComboBox::PreTranslateMessage(msg);
}

BOOL CExtComboBox2::OnCommand(WPARAM wParam, LPARAM lParam)
{
    const UINT id = LOWORD(wParam);
    if (id >= kFirstItemCommand && HIWORD(wParam) == 0) {
        if (SendMessage(CB_SETCURSEL, WPARAM(id - kFirstItemCommand)) != CB_ERR) {
            if (CWnd* target = NotifyTarget())
                target->SendMessage(WM_COMMAND, MAKEWPARAM(WORD(GetDlgCtrlID()), CBN_SELCHANGE),
                                    reinterpret_cast<LPARAM>(m_hWnd));
        }
        return TRUE;
    }
    return CExtComboBox::OnCommand(wParam, lParam);
}

BOOL CExtPopupMenuWnd2::UpdateFromMenu(HWND receiver, CMenu* menu)
{
    if (!CExtPopupMenuWnd::UpdateFromMenu(receiver, menu))
        return FALSE;
    // Each kit item takes the check of the menu item with its command.
    for (int i = 0; i < ItemGetCount(); ++i) {
        const UINT state = menu->GetMenuState(ItemGetCmdID(i), MF_BYCOMMAND);
        if (state != UINT(-1))
            ItemSetCheck(i, (state & MF_CHECKED) != 0);
    }
    return TRUE;
}
