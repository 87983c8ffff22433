#pragma once
// CDlgPref: the preferences, five pages of application settings: general,
// folders, the default palette, the default button colours and the user
// tools. Pages write the settings only in their Apply (the Apply button for
// the visible page, OK for all); the dialog changes no project object.

#include "app/CDlgPrefClr.h"
#include "app/CDlgPrefPages.h"
#include "app/CDlgPrefTool.h"
#include "ui/shell/CDlgPropTab.h"

class CDlgPref : public CDlgPropTab {
public:
    enum Page : int { PAGE_GENERAL = 0, PAGE_FOLDERS = 1, PAGE_PALETTE = 2, PAGE_COLORS = 3, PAGE_TOOLS = 4 };

    explicit CDlgPref(CWnd* parent);

    int GetPageCount() override { return 5; }
    CDlgPropTabPage* CreatePage(int index, CString& title) override;

    CDlgPrefGen& GetGeneralPage() { return m_general; }
    CDlgPrefDir& GetFoldersPage() { return m_folders; }
    CDlgPrefPal& GetPalettePage() { return m_palette; }
    CDlgPrefClr& GetColorsPage() { return m_colors; }
    CDlgPrefTool& GetToolsPage() { return m_tools; }

protected:
    /// The base creation, then the palette page tells the colour page of
    /// its Apply.
    int OnCreate(LPCREATESTRUCT create) override;

private:
    CDlgPrefGen m_general;
    CDlgPrefDir m_folders;
    CDlgPrefPal m_palette;
    CDlgPrefClr m_colors;
    CDlgPrefTool m_tools;
};
