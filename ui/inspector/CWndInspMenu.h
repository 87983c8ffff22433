#pragma once
// CWndInspMenu: the pane of a menu: its name and end target over four tabs:
// the general page (display mode and video system of every menu, forced
// select button, return target, audio, duration, still time), the visual of
// the menu's background, the overlay page (the layered picture laid over
// the whole menu, the layer used, the button colours) and the user
// operations. Every change of these pages travels as ChangeHint::MENU_CHANGED.

#include "assets/core/CAssetToken.h"
#include "model/menus/CMenuVisual.h"
#include "platform/kit/CExtControls.h"
#include "platform/mfc/CDWordArray.h"
#include "ui/controls/CCtrlComboBtn.h"
#include "ui/controls/CCtrlEditNumeric.h"
#include "ui/controls/CCtrlScroll.h"
#include "ui/controls/CExtLayoutWnd.h"
#include "ui/inspector/CWndInspBtnColor.h"
#include "ui/inspector/CWndInspCommon_NameTgtTab.h"
#include "ui/inspector/CWndInspCommon_TgtCombo.h"
#include "ui/inspector/CWndInspUop.h"
#include "ui/inspector/CWndInspVisual.h"

class CDvdMenu;
class CVisualLayers;

class CWndInspMenuGen : public CExtLayoutWnd {
    DECLARE_DYNAMIC(CWndInspMenuGen)
public:
    static constexpr UINT ID_DISPLAY_MODE = 4096;
    static constexpr UINT ID_PAL = 4097;
    static constexpr UINT ID_NTSC = 4098;
    static constexpr UINT ID_FORCED_SELECT = 4099;
    static constexpr UINT ID_RETURN_TARGET = 4100;
    static constexpr UINT ID_AUDIO = 4101;
    static constexpr UINT ID_DURATION = 4102;
    static constexpr UINT ID_STILL_TIME = 4103;
    static constexpr UINT ID_FIRST_LABEL = 4104;  // 4104 .. 4112
    static constexpr UINT ID_VIDEO_LABEL = 4110;
    static constexpr UINT ID_STILL_UNIT = 4111;
    static constexpr UINT ID_DURATION_UNIT = 4112;
    /// The parameter of a change of every menu's frame size.
    static constexpr int kMaxStillTime = 254;
    static constexpr double kMaxDuration = 300.0;

    CWndInspMenuGen();
    /// Window name "CWndInspMenuGen".
    BOOL Create(DWORD style, const RECT& rect, CWnd* parent, UINT id);
    void SetReportMessage(UINT message) { m_reportMessage = message; }
    /// Binds the menu (not owned; null unbinds) and fills every control.
    void SetMenu(CDvdMenu* menu);
    CDvdMenu* GetMenu() const { return m_menu; }
    /// Posts the report message to the owner (else the parent): wParam the
    /// hint, lParam MenuChange::WHOLE when every menu's frame changed, else 0.
    void PostChange(bool resized);
    LRESULT OnLayoutRequest(int id, LayoutRequest* request) override;
    BOOL EraseBackground(CDC* dc) override;

    CCtrlComboBtn& GetDisplayModeCombo() { return m_displayMode; }
    CExtRadioButton& GetRadio(bool pal) { return pal ? m_pal : m_ntsc; }
    CCtrlComboBtn& GetForcedSelectCombo() { return m_forcedSelect; }
    CWndInspCommon_TgtCombo& GetReturnTargetCombo() { return m_returnTarget; }
    CCtrlComboBtn& GetAudioCombo() { return m_audio; }
    CCtrlEditNumeric& GetDurationEdit() { return m_duration; }
    CCtrlEditInteger& GetStillTimeEdit() { return m_stillTime; }
    /// The box framing the first two rows and the band above it.
    CRect GetFrameBox() const;

protected:
    int OnCreate(LPCREATESTRUCT cs);
    HBRUSH OnCtlColor(CDC* dc, CWnd* wnd, UINT ctlType);
    void OnVideoSystem();
    void OnDisplayModeChosen();
    void OnForcedSelectChosen();
    void OnAudioChosen();
    LRESULT OnReturnTargetPicked(WPARAM target, LPARAM);
    LRESULT OnEditEnter(WPARAM key, LPARAM id);
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    void FillAudioCombo();
    void UpdateDuration();
    void ShowStillTime();

    CExtLabel m_labels[9];  // 4104 .. 4112
    CCtrlComboBtn m_displayMode;
    CExtRadioButton m_ntsc;
    CExtRadioButton m_pal;
    CCtrlComboBtn m_forcedSelect;
    CWndInspCommon_TgtCombo m_returnTarget;
    CCtrlComboBtn m_audio;
    CCtrlEditNumeric m_duration;
    CCtrlEditInteger m_stillTime;
    UINT m_reportMessage = WM_USER;
    CDvdMenu* m_menu = nullptr;  // not owned
    CAssetToken m_audioFile;     // the last audio the page saw
    int m_labelWidth = -1;
    int m_labelHeight = -1;

    DECLARE_MESSAGE_MAP()
};

class CWndInspOverlay : public CExtLayoutWnd {
    DECLARE_DYNAMIC(CWndInspOverlay)
public:
    static constexpr UINT ID_FILE_LABEL = 4096;
    static constexpr UINT ID_FILE = 4097;
    static constexpr UINT ID_LAYER_LABEL = 4098;
    static constexpr UINT ID_LAYER = 4099;
    static constexpr UINT ID_COLORS = 4100;
    static constexpr UINT WM_COLORS_CHANGED = WM_USER + 20;
    /// The report message until Create is given the owner's.
    static constexpr UINT WM_DEFAULT_REPORT = WM_USER + 1;

    CWndInspOverlay();
    /// Stores the report message and creates the page ("CWndInspOverlay").
    BOOL Create(CWnd* parent, const RECT& rect, DWORD style, UINT reportMessage, UINT id);
    /// Binds the menu (null unbinds), the colour pane with it, and refills
    /// the combos.
    void SetMenu(CDvdMenu* menu);
    CDvdMenu* GetMenu() const { return m_menu; }
    /// The layer the file's layers offer first: the first named "overlay"
    /// or "highlight" (any case), else the last; -1 without layers.
    static int ChooseOverlayLayer(const CStringArray& names);
    LRESULT OnLayoutRequest(int id, LayoutRequest* request) override;

    CCtrlComboBtn& GetFileCombo() { return m_file; }
    CCtrlComboBtn& GetLayerCombo() { return m_layer; }
    CExtLabel& GetLayerLabel() { return m_layerLabel; }
    CWndInspBtnColor& GetColorPane() { return m_colors; }
    const CMenuVisual& GetOwnVisual() const { return m_own; }

protected:
    int OnCreate(LPCREATESTRUCT cs);
    HBRUSH OnCtlColor(CDC* dc, CWnd* wnd, UINT ctlType);
    void OnFileChosen();
    void OnLayerChosen();
    LRESULT OnColorsChanged(WPARAM dragging, LPARAM);
    void FillCombos();
    /// wParam 1 while a drag is in progress (no undo step yet), else 0.
    void Report(WPARAM inProgress = 0);

    CDvdMenu* m_menu = nullptr;          // not owned
    CVisualLayers* m_overlay = nullptr;  // the overlay's layered picture, in the background
    CExtLabel m_fileLabel;
    CExtLabel m_layerLabel;
    CCtrlComboBtn m_layer;
    CCtrlComboBtn m_file;
    CWndInspBtnColor m_colors;
    UINT m_reportMessage = WM_DEFAULT_REPORT;
    CMenuVisual m_own;

    DECLARE_MESSAGE_MAP()
};

class CWndInspMenu : public CWndInspCommon_TargetTab {
    DECLARE_DYNAMIC(CWndInspMenu)
public:
    static constexpr int kKind = 1;
    /// The parameter of a report made while the user still drags.

    CWndInspMenu();

    void Update(UINT hint, LPARAM parameter) override;
    int OnCreate(LPCREATESTRUCT cs) override;
    LRESULT OnTargetPicked(WPARAM target, LPARAM controlId) override;
    void Unbind() override;

    CWndInspMenuGen& GetGeneralPage() { return m_general; }
    CWndInspVisual& GetVisualPage() { return m_visual; }
    CWndInspOverlay& GetOverlayPage() { return m_overlay; }
    CWndInspUop& GetUopPage() { return m_uop; }

protected:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

    CWndInspMenuGen m_general;
    CWndInspVisual m_visual;
    CWndInspOverlay m_overlay;
    CWndInspUop m_uop;
    CCtrlScroll m_generalScroll;
};
