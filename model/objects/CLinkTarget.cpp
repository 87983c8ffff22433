/*
 * Keeps the list of holders through which a jump target announces its death. CLinkSource adds and
 * removes entries together with its own. Destruction runs the other way, through OnTargetDying to
 * the holder's fields.
 */
#include "model/objects/CLinkTarget.h"

#include "model/objects/CLinkSource.h"

#include <algorithm>
#include <utility>

CLinkTarget::~CLinkTarget()
{
    // Work on a copy: a holder that forgets this target must not change the
    // list being walked.
    const std::vector<CLinkSource*> holders = std::exchange(m_holders, {});
    // A holder with two fields pointing here is called twice; the first call erases both its
    // entries, so the second finds none.
    for (CLinkSource* holder : holders)
        holder->OnTargetDying(this);
}

bool CLinkTarget::HasReferences() const
{
    return !m_holders.empty();
}

void CLinkTarget::AddReference(CLinkSource* holder)
{
    m_holders.push_back(holder);
}

void CLinkTarget::RemoveReference(CLinkSource* holder)
{
    const auto it = std::find(m_holders.begin(), m_holders.end(), holder);
    if (it != m_holders.end())
        m_holders.erase(it);
}

void CLinkTarget::RemoveAllReferences(CLinkSource* holder)
{
    std::erase(m_holders, holder);
}

int CLinkTarget::CountReferences(const CLinkSource* holder) const
{
    return static_cast<int>(std::count(m_holders.begin(), m_holders.end(), holder));
}
