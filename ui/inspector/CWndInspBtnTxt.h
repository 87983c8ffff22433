#pragma once
// CWndInspBtnTxt: the text page of the button pane: the caption's text
// record in the text editor panel, where the caption sits beside the button
// (above, below, left, right, centred), its offset from there, and whether
// it shows. Each edit is written to the button and reported to the owner
// (the pane) with the page's report message: wParam 0, or the editor's
// wParam (1 while the caption is typed), lParam 0.

#include "platform/kit/CExtControls.h"
#include "ui/controls/CCtrlComboBtn.h"
#include "ui/controls/CCtrlEditNumeric.h"
#include "ui/controls/CExtLayoutSizer.h"
#include "ui/controls/CExtLayoutWnd.h"
#include "ui/inspector/CWndTextEditor.h"

class CDvdMenuButton;

class CWndInspBtnTxt : public CExtLayoutWnd {
    DECLARE_DYNAMIC(CWndInspBtnTxt)
public:
    static constexpr UINT ID_EDITOR = 4096;
    static constexpr UINT ID_PLACEMENT = 4097;
    static constexpr UINT ID_X = 4098;
    static constexpr UINT ID_Y = 4099;
    static constexpr UINT ID_VISIBLE = 4100;
    static constexpr UINT ID_SIZER = 4101;
    static constexpr UINT ID_PLACEMENT_LABEL = 4102;
    static constexpr UINT ID_X_LABEL = 4103;
    static constexpr UINT ID_Y_LABEL = 4104;
    /// The text editor's report.
    static constexpr UINT WM_EDITOR_REPORT = WM_USER + 10;
    static constexpr int kMaxOffset = 500;

    CWndInspBtnTxt();
    /// Stores the report message and creates the page ("CWndInspBtnTxt").
    BOOL Create(CWnd* parent, const RECT& rect, DWORD style, UINT reportMessage, UINT id);
    /// Binds the button (not owned; null unbinds); Refresh shows it.
    void SetButton(CDvdMenuButton* button) { m_button = button; }
    CDvdMenuButton* GetButton() const { return m_button; }
    /// Fills the controls from the bound button, or defaults without one.
    void Refresh();
    /// The combo item of a placement, and the placement of an item.
    static int PlacementToItem(int placement);
    static int ItemToPlacement(int item);
    LRESULT OnLayoutRequest(int id, LayoutRequest* request) override;

    CWndTextEditor& GetEditor() { return m_editor; }
    CCtrlComboBtn& GetPlacementCombo() { return m_placement; }
    CCtrlEditInteger& GetOffsetEdit(int index) { return index == 0 ? m_x : m_y; }
    CExtCheckBox& GetVisibleBox() { return m_visible; }

protected:
    int OnCreate(LPCREATESTRUCT cs);
    HBRUSH OnCtlColor(CDC* dc, CWnd* wnd, UINT ctlType);
    void OnPlacementChosen();
    void OnVisibleClicked();
    LRESULT OnEditorReport(WPARAM wParam, LPARAM);
    LRESULT OnEditEnter(WPARAM key, LPARAM id);
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    void Report(WPARAM wParam);

    CExtLayoutSizer m_sizer;
    CWndTextEditor m_editor;
    CCtrlComboBtn m_placement;
    CCtrlEditInteger m_x;
    CCtrlEditInteger m_y;
    CExtCheckBox m_visible;
    CExtLabel m_labels[3];  // placement, x, y
    CDvdMenuButton* m_button = nullptr;  // not owned
    UINT m_reportMessage = WM_USER;

    DECLARE_MESSAGE_MAP()
};
