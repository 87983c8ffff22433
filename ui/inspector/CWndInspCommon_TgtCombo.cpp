/*
 * Turns the jump targets of the project into a drop-down menu and reports the chosen one to the
 * owner. Rebuild replaces the menu and m_targets together, so an entry id minus ID_FIRST_ITEM is
 * an index into the vector. OnCmdMsg hands a pick to OnItemCommand, which maps the id back to a
 * target, updates the caption and sends the notification.
 */
#include "ui/inspector/CWndInspCommon_TgtCombo.h"

#include "core/text/CResString.h"
#include "model/objects/CDvdTgtProjObj.h"
#include "ui/controls/TargetMenus.h"

namespace {

constexpr UINT kNoneText = 173;

}  // namespace

CWndInspCommon_TgtCombo::CWndInspCommon_TgtCombo() : m_noneText(CResString(kNoneText, RESSTR_PARENS)) {}

BOOL CWndInspCommon_TgtCombo::Create(DWORD style, const RECT& rect, CWnd* parent, UINT id, UINT notifyMessage)
{
    m_notifyMessage = notifyMessage;
    return CCtrlComboBtn::Create(style, rect, parent, id);
}

void CWndInspCommon_TgtCombo::SetNoneText(LPCTSTR text)
{
    m_noneText = text && *text ? CString(text) : CString(CResString(kNoneText, RESSTR_PARENS));
}

void CWndInspCommon_TgtCombo::ShowTarget(CDvdTgtProjObj* target)
{
    // Set before Rebuild, which passes m_current on to the menu builder.
    m_current = target;
    Rebuild();
    SetText(target ? target->GetDisplayName() : m_noneText);
}

void CWndInspCommon_TgtCombo::Rebuild()
{
    std::vector<CObject*> targets;
    std::unique_ptr<CMenu> popup =
        BuildTargetPopupMenu(ID_FIRST_ITEM, ID_PLACEHOLDER, targets, m_exclude, m_owner, m_current, m_noneText);
    // Leaving here keeps the old menu and the old m_targets, so their ids still match.
    if (!popup || !m_button.m_hWnd)
        return;
    m_targets = std::move(targets);
    m_button.m_menu.DestroyMenu();
    m_button.m_menu.CreateMenu();
    // Detach hands the popup over to the button's menu; otherwise the local CMenu would destroy it
    // on return.
    m_button.m_menu.AppendMenu(MF_POPUP, reinterpret_cast<UINT_PTR>(popup->Detach()), u"");
}

void CWndInspCommon_TgtCombo::OnItemCommand(UINT id)
{
    if (id < ID_FIRST_ITEM)
        return;
    const std::size_t index = id - ID_FIRST_ITEM;
    // With three targets, indexes 0 to 2 pick a target and 3 is the none entry, which leaves the
    // target null.
    if (index > m_targets.size())
        return;
    CDvdTgtProjObj* target = nullptr;
    if (index < m_targets.size()) {
        target = dynamic_cast<CDvdTgtProjObj*>(m_targets[index]);
        if (!target)
            return;
    }
    m_current = target;
    SetText(target ? target->GetDisplayName() : m_noneText);
    if (CWnd* owner = GetOwner(); owner && owner->m_hWnd)
        owner->SendMessage(m_notifyMessage, reinterpret_cast<WPARAM>(target), LPARAM(GetDlgCtrlID()));
}

BOOL CWndInspCommon_TgtCombo::OnCmdMsg(UINT id, int code, void* extra, void* handlerInfo)
{
    // The base routes only ids up to 12288; the list may be longer.
    const bool listed = id >= ID_PLACEHOLDER && id <= ID_FIRST_ITEM + m_targets.size();
    // A non-null handlerInfo only asks whether a handler exists, so nothing is run.
    if (listed && handlerInfo)
        return code == CN_COMMAND || code == CN_UPDATE_COMMAND_UI;
    if (listed) {
        if (code == CN_COMMAND) {
            OnItemCommand(id);
            return TRUE;
        }
        if (code == CN_UPDATE_COMMAND_UI && extra) {
            OnUpdateItemCommand(static_cast<CCmdUI*>(extra));
            return TRUE;
        }
    }
    return CCtrlComboBtn::OnCmdMsg(id, code, extra, handlerInfo);
}

LRESULT CWndInspCommon_TgtCombo::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    // The menu is built afresh each time the button opens it.
    if (message == WM_COMMAND && LOWORD(wParam) == ID_BUTTON && HIWORD(wParam) == BN_CLICKED)
        Rebuild();
    return CCtrlComboBtn::WindowProc(message, wParam, lParam);
}
