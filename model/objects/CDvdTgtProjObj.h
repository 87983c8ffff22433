#pragma once
// A project object that a disc can jump to: menus, tracks, play lists,
// chapter marks, stories and button proxies. It adds an end target (where
// playback goes when the object has finished), the end still time, the
// prohibited user operations, the build's scratch map and the three link
// parts that keep every pointer between objects consistent.
//
// Destruction order matters: the derived class destroys its contents first,
// then the link source withdraws this object's registrations, then the link
// target tells every holder to forget it, then the build map and the name go.

#include "model/objects/CBuildMap.h"
#include "model/objects/CDvdProjObj.h"
#include "model/objects/CLinkSlots.h"
#include "model/objects/CLinkSource.h"
#include "model/objects/CLinkTarget.h"

class CDvdTgtProjObj : public CDvdProjObj, public CLinkSlots {
    DECLARE_SERIAL(CDvdTgtProjObj)
public:
    /// Still time that holds the last picture indefinitely.
    static constexpr LONG kStillForever = -1;

    CDvdTgtProjObj();
    ~CDvdTgtProjObj() override;

    /// The CDvdProjObj record, the end target (reference), the end still time
    /// and the prohibited user operations. A loaded end target is installed
    /// through SetTarget, so it is registered.
    void Serialize(CArchive& ar) override;
    /// Same name, zero rectangle, the same end target registered for the
    /// copy, the same still time and user operations; empty map and lists.
    CDvdProjObj* Clone() const override;

    /// Unlink the old end target, store, Link the new one. A self target is
    /// stored but not registered: it cannot outlive its holder.
    virtual void SetTarget(CDvdTgtProjObj* target);
    virtual CDvdTgtProjObj* GetTarget() const;

    /// Seconds; kStillForever holds indefinitely.
    LONG GetStillTime() const { return m_nStillTime; }
    void SetStillTime(LONG seconds) { m_nStillTime = seconds; }
    DWORD GetProhibitedOps() const { return m_dwProhibitedOps; }
    void SetProhibitedOps(DWORD mask) { m_dwProhibitedOps = mask; }

    /// Virtual because a button's proxy answers with its button's map.
    virtual CBuildMap* GetBuildMap() { return &m_buildMap; }
    CLinkTarget* GetLinkTarget() { return &m_linkTarget; }
    const CLinkTarget* GetLinkTarget() const { return &m_linkTarget; }
    CLinkSource* GetLinkSource() { return &m_linkSource; }
    CLinkSlots* GetLinkSlots() { return this; }
    /// The link target part of an object, null for none.
    static CLinkTarget* LinkOf(CDvdTgtProjObj* object) { return object ? object->GetLinkTarget() : nullptr; }
    /// True when target is the link target part of object (never touches a
    /// dead object's contents beyond that part's address).
    static bool IsLinkOf(const CDvdTgtProjObj* object, const CLinkTarget* target)
    {
        return object && object->GetLinkTarget() == target;
    }

    // The link source's two decisions.
    /// Refuses only this object's own link target.
    virtual bool CanLink(const CLinkTarget* target) const;
    /// Clears the end target when it is the dying target.
    virtual void OnLinkTargetDeleted(CLinkTarget* target);

protected:
    /// Copies the CDvdTgtProjObj part into a fresh copy (registering its end
    /// target); derived Clones call it.
    void CopyTargetPart(CDvdTgtProjObj& copy) const;

    CDvdTgtProjObj* m_pTarget = nullptr;
    LONG m_nStillTime = 0;
    DWORD m_dwProhibitedOps = 0;

private:
    CBuildMap m_buildMap;
    CLinkTarget m_linkTarget;
    CLinkSourceOf<CDvdTgtProjObj> m_linkSource;
};
