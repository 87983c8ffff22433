/*
 * Keeps a holder's list of targets in step with each target's list of holders. Link and Unlink
 * change both lists by one entry. When either side dies, the survivor drops every entry for it.
 */
#include "model/objects/CLinkSource.h"

#include "model/objects/CLinkTarget.h"

#include <algorithm>
#include <utility>

CLinkSource::~CLinkSource()
{
    const std::vector<CLinkTarget*> targets = std::exchange(m_targets, {});
    for (CLinkTarget* target : targets)
        target->RemoveAllReferences(this);
}

void CLinkSource::OnTargetDying(CLinkTarget* target)
{
    // No RemoveReference is needed here: the dying target emptied its holder list before calling.
    std::erase(m_targets, target);
    OnLinkTargetDeleted(target);
}

void CLinkSource::Link(CLinkTarget* target)
{
    if (!target || !CanLink(target))
        return;
    m_targets.push_back(target);
    target->AddReference(this);
}

void CLinkSource::Unlink(CLinkTarget* target)
{
    if (!target)
        return;
    const auto it = std::find(m_targets.begin(), m_targets.end(), target);
    if (it == m_targets.end())
        return;
    target->RemoveReference(this);
    m_targets.erase(it);
}

int CLinkSource::CountLinks(const CLinkTarget* target) const
{
    return static_cast<int>(std::count(m_targets.begin(), m_targets.end(), target));
}
