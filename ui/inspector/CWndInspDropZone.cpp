/*
 * Shows the visual and the widget of the current menu drop zone on two tabs below its name. Update
 * binds both pages to the zone through BindItemPages and Unbind clears them with null. The pages
 * edit the zone directly and then report to WindowProc, which passes the change on.
 */
#include "ui/inspector/CWndInspDropZone.h"

#include "core/state/ChangeHints.h"
#include "model/menus/CDvdMenuDropZone.h"
#include "ui/inspector/CWndInspTxt.h"

namespace {

constexpr UINT kZoneTitle = 148;
constexpr int kZoneUpdateMask = ChangeHint::TRACK_EDITS | ChangeHint::MENU_EDITS;
constexpr UINT kVisualTab = 216;
constexpr UINT kWidgetTab = 502;

}  // namespace

IMPLEMENT_DYNAMIC(CWndInspDropZone, CWndInspCommon_NameTab)

CWndInspDropZone::CWndInspDropZone()
    : CWndInspCommon_NameTab(ChangeHint::MENU_CHANGED, kKind, kZoneTitle, kZoneUpdateMask, nullptr)
{
}

int CWndInspDropZone::OnCreate(LPCREATESTRUCT cs)
{
    if (CWndInspCommon_NameTab::OnCreate(cs) == -1)
        return -1;
    const RECT empty{0, 0, 0, 0};
    // Both pages report with the same message, so WindowProc treats them alike.
    if (!m_visual.Create(this, empty, WS_CHILD | WS_VISIBLE, WM_INSP_PAGE_REPORT, UINT(-1)))
        return -1;
    AddPage(m_visual.GetPageWindow(), kVisualTab);
    if (!m_widget.Create(this, empty, WS_CHILD | WS_VISIBLE, WM_INSP_PAGE_REPORT, UINT(-1)))
        return -1;
    AddPage(m_widget.GetPageWindow(), kWidgetTab);
    return 0;
}

CDvdProjObj* CWndInspDropZone::GetObject()
{
    return GetCurrentAs<CDvdMenuDropZone>();
}

// Each link may be missing: a null item unbinds both pages, and an item without a widget still
// shows its visual, with a null shape.
void BindItemPages(CWndInspVisual& visual, CWndInspWidget& widget, CMenuItemVisualHost* item)
{
    CWidget* shape = item ? item->GetWidget() : nullptr;
    visual.SetVisual(item ? item->GetVisual() : nullptr, shape ? shape->GetShape() : nullptr);
    widget.SetItem(item);
}

void CWndInspDropZone::Update(UINT hint, LPARAM parameter)
{
    CWndInspCommon_NameTab::Update(hint, parameter);
    BindItemPages(m_visual, m_widget, GetCurrentAs<CDvdMenuDropZone>());
}

void CWndInspDropZone::Unbind()
{
    CWndInspCommon_NameTab::Unbind();
    BindItemPages(m_visual, m_widget, nullptr);
}

LRESULT CWndInspDropZone::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    // The report ends here even when no object is current; it is then dropped, since there is no
    // zone left to announce.
    if (message == WM_INSP_PAGE_REPORT) {
        // The pages have already changed the zone.
        if (GetCurrentObject())
            ForwardPageReport(*this, wParam, ChangeHint::MENU_CHANGED, MenuChange::DROP_ZONE,
                              MenuChange::DROP_ZONE_IN_PROGRESS);
        return 0;
    }
    return CWndInspCommon_NameTab::WindowProc(message, wParam, lParam);
}
