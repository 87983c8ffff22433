#pragma once
// CDlgColorWnd: the colour picker pane: the kit's colour control with a
// choice of display modes, a swatch of the current colour and six number
// fields that show and edit it as red, green, blue and as hue, saturation,
// lightness (each 0-255). CDlgColorPopup hosts a pane in a modal dialog
// with OK and Cancel; the palette window and dialog derive from them.

#include "platform/kit/CExtColorCtrl.h"
#include "platform/kit/CExtControls.h"
#include "platform/win/CDialog.h"
#include "ui/controls/CCtrlColor.h"
#include "ui/controls/CCtrlEditNumeric.h"
#include "ui/controls/CExtLayoutWnd.h"

#include <memory>

/// The colour's hue, saturation and lightness, each 0-255 as the fields show them.
void ColorToHsl(COLORREF color, int& hue, int& saturation, int& lightness);
/// The colour of field values hue, saturation and lightness (each clamped to 0-255).
COLORREF HslToColor(int hue, int saturation, int lightness);

class CDlgColorWnd : public CExtLayoutWnd {
public:
    enum : UINT {
        ID_COLOR = 4096,
        ID_MODE = 4097,
        ID_SWATCH = 4098,
        ID_FIRST_LABEL = 4099,  // red, green, blue, hue, saturation, lightness
        ID_RED = 4105,
        ID_GREEN = 4106,
        ID_BLUE = 4107,
        ID_HUE = 4108,
        ID_SATURATION = 4109,
        ID_LIGHTNESS = 4110,
    };
    static constexpr int kFields = 6;

    explicit CDlgColorWnd(COLORREF initial, const ExtLayoutEntry* table = nullptr);
    /// The pane's own table: the mode choice over the colour control and the fields.
    static const ExtLayoutEntry* DefaultTable();

    BOOL Create(CWnd* parent, const RECT& rect, DWORD style, UINT id);
    /// Shows the colour in the control, the swatch and the six fields.
    void SetColor(COLORREF color);
    COLORREF GetColor() const { return m_color.GetColor(); }

    /// A number field was confirmed: the colour follows its group of fields.
    virtual LRESULT OnEditEnter(WPARAM code, LPARAM id);
    /// The colour control picked a colour.
    virtual LRESULT OnColorChanged(WPARAM code, LPARAM notification);

    LRESULT OnLayoutRequest(int id, LayoutRequest* request) override;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

    CExtComboBox& ModeBox() { return m_mode; }
    CExtColorCtrl& ColorControl() { return m_color; }
    CCtrlEditInteger& Field(int index) { return m_edits[index]; }

protected:
    int OnCreate(LPCREATESTRUCT create);
    void OnModeChosen();
    void OnFieldLeft(UINT id);

    DECLARE_MESSAGE_MAP()

private:
    CExtComboBox m_mode;
    CExtColorCtrl m_color;
    CCtrlColor m_swatch;
    CCtrlEditInteger m_edits[kFields];
    /// The values SetColor last put into the fields.
    int m_shown[kFields] = {};
    CExtLabel m_labels[kFields];
    int m_labelWidth = -1;
    int m_labelHeight = -1;
    COLORREF m_initial;
};

class CDlgColorPopup : public CDialog {
public:
    enum : UINT { ID_PANE = 4096 };
    static constexpr int kWidth = 360;
    static constexpr int kHeight = 340;

    CDlgColorPopup(COLORREF initial, CWnd* parent, const ExtLayoutEntry* table = nullptr);
    ~CDlgColorPopup() override;

    /// After DoModal answered IDOK: the colour the pane showed.
    COLORREF GetColor() const;
    CDlgColorWnd* GetPane() const { return m_pane.get(); }

    BOOL OnInitDialog() override;
    BOOL PreTranslateMessage(MSG* msg) override;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

protected:
    /// The pane the dialog hosts, built with the initial colour.
    virtual CDlgColorWnd* CreatePane(COLORREF initial);
    virtual LRESULT OnLayoutRequest(int id, LayoutRequest* request);
    SIZE DialogSize() const override { return SIZE{kWidth, kHeight}; }
    /// Lays the table out into the client area.
    void LayOut();

    void OnSize(UINT type, int cx, int cy);
    BOOL OnEraseBkgnd(CDC* dc);
    void OnGetMinMaxInfo(MINMAXINFO* info);

    DECLARE_MESSAGE_MAP()

    CExtLayoutManager m_layout;
    std::unique_ptr<CDlgColorWnd> m_pane;
    CExtButton m_ok;
    CExtButton m_cancel;
    COLORREF m_initial;
};
