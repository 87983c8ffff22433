#pragma once
// CWndInspCommon_NameTgtTab: the pane base with a name row, a jump-target
// row and a tab container for the pane's pages. CWndInspCommon_NameTab is
// the same without a target row (its combo exists but is never laid out).
//
// The name is committed when the edit loses the focus or Enter is pressed,
// and only after the user typed; an empty name is refused silently. A
// picked target that differs from the object's is stored and reported.

#include "platform/kit/CExtControls.h"
#include "platform/kit/CExtTabPageContainerWnd.h"
#include "ui/controls/CCtrlEdit.h"
#include "ui/controls/CExtLayoutManager.h"
#include "ui/inspector/CWndInspCommon_TgtCombo.h"
#include "ui/inspector/CWndInspector.h"

class CDvdProjObj;
class CDvdTgtProjObj;

class CWndInspCommon_NameTgtTab : public CWndInspector {
    DECLARE_DYNAMIC(CWndInspCommon_NameTgtTab)
public:
    static constexpr UINT ID_NAME_LABEL = 4096;
    static constexpr UINT ID_TARGET_LABEL = 4097;
    static constexpr UINT ID_NAME = 4098;
    static constexpr UINT ID_TARGET = 4099;
    static constexpr UINT ID_TABS = 4100;
    /// The target combo's notification.
    static constexpr UINT WM_TARGET_PICKED = WM_USER + 11;

    /// A null table gives the default table (name row, target row, tabs).
    CWndInspCommon_NameTgtTab(UINT nameHint, UINT targetHint, int kind, UINT titleId, int updateMask,
                              const ExtLayoutEntry* table);

    /// Shows the object's name and target; panes call it first.
    void Update(UINT hint, LPARAM parameter) override;

    virtual void CommitName();
    /// The project object of the pane; the base has none.
    virtual CDvdProjObj* GetObject();
    virtual void SetTarget(CDvdTgtProjObj* target);
    virtual CDvdTgtProjObj* GetTarget();
    virtual int OnCreate(LPCREATESTRUCT cs);
    virtual LRESULT OnTargetPicked(WPARAM target, LPARAM controlId);
    virtual LRESULT OnEditEnter(WPARAM key, LPARAM controlId);
    virtual LRESULT OnLayoutRequest(int id, LayoutRequest* request);
    void Unbind() override;

    CCtrlEdit& GetNameEdit() { return m_nameEdit; }
    CWndInspCommon_TgtCombo& GetTargetCombo() { return m_targetCombo; }
    CExtTabPageContainerWnd& GetTabs() { return m_tabs; }
    CExtLayoutManager& GetLayout() { return m_layout; }
    bool IsNameEdited() const { return m_nameEdited != 0; }

protected:
    /// Inserts a page with a caption text (padded) into the tab container.
    void AddPage(CWnd* page, UINT captionId);

    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    void OnSize(UINT type, int cx, int cy);
    void OnNameChange();
    void OnNameKillFocus();
    /// Commits the name when it was typed, for the object it was typed for.
    void CommitTypedName();
    /// Lays the table out over the client area.
    void Relayout();

    CExtLabel m_nameLabel;
    CExtLabel m_targetLabel;
    CCtrlEdit m_nameEdit;
    CWndInspCommon_TgtCombo m_targetCombo;
    CExtTabPageContainerWnd m_tabs;
    int m_labelWidth = -1;
    int m_labelHeight = -1;
    int m_nameEdited = 0;
    // The object the name was typed for: it alone takes it.
    CDvdKindTag* m_nameTag = nullptr;
    CExtLayoutManager m_layout;
    CString m_targetLabelText;
    UINT m_nameHint;
    UINT m_targetHint;
    // True while Update fills the controls: their notifications are no edits.
    bool m_filling = false;

    DECLARE_MESSAGE_MAP()
};

/// The base of the panes whose object is a jump target (track, play list,
/// chapter mark): the object is the current object as a target object, and
/// the target row edits its end target.
class CWndInspCommon_TargetTab : public CWndInspCommon_NameTgtTab {
    DECLARE_DYNAMIC(CWndInspCommon_TargetTab)
public:
    using CWndInspCommon_NameTgtTab::CWndInspCommon_NameTgtTab;

    CDvdProjObj* GetObject() override;
    void SetTarget(CDvdTgtProjObj* target) override;
    CDvdTgtProjObj* GetTarget() override;
};

class CWndInspCommon_NameTab : public CWndInspCommon_NameTgtTab {
    DECLARE_DYNAMIC(CWndInspCommon_NameTab)
public:
    /// The same hint for name and target; a null table places no target row.
    CWndInspCommon_NameTab(UINT hint, int kind, UINT titleId, int updateMask, const ExtLayoutEntry* table);
};
