/*
 * Keeps one drawable per menu object for the picture layer and for the highlight layer, and
 * applies single-object edits without rebuilding the scene. An edit enters through a scene's
 * InsertItem, UpdateItem, RemoveItem or MoveItem, which finds the drawable in m_items; its Update
 * then reads the menu object again and passes each property to a setter. The setters compare with
 * what was last set and remember a new value once the device work succeeded, so a failed step is
 * tried again on the next Update. Two structures share the drawables: m_items finds them by
 * object, while the slot's list holds plain pointers in drawing order, so both must change
 * together under CD3DSceneLock.
 */
#include "create/canvas/CCanvasLayers.h"

#include "core/text/DvdErr.h"
#include "model/menus/CDvdMenu.h"
#include "model/menus/CDvdMenuBackgnd.h"
#include "model/menus/CDvdMenuButton.h"
#include "model/menus/CDvdMenuDropZone.h"
#include "model/menus/CDvdMenuText.h"
#include "model/menus/CMenuVisual.h"
#include "model/menus/CVisualSource.h"
#include "model/menus/CWidget.h"

#include <algorithm>

namespace {

bool SameRect(const RECT& a, const RECT& b)
{
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

// Value objects are equal when both are absent, or both present and equal by their
// own comparison (which also compares their kinds).
bool SameValue(const CVisualSource* a, const CVisualSource* b)
{
    if (a == nullptr || b == nullptr)
        return a == b;
    return a->IsEqual(*b);
}

// Clones rather than keeps the pointer: a value object later edited in place would otherwise be
// compared with itself and the change would go unnoticed.
std::unique_ptr<CVisualSource> CopyOf(const CVisualSource* value)
{
    return std::unique_ptr<CVisualSource>(value != nullptr ? value->Clone() : nullptr);
}

bool SamePoint(POINT a, POINT b)
{
    return a.x == b.x && a.y == b.y;
}

// Takes the drawable out of the map and the drawing list and deletes it.
template <class Map>
void DeleteDrawable(Map& items, CD3DDrawList* list, const CDvdMenuObj* object)
{
    // An object without a drawable is ignored. A null list, as for a scene without a slot, still
    // lets the drawable be deleted.
    const auto found = items.find(object);
    if (found == items.end())
        return;
    CD3DDrawable* drawable = found->second;
    // The list holds plain pointers, so the entry has to go before the delete; otherwise the next
    // frame would draw a deleted object.
    if (list != nullptr)
        list->erase(std::remove(list->begin(), list->end(), drawable), list->end());
    items.erase(found);
    delete drawable;
}

} // namespace

bool MoveDrawable(CD3DDrawList& list, CD3DDrawable* object, CD3DDrawable* reference, bool after)
{
    // Moving an object next to itself changes nothing. It is handled first because erasing the
    // object below would also erase the reference.
    if (object == reference)
        return std::find(list.begin(), list.end(), object) != list.end();
    // Both are looked up before anything is erased, so a false answer leaves the list as it was.
    const auto from = std::find(list.begin(), list.end(), object);
    if (from == list.end() || std::find(list.begin(), list.end(), reference) == list.end())
        return false;
    list.erase(from);
    // The reference is searched again because the erase may have shifted it. With [A, B, C],
    // moving A after B gives [B, C], then the insertion point is C and the result is [B, A, C];
    // moving C before A gives [C, A, B].
    auto to = std::find(list.begin(), list.end(), reference);
    if (after)
        ++to;
    list.insert(to, object);
    return true;
}

// ---- Picture layer drawables ---------------------------------------------------

CCanvasItemDrawable::CCanvasItemDrawable(CCanvasMediaScene* scene, CDvdMenuObj* object)
    : m_pScene(scene), m_pObject(object)
{
}

CCanvasItemDrawable::~CCanvasItemDrawable() = default;

// A drawable starts with an all-zero remembered rectangle, so setting that same rectangle first
// does nothing. The base gets the rectangle twice, in centred scene coordinates and in menu
// pixels.
int CCanvasItemDrawable::SetItemRect(const RECT& pixels)
{
    if (SameRect(pixels, m_rect))
        return 0;
    SetRect(m_pScene->ToSceneRect(pixels), pixels);
    m_rect = pixels;
    return 0;
}

// Compares token, scale, both offsets and the value object with the copies from the last success,
// and loads the picture again when one of them differs.
int CCanvasItemDrawable::SetVisual(CMenuVisual* visual)
{
    const bool present = visual != nullptr;
    // The fallbacks for no visual equal the members' initial values, so a new drawable without a
    // picture returns early, while one that had a picture is cleared.
    const CAssetToken token = present ? visual->GetToken() : CAssetToken();
    CVisualSource* value = present ? visual->GetSource() : nullptr;
    const float scale = present ? visual->GetScale() : 1.0f;
    const LONG offsetX = present ? visual->GetOffsetX() : 0;
    const LONG offsetY = present ? visual->GetOffsetY() : 0;
    if (token == m_visualToken && scale == m_scale && offsetX == m_offsetX && offsetY == m_offsetY &&
        SameValue(value, m_pValue.get()))
        return 0;
    const int result = CD3DMenuScene::SetItemVisual(this, visual);
    if (result != 0)
        return result;
    // Stored only after success: on a failure the old values stay, the next call sees the
    // difference again and retries.
    m_visualToken = token;
    m_pValue = CopyOf(value);
    m_scale = scale;
    m_offsetX = offsetX;
    m_offsetY = offsetY;
    return 0;
}

// The token alone decides here; a widget changed under the same token is taken again only after
// ForgetSources.
int CCanvasItemDrawable::SetWidget(CWidget* widget)
{
    const CAssetToken token = widget != nullptr ? widget->GetToken() : CAssetToken();
    if (token == m_widgetToken)
        return 0;
    const int result = CD3DMenuScene::SetItemWidget(this, widget);
    if (result == 0)
        m_widgetToken = token;
    return result;
}

// A moved position is enough to set the text again, even when the text is equal; the stored text
// is then left alone and only the position is updated.
int CCanvasItemDrawable::SetItemText(const CDvdText& text, POINT position)
{
    const bool sameText = text.IsEqual(m_text);
    if (sameText && SamePoint(position, m_textPosition))
        return 0;
    const int result = CD3DMenuScene::SetItemText(this, &text, position);
    if (result != 0)
        return result;
    if (!sameText)
        m_text.Assign(text);
    m_textPosition = position;
    return 0;
}

// Scale and offsets can stay, because one difference is enough to make SetVisual load again. An
// object without a visual or widget still compares equal and loads nothing.
void CCanvasItemDrawable::ForgetSources()
{
    m_visualToken = CAssetToken();
    m_pValue.reset();
    m_widgetToken = CAssetToken();
}

// Runs rectangle, picture, widget and text in turn and stops at the first failure. Steps that
// succeeded are remembered, so a later Update skips them and resumes at the failed one. The cast
// relies on AddItem having chosen this class by the object's dynamic type.
int CCanvasButtonDrawable::Update()
{
    auto* button = static_cast<CDvdMenuButton*>(m_pObject);
    RECT frame;
    button->GetFrameRect(frame);
    int result = SetItemRect(frame);
    if (result == 0)
        result = SetVisual(button->GetVisual());
    if (result == 0)
        result = SetWidget(button->GetWidget());
    if (result == 0)
        result = SetItemText(button->GetText(), button->GetTextPosition());
    return result;
}

int CCanvasDropZoneDrawable::Update()
{
    auto* zone = static_cast<CDvdMenuDropZone*>(m_pObject);
    RECT frame;
    zone->GetFrameRect(frame);
    int result = SetItemRect(frame);
    if (result == 0)
        result = SetVisual(zone->GetVisual());
    if (result == 0)
        result = SetWidget(zone->GetWidget());
    return result;
}

// The background has no rectangle of its own here: it takes the scene's full width and height.
int CCanvasBackgroundDrawable::Update()
{
    auto* background = static_cast<CDvdMenuBackgnd*>(m_pObject);
    const int result = SetItemRect(RECT{0, 0, m_pScene->GetWidth(), m_pScene->GetHeight()});
    return result == 0 ? SetVisual(background->GetVisual()) : result;
}

int CCanvasTextDrawable::Update()
{
    auto* text = static_cast<CDvdMenuText*>(m_pObject);
    const int result = SetItemRect(text->GetBounds());
    return result == 0 ? SetItemText(text->GetText(), POINT{0, 0}) : result;
}

// ---- Highlight layer drawables ---------------------------------------------------

CCanvasHighlightDrawable::CCanvasHighlightDrawable(CCanvasHighlightScene* scene, CDvdMenuObj* object)
    : m_pScene(scene), m_pObject(object)
{
}

CCanvasHighlightDrawable::~CCanvasHighlightDrawable() = default;

void CCanvasHighlightDrawable::SetItemRect(const RECT& pixels)
{
    if (SameRect(pixels, m_rect))
        return;
    SetRect(m_pScene->ToSceneRect(pixels));
    m_rect = pixels;
}

// Null colours mean no recolouring: they count as unchanged and leave the remembered ones in
// place. Otherwise all four are compared, so a change of scene colours sets the mask again even
// when the shape is the same.
int CCanvasHighlightDrawable::SetMask(CVisualSource* value, const std::uint32_t* colours)
{
    const bool sameColours = colours == nullptr || std::equal(colours, colours + 4, m_colours);
    if (SameValue(value, m_pMask.get()) && sameColours)
        return 0;
    int result = 0;
    // Three cases: no value clears the image, a value with colours is mapped from the reference
    // colours to the four given, and a value alone is used with its own colours.
    if (value == nullptr)
        result = SetImage(nullptr, nullptr, nullptr, 0, 0);
    else if (colours != nullptr)
        result = CD3DHighlightScene::SetHighlightMedia(this, value, CD3DHighlightScene::kReferenceColours, colours, 4,
                                                       colours[0]);
    else
        result = CD3DHighlightScene::SetHighlightMedia(this, value, nullptr, nullptr, 0, 0);
    if (result != 0)
        return result;
    m_pMask = CopyOf(value);
    if (colours != nullptr)
        std::copy(colours, colours + 4, m_colours);
    return 0;
}

// The shape and the text are set separately, each with its own check, so a new text does not
// reload the shape.
int CCanvasButtonHighlight::Update()
{
    auto* button = static_cast<CDvdMenuButton*>(m_pObject);
    RECT frame;
    button->GetFrameRect(frame);
    SetItemRect(frame);
    // The canvas always recolours the shape, with nothing (0) for the first colour.
    const std::uint32_t* scene = m_pScene->GetColours();
    const std::uint32_t colours[4] = {0, scene[1], scene[2], scene[3]};
    int result = SetMask(button->GetHiliteShape(), colours);
    if (result != 0)
        return result;

    // Works on a copy, so hiding or recolouring the text here never changes the button itself.
    CDvdText text(button->GetText());
    if (!button->IsTextVisible())
        text.SetText(u"");
    // Texts take COLORREFs: red stays the red of the subpicture colour it stands for.
    text.SetColor(ColorrefOfArgb(scene[3]));
    text.SetOutlineColor(ColorrefOfArgb(scene[1]));
    const POINT position = button->GetTextPosition();
    if (text.IsEqual(m_text) && SamePoint(position, m_textPosition))
        return 0;
    result = SetText(&text, position, 255, 255);
    // After a failure the old text stays remembered, and the next Update sets it again.
    if (result == 0) {
        m_text.Assign(text);
        m_textPosition = position;
    }
    return result;
}

int CCanvasBackgroundHighlight::Update()
{
    auto* background = static_cast<CDvdMenuBackgnd*>(m_pObject);
    SetItemRect(RECT{0, 0, m_pScene->GetWidth(), m_pScene->GetHeight()});
    // A background without an overlay passes a null value, which clears a mask shown before.
    CMenuVisual* overlay = background->GetOverlay();
    return SetMask(overlay != nullptr ? overlay->GetSource() : nullptr, nullptr);
}

// ---- Picture layer ------------------------------------------------------------

CCanvasMediaScene::~CCanvasMediaScene()
{
    // Has to run in this destructor: Reset calls the virtual Clear, which in the base destructor
    // would no longer reach the derived scene.
    Reset(TRUE, TRUE);
}

// Picks the drawable class by dynamic type; the Update methods rely on this choice for their
// static casts. The caller must hold the scene lock, as InsertItem does, because the list is
// changed here.
int CCanvasMediaScene::AddItem(CDvdMenuObj* object, CD3DDrawList& list)
{
    std::unique_ptr<CCanvasItemDrawable> item;
    if (dynamic_cast<CDvdMenuBackgnd*>(object) != nullptr)
        item = std::make_unique<CCanvasBackgroundDrawable>(this, object);
    else if (dynamic_cast<CDvdMenuButton*>(object) != nullptr)
        item = std::make_unique<CCanvasButtonDrawable>(this, object);
    else if (dynamic_cast<CDvdMenuDropZone*>(object) != nullptr)
        item = std::make_unique<CCanvasDropZoneDrawable>(this, object);
    else if (dynamic_cast<CDvdMenuText*>(object) != nullptr)
        item = std::make_unique<CCanvasTextDrawable>(this, object);
    else
        return D3D_CANNOT_BUILD_MEDIA_OBJ_LIST;
    // Device and clock come before Update, which may already create pictures and text with them.
    item->SetDevice(GetDevice());
    item->SetClock(GetClock());
    const int result = item->Update();
    if (result != 0)
        return result;
    // Reached only after a successful Update. Until then the unique_ptr deletes the item on a
    // failed return, so neither the list nor the map holds a half-made drawable.
    list.push_back(item.get());
    m_items[object] = item.release();
    return 0;
}

// Changes the drawable in place, so its position in the drawing order stays.
int CCanvasMediaScene::UpdateItem(CDvdMenuObj* object)
{
    const auto found = m_items.find(object);
    if (found == m_items.end())
        return D3D_CANNOT_MODIFY_MEDIA_OBJ;
    return static_cast<CCanvasItemDrawable*>(found->second)->Update();
}

int CCanvasMediaScene::ReloadItem(CDvdMenuObj* object)
{
    const auto found = m_items.find(object);
    if (found == m_items.end())
        return D3D_CANNOT_MODIFY_MEDIA_OBJ;
    auto* drawable = static_cast<CCanvasItemDrawable*>(found->second);
    drawable->ForgetSources();
    return drawable->Update();
}

int CCanvasMediaScene::InsertItem(CDvdMenuObj* object)
{
    // The lock is held through AddItem, so a frame cannot draw the list while it grows.
    CD3DSceneLock lock(this);
    if (lock.m_pList == nullptr)
        return D3D_CANNOT_BUILD_MEDIA_OBJ_LIST;
    // A second drawable for the same object would stay in the list for good.
    if (m_items.contains(object))
        return UpdateItem(object);
    return AddItem(object, *lock.m_pList);
}

int CCanvasMediaScene::RemoveItem(CDvdMenuObj* object)
{
    if (!m_items.contains(object))
        return D3D_CANNOT_MODIFY_MEDIA_OBJ;
    // Locked before the delete, so a drawing in progress on the slot finishes before the drawable
    // disappears.
    CD3DSceneLock lock(this);
    DeleteDrawable(m_items, lock.m_pList, object);
    return 0;
}

int CCanvasMediaScene::MoveItem(CDvdMenuObj* object, CDvdMenuObj* reference, bool after)
{
    // Only the order in the list changes; the map entries keep pointing to the same drawables.
    const auto mine = m_items.find(object);
    const auto theirs = m_items.find(reference);
    if (mine == m_items.end() || theirs == m_items.end())
        return D3D_CANNOT_MODIFY_MEDIA_OBJ;
    CD3DSceneLock lock(this);
    if (lock.m_pList == nullptr || !MoveDrawable(*lock.m_pList, mine->second, theirs->second, after))
        return D3D_CANNOT_MODIFY_MEDIA_OBJ;
    return 0;
}

// ---- Highlight layer ------------------------------------------------------------

CCanvasHighlightScene::~CCanvasHighlightScene()
{
    Reset(TRUE, TRUE);
}

// Each kind gets device, alpha and colour before its first Update. As on the picture layer, a
// failed Update leaves list and map untouched.
int CCanvasHighlightScene::AddItem(CDvdMenuObj* object, CD3DDrawList& list)
{
    std::unique_ptr<CCanvasHighlightDrawable> item;
    if (dynamic_cast<CDvdMenuBackgnd*>(object) != nullptr) {
        item = std::make_unique<CCanvasBackgroundHighlight>(this, object);
        item->SetDevice(GetDevice());
        item->SetAlpha(128);
        // Slot 0 of the normal colours at half strength, half transparent.
        const auto* menu = dynamic_cast<const CDvdMenu*>(GetSource());
        const COLORREF rgb = menu != nullptr ? menu->GetNormalRGB(0) : 0;
        // A COLORREF has red in its low byte, the quad's colour has it in bits 16 to 23. For
        // example 0x00204060 gives red 0x30, green 0x20 and blue 0x10, hence 0x80302010. Without a
        // menu the result is half transparent black, 0x80000000.
        const DWORD red = (rgb & 0xFF) >> 1;
        const DWORD green = ((rgb >> 8) & 0xFF) >> 1;
        const DWORD blue = ((rgb >> 16) & 0xFF) >> 1;
        item->SetColour(0x80000000u | red << 16 | green << 8 | blue);
    } else if (dynamic_cast<CDvdMenuButton*>(object) != nullptr) {
        item = std::make_unique<CCanvasButtonHighlight>(this, object);
        item->SetDevice(GetDevice());
        item->SetAlpha(128);
        item->SetColour(0);
    } else {
        return D3D_CANNOT_BUILD_MEDIA_OBJ_LIST;
    }
    const int result = item->Update();
    if (result != 0)
        return result;
    list.push_back(item.get());
    m_items[object] = item.release();
    return 0;
}

// Unlike the picture layer, a missing drawable is no error, so an edit to an object this layer
// does not show still succeeds.
int CCanvasHighlightScene::UpdateItem(CDvdMenuObj* object)
{
    if (GetButtonState() == 0)
        return 0;
    if (dynamic_cast<CDvdMenuButton*>(object) == nullptr && dynamic_cast<CDvdMenuBackgnd*>(object) == nullptr)
        return 0;
    const auto found = m_items.find(object);
    return found == m_items.end() ? 0 : static_cast<CCanvasHighlightDrawable*>(found->second)->Update();
}

// Takes buttons only; a background gets its drawable through AddItem alone.
int CCanvasHighlightScene::InsertItem(CDvdMenuObj* object)
{
    if (GetButtonState() == 0 || dynamic_cast<CDvdMenuButton*>(object) == nullptr)
        return 0;
    CD3DSceneLock lock(this);
    if (lock.m_pList == nullptr)
        return 0;
    if (m_items.contains(object))
        return UpdateItem(object);
    return AddItem(object, *lock.m_pList);
}

int CCanvasHighlightScene::RemoveItem(CDvdMenuObj* object)
{
    if (GetButtonState() == 0 || !m_items.contains(object))
        return 0;
    CD3DSceneLock lock(this);
    DeleteDrawable(m_items, lock.m_pList, object);
    return 0;
}

// Both objects must be buttons. When the reference is of another kind, the order of this layer
// stays as it is.
int CCanvasHighlightScene::MoveItem(CDvdMenuObj* object, CDvdMenuObj* reference, bool after)
{
    if (GetButtonState() == 0 || dynamic_cast<CDvdMenuButton*>(object) == nullptr ||
        dynamic_cast<CDvdMenuButton*>(reference) == nullptr)
        return 0;
    const auto mine = m_items.find(object);
    const auto theirs = m_items.find(reference);
    if (mine == m_items.end() || theirs == m_items.end())
        return 0;
    CD3DSceneLock lock(this);
    if (lock.m_pList != nullptr)
        MoveDrawable(*lock.m_pList, mine->second, theirs->second, after);
    return 0;
}
