/*
 * Connects the text editor panel to the text of the current menu item and turns its reports into
 * change notices. Update gives the panel a pointer to the item's text and Unbind takes it away.
 * Reports reach OnEditorReport through WindowProc, and the typing flag decides whether the notice
 * goes out with the undo history suspended. The two free functions offer the same choice to other
 * panes.
 */
#include "ui/inspector/CWndInspTxt.h"

#include "core/state/CGlobal.h"
#include "core/state/CUndoHistory.h"
#include "model/menus/CDvdMenuText.h"
#include "ui/inspector/InspLayout.h"

using namespace insplayout;

namespace {

constexpr UINT kTitleText = 205;
constexpr int kUpdateMask = ChangeHint::TRACK_EDITS | ChangeHint::MENU_EDITS;

const ExtLayoutEntry* TextTable()
{
    using T = CWndInspCommon_NameTgtTab;
    static const ExtLayoutEntry table[] = {
        V(kRest),
        Gap(4),
        H(kNat), Nat(T::ID_NAME_LABEL), Gap(4), Rest(T::ID_NAME), Gap(4), End(),
        Gap(4),
        Rest(CWndInspTxt::ID_EDITOR),
        End(),
        Stop(),
    };
    return table;
}

}  // namespace

void NotifyOwnerWhileTyping(CWndInspector& pane, UINT hint, LPARAM parameter)
{
    CGlobalProject* project = CGlobal::Instance().GetProject();
    // Without a project there is no history to suspend, but the owner is still told.
    if (!project) {
        pane.NotifyOwner(hint, parameter, FALSE);
        return;
    }
    CUndoHistory& history = project->GetUndoHistory();
    // Suspend and Resume must stay paired around the notice: a return between them would leave the
    // history suspended for later edits.
    history.Suspend();
    pane.NotifyOwner(hint, parameter, FALSE);
    history.Resume();
}

void ForwardPageReport(CWndInspector& pane, WPARAM inProgress, UINT hint, LPARAM finalParameter,
                       LPARAM progressParameter)
{
    if (inProgress)
        NotifyOwnerWhileTyping(pane, hint, progressParameter);
    else
        pane.NotifyOwner(hint, finalParameter, FALSE);
}

IMPLEMENT_DYNAMIC(CWndInspTxt, CWndInspCommon_NameTab)

CWndInspTxt::CWndInspTxt()
    : CWndInspCommon_NameTab(ChangeHint::MENU_CHANGED, kKind, kTitleText, kUpdateMask, TextTable())
{
}

int CWndInspTxt::OnCreate(LPCREATESTRUCT cs)
{
    if (CWndInspCommon_NameTab::OnCreate(cs) == -1)
        return -1;
    if (!m_editor.Create(this, RECT{0, 0, 0, 0}, 1, WS_CHILD | WS_VISIBLE, WM_EDITOR_REPORT, ID_EDITOR))
        return -1;
    return 0;
}

void CWndInspTxt::Unbind()
{
    CWndInspCommon_NameTab::Unbind();
    m_editor.SetTextObject(nullptr);
}

CDvdProjObj* CWndInspTxt::GetObject()
{
    return GetCurrentAs<CDvdMenuText>();
}

void CWndInspTxt::Update(UINT hint, LPARAM parameter)
{
    CWndInspCommon_NameTab::Update(hint, parameter);
    auto* item = GetCurrentAs<CDvdMenuText>();
    // The panel works on the item's own text, so the pointer must not outlive the item; null
    // detaches the panel.
    m_editor.SetTextObject(item ? &item->GetText() : nullptr);
}

LRESULT CWndInspTxt::OnEditorReport(WPARAM typing)
{
    // A report that arrives when nothing is bound is dropped, as there is no object it could
    // belong to.
    if (!GetCurrentObject())
        return 0;
    if (typing)
        NotifyOwnerWhileTyping(*this, ChangeHint::MENU_CHANGED, MenuChange::TEXT_IN_PROGRESS);
    else
        NotifyOwner(ChangeHint::MENU_CHANGED, MenuChange::TEXT, FALSE);
    return 0;
}

LRESULT CWndInspTxt::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_EDITOR_REPORT)
        return OnEditorReport(wParam);
    return CWndInspCommon_NameTab::WindowProc(message, wParam, lParam);
}
