/*
 * Keeps targets in play order and pairs each entry with a link in the list's link source, so that
 * the deletion of a target can be answered by dropping its entries. The targets are not owned:
 * removing an entry unlinks it and deletes nothing. A target listed twice is linked twice, so
 * every change to the entries has to link or unlink once per entry. Link slots give outside code a
 * numbered view: slot 0 is the list's own target, and slot n is the entry at index n - 1.
 */
#include "model/tracks/CDvdPlayList.h"

#include "core/text/CResString.h"
#include "model/objects/ProjArchive.h"
#include "platform/mfc/CArchive.h"

IMPLEMENT_SERIAL(CDvdPlayList, CDvdTgtProjObj, 0)

CDvdPlayList::CDvdPlayList() = default;

CDvdPlayList::~CDvdPlayList()
{
    RemoveAll();
}

void CDvdPlayList::Serialize(CArchive& ar)
{
    CDvdTgtProjObj::Serialize(ar);
    if (ar.IsStoring()) {
        ar << static_cast<DWORD>(m_entries.GetCount()); // entry count
        for (POSITION pos = m_entries.GetHeadPosition(); pos;)
            ar << static_cast<const CObject*>(GetNext(pos)); // entries in play order
        return;
    }
    // Entries held before the load are unlinked here, so reading replaces the list instead of
    // adding to it.
    RemoveAll();
    DWORD count = 0;
    ar >> count;
    ar.CheckCount(count, ProjArchive::kMinReferenceBytes);
    for (DWORD i = 0; i < count; ++i) {
        CDvdTgtProjObj* target = ProjArchive::ReadProjRef<CDvdTgtProjObj>(ar);
        m_entries.AddTail(target);
        GetLinkSource()->Link(LinkOf(target));
    }
}

CDvdProjObj* CDvdPlayList::Clone() const
{
    auto* copy = new CDvdPlayList;
    CopyTargetPart(*copy);
    // The copy shares the targets. Its current count is an index with no entry yet, so each
    // insertion appends, and it also makes the copy's own link.
    for (POSITION pos = m_entries.GetHeadPosition(); pos;)
        copy->InsertAt(GetNext(pos), copy->GetCount());
    // A play list that repeats itself gives a copy that repeats itself.
    const auto* self = static_cast<const CDvdTgtProjObj*>(this);
    // Starts at slot 0, so an end target that is the list itself is redirected along with the
    // entries.
    for (int slot = 0; slot < copy->GetLinkSlotCount(); ++slot) {
        if (copy->GetLinkSlotTarget(slot) == self)
            copy->SetLinkSlotTarget(slot, copy);
    }
    return copy;
}

void CDvdPlayList::InsertAt(CDvdTgtProjObj* target, INT_PTR index)
{
    // With three entries, index 1 inserts before the second, while index 3 finds no position and
    // appends.
    const POSITION at = m_entries.FindIndex(index);
    if (at)
        m_entries.InsertBefore(at, target);
    else
        m_entries.AddTail(target);
    GetLinkSource()->Link(LinkOf(target));
}

void CDvdPlayList::RemoveAt(POSITION pos)
{
    // Read before the removal, because the position is no longer valid afterwards and the target
    // is still needed for unlinking.
    CDvdTgtProjObj* target = GetAt(pos); // throws CInvalidArgException for a null position
    m_entries.RemoveAt(pos);
    GetLinkSource()->Unlink(LinkOf(target));
}

void CDvdPlayList::RemoveAll()
{
    for (POSITION pos = m_entries.GetHeadPosition(); pos;)
        GetLinkSource()->Unlink(LinkOf(GetNext(pos)));
    m_entries.RemoveAll();
}

POSITION CDvdPlayList::FindIndex(INT_PTR index) const
{
    return m_entries.FindIndex(index);
}

POSITION CDvdPlayList::Find(const CDvdTgtProjObj* target, POSITION startAfter) const
{
    // The search begins behind startAfter, so passing in the last hit finds the next repeat of the
    // same target.
    return m_entries.Find(static_cast<void*>(const_cast<CDvdTgtProjObj*>(target)), startAfter);
}

int CDvdPlayList::GetLinkSlotCount() const
{
    return static_cast<int>(m_entries.GetCount()) + 1;
}

CString CDvdPlayList::GetLinkSlotName(int slot) const
{
    if (slot <= 0)
        return CResString(kEndSlotText);
    // With two entries, slot 3 looks for index 2, finds nothing and gets an empty name.
    if (!m_entries.FindIndex(slot - 1))
        return CString();
    CString name;
    name.Format(CResString(kEntrySlotText), slot);
    return name;
}

CDvdTgtProjObj* CDvdPlayList::GetLinkSlotTarget(int slot) const
{
    if (slot <= 0)
        return GetTarget();
    const POSITION pos = m_entries.FindIndex(slot - 1);
    return pos ? GetAt(pos) : nullptr;
}

void CDvdPlayList::SetLinkSlotTarget(int slot, CDvdTgtProjObj* target)
{
    if (slot <= 0) {
        SetTarget(target);
        return;
    }
    const POSITION pos = m_entries.FindIndex(slot - 1);
    if (!pos)
        return;
    // The old target must be unlinked while the position still yields it. A slot past the end has
    // already returned with nothing changed.
    GetLinkSource()->Unlink(LinkOf(GetAt(pos)));
    m_entries.SetAt(pos, target);
    GetLinkSource()->Link(LinkOf(target));
}

int CDvdPlayList::GetLinkSlotExclusions(int slot) const
{
    return slot <= 0 ? 0 : EXCLUDE_MENUS | EXCLUDE_PLAYLISTS;
}

void CDvdPlayList::OnLinkTargetDeleted(CLinkTarget* target)
{
    for (POSITION pos = m_entries.GetHeadPosition(); pos;) {
        // GetNext moves pos on before the entry is removed, so the walk continues from a valid
        // position and every repeat of the target goes.
        const POSITION at = pos;
        if (IsLinkOf(GetNext(pos), target))
            m_entries.RemoveAt(at);
    }
    // The target of slot 0 is not among the entries, so the base class gets the notice as well.
    CDvdTgtProjObj::OnLinkTargetDeleted(target);
}
