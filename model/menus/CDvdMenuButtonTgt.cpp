/*
 * Each accessor here tests m_pButton first: with a button the call goes on to it, without one the
 * base class answers, except that SetTarget then does nothing and GetTarget yields null. Loading
 * does not set m_pButton, so a proxy just read answers for itself until its button claims it.
 */
#include "model/menus/CDvdMenuButtonTgt.h"

#include "model/menus/CDvdMenuButton.h"
#include "model/objects/ProjArchive.h"
#include "platform/mfc/CArchive.h"

IMPLEMENT_SERIAL(CDvdMenuButtonTgt, CDvdTgtProjObj, 0)

CDvdMenuButtonTgt::~CDvdMenuButtonTgt() = default;

void CDvdMenuButtonTgt::Serialize(CArchive& ar)
{
    CDvdTgtProjObj::Serialize(ar);
    if (ar.IsStoring()) {
        // Loading must read one reference at this place too, even though it drops the result, or
        // whatever follows in the archive would be read out of step.
        ar << static_cast<const CObject*>(m_pButton); // button
        return;
    }
    // The button claims its proxy from its own record; a proxy naming a
    // button that does not claim it must not forward to it.
    ProjArchive::ReadProjRef<CDvdMenuButton>(ar);
}

LPCTSTR CDvdMenuButtonTgt::GetName() const
{
    return m_pButton ? m_pButton->GetName() : CDvdTgtProjObj::GetName();
}

void CDvdMenuButtonTgt::SetName(LPCTSTR name)
{
    if (m_pButton)
        m_pButton->SetName(name);
    else
        CDvdTgtProjObj::SetName(name);
}

CString CDvdMenuButtonTgt::GetDisplayName() const
{
    return m_pButton ? m_pButton->GetDisplayName() : CDvdTgtProjObj::GetDisplayName();
}

void CDvdMenuButtonTgt::SetTarget(CDvdTgtProjObj* target)
{
    if (m_pButton)
        m_pButton->SetTarget(target);
}

CDvdTgtProjObj* CDvdMenuButtonTgt::GetTarget() const
{
    return m_pButton ? m_pButton->GetTarget() : nullptr;
}

CBuildMap* CDvdMenuButtonTgt::GetBuildMap()
{
    return m_pButton ? m_pButton->GetBuildMap() : CDvdTgtProjObj::GetBuildMap();
}
