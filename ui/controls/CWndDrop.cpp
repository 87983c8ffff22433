/*
 * Carries OLE drags from a window's drop target to the window's virtual operations. CWndDrop
 * registers its target on creation and by itself refuses what is dragged. CWndDropGeneric makes a
 * handler when the drag enters, answers later moves from that one decision, and lets the handler
 * perform the drop or explain its refusal.
 */
#include "ui/controls/CWndDrop.h"

#include "model/menus/CMenuItemDropSite.h"

#include <cstdlib>

// CWndDropTarget.

CWndDrop* CWndDropTarget::Served(CWnd* wnd) const
{
    // Handles are compared, not objects, so another CWnd on the same window still matches.
    if (!wnd || !m_pServed || wnd->m_hWnd != m_pServed->m_hWnd)
        return nullptr;
    return static_cast<CWndDrop*>(m_pServed);
}

DWORD CWndDropTarget::OnDragEnter(CWnd* wnd, COleDataObject* data, DWORD keyState, CPoint point)
{
    CWndDrop* served = Served(wnd);
    return served ? served->OnDragEnter(data, keyState, point) : DROPEFFECT_NONE;
}

DWORD CWndDropTarget::OnDragOver(CWnd* wnd, COleDataObject* data, DWORD keyState, CPoint point)
{
    CWndDrop* served = Served(wnd);
    return served ? served->OnDragOver(data, keyState, point) : DROPEFFECT_NONE;
}

void CWndDropTarget::OnDragLeave(CWnd* wnd)
{
    if (CWndDrop* served = Served(wnd))
        served->OnDragLeave();
}

BOOL CWndDropTarget::OnDrop(CWnd* wnd, COleDataObject* data, DWORD effect, CPoint point)
{
    CWndDrop* served = Served(wnd);
    return served ? served->OnDrop(data, effect, point) : FALSE;
}

DWORD CWndDropTarget::OnDragScroll(CWnd* wnd, DWORD keyState, CPoint point)
{
    CWndDrop* served = Served(wnd);
    return served ? served->OnDragScroll(keyState, point) : DROPEFFECT_NONE;
}

void CWndDropTarget::Revoke()
{
    // Cleared so that the destructor does not revoke again after OnDestroy has.
    m_registered = 0;
    COleDropTarget::Revoke();
}

// CWndDrop.

BEGIN_MESSAGE_MAP(CWndDrop, CWnd)
    ON_WM_CREATE()
    ON_WM_DESTROY()
END_MESSAGE_MAP()

CWndDrop::CWndDrop() = default;

CWndDrop::~CWndDrop()
{
    if (m_dropTarget.m_registered)
        m_dropTarget.Revoke();
}

DWORD CWndDrop::OnDragScroll(DWORD, CPoint)
{
    return DROPEFFECT_NONE;
}

DWORD CWndDrop::OnDragEnter(COleDataObject* data, DWORD keyState, CPoint point)
{
    return OnDragOver(data, keyState, point);
}

void CWndDrop::OnDragLeave()
{
    ForgetLastDragPoint();
}

DWORD CWndDrop::OnDragOver(COleDataObject*, DWORD, CPoint point)
{
    m_lastDragX = point.x;
    m_lastDragY = point.y;
    return DROPEFFECT_NONE;
}

BOOL CWndDrop::OnDrop(COleDataObject*, DWORD, CPoint)
{
    ForgetLastDragPoint();
    return FALSE;
}

bool CWndDrop::IsNearLastDragPoint(int x, int y) const
{
    // A coordinate of -1 means no point is remembered. After a drag at (100, 50), (103, 47) is
    // near and (104, 50) is not.
    return m_lastDragX >= 0 && m_lastDragY >= 0 && std::abs(x - m_lastDragX) <= 3 && std::abs(y - m_lastDragY) <= 3;
}

int CWndDrop::OnCreate(LPCREATESTRUCT cs)
{
    if (CWnd::OnCreate(cs) == -1)
        return -1;
    if (m_useDropTarget && !m_dropTarget.m_registered) {
        // Set before Register, so that a call from OLE already finds the window it serves.
        m_dropTarget.m_pServed = this;
        m_dropTarget.m_registered = m_dropTarget.Register(this) ? 1 : 0;
    }
    return 0;
}

void CWndDrop::OnDestroy()
{
    if (m_useDropTarget)
        m_dropTarget.Revoke();
    CWnd::OnDestroy();
}

// CWndDropGeneric.

BEGIN_MESSAGE_MAP(CWndDropGeneric, CWndDrop)
    ON_MESSAGE(WM_REFUSEDDROP, OnRefusedDrop)
END_MESSAGE_MAP()

CWndDropGeneric::~CWndDropGeneric()
{
    DeleteHandler();
}

void CWndDropGeneric::DeleteHandler()
{
    if (m_handler)
        m_handler->DeleteChain();
    m_handler = nullptr;
}

// The handler made here stays until the drop, the next enter or destruction; leaving the window
// does not delete it.
DWORD CWndDropGeneric::OnDragEnter(COleDataObject* data, DWORD keyState, CPoint point)
{
    DeleteHandler();
    if (!IsDropEnabled()) {
        // Nothing of an earlier drag may answer for this one.
        m_accepts = 0;
        return CWndDrop::OnDragOver(data, keyState, point);
    }
    m_handler = m_factory.CreateHandler(data);
    // A handler for the wrong kinds is dropped at once, so m_accepts is 1 only while a usable one
    // was found.
    if (m_handler && !m_handler->Accepts(GetDropKinds()))
        DeleteHandler();
    m_accepts = m_handler ? 1 : 0;
    return m_accepts ? DROPEFFECT_COPY : DROPEFFECT_NONE;
}

DWORD CWndDropGeneric::OnDragOver(COleDataObject*, DWORD, CPoint)
{
    return m_accepts ? DROPEFFECT_COPY : DROPEFFECT_NONE;
}

BOOL CWndDropGeneric::OnDrop(COleDataObject*, DWORD, CPoint)
{
    if (!m_handler)
        return FALSE;
    if (m_handler->IsRefused()) {
        // Refused: the drag's source hears so now, the user why once the
        // drop is over (a box inside the drop would hold the source up).
        PostMessage(WM_REFUSEDDROP, reinterpret_cast<WPARAM>(m_handler), 0);
        // The posted message owns the handler now; keeping the pointer would let DeleteHandler
        // free it before OnRefusedDrop runs.
        m_handler = nullptr;
        return FALSE;
    }
    const BOOL result = m_handler->DropOnImageControl(this);
    // The result is stored before DeleteHandler, so the handler knows it while it is being
    // deleted.
    m_handler->m_dropMade = result;
    DeleteHandler();
    return result;
}

LRESULT CWndDropGeneric::OnRefusedDrop(WPARAM wParam, LPARAM)
{
    if (auto* handler = reinterpret_cast<CDropHandler*>(wParam)) {
        handler->RefuseDrop();
        handler->DeleteChain();
    }
    return 0;
}
