#include "ui/inspector/CWndProperties.h"

#include "core/state/CDvdKindTag.h"
#include "core/state/CGlobal.h"
#include "ui/controls/CExtLayoutWnd.h"
#include "ui/inspector/CWndInspButton.h"
#include "ui/inspector/CWndInspDisc.h"
#include "ui/inspector/CWndInspDropZone.h"
#include "ui/inspector/CWndInspMarker.h"
#include "ui/inspector/CWndInspMenu.h"
#include "ui/inspector/CWndInspPlayls.h"
#include "ui/inspector/CWndInspSubpic.h"
#include "ui/inspector/CWndInspTrack.h"
#include "ui/inspector/CWndInspTxt.h"

namespace {

// Posted to the host when its current object went: show the new one.
constexpr UINT WM_SHOW_CURRENT = WM_USER + 20;

std::vector<CWndInspector*>& HostPanes()
{
    static std::vector<CWndInspector*> panes;
    return panes;
}

}  // namespace

IMPLEMENT_DYNAMIC(CWndProperties, CWnd)

BEGIN_MESSAGE_MAP(CWndProperties, CWnd)
    ON_WM_CREATE()
    ON_WM_DESTROY()
    ON_WM_SIZE()
    ON_WM_ERASEBKGND()
END_MESSAGE_MAP()

CWndProperties::CWndProperties()
{
    // The panes, once per process and in this order: disc, menu, drop zone,
    // button, menu text, track, chapter mark, play list, subpicture.
    static CWndInspDisc disc;
    static CWndInspMenu menu;
    static CWndInspDropZone dropZone;
    static CWndInspButton button;
    static CWndInspTxt text;
    static CWndInspTrack track;
    static CWndInspMarker mark;
    static CWndInspPlayls playList;
    static CWndInspSubpic subtitle;
    static const bool listed = [] {
        HostPanes() = {&disc, &menu, &dropZone, &button, &text, &track, &mark, &playList, &subtitle};
        return true;
    }();
    (void)listed;
}

CWndProperties::~CWndProperties()
{
    if (m_hWnd)
        DestroyWindow();
    // A host that goes first is never told of a dying object again.
    CGlobal& global = CGlobal::Instance();
    for (int slot = 0; slot < CGlobal::kListenerSlots; ++slot)
        if (global.GetListener(slot) == this)
            global.SetListener(nullptr, slot);
}

const std::vector<CWndInspector*>& CWndProperties::Panes()
{
    return HostPanes();
}

BOOL CWndProperties::Create(CWnd* parent, const RECT& rect, DWORD style)
{
    return CreateEx(0, nullptr, u"WndProperties", style, rect, parent, UINT(-1));
}

int CWndProperties::OnCreate(LPCREATESTRUCT cs)
{
    if (CWnd::OnCreate(cs) == -1)
        return -1;
    m_shown = nullptr;
    for (CWndInspector* pane : HostPanes())
        pane->Create(this, RECT{0, 0, 0, 0}, WS_CHILD | WS_CLIPCHILDREN);
    return 0;
}

LRESULT CWndProperties::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == CGlobal::WM_EDIT_TYPED()) {
        CGlobal::Instance().NoteEditInProgress();
        return 1;
    }
    if (message == WM_SHOW_CURRENT) {
        m_goneRefreshPosted = false;
        OnProjectChange(nullptr, ChangeHint::REFRESH, 0);
        return 0;
    }
    return CWnd::WindowProc(message, wParam, lParam);
}

void CWndProperties::OnDestroy()
{
    for (CWndInspector* pane : HostPanes())
        pane->Unbind();
    m_shown = nullptr;
    CWnd::OnDestroy();
}

void CWndProperties::OnSize(UINT, int cx, int cy)
{
    for (CWndInspector* pane : HostPanes())
        if (pane->m_hWnd)
            pane->MoveWindow(0, 0, cx, cy, TRUE);
}

BOOL CWndProperties::OnEraseBkgnd(CDC* dc)
{
    // Seen only while no pane is shown.
    return FillWindowBackground(this, dc);
}

void CWndProperties::OnProjectChange(CProjectListener* sender, UINT hint, LPARAM parameter)
{
    if (sender == this)
        return;
    if (hint == ChangeHint::MEDIA_READ_AGAIN) {
        ShowMediaReadAgain(CMediaReadAgain::FromParameter(parameter));
        return;
    }
    CWndInspector* found = FindInspectorForObject(CGlobal::Instance().GetCurrentObject());
    // A pane this host did not make (or whose window is gone) is not shown.
    if (found && (found->m_hWnd == nullptr || found->GetParent() != this))
        found = nullptr;
    bool changed = false;
    if (m_shown && m_shown != found) {
        m_shown->Unbind();
        if (m_shown->m_hWnd)
            m_shown->ShowWindow(SW_HIDE);
        changed = true;
    }
    m_shown = found;
    if (!found)
        return;
    bool update = false;
    if (changed) {
        if (CWnd* parent = GetParent()) {
            CString title;
            found->GetWindowText(title);
            parent->SetWindowText(title);
        }
        update = true;
    } else {
        update = hint == ChangeHint::REFRESH || (hint & UINT(found->GetUpdateMask())) != 0;
    }
    if (update) {
        found->Update(hint, parameter);
        // It shows the files as they are now.
        m_mediaOwed = false;
    }
    // The update may have changed the current object (next or previous
    // commands): show only what is still the shown pane.
    if (m_shown == found && found->m_hWnd)
        found->ShowWindow(SW_SHOW);
}

void CWndProperties::OnCurrentObjectGone()
{
    if (m_shown)
        m_shown->Unbind();
    if (m_hWnd && !m_goneRefreshPosted)
        m_goneRefreshPosted = PostMessage(WM_SHOW_CURRENT) != FALSE;
}

void CWndProperties::ForwardChange(UINT hint, LPARAM parameter, BOOL alsoSelf)
{
    CGlobal::Instance().NotifyChange(this, hint, parameter);
    if (alsoSelf)
        OnProjectChange(nullptr, hint, parameter);
    // The edit that held back files read again may have ended with this
    // change (its commit).
    if (m_mediaOwed)
        ShowMediaReadAgain(nullptr);
}

void CWndProperties::ShowMediaReadAgain(const CMediaReadAgain* files)
{
    CDvdKindTag* current = CGlobal::Instance().GetCurrentObject();
    if (!m_shown || !m_shown->m_hWnd || !current)
        return;
    if (!m_mediaOwed && !(files && files->MadeFromOne(current->GetOwner())))
        return;
    // Typing not yet committed stays in its field: a refresh would put the
    // object's text back over it.
    if (CGlobal::Instance().HasEditInProgress()) {
        m_mediaOwed = true;
        return;
    }
    m_mediaOwed = false;
    m_shown->Update(ChangeHint::REFRESH, 0);
}
