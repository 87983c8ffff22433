#pragma once
// The windowed Direct3D device that the menu canvas and the track preview
// draw their 2-D pictures with: one back buffer of the picture's size in the
// display mode's format, an orthographic projection of that size and the
// render states of alpha-blended quads (no depth, no culling, no lighting,
// source ONE, destination INVSRCALPHA).

#include "platform/d3d8/D3D8.h"

/// The present parameters of such a device (also used to reset it).
D3DPRESENT_PARAMETERS PicturePresentParameters(const D3DDISPLAYMODE& mode, int width, int height, HWND window);
/// Projection, world, view and render states for a picture of width x height.
void SetUpPictureDevice(IDirect3DDevice8* device, int width, int height);
