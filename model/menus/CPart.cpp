/*
 * Binds a part to its owner and reports changes by id.
 */
#include "model/menus/CPart.h"

void CPart::BindPart(CPartOwner* owner, UINT partId)
{
    m_pOwner = owner;
    m_nPartId = partId;
    NotifyOwner();
}

void CPart::NotifyOwner()
{
    if (m_pOwner)
        m_pOwner->OnPartChanged(m_nPartId);
}
