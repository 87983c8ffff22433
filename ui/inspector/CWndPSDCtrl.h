#pragma once
// CWndPSDCtrl: the layer controls of the visual page. They choose the one
// layer of a layered picture that the visual shows and render it for the
// page's preview (WM_PREVIEW to the parent, wParam the control id); each
// choice is announced with WM_CHANGED (lParam 0).

#include "platform/imaging/PLDIBSection.h"
#include "platform/kit/CExtControls.h"
#include "ui/controls/CCtrlComboBtn.h"
#include "ui/controls/CExtLayoutWnd.h"

class CVisualLayers;

class CWndPSDCtrl : public CExtLayoutWnd {
    DECLARE_DYNAMIC(CWndPSDCtrl)
public:
    static constexpr UINT ID_LABEL = 4096;
    static constexpr UINT ID_LAYER = 4097;
    static constexpr UINT WM_PREVIEW = WM_USER + 1;
    static constexpr UINT WM_CHANGED = WM_USER + 2;

    CWndPSDCtrl();
    BOOL Create(DWORD style, const RECT& rect, CWnd* parent, UINT id);

    /// Binds the description (null unbinds) and refreshes.
    void SetValue(CVisualLayers* layers);
    CVisualLayers* GetValue() const { return m_layers; }
    /// The rendered chosen layer; null when none is chosen or rendered.
    PLBmp* GetPreview() { return m_image.IsEmpty() ? nullptr : &m_image; }
    CCtrlComboBtn& GetCombo() { return m_combo; }

    LRESULT OnLayoutRequest(int id, LayoutRequest* request) override;

protected:
    int OnCreate(LPCREATESTRUCT cs);
    void OnLayerChosen();
    HBRUSH OnCtlColor(CDC* dc, CWnd* wnd, UINT ctlType);
    void Refresh();
    void Render();

    CExtLabel m_label;
    CCtrlComboBtn m_combo;
    CVisualLayers* m_layers = nullptr;  // not owned
    PLDIBSection m_image;

    DECLARE_MESSAGE_MAP()
};
