// The device's states, resources, scene bracket, presentation and loss.

#include "platform/d3d8/D3D8.h"
#include "platform/d3d8/D3D8Private.h"

#include <QImage>

#include <algorithm>
#include <bit>

using namespace d3d8_detail;

namespace {

D3DMATRIX Identity()
{
    D3DMATRIX m;
    for (int i = 0; i < 4; ++i)
        m.m[i][i] = 1.0f;
    return m;
}

// The new surface comes back with a count of 1 and that reference belongs to the caller: the
// constructor and Reset keep it as the back buffer, CreateRenderTarget hands it to the
// application.
IDirect3DSurface8* NewSurface(UINT width, UINT height, D3DFORMAT format, DWORD usage)
{
    return new IDirect3DSurface8(
        std::make_shared<PixelStore>(width, height, format, D3DRTYPE_SURFACE, usage, D3DPOOL_DEFAULT));
}

// Needs a target. Run on every change of target, so that a viewport chosen for a larger surface is
// not left reaching past the edges of a smaller one.
void ViewportOver(DeviceState& state)
{
    const PixelStore& store = state.target->Store();
    state.viewport = D3DVIEWPORT8{0, 0, store.Width(), store.Height(), 0.0f, 1.0f};
}

}  // namespace

// Shared by the constructor and Reset. Both assign target before the call, because the last step
// sizes the viewport from it; window, params and the two surfaces are left as they are.
void DeviceState::SetDefaults()
{
    // With all three matrices at identity a vertex's own position is its clip position with w = 1.
    // On a 640 x 480 viewport at the origin, x = 0.5 and y = 0 land at sx = 1.5 * 640 / 2 = 480
    // and sy = 1 * 480 / 2 = 240.
    world = Identity();
    view = Identity();
    projection = Identity();
    // Zero first, then the exceptions: a state not named below reads back as 0.
    std::fill(std::begin(renderStates), std::end(renderStates), 0u);
    renderStates[D3DRS_ZENABLE] = D3DZB_FALSE;
    renderStates[D3DRS_CULLMODE] = D3DCULL_CCW;
    renderStates[D3DRS_LIGHTING] = TRUE;
    renderStates[D3DRS_ALPHABLENDENABLE] = FALSE;
    renderStates[D3DRS_SRCBLEND] = D3DBLEND_ONE;
    renderStates[D3DRS_DESTBLEND] = D3DBLEND_ZERO;
    renderStates[D3DRS_TEXTUREFACTOR] = 0xFFFFFFFFu;
    for (DWORD s = 0; s < D3D_MAX_TEXTURE_STAGES; ++s) {
        DWORD* st = stageStates[s];
        std::fill(st, st + D3DTSS_COUNT_, 0u);
        // Stage 0 multiplies texture by diffuse and stage 1 ends the cascade. Alpha is taken from
        // the texture alone, so with nothing bound (opaque white) a diffuse colour of 0x80FF4020
        // comes out as 0xFFFF4020.
        st[D3DTSS_COLOROP] = s == 0 ? D3DTOP_MODULATE : D3DTOP_DISABLE;
        st[D3DTSS_COLORARG1] = D3DTA_TEXTURE;
        st[D3DTSS_COLORARG2] = D3DTA_CURRENT;
        st[D3DTSS_ALPHAOP] = s == 0 ? D3DTOP_SELECTARG1 : D3DTOP_DISABLE;
        st[D3DTSS_ALPHAARG1] = D3DTA_TEXTURE;
        st[D3DTSS_ALPHAARG2] = D3DTA_CURRENT;
        st[D3DTSS_ADDRESSU] = D3DTADDRESS_WRAP;
        st[D3DTSS_ADDRESSV] = D3DTADDRESS_WRAP;
        st[D3DTSS_BORDERCOLOR] = 0;
        st[D3DTSS_MAGFILTER] = D3DTEXF_POINT;
        st[D3DTSS_MINFILTER] = D3DTEXF_POINT;
        st[D3DTSS_MIPFILTER] = D3DTEXF_NONE;
        st[D3DTSS_TEXCOORDINDEX] = s;
    }
    // Each slot holds its own reference, so a texture bound to two stages is released twice. After
    // ReleaseAll the slots are already null and this does nothing.
    for (IDirect3DTexture8*& texture : textures) {
        if (texture)
            texture->Release();
        texture = nullptr;
    }
    fvf = 0;
    inScene = false;
    if (target)
        ViewportOver(*this);
}

// target and backBuffer are counted separately even when they are the same surface, so both
// releases are needed: the count goes 2, 1, 0. The pointers are cleared afterwards, so a second
// call releases nothing.
void DeviceState::ReleaseAll()
{
    for (IDirect3DTexture8*& texture : textures) {
        if (texture)
            texture->Release();
        texture = nullptr;
    }
    if (target)
        target->Release();
    if (backBuffer)
        backBuffer->Release();
    target = nullptr;
    backBuffer = nullptr;
}

IDirect3DDevice8::IDirect3DDevice8(HWND window, const D3DPRESENT_PARAMETERS& params)
    : m_state(std::make_unique<DeviceState>())
{
    DeviceState& s = *m_state;
    s.window = window;
    s.params = params;
    s.backBuffer = NewSurface(params.BackBufferWidth, params.BackBufferHeight, params.BackBufferFormat,
                              D3DUSAGE_RENDERTARGET);
    s.target = s.backBuffer;
    // Two pointers now share the surface, each with its own reference. SetRenderTarget can
    // therefore release the old target without deleting the back buffer.
    s.target->AddRef();
    s.SetDefaults();
}

IDirect3DDevice8::~IDirect3DDevice8()
{
    // The state holds its surfaces and textures as plain counted pointers, so their references are
    // given back here, before m_state itself goes.
    m_state->ReleaseAll();
}

// Works out the areas in target pixels, then takes one of three ways: recorded for the kept frame,
// noted in the store to be filled later, or filled at once.
HRESULT IDirect3DDevice8::Clear(DWORD count, const D3DRECT* rects, DWORD flags, D3DCOLOR colour, float z,
                                DWORD stencil)
{
    (void)z;
    (void)stencil;
    // Tested before the flags, so a count without rectangles fails even when the call would clear
    // nothing.
    if (count > 0 && !rects)
        return D3DERR_INVALIDCALL;
    if (!(flags & D3DCLEAR_TARGET))
        return D3D_OK;
    DeviceState& s = *m_state;
    PixelStore& store = s.target->Store();
    const long long width = store.Width();
    const long long height = store.Height();
    const long long vx0 = std::min<long long>(s.viewport.X, width);
    const long long vy0 = std::min<long long>(s.viewport.Y, height);
    // Widened before the addition, so X + Width cannot wrap round at 32 bits.
    const long long vx1 = std::min<long long>(static_cast<long long>(s.viewport.X) + s.viewport.Width, width);
    const long long vy1 = std::min<long long>(static_cast<long long>(s.viewport.Y) + s.viewport.Height, height);
    std::vector<PixelRect> areas;
    const PixelRect viewport{vx0, vy0, vx1, vy1};
    if (count == 0)
        areas.push_back(viewport);
    // With a viewport of 640 x 480 at the origin, a rectangle from (600, 400) to (700, 500) leaves
    // (600, 400) to (640, 480). One wholly outside leaves an empty area, which the code below has
    // to tolerate.
    for (DWORD i = 0; i < count; ++i)
        areas.push_back(PixelRect{rects[i].x1, rects[i].y1, rects[i].x2, rects[i].y2}.Intersected(viewport));
    // The areas are already cut to the viewport, so a later SetViewport does not change what a
    // recorded clear covers. Each area becomes its own command, in the order given.
    if (RecordingFrame(s)) {
        for (const PixelRect& area : areas) {
            if (area.Empty())
                continue;
            FrameCommand command;
            command.kind = FrameCommand::Kind::Clear;
            command.bounds = area;
            command.colour = colour;
            RecordFrameCommand(s, std::move(command));
        }
        return D3D_OK;
    }
    if (areas.size() == 1 && !areas[0].Empty() && !TestGeneralPathOnly()) {
        // Filled when next read or drawn into; a frame's opaque background
        // drawn over the whole of it leaves nothing to fill.
        store.FillLater(areas[0], colour);
        return D3D_OK;
    }
    store.Modify([&](PixelStore::Pixels& pixels) {
        // Areas run one after another, since ForEachBand returns only when its bands are done, so
        // rectangles may overlap. The bands of one area hold separate rows, so no two threads
        // write the same pixel.
        for (const PixelRect& area : areas)
            ForEachBand(area, area.Area(), [&](const PixelRect& band) {
                // Rows follow each other without padding: at a width of 640, pixel (10, 2) is
                // element 2 * 640 + 10 = 1290. The max keeps the end of the range from falling
                // before its start.
                for (long long y = band.y0; y < band.y1; ++y)
                    std::fill(pixels.begin() + y * width + band.x0,
                              pixels.begin() + y * width + std::max(band.x0, band.x1), colour);
            });
    });
    return D3D_OK;
}

HRESULT IDirect3DDevice8::BeginScene()
{
    if (m_state->inScene)
        return D3DERR_INVALIDCALL;
    m_state->inScene = true;
    return D3D_OK;
}

HRESULT IDirect3DDevice8::EndScene()
{
    if (!m_state->inScene)
        return D3DERR_INVALIDCALL;
    m_state->inScene = false;
    return D3D_OK;
}

HRESULT IDirect3DDevice8::Present(const RECT* source, const RECT* dest, HWND overrideWindow,
                                  const void* dirtyRegion)
{
    if (source || dest || overrideWindow || dirtyRegion)
        return D3DERR_INVALIDCALL;
    // Both stages of loss, 1 and 2, refuse here; only Reset brings the value back to 0.
    if (m_state->lost.load() != 0)
        return D3DERR_DEVICELOST;
    if (const HRESULT hr = TakeTestFailure(D3DTestCall::Present))
        return hr;
    DeviceState& s = *m_state;
    if (s.frames) {
        // Must come first: it draws the pending commands, and lastWhole and lastDrawn are read for
        // the frame it has just drawn. When the parts are not accepted, the whole image goes out
        // below.
        FlushFrame(s);
        if (!s.frames->lastWhole && PresentPartsToHook(s.window, s.backBuffer->Store(), s.frames->lastDrawn))
            return D3D_OK;
    }
    PresentToHook(s.window, SurfaceImage(s.backBuffer->Store()));
    return D3D_OK;
}

// lost is 0 for a working device, 1 when just lost and 2 when it may be reset. From 1 the exchange
// stores 2 and reports DEVICELOST once; otherwise it fails and puts the current value into
// expected, so later calls give DEVICENOTRESET until Reset, and 0 gives D3D_OK.
HRESULT IDirect3DDevice8::TestCooperativeLevel()
{
    int expected = 1;
    if (m_state->lost.compare_exchange_strong(expected, 2))
        return D3DERR_DEVICELOST;
    return expected == 2 ? D3DERR_DEVICENOTRESET : D3D_OK;
}

HRESULT IDirect3DDevice8::Reset(D3DPRESENT_PARAMETERS* params)
{
    // Everything is checked before anything is touched, so a refused call leaves the device as it
    // was.
    if (!params || !params->Windowed || params->BackBufferWidth < 1 || params->BackBufferHeight < 1 ||
        params->BackBufferWidth > kMaxSide || params->BackBufferHeight > kMaxSide)
        return D3DERR_INVALIDCALL;
    DeviceState& s = *m_state;
    // Pending commands were meant for the old back buffer and are dropped undrawn. The record of
    // the shown frame goes too, as the new buffer has nothing in common with it.
    if (s.frames) {
        s.frames->pending.clear();
        ForgetShownFrame(s);
    }
    // Written back to the caller's structure, and before the copy into s.params, so both show what
    // the device really uses.
    params->BackBufferCount = 1;
    if (params->BackBufferFormat == D3DFMT_UNKNOWN)
        params->BackBufferFormat = D3DFMT_X8R8G8B8;
    s.ReleaseAll();
    s.params = *params;
    if (params->hDeviceWindow)
        s.window = params->hDeviceWindow;
    s.backBuffer = NewSurface(params->BackBufferWidth, params->BackBufferHeight, params->BackBufferFormat,
                              D3DUSAGE_RENDERTARGET);
    s.target = s.backBuffer;
    s.target->AddRef();
    s.SetDefaults();
    // Last, once the new back buffer and the default states are in place, because this is what
    // lets Present through again.
    s.lost = 0;
    return D3D_OK;
}

HRESULT IDirect3DDevice8::SetTransform(D3DTRANSFORMSTATETYPE which, const D3DMATRIX* matrix)
{
    if (!matrix)
        return D3DERR_INVALIDCALL;
    switch (which) {
    case D3DTS_WORLD: m_state->world = *matrix; return D3D_OK;
    case D3DTS_VIEW: m_state->view = *matrix; return D3D_OK;
    case D3DTS_PROJECTION: m_state->projection = *matrix; return D3D_OK;
    }
    return D3DERR_INVALIDCALL;
}

HRESULT IDirect3DDevice8::GetTransform(D3DTRANSFORMSTATETYPE which, D3DMATRIX* matrix)
{
    if (!matrix)
        return D3DERR_INVALIDCALL;
    switch (which) {
    case D3DTS_WORLD: *matrix = m_state->world; return D3D_OK;
    case D3DTS_VIEW: *matrix = m_state->view; return D3D_OK;
    case D3DTS_PROJECTION: *matrix = m_state->projection; return D3D_OK;
    }
    return D3DERR_INVALIDCALL;
}

HRESULT IDirect3DDevice8::SetViewport(const D3DVIEWPORT8* viewport)
{
    if (!viewport)
        return D3DERR_INVALIDCALL;
    const PixelStore& store = m_state->target->Store();
    // Added in 64 bits: X = 0xFFFFFFFF with Width = 2 gives 4294967297 and is refused, where a
    // 32-bit sum would give 1 and pass. An edge equal to the target's is allowed: X = 320 with
    // Width = 320 fits a target of 640.
    const unsigned long long right = static_cast<unsigned long long>(viewport->X) + viewport->Width;
    const unsigned long long bottom = static_cast<unsigned long long>(viewport->Y) + viewport->Height;
    if (viewport->Width == 0 || viewport->Height == 0 || right > store.Width() || bottom > store.Height())
        return D3DERR_INVALIDCALL;
    m_state->viewport = *viewport;
    return D3D_OK;
}

HRESULT IDirect3DDevice8::GetViewport(D3DVIEWPORT8* viewport)
{
    if (!viewport)
        return D3DERR_INVALIDCALL;
    *viewport = m_state->viewport;
    return D3D_OK;
}

HRESULT IDirect3DDevice8::SetRenderState(D3DRENDERSTATETYPE state, DWORD value)
{
    // The state's number indexes the array directly, so this test is what keeps the access inside
    // it. The value itself is stored unchecked.
    if (state < 1 || state >= D3DRS_COUNT_)
        return D3DERR_INVALIDCALL;
    m_state->renderStates[state] = value;
    return D3D_OK;
}

HRESULT IDirect3DDevice8::GetRenderState(D3DRENDERSTATETYPE state, DWORD* value)
{
    if (state < 1 || state >= D3DRS_COUNT_ || !value)
        return D3DERR_INVALIDCALL;
    *value = m_state->renderStates[state];
    return D3D_OK;
}

HRESULT IDirect3DDevice8::SetTexture(DWORD stage, IDirect3DTexture8* texture)
{
    if (stage >= D3D_MAX_TEXTURE_STAGES)
        return D3DERR_INVALIDCALL;
    IDirect3DTexture8*& slot = m_state->textures[stage];
    // Counted before the old one is released. If the same texture is bound again and the slot
    // holds its last reference, the count goes 1, 2, 1; the other order would delete it in
    // between.
    if (texture)
        texture->AddRef();
    if (slot)
        slot->Release();
    slot = texture;
    return D3D_OK;
}

HRESULT IDirect3DDevice8::GetTexture(DWORD stage, IDirect3DTexture8** texture)
{
    if (stage >= D3D_MAX_TEXTURE_STAGES || !texture)
        return D3DERR_INVALIDCALL;
    *texture = m_state->textures[stage];
    if (*texture)
        (*texture)->AddRef();
    return D3D_OK;
}

HRESULT IDirect3DDevice8::SetTextureStageState(DWORD stage, D3DTEXTURESTAGESTATETYPE type, DWORD value)
{
    if (stage >= D3D_MAX_TEXTURE_STAGES || type < 1 || type >= D3DTSS_COUNT_)
        return D3DERR_INVALIDCALL;
    m_state->stageStates[stage][type] = value;
    return D3D_OK;
}

HRESULT IDirect3DDevice8::GetTextureStageState(DWORD stage, D3DTEXTURESTAGESTATETYPE type, DWORD* value)
{
    if (stage >= D3D_MAX_TEXTURE_STAGES || type < 1 || type >= D3DTSS_COUNT_ || !value)
        return D3DERR_INVALIDCALL;
    *value = m_state->stageStates[stage][type];
    return D3D_OK;
}

HRESULT IDirect3DDevice8::SetVertexShader(DWORD fvf)
{
    const DWORD known = D3DFVF_XYZ | D3DFVF_DIFFUSE | D3DFVF_TEXCOUNT_MASK;
    // The coordinate count is a bit field that passes the mask test whatever it holds, so its
    // limit of 8 needs a test of its own. A refused format leaves the previous one in force.
    if ((fvf & ~known) != 0 || !(fvf & D3DFVF_XYZ) || ((fvf & D3DFVF_TEXCOUNT_MASK) >> D3DFVF_TEXCOUNT_SHIFT) > 8)
        return D3DERR_INVALIDCALL;
    m_state->fvf = fvf;
    return D3D_OK;
}

HRESULT IDirect3DDevice8::DrawPrimitiveUP(D3DPRIMITIVETYPE type, UINT count, const void* vertices, UINT stride)
{
    if (!vertices || count == 0)
        return D3DERR_INVALIDCALL;
    if (const HRESULT hr = TakeTestFailure(D3DTestCall::DrawPrimitive))
        return hr;
    return Rasterise(*m_state, type, count, static_cast<const std::uint8_t*>(vertices), stride);
}

HRESULT IDirect3DDevice8::CreateTexture(UINT width, UINT height, UINT levels, DWORD usage, D3DFORMAT format,
                                        D3DPOOL pool, IDirect3DTexture8** texture)
{
    // Past this check the result is set to null first, so every later failure leaves the caller
    // with null and not an old pointer.
    if (!texture)
        return D3DERR_INVALIDCALL;
    *texture = nullptr;
    if (width < 1 || height < 1 || width > kMaxSide || height > kMaxSide || levels > 1 ||
        (format != D3DFMT_A8R8G8B8 && format != D3DFMT_X8R8G8B8))
        return D3DERR_INVALIDCALL;
    if (const HRESULT hr = TakeTestFailure(D3DTestCall::CreateTexture))
        return hr;
    // 100 x 60 becomes 128 x 64, while a side that is already a power of two stays. Done after the
    // size check, which therefore judges the size the caller asked for.
    if (TestRoundsToPow2()) {
        width = std::bit_ceil(width);
        height = std::bit_ceil(height);
    }
    *texture = new IDirect3DTexture8(std::make_shared<PixelStore>(width, height, format, D3DRTYPE_TEXTURE, usage, pool));
    CountTextureCreated();
    return D3D_OK;
}

HRESULT IDirect3DDevice8::CreateRenderTarget(UINT width, UINT height, D3DFORMAT format,
                                             D3DMULTISAMPLE_TYPE multiSample, BOOL lockable,
                                             IDirect3DSurface8** surface)
{
    (void)lockable;  // every surface here can be locked
    if (!surface)
        return D3DERR_INVALIDCALL;
    *surface = nullptr;
    if (width < 1 || height < 1 || width > kMaxSide || height > kMaxSide || multiSample != D3DMULTISAMPLE_NONE ||
        (format != D3DFMT_A8R8G8B8 && format != D3DFMT_X8R8G8B8))
        return D3DERR_INVALIDCALL;
    if (const HRESULT hr = TakeTestFailure(D3DTestCall::CreateRenderTarget))
        return hr;
    *surface = NewSurface(width, height, format, D3DUSAGE_RENDERTARGET);
    return D3D_OK;
}

HRESULT IDirect3DDevice8::SetRenderTarget(IDirect3DSurface8* surface, IDirect3DSurface8* depth)
{
    if (depth)
        return D3DERR_INVALIDCALL;
    if (const HRESULT hr = TakeTestFailure(D3DTestCall::SetRenderTarget))
        return hr;
    // Null keeps the viewport as well as the target.
    if (!surface)
        return D3D_OK;
    DeviceState& s = *m_state;
    // The same order as in SetTexture, for a surface that is already the target. The viewport is
    // then reset even if the surface is unchanged, so a caller wanting a smaller one sets it after
    // this call.
    surface->AddRef();
    s.target->Release();
    s.target = surface;
    ViewportOver(s);
    return D3D_OK;
}

HRESULT IDirect3DDevice8::GetRenderTarget(IDirect3DSurface8** surface)
{
    if (!surface)
        return D3DERR_INVALIDCALL;
    // The caller may read or lock it: what is pending must be there.
    if (m_state->frames && m_state->target == m_state->backBuffer)
        FlushFrame(*m_state);
    *surface = m_state->target;
    (*surface)->AddRef();
    return D3D_OK;
}
