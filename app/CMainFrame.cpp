/*
 * Builds the main window's bars, panes and role windows, paints the disc gauge, and saves,
 * restores and resets the docking layout. OnCreate does the building in a fixed order: commands,
 * bars, status bar, panes with their contents, docking, then a snapshot of the default arrangement
 * before the user's stored one is loaded. The stored window placement waits in m_placement until
 * ActivateFrame applies it, and DestroyWindow writes both back while the window still exists.
 * OnDestroy takes back what OnCreate registered in CGlobal. The gauge follows two inputs, the
 * project's size and the chosen disc type.
 */
#include "app/CMainFrame.h"

#include "core/state/CGlobal.h"
#include "platform/kit/CExtCmdManager.h"
#include "platform/kit/CExtPopupMenuWnd.h"
#include "platform/lang/CLangModule.h"
#include "platform/mfc/CArchive.h"
#include "platform/mfc/CException.h"
#include "platform/win/CWinApp.h"
#include "platform/win/WinDC.h"
#include "platform/win/WinUser.h"
#include "ui/controls/CCtrlToolBar.h"

#include <QApplication>
#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

#include <algorithm>
#include <cmath>

IMPLEMENT_DYNCREATE(CMainFrame, CFrameWnd)

namespace {

// The id is fetched on the first call and kept in a static, so the reference stays valid and the
// message map does not depend on the initialisation order of other files.
const UINT& ProjectChangedMessage()
{
    static const UINT id = CGlobal::WM_PROJECT_CHANGED();
    return id;
}

const UINT& PrepareMenuMessage()
{
    static const UINT id = CExtPopupMenuWnd::g_nMsgPrepareMenu();
    return id;
}

// The bar style of the menu bar and the tool bar.
constexpr DWORD kTopBarStyle = 0x5040283C;
constexpr DWORD kStatusStyle = 0x50008200;
constexpr DWORD kTreeStyle = 0x5040143C;
constexpr DWORD kJobsStyle = 0x5040823C;
constexpr DWORD kTabsStyle = 0x5040413C;
constexpr DWORD kVisibleChild = WS_CHILD | WS_VISIBLE;
// TVS_HASBUTTONS | TVS_EDITLABELS | TVS_SHOWSELALWAYS
constexpr DWORD kTreeCtrlStyles = 0x0001 | 0x0008 | 0x0020;
constexpr UINT kToolBarId = 22;
constexpr UINT kBuildMenuId = 27;
constexpr UINT kCommandIconsBitmap = 9;
// Texts of the panes and the tabs' pages.
constexpr UINT kTreeCaption = 298, kJobsCaption = 299, kTabsCaption = 182, kPropertiesCaption = 187;
constexpr UINT kPaletteCaption = 525, kExplorerCaption = 233;
// Tool-bar buttons that show their text beside the icon.
constexpr UINT kCaptionedButtons[] = {34049, 32942, 32943, 32944, 32782, 32783};

// Adding a half and truncating rounds to the nearest whole for sizes of zero or more: 4699.5 gives
// 4700. Truncation goes toward zero, so negative sizes would not round the same way.
int RoundMB(double megabytes)
{
    return int(megabytes + 0.5);
}

CString ProfileName()
{
    CWinApp* app = AfxGetApp();
    return app ? app->m_strAppName : CString(u"Thornquaile");
}

}  // namespace

// ---- The capacity gauge -------------------------------------------------------

CString CCapacityGauge::Caption(int megabytes)
{
    CString text;
    // The factor is 1/1024, so 4700 megabytes read "4.59 Gb".
    text.Format(u"%0.2f Gb", double(megabytes) * 0.0009765625);
    return text;
}

int CCapacityGauge::MarkX(const RECT& bar, int lower, int upper, int capacity)
{
    // Both comparisons are strict: a capacity equal to either end gives no mark. Passing the test
    // also proves upper > lower, so the division below cannot be by zero.
    if (!(lower < capacity && capacity < upper))
        return -1;
    const double share = double(capacity - lower) / double(upper - lower);
    // On a bar from 0 to 200 with the range 0 to 5000, a capacity of 4700 has the share 0.94 and
    // the mark falls at x = 188.
    return bar.left + int(share * double(bar.right - bar.left) + 0.5);
}

void CCapacityGauge::DrawText(CDC* dc, double fraction, const RECT& filled, const RECT& client, const RECT& empty)
{
    // The layers go from back to front: the zone past the mark, then the part of it that the
    // filled bar covers, and last the base class's drawing, which must stay on top. Without a mark
    // only the base drawing is done.
    const int mark = MarkX(client, m_lower, m_upper, m_capacity);
    if (mark >= 0) {
        const RECT beyond{mark, client.top, client.right, client.bottom};
        dc->FillSolidRect(&beyond, kBeyondColor);
        RECT over;
        if (::IntersectRect(&over, &beyond, &filled))
            dc->FillSolidRect(&over, kOverColor);
    }
    CFont* previous = dc->SelectObject(CGlobal::Instance().GetFont(1, 8, false, false));
    // Rebuilt from the position at each paint, so a caller that changes the position only has to
    // invalidate the gauge.
    m_caption = Caption(m_pos);
    CCtrlProgress::DrawText(dc, fraction, filled, client, empty);
    // The device context belongs to the caller, so its own font goes back in.
    dc->SelectObject(previous);
}

// ---- Creation -----------------------------------------------------------------

BEGIN_MESSAGE_MAP(CMainFrame, CFrameWnd)
    ON_WM_CREATE()
    ON_WM_CLOSE()
    ON_WM_DESTROY()
    ON_MESSAGE(WM_JOB_FINISHED, OnJobFinished)
    ON_MESSAGE(WM_SHELL_OPEN, OnShellOpen)
    ON_REGISTERED_MESSAGE(ProjectChangedMessage(), OnProjectChanged)
    ON_REGISTERED_MESSAGE(PrepareMenuMessage(), OnPrepareMenu)
    ON_CBN_SELENDOK(ID_DISC_TYPE, OnDiscTypeSelEndOk)
END_MESSAGE_MAP()

CMainFrame::CMainFrame()
{
    // Nothing to apply until a stored placement is read.
    m_placement.showCmd = 0;
}

CMainFrame::~CMainFrame() = default;

bool CMainFrame::CreatePane(CExtControlBar& pane, UINT captionId, UINT id, DWORD style, SIZE horizontal, SIZE vertical)
{
    pane.m_sizeDockedH = horizontal;
    pane.m_sizeDockedV = vertical;
    return pane.Create(CLangModule::Get().LoadString(captionId), this, id, style) != FALSE;
}

// The result is stored in the role's slot before it is tested, so a failed creation leaves an
// empty window there. Only the window decides success; the listener is not checked here.
bool CMainFrame::CreateRole(AppRole role, CWnd* parent, const RECT& rect, DWORD style, UINT id)
{
    AppRolePlace place;
    place.parent = parent;
    place.rect = rect;
    place.style = style;
    place.id = id;
    m_roles[std::size_t(role)] = CreateAppRoleWindow(role, place);
    return m_roles[std::size_t(role)].window != nullptr;
}

CWnd* CMainFrame::GetRoleWindow(AppRole role) const
{
    return role < AppRole::Count ? m_roles[std::size_t(role)].window.get() : nullptr;
}

// An id that matches no case yields the properties pane, so callers must make sure they pass a
// pane's id.
CExtControlBar& CMainFrame::GetPane(UINT id)
{
    switch (id) {
    case ID_TREE_PANE:
        return m_treePane;
    case ID_TABS_PANE:
        return m_tabsPane;
    case ID_JOBS_PANE:
        return m_jobsPane;
    default:
        return m_propertiesPane;
    }
}

// Returning -1 makes the creation of the frame fail. The steps depend on each other: a pane must
// exist before the window inside it, and docking must be enabled before the panes are docked.
int CMainFrame::OnCreate(LPCREATESTRUCT cs)
{
    if (CFrameWnd::OnCreate(cs) == -1)
        return -1;
    CGlobal& global = CGlobal::Instance();
    const CString profile = ProfileName();

    // Commands: texts from menu 22 and the tool bar, icons of Cut, Copy, Paste.
    g_CmdManager->ProfileSetup(profile, m_hWnd);
    g_CmdManager->ProfileWndAdd(profile, m_hWnd);
    if (!g_CmdManager->UpdateFromMenu(profile, 22))
        return -1;
    g_CmdManager->UpdateFromToolBar(profile, kToolBarId);
    CCtrlToolBar::RegisterCommands(nullptr);

    if (!m_menuBar.Create(nullptr, this, ID_MENUBAR, kTopBarStyle) || !m_menuBar.LoadMenuBar(22))
        return -1;
    g_CmdManager->LoadIconsFromBitmap(profile, kCommandIconsBitmap, 24, 24, {57635, 57634, 57637});

    if (!m_toolBar.Create(u"Toolbar", this, ID_TOOLBAR, kTopBarStyle) || !m_toolBar.LoadToolBar(kToolBarId))
        return -1;
    for (UINT id : kCaptionedButtons) {
        CString text = CLangModule::Get().LoadString(id);
        const int newline = text.Find(u'\n');
        // Only the part after the newline becomes the caption: "Build the disc\nBuild" would show
        // "Build". A text without a newline is used whole.
        if (newline >= 0)
            text = text.Mid(newline + 1);
        m_toolBar.SetButtonText(id, text, true);
    }
    if (!m_buildMenu.LoadMenu(kBuildMenuId))
        return -1;
    m_toolBar.SetButtonMenu(ID_BUILD, &m_buildMenu);
    // The clear-and-build command borrows the icon of Build, but only when Build has one.
    if (CExtCmdItem* build = g_CmdManager->CmdGetPtr(profile, ID_BUILD); build && !build->m_icon.isNull())
        g_CmdManager->CmdAllocPtr(profile, ID_CLEAR_CACHE_BUILD)->m_icon = build->m_icon;

    // Status bar: message pane, disc type, gauge.
    if (!m_statusBar.Create(this, kStatusStyle, ID_STATUSBAR))
        return -1;
    const UINT messagePane = 0;
    // This pane keeps index 0, where SetStatusText writes.
    m_statusBar.SetIndicators(&messagePane, 1);
    if (!m_discType.Create(kVisibleChild, RECT{0, 0, 100, CExtStatusControlBar::kHeight}, &m_statusBar, ID_DISC_TYPE))
        return -1;
    m_discType.AddString(u"Single Layer");
    m_discType.AddString(u"Double Layer");
    m_discType.SetCurSel(0);
    if (!m_gauge.Create(kVisibleChild, RECT{0, 0, 200, CExtStatusControlBar::kHeight}, &m_statusBar, ID_GAUGE))
        return -1;
    m_gauge.SetPos(RoundMB(global.GetProjectSizeMB()));
    m_gauge.Invalidate();
    // Gives the gauge the range and capacity of the entry selected above. Until then m_capacity is
    // -1, for which MarkX finds no mark.
    OnDiscTypeChanged();
    m_statusBar.AddPane(ID_GAUGE, 1);
    m_statusBar.SetPaneWidth(1, 200);
    m_statusBar.SetPaneControl(&m_gauge, ID_GAUGE);
    // Inserted at index 1 as well, which pushes the gauge to index 2. The gauge's width was
    // therefore set while it was still at 1, and the index 1 in the next call means the disc type.
    m_statusBar.AddPane(ID_DISC_TYPE, 1);
    m_statusBar.SetPaneInfo(1, ID_DISC_TYPE, 0x0100 /* no borders */, 100);
    m_statusBar.SetPaneControl(&m_discType, ID_DISC_TYPE);
    m_discType.EnableWindow(TRUE);

    // Panes and the windows in them.
    if (!CreatePane(m_treePane, kTreeCaption, ID_TREE_PANE, kTreeStyle, SIZE{300, 220}, SIZE{220, 300})
        || !CreateRole(AppRole::ProjectTree, &m_treePane, RECT{0, 0, 220, 300}, kVisibleChild | kTreeCtrlStyles, UINT(-1)))
        return -1;
    // OnDestroy clears the listeners by the same slot numbers, 0 for the tree and 2 for the
    // properties; change them together.
    global.SetListener(m_roles[std::size_t(AppRole::ProjectTree)].listener, 0);
    if (!CreatePane(m_jobsPane, kJobsCaption, ID_JOBS_PANE, kJobsStyle, SIZE{400, 220}, SIZE{220, 400})
        || !m_jobList.Create(kVisibleChild, RECT{0, 0, 400, 220}, &m_jobsPane, UINT(-1), WM_JOB_FINISHED))
        return -1;
    // The list is a child of the pane, but its WM_JOB_FINISHED is handled by the frame, which is
    // therefore made its owner.
    m_jobList.SetOwner(this);
    if (!CreatePane(m_tabsPane, kTabsCaption, ID_TABS_PANE, kTabsStyle, SIZE{400, 200}, SIZE{200, 400})
        || !m_pages.Create(&m_tabsPane, RECT{0, 0, 200, 400}, 0xFFFF, kVisibleChild))
        return -1;
    m_pages.ModifyContainerStyle(0, 0xA250E);
    RECT pageRect;
    m_pages.GetClientRect(&pageRect);
    // The pages are created without WS_VISIBLE, unlike the contents of the other panes, because
    // the tab container chooses which one shows.
    if (!CreateRole(AppRole::WidgetPalette, &m_pages, pageRect, WS_CHILD, 0)
        || !m_pages.PageInsert(GetRoleWindow(AppRole::WidgetPalette), CLangModule::Get().LoadString(kPaletteCaption))
        || !CreateRole(AppRole::AssetExplorer, &m_pages, pageRect, WS_CHILD, 0)
        || !m_pages.PageInsert(GetRoleWindow(AppRole::AssetExplorer), CLangModule::Get().LoadString(kExplorerCaption)))
        return -1;
    m_pages.PageSelectionSet(0);
    if (!CreatePane(m_propertiesPane, kPropertiesCaption, ID_PROPERTIES_PANE, kTreeStyle, SIZE{500, 220}, SIZE{220, 500})
        || !CreateRole(AppRole::Properties, &m_propertiesPane, RECT{0, 0, 220, 220}, kVisibleChild, 0))
        return -1;
    global.SetListener(m_roles[std::size_t(AppRole::Properties)].listener, 2);

    // Docking and the default arrangement.
    for (CExtControlBar* pane : {&m_treePane, &m_tabsPane, &m_propertiesPane, &m_jobsPane})
        pane->EnableDocking(CBRS_ALIGN_ANY);
    if (!CExtControlBar::FrameEnableDocking(this) || !CExtControlBar::FrameInjectAutoHideAreas(this))
        return -1;
    m_tabsPane.DockControlBar(AFX_IDW_DOCKBAR_RIGHT, 1, this, false);
    m_treePane.DockControlBar(AFX_IDW_DOCKBAR_LEFT, 2, this, false);
    m_propertiesPane.DockControlBar(AFX_IDW_DOCKBAR_LEFT, 2, this, false);
    // Places the properties pane relative to the tree pane, so the tree pane has to be docked
    // first.
    m_propertiesPane.DockControlBarLTRB(&m_treePane, false);
    m_jobsPane.DockControlBar(AFX_IDW_DOCKBAR_BOTTOM, 2, this, false);
    // Hidden before the default layout is recorded, so Reset layout hides the job pane too. A
    // build brings it up through ShowJobPane.
    CExtControlBar::ShowControlBar(this, ID_JOBS_PANE, false);

    g_CmdManager->SetBasicCommands(profile, {57600, 57601, 57603, 57665, 57664, 57634, 57635, 57637, 57643, 32898,
                                             32899, 32901});

    // The arrangement as made, for Reset layout; then the user's own.
    {
        // Must run before the user's layout is loaded, or that one would be recorded as the
        // default. Closing the archive flushes its buffer into m_defaultLayout.
        CArchive archive(&m_defaultLayout, CArchive::store, 4096);
        CExtControlBar::ProfileBarStateSerialize(archive, this, nullptr);
        archive.Close();
    }
    // The placement is only read into m_placement here; ActivateFrame moves the window.
    CExtControlBar::ProfileBarStateLoad(this, kLayoutSection, &m_placement);

    if (!CreateRole(AppRole::CommandRouter, this, RECT{0, 0, 0, 0}, WS_CHILD, 0))
        return -1;

    // The frame announces itself as main window and status bar only after every step that can
    // fail, so a failed creation never sets these two.
    global.SetMainWindow(m_hWnd);
    global.SetStatusBar(this);
    return 0;
}

void CMainFrame::OnDestroy()
{
    // The document outlives the frame: its later notifications and status
    // texts must find nothing of the frame.
    CGlobal& global = CGlobal::Instance();
    // The main window and the listeners are cleared only if they are still this frame's, so a
    // successor that has already registered keeps its place. The status bar is cleared without
    // such a test.
    if (global.GetMainWindow() == m_hWnd)
        global.SetMainWindow(nullptr);
    global.SetStatusBar(nullptr);
    const std::pair<AppRole, int> roleSlots[] = {{AppRole::ProjectTree, 0}, {AppRole::Properties, 2}};
    for (const auto& [role, slot] : roleSlots) {
        CProjectListener* listener = m_roles[std::size_t(role)].listener;
        if (listener && global.GetListener(slot) == listener)
            global.SetListener(nullptr, slot);
    }
    CFrameWnd::OnDestroy();
}

void CMainFrame::SetStatusText(const CString& text)
{
    // Texts may come before the status bar is created or after it is gone; they are dropped then.
    if (::IsWindow(m_statusBar.m_hWnd))
        m_statusBar.SetPaneText(0, text);
}

void CMainFrame::OnDiscTypeSelEndOk()
{
    OnDiscTypeChanged();
}

void CMainFrame::OnDiscTypeChanged()
{
    // Index 1 is "Double Layer", the second string added in OnCreate. Any other value, no
    // selection included, counts as single layer. Each range ends above its capacity, which leaves
    // room for the mark and an overfull disc: 4700 of 5000, or 8540 of 10000.
    if (m_discType.GetCurSel() == 1) {
        m_gauge.SetRange(0, 10000);
        m_gauge.m_capacity = 8540;
    } else {
        m_gauge.SetRange(0, 5000);
        m_gauge.m_capacity = 4700;
    }
    if (::IsWindow(m_gauge.m_hWnd))
        m_gauge.Invalidate();
}

void CMainFrame::UpdateGaugeFromProject()
{
    m_gauge.SetPos(RoundMB(CGlobal::Instance().GetProjectSizeMB()));
    m_gauge.Invalidate();
}

// ---- Layout and placement -----------------------------------------------------

void CMainFrame::ActivateFrame(int cmdShow)
{
    // A nonzero showCmd means a stored placement is still waiting. It is used once and then
    // overrides cmdShow; later activations follow their argument.
    if (m_placement.showCmd != 0) {
        // The screens' work areas, the primary first.
        std::vector<RECT> screens;
        if (QScreen* primary = QGuiApplication::primaryScreen()) {
            const QRect g = primary->availableGeometry();
            // QRect's right and bottom are the last pixels inside, while a RECT ends one past
            // them: a screen 1920 wide starting at 0 has right() 1919 and needs 1920.
            screens.push_back(RECT{g.left(), g.top(), g.right() + 1, g.bottom() + 1});
        }
        // This list contains the primary screen again; the entry pushed above is what puts it
        // first.
        for (QScreen* screen : QGuiApplication::screens()) {
            const QRect g = screen->availableGeometry();
            screens.push_back(RECT{g.left(), g.top(), g.right() + 1, g.bottom() + 1});
        }
        FitPlacementToScreens(m_placement, screens);
        const int show = int(m_placement.showCmd);
        MoveWindow(m_placement.rcNormalPosition);
        // Cleared before the base call, so an activation arriving during that call does not apply
        // the placement again.
        m_placement.showCmd = 0;
        CFrameWnd::ActivateFrame(show);
        return;
    }
    CFrameWnd::ActivateFrame(cmdShow);
}

BOOL CMainFrame::DestroyWindow()
{
    // Layout and placement are read from the live window, so they are saved before the base class
    // destroys it. A frame without a window saves nothing.
    if (::IsWindow(m_hWnd)) {
        WINDOWPLACEMENT placement;
        GetWindowPlacement(&placement);
        CExtControlBar::ProfileBarStateSave(this, kLayoutSection, &placement);
        g_CmdManager->ProfileWndRemove(m_hWnd);
    }
    return CFrameWnd::DestroyWindow();
}

void CMainFrame::OnResetLayout()
{
    // Recording the layout, or an earlier reset, leaves the file position at the end, so each
    // reset has to rewind first.
    m_defaultLayout.SeekToBegin();
    try {
        CArchive archive(&m_defaultLayout, CArchive::load, 4096);
        CExtControlBar::ProfileBarStateSerialize(archive, this, nullptr);
        archive.Close();
    } catch (CException& e) {
        // A failed read is not reported; the frame is still laid out and repainted below with
        // whatever was restored up to then.
        e.Delete();
    }
    RecalcLayout();
    // Repaints every top-level window of the application, not just the frame.
    for (QWidget* window : QApplication::topLevelWidgets())
        window->update();
}

BOOL CMainFrame::PreTranslateMessage(MSG* msg)
{
    // The menu bar sees each message before the frame does and can consume it. The handle test
    // covers messages that come before the bar is created.
    if (m_menuBar.m_hWnd && m_menuBar.PreTranslateMessage(msg))
        return TRUE;
    return CFrameWnd::PreTranslateMessage(msg);
}
