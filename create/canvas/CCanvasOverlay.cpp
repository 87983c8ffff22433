/*
 * Draws the editing aids over the menu: object frames with names and handles, guide and marker
 * lines, safe-area margins, the rubber band and the hint for an empty menu. Build reads the menu
 * size, fills the drawing list with the drawables the scene keeps as members, then adds one frame
 * per overlay object. Frames are owned by m_frames, while the list, m_buttons and m_selection only
 * point to them, so removal has to clean all of these. Shapes use centred scene coordinates with y
 * up, but texts use menu pixels, which is why a frame carries two rectangles. Each drawable guards
 * its own state with a lock, so the setters can be called while a frame is being drawn.
 */
#include "create/canvas/CCanvasOverlay.h"

#include "core/state/CGlobal.h"
#include "core/text/CResString.h"
#include "core/text/DvdErr.h"
#include "model/menus/CDvdMenu.h"
#include "model/menus/CDvdMenuButton.h"
#include "model/menus/CDvdMenuObj.h"
#include "platform/gdi/CGdiObject.h"

#include <algorithm>

namespace {

// Must describe Vertex exactly: three floats, then the colour. A changed member or order there
// needs a matching code here.
constexpr DWORD kFvfLines = 0x42;  // position and diffuse colour
constexpr int kSettingTvSafe = 19;

struct Vertex {
    float x, y, z;
    DWORD colour;
};

// The constant depth of 1 is still inside the projection's range of 0 to 1.
Vertex At(float x, float y, DWORD colour)
{
    return Vertex{x, y, 1.0f, colour};
}

// Untextured diffuse drawing: stage 0 selects the vertex colour and alpha, stage 1 off.
void SetPlainStates(IDirect3DDevice8* device)
{
    // Set anew on each Draw, because the drawables of all scenes share one device and may leave a
    // texture or other stage states behind.
    device->SetTexture(0, nullptr);
    device->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
    device->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_DIFFUSE);
    device->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_SELECTARG1);
    device->SetTextureStageState(0, D3DTSS_ALPHAARG1, D3DTA_DIFFUSE);
    device->SetTextureStageState(1, D3DTSS_COLOROP, D3DTOP_DISABLE);
    device->SetTextureStageState(1, D3DTSS_ALPHAOP, D3DTOP_DISABLE);
    device->SetVertexShader(kFvfLines);
}

HRESULT FillRect(IDirect3DDevice8* device, const RECT& r, DWORD colour)
{
    const float l = float(r.left), t = float(r.top), rt = float(r.right), b = float(r.bottom);
    const Vertex fan[4] = {At(l, t, colour), At(rt, t, colour), At(rt, b, colour), At(l, b, colour)};
    // Four corners in order around the rectangle make a fan of two triangles.
    return device->DrawPrimitiveUP(D3DPT_TRIANGLEFAN, 2, fan, sizeof(Vertex));
}

HRESULT OutlineRect(IDirect3DDevice8* device, const RECT& r, DWORD colour)
{
    const float l = float(r.left), t = float(r.top), rt = float(r.right), b = float(r.bottom);
    // The first corner is repeated as the fifth, since a strip of four lines does not close by
    // itself.
    const Vertex strip[5] = {At(l, t, colour), At(rt, t, colour), At(rt, b, colour), At(l, b, colour),
                             At(l, t, colour)};
    return device->DrawPrimitiveUP(D3DPT_LINESTRIP, 4, strip, sizeof(Vertex));
}

// A Direct3D font from the program's font table; null when it cannot be made.
ID3DXFont* MakeFont(IDirect3DDevice8* device, int size, bool bold)
{
    // The caller owns the returned reference and has to release it. A null device, a missing table
    // font and a failed creation all give null.
    CFont* font = CGlobal::Instance().GetFont(1, size, bold, false);
    ID3DXFont* made = nullptr;
    if (device == nullptr || font == nullptr ||
        FAILED(D3DXCreateFont(device, static_cast<HFONT>(font->GetSafeHandle()), &made)))
        return nullptr;
    return made;
}

// Takes the pointer by reference and nulls it, so a second call does nothing and a later null
// check sees that the font is gone.
void ReleaseFont(ID3DXFont*& font)
{
    if (font != nullptr)
        font->Release();
    font = nullptr;
}

} // namespace

// ---- Frame ------------------------------------------------------------------

CCanvasOverlayFrame::~CCanvasOverlayFrame()
{
    ReleaseFont(m_pFont);
}

void CCanvasOverlayFrame::SetDevice(IDirect3DDevice8* device)
{
    CSingleLock lock(&m_lock, TRUE);
    // A font belongs to the device it was created on. It is dropped when the device changes, and
    // Draw makes a new one when a name is next needed; setting the same device keeps it.
    if (device != m_pDevice)
        ReleaseFont(m_pFont);
    CD3DDrawable::SetDevice(device);
}

// Draws fill, outline, handles and name in that order, so the handles lie over the outline and the
// name over both. Rectangles use scene coordinates, the name uses pixels.
int CCanvasOverlayFrame::Draw()
{
    CSingleLock lock(&m_lock, TRUE);
    if (m_pDevice == nullptr)
        return D3D_RENDER_FAIL;
    SetPlainStates(m_pDevice);
    HRESULT hr = D3D_OK;
    if (m_filled)
        hr = FillRect(m_pDevice, m_rect, m_colour);
    if (m_outlined)
        hr = OutlineRect(m_pDevice, m_rect, m_colour);
    if (FAILED(hr))
        return D3D_RENDER_FAIL;
    for (int i = 0; i < m_handleCount; ++i) {
        if (FAILED(FillRect(m_pDevice, m_handles[i], m_colour)))
            return D3D_RENDER_FAIL;
        // The handle's border in the inverse of its fill, so it shows on any picture.
        m_pDevice->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_DIFFUSE | D3DTA_COMPLEMENT);
        // The complement applies to the colour only; alpha still comes from the vertex. A white
        // handle, for example, gets a black border.
        hr = OutlineRect(m_pDevice, m_handles[i], m_colour);
        // Restored before the result is checked, so neither the next handle's fill nor a failed
        // return leaves the inverted colour selected.
        m_pDevice->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_DIFFUSE);
        if (FAILED(hr))
            return D3D_RENDER_FAIL;
    }
    if (!m_showName || m_name.IsEmpty())
        return 0;
    // The font is made on first use, so frames whose names stay hidden never create one.
    if (m_pFont == nullptr && (m_pFont = MakeFont(m_pDevice, 9, true)) == nullptr)
        return D3D_CANNOT_CREATE_FONT;
    if (FAILED(m_pFont->Begin()))
        return D3D_CANNOT_DRAW_TEXT;
    RECT rect = m_textRect;
    const INT height = m_pFont->DrawTextW(m_name, -1, &rect, DT_NOPREFIX | DT_NOCLIP, m_colour);
    // End is called before the height is examined, so a failed DrawTextW, which answers 0, still
    // closes the Begin.
    m_pFont->End();
    return height == 0 ? D3D_CANNOT_DRAW_TEXT : 0;
}

void CCanvasOverlayFrame::SetRects(const RECT& rect, const RECT& textRect)
{
    CSingleLock lock(&m_lock, TRUE);
    m_rect = rect;
    m_textRect = textRect;
}

void CCanvasOverlayFrame::SetFilled(bool filled)
{
    CSingleLock lock(&m_lock, TRUE);
    m_filled = filled;
}

void CCanvasOverlayFrame::SetOutlined(bool outlined)
{
    CSingleLock lock(&m_lock, TRUE);
    m_outlined = outlined;
}

void CCanvasOverlayFrame::ShowName(bool show)
{
    CSingleLock lock(&m_lock, TRUE);
    m_showName = show;
}

void CCanvasOverlayFrame::SetColour(DWORD argb)
{
    CSingleLock lock(&m_lock, TRUE);
    m_colour = argb;
}

DWORD CCanvasOverlayFrame::GetColour() const
{
    CSingleLock lock(&m_lock, TRUE);
    return m_colour;
}

void CCanvasOverlayFrame::SetHandles(const std::vector<RECT>& handles)
{
    CSingleLock lock(&m_lock, TRUE);
    // Handles beyond kMaxHandles are dropped, because m_handles is a fixed array. An empty vector
    // leaves none.
    m_handleCount = std::min(static_cast<int>(handles.size()), kMaxHandles);
    std::copy_n(handles.begin(), m_handleCount, m_handles);
}

int CCanvasOverlayFrame::GetHandleCount() const
{
    CSingleLock lock(&m_lock, TRUE);
    return m_handleCount;
}

void CCanvasOverlayFrame::SetName(const CString& name)
{
    CSingleLock lock(&m_lock, TRUE);
    m_name = name;
}

bool CCanvasOverlayFrame::IsFilled() const
{
    CSingleLock lock(&m_lock, TRUE);
    return m_filled;
}

bool CCanvasOverlayFrame::IsOutlined() const
{
    CSingleLock lock(&m_lock, TRUE);
    return m_outlined;
}

bool CCanvasOverlayFrame::IsNameShown() const
{
    CSingleLock lock(&m_lock, TRUE);
    return m_showName;
}

RECT CCanvasOverlayFrame::GetRect() const
{
    CSingleLock lock(&m_lock, TRUE);
    return m_rect;
}

// ---- Line set ---------------------------------------------------------------

int CCanvasLineSet::Draw()
{
    CSingleLock lock(&m_lock, TRUE);
    // One line takes four floats: x and y of its start, then of its end. Hidden or empty sets
    // answer 0 before the device is checked, so they cause no failure without one.
    if (!m_visible || m_ends.size() < 4)
        return 0;
    if (m_pDevice == nullptr)
        return D3D_RENDER_FAIL;
    SetPlainStates(m_pDevice);
    std::vector<Vertex> vertices;
    vertices.reserve(m_ends.size() / 2);
    // Two floats make a vertex and two vertices a line: 8 floats give 4 vertices and 2 lines. The
    // bound i + 1 keeps a leftover single float from being read as a pair.
    for (std::size_t i = 0; i + 1 < m_ends.size(); i += 2)
        vertices.push_back(At(m_ends[i], m_ends[i + 1], m_colour));
    const UINT lines = static_cast<UINT>(vertices.size() / 2);
    return FAILED(m_pDevice->DrawPrimitiveUP(D3DPT_LINELIST, lines, vertices.data(), sizeof(Vertex)))
               ? D3D_RENDER_FAIL
               : 0;
}

void CCanvasLineSet::SetLines(const std::vector<float>& ends)
{
    CSingleLock lock(&m_lock, TRUE);
    m_ends = ends;
}

void CCanvasLineSet::SetVisible(bool visible)
{
    CSingleLock lock(&m_lock, TRUE);
    m_visible = visible;
}

bool CCanvasLineSet::IsVisible() const
{
    CSingleLock lock(&m_lock, TRUE);
    return m_visible;
}

int CCanvasLineSet::GetLineCount() const
{
    CSingleLock lock(&m_lock, TRUE);
    return static_cast<int>(m_ends.size() / 4);
}

std::vector<float> CCanvasLineSet::GetLineEnds() const
{
    CSingleLock lock(&m_lock, TRUE);
    return m_ends;
}

// ---- Hint text --------------------------------------------------------------

CCanvasOverlayText::~CCanvasOverlayText()
{
    ReleaseFont(m_pFont);
}

void CCanvasOverlayText::SetDevice(IDirect3DDevice8* device)
{
    CSingleLock lock(&m_lock, TRUE);
    // Unlike the frame, this text does not make a new font in Draw; after a change of device
    // BuildHint has to supply one.
    if (device != m_pDevice)
        ReleaseFont(m_pFont);
    CD3DDrawable::SetDevice(device);
}

int CCanvasOverlayText::Draw()
{
    CSingleLock lock(&m_lock, TRUE);
    // The font is required even while the text is hidden.
    if (m_pFont == nullptr)
        return D3D_CANNOT_DRAW_TEXT;
    if (!m_visible)
        return 0;
    if (FAILED(m_pFont->Begin()))
        return D3D_CANNOT_DRAW_TEXT;
    RECT rect = m_rect;
    const INT height = m_pFont->DrawTextW(m_text, -1, &rect, DT_NOPREFIX | DT_NOCLIP, m_colour);
    m_pFont->End();
    return height == 0 ? D3D_CANNOT_DRAW_TEXT : 0;
}

void CCanvasOverlayText::SetFont(ID3DXFont* font)
{
    // Takes over the caller's reference without adding one and releases the font held before. The
    // caller must not release it as well.
    CSingleLock lock(&m_lock, TRUE);
    ReleaseFont(m_pFont);
    m_pFont = font;
}

void CCanvasOverlayText::SetText(const CString& text)
{
    CSingleLock lock(&m_lock, TRUE);
    m_text = text;
}

void CCanvasOverlayText::SetRect(const RECT& rect)
{
    CSingleLock lock(&m_lock, TRUE);
    m_rect = rect;
}

void CCanvasOverlayText::SetVisible(bool visible)
{
    CSingleLock lock(&m_lock, TRUE);
    m_visible = visible;
}

bool CCanvasOverlayText::IsVisible() const
{
    CSingleLock lock(&m_lock, TRUE);
    return m_visible;
}

RECT CCanvasOverlayText::GetRect() const
{
    CSingleLock lock(&m_lock, TRUE);
    return m_rect;
}

// ---- Scene ------------------------------------------------------------------

CCanvasOverlayScene::CCanvasOverlayScene()
    : m_lines{CCanvasLineSet(kGuideColour), CCanvasLineSet(kGuideColour), CCanvasLineSet(kMarkerColour),
              CCanvasLineSet(kMarkerColour)}
{
    // The margins are members that survive Clear, so their colour and hidden name are set once
    // here and not on every build.
    for (CCanvasOverlayFrame& margin : m_margins) {
        margin.SetColour(kMarginColour);
        margin.ShowName(false);
    }
}

CCanvasOverlayScene::~CCanvasOverlayScene()
{
    // Called here so that Reset still reaches this class's Clear and the list is emptied before
    // the member drawables it points to are destroyed.
    Reset(TRUE, TRUE);
}

RECT CCanvasOverlayScene::ToSceneRect(const RECT& r) const
{
    // Moves the origin to the centre and turns y upwards. On a 720 x 480 menu the pixels (100, 50,
    // 200, 150) become left -260, top 190, right -160, bottom 90.
    const LONG hw = m_width / 2, hh = m_height / 2;
    return RECT{r.left - hw, -(r.top - hh), r.right - hw, -(r.bottom - hh)};
}

void CCanvasOverlayScene::Clear()
{
    // Both vectors only point to frames, so they are emptied along with the frames deleted below.
    // BeginBuild has already emptied the drawing list by then.
    m_buttons.clear();
    m_selection.clear();
    for (auto& [object, frame] : m_frames)
        delete frame;
    m_frames.clear();
    if (GetDevice() != nullptr)
        return;
    // The scene let go of its device: so do the drawables it keeps from build
    // to build. Until the next build they held the old device, and with it
    // its back buffer and the textures its last frame drew: the menu canvas
    // makes its new device before that build, so an undo held both (some 8 MB).
    m_rubberBand.SetDevice(nullptr);
    m_hint.SetDevice(nullptr);
    for (CCanvasLineSet& lines : m_lines)
        lines.SetDevice(nullptr);
    for (CCanvasOverlayFrame& margin : m_margins)
        margin.SetDevice(nullptr);
}

int CCanvasOverlayScene::Build()
{
    BeginBuild();
    // Zeroed first, so that a source without a menu does not leave the size of the former one
    // behind.
    m_width = m_height = 0;
    auto* model = dynamic_cast<CCanvasOverlayModel*>(GetSource());
    CDvdMenu* menu = model != nullptr ? model->GetMenu() : nullptr;
    if (menu == nullptr)
        return 0;
    m_width = menu->GetCanvasWidth();
    m_height = menu->GetCanvasHeight();
    SetProjection(m_width, m_height);

    return BuildDrawables([&](CD3DDrawList& list) {
        BuildHint(list);

        // The safe area as a percentage of the half extents, in integers.
        const int percent = std::clamp(CGlobal::Instance().GetSettingInt(kSettingTvSafe), 0, 100);
        // With 90 percent on 720 x 480 the halves are 360 and 240, giving safeX 324 and safeY 216.
        // The top margin then runs from y 240 down to 216, and the left one from x -360 to -324.
        const LONG halfW = m_width / 2, halfH = m_height / 2;
        const LONG safeX = percent * halfW / 100, safeY = halfH * percent / 100;
        // Top and bottom span the full width; left and right fill only the height between them, so
        // no corner is covered twice. At 100 percent all four have no area, at 0 they cover the
        // whole menu.
        const RECT margins[4] = {{-halfW, halfH, halfW, safeY},
                                 {-halfW, -safeY, halfW, -halfH},
                                 {-halfW, safeY, -safeX, -safeY},
                                 {safeX, safeY, halfW, -safeY}};
        for (int i = 0; i < 4; ++i) {
            m_margins[i].SetDevice(GetDevice());
            m_margins[i].SetRects(margins[i], RECT{0, 0, 0, 0});
            list.push_back(&m_margins[i]);
        }

        m_rubberBand.SetDevice(GetDevice());
        m_rubberBand.SetRects(RECT{0, 0, 0, 0}, RECT{0, 0, 0, 0});
        m_rubberBand.SetOutlined(false);
        // Inserted at the front, ahead of the hint, so it is drawn first and lies beneath margins,
        // lines and frames.
        list.insert(list.begin(), &m_rubberBand);

        for (CCanvasLineSet& lines : m_lines) {
            lines.SetDevice(GetDevice());
            list.push_back(&lines);
        }

        // The frames come last and thus on top, in the model's order.
        for (int i = 0; i < model->GetObjectCount(); ++i) {
            const int result = AddFrame(model->GetObjectAt(i), list);
            if (result != 0)
                return result;
        }
        return 0;
    });
}

int CCanvasOverlayScene::BuildHint(CD3DDrawList& list)
{
    // The device is set before the font: a change of device releases the font held, which would
    // otherwise be the new one.
    m_hint.SetDevice(GetDevice());
    m_hint.SetText(CResString(kEmptyMenuText));
    ID3DXFont* font = MakeFont(GetDevice(), 12, false);
    if (font == nullptr)
        return D3D_CANNOT_CREATE_FONT;
    m_hint.SetFont(font);
    RECT extent{0, 0, 0, 0};
    // DT_CALCRECT only measures the text and draws nothing; its size is needed for centring. A
    // height of 0 means failure.
    if (font->DrawTextW(CResString(kEmptyMenuText), -1, &extent, DT_CALCRECT | DT_NOPREFIX | DT_NOCLIP, 0xC0C0C0C0) ==
        0)
        return D3D_CANNOT_DRAW_TEXT;
    // Centred on the menu.
    const LONG w = extent.right - extent.left, h = extent.bottom - extent.top;
    // In menu pixels, not scene coordinates, as the font draws in pixels. A text of 200 x 20 on
    // 720 x 480 gets left 260 and top 230.
    const LONG left = (m_width - w) / 2, top = (m_height - h) / 2;
    m_hint.SetRect(RECT{left, top, left + w, top + h});
    list.insert(list.begin(), &m_hint);
    return 0;
}

void CCanvasOverlayScene::ReadFrame(CCanvasOverlayObject* object, CCanvasOverlayFrame& frame, bool name)
{
    // One read supplies both rectangles: the converted one for the outline and the pixel one for
    // the name.
    const RECT pixels = object->GetRect(1.0);
    frame.SetRects(ToSceneRect(pixels), pixels);
    // Moving an object passes false and keeps the stored name. An object without a menu object
    // gets an empty name, which Draw skips.
    if (name) {
        CDvdMenuObj* menuObject = object->GetMenuObject();
        frame.SetName(menuObject != nullptr ? CString(menuObject->GetName()) : CString());
    }
}

void CCanvasOverlayScene::GiveHandles(CCanvasOverlayObject* object, CCanvasOverlayFrame& frame) const
{
    std::vector<RECT> handles;
    if (CDvdMenuObj* menuObject = object->GetMenuObject()) {
        const int count = menuObject->GetHandleCount();
        // Handles are numbered from 1. One for which the object gives no rectangle is left out,
        // and an object without a menu object ends up with no handles.
        for (int handle = 1; handle <= count; ++handle) {
            RECT rect;
            if (menuObject->GetHandleRect(handle, &rect))
                handles.push_back(ToSceneRect(rect));
        }
    }
    frame.SetHandles(handles);
}

// Null objects and objects that already have a frame are accepted with 0, so no object gets two
// frames. The current name and outline settings are applied here, since the Show methods reach
// only frames that exist when they are called.
int CCanvasOverlayScene::AddFrame(CCanvasOverlayObject* object, CD3DDrawList& list)
{
    if (object == nullptr || m_frames.contains(object))
        return 0;
    auto* frame = new CCanvasOverlayFrame;
    ReadFrame(object, *frame, true);
    frame->ShowName(m_showItemNames);
    if (dynamic_cast<CDvdMenuButton*>(object->GetMenuObject()) != nullptr) {
        frame->SetOutlined(m_showButtonOutlines);
        m_buttons.push_back(frame);
    }
    frame->SetDevice(GetDevice());
    list.push_back(frame);
    m_frames[object] = frame;
    return 0;
}

int CCanvasOverlayScene::AddItem(CCanvasOverlayObject* object)
{
    // Held until the frame is in the list, so the slot is not drawn in between. The new frame goes
    // to the end, on top of the others.
    CD3DSceneLock lock(this);
    if (lock.m_pList == nullptr)
        return D3D_CANNOT_BUILD_MEDIA_OBJ_LIST;
    return AddFrame(object, *lock.m_pList);
}

CCanvasOverlayFrame* CCanvasOverlayScene::GetFrame(const CCanvasOverlayObject* object) const
{
    // The map is keyed by non-const pointers; the cast serves the lookup only and the object is
    // not changed.
    const auto found = m_frames.find(const_cast<CCanvasOverlayObject*>(object));
    return found != m_frames.end() ? found->second : nullptr;
}

CCanvasOverlayObject* CCanvasOverlayScene::FindObject(const CCanvasOverlayFrame* frame) const
{
    // The map is ordered by object, so the reverse search goes through it entry by entry. A
    // drawable that is not an object's frame, such as a margin, gives null.
    for (const auto& [object, mine] : m_frames) {
        if (mine == frame)
            return object;
    }
    return nullptr;
}

int CCanvasOverlayScene::UpdateItem(CCanvasOverlayObject* object)
{
    CCanvasOverlayFrame* frame = GetFrame(object);
    if (frame == nullptr)
        return D3D_CANNOT_MODIFY_MEDIA_OBJ;
    ReadFrame(object, *frame, false);
    // Handles follow the object only while it is selected; giving them to others would make them
    // look selected.
    if (std::find(m_selection.begin(), m_selection.end(), frame) != m_selection.end())
        GiveHandles(object, *frame);
    return 0;
}

int CCanvasOverlayScene::RefreshItem(CCanvasOverlayObject* object)
{
    const int result = UpdateItem(object);
    // GetFrame cannot answer null here, because UpdateItem has just succeeded for the same object.
    if (result == 0)
        ReadFrame(object, *GetFrame(object), true);
    return result;
}

int CCanvasOverlayScene::RemoveItem(CCanvasOverlayObject* object)
{
    CCanvasOverlayFrame* frame = GetFrame(object);
    if (frame == nullptr)
        return D3D_CANNOT_MODIFY_MEDIA_OBJ;
    // The frame leaves the list, the selection, the buttons and the map before it is deleted, with
    // the lock held so that no drawing of the slot meets it in between.
    CD3DSceneLock lock(this);
    if (lock.m_pList != nullptr)
        lock.m_pList->erase(std::remove(lock.m_pList->begin(), lock.m_pList->end(), frame), lock.m_pList->end());
    std::erase(m_selection, frame);
    std::erase(m_buttons, frame);
    m_frames.erase(object);
    delete frame;
    return 0;
}

// Without add the former selection is emptied first, so a null object with add false just
// deselects everything. With add a null or unknown object changes nothing.
void CCanvasOverlayScene::SetSelection(CCanvasOverlayObject* object, bool add)
{
    if (!add) {
        for (CCanvasOverlayFrame* frame : m_selection) {
            frame->SetHandles({});
            frame->SetColour(CCanvasOverlayFrame::kGrey);
        }
        m_selection.clear();
    }
    CCanvasOverlayFrame* frame = object != nullptr ? GetFrame(object) : nullptr;
    if (frame == nullptr)
        return;
    // A frame already selected keeps its one place in the selection.
    const bool listed = std::find(m_selection.begin(), m_selection.end(), frame) != m_selection.end();
    frame->SetHandles({});
    // The front of m_selection is the leading frame and has its own colour. Selecting A and adding
    // B gives A kFirstSelected and B kFurtherSelected; adding A again keeps both colours and the
    // order.
    const bool first = listed ? m_selection.front() == frame : m_selection.empty();
    frame->SetColour(first ? kFirstSelected : kFurtherSelected);
    GiveHandles(object, *frame);
    if (!listed)
        m_selection.push_back(frame);
}

void CCanvasOverlayScene::Deselect(CCanvasOverlayObject* object)
{
    CCanvasOverlayFrame* frame = GetFrame(object);
    if (frame == nullptr)
        return;
    frame->SetHandles({});
    frame->SetColour(CCanvasOverlayFrame::kGrey);
    std::erase(m_selection, frame);
    // The new front takes the leading colour: after A and B, deselecting A makes B the first. If
    // the front did not change, it just gets its colour again.
    if (!m_selection.empty())
        m_selection.front()->SetColour(kFirstSelected);
}

void CCanvasOverlayScene::SetRubberBand(const RECT& pixels)
{
    // A band without width or height, as at the start of a drag, is hidden. One dragged left or up
    // has left greater than right or top greater than bottom and is still shown.
    if (pixels.left == pixels.right || pixels.top == pixels.bottom) {
        m_rubberBand.SetOutlined(false);
        m_rubberBand.SetRects(RECT{0, 0, 0, 0}, RECT{0, 0, 0, 0});
        return;
    }
    m_rubberBand.SetRects(ToSceneRect(pixels), pixels);
    m_rubberBand.SetOutlined(true);
}

std::vector<float> CCanvasOverlayScene::LineEnds(bool vertical, const std::vector<int>& positions) const
{
    // Uses the size from the last Build, so positions must be set after it, and again when the
    // menu size changes. On 720 x 480 a vertical position 100 gives (-260, 240) to (-260, -240), a
    // horizontal position 50 gives (-360, 190) to (360, 190).
    const float halfW = float(m_width / 2), halfH = float(m_height / 2);
    std::vector<float> ends;
    ends.reserve(positions.size() * 4);
    for (int position : positions) {
        if (vertical) {
            const float x = float(position) - halfW;
            ends.insert(ends.end(), {x, halfH, x, -halfH});
        } else {
            const float y = halfH - float(position);
            ends.insert(ends.end(), {-halfW, y, halfW, y});
        }
    }
    return ends;
}

void CCanvasOverlayScene::SetGuideLines(bool vertical, const std::vector<int>& positions)
{
    // Sets 0 and 1 have the guide colour and sets 2 and 3 the marker colour, as the constructor
    // fills them; the vertical set comes first in each pair.
    m_lines[vertical ? 0 : 1].SetLines(LineEnds(vertical, positions));
}

void CCanvasOverlayScene::SetMarkerLines(bool vertical, const std::vector<int>* positions)
{
    CCanvasLineSet& lines = m_lines[vertical ? 2 : 3];
    // Null and empty differ: null removes the lines, an empty vector keeps those shown before.
    if (positions == nullptr)
        lines.SetLines({});
    else if (!positions->empty())
        lines.SetLines(LineEnds(vertical, *positions));
}

void CCanvasOverlayScene::ShowGuideLines(bool on)
{
    // Switches the marker sets together with the guides.
    for (CCanvasLineSet& lines : m_lines)
        lines.SetVisible(on);
}

void CCanvasOverlayScene::ShowSafeArea(bool on)
{
    for (CCanvasOverlayFrame& margin : m_margins)
        margin.SetFilled(on);
}

void CCanvasOverlayScene::ShowEmptyHint(bool on)
{
    m_hint.SetVisible(on);
}

void CCanvasOverlayScene::ShowButtonOutlines(bool on)
{
    // Kept for buttons added later, as AddFrame reads it; only the frames in m_buttons are changed
    // now.
    m_showButtonOutlines = on;
    for (CCanvasOverlayFrame* frame : m_buttons)
        frame->SetOutlined(on);
}

void CCanvasOverlayScene::ShowItemNames(bool on)
{
    // Remembered for frames added later, including those of the next Build.
    m_showItemNames = on;
    for (auto& [object, frame] : m_frames)
        frame->ShowName(on);
}
