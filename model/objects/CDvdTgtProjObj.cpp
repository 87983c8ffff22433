/*
 * Stores, loads and copies an object's end target, still time and prohibited operations. Loading
 * and copying both go through SetTarget, so each object holds a registration of its own. When the
 * end target dies, its link target reaches OnLinkTargetDeleted through the link source, and the
 * pointer becomes null.
 */
#include "model/objects/CDvdTgtProjObj.h"

#include "model/objects/ProjArchive.h"
#include "platform/mfc/CArchive.h"

IMPLEMENT_SERIAL(CDvdTgtProjObj, CDvdProjObj, 0)

CDvdTgtProjObj::CDvdTgtProjObj() : m_linkSource(*this) {}

CDvdTgtProjObj::~CDvdTgtProjObj() = default;

void CDvdTgtProjObj::Serialize(CArchive& ar)
{
    CDvdProjObj::Serialize(ar);
    if (ar.IsStoring()) {
        ar << static_cast<const CObject*>(m_pTarget);
        ar << m_nStillTime;
        ar << m_dwProhibitedOps;
        return;
    }
    // Kept in a local because SetTarget must still find the old pointer in m_pTarget to unlink it.
    CDvdTgtProjObj* target = ProjArchive::ReadProjRef<CDvdTgtProjObj>(ar);
    ar >> m_nStillTime;
    ar >> m_dwProhibitedOps;
    SetTarget(target);
}

CDvdProjObj* CDvdTgtProjObj::Clone() const
{
    auto* copy = new CDvdTgtProjObj;
    CopyTargetPart(*copy);
    return copy;
}

void CDvdTgtProjObj::CopyTargetPart(CDvdTgtProjObj& copy) const
{
    copy.m_strName = m_strName;
    copy.SetTarget(m_pTarget);
    copy.m_nStillTime = m_nStillTime;
    copy.m_dwProhibitedOps = m_dwProhibitedOps;
}

void CDvdTgtProjObj::SetTarget(CDvdTgtProjObj* target)
{
    // With a self target stored, this finds no entry and does nothing, since CanLink refused to
    // register it.
    m_linkSource.Unlink(LinkOf(m_pTarget));
    m_pTarget = target;
    m_linkSource.Link(LinkOf(target));
}

CDvdTgtProjObj* CDvdTgtProjObj::GetTarget() const
{
    return m_pTarget;
}

bool CDvdTgtProjObj::CanLink(const CLinkTarget* target) const
{
    return target != &m_linkTarget;
}

void CDvdTgtProjObj::OnLinkTargetDeleted(CLinkTarget* target)
{
    if (IsLinkOf(m_pTarget, target))
        m_pTarget = nullptr;
}
