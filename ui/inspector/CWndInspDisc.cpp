/*
 * Edits the current project: the base class handles the name and the first-play target through
 * GetObject, GetTarget and SetTarget, and a scrolled tab holds the remote-control keys. Update
 * rebinds that tab to the project's remote control, and Unbind releases it.
 */
#include "ui/inspector/CWndInspDisc.h"

#include "core/state/CGlobal.h"
#include "core/text/CResString.h"
#include "model/objects/CDvdProject.h"

namespace {

constexpr UINT kDiscTitle = 146;
constexpr int kDiscUpdateMask =
    ChangeHint::TRACK_EDITS | ChangeHint::MENU_EDITS | ChangeHint::PROJECT_RENAMED | ChangeHint::PROJECT_TARGETS;
constexpr UINT kFirstPlayText = 155;
constexpr UINT kRemoteTab = 188;

}  // namespace

IMPLEMENT_DYNAMIC(CWndInspDisc, CWndInspCommon_NameTgtTab)

CWndInspDisc::CWndInspDisc()
    : CWndInspCommon_NameTgtTab(ChangeHint::PROJECT_RENAMED, ChangeHint::PROJECT_TARGETS, kKind, kDiscTitle,
                                kDiscUpdateMask, nullptr),
      m_remote(CWndInspCommon_Remote::KeyTable()),
      m_remoteScroll(0, 0, CGlobal::Instance().GetColor(0))
{
    m_targetLabelText = CResString(kFirstPlayText, RESSTR_COLON);
}

int CWndInspDisc::OnCreate(LPCREATESTRUCT cs)
{
    if (CWndInspCommon_NameTgtTab::OnCreate(cs) == -1)
        return -1;
    if (!m_remote.Create(&m_tabs, RECT{0, 0, 0, 0}, WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN, WM_FORWARD_CHANGE) ||
        !m_remoteScroll.Create(WS_CHILD | WS_VISIBLE, this, UINT(-1), WM_FORWARD_CHANGE))
        return -1;
    // The page is a child of the tab control but sends its changes to its owner, so the pane has
    // to be named as owner to receive them.
    m_remote.SetOwner(this);
    m_remoteScroll.SetChild(&m_remote);
    m_remoteScroll.SetContentSize(195, 210, 230, 300);
    AddPage(&m_remoteScroll, kRemoteTab);
    return 0;
}

CDvdProject* CWndInspDisc::GetProject() const
{
    return GetCurrentAs<CDvdProject>();
}

CDvdProjObj* CWndInspDisc::GetObject()
{
    return GetProject();
}

CDvdTgtProjObj* CWndInspDisc::GetTarget()
{
    // Without a project the result is null, the same value that stands for no target.
    CDvdProject* project = GetProject();
    return project ? project->GetFirstPlay() : nullptr;
}

void CWndInspDisc::SetTarget(CDvdTgtProjObj* target)
{
    if (CDvdProject* project = GetProject())
        project->SetFirstPlay(target);
}

void CWndInspDisc::Update(UINT hint, LPARAM parameter)
{
    CWndInspCommon_NameTgtTab::Update(hint, parameter);
    CDvdProject* project = GetProject();
    // Rebinding on each update also refreshes the six combos after targets were renamed or
    // removed.
    m_remote.SetRemote(project ? &project->GetRemoteCtrl() : nullptr);
}

void CWndInspDisc::Unbind()
{
    CWndInspCommon_NameTgtTab::Unbind();
    // The page keeps a bare pointer obtained from the project, so it must not outlast the binding.
    m_remote.SetRemote(nullptr);
}
