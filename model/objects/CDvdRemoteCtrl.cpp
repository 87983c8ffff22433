#include "model/objects/CDvdRemoteCtrl.h"

#include "core/text/CResString.h"
#include "model/objects/CDvdTgtProjObj.h"
#include "model/objects/ProjArchive.h"
#include "platform/mfc/CArchive.h"

IMPLEMENT_SERIAL(CDvdRemoteCtrl, CObject, 0)

namespace {

constexpr UINT kKeyNameIds[CDvdRemoteCtrl::kKeyCount] = {119, 117, 118, 115, 114, 116};
constexpr UINT kRemoteKeyText = 188;

bool IsKey(int key)
{
    return key >= 0 && key < CDvdRemoteCtrl::kKeyCount;
}

} // namespace

CDvdRemoteCtrl::CDvdRemoteCtrl() : m_linkSource(*this) {}

CDvdRemoteCtrl::~CDvdRemoteCtrl()
{
    Reset();
}

void CDvdRemoteCtrl::Serialize(CArchive& ar)
{
    if (ar.IsStoring()) {
        for (const CDvdTgtProjObj* key : m_pKeys)
            ar << static_cast<const CObject*>(key);
        return;
    }
    Reset();
    for (int key = 0; key < kKeyCount; ++key)
        SetKeyTarget(key, ProjArchive::ReadProjRef<CDvdTgtProjObj>(ar));
}

void CDvdRemoteCtrl::SetKeyTarget(int key, CDvdTgtProjObj* target)
{
    if (!IsKey(key))
        return;
    m_linkSource.Unlink(CDvdTgtProjObj::LinkOf(m_pKeys[key]));
    m_pKeys[key] = target;
    m_linkSource.Link(CDvdTgtProjObj::LinkOf(target));
}

CDvdTgtProjObj* CDvdRemoteCtrl::GetKeyTarget(int key) const
{
    return IsKey(key) ? m_pKeys[key] : nullptr;
}

void CDvdRemoteCtrl::Assign(const CDvdRemoteCtrl& other)
{
    for (int key = 0; key < kKeyCount; ++key)
        SetKeyTarget(key, other.m_pKeys[key]);
}

void CDvdRemoteCtrl::Reset()
{
    for (int key = 0; key < kKeyCount; ++key)
        SetKeyTarget(key, nullptr);
}

UINT CDvdRemoteCtrl::GetKeyNameId(int key)
{
    return IsKey(key) ? kKeyNameIds[key] : 0;
}

CString CDvdRemoteCtrl::GetLinkSlotName(int slot) const
{
    if (!IsKey(slot))
        return CString();
    return CResString(kRemoteKeyText, RESSTR_COLON) + CResString(kKeyNameIds[slot]);
}

bool CDvdRemoteCtrl::CanLink(const CLinkTarget*) const
{
    return true;
}

void CDvdRemoteCtrl::OnLinkTargetDeleted(CLinkTarget* target)
{
    for (CDvdTgtProjObj*& key : m_pKeys) {
        if (CDvdTgtProjObj::IsLinkOf(key, target))
            key = nullptr;
    }
}
