#pragma once
// A software Direct3D 8 device: the subset the rendering engine draws with.
// Adapter 0 only, windowed HAL devices with one back buffer and no depth
// buffer, A8R8G8B8 textures and lockable render targets, untransformed
// vertices (position, diffuse colour, up to three coordinate pairs), triangle
// fans, line lists and line strips, eight texture stages.
//
// Rules (tests compute expected pixels from them):
// - Positions: p x WORLD x VIEW x PROJECTION (row vectors) gives clip
//   coordinates (x, y, z, w). Primitives are clipped to 0 <= z <= w (both
//   ends inclusive, so the engine's z = 1.0 draws) and to a guard band of 64
//   viewport sizes around the viewport; a vertex with a NaN or infinite clip
//   coordinate drops its whole primitive. Screen position:
//   sx = X + (x / w + 1) * Width / 2, sy = Y + (1 - y / w) * Height / 2,
//   snapped to 1/256 pixel. Nothing is written outside the viewport and the
//   render target.
// - Triangles: a pixel is covered when its centre (px + 0.5, py + 0.5) lies
//   inside; a centre exactly on an edge belongs to the triangle when the edge
//   is a top edge (horizontal, triangle below it) or a left edge (top-left
//   rule), so triangles sharing an edge cover each pixel once. Colours and
//   texture coordinates are interpolated linearly in screen space at the
//   pixel centre. CULLMODE NONE draws both windings; CW and CCW cull the
//   triangles that run that way on screen.
// - Lines are one pixel wide. Along the major axis each pixel whose centre
//   lies in [start, end) is drawn (the last pixel is left out, so a closed
//   strip draws each corner once); across it, the pixel containing the line
//   at that centre, where a point on a pixel edge belongs to the pixel right
//   of it and below it.
// - Stages: CURRENT on stage 0 is the diffuse colour; a stage whose COLOROP
//   is DISABLE ends the cascade (a disabled stage 0 shows the diffuse
//   colour); ALPHAOP DISABLE keeps CURRENT's alpha. TEXTURE on a stage with
//   no texture reads opaque white. COMPLEMENT is 255 - x, ALPHAREPLICATE
//   copies alpha into all channels. 8-bit products are round(a x b / 255);
//   BLENDTEXTUREALPHA is round((a1 x t + a2 x (255 - t)) / 255) with t the
//   stage's texel alpha; ADDSMOOTH is a + round(b x (255 - a) / 255); sums
//   saturate at 255.
// - Sampling: a stage samples LINEAR when its MAGFILTER is LINEAR, else
//   POINT (no mipmaps, so minification samples the same way). LINEAR reads
//   the four texels around (u x width - 0.5, v x height - 0.5) with 8-bit
//   weights round(fraction x 256) and rounds the weighted sum to nearest;
//   POINT reads texel (floor(u x width), floor(v x height)). Texel row 0 is
//   v = 0 (the first row in memory). Addresses outside the texture wrap
//   (WRAP, the default), clamp (CLAMP) or read BORDERCOLOR (BORDER).
// - Blending (ALPHABLENDENABLE): every channel, alpha included, becomes
//   min(255, round((src x fs + dst x fd) / 255)) with factors ZERO 0, ONE
//   255, SRCALPHA src alpha, INVSRCALPHA 255 - src alpha. Without blending
//   the stage result is written as it is.
// - Deterministic: the device draws on the calling thread only, so the same
//   calls give the same pixels. New textures and surfaces are all zero.
//   Textures may be locked and filled on any thread: a lock works on a copy
//   that UnlockRect publishes in one step, and a draw reads the contents
//   published when it starts, never a half-filled texture.
//
// Reference counts: every object starts at 1; Release at 0 deletes it. The
// device holds references to its bound textures and render target.

#include "platform/d3d8/D3D8Types.h"

#include <atomic>
#include <memory>

namespace d3d8_detail {
class PixelStore;
struct DeviceState;
}  // namespace d3d8_detail

class QImage;

/// The counted base of every object of this layer.
class D3DUnknown {
public:
    D3DUnknown(const D3DUnknown&) = delete;
    D3DUnknown& operator=(const D3DUnknown&) = delete;
    ULONG AddRef();
    /// The new count; the object is deleted when it reaches 0.
    ULONG Release();

protected:
    D3DUnknown() = default;
    virtual ~D3DUnknown() = default;

private:
    std::atomic<ULONG> m_refs{1};
};

/// A render target (or the back buffer): 32-bit pixels, lockable.
class IDirect3DSurface8 : public D3DUnknown {
public:
    HRESULT GetDesc(D3DSURFACE_DESC* desc);
    /// rect null locks the whole surface. D3DLOCK_READONLY publishes nothing
    /// and hands out the pixels drawing sees, not a copy: never write them.
    /// D3DLOCK_DISCARD: the locked pixels start undefined (the caller writes
    /// every one); cleared here unless D3DLOCK_UNCLEARED is given as well.
    HRESULT LockRect(D3DLOCKED_RECT* locked, const RECT* rect, DWORD flags);
    HRESULT UnlockRect();

    // Layer-internal.
    explicit IDirect3DSurface8(std::shared_ptr<d3d8_detail::PixelStore> store);
    ~IDirect3DSurface8() override;
    d3d8_detail::PixelStore& Store() { return *m_store; }

private:
    std::shared_ptr<d3d8_detail::PixelStore> m_store;
};

/// A texture of one level.
class IDirect3DTexture8 : public D3DUnknown {
public:
    DWORD GetLevelCount() { return 1; }
    HRESULT GetLevelDesc(UINT level, D3DSURFACE_DESC* desc);
    HRESULT LockRect(UINT level, D3DLOCKED_RECT* locked, const RECT* rect, DWORD flags);
    HRESULT UnlockRect(UINT level);

    // Layer-internal.
    explicit IDirect3DTexture8(std::shared_ptr<d3d8_detail::PixelStore> store);
    ~IDirect3DTexture8() override;
    d3d8_detail::PixelStore& Store() { return *m_store; }

private:
    std::shared_ptr<d3d8_detail::PixelStore> m_store;
};

class IDirect3DDevice8 : public D3DUnknown {
public:
    // Clears the viewport (or the given rectangles within it) of the render
    // target to colour; only D3DCLEAR_TARGET has an effect.
    HRESULT Clear(DWORD count, const D3DRECT* rects, DWORD flags, D3DCOLOR colour, float z, DWORD stencil);
    HRESULT BeginScene();
    HRESULT EndScene();
    /// Hands the back buffer to the presenter (D3D8Hooks.h). Rectangles,
    /// override window and region must be null.
    HRESULT Present(const RECT* source, const RECT* dest, HWND overrideWindow, const void* dirtyRegion);
    HRESULT TestCooperativeLevel();
    /// Restores a lost device with new parameters: a new back buffer as render
    /// target, every state back to its default, no texture bound.
    HRESULT Reset(D3DPRESENT_PARAMETERS* params);

    HRESULT SetTransform(D3DTRANSFORMSTATETYPE which, const D3DMATRIX* matrix);
    HRESULT GetTransform(D3DTRANSFORMSTATETYPE which, D3DMATRIX* matrix);
    HRESULT SetViewport(const D3DVIEWPORT8* viewport);
    HRESULT GetViewport(D3DVIEWPORT8* viewport);
    HRESULT SetRenderState(D3DRENDERSTATETYPE state, DWORD value);
    HRESULT GetRenderState(D3DRENDERSTATETYPE state, DWORD* value);
    /// Stages 0 to 7; null unbinds.
    HRESULT SetTexture(DWORD stage, IDirect3DTexture8* texture);
    /// The bound texture with a new reference, or null.
    HRESULT GetTexture(DWORD stage, IDirect3DTexture8** texture);
    HRESULT SetTextureStageState(DWORD stage, D3DTEXTURESTAGESTATETYPE type, DWORD value);
    HRESULT GetTextureStageState(DWORD stage, D3DTEXTURESTAGESTATETYPE type, DWORD* value);
    /// A vertex format (D3DFVF_XYZ with optional DIFFUSE and 0-8 coordinate pairs).
    HRESULT SetVertexShader(DWORD fvf);
    /// Draws from the caller's vertices: TRIANGLEFAN (count + 2 vertices),
    /// LINELIST (2 x count), LINESTRIP (count + 1). stride must hold the format.
    HRESULT DrawPrimitiveUP(D3DPRIMITIVETYPE type, UINT count, const void* vertices, UINT stride);

    /// Levels must be 0 or 1 (one level); A8R8G8B8 or X8R8G8B8; sides 1 to 8192.
    HRESULT CreateTexture(UINT width, UINT height, UINT levels, DWORD usage, D3DFORMAT format, D3DPOOL pool,
                          IDirect3DTexture8** texture);
    HRESULT CreateRenderTarget(UINT width, UINT height, D3DFORMAT format, D3DMULTISAMPLE_TYPE multiSample,
                               BOOL lockable, IDirect3DSurface8** surface);
    /// Draws into surface from now on (null keeps the current one); no depth surface.
    HRESULT SetRenderTarget(IDirect3DSurface8* surface, IDirect3DSurface8* depth);
    /// The current render target with a new reference.
    HRESULT GetRenderTarget(IDirect3DSurface8** surface);

    // Layer-internal.
    IDirect3DDevice8(HWND window, const D3DPRESENT_PARAMETERS& params);
    ~IDirect3DDevice8() override;
    d3d8_detail::DeviceState& State() { return *m_state; }

private:
    std::unique_ptr<d3d8_detail::DeviceState> m_state;
};

class IDirect3D8 : public D3DUnknown {
public:
    UINT GetAdapterCount() { return 1; }
    /// Adapter 0: the primary screen's size, or 1024 x 768 without one; X8R8G8B8.
    HRESULT GetAdapterDisplayMode(UINT adapter, D3DDISPLAYMODE* mode);
    /// D3D_OK for adapter 0, HAL, windowed, A8R8G8B8 or X8R8G8B8 formats.
    HRESULT CheckDeviceType(UINT adapter, D3DDEVTYPE type, D3DFORMAT displayFormat, D3DFORMAT backBufferFormat,
                            BOOL windowed);
    /// A windowed HAL device on adapter 0 with one back buffer of the asked
    /// size (sides 1 to 8192) and no depth buffer; the focus window may be null.
    HRESULT CreateDevice(UINT adapter, D3DDEVTYPE type, HWND focusWindow, DWORD behaviour,
                         D3DPRESENT_PARAMETERS* params, IDirect3DDevice8** device);

    IDirect3D8() = default;
};

/// The Direct3D object, or null for another SDK version.
IDirect3D8* Direct3DCreate8(UINT sdkVersion);

/// This layer's own switch (off for a new device): the device keeps its
/// frames. Draws into the back buffer are then recorded, and Present draws
/// only the rectangles where the frame differs from the one presented before
/// (all of it after a Reset or when much changed) and hands only those to
/// the presenter. Every pixel comes out as drawing the whole frame gives it.
/// GetRenderTarget draws what is pending first. Off draws what is pending.
void D3DKeepFrames(IDirect3DDevice8* device, bool on);
