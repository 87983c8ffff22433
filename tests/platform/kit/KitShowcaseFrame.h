/*
 * Build creates a frame window and everything inside it, parents before children, because each
 * Create call takes its parent's address. It fills the status bar first, then the bars with their
 * contents, then the list that acts as the view. Docking comes last, when all the bars exist,
 * followed by hiding the job pane and a single layout pass. The frame, bars and controls are plain
 * members, so a caller keeps the ShowcaseFrame alive as long as the window is in use.
 */
#pragma once
// The frame the kit tests and the showcase build: a project tree on the
// left with the properties pane half-split under it, tabs on the right, a
// hidden job pane at the bottom, a status bar with panes of 100 and 200
// pixels and a list as the view.

#include "platform/kit/CExtControlBar.h"
#include "platform/kit/CExtPaintManager.h"
#include "platform/kit/CExtStatusControlBar.h"
#include "platform/kit/CExtTabPageContainerWnd.h"
#include "platform/win/CListCtrl.h"
#include "platform/win/CTreeCtrl.h"
#include "platform/win/WinControls.h"

#include <memory>

// Each pane needs an id of its own: ShowControlBar in Build picks out the job pane by its number
// alone.
constexpr UINT kTreePane = 32898;
constexpr UINT kTabsPane = 32899;
constexpr UINT kJobPane = 32900;
constexpr UINT kPropertiesPane = 32901;

// Members are destroyed in reverse order of declaration, so the frame, declared first, goes after
// the bars and controls that were created inside it.
struct ShowcaseFrame {
    CFrameWnd frame;
    CExtControlBar tree, tabs, jobs, properties;
    CTreeCtrl treeCtrl;
    CExtTabPageContainerWnd pages;
    CStatic palette, explorer, propertiesText;
    CListCtrl jobList, view;
    CExtStatusControlBar status;
    CComboBox discType;
    CStatic gauge;

    bool Build()
    {
        if (!frame.CreateEx(0, nullptr, u"Kit showcase", 0x00CF0000, RECT{0, 0, 900, 600}, nullptr, 0))
            return false;
        status.Create(&frame);
        const UINT message = 0;
        status.SetIndicators(&message, 1);
        discType.Create(0x40000000 | 0x10000000 | CBS_DROPDOWNLIST, RECT{0, 0, 100, 200}, &status, 33998);
        discType.AddString(u"Single Layer");
        discType.AddString(u"Double Layer");
        discType.SetCurSel(0);
        gauge.Create(u"4.38 Gb", 0x40000000 | 0x10000000 | SS_CENTER, RECT{0, 0, 200, 18}, &status, 33997);
        // Both panes are added at index 1, so the second pushes the first to the right: the bar
        // ends as message pane, 33998 (100 pixels), 33997 (200 pixels). Each SetPaneWidth(1, ...)
        // must therefore follow its own AddPane directly; the controls are attached by id, which
        // the shift doesn't affect.
        status.AddPane(33997, 1);
        status.SetPaneWidth(1, 200);
        status.SetPaneControl(&gauge, 33997);
        status.AddPane(33998, 1);
        status.SetPaneWidth(1, 100);
        status.SetPaneControl(&discType, 33998);
        status.SetWindowText(u"Ready");

        tree.m_sizeDockedH = SIZE{300, 220};
        tree.m_sizeDockedV = SIZE{220, 300};
        tree.Create(u"Project", &frame, kTreePane, 0x5040143C);
        treeCtrl.Create(0x40000000 | 0x10000000 | TVS_HASBUTTONS | TVS_LINESATROOT, RECT{0, 0, 100, 100}, &tree, 1);
        const HTREEITEM menus = treeCtrl.InsertItem(u"Menus");
        treeCtrl.InsertItem(u"Main menu", menus);
        treeCtrl.InsertItem(u"Chapters", menus);
        treeCtrl.InsertItem(u"Tracks");
        // Expanding comes after the children are inserted, as an item without children has nothing
        // to open.
        treeCtrl.Expand(menus, TVE_EXPAND);
        jobs.m_sizeDockedH = SIZE{400, 220};
        jobs.m_sizeDockedV = SIZE{220, 400};
        jobs.Create(u"Jobs", &frame, kJobPane, 0x5040823C);
        jobList.Create(0x40000000 | 0x10000000 | LVS_REPORT, RECT{0, 0, 100, 100}, &jobs, 1);
        tabs.m_sizeDockedH = SIZE{400, 200};
        tabs.m_sizeDockedV = SIZE{200, 400};
        tabs.Create(u"Tabs", &frame, kTabsPane, 0x5040413C);
        pages.Create(&tabs, RECT{0, 0, 200, 300});
        palette.Create(u"Widget palette", 0x40000000 | SS_CENTER, RECT{0, 0, 10, 10}, &pages, 0);
        explorer.Create(u"Asset explorer", 0x40000000 | SS_CENTER, RECT{0, 0, 10, 10}, &pages, 0);
        pages.PageInsert(&palette, u"Widgets");
        pages.PageInsert(&explorer, u"Assets");
        pages.PageSelectionSet(0);
        properties.m_sizeDockedH = SIZE{500, 220};
        properties.m_sizeDockedV = SIZE{220, 500};
        properties.Create(u"Properties", &frame, kPropertiesPane, 0x5040143C);
        propertiesText.Create(u"No selection", 0x40000000 | 0x10000000, RECT{0, 0, 10, 10}, &properties, 1);

        view.Create(0x40000000 | 0x10000000 | LVS_REPORT, RECT{0, 0, 100, 100}, &frame, AFX_IDW_PANE_FIRST);
        view.InsertColumn(0, u"Name", LVCFMT_LEFT, 160);
        view.InsertColumn(1, u"Kind", LVCFMT_LEFT, 120);
        view.InsertColumn(2, u"Length", LVCFMT_RIGHT, 80);
        // The row has to exist before its other columns can be set. Even rows read "Menu
        // background / Still image", odd rows "Chapter clip / MPEG video".
        for (int i = 0; i < 12; ++i) {
            view.InsertItem(i, i % 2 ? u"Chapter clip" : u"Menu background");
            view.SetItemText(i, 1, i % 2 ? u"MPEG video" : u"Still image");
            view.SetItemText(i, 2, u"0:42");
        }

        CExtControlBar::FrameEnableDocking(&frame);
        CExtControlBar::FrameInjectAutoHideAreas(&frame);
        tabs.DockControlBar(AFX_IDW_DOCKBAR_RIGHT, 1, &frame, false);
        tree.DockControlBar(AFX_IDW_DOCKBAR_LEFT, 2, &frame, false);
        properties.DockControlBar(AFX_IDW_DOCKBAR_LEFT, 2, &frame, false);
        // The properties pane is placed relative to the tree, so the tree must already be docked
        // at this point.
        properties.DockControlBarLTRB(&tree, false);
        jobs.DockControlBar(AFX_IDW_DOCKBAR_BOTTOM, 2, &frame, false);
        // The job pane is docked before it is hidden, so it already has its place at the bottom
        // when a test shows it.
        CExtControlBar::ShowControlBar(&frame, kJobPane, false);
        frame.RecalcLayout();
        return true;
    }
};
