/*
 * Keeps a hidden combo box as the item store and mirrors it in a popup menu that hangs on a
 * button. AddString and ResetContent change the store and then call Rebuild, which makes the menu
 * anew from it. A menu command travels back through OnItemCommand, which turns the id into an
 * index, selects it and then tells the owner. Caption overrides sit apart in a map keyed by index
 * and affect the button's caption, not the menu's texts.
 */
#include "ui/controls/CCtrlComboBtn.h"

#include "core/text/CResString.h"
#include "platform/lang/CLangModule.h"
#include "platform/win/WinClass.h"
#include "platform/win/WinMsgMap.h"

namespace {
// The list's answer when it has no room for another string.
constexpr int CB_ERRSPACE = -2;
}  // namespace

BEGIN_MESSAGE_MAP(CCtrlComboBtn, CWnd)
ON_WM_CREATE()
ON_WM_SIZE()
ON_UPDATE_COMMAND_UI_RANGE(CCtrlComboBtn::ID_PLACEHOLDER, CCtrlComboBtn::ID_LAST, OnUpdateItemCommand)
ON_COMMAND_RANGE(CCtrlComboBtn::ID_PLACEHOLDER, CCtrlComboBtn::ID_LAST, OnItemCommand)
END_MESSAGE_MAP()

BOOL CCtrlComboBtn::Create(DWORD style, const RECT& rect, CWnd* parent, UINT id)
{
    return CreateEx(0, AfxRegisterWndClass(0), u"CCtrlComboBtn", style, rect, parent, id);
}

int CCtrlComboBtn::OnCreate(LPCREATESTRUCT cs)
{
    if (Default() == -1)
        return -1;
    (void)cs;
    // Both children start with no size; OnSize later stretches the button over the client area,
    // while the list stays without WS_VISIBLE.
    const RECT empty{0, 0, 0, 0};
    m_list.Create(WS_CHILD | CBS_DROPDOWNLIST | CBS_HASSTRINGS, empty, this, ID_LIST);
    m_button.Create(u"", WS_CHILD | WS_VISIBLE, empty, this, ID_BUTTON);
    // A plain push-button look: no focus frame over the caption.
    m_button.SetDrawFocusRect(FALSE);
    // Needs both children, so it comes last; with no items yet it installs the placeholder menu.
    Rebuild();
    return 0;
}

void CCtrlComboBtn::OnSize(UINT, int cx, int cy)
{
    // A size message can arrive while the button does not exist yet.
    if (m_button.m_hWnd)
        m_button.MoveWindow(0, 0, cx, cy, TRUE);
}

LRESULT CCtrlComboBtn::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    // The kit button tracks its menu with this control as the owner: the
    // items' states come from this control's update handlers.
    if (message == WM_INITMENUPOPUP) {
        // The default handling runs first, so the states set below are the ones that remain.
        const LRESULT result = CWnd::WindowProc(message, wParam, lParam);
        if (CMenu* popup = CMenu::FromHandle(reinterpret_cast<HMENU>(wParam))) {
            const int count = popup->GetMenuItemCount();
            for (int i = 0; i < count; ++i) {
                const UINT id = popup->GetMenuItemID(i);
                // Separators report id 0 and submenus -1; neither is a command to update.
                if (id == 0 || id == UINT(-1))
                    continue;
                CCmdUI state;
                state.m_nID = id;
                state.m_nIndex = UINT(i);
                state.m_nIndexMax = UINT(count);
                state.m_pMenu = popup;
                // This routes to OnUpdateItemCommand. FALSE keeps an item without a command
                // handler from being disabled.
                state.DoUpdate(this, FALSE);
            }
        }
        return result;
    }
    return CWnd::WindowProc(message, wParam, lParam);
}

void CCtrlComboBtn::SetText(LPCTSTR text)
{
    // A later Rebuild replaces this text if an item is selected.
    m_button.SetWindowText(text);
}

BOOL CCtrlComboBtn::EnableWindow(BOOL enable)
{
    // Disabling the parent blocks input but does not grey a child, so the button is disabled as
    // well.
    m_button.EnableWindow(enable);
    return CWnd::EnableWindow(enable);
}

int CCtrlComboBtn::AddString(LPCTSTR text)
{
    const int index = m_list.AddString(text);
    // Every successful add rebuilds the whole menu: adding three items to an empty list reads 1 +
    // 2 + 3 = 6 texts.
    if (index != CB_ERR && index != CB_ERRSPACE)
        Rebuild();
    return index;
}

void CCtrlComboBtn::ResetContent()
{
    m_list.ResetContent();
    // The button keeps its old caption here, because Rebuild writes one only for a selected item.
    Rebuild();
}

int CCtrlComboBtn::GetCount() const
{
    return m_list.GetCount();
}

int CCtrlComboBtn::GetCurSel() const
{
    return m_list.GetCurSel();
}

DWORD_PTR CCtrlComboBtn::GetItemData(int index) const
{
    return m_list.GetItemData(index);
}

int CCtrlComboBtn::SetItemData(int index, DWORD_PTR data)
{
    return m_list.SetItemData(index, data);
}

int CCtrlComboBtn::SetCurSel(int index)
{
    const int result = m_list.SetCurSel(index);
    // A combo box answers CB_ERR for -1 even though it clears the selection, so the index is
    // tested before the result. Another rejected index leaves the caption as it was.
    if (index == -1)
        m_button.SetWindowText(u"");
    else if (result != CB_ERR)
        m_button.SetWindowText(GetItemText(index));
    return result;
}

void CCtrlComboBtn::SetItemCaption(int index, LPCTSTR text)
{
    // Only stored: the button shows it at the next SetCurSel or Rebuild that displays this index.
    // The item need not exist yet.
    m_captions[index] = CString(text ? text : u"");
}

void CCtrlComboBtn::SetItemCaption(int index, UINT textId)
{
    m_captions[index] = CLangModule::Get().LoadString(textId);
}

CString CCtrlComboBtn::GetItemText(int index) const
{
    if (index < 0 || index >= GetCount())
        return CString();
    // An override that is an empty string still wins over the list text.
    if (auto found = m_captions.find(index); found != m_captions.end())
        return found->second;
    CString text;
    m_list.GetLBText(index, text);
    return text;
}

void CCtrlComboBtn::Rebuild()
{
    CMenu popup;
    popup.CreatePopupMenu();
    const int count = GetCount();
    int selected = -1;
    if (count <= 0) {
        popup.AppendMenu(MF_STRING, ID_PLACEHOLDER, CResString(TEXT_NO_ITEMS, RESSTR_PARENS));
    } else {
        selected = GetCurSel();
        for (int i = 0; i < count; ++i) {
            CString text;
            m_list.GetLBText(i, text);
            // Ids follow the position: index 2 becomes 8195, which OnItemCommand turns back into
            // 2.
            popup.AppendMenu(MF_STRING | (i == selected ? MF_CHECKED : MF_UNCHECKED), ID_FIRST_ITEM + UINT(i), text);
        }
    }
    // Destroying the old menu also frees the popup attached to it, and leaves the object free to
    // take a new handle.
    m_button.m_menu.DestroyMenu();
    m_button.m_menu.CreateMenu();
    // Detach hands the popup to the button's menu; otherwise the local object would destroy it on
    // return.
    m_button.m_menu.AppendMenu(MF_POPUP, reinterpret_cast<UINT_PTR>(popup.Detach()), u"");
    if (selected >= 0)
        m_button.SetWindowText(GetItemText(selected));
}

void CCtrlComboBtn::OnUpdateItemCommand(CCmdUI* cmdUI)
{
    cmdUI->Enable(cmdUI->m_nID != ID_PLACEHOLDER);
}

void CCtrlComboBtn::OnItemCommand(UINT id)
{
    // Both sides are made signed first, so the placeholder gives 8192 - 8193 = -1 and is turned
    // away below.
    const int index = int(id) - int(ID_FIRST_ITEM);
    if (index < 0 || index >= GetCount())
        return;
    if (SetCurSel(index) == -1)
        return;
    // Sent after the selection is set, so the owner can read GetCurSel and GetItemData while
    // handling it.
    if (CWnd* target = GetOwner(); target && target->m_hWnd)
        target->SendMessage(WM_COMMAND, MAKEWPARAM(WORD(GetDlgCtrlID()), CBN_SELENDOK),
                            reinterpret_cast<LPARAM>(m_hWnd));
}
