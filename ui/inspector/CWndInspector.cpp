/*
 * Gives the inspector's panes their shared behaviour: a registry to find them by kind, access to
 * the current object, and the passing on of changes. A pane sees the application's current object
 * only while its kind matches the pane's. Changes travel from a page to its pane as a message, and
 * from the pane to the properties host through ForwardChange. The free functions at the end serve
 * pages as well, which need not be panes themselves.
 */
#include "ui/inspector/CWndInspector.h"

#include "core/state/CDvdKindTag.h"
#include "core/state/CGlobal.h"
#include "platform/lang/CLangModule.h"
#include "ui/controls/CExtLayoutWnd.h"
#include "ui/inspector/CWndProperties.h"

#include <algorithm>

namespace {

std::vector<CWndInspector*>& PaneRegistry()
{
    // A local static is built on first use, so the registry exists before the first pane enters
    // it.
    static std::vector<CWndInspector*> registry;
    return registry;
}

}  // namespace

IMPLEMENT_DYNAMIC(CWndInspector, CWnd)

BEGIN_MESSAGE_MAP(CWndInspector, CWnd)
    ON_WM_ERASEBKGND()
    ON_WM_CTLCOLOR()
    ON_MESSAGE(CWndInspector::WM_FORWARD_CHANGE, OnForwardChange)
END_MESSAGE_MAP()

CWndInspector::CWndInspector(int kind, UINT titleId, int updateMask)
    : m_title(CLangModule::Get().LoadString(titleId)), m_kind(kind), m_updateMask(updateMask)
{
    // The registry holds plain pointers and owns no pane; the destructor must take this one out
    // again.
    PaneRegistry().push_back(this);
}

CWndInspector::~CWndInspector()
{
    auto& registry = PaneRegistry();
    // The remaining panes keep their order, which decides the pane FindInspectorForObject returns
    // when two share a kind.
    registry.erase(std::remove(registry.begin(), registry.end(), this), registry.end());
}

const std::vector<CWndInspector*>& CWndInspector::Registry()
{
    return PaneRegistry();
}

BOOL CWndInspector::Create(CWnd* parent, const RECT& rect, DWORD style)
{
    return CreateEx(0, nullptr, m_title, style | WS_CLIPCHILDREN, rect, parent, UINT(-1));
}

CDvdKindTag* CWndInspector::GetCurrentObject() const
{
    CDvdKindTag* tag = CGlobal::Instance().GetCurrentObject();
    return tag && tag->GetKind() == m_kind ? tag : nullptr;
}

CObject* CWndInspector::CurrentOwner() const
{
    CDvdKindTag* tag = GetCurrentObject();
    return tag ? tag->GetOwner() : nullptr;
}

void CWndInspector::NotifyOwner(UINT hint, LPARAM parameter, BOOL alsoSelf)
{
    CWnd* owner = GetOwner();
    if (!owner)
        owner = GetParent();
    if (auto* host = dynamic_cast<CWndProperties*>(owner))
        host->ForwardChange(hint, parameter, alsoSelf);
}

BOOL CWndInspector::OnEraseBkgnd(CDC* dc)
{
    return FillWindowBackground(this, dc);
}

HBRUSH InspectorCtlColor(CDC* dc, UINT ctlType, HBRUSH defaultBrush)
{
    if (ctlType != kInspCtlColorStatic || !dc)
        return defaultBrush;
    dc->SetBkColor(CGlobal::Instance().GetColor(0));
    return CGlobal::Instance().GetBkBrush();
}

HBRUSH CWndInspector::OnCtlColor(CDC* dc, CWnd*, UINT ctlType)
{
    return InspectorCtlColor(dc, ctlType, nullptr);
}

LRESULT CWndInspector::OnForwardChange(WPARAM wParam, LPARAM lParam)
{
    // A posted report can arrive after the selection has moved to an object of another kind; it is
    // then dropped.
    if (!GetCurrentObject())
        return 0;
    CWnd* owner = GetOwner();
    if (!owner)
        owner = GetParent();
    if (auto* host = dynamic_cast<CWndProperties*>(owner))
        host->ForwardChange(UINT(wParam), lParam, FALSE);
    return 0;
}

CWndInspector* FindInspectorForObject(CDvdKindTag* tag)
{
    // Without a tag the search uses kind 0, whatever kind the project's tag reports.
    int kind = 0;
    if (tag) {
        kind = tag->GetKind();
    } else {
        CGlobalProject* project = CGlobal::Instance().GetProject();
        if (!project || !project->GetProjectTag())
            return nullptr;
        // Making the project current tells the host again (ChangeHint::REFRESH).
        CGlobal::Instance().SetCurrentObject(project->GetProjectTag());
    }
    for (CWndInspector* pane : PaneRegistry())
        if (pane->GetKind() == kind)
            return pane;
    return nullptr;
}

CWnd* PageReportTarget(CWnd& page)
{
    // The parent is tried only when there is no owner. A target whose window does not exist gives
    // null, and the report is dropped.
    CWnd* target = page.GetOwner();
    if (!target)
        target = page.GetParent();
    return target && target->m_hWnd ? target : nullptr;
}

void ReportPageChange(CWnd& page, UINT message, WPARAM wParam, LPARAM lParam)
{
    CWnd* target = PageReportTarget(page);
    if (!target)
        return;
    if (CGlobal::Instance().IsCommittingEdit())
        target->SendMessage(message, wParam, lParam);
    else
        target->PostMessage(message, wParam, lParam);
}
