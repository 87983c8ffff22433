#pragma once
// CWndInspButton: the pane of a menu button: its name and jump target over
// five tabs: the general page (navigation, streams, auto action), the text
// page (caption, placement, offset), the visual and widget pages, and the
// highlight page with the button's colours. The pages write the button and
// report to the pane, which reports each change as a change of the menu
// (ChangeHint::MENU_CHANGED, MenuChange::BUTTON).

#include "ui/inspector/CWndInspBtnGen.h"
#include "ui/inspector/CWndInspBtnHilite.h"
#include "ui/inspector/CWndInspBtnTxt.h"
#include "ui/inspector/CWndInspCommon_NameTgtTab.h"
#include "ui/inspector/CWndInspVisual.h"
#include "ui/inspector/CWndInspWidget.h"

class CDvdMenuButton;

class CWndInspButton : public CWndInspCommon_NameTgtTab {
    DECLARE_DYNAMIC(CWndInspButton)
public:
    static constexpr int kKind = 3;

    CWndInspButton();

    void Update(UINT hint, LPARAM parameter) override;
    CDvdProjObj* GetObject() override;
    void SetTarget(CDvdTgtProjObj* target) override;
    CDvdTgtProjObj* GetTarget() override;
    int OnCreate(LPCREATESTRUCT cs) override;
    void Unbind() override;

    CWndInspBtnGen& GetGeneralPage() { return m_general; }
    CWndInspBtnTxt& GetTextPage() { return m_text; }
    CWndInspVisual& GetVisualPage() { return m_visual; }
    CWndInspWidget& GetWidgetPage() { return m_widget; }
    CWndInspBtnHilite& GetHilitePage() { return m_hilite; }

protected:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    /// Binds every page to the button (null unbinds).
    void BindPages(CDvdMenuButton* button);

    CWndInspBtnGen m_general;
    CWndInspBtnTxt m_text;
    CWndInspVisual m_visual;
    CWndInspWidget m_widget;
    CWndInspBtnHilite m_hilite;
};
