#pragma once
// Sub-parts of project objects (styled texts, visuals, widgets) and the
// objects that embed them. A part reports every change to its owner with the
// part id the owner gave it, and the owner recomputes what depends on it.

#include "platform/mfc/WinTypes.h"

class CPartOwner {
public:
    virtual ~CPartOwner() = default;
    virtual void OnPartChanged(UINT partId) = 0;
};

class CPart {
public:
    /// Part ids: the visual (and a free text's text), the widget (and the
    /// background's overlay), a button's text.
    static constexpr UINT kPartVisual = 4096;
    static constexpr UINT kPartWidget = 4097;
    static constexpr UINT kPartButtonText = 4098;

    CPart() = default;
    virtual ~CPart() = default;
    // A copy belongs to nobody until an owner binds it.
    CPart(const CPart&) {}
    CPart& operator=(const CPart&) { return *this; }

    /// Stores the owner and the id, then tells the owner at once.
    void BindPart(CPartOwner* owner, UINT partId);
    CPartOwner* GetPartOwner() const { return m_pOwner; }
    UINT GetPartId() const { return m_nPartId; }

protected:
    /// Tells the owner, when there is one, that this part changed.
    void NotifyOwner();

private:
    CPartOwner* m_pOwner = nullptr;
    UINT m_nPartId = 0;
};
