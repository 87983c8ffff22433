#pragma once
// A play list: jump targets that the disc plays one after another, then its
// own end target. The entries are not owned; each is registered with the
// play list's link source, and one target may stand more than once.

#include "core/state/CDvdKindTag.h"
#include "model/objects/CDvdTgtProjObj.h"
#include "platform/mfc/CObList.h"

class CDvdPlayList : public CDvdTgtProjObj {
    DECLARE_SERIAL(CDvdPlayList)
public:
    /// Text of slot 0 ("End action") and the format of entry slots.
    static constexpr UINT kEndSlotText = 152;
    static constexpr UINT kEntrySlotText = 161;

    CDvdPlayList();
    /// Unregisters every entry, then the kind tag and the target part go.
    ~CDvdPlayList() override;

    /// After the CDvdTgtProjObj record: the entry count (32 bits), then one
    /// reference of class CDvdTgtProjObj per entry. Loading first removes
    /// every entry.
    void Serialize(CArchive& ar) override;
    /// A copy with the same entries; references to this play list itself
    /// (end target or entries) become references to the copy.
    CDvdProjObj* Clone() const override;

    /// Inserts before the entry at index when it exists, else appends; then
    /// registers the target.
    void InsertAt(CDvdTgtProjObj* target, INT_PTR index);
    /// Removes the entry at pos and unregisters its target; a null position
    /// raises CInvalidArgException.
    void RemoveAt(POSITION pos);
    /// Unregisters every entry, then empties the list.
    void RemoveAll();
    /// The position of the entry at index (from 0); null outside the list.
    POSITION FindIndex(INT_PTR index) const;
    /// The first entry with target after startAfter (from the head when
    /// null); null when there is none.
    POSITION Find(const CDvdTgtProjObj* target, POSITION startAfter = nullptr) const;

    INT_PTR GetCount() const { return m_entries.GetCount(); }
    bool IsEmpty() const { return m_entries.IsEmpty(); }
    POSITION GetHeadPosition() const { return m_entries.GetHeadPosition(); }
    CDvdTgtProjObj* GetNext(POSITION& pos) const { return static_cast<CDvdTgtProjObj*>(m_entries.GetNext(pos)); }
    CDvdTgtProjObj* GetAt(POSITION pos) const { return static_cast<CDvdTgtProjObj*>(m_entries.GetAt(pos)); }
    CDvdKindTag* GetKindTag() { return &m_kindTag; }

    // Link slots: 0 is the end target, n (from 1) is entry n - 1.
    int GetLinkSlotCount() const override;
    CString GetLinkSlotName(int slot) const override;
    CDvdTgtProjObj* GetLinkSlotTarget(int slot) const override;
    void SetLinkSlotTarget(int slot, CDvdTgtProjObj* target) override;
    /// 0 for the end target; entries are chosen among tracks only.
    int GetLinkSlotExclusions(int slot) const override;

    /// Every entry whose target dies leaves the list; then the end target is
    /// cleared when it is the dying one.
    void OnLinkTargetDeleted(CLinkTarget* target) override;

private:
    CDvdKindTag m_kindTag{7, this};
    CPtrList m_entries; // of CDvdTgtProjObj, not owned
};
