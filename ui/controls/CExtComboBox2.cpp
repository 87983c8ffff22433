/*
 * Lets a tool bar combo box appear in popup menus, and copies menu check marks to the kit's popup.
 * When the put-to-popup message arrives, the list is added as a submenu whose commands come back
 * to the combo; OnCommand turns such a command into a selection and tells the owner as if the user
 * had picked from the list. Key presses are reported on their own path, ahead of normal handling.
 * SetCreateParams has to run before CreateOnBar, which uses the stored values.
 */
#include "ui/controls/CExtComboBox2.h"

#include "platform/kit/CExtToolControlBar.h"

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
    // The key may be aimed at the combo or at a child such as its edit field, so both are
    // accepted. The message isn't consumed: after the target has been told, the base class still
    // handles the key.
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
        // Command 1027 selects index 3. CB_SETCURSEL doesn't send CBN_SELCHANGE by itself, so it
        // is sent by hand below; an index outside the list gives CB_ERR and no notification.
        if (SendMessage(CB_SETCURSEL, WPARAM(id - kFirstItemCommand)) != CB_ERR) {
            if (CWnd* target = NotifyTarget())
                target->SendMessage(WM_COMMAND, MAKEWPARAM(WORD(GetDlgCtrlID()), CBN_SELCHANGE),
                                    reinterpret_cast<LPARAM>(m_hWnd));
        }
        return TRUE;
    }
    return CExtComboBox::OnCommand(wParam, lParam);
}

BOOL CExtComboBox2::OnCmdMsg(UINT id, int code, void* extra, void* handlerInfo)
{
    // Without this answer MFC would disable the items, as they have no command handler. A non-null
    // handlerInfo is a search for a handler, not an update, and goes to the base class.
    if (id >= kFirstItemCommand && code == CN_UPDATE_COMMAND_UI && extra && !handlerInfo) {
        static_cast<CCmdUI*>(extra)->Enable(TRUE);
        return TRUE;
    }
    return CExtComboBox::OnCmdMsg(id, code, extra, handlerInfo);
}

void CExtComboBox2::PutToPopupMenu(CExtPopupMenuWnd* popup)
{
    if (!popup)
        return;
    // With no selection this is -1, which matches no index, so no item gets a check.
    const int selected = GetCurSel();
    CExtPopupMenuWnd* list = popup->ItemInsertSubmenu(m_caption);
    const int count = GetCount();
    for (int i = 0; i < count; ++i) {
        CString text;
        GetLBText(i, text);
        // Items are appended in list order to the new submenu, so position i there is also the
        // list index used by the next two calls.
        list->ItemInsert(kFirstItemCommand + UINT(i), -1, text);
        list->ItemSetCheck(i, i == selected);
        list->ItemSetTarget(i, m_hWnd);
    }
}

LRESULT CExtComboBox2::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == CExtToolControlBar::g_nMsgPutToPopupMenu()) {
        PutToPopupMenu(reinterpret_cast<CExtPopupMenuWnd*>(wParam));
        return 1;
    }
    return CExtComboBox::WindowProc(message, wParam, lParam);
}

BOOL CExtPopupMenuWnd2::UpdateFromMenu(HWND receiver, CMenu* menu)
{
    if (!CExtPopupMenuWnd::UpdateFromMenu(receiver, menu))
        return FALSE;
    ApplyChecks(*this, *menu);
    return TRUE;
}

void CExtPopupMenuWnd2::ApplyChecks(CExtPopupMenuWnd& popup, CMenu& menu)
{
    // The kit items follow the menu's items position by position.
    for (int i = 0; i < popup.ItemGetCount() && i < menu.GetMenuItemCount(); ++i) {
        if (CExtPopupMenuWnd* sub = popup.ItemGetSubmenu(i)) {
            if (CMenu* nested = menu.GetSubMenu(i))
                ApplyChecks(*sub, *nested);
            // An item that opens a submenu gets no check of its own; only the items inside are
            // visited.
            continue;
        }
        const UINT state = menu.GetMenuState(UINT(i), MF_BYPOSITION);
        // GetMenuState answers -1 when there is no such item; its bits would otherwise read as
        // checked.
        if (state != UINT(-1))
            popup.ItemSetCheck(i, (state & MF_CHECKED) != 0);
    }
}
