/*
 * Turns a DVD menu into drawables for Direct3D: a full scene with pictures, widgets and captions,
 * and a highlight scene with the background's overlay and the buttons' highlight shapes in the
 * subpicture colours. Both Build methods go through BuildMenu, which fixes the canvas size and
 * projection first and then has AddItem make one drawable per menu object. AddItem places the
 * drawable, and the SetItem and SetHighlight helpers choose its textures by the kind of visual
 * source. Finished drawables are owned by m_items, while the draw list holds plain pointers to
 * them. An error code other than 0 stops the build at the object that caused it.
 */
#include "create/CD3DMenuScene.h"

#include "assets/loaders/CAssetImage.h"
#include "assets/loaders/CAssetLayered.h"
#include "assets/mpeg/CAssetMpeg.h"
#include "core/text/DvdErr.h"
#include "create/CD3DDrawHelpers.h"
#include "create/CD3DHighlightQuad.h"
#include "create/CD3DItemDrawable.h"
#include "model/menus/CDvdMenu.h"
#include "model/menus/CDvdMenuBackgnd.h"
#include "model/menus/CDvdMenuButton.h"
#include "model/menus/CDvdMenuDropZone.h"
#include "model/menus/CDvdMenuText.h"
#include "model/menus/CMenuVisual.h"
#include "model/menus/CWidget.h"

#include <cstring>
#include <memory>

// A COLORREF keeps red in its low byte and ARGB keeps blue there, so the two swap places while
// green stays. Alpha is forced to opaque: RGB(255, 0, 0), stored as 0x000000FF, becomes
// 0xFFFF0000.
std::uint32_t ArgbOfColorref(COLORREF colour)
{
    return 0xFF000000u | ((colour & 0xFFu) << 16) | (colour & 0xFF00u) | ((colour >> 16) & 0xFFu);
}

// Inverse of ArgbOfColorref except for alpha, which is dropped because the top byte of a COLORREF
// is zero for a plain RGB value.
COLORREF ColorrefOfArgb(std::uint32_t argb)
{
    return ((argb >> 16) & 0xFFu) | (argb & 0xFF00u) | ((argb & 0xFFu) << 16);
}

namespace {

constexpr POINT kNoOffset{0, 0};

// Null both for a null value and for one whose interface is of another type, so callers need a
// single test.
template <class T>
T* InterfaceOf(CVisualSource* value)
{
    return value ? dynamic_cast<T*>(value->GetInterface()) : nullptr;
}

CMpegVideo* MotionVideo(CVisualSource* value)
{
    return value && value->GetKind() == CVisualSource::KIND_MOTION ? InterfaceOf<CMpegVideo>(value) : nullptr;
}

/// The one layer a layered value names; ok false with several.
const CString* OneLayer(CVisualSource* value, bool& several)
{
    // The returned name points into the value's own list and holds only while that list is
    // unchanged. No layers at all gives null with several false, which callers can tell from the
    // ambiguous case.
    auto* layers = dynamic_cast<CVisualLayers*>(value);
    several = layers && layers->m_layerNames.size() > 1;
    return layers && layers->m_layerNames.size() == 1 ? &layers->m_layerNames.front() : nullptr;
}

}  // namespace

// ---- CD3DMenuScene -----------------------------------------------------------

CD3DMenuScene::~CD3DMenuScene()
{
    // Reset runs here and not only in a base destructor, because virtual calls reach this class's
    // overrides only while this part of the object still exists.
    Reset(TRUE, TRUE);
}

void CD3DMenuScene::Clear()
{
    // m_items is the owner, so each drawable is deleted here once. Pointers handed out by GetItem
    // or put in a draw list are dead afterwards.
    for (auto& [object, drawable] : m_items)
        delete drawable;
    m_items.clear();
}

CD3DDrawable* CD3DMenuScene::GetItem(const CDvdMenuObj* object) const
{
    auto it = m_items.find(object);
    return it == m_items.end() ? nullptr : it->second;
}

// Pixel coordinates start at the top left with y down; the scene has its origin at the centre with
// y up. On a 720 x 480 canvas the full rectangle (0, 0, 720, 480) becomes (-360, 240, 360, -240),
// so top is larger than bottom in the result.
RECT CD3DMenuScene::ToSceneRect(const RECT& r) const
{
    const LONG hw = m_width / 2, hh = m_height / 2;
    return RECT{r.left - hw, -(r.top - hh), r.right - hw, -(r.bottom - hh)};
}

int CD3DMenuScene::Build()
{
    BeginBuild();
    // Zeroed so that a source that is no menu leaves no size from an earlier build.
    m_width = m_height = 0;
    return BuildMenu(dynamic_cast<CDvdMenu*>(GetSource()), false);
}

int CD3DMenuScene::BuildMenu(CDvdMenu* menu, bool buttonsOnly)
{
    if (!menu)
        return 0;
    // The size must be known before any AddItem call: ToSceneRect halves it to find the centre,
    // and the background takes it as its rectangle.
    m_width = menu->GetCanvasWidth();
    m_height = menu->GetCanvasHeight();
    SetProjection(m_width, m_height);
    return BuildDrawables([&](CD3DDrawList& list) {
        // The background goes in first, ahead of the items, which follow in menu order. A null
        // background matches no type in AddItem and fails the build.
        if (int r = AddItem(menu->GetBackground(), list))
            return r;
        for (POSITION pos = menu->GetFirstItemPosition(); pos;) {
            CDvdMenuObj* object = menu->GetNextItem(pos);
            // The highlight build sets buttonsOnly, since its AddItem returns an error for texts
            // and drop zones.
            if (buttonsOnly && !dynamic_cast<CDvdMenuButton*>(object))
                continue;
            if (int r = AddItem(object, list))
                return r;
        }
        return 0;
    });
}

int CD3DMenuScene::AddItem(CDvdMenuObj* object, CD3DDrawList& list)
{
    // Held by the unique_ptr until everything has succeeded, so an error return destroys the
    // half-made drawable and leaves m_items and the list untouched.
    auto item = std::make_unique<CD3DItemDrawable>();
    item->SetDevice(GetDevice());
    item->SetClock(GetClock());
    int result = 0;
    RECT pixels{0, 0, 0, 0};
    if (auto* background = dynamic_cast<CDvdMenuBackgnd*>(object)) {
        pixels = RECT{0, 0, m_width, m_height};
        item->SetRect(ToSceneRect(pixels), pixels);
        result = SetItemVisual(item.get(), background->GetVisual());
    } else if (auto* button = dynamic_cast<CDvdMenuButton*>(object)) {
        button->GetFrameRect(pixels);
        item->SetRect(ToSceneRect(pixels), pixels);
        result = SetItemVisual(item.get(), button->GetVisual());
        if (result == 0)
            result = SetItemWidget(item.get(), button->GetWidget());
        // The caption is always made; whether it shows is the build's concern.
        if (result == 0)
            result = item->SetText(&button->GetText(), button->GetTextPosition());
    } else if (auto* zone = dynamic_cast<CDvdMenuDropZone*>(object)) {
        zone->GetFrameRect(pixels);
        item->SetRect(ToSceneRect(pixels), pixels);
        result = SetItemVisual(item.get(), zone->GetVisual());
        if (result == 0)
            result = SetItemWidget(item.get(), zone->GetWidget());
    } else if (auto* text = dynamic_cast<CDvdMenuText*>(object)) {
        pixels = text->GetBounds();
        item->SetRect(ToSceneRect(pixels), pixels);
        result = item->SetText(&text->GetText(), kNoOffset);
    } else {
        result = D3D_CANNOT_BUILD_MEDIA_OBJ_LIST;
    }
    if (result != 0)
        return result;
    list.push_back(item.get());
    // Ownership passes to the map here; Clear deletes the drawable later.
    m_items[object] = item.release();
    return 0;
}

int CD3DMenuScene::SetItemMedia(CD3DItemDrawable* item, int layer, CVisualSource* value, float zoom, POINT offset)
{
    // A null value counts as kind 0 and, like a value lacking the expected interface, leaves the
    // switch to end with an empty layer instead of an error.
    switch (value ? value->GetKind() : 0) {
    case CVisualSource::KIND_MOTION: {
        auto* motion = dynamic_cast<CVisualMotion*>(value);
        CMpegVideo* video = InterfaceOf<CMpegVideo>(value);
        if (!motion || !video)
            break;
        if (motion->m_bMotion)
            return item->SetVideo(layer, video, motion->m_nStartFrame, motion->m_nEndFrame, motion->m_nOffset,
                                  motion->m_dDuration, zoom, offset);
        // A still poster needs the frame count, so the index is requested first if nobody has done
        // so, and a failure of either step ends the call.
        if (!video->IsIndexRequested()) {
            if (int r = video->SetIndexRequested(true))
                return r;
        }
        int code = 0;
        video->GetFrameCount(code);
        if (code)
            return code;
        const int frames = d3ddraw::UsedFrameCount(*video);
        // A poster frame outside the video's used part, below or beyond, shows frame 0.
        int poster = motion->m_nPosterFrame;
        if (poster < 0 || poster >= frames)
            poster = 0;
        // A one-frame range with duration 0: a texture's SetRange gives such a range rate 0, so
        // the picture stays on the poster whatever the clock does. With 300 used frames, poster
        // 120 gives the range 120 to 121, while poster 300 falls back to 0 to 1.
        return item->SetVideo(layer, video, poster, poster + 1, 0, 0.0, zoom, offset);
    }
    case CVisualSource::KIND_STILL:
        if (auto* image = InterfaceOf<CImageSource>(value))
            return item->SetImage(layer, image, zoom, offset);
        break;
    case CVisualSource::KIND_LAYERS: {
        bool several = false;
        const CString* name = OneLayer(value, several);
        auto* layered = InterfaceOf<CLayeredImage>(value);
        // Several names leave no single layer to choose, which is an error; no name at all just
        // empties the layer below.
        if (several)
            return D3D_CANNOT_SET_TEXTURE;
        if (name && layered)
            return item->SetLayer(layer, layered, name->GetString(), zoom, offset);
        return item->SetImage(layer, nullptr, zoom, offset);
    }
    default:
        break;
    }
    return item->SetImage(layer, nullptr, 1.0f, kNoOffset);
}

int CD3DMenuScene::SetItemVisual(CD3DItemDrawable* item, CMenuVisual* visual)
{
    // A visual whose file could not be had (gone, or moved away before the
    // project was read) shows no picture, as an empty one: a picture set
    // before its file went is taken down.
    CVisualSource* value = visual ? visual->GetSource() : nullptr;
    if (!value)
        return item->SetImage(CD3DItemBase::LAYER_PICTURE, nullptr, 1.0f, kNoOffset);
    // The visual's vertical offset points down; the scene's y points up.
    return SetItemMedia(item, CD3DItemBase::LAYER_PICTURE, value, visual->GetScale(),
                        POINT{visual->GetOffsetX(), -visual->GetOffsetY()});
}

// Settles the mask layer first, then the overlay by which of shape and shape mask exist: both make
// a video pair, a shape alone is ordinary media, a shape mask alone is filled with the widget's
// colour, and neither clears the overlay. Clearing matters because the drawable may still carry
// textures from an earlier widget.
int CD3DMenuScene::SetItemWidget(CD3DItemDrawable* item, CWidget* widget)
{
    int result = 0;
    if (!widget || widget->IsEmpty()) {
        result = item->SetImage(CD3DItemBase::LAYER_MASK, nullptr, 1.0f, kNoOffset);
    } else {
        if (CVisualSource* mask = widget->GetMask()) {
            if (int r = SetItemMedia(item, CD3DItemBase::LAYER_MASK, mask, 1.0f, kNoOffset))
                return r;
        } else {
            result = item->SetImage(CD3DItemBase::LAYER_MASK, nullptr, 1.0f, kNoOffset);
        }
        CVisualSource* shape = widget->GetShape();
        CVisualSource* shapeMask = widget->GetShapeMask();
        auto* maskMotion = dynamic_cast<CVisualMotion*>(shapeMask);
        if (shape && shapeMask) {
            CMpegVideo* shapeVideo = MotionVideo(shape);
            CMpegVideo* maskVideo = MotionVideo(shapeMask);
            if (!shapeVideo || !maskVideo || !maskMotion)
                return D3D_CANNOT_SET_TEXTURE;
            // Start, end, offset and duration come from the mask's motion for both videos; the
            // shape's own range is not consulted.
            return item->SetVideoPair(shapeVideo, maskVideo, maskMotion->m_nStartFrame, maskMotion->m_nEndFrame,
                                      maskMotion->m_nOffset, maskMotion->m_dDuration);
        }
        if (shape)
            return SetItemMedia(item, CD3DItemBase::LAYER_OVERLAY, shape, 1.0f, kNoOffset);
        if (shapeMask) {
            CMpegVideo* maskVideo = MotionVideo(shapeMask);
            if (!maskVideo || !maskMotion)
                return D3D_CANNOT_SET_TEXTURE;
            return item->SetColourMask(ArgbOfColorref(widget->GetMaskColor()), maskVideo,
                                       maskMotion->m_nStartFrame, maskMotion->m_nEndFrame, maskMotion->m_nOffset,
                                       maskMotion->m_dDuration);
        }
    }
    // Reached when the widget is missing or empty, or has neither shape nor shape mask. The
    // overlay is cleared even if clearing the mask failed, and the earlier error is the one
    // returned.
    const int cleared = item->SetImage(CD3DItemBase::LAYER_OVERLAY, nullptr, 1.0f, kNoOffset);
    return result ? result : cleared;
}

int CD3DMenuScene::SetItemText(CD3DItemDrawable* item, const CDvdText* text, POINT offset)
{
    return item->SetText(text, text ? offset : kNoOffset);
}

// ---- CD3DHighlightScene --------------------------------------------------------

const std::uint32_t CD3DHighlightScene::kReferenceColours[4] = {0xFFFFFFFF, 0xFFFF0000, 0xFF0000FF, 0xFF000000};

CD3DHighlightScene::~CD3DHighlightScene()
{
    Reset(TRUE, TRUE);
}

int CD3DHighlightScene::Build()
{
    BeginBuild();
    m_width = m_height = 0;
    auto* menu = dynamic_cast<CDvdMenu*>(GetSource());
    if (menu) {
        // Read before BuildMenu because AddItem compares and maps with these colours. They are
        // converted to opaque ARGB, the form of kReferenceColours.
        for (int i = 0; i < 4; ++i)
            m_colours[i] = ArgbOfColorref(menu->GetNormalRGB(i));
    }
    // Nothing is drawn in state 0.
    return BuildMenu(m_buttonState != 0 ? menu : nullptr, true);
}

int CD3DHighlightScene::AddItem(CDvdMenuObj* object, CD3DDrawList& list)
{
    auto quad = std::make_unique<CD3DHighlightQuad>();
    quad->SetDevice(GetDevice());
    int result = 0;
    RECT pixels{0, 0, 0, 0};
    if (auto* background = dynamic_cast<CDvdMenuBackgnd*>(object)) {
        pixels = RECT{0, 0, m_width, m_height};
        quad->SetRect(ToSceneRect(pixels));
        CMenuVisual* overlay = background->GetOverlay();
        // The overlay is passed without a colour mapping. A background without one still gets a
        // quad, with only its rectangle set.
        if (overlay && overlay->GetSource())
            result = SetHighlightMedia(quad.get(), overlay->GetSource(), nullptr, nullptr, 0, 0);
    } else if (auto* button = dynamic_cast<CDvdMenuButton*>(object)) {
        button->GetFrameRect(pixels);
        quad->SetRect(ToSceneRect(pixels));
        // When the menu's four colours equal the reference colours, mapping would change nothing,
        // so the shape is used as it is. Otherwise each reference colour is paired with the menu
        // colour at the same index, and colour 0 is the fill.
        const bool plain = std::memcmp(m_colours, kReferenceColours, sizeof m_colours) == 0;
        CVisualSource* shape = button->GetHiliteShape();
        if (!shape) {
            result = quad->SetImage(nullptr, nullptr, nullptr, 0, 0);
        } else {
            result = plain ? SetHighlightMedia(quad.get(), shape, nullptr, nullptr, 0, 0)
                           : SetHighlightMedia(quad.get(), shape, kReferenceColours, m_colours, 4, m_colours[0]);
            // The caption is added only to a button that has a highlight shape. Recolouring works
            // on a copy, with colour 3 for the letters and colour 1 for the outline, so the
            // button's text in the menu keeps its own colours.
            if (result == 0 && button->IsTextVisible() && !button->GetText().GetText().IsEmpty()) {
                // Texts take COLORREFs: the scene's ARGB colours are turned
                // back, so red stays red on the subpicture colour it means.
                CDvdText copy(button->GetText());
                copy.SetColor(ColorrefOfArgb(m_colours[3]));
                copy.SetOutlineColor(ColorrefOfArgb(m_colours[1]));
                result = quad->SetText(&copy, button->GetTextPosition(), 255, 255);
            }
        }
    } else {
        result = D3D_CANNOT_BUILD_MEDIA_OBJ_LIST;
    }
    if (result != 0)
        return result;
    list.push_back(quad.get());
    m_items[object] = quad.release();
    return 0;
}

void CD3DHighlightScene::SetButtonState(int state)
{
    if (state == m_buttonState)
        return;
    // Taken before the state changes and held to the end of the method, so the new state, the
    // slot's mark and the rebuild fall under one lock.
    CD3DSceneLock lock(this);
    m_buttonState = state;
    if (lock.m_pSlot)
        lock.m_pSlot->m_valid = state;
    // Without a device only the state is stored, and a later Build picks it up.
    if (GetDevice())
        Build();
}

// Accepts stills and single layers only. A layered value with no usable single layer empties the
// quad and counts as success, whereas SetItemMedia reports several layers as an error. Other
// kinds, motion included, empty the quad and return ASSET_INCOMPAT_TYPE, which makes AddItem fail.
int CD3DHighlightScene::SetHighlightMedia(CD3DHighlightQuad* quad, CVisualSource* value, const std::uint32_t* from,
                                          const std::uint32_t* to, int count, std::uint32_t fill)
{
    switch (value ? value->GetKind() : 0) {
    case CVisualSource::KIND_STILL:
        if (auto* image = InterfaceOf<CImageSource>(value))
            return quad->SetImage(image, from, to, count, fill);
        break;
    case CVisualSource::KIND_LAYERS: {
        bool several = false;
        const CString* name = OneLayer(value, several);
        auto* layered = InterfaceOf<CLayeredImage>(value);
        if (name && layered)
            return quad->SetLayer(layered, name->GetString(), from, to, count, fill);
        quad->SetImage(nullptr, nullptr, nullptr, 0, 0);
        return 0;
    }
    default:
        break;
    }
    quad->SetImage(nullptr, nullptr, nullptr, 0, 0);
    return ASSET_INCOMPAT_TYPE;
}

SIZE MenuFrameSize(const CDvdMenu* menu)
{
    // A null menu is given the 480-line size.
    return SIZE{720, menu && menu->GetPAL() ? 576 : 480};
}

// A size of 0 x 0 means no projection of its own: for a null menu, display mode 0 or another
// display type. A 720 x 480 canvas gives 720 x 640 for type 1 and 540 x 480 for type 2.
// Multiplying before dividing matters, as 4 / 3 alone would be 1 in integers.
SIZE MenuLayerProjection(const CDvdMenu* menu, int displayType)
{
    if (!menu || menu->GetDisplayMode() == 0)
        return SIZE{0, 0};
    const int w = menu->GetCanvasWidth(), h = menu->GetCanvasHeight();
    switch (displayType) {
    case 1:
        return SIZE{w, h * 4 / 3};
    case 2:
        return SIZE{w * 3 / 4, h};
    default:
        return SIZE{0, 0};
    }
}
