#include "model/objects/CProjLoadScope.h"

#include "platform/mfc/CObject.h"

#include <algorithm>

namespace {

thread_local CProjLoadScope* t_active = nullptr;

} // namespace

CProjLoadScope::CProjLoadScope() : m_previous(t_active)
{
    t_active = this;
}

CProjLoadScope::~CProjLoadScope()
{
    // Still active while sweeping, so the objects deleted here (and their
    // children) report their deaths to this scope.
    while (!m_loose.empty()) {
        CObject* object = *m_loose.begin();
        m_loose.erase(m_loose.begin());
        m_completed.erase(object);
        delete object;
    }
    t_active = m_previous;
}

CProjLoadScope* CProjLoadScope::Active()
{
    return t_active;
}

void CProjLoadScope::Started(CObject* object)
{
    m_started.emplace(object, ++m_sequence);
}

bool CProjLoadScope::StartedAfter(const CObject* object, std::uint64_t mark) const
{
    const auto it = m_started.find(object);
    return it != m_started.end() && it->second > mark;
}

void CProjLoadScope::Completed(CObject* object)
{
    if (!m_completed.insert(object).second)
        return;
    std::erase_if(m_pending, [object](const Pending& p) { return p.child == object; });
    if (!m_ownerOf.contains(object))
        m_loose.insert(object);
}

bool CProjLoadScope::IsInProgress(const CObject* object) const
{
    return m_started.contains(object) && !m_completed.contains(object);
}

bool CProjLoadScope::Adopt(CObject* object, const CObject* owner, std::function<void()> drop)
{
    if (m_ownerOf.contains(object))
        return false;
    for (const CObject* up = owner; up;) {
        if (up == object)
            return false;
        const auto it = m_ownerOf.find(up);
        up = it == m_ownerOf.end() ? nullptr : it->second;
    }
    m_ownerOf.emplace(object, owner);
    m_childrenOf[owner].insert(object);
    m_loose.erase(object);
    if (IsInProgress(object))
        m_pending.push_back({object, owner, std::move(drop)});
    return true;
}

void CProjLoadScope::Forget(CObject* object)
{
    m_started.erase(object);
    m_completed.erase(object);
    Disown(object);
    m_loose.erase(object);
    // A dead owner's list is gone: nothing is left to drop from it, and what
    // it held no longer counts as its.
    std::erase_if(m_pending, [object](const Pending& p) { return p.owner == object; });
    if (const auto it = m_childrenOf.find(object); it != m_childrenOf.end()) {
        for (const CObject* child : it->second)
            m_ownerOf.erase(child);
        m_childrenOf.erase(it);
    }
    // A child that dies unfinished leaves its owner's list.
    const auto it = std::find_if(m_pending.begin(), m_pending.end(),
                                 [object](const Pending& p) { return p.child == object; });
    if (it != m_pending.end()) {
        std::function<void()> drop = std::move(it->drop);
        m_pending.erase(it);
        if (drop)
            drop();
    }
}

void CProjLoadScope::Disown(const CObject* object)
{
    const auto it = m_ownerOf.find(object);
    if (it == m_ownerOf.end())
        return;
    if (const auto children = m_childrenOf.find(it->second); children != m_childrenOf.end()) {
        children->second.erase(object);
        if (children->second.empty())
            m_childrenOf.erase(children);
    }
    m_ownerOf.erase(it);
}

void CProjLoadScope::DeleteOwned(CObject* child)
{
    if (!child)
        return;
    CProjLoadScope* scope = t_active;
    if (scope && scope->IsInProgress(child)) {
        // The archive reading the child deletes it as its failure unwinds.
        scope->Disown(child);
        std::erase_if(scope->m_pending, [child](const Pending& p) { return p.child == child; });
        return;
    }
    delete child;
}
