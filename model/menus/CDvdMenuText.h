#pragma once
// A free text on a menu page: a styled text centred on an anchor point. The
// canvas can select, move and fit it, but it has no handles.

#include "model/menus/CDvdMenuObj.h"
#include "model/menus/CDvdText.h"

class CDvdMenuText : public CDvdMenuObj, public CPartOwner {
    DECLARE_SERIAL(CDvdMenuText)
public:
    /// An empty text in the "TxtStyle" style at (0, 0): bounds of 1 x 1.
    CDvdMenuText();
    ~CDvdMenuText() override;

    /// The item record, the anchor (x then y), then the text. Reading the
    /// text places the item by its anchor.
    void Serialize(CArchive& ar) override;
    CDvdProjObj* Clone() const override;
    /// Anchor x, anchor y, then the text's digest.
    void AddToDigest(MD5& digest) const override;
    /// Fits the text's size into width x height; false, with nothing
    /// changed, when it cannot be fitted.
    bool Resize(UINT width, UINT height) override;
    void Offset(LONG dx, LONG dy) override;

    void OnPartChanged(UINT partId) override;

    CDvdText& GetText() { return m_text; }
    const CDvdText& GetText() const { return m_text; }
    POINT GetAnchor() const { return m_anchor; }
    /// Moves the anchor and places the text on it.
    void SetAnchor(POINT anchor);

private:
    void PlaceText();

    POINT m_anchor{0, 0};
    CDvdText m_text;
};
