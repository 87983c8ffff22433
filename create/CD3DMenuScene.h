#pragma once
// The two scenes of a menu page. CD3DMenuScene draws what a viewer sees:
// the background and every button, drop zone and text with their visuals,
// widgets and texts, in item order. CD3DHighlightScene draws what the
// highlight subpictures are made of: the background's overlay and every
// button's highlight shape recoloured from the reference colours to the
// menu's normal-state colours, with the button text where it shows.
//
// Items are placed in the menu's canvas (768 x 576 PAL, 1024 x 576 PAL wide,
// 720 x 540 NTSC, 854 x 480 NTSC wide): ToSceneRect turns a rectangle of
// canvas pixels (y down) into the centred y-up system of the scenes.
//
// Colours reaching drawables are ARGB; the model's COLORREFs (0x00BBGGRR)
// are converted where they are read. Texts keep COLORREFs.
//
// Failures: 815 for an object of no item kind or a scene without slot; 807
// for widget media that need motion video and get none and for layered
// media with several layers; 406 for highlight media of a kind that is
// neither a still nor a layered picture; texture and asset codes pass.

#include "create/CD3DView.h"

#include <cstdint>
#include <map>

class CD3DHighlightQuad;
class CD3DItemDrawable;
class CDvdMenu;
class CDvdMenuObj;
class CDvdText;
class CMenuVisual;
class CVisualSource;
class CWidget;

/// ARGB 0xFFRRGGBB of a COLORREF 0x00BBGGRR.
std::uint32_t ArgbOfColorref(COLORREF colour);
/// COLORREF 0x00BBGGRR of an ARGB colour (alpha dropped).
COLORREF ColorrefOfArgb(std::uint32_t argb);

class CD3DMenuScene : public CD3DScene {
public:
    CD3DMenuScene() = default;
    ~CD3DMenuScene() override;

    int Build() override;
    /// Deletes every drawable of the item map.
    void Clear() override;
    /// A drawable for a background, button, drop zone or text, appended to
    /// list and entered in the map; 815 for anything else.
    virtual int AddItem(CDvdMenuObj* object, CD3DDrawList& list);

    /// Canvas pixels (y down) to the scene's centred y-up system.
    RECT ToSceneRect(const RECT& pixels) const;

    // Media helpers, shared with the canvas layers.
    static int SetItemMedia(CD3DItemDrawable* item, int layer, CVisualSource* value, float zoom, POINT offset);
    static int SetItemVisual(CD3DItemDrawable* item, CMenuVisual* visual);
    static int SetItemWidget(CD3DItemDrawable* item, CWidget* widget);
    /// None clears the text with offset (0, 0).
    static int SetItemText(CD3DItemDrawable* item, const CDvdText* text, POINT offset);

    int GetWidth() const { return m_width; }
    int GetHeight() const { return m_height; }
    /// The drawable made for an object, or null.
    CD3DDrawable* GetItem(const CDvdMenuObj* object) const;

protected:
    /// Build from step 2 on: canvas size, projection, the background and the
    /// items (only the buttons with buttonsOnly) under the scene lock.
    int BuildMenu(CDvdMenu* menu, bool buttonsOnly);

    std::map<const CDvdMenuObj*, CD3DDrawable*> m_items;  // the scene owns the drawables
    int m_width = 0;
    int m_height = 0;
};

class CD3DHighlightScene : public CD3DMenuScene {
public:
    /// White, red, blue, black: the colours highlight shapes are drawn in.
    static const std::uint32_t kReferenceColours[4];

    CD3DHighlightScene() = default;
    ~CD3DHighlightScene() override;

    int Build() override;
    /// A highlight quad for the background (its overlay) or a button (its
    /// highlight shape and text); 815 for anything else.
    int AddItem(CDvdMenuObj* object, CD3DDrawList& list) override;

    /// 0 hides the scene at once (slot invalid, nothing built); the same
    /// state again does nothing.
    void SetButtonState(int state);
    int GetButtonState() const { return m_buttonState; }
    const std::uint32_t* GetColours() const { return m_colours; }

    static int SetHighlightMedia(CD3DHighlightQuad* quad, CVisualSource* value, const std::uint32_t* from,
                                 const std::uint32_t* to, int count, std::uint32_t fill);

private:
    std::uint32_t m_colours[4] = {0, 0, 0, 0};  // ARGB, the menu's normal-state colours
    int m_buttonState = 1;
};

/// The frame a menu is rendered into for the disc: 720 x 576 PAL, 720 x 480
/// NTSC (the canvas is scaled to it, wide canvases anamorphically).
SIZE MenuFrameSize(const CDvdMenu* menu);
/// The projection size of CD3DRenderToBuffer::Open for a highlight layer of
/// display type (0 normal, 1 letterbox, 2 pan-scan; CDvdMenu::
/// GetStreamDisplayType): (0, 0), the scene's own, for normal layers and 4:3
/// menus; a wide canvas of w x h gives w x 4h/3 for letterbox (bars above and
/// below) and 3w/4 x h for pan-scan (the middle of the picture).
SIZE MenuLayerProjection(const CDvdMenu* menu, int displayType);
