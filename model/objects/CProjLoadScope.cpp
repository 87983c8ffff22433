#include "model/objects/CProjLoadScope.h"

#include "platform/mfc/CObject.h"

#include <algorithm>
#include <cstddef>

namespace {

thread_local CProjLoadScope* t_active = nullptr;
// Objects the thread's largest read so far met: the next scope makes room for
// as many at once instead of growing its table step by step.
thread_local std::size_t t_largestRead = 0;

} // namespace

CProjLoadScope::CProjLoadScope() : m_previous(t_active)
{
    m_records.reserve(t_largestRead);
    t_active = this;
}

CProjLoadScope::~CProjLoadScope()
{
    t_largestRead = std::max(t_largestRead, m_records.size());
    if (m_looseCount == 0) {
        t_active = m_previous;
        return;
    }
    // Still active while sweeping, so the objects deleted here (and their
    // children) report their deaths to this scope. Deleted in address order,
    // each only if it is still loose when its turn comes.
    std::vector<const CObject*> loose;
    loose.reserve(static_cast<std::size_t>(m_looseCount));
    for (const auto& [object, record] : m_records) {
        if (record.loose)
            loose.push_back(object);
    }
    std::sort(loose.begin(), loose.end());
    for (const CObject* object : loose) {
        Record* record = Find(object);
        if (!record || !record->loose)
            continue;
        SetLoose(*record, false);
        record->completed = false;
        // Loose objects come from Completed, which is handed the object itself.
        delete const_cast<CObject*>(object);
    }
    t_active = m_previous;
}

CProjLoadScope* CProjLoadScope::Active()
{
    return t_active;
}

CProjLoadScope::Record& CProjLoadScope::RecordOf(const CObject* object)
{
    Record& record = m_records[object];
    record.object = object;
    return record;
}

CProjLoadScope::Record* CProjLoadScope::Find(const CObject* object)
{
    const auto it = m_records.find(object);
    return it == m_records.end() ? nullptr : &it->second;
}

const CProjLoadScope::Record* CProjLoadScope::Find(const CObject* object) const
{
    const auto it = m_records.find(object);
    return it == m_records.end() ? nullptr : &it->second;
}

void CProjLoadScope::SetLoose(Record& record, bool loose)
{
    if (record.loose == loose)
        return;
    record.loose = loose;
    m_looseCount += loose ? 1 : -1;
}

void CProjLoadScope::Started(CObject* object)
{
    Record& record = RecordOf(object);
    ++m_sequence;
    if (record.started == 0)
        record.started = m_sequence;
}

bool CProjLoadScope::StartedAfter(const CObject* object, std::uint64_t mark) const
{
    const Record* record = Find(object);
    return record && record->started != 0 && record->started > mark;
}

void CProjLoadScope::Completed(CObject* object)
{
    Record& record = RecordOf(object);
    if (record.completed)
        return;
    record.completed = true;
    std::erase_if(m_pending, [object](const Pending& p) { return p.child == object; });
    if (!record.owner)
        SetLoose(record, true);
}

bool CProjLoadScope::IsInProgress(const CObject* object) const
{
    const Record* record = Find(object);
    return record && record->started != 0 && !record->completed;
}

bool CProjLoadScope::IsOwned(const CObject* object) const
{
    const Record* record = Find(object);
    return record && record->owner;
}

bool CProjLoadScope::Adopt(CObject* object, const CObject* owner, std::function<void()> drop)
{
    Record& record = RecordOf(object);
    if (record.owner)
        return false;
    for (const CObject* up = owner; up;) {
        if (up == object)
            return false;
        const Record* above = Find(up);
        up = above && above->owner ? above->owner->object : nullptr;
    }
    Record& parent = RecordOf(owner);
    record.owner = &parent;
    record.prevSibling = nullptr;
    record.nextSibling = parent.firstChild;
    if (parent.firstChild)
        parent.firstChild->prevSibling = &record;
    parent.firstChild = &record;
    SetLoose(record, false);
    if (IsInProgress(object))
        m_pending.push_back({object, owner, std::move(drop)});
    return true;
}

void CProjLoadScope::Forget(CObject* object)
{
    if (Record* record = Find(object)) {
        Disown(*record);
        SetLoose(*record, false);
        // What it held no longer counts as its.
        for (Record* child = record->firstChild; child;) {
            Record* next = child->nextSibling;
            child->owner = nullptr;
            child->prevSibling = nullptr;
            child->nextSibling = nullptr;
            child = next;
        }
        m_records.erase(object);
    }
    // A dead owner's list is gone: nothing is left to drop from it.
    std::erase_if(m_pending, [object](const Pending& p) { return p.owner == object; });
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

void CProjLoadScope::Disown(Record& record)
{
    Record* const owner = record.owner;
    if (!owner)
        return;
    if (record.prevSibling)
        record.prevSibling->nextSibling = record.nextSibling;
    else
        owner->firstChild = record.nextSibling;
    if (record.nextSibling)
        record.nextSibling->prevSibling = record.prevSibling;
    record.owner = nullptr;
    record.prevSibling = nullptr;
    record.nextSibling = nullptr;
}

void CProjLoadScope::DeleteOwned(CObject* child)
{
    if (!child)
        return;
    CProjLoadScope* scope = t_active;
    if (scope && scope->IsInProgress(child)) {
        // The archive reading the child deletes it as its failure unwinds.
        if (Record* record = scope->Find(child))
            scope->Disown(*record);
        std::erase_if(scope->m_pending, [child](const Pending& p) { return p.child == child; });
        return;
    }
    delete child;
}
