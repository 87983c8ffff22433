#pragma once
// CWndPalWidget: the widget palette pane. Three tab pages, each a text
// header over a thumbnail list: menu templates, button styles and shapes.
// The tabs run along the pane's long side: on top when the pane is wider
// than high, else at the side.

#include "platform/win/WinMsgMap.h"
#include "ui/controls/CExtSplitTabWnd.h"
#include "ui/editors/CCtrlPalList.h"
#include "ui/inspector/CWndTxtHeader.h"

class CWndPalWidget : public CWnd {
    DECLARE_DYNAMIC(CWndPalWidget)
public:
    CWndPalWidget();
    ~CWndPalWidget() override;

    /// No class name, window name "CWndPalWidget", id -1.
    BOOL Create(CWnd* parent, const RECT& rect, DWORD style);

    CExtTabPane& GetTabs() { return m_tabs; }
    CCtrlPalTemplateList& GetTemplateList() { return m_templates; }
    CCtrlPalButtonList& GetButtonList() { return m_buttons; }
    CCtrlPalShapeList& GetShapeList() { return m_shapes; }
    /// Each list fills again whose folder's definitions changed since it
    /// was filled (CCtrlPalList::LookAgain).
    void LookAgain();

protected:
    int OnCreate(LPCREATESTRUCT cs);
    void OnSize(UINT type, int cx, int cy);

    CExtTabPane m_tabs;
    CWndTxtHeader m_templateHeader;
    CCtrlPalTemplateList m_templates;
    CWndTxtHeader m_buttonHeader;
    CCtrlPalButtonList m_buttons;
    CWndTxtHeader m_shapeHeader;
    CCtrlPalShapeList m_shapes;

    DECLARE_MESSAGE_MAP()
};
