/*
 * Hosts the inspector pane for a menu button, with five tabbed pages under the name and target
 * controls of its base class. Update and Unbind both end in BindPages, which gives each page the
 * current button or null. Edits travel the other way: a page changes the button itself and sends
 * WM_INSP_PAGE_REPORT, which WindowProc turns into a menu change notice.
 */
#include "ui/inspector/CWndInspButton.h"

#include "core/state/ChangeHints.h"
#include "core/text/CResString.h"
#include "model/menus/CDvdMenuButton.h"
#include "ui/inspector/CWndInspDropZone.h"
#include "ui/inspector/CWndInspTxt.h"

namespace {

constexpr UINT kTitleText = 139;
constexpr int kUpdateMask = ChangeHint::TRACK_EDITS | ChangeHint::MENU_EDITS;
constexpr UINT kTargetText = 203;
constexpr UINT kGeneralTab = 159;
constexpr UINT kTextTab = 204;
constexpr UINT kVisualTab = 216;
constexpr UINT kWidgetTab = 502;
constexpr UINT kHiliteTab = 582;

}  // namespace

IMPLEMENT_DYNAMIC(CWndInspButton, CWndInspCommon_NameTgtTab)

CWndInspButton::CWndInspButton()
    : CWndInspCommon_NameTgtTab(ChangeHint::MENU_CHANGED, ChangeHint::MENU_CHANGED, kKind, kTitleText, kUpdateMask,
                                nullptr)
{
    m_targetLabelText = CResString(kTargetText, RESSTR_COLON);
}

int CWndInspButton::OnCreate(LPCREATESTRUCT cs)
{
    if (CWndInspCommon_NameTgtTab::OnCreate(cs) == -1)
        return -1;
    const RECT empty{0, 0, 0, 0};
    // The page is created under the pane, but the tab receives its scroller, which exists by the
    // time Create returns and holds the page.
    if (!m_general.Create(this, empty, WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN, WM_INSP_PAGE_REPORT, UINT(-1)))
        return -1;
    AddPage(m_general.GetPageWindow(), kGeneralTab);
    // This page has no scroller, so it is created directly under the tab window and added as it
    // is. Its parent is therefore not the pane, which is why the pane is set as its owner.
    if (!m_text.Create(&m_tabs, empty, WS_CHILD | WS_VISIBLE, WM_INSP_PAGE_REPORT, UINT(-1)))
        return -1;
    m_text.SetOwner(this);
    AddPage(&m_text, kTextTab);
    if (!m_visual.Create(this, empty, WS_CHILD | WS_VISIBLE, WM_INSP_PAGE_REPORT, UINT(-1)))
        return -1;
    AddPage(m_visual.GetPageWindow(), kVisualTab);
    if (!m_widget.Create(this, empty, WS_CHILD | WS_VISIBLE, WM_INSP_PAGE_REPORT, UINT(-1)))
        return -1;
    AddPage(m_widget.GetPageWindow(), kWidgetTab);
    if (!m_hilite.Create(this, empty, WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN, WM_INSP_PAGE_REPORT, UINT(-1)))
        return -1;
    AddPage(m_hilite.GetPageWindow(), kHiliteTab);
    return 0;
}

CDvdProjObj* CWndInspButton::GetObject()
{
    return GetCurrentAs<CDvdMenuButton>();
}

CDvdTgtProjObj* CWndInspButton::GetTarget()
{
    auto* button = GetCurrentAs<CDvdMenuButton>();
    // Without a current button there is no target to show, hence null.
    return button ? button->GetTarget() : nullptr;
}

void CWndInspButton::SetTarget(CDvdTgtProjObj* target)
{
    if (auto* button = GetCurrentAs<CDvdMenuButton>())
        button->SetTarget(target);
}

void CWndInspButton::BindPages(CDvdMenuButton* button)
{
    // The text page only stores the pointer, so it needs the explicit Refresh; the highlight page
    // refreshes itself in SetButton.
    m_text.SetButton(button);
    m_text.Refresh();
    m_general.SetButton(button);
    m_hilite.SetButton(button);
    BindItemPages(m_visual, m_widget, button);
}

void CWndInspButton::Update(UINT hint, LPARAM parameter)
{
    // The base class goes first, and the current object is read only afterwards, so the pages get
    // whatever is current once the update is done. Pages are bound again on every update, whatever
    // the hint.
    CWndInspCommon_NameTgtTab::Update(hint, parameter);
    BindPages(GetCurrentAs<CDvdMenuButton>());
}

void CWndInspButton::Unbind()
{
    CWndInspCommon_NameTgtTab::Unbind();
    // The pages keep borrowed pointers, so they must be cleared together with the pane.
    BindPages(nullptr);
}

LRESULT CWndInspButton::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    // wParam is 1 while a caption is being typed and 0 for a finished edit; it is forwarded along
    // with the two MenuChange values. A report that arrives with no current object is swallowed.
    if (message == WM_INSP_PAGE_REPORT) {
        // The pages have already changed the button.
        if (GetCurrentObject())
            ForwardPageReport(*this, wParam, ChangeHint::MENU_CHANGED, MenuChange::BUTTON,
                              MenuChange::BUTTON_IN_PROGRESS);
        return 0;
    }
    return CWndInspCommon_NameTgtTab::WindowProc(message, wParam, lParam);
}
