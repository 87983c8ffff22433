#pragma once
// CWndInspector: the base of the properties host's panes. A pane edits the
// current object of one kind; it carries that kind, its title (also its
// window name) and the change hints it refreshes for, and every pane is
// listed in one registry in the order the panes were built.
//
// Edits follow one road: the pane changes the object through its setter,
// then reports through NotifyOwner (or pages post WM_FORWARD_CHANGE to their
// pane), which reaches the host and from there every other listener.

#include "platform/win/WinMsgMap.h"

#include <vector>

class CDvdKindTag;
class CObject;

class CWndInspector : public CWnd {
    DECLARE_DYNAMIC(CWndInspector)
public:
    /// The message by which pages report a change to their pane (wParam the
    /// hint, lParam the parameter).
    static constexpr UINT WM_FORWARD_CHANGE = WM_USER + 10;

    /// Stores the kind, the title (a text id) and the update mask, and
    /// appends the pane to the registry.
    CWndInspector(int kind, UINT titleId, int updateMask);
    /// Leaves the registry.
    ~CWndInspector() override;
    CWndInspector(const CWndInspector&) = delete;
    CWndInspector& operator=(const CWndInspector&) = delete;

    /// The pane's window: no class name, the title as window name, the style
    /// with WS_CLIPCHILDREN, control id -1.
    virtual BOOL Create(CWnd* parent, const RECT& rect, DWORD style);
    /// Refreshes the controls from the current object.
    virtual void Update(UINT hint, LPARAM parameter) = 0;
    /// Lets go of the objects the pane's pages are bound to. The host calls
    /// it before it hides the pane, when it goes, and while the object the
    /// pane shows is being destroyed (CWndProperties::OnCurrentObjectGone):
    /// no page, hidden or shown, may read or write an object after it died.
    /// It reads nothing of the objects it drops.
    virtual void Unbind() {}

    int GetKind() const { return m_kind; }
    int GetUpdateMask() const { return m_updateMask; }
    const CString& GetTitle() const { return m_title; }

    /// The application's current object when it is of the pane's kind.
    CDvdKindTag* GetCurrentObject() const;
    /// The object behind the current tag when it is of the pane's kind and of
    /// class T; null otherwise.
    template <class T>
    T* GetCurrentAs() const
    {
        return dynamic_cast<T*>(CurrentOwner());
    }
    /// Hands the change to the host that owns the pane (the owner, else the
    /// parent); does nothing when that is no host.
    void NotifyOwner(UINT hint, LPARAM parameter, BOOL alsoSelf);

    /// Every pane built so far, in the order they were built.
    static const std::vector<CWndInspector*>& Registry();

protected:
    CObject* CurrentOwner() const;
    BOOL OnEraseBkgnd(CDC* dc);
    HBRUSH OnCtlColor(CDC* dc, CWnd* wnd, UINT ctlType);
    LRESULT OnForwardChange(WPARAM wParam, LPARAM lParam);

    CString m_title;
    int m_kind;
    int m_updateMask;

    DECLARE_MESSAGE_MAP()
};

/// The first pane of the registry for the tag's kind, or null. Without a tag
/// the project's own tag is made current first (which notifies the host) and
/// the disc pane is looked for.
CWndInspector* FindInspectorForObject(CDvdKindTag* tag);

/// Control kinds of the control-colour messages the inspector answers.
constexpr UINT kInspCtlColorEdit = 1;
constexpr UINT kInspCtlColorStatic = 6;

/// Answers a control-colour message the way the inspector's windows do:
/// static controls are drawn on interface colour 0 with the shared
/// background brush; other kinds keep the default answer.
HBRUSH InspectorCtlColor(CDC* dc, UINT ctlType, HBRUSH defaultBrush);

/// The window a page reports to: its owner, else its parent; null when
/// neither has a window.
CWnd* PageReportTarget(CWnd& page);
/// Hands a page's change report to its target: posted, so that the page's
/// own handler ends first; sent while an edit in progress is committed
/// (CGlobal::CommitPendingEdit), so that the change is recorded as its
/// undo step before the command that asked (Undo, Save, closing) goes on.
void ReportPageChange(CWnd& page, UINT message, WPARAM wParam, LPARAM lParam);
