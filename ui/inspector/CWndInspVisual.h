#pragma once
// CWndInspVisual: the visual page. It edits one CMenuVisual, the picture
// source of a menu background, a button or a drop zone: the source file
// (none, the last file the page showed, or browse), the offset, the scale,
// and by the source's kind the video controls (poster frame and play range)
// or the layer controls (the layer shown). A preview shows the source.
//
// Every change is reported to the owner (else the parent) by a posted
// report message: wParam 1 while the user is still dragging, else 0.

#include "model/menus/CMenuVisual.h"
#include "platform/kit/CExtControls.h"
#include "ui/controls/CCtrlComboBtn.h"
#include "ui/controls/CCtrlDIB.h"
#include "ui/controls/CCtrlEditNumeric.h"
#include "ui/controls/CCtrlScroll.h"
#include "ui/controls/CCtrlSlider.h"
#include "ui/controls/CExtLayoutWnd.h"
#include "ui/inspector/CWndPSDCtrl.h"
#include "ui/inspector/CWndVideoCtrl.h"

class CVisualSource;

class CWndInspVisual : public CExtLayoutWnd {
    DECLARE_DYNAMIC(CWndInspVisual)
public:
    /// The report message until Create is given the owner's.
    static constexpr UINT WM_DEFAULT_REPORT = WM_USER + 10;
    static constexpr UINT ID_SOURCE = 4096;
    static constexpr UINT ID_X_LABEL = 4097;
    static constexpr UINT ID_Y_LABEL = 4098;
    static constexpr UINT ID_X = 4099;
    static constexpr UINT ID_Y = 4100;
    static constexpr UINT ID_SCALE_LABEL = 4101;
    static constexpr UINT ID_SCALE = 4102;
    static constexpr UINT ID_PREVIEW = 4103;
    static constexpr UINT ID_VIDEO = 4104;
    static constexpr UINT ID_LAYERS = 4105;
    static constexpr UINT ID_SHAPE_NOTE = 4107;
    /// Panel modes: no sub-panel, the video controls, the layer controls.
    enum PanelMode { PANEL_NONE = 0, PANEL_VIDEO = 1, PANEL_LAYERS = 2 };

    CWndInspVisual();
    /// Stores the report message and creates the page ("CWndInspVisual").
    BOOL Create(CWnd* parent, const RECT& rect, DWORD style, UINT reportMessage, UINT id);

    /// Binds the visual (not owned; null unbinds) and the shape image of the
    /// item's widget (null for none), then refreshes.
    void SetVisual(CMenuVisual* visual, CVisualSource* shape);
    CMenuVisual* GetVisual() const { return m_visual; }
    /// What the owner's tab container shows: the scroller holding the page.
    CWnd* GetPageWindow() { return &m_scroller; }
    /// Posts the report message with wParam flag to the owner, else the parent.
    void PostChange(int flag);

    /// The slider position that shows a scale; the scale a position gives.
    static int ScaleToPosition(float scale);
    static float PositionToScale(int position);

    int GetPanelMode() const { return m_panelMode; }
    int GetContentHeight() const { return m_contentHeight; }
    const CMenuVisual& GetOwnVisual() const { return m_own; }
    CCtrlComboBtn& GetSourceCombo() { return m_source; }
    CCtrlEditInteger& GetOffsetEdit(int index) { return index == 0 ? m_x : m_y; }
    CCtrlSlider& GetScaleSlider() { return m_scale; }
    CExtLabel& GetScaleLabel() { return m_scaleLabel; }
    CCtrlDIB& GetPreview() { return m_preview; }
    CWndVideoCtrl& GetVideoControls() { return m_video; }
    CWndPSDCtrl& GetLayerControls() { return m_layers; }
    CStatic& GetShapeNote() { return m_shapeNote; }

    LRESULT OnLayoutRequest(int id, LayoutRequest* request) override;

protected:
    int OnCreate(LPCREATESTRUCT cs);
    HBRUSH OnCtlColor(CDC* dc, CWnd* wnd, UINT ctlType);
    void OnHScroll(UINT code, UINT pos, CScrollBar* bar);
    void OnSourceChosen();
    LRESULT OnPanelPreview(WPARAM id, LPARAM);
    LRESULT OnPanelChanged(WPARAM id, LPARAM dragging);
    LRESULT OnEditEnter(WPARAM key, LPARAM id);
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

    void Refresh();
    void ShowScale(float scale);
    void ShowStill(CVisualSource* source);

    CCtrlComboBtn m_source;
    CExtLabel m_xLabel;
    CExtLabel m_yLabel;
    CCtrlEditInteger m_x;
    CCtrlEditInteger m_y;
    CExtLabel m_scaleLabel;
    CCtrlSlider m_scale;
    CCtrlDIB m_preview;
    CStatic m_shapeNote;
    CWndVideoCtrl m_video;
    CWndPSDCtrl m_layers;
    CCtrlScroll m_scroller;
    CMenuVisual* m_visual = nullptr;  // not owned
    CMenuVisual m_own;
    CVisualSource* m_shape = nullptr;  // not owned
    int m_panelMode = PANEL_NONE;
    int m_contentHeight = 160;
    UINT m_reportMessage = WM_DEFAULT_REPORT;
    int m_offsetLabelWidth = -1;

    DECLARE_MESSAGE_MAP()
};

/// The file name an asset token names: the asset's own answer, else (a file
/// that is missing or cannot be read) the last part of the token's path.
CString AssetFileName(const CAssetToken& token);
