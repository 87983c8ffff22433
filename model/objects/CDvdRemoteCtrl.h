#pragma once
// The six menu keys of a player's remote control, each with a jump target:
// 0 title menu, 1 root menu, 2 subpicture menu, 3 audio menu, 4 angle menu,
// 5 chapter menu. The project holds one for the whole disc and every track
// one of its own; it is embedded in its owner and written in place.

#include "model/objects/CLinkSlots.h"
#include "model/objects/CLinkSource.h"
#include "platform/mfc/CObject.h"

class CDvdTgtProjObj;
class CLinkTarget;

class CDvdRemoteCtrl : public CObject, public CLinkSlots {
    DECLARE_SERIAL(CDvdRemoteCtrl)
public:
    static constexpr int kKeyCount = 6;

    /// All six keys empty.
    CDvdRemoteCtrl();
    /// Reset, then the link source withdraws what is left.
    ~CDvdRemoteCtrl() override;
    CDvdRemoteCtrl(const CDvdRemoteCtrl&) = delete;
    CDvdRemoteCtrl& operator=(const CDvdRemoteCtrl&) = delete;

    /// Six object references, key 0 first. Loading first empties every key,
    /// then installs each key read with registration.
    void Serialize(CArchive& ar) override;

    /// Unlink the old target, store, Link the new one; keys outside 0..5 are
    /// ignored.
    void SetKeyTarget(int key, CDvdTgtProjObj* target);
    /// Null for an empty key or one outside 0..5.
    CDvdTgtProjObj* GetKeyTarget(int key) const;
    /// Every key takes the other's target, with registration.
    void Assign(const CDvdRemoteCtrl& other);
    /// Every key is unlinked and emptied.
    void Reset();

    /// The text id that names a key (119 title, 117 root, 118 subpicture,
    /// 115 audio, 114 angle, 116 chapter); 0 outside 0..5.
    static UINT GetKeyNameId(int key);

    int GetLinkSlotCount() const override { return kKeyCount; }
    /// "Remote key:" followed directly by the key's name.
    CString GetLinkSlotName(int slot) const override;
    CDvdTgtProjObj* GetLinkSlotTarget(int slot) const override { return GetKeyTarget(slot); }
    void SetLinkSlotTarget(int slot, CDvdTgtProjObj* target) override { SetKeyTarget(slot, target); }

    CLinkSource* GetLinkSource() { return &m_linkSource; }

    // The link source's decisions: every target is accepted; a dying target
    // leaves every key that holds it.
    bool CanLink(const CLinkTarget* target) const;
    void OnLinkTargetDeleted(CLinkTarget* target);

private:
    CLinkSourceOf<CDvdRemoteCtrl> m_linkSource;
    CDvdTgtProjObj* m_pKeys[kKeyCount] = {};
};
