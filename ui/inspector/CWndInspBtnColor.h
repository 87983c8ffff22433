#pragma once
// The button colour panes. A menu keeps its button highlight colours in a
// table of three colour groups by three states (state 0 one record shared by
// every group); two panes edit it: CWndInspBtnColor, the menu-level pane of
// the overlay page, which edits the group chosen on the pane, and
// CWndInspBtnColorComp, the per-button pane of the highlight page, which
// edits the bound button's group and can move the button to another group.
// Each holds a simple page (entry 3's palette colour and contrast per state)
// and an advanced page (all four entries of one state).
//
// The per-button classes are the menu-level ones built compact: no sliders,
// pages placed directly, the compact colour table.
//
// Pages report to their container, which refreshes the other page and
// reports on to its owner, so that an edit reaches the document as the
// owner's own edit.

#include "platform/kit/CExtControls.h"
#include "ui/controls/CCtrlComboPageContainer.h"
#include "ui/controls/CCtrlScroll.h"
#include "ui/controls/CCtrlSlider.h"
#include "ui/controls/CExtCustomColorButton.h"
#include "ui/controls/CExtLayoutWnd.h"
#include "ui/inspector/CWndInspCommon_Color.h"

#include <memory>

class CDvdMenu;
class CDvdMenuButton;

class CWndInspBtnColorCommon : public CExtLayoutWnd {
    DECLARE_DYNAMIC(CWndInspBtnColorCommon)
public:
    static constexpr UINT ID_GROUP_LABEL = 4096;
    static constexpr UINT ID_FIRST_GROUP = 4097;
    static constexpr int kGroups = 3;
    static constexpr int kStates = 3;

    CWndInspBtnColorCommon(const ExtLayoutEntry* table, bool compact);
    BOOL Create(CWnd* parent, const RECT& rect, DWORD style, UINT reportMessage);

    /// Forgets the button, binds the menu and refreshes.
    virtual void SetMenu(CDvdMenu* menu);
    /// Binds the button and its menu and refreshes.
    virtual void SetButton(CDvdMenuButton* button);
    virtual void Refresh() = 0;
    /// Writes the page into the table (simple pages) and reports.
    virtual void Apply(int group) = 0;

    /// The bound button's group, else the checked group button (0 for none).
    int ShownGroup() const;
    CButton& GetGroupButton(int group) { return m_groups[group]; }
    /// A group button clicked as the user does.
    void OnGroupClicked(int group);

protected:
    virtual int OnCreate(LPCREATESTRUCT cs);
    virtual LRESULT OnColorChosen(WPARAM color, LPARAM cookie);
    /// The palette buttons' custom-colour command: the palette dialog.
    LRESULT OnEditPalette(WPARAM, LPARAM);
    int CheckedGroup() const;
    void CheckGroup(int group);
    /// Moves a bound button to the checked group, then Apply.
    void ApplyCurrent();
    /// Reports the page's edit to the container; lParam 1 while a slider is
    /// dragged (the model changed, the undo step comes with the release).
    void Report();
    HBRUSH OnCtlColor(CDC* dc, CWnd* wnd, UINT ctlType);
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

    CDvdMenuButton* m_button = nullptr;  // not owned
    CDvdMenu* m_menu = nullptr;          // not owned
    UINT m_reportMessage = WM_USER;
    CExtLabel m_groupLabel;
    CExtRadioButton m_groups[kGroups];
    bool m_compact;
    // True while the edit reported is a slider drag in progress.
    bool m_dragging = false;

    DECLARE_MESSAGE_MAP()
};

class CWndInspBtnColorSmp : public CWndInspBtnColorCommon {
    DECLARE_DYNAMIC(CWndInspBtnColorSmp)
public:
    explicit CWndInspBtnColorSmp(bool compact = false);

    void Refresh() override;
    void Apply(int group) override;

    CExtCustomColorButton& GetPaletteButton(int state) { return m_palette[state]; }
    CExtComboBox& GetContrastCombo(int state) { return m_contrast[state]; }
    CCtrlSlider& GetSlider(int state) { return m_sliders[state]; }

    UINT RowLabelId(int state) const;
    UINT PaletteId(int state) const { return RowLabelId(state) + 1; }
    UINT ContrastId(int state) const { return RowLabelId(state) + 2; }
    UINT SliderId(int state) const { return RowLabelId(state) + 3; }

    LRESULT OnLayoutRequest(int id, LayoutRequest* request) override;
    void RecalcLayout(UINT type, int cx, int cy) override;
    BOOL EraseBackground(CDC* dc) override;

protected:
    int OnCreate(LPCREATESTRUCT cs) override;
    LRESULT OnColorChosen(WPARAM color, LPARAM cookie) override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    void OnHScroll(UINT code, UINT pos, CScrollBar* bar);
    void ColorSliders();

    CExtLabel m_headings[3];
    CExtLabel m_rows[kStates];
    CExtCustomColorButton m_palette[kStates];
    CExtComboBox m_contrast[kStates];
    CCtrlSlider m_sliders[kStates];
    int m_rowWidth = -1;

    DECLARE_MESSAGE_MAP()
};

class CWndInspBtnColorCompSmp : public CWndInspBtnColorSmp {
    DECLARE_DYNAMIC(CWndInspBtnColorCompSmp)
public:
    CWndInspBtnColorCompSmp() : CWndInspBtnColorSmp(true) {}
};

class CWndInspBtnColorAdv : public CWndInspBtnColorCommon {
    DECLARE_DYNAMIC(CWndInspBtnColorAdv)
public:
    static constexpr UINT ID_STATE = 4100;
    static constexpr UINT WM_COLOR_REPORT = WM_USER + 100;

    explicit CWndInspBtnColorAdv(bool compact = false);

    void Refresh() override;
    void Apply(int group) override;

    CExtComboBox& GetStateCombo() { return m_state; }
    CWndInspCommon_Color& GetColorPage() { return m_colorPage; }

    LRESULT OnLayoutRequest(int id, LayoutRequest* request) override;

protected:
    int OnCreate(LPCREATESTRUCT cs) override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    LRESULT OnColorReport(WPARAM record, LPARAM);

    CExtComboBox m_state;
    CExtLabel m_stateLabel;
    CWndInspCommon_Color m_colorPage;
};

class CWndInspBtnColorCompAdv : public CWndInspBtnColorAdv {
    DECLARE_DYNAMIC(CWndInspBtnColorCompAdv)
public:
    CWndInspBtnColorCompAdv() : CWndInspBtnColorAdv(true) {}
};

/// The menu-level container: pages in scrollers, bound by SetMenu.
class CWndInspBtnColor : public CExtLayoutWnd {
    DECLARE_DYNAMIC(CWndInspBtnColor)
public:
    static constexpr UINT ID_CONTAINER = 4096;
    /// What a page reports to its container.
    static constexpr UINT WM_PAGE_REPORT = WM_USER + 1;

    CWndInspBtnColor();
    /// The container reports each edit to its owner (else its parent) with
    /// reportMessage, wParam 1 while a slider is dragged (else 0) and lParam 0.
    BOOL Create(CWnd* parent, const RECT& rect, DWORD style, UINT id, UINT reportMessage);
    void SetMenu(CDvdMenu* menu);

    CWndInspBtnColorSmp& GetSimplePage() { return *m_simple; }
    CWndInspBtnColorAdv& GetAdvancedPage() { return *m_advanced; }
    CCtrlComboPageContainer& GetContainer() { return m_container; }

protected:
    CWndInspBtnColor(CWndInspBtnColorSmp* simple, CWndInspBtnColorAdv* advanced, bool compact);
    int OnCreate(LPCREATESTRUCT cs);
    LRESULT OnPageReport(WPARAM page, LPARAM dragging);
    HBRUSH OnCtlColor(CDC* dc, CWnd* wnd, UINT ctlType);

    CCtrlComboPageContainer m_container;
    std::unique_ptr<CWndInspBtnColorSmp> m_simple;
    std::unique_ptr<CWndInspBtnColorAdv> m_advanced;
    CCtrlScroll m_scrollers[2];
    CDvdMenu* m_menu = nullptr;          // not owned
    CDvdMenuButton* m_button = nullptr;  // not owned
    UINT m_reportMessage = WM_USER;
    bool m_compact;

    DECLARE_MESSAGE_MAP()
};

/// The per-button container: pages placed directly, bound by SetButton.
class CWndInspBtnColorComp : public CWndInspBtnColor {
    DECLARE_DYNAMIC(CWndInspBtnColorComp)
public:
    CWndInspBtnColorComp();
    void SetButton(CDvdMenuButton* button);
};
