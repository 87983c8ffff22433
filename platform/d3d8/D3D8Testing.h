#pragma once
// Hooks through which tests make the software device misbehave as real
// drivers do. Process-wide; every test that sets one resets it
// (D3DTestReset) when it ends.

#include "platform/d3d8/D3D8.h"

#include <cstddef>
#include <vector>

/// The calls a test can make fail once.
enum class D3DTestCall {
    Create,           // Direct3DCreate8 answers null (the hr is ignored)
    DisplayMode,      // IDirect3D8::GetAdapterDisplayMode
    CreateDevice,     // IDirect3D8::CreateDevice
    CreateTexture,    // IDirect3DDevice8::CreateTexture (and so D3DXCreateTexture)
    CreateRenderTarget,
    SetRenderTarget,
    LockRect,         // texture or surface LockRect
    UnlockRect,       // texture or surface UnlockRect
    Present,
    DrawPrimitive,
    CheckDeviceType,  // IDirect3D8::CheckDeviceType
    Count_,
};

/// The next call of that kind (on any thread) fails with hr and does nothing.
void D3DTestFailNext(D3DTestCall call, HRESULT hr);
/// Loses device: Present answers D3DERR_DEVICELOST; TestCooperativeLevel
/// answers D3DERR_DEVICELOST once, then D3DERR_DEVICENOTRESET; Reset restores.
void D3DTestLoseDevice(IDirect3DDevice8* device);
/// Textures are created with sides rounded up to powers of two (as some
/// drivers do); off by default.
void D3DTestRoundTexturesToPow2(bool on);
/// Triangles and lines are drawn by the general per-pixel path alone, never
/// by the fast paths for quads and one-colour lines, and clears fill at once
/// (for comparing the two); off by default.
void D3DTestGeneralPathOnly(bool on);
/// Draws and fills are split into row bands of this many rows whatever their
/// size (0: only large ones, as the device chooses); the bands go to the
/// device's worker threads as usual.
void D3DTestBandRows(int rows);
/// Triangles the fast paths drew since the start or the last D3DTestReset.
long D3DTestFastTriangles();
/// Lines the fast path for one-colour lines drew since the start or the
/// last D3DTestReset.
long D3DTestFastLines();
/// Scaled triangles drawn from the samples kept from an earlier draw of the
/// same triangle and texels, since the start or the last D3DTestReset.
long D3DTestReusedSamples();
/// Bytes the kept samples hold, with the texels they keep alive.
std::size_t D3DTestKeptSampleBytes();
/// Textures created since the start or the last D3DTestReset.
long D3DTestTexturesCreated();
/// The rectangles the last Present of a device keeping its frames drew
/// (D3DKeepFrames); empty when nothing changed or frames are not kept.
std::vector<RECT> D3DTestLastDrawnRects(IDirect3DDevice8* device);
/// Clears every pending failure, the switches and the counts.
void D3DTestReset();
