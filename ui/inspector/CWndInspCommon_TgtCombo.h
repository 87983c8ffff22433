#pragma once
// CWndInspCommon_TgtCombo: the combo button whose drop-down lists every jump
// target of the open project (menus with their buttons, tracks with their
// chapters, play lists) and the none entry. The menu is built afresh each
// time it opens and each time a target is shown; a choice goes to the owner
// as the notification message (wParam the target, null for none; lParam the
// control id). Every entry can be chosen, however long the list is.

#include "ui/controls/CCtrlComboBtn.h"

#include <vector>

class CDvdTgtProjObj;

class CWndInspCommon_TgtCombo : public CCtrlComboBtn {
public:
    CWndInspCommon_TgtCombo();

    /// Remembers the notification message and creates the combo.
    BOOL Create(DWORD style, const RECT& rect, CWnd* parent, UINT id, UINT notifyMessage);
    /// The object whose own target is edited: it stays listed, marked.
    void SetOwnerObject(CDvdTgtProjObj* object) { m_owner = object; }
    /// TARGETS_NO_MENUS, TARGETS_NO_TRACKS, TARGETS_NO_PLAYLISTS.
    void SetExcludeFlags(UINT flags) { m_exclude = flags; }
    /// The caption and menu entry of no target; empty restores the default.
    void SetNoneText(LPCTSTR text);
    /// Rebuilds the menu and shows the target's display name, or the none
    /// caption for null; the menu ticks it until another is shown or chosen.
    void ShowTarget(CDvdTgtProjObj* target);
    CDvdTgtProjObj* GetShownTarget() const { return m_current; }

    /// Builds the target menu; without an open project the menu stays.
    void Rebuild() override;
    /// Chooses entry id - 8193: the placeholder and ids past none do nothing.
    void OnItemCommand(UINT id) override;
    BOOL OnCmdMsg(UINT id, int code, void* extra, void* handlerInfo) override;

    const std::vector<CObject*>& GetTargets() const { return m_targets; }
    const CString& GetNoneText() const { return m_noneText; }
    CDvdTgtProjObj* GetOwnerObject() const { return m_owner; }
    UINT GetNotifyMessage() const { return m_notifyMessage; }

protected:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

    std::vector<CObject*> m_targets;  // borrowed; index = id - 8193
    CDvdTgtProjObj* m_owner = nullptr;  // not owned
    CDvdTgtProjObj* m_current = nullptr;  // not owned: the target shown, compared only
    UINT m_exclude = 0;
    UINT m_notifyMessage = WM_USER;
    CString m_noneText;
};
