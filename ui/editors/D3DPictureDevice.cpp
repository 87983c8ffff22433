/*
 * Supplies the settings for a windowed Direct3D 8 device that draws a flat picture, first those to
 * create or reset it and then its transforms and blending.
 */
#include "ui/editors/D3DPictureDevice.h"

#include "platform/d3d8/D3DX8.h"

D3DPRESENT_PARAMETERS PicturePresentParameters(const D3DDISPLAYMODE& mode, int width, int height, HWND window)
{
    D3DPRESENT_PARAMETERS pp{};
    pp.BackBufferWidth = UINT(width);
    pp.BackBufferHeight = UINT(height);
    pp.BackBufferFormat = mode.Format;
    pp.BackBufferCount = 1;
    pp.MultiSampleType = D3DMULTISAMPLE_NONE;
    pp.SwapEffect = D3DSWAPEFFECT_DISCARD;
    pp.hDeviceWindow = window;
    pp.Windowed = TRUE;
    pp.EnableAutoDepthStencil = FALSE;
    return pp;
}

void SetUpPictureDevice(IDirect3DDevice8* device, int width, int height)
{
    D3DXMATRIX projection;
    // One unit is one pixel with the origin in the centre: a 768 x 576 picture spans -384 to 384
    // and -288 to 288.
    D3DXMatrixOrthoLH(&projection, float(width), float(height), 0.0f, 1.0f);
    device->SetTransform(D3DTS_PROJECTION, &projection);
    D3DXMATRIX identity;
    D3DXMatrixIdentity(&identity);
    device->SetTransform(D3DTS_WORLD, &identity);
    device->SetTransform(D3DTS_VIEW, &identity);
    device->SetRenderState(D3DRS_ZENABLE, D3DZB_FALSE);
    device->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
    device->SetRenderState(D3DRS_LIGHTING, FALSE);
    device->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
    // Colours are expected premultiplied by their alpha, since the source is added unscaled.
    device->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_ONE);
    device->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
}
