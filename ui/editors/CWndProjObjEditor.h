#pragma once
// CWndProjObjEditor: the base window of the editors that each work on one
// kind of project object (menu, track, play list).
//
// It gives them one head, a CProjObjHeaderBar (control 4096) listing the
// objects of the kind, and one road for their edits: an editor posts itself
// an editor message (CProjObjSource's WM_OBJ_SELECTED, WM_OBJ_ADDED,
// WM_OBJ_REMOVED, WM_OBJ_RENAMED and WM_OBJ_CHANGED, then up to
// WM_EDITOR_LAST its own), the base keeps the header in step
// (unless the header sent it), lets the editor react, and broadcasts the
// change hint and parameter of the editor's kind through
// CGlobal::NotifyChange with the editor's listener as sender. As a listener
// it keeps the header in step with changes made elsewhere and hands the
// editor the hints of its kind.
//
// Kinds: 0 menu, 1 track, 2 play list (CDvdProject's object types). The hint
// tables of the three kinds are shared through KindMessageToHint,
// KindMessageToParam and KindIsOwnHint, which the editors' own virtuals call.

#include "core/state/CGlobalBinding.h"
#include "core/state/ChangeHints.h"
#include "platform/msg/CWnd.h"
#include "ui/editors/CProjObjHeaderBar.h"

class CDvdProject;

class CWndProjObjEditor : public CWnd, public CProjectListener, public CProjObjSource {
    DECLARE_DYNAMIC(CWndProjObjEditor)
public:
    /// The last editor message: an editor's own messages follow
    /// WM_OBJ_CHANGED up to it.
    static constexpr UINT WM_EDITOR_LAST = WM_OBJ_SELECTED + 9;
    /// The header bar's control id, which the editors place in their layout.
    static constexpr UINT kHeaderId = 4096;

    /// The roles of a kind's seven hints, in their fixed order.
    enum HintRole { ROLE_NONE = -1, ROLE_REFRESH, ROLE_ADDED, ROLE_REMOVED, ROLE_RENAMED, ROLE_CHANGED,
                    ROLE_SELECTED, ROLE_RENUMBERED };

    CWndProjObjEditor();
    /// Destroys the header, then the window.
    ~CWndProjObjEditor() override;
    CWndProjObjEditor(const CWndProjObjEditor&) = delete;
    CWndProjObjEditor& operator=(const CWndProjObjEditor&) = delete;

    /// Stores the ids and creates the window (name "CWndProjObjEditor",
    /// empty rectangle, control id -1); its WM_CREATE makes the header.
    BOOL Create(UINT toolBarId, UINT comboId, UINT newId, UINT deleteId, UINT duplicateId, DWORD style,
                CWnd* parent);

    CProjObjHeaderBar& GetHeaderBar() { return m_header; }
    UINT GetNewId() const { return m_newId; }
    UINT GetDeleteId() const { return m_deleteId; }
    UINT GetDuplicateId() const { return m_duplicateId; }

    // ---- Editor virtuals ----------------------------------------------------
    /// The editor's reaction to a hint of its own kind; current index: the
    /// project's current object of the kind, -1 for none.
    virtual void OnProjectChange(UINT hint, int currentIndex, LPARAM parameter) = 0;
    virtual void OnEditorMessage(UINT message, LPARAM lParam, int index) = 0;
    virtual UINT MessageToHint(UINT message) = 0;
    virtual LPARAM MessageToParam(UINT message, WPARAM wParam);
    virtual BOOL IsOwnHint(UINT hint) = 0;
    /// Files the project is made from were read again from disk: the
    /// editor shows anew what it draws from them, and only that, keeping
    /// its selection (ChangeHint::MEDIA_READ_AGAIN). The base shows nothing
    /// made from files.
    virtual void OnMediaReadAgain(const CMediaReadAgain& files);
    /// 0 menu, 1 track, 2 play list.
    virtual int GetObjectKind() = 0;
    /// The project refused a new object (its limit).
    virtual void OnAddFailed() = 0;
    /// The handler of every editor message.
    virtual LRESULT NotifyChange(WPARAM wParam, LPARAM lParam, UINT message);

    /// The hint tables of the three kinds (0 for a message or kind without one).
    static UINT KindMessageToHint(int kind, UINT message);
    static LPARAM KindMessageToParam(int kind, UINT message, WPARAM wParam);
    static BOOL KindIsOwnHint(int kind, UINT hint);
    /// The role of an own hint (any kind's), ROLE_NONE for others.
    static HintRole RoleOfHint(UINT hint);

    // ---- CProjectListener -----------------------------------------------------
    void OnProjectChange(CProjectListener* sender, UINT hint, LPARAM parameter) override;
    /// Sends WM_COMMAND (id, 0) to the editor window.
    BOOL OnCommand(UINT id) override;
    /// The base enables the command.
    BOOL OnUpdateCommandUI(CCmdUI* state) override;

    // ---- CProjObjSource ---------------------------------------------------------
    CDvdProjObj* GetObjectAt(int index) override;
    void GetObjects(CPtrList& list) override;
    CDvdProjObj* NewObject(int* indexOut, LPARAM lParam, BOOL send) override;
    CDvdProjObj* DuplicateObject(int index, LPARAM lParam, BOOL send) override;
    int DeleteObject(int index, LPARAM lParam, BOOL send) override;
    int RenameObject(int index, LPCTSTR name, LPARAM lParam, BOOL send) override;
    void SelectObject(int index, LPARAM lParam, BOOL send) override;
    int GetCurrentIndex() override;
    void ChangeObject(WPARAM wParam, LPARAM lParam, BOOL send) override;

    BOOL OnCmdMsg(UINT id, int code, void* extra, void* handlerInfo) override;
    using CWnd::OnCommand;

    /// True when this editor is the page the tabs show.
    bool IsShownPage() const { return m_hWnd && IsWindowVisible(); }
    /// Whether a refresh (which reaches every editor) hands this editor's
    /// current object to the properties: when they show an object of its
    /// kind or a part of one, so they never name another menu than the menu
    /// editor; or, this being the page shown, when they show nothing or the
    /// project. A track the user chose while the menu editor shows stays.
    bool TakesPropertiesOnRefresh();

    /// The bound project, or null.
    static CDvdProject* Project();

protected:
    int OnCreate(LPCREATESTRUCT cs);
    BOOL OnEraseBkgnd(CDC* dc);
    /// Sends or posts a report to the editor window.
    void Report(UINT message, WPARAM wParam, LPARAM lParam, BOOL send);
    LRESULT OnObjSelected(WPARAM wParam, LPARAM lParam) { return NotifyChange(wParam, lParam, WM_OBJ_SELECTED); }
    LRESULT OnObjAdded(WPARAM wParam, LPARAM lParam) { return NotifyChange(wParam, lParam, WM_OBJ_ADDED); }
    LRESULT OnObjRemoved(WPARAM wParam, LPARAM lParam) { return NotifyChange(wParam, lParam, WM_OBJ_REMOVED); }
    LRESULT OnObjRenamed(WPARAM wParam, LPARAM lParam) { return NotifyChange(wParam, lParam, WM_OBJ_RENAMED); }
    LRESULT OnObjChanged(WPARAM wParam, LPARAM lParam) { return NotifyChange(wParam, lParam, WM_OBJ_CHANGED); }

    UINT m_toolBarId = 0;
    UINT m_comboId = 0;
    UINT m_newId = 0;
    UINT m_deleteId = 0;
    UINT m_duplicateId = 0;
    CProjObjHeaderBar m_header;

    DECLARE_MESSAGE_MAP()
};
