/*
 * Fallback answers that a class with jump slots overrides only where it needs others;
 * CDvdRemoteCtrl keeps those for source, exclusions and empty-slot text.
 */
#include "model/objects/CLinkSlots.h"

CString CLinkSlots::GetLinkSlotName(int) const
{
    return CString();
}

CDvdTgtProjObj* CLinkSlots::GetLinkSlotTarget(int) const
{
    return nullptr;
}

void CLinkSlots::SetLinkSlotTarget(int, CDvdTgtProjObj*) {}

int CLinkSlots::GetLinkSlotSource(int) const
{
    return SOURCE_SELF;
}

int CLinkSlots::GetLinkSlotExclusions(int) const
{
    return 0;
}

CString CLinkSlots::GetLinkSlotNoneText(int) const
{
    return CString();
}
