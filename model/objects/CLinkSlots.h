#pragma once
// The outgoing jump slots of an object: the one way in which the DVD map and
// the inspector read and edit any jump of any object. The defaults describe
// an object without slots.

#include "platform/mfc/CString.h"

class CDvdTgtProjObj;

class CLinkSlots {
public:
    /// Where a slot belongs: the object itself, one of its menu buttons, or
    /// one of its chapter marks.
    enum SlotSource : int { SOURCE_SELF = 0, SOURCE_BUTTON = 1, SOURCE_MARK = 2 };
    /// Sections the target picker leaves out for a slot.
    enum Exclusion : int { EXCLUDE_MENUS = 1, EXCLUDE_TRACKS = 2, EXCLUDE_PLAYLISTS = 4 };

    CLinkSlots() = default;
    virtual ~CLinkSlots() = default;
    CLinkSlots(const CLinkSlots&) = default;
    CLinkSlots& operator=(const CLinkSlots&) = default;

    virtual int GetLinkSlotCount() const { return 0; }
    virtual CString GetLinkSlotName(int slot) const;
    virtual CDvdTgtProjObj* GetLinkSlotTarget(int slot) const;
    /// Sets the slot's target with registration.
    virtual void SetLinkSlotTarget(int slot, CDvdTgtProjObj* target);
    virtual int GetLinkSlotSource(int slot) const;
    virtual int GetLinkSlotExclusions(int slot) const;
    /// What the target picker shows for an empty slot; empty lets the picker
    /// use its own text.
    virtual CString GetLinkSlotNoneText(int slot) const;
};
