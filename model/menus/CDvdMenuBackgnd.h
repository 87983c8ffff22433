#pragma once
// The item that fills the menu page: the picture or video behind everything
// and an overlay drawn over the whole frame. Embedded in its menu.

#include "model/menus/CDvdMenuObj.h"
#include "model/menus/CMenuItemVisualHost.h"
#include "model/menus/CMenuVisual.h"

class CDvdMenuBackgnd : public CDvdMenuObj, public CMenuItemVisualHost {
    DECLARE_SERIAL(CDvdMenuBackgnd)
public:
    CDvdMenuBackgnd();
    ~CDvdMenuBackgnd() override;

    /// The item record, the visual, then the overlay; no bounds.
    void Serialize(CArchive& ar) override;
    CDvdProjObj* Clone() const override;
    /// Name, visual and overlay of another background; the owner stays.
    void Assign(const CDvdMenuBackgnd& other);
    CMenuItemVisualHost* GetVisualHost() override { return this; }
    /// The visual's digest, the overlay's, then the visual length.
    void AddToDigest(MD5& digest) const override;
    /// The picture the menu's video shows: the visual and its length, not the overlay.
    void AddVideoToDigest(MD5& digest) const;

    void OnPartChanged(UINT partId) override;
    void SetVisual(const CMenuVisual* visual) override;
    CMenuVisual* GetVisual() override { return &m_visual; }
    void SetWidget(const CWidget*) override {}
    CWidget* GetWidget() override { return nullptr; }
    void SetFrameRect(const RECT&) override {}
    void GetFrameRect(RECT&) const override {}
    double GetVisualLength() const override { return m_dVisualLength; }
    bool IsMaskUsable() const override { return true; }

    /// The overlay once it has a source token, else null.
    CMenuVisual* GetOverlay();
    /// As SetVisual, for the overlay.
    void SetOverlay(const CMenuVisual* overlay);

private:
    CMenuVisual m_visual;
    CMenuVisual m_overlay;
    double m_dVisualLength = 0.0;
};
