#pragma once
// CWndDvdMapEditor: the DVD map tab of the view and the listener in CGlobal
// slot 1. A tool bar (new objects, link and move modes, delete, the kind
// filter, the zoom slider and the links menu) lies above the canvas in its
// scroller and, behind a sizer, the list of the links of the selected nodes,
// whose targets are chosen in place with the jump-target combo. It keeps the
// canvas in step with change hints from elsewhere and broadcasts every change
// the canvas or the list makes with itself as sender. The main frame's
// command router sends it nothing: its commands come from its own tool bar.

#include "core/state/CGlobalBinding.h"
#include "platform/kit/CExtToolControlBar.h"
#include "platform/win/CMenu.h"
#include "ui/controls/CCtrlList2.h"
#include "ui/controls/CCtrlScroll.h"
#include "ui/controls/CCtrlToolBar.h"
#include "ui/controls/CExtLayoutSizer.h"
#include "ui/controls/CExtLayoutWnd.h"
#include "ui/editors/CWndDvdMapCanvas.h"
#include "ui/inspector/CWndInspCommon_TgtCombo.h"

class CDvdProjObj;
class CExtComboBox2;
class CLinkSlots;

/// The zoom slider: every position it takes goes to the tool bar's owner as
/// WM_HSCROLL (SB_THUMBPOSITION with the position in the high word).
class CExtBarZoomSlider : public CExtBarSliderButton {
public:
    explicit CExtBarZoomSlider(CWnd* bar) : m_pBar(bar) {}
    void ScrollPosSet(ULONG pos) override;

private:
    CWnd* m_pBar;
};

class CWndDvdMapToolBar : public CCtrlToolBar {
public:
    static constexpr UINT kToolBar = 24;
    static constexpr UINT kFilterId = 32829;
    static constexpr UINT kLinksButton = 32816;
    static constexpr UINT kLinksMenu = 19;
    static constexpr UINT kZoomId = 32826;
    static constexpr int kZoomStart = 24;
    static constexpr UINT WM_FILTER = WM_USER + 100;

    CWndDvdMapToolBar() : m_zoom(this) {}
    ~CWndDvdMapToolBar() override;

    /// Queues the filter combo box and creates the bar; FALSE when either fails.
    BOOL Create(UINT toolBarId, UINT comboId, DWORD style, CWnd* parent, UINT id);
    CExtComboBox2* GetFilterCombo() const { return m_pFilter; }
    CExtBarZoomSlider& GetZoomSlider() { return m_zoom; }
    CMenu& GetLinksMenu() { return m_linksMenu; }

    /// The links menu's choice goes to the bar's owner, as its buttons' do;
    /// its entries are updated against the owner first.
    UINT TrackButtonMenu(UINT id) override;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

private:
    /// What the bar adds once it exists: the filter entries, the links menu
    /// and the zoom slider.
    void Fill();
    CMenu* LinksPopup();

    CExtComboBox2* m_pFilter = nullptr;  // owned by the bar
    UINT m_filterId = kFilterId;
    CMenu m_linksMenu;
    CExtBarZoomSlider m_zoom;
};

/// The link list: a cell list whose rows hold records the editor owns.
class CWndDvdMapList : public CCtrlList2 {
public:
    ~CWndDvdMapList() override;
};

class CWndDvdMapEditor : public CExtLayoutWnd, public CProjectListener {
public:
    static constexpr UINT kToolBarId = 4096;
    static constexpr UINT kCanvasId = 4097;
    static constexpr UINT kScrollId = 4098;
    static constexpr UINT kSizerId = 4099;
    static constexpr UINT kListId = 4100;
    static constexpr UINT WM_FILTER = WM_USER + 100;
    static constexpr UINT WM_CANVAS_CHANGE = WM_USER + 101;
    static constexpr UINT WM_CANVAS_SELECTION = WM_USER + 102;
    static constexpr UINT WM_CANVAS_ACTIVATE = WM_USER + 103;
    static constexpr UINT WM_TARGET_CHOSEN = WM_USER + 104;
    /// The scroll box's scroll positions (wParam horizontal, lParam vertical).
    static constexpr UINT WM_SCROLLED = WM_USER + 105;
    static constexpr int kListenerSlot = 1;
    /// The smallest content of the scroller, whatever the nodes and the zoom.
    static constexpr int kMinContentWidth = 1600;
    static constexpr int kMinContentHeight = 1200;
    static constexpr COLORREF kHeadingBack = RGB(0xD4, 0xD0, 0xC8);
    // Commands.
    static constexpr UINT ID_NEW_MENU = 32772;
    static constexpr UINT ID_NEW_PLAYLIST = 32773;
    static constexpr UINT ID_NEW_TRACK = 32774;
    static constexpr UINT ID_LINK_MODE = 32786;
    static constexpr UINT ID_DELETE = 32789;
    static constexpr UINT ID_MOVE_MODE = 32810;
    static constexpr UINT ID_ALL_LINKS = 32835;
    static constexpr UINT ID_NO_LINKS = 32836;
    static constexpr UINT ID_SNAP = 32837;
    static constexpr UINT ID_MAIN_LINKS = 32838;

    /// One row of the link list; the heading row of an object has slot -1.
    struct RowRecord {
        CLinkSlots* linkSlots = nullptr;
        CDvdProjObj* object = nullptr;
        int slot = -1;
        int kind = -1;  // -1 disc, 0 menu, 1 track, 2 play list
        CDvdTgtProjObj* target = nullptr;
    };

    CWndDvdMapEditor();
    ~CWndDvdMapEditor() override;

    BOOL Create(CWnd* parent, UINT id);

    CWndDvdMapCanvas& GetCanvas() { return m_canvas; }
    CWndDvdMapToolBar& GetToolBar() { return m_toolBar; }
    CWndDvdMapList& GetLinkList() { return m_list; }
    CWndInspCommon_TgtCombo& GetTargetCombo() { return m_targetCombo; }
    CCtrlScroll& GetScroller() { return m_scroll; }
    CListCellEditor* GetTargetEdit() { return &m_targetEdit; }
    int GetEditedRow() const { return m_editedRow; }
    const RowRecord* GetRowRecord(int row) const;

    /// Adds an object of the kind (0 menu, 1 track, 2 play list) and
    /// broadcasts it; nothing when the project refuses it.
    void NewObject(int kind);
    void RebuildLinkList();
    void RefreshLinkList();
    /// Sizes the scroller's content: the larger of the minimum and the
    /// nodes' extent plus one cell, at the zoom.
    void UpdateContentSize();

    // ---- Listener ------------------------------------------------------------------------
    void OnProjectChange(CProjectListener* sender, UINT hint, LPARAM parameter) override;
    /// The whole project going: the map is made anew of the project as it
    /// reads now. A single object's node goes with the removal's report,
    /// which follows the deletion at once.
    void OnObjectGone(const CObject* object) override;

    // ---- Layout window -------------------------------------------------------------------
    void RecalcLayout(UINT type, int cx, int cy) override;
    LRESULT OnLayoutRequest(int id, LayoutRequest* request) override;
    BOOL OnCmdMsg(UINT id, int code, void* extra, void* handlerInfo) override;

    /// The in-place target editor of the list's target cells.
    class TargetEdit : public CListCellEditor {
    public:
        explicit TargetEdit(CWndDvdMapEditor* editor) : m_pEditor(editor) {}
        void BeginEdit(int row, int column, CRect rect, DWORD_PTR data) override;
        void EndEdit() override;

    private:
        CWndDvdMapEditor* m_pEditor;
    };

protected:
    int OnCreate(LPCREATESTRUCT cs);
    void OnDestroy();
    void OnShowWindow(BOOL show, UINT status);
    void OnHScroll(UINT code, UINT pos, CScrollBar* bar);
    LRESULT OnFilter(WPARAM wParam, LPARAM lParam);
    LRESULT OnCanvasChange(WPARAM wParam, LPARAM lParam);
    LRESULT OnCanvasSelection(WPARAM wParam, LPARAM lParam);
    LRESULT OnCanvasActivate(WPARAM wParam, LPARAM lParam);
    LRESULT OnTargetChosen(WPARAM wParam, LPARAM lParam);

    void ClearLinkList();
    static bool FollowsChange(UINT hint, LPARAM parameter);
    void AddObjectRows(CDvdProjObj* object, int kind);
    void ShowTargetEditor(int row, const CRect& rect);
    void HideTargetEditor();
    void SizeTargetColumn();
    /// Whether the command is one of the editor's own, with its state
    /// (check: -1 none, 0/1 a check mark, 2/3 a radio mark off/on).
    bool CommandState(UINT id, BOOL& enabled, int& check);
    void RunCommand(UINT id);

    TargetEdit m_targetEdit;
    CWndDvdMapCanvas m_canvas;
    CCtrlScroll m_scroll;
    CExtLayoutSizer m_sizer;
    CWndDvdMapList m_list;
    CWndInspCommon_TgtCombo m_targetCombo;
    int m_editedRow = -1;
    bool m_stale = false;  // hidden through a change: the map is made again when it shows
    CWndDvdMapToolBar m_toolBar;

    DECLARE_MESSAGE_MAP()
};
