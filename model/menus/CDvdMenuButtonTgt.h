#pragma once
// The jump-target face of a menu button: other objects jump to the menu
// with the button selected by targeting this proxy. It forwards its name,
// end target and build map to its button and keeps its own rectangle, still
// time and user operations. Owned by its button, listed by the menu.

#include "model/objects/CDvdTgtProjObj.h"

class CDvdMenuButton;

class CDvdMenuButtonTgt : public CDvdTgtProjObj {
    DECLARE_SERIAL(CDvdMenuButtonTgt)
public:
    CDvdMenuButtonTgt() = default;
    explicit CDvdMenuButtonTgt(CDvdMenuButton* button) : m_pButton(button) {}
    ~CDvdMenuButtonTgt() override;

    /// The CDvdTgtProjObj record, then the button as a reference. Only the
    /// button that lists the proxy in its own record becomes its button.
    void Serialize(CArchive& ar) override;
    /// A proxy is never copied: a copied button makes its own on demand.
    CDvdProjObj* Clone() const override { return nullptr; }

    LPCTSTR GetName() const override;
    void SetName(LPCTSTR name) override;
    CString GetDisplayName() const override;
    /// Nothing without a button.
    void SetTarget(CDvdTgtProjObj* target) override;
    /// Null without a button.
    CDvdTgtProjObj* GetTarget() const override;
    /// The button's build map (this proxy's own without a button). Callers
    /// holding a CDvdTgtProjObj reach the proxy's own map.
    CBuildMap* GetBuildMap() override;

    // No link slots: the button's jumps are edited through its menu.
    int GetLinkSlotCount() const override { return 0; }

    CDvdMenuButton* GetButton() const { return m_pButton; }
    void SetButton(CDvdMenuButton* button) { m_pButton = button; }

private:
    CDvdMenuButton* m_pButton = nullptr; // not owned; it owns this proxy
};
