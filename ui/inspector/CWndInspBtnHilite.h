#pragma once
// CWndInspBtnHilite: the highlight page of the button pane. It chooses how
// the button's highlight shape is made (none, an outline of a width, a plain
// box, the widget's mask), previews the shape at 4:3 and hosts the
// per-button colour pane. Each change, colour edits included, is sent to
// the owner as the page's report message (wParam 0, lParam 0).

#include "platform/kit/CExtControls.h"
#include "ui/controls/CCtrlComboBtn.h"
#include "ui/controls/CCtrlDIB.h"
#include "ui/controls/CCtrlScroll.h"
#include "ui/controls/CExtLayoutWnd.h"
#include "ui/controls/CWndAspect.h"
#include "ui/inspector/CWndInspBtnColor.h"

class CDvdMenuButton;

class CWndInspBtnHilite : public CExtLayoutWnd {
    DECLARE_DYNAMIC(CWndInspBtnHilite)
public:
    static constexpr UINT ID_MODE = 4096;
    static constexpr UINT ID_ASPECT = 4097;
    static constexpr UINT ID_WIDTH_LABEL = 4098;
    static constexpr UINT ID_WIDTH = 4099;
    static constexpr UINT ID_COLORS = 4100;
    static constexpr UINT WM_COLORS_CHANGED = WM_USER + 20;
    /// The report message until Create is given the owner's.
    static constexpr UINT WM_DEFAULT_REPORT = WM_USER + 1;
    static constexpr int kMaxWidth = 20;

    CWndInspBtnHilite();
    BOOL Create(CWnd* parent, const RECT& rect, DWORD style, UINT reportMessage, UINT id);

    /// Binds the button (null unbinds), passes it to the colour pane and
    /// refreshes.
    virtual void SetButton(CDvdMenuButton* button);
    CWnd* GetPageWindow() { return &m_scroller; }

    CCtrlComboBtn& GetModeCombo() { return m_mode; }
    CExtComboBox& GetWidthCombo() { return m_width; }
    CExtLabel& GetWidthLabel() { return m_widthLabel; }
    CCtrlDIB& GetPreview() { return m_preview; }
    CWndInspBtnColorComp& GetColorPane() { return m_colors; }

    void RecalcLayout(UINT type, int cx, int cy) override;
    LRESULT OnLayoutRequest(int id, LayoutRequest* request) override;
    BOOL EraseBackground(CDC* dc) override;

protected:
    virtual int OnCreate(LPCREATESTRUCT cs);
    void OnModeChosen();
    void OnWidthChosen();
    LRESULT OnColorsChanged(WPARAM, LPARAM);
    HBRUSH OnCtlColor(CDC* dc, CWnd* wnd, UINT ctlType);
    void Refresh();
    void Report();

    CDvdMenuButton* m_button = nullptr;  // not owned
    CCtrlScroll m_scroller;
    CCtrlComboBtn m_mode;
    CWndAspect m_aspect;
    CCtrlDIB m_preview;
    CExtLabel m_widthLabel;
    CExtComboBox m_width;
    CWndInspBtnColorComp m_colors;
    UINT m_reportMessage = WM_DEFAULT_REPORT;

    DECLARE_MESSAGE_MAP()
};
