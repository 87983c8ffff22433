#pragma once
// CWndInspWidget: the widget page. It chooses the widget (the button shape
// made of icon, highlight, mask and shape pictures) of a menu item: none,
// the last widget file the page showed, or browse; and shows a preview that
// lays the highlight (as a pattern) and the mask over the backdrop.
//
// Every change is reported to the owner (else the parent) by a posted
// report message with wParam 0.

#include "model/menus/CWidget.h"
#include "platform/kit/CExtControls.h"
#include "ui/controls/CCtrlComboBtn.h"
#include "ui/controls/CCtrlDIB.h"
#include "ui/controls/CCtrlScroll.h"
#include "ui/controls/CExtLayoutWnd.h"
#include "ui/controls/CWndAspect.h"

class CMenuItemVisualHost;

class CWndInspWidget : public CExtLayoutWnd {
    DECLARE_DYNAMIC(CWndInspWidget)
public:
    /// The report message until Create is given the owner's.
    static constexpr UINT WM_DEFAULT_REPORT = WM_USER + 10;
    static constexpr UINT ID_WIDGET = 4096;
    static constexpr UINT ID_ASPECT = 4097;
    static constexpr UINT ID_SHAPE_NOTE = 4098;
    static constexpr UINT PATTERN_BITMAP = 381;

    CWndInspWidget();
    /// Stores the report message and creates the page ("CWndInspWidget").
    BOOL Create(CWnd* parent, const RECT& rect, DWORD style, UINT reportMessage, UINT id);

    /// Binds the item (null unbinds); another item than the bound one
    /// empties the page's own widget first. Refreshes.
    void SetItem(CMenuItemVisualHost* item);
    CMenuItemVisualHost* GetItem() const { return m_item; }
    CWnd* GetPageWindow() { return &m_scroller; }

    /// Composes the preview of a widget at width x height into out: the
    /// backdrop, the highlight as the pattern picture, the mask on top.
    /// 0, or 104 when a picture is missing or the imaging fails.
    static int ComposePreview(const CWidget& widget, int width, int height, PLBmp& out);

    const CWidget& GetOwnWidget() const { return m_own; }
    CCtrlComboBtn& GetCombo() { return m_combo; }
    CCtrlDIB& GetPreview() { return m_preview; }
    CStatic& GetShapeNote() { return m_shapeNote; }
    /// The code of the last composition (0 also when nothing was composed).
    int GetLastComposeCode() const { return m_composeCode; }

protected:
    int OnCreate(LPCREATESTRUCT cs);
    HBRUSH OnCtlColor(CDC* dc, CWnd* wnd, UINT ctlType);
    void OnWidgetChosen();
    void Refresh();
    void ShowPreview();
    void Report();

    CCtrlComboBtn m_combo;
    CWndAspect m_aspect;
    CCtrlDIB m_preview;
    CStatic m_shapeNote;
    CCtrlScroll m_scroller;
    CMenuItemVisualHost* m_item = nullptr;  // not owned
    CWidget m_own;
    UINT m_reportMessage = WM_DEFAULT_REPORT;
    int m_composeCode = 0;

    DECLARE_MESSAGE_MAP()
};
