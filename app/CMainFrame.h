#pragma once
// The program's one top-level window: menu bar, tool bar, status bar with
// the disc-type selector and the disc-capacity gauge, the four docking panes
// (project tree, widget palette and asset explorer tabs, job list,
// properties) and the hidden command router. It keeps its docking layout and
// placement in the store, handles the frame's commands with their enabling
// rules, routes the rest to the router, and runs the disc build.

#include "app/AppRoles.h"
#include "core/state/CGlobalBinding.h"
#include "platform/kit/CExtControlBar.h"
#include "platform/kit/CExtStatusControlBar.h"
#include "platform/kit/CExtTabPageContainerWnd.h"
#include "platform/kit/CExtToolControlBar.h"
#include "platform/mfc/CFile.h"
#include "platform/win/CFrameWnd.h"
#include "ui/controls/CCtrlComboBtn.h"
#include "ui/controls/CCtrlProgress.h"
#include "ui/controls/CCtrlProgressList.h"

#include <memory>
#include <vector>

class CExtPopupMenuWnd;

/// The disc-capacity gauge: a progress bar of estimated megabytes with the
/// capacity marked; what lies past the mark is pink, what fills it red.
class CCapacityGauge : public CCtrlProgress {
public:
    static constexpr COLORREF kBeyondColor = RGB(255, 221, 221);
    static constexpr COLORREF kOverColor = RGB(255, 0, 0);
    void DrawText(CDC* dc, double fraction, const RECT& filled, const RECT& client, const RECT& empty) override;
    /// The caption for a size in megabytes ("%0.2f Gb").
    static CString Caption(int megabytes);
    /// The x of the capacity mark inside the bar; -1 when the capacity lies
    /// outside the range.
    static int MarkX(const RECT& bar, int lower, int upper, int capacity);
    int m_capacity = -1;
};

class CMainFrame : public CFrameWnd, public CGlobalStatusBar {
    DECLARE_DYNCREATE(CMainFrame)
public:
    // Bars and panes.
    static constexpr UINT ID_MENUBAR = 32896;
    static constexpr UINT ID_TOOLBAR = 0xE800;
    static constexpr UINT ID_STATUSBAR = 0xE801;
    static constexpr UINT ID_TREE_PANE = 32898;
    static constexpr UINT ID_TABS_PANE = 32899;
    static constexpr UINT ID_JOBS_PANE = 32900;
    static constexpr UINT ID_PROPERTIES_PANE = 32901;
    static constexpr UINT ID_GAUGE = 33997;
    static constexpr UINT ID_DISC_TYPE = 33998;
    // Commands of the frame.
    static constexpr UINT ID_BUILD = 32782;
    static constexpr UINT ID_STOP_BUILD = 32783;
    static constexpr UINT ID_NEW_MENU = 32942;
    static constexpr UINT ID_NEW_TRACK = 32943;
    static constexpr UINT ID_NEW_PLAYLIST = 32944;
    static constexpr UINT ID_HELP_FILE = 32945;
    static constexpr UINT ID_PREFERENCES = 32946;
    static constexpr UINT ID_RESET_LAYOUT = 32947;
    static constexpr UINT ID_TIP_OF_DAY = 32961;
    static constexpr UINT ID_FOCUS_EDIT = 32979;
    static constexpr UINT ID_USER_TOOLS = 32981;
    static constexpr UINT ID_NO_HANDLER = 32982;
    static constexpr UINT ID_TOOL_FIRST = 32983;
    static constexpr UINT ID_TOOL_LAST = 33982;
    static constexpr UINT ID_CLEAR_CACHE_BUILD = 33995;
    static constexpr UINT ID_CLEAR_CACHE = 33996;
    static constexpr UINT ID_CONVERSION_TOOL = 33999;
    static constexpr UINT ID_SIBLING_BURN = 34032;
    static constexpr UINT ID_SIBLING = 34034;
    static constexpr UINT ID_WIZARD = 34049;
    static constexpr UINT ID_FOLDERS = 34067;
    /// The job list's message when the build task reports its end.
    static constexpr UINT WM_JOB_FINISHED = WM_USER;
    /// The open a later start asked for, posted to the frame (lParam a CString*).
    static constexpr UINT WM_SHELL_OPEN = WM_USER + 1;
    /// The registry section of the docking layout and placement.
    static constexpr const char16_t* kLayoutSection = u"Layout";

    CMainFrame();
    ~CMainFrame() override;

    BOOL OnCmdMsg(UINT id, int code, void* extra, void* handlerInfo) override;
    BOOL DestroyWindow() override;
    BOOL PreTranslateMessage(MSG* msg) override;
    void ActivateFrame(int cmdShow = -1) override;

    // CGlobalStatusBar
    void SetStatusText(const CString& text) override;

    /// 0 idle, 1 building, -1 stopping.
    int GetJobState() const { return m_jobState; }
    CCapacityGauge& GetGauge() { return m_gauge; }
    CCtrlComboBtn& GetDiscType() { return m_discType; }
    CExtToolControlBar& GetToolBar() { return m_toolBar; }
    CExtMenuControlBar& GetMenuBar() { return m_menuBar; }
    CExtStatusControlBar& GetStatusBar() { return m_statusBar; }
    CCtrlProgressList& GetJobList() { return m_jobList; }
    CExtControlBar& GetPane(UINT id);
    CWnd* GetRoleWindow(AppRole role) const;
    CWnd* GetRouter() const { return m_router.window.get(); }
    const WINDOWPLACEMENT& GetPendingPlacement() const { return m_placement; }

    // Handlers (public so that tests and the application can reach them).
    void OnDiscTypeChanged();
    void OnResetLayout();
    void OnBuild();
    void OnStopBuild();
    void OnClearCache();
    void OnClearCacheAndBuild();
    void OnUndo();
    void OnRedo();
    void OnHelp();
    void OnTipOfDay();
    void OnRunSibling();
    void OnRunSiblingBurn();
    void OnRunTool(UINT id);
    /// Inserts the user tools into the popup that holds command 32981.
    void PrepareToolsMenu(CExtPopupMenuWnd* popup);
    /// Lists the recent files (57616 on) in the File popup, before Exit.
    void PrepareRecentFiles(CExtPopupMenuWnd* popup);
    /// A command from a later start ("[open(...)]"): FALSE (not acknowledged)
    /// for 520 units or more; else TRUE, and the open is posted to the frame
    /// unless a modal window has it disabled.
    BOOL OnDdeExecute(const CString& command);

protected:
    int OnCreate(LPCREATESTRUCT cs);
    void OnClose();
    void OnDestroy();
    LRESULT OnJobFinished(WPARAM wParam, LPARAM lParam);
    LRESULT OnProjectChanged(WPARAM wParam, LPARAM lParam);
    LRESULT OnPrepareMenu(WPARAM wParam, LPARAM lParam);
    LRESULT OnShellOpen(WPARAM wParam, LPARAM lParam);
    void OnDiscTypeSelEndOk();
    DECLARE_MESSAGE_MAP()

private:
    /// Shows the project an undo or a redo left; replaced (the step was
    /// taken) marks it changed.
    void StepTaken(bool replaced);
    bool CreatePane(CExtControlBar& pane, UINT captionId, UINT id, DWORD style, SIZE horizontal, SIZE vertical);
    bool CreateRole(AppRole role, CWnd* parent, const RECT& rect, DWORD style, UINT id);
    void UpdateGaugeFromProject();
    /// The enabling rule of a command of the frame's table; false when the id
    /// is not in the table (the router decides).
    bool UpdateFromTable(CCmdUI* state);
    /// Runs the action of a command of the frame's table; false when the id
    /// has none.
    bool RunTableCommand(UINT id);
    void PostToFocus(UINT id);
    void ShowJobPane();
    /// True to build: asked first when the disc would mix video systems.
    bool ConfirmVideoSystems();
    /// Starts the build on an idle frame.
    void StartBuild();
    /// Names the undone or redone step in the Edit menu's Undo or Redo item
    /// ("Undo Move Track"); an unnamed step gets the item's own text.
    void NameStepItem(CCmdUI* state, const CString& name);

    WINDOWPLACEMENT m_placement;
    CExtMenuControlBar m_menuBar;
    CExtToolControlBar m_toolBar;
    CMenu m_buildMenu;
    CExtControlBar m_tabsPane;
    CExtStatusControlBar m_statusBar;
    CCapacityGauge m_gauge;
    CCtrlComboBtn m_discType;
    CExtControlBar m_jobsPane;
    CCtrlProgressList m_jobList;
    CExtControlBar m_propertiesPane;
    CExtControlBar m_treePane;
    CExtTabPageContainerWnd m_pages;
    AppRoleWindow m_roles[std::size_t(AppRole::Count)];
    AppRoleWindow& m_router = m_roles[std::size_t(AppRole::CommandRouter)];
    int m_jobState = 0;
    bool m_buildWarning = false;
    // CGlobal's change notices when the running build took its copy: the
    // notices of changes made before (an edit committed by the build
    // command itself) arrive later and must not warn.
    unsigned m_noticesAtBuild = 0;
    // The Edit menu's Undo and Redo texts as the menu gives them, before a
    // step's name was put into them.
    CString m_stepItemTexts[2];
    CMemFile m_defaultLayout{1024};
    bool m_closing = false;
};
