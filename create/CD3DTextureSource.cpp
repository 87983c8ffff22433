/*
 * Creates a managed Direct3D texture, copies a 32-bit picture into it and works out which texture
 * coordinates show that picture in a rectangle. CreateTexture has to succeed before a fill,
 * because it records the real texture size that the copy clips to and the coordinates are scaled
 * by. The mask and tint flags act in two places that must agree: the copy moves picture levels
 * into the alpha, and SetupStage multiplies by that alpha. The lock covers the four coordinates,
 * so one thread can recompute them while another draws.
 */
#include "create/CD3DTextureSource.h"

#include "core/text/DvdErr.h"
#include "platform/d3d8/D3DX8.h"
#include "platform/mpeg/input/YuvToBgra.h"

#include <algorithm>
#include <cstring>

CD3DTextureSource::CD3DTextureSource(IDirect3DDevice8* device) : m_pDevice(device)
{
    if (m_pDevice)
        m_pDevice->AddRef();
}

CD3DTextureSource::~CD3DTextureSource()
{
    if (m_pTexture)
        m_pTexture->Release();
    if (m_pDevice)
        m_pDevice->Release();
}

int CD3DTextureSource::CreateTexture(int width, int height)
{
    if (m_pTexture) {
        m_pTexture->Release();
        m_pTexture = nullptr;
    }
    if (!m_pDevice || width < 0 || height < 0)
        return D3D_CANNOT_CREATE_TEXTURE;
    if (FAILED(D3DXCreateTexture(m_pDevice, static_cast<UINT>(width), static_cast<UINT>(height), 1, 0,
                                 D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &m_pTexture)))
        return D3D_CANNOT_CREATE_TEXTURE;
    // The size is read back because D3DX may round it up to suit the device, for example 720 x 576
    // to 1024 x 1024.
    D3DSURFACE_DESC desc;
    if (FAILED(m_pTexture->GetLevelDesc(0, &desc)) || static_cast<int>(desc.Width) < width ||
        static_cast<int>(desc.Height) < height)
        return D3D_CANNOT_CREATE_TEXTURE;
    m_texWidth = static_cast<int>(desc.Width);
    m_texHeight = static_cast<int>(desc.Height);
    return 0;
}

int CD3DTextureSource::Fill(const BYTE* bits, int width, int height, int stride)
{
    return FillTexture(m_pTexture, bits, width, height, stride);
}

int CD3DTextureSource::FillTexture(IDirect3DTexture8* texture, const BYTE* bits, int width, int height, int stride)
{
    if (!texture)
        return D3D_CANNOT_GET_LOCK;
    const int rows = std::min(m_texHeight, height);
    const int rowBytes = 4 * std::min(m_texWidth, width);
    const bool shifted = m_mask || m_tint;
    // A picture that covers the whole texture replaces every texel: the old
    // ones need not be kept for the lock.
    const bool whole = rows == m_texHeight && rowBytes == 4 * m_texWidth && !shifted;
    D3DLOCKED_RECT locked;
    const HRESULT hr = texture->LockRect(0, &locked, nullptr, whole ? D3DLOCK_DISCARD | D3DLOCK_UNCLEARED : 0);
    if (FAILED(hr)) {
        DXTraceW(".\\create\\D3DMediaObjTexture", 178, hr, u"Could not lock D3DX texture", TRUE);
        return D3D_CANNOT_GET_LOCK;
    }
    auto* dst = static_cast<BYTE*>(locked.pBits);
    if (shifted) {
        // Starting at source byte 1 turns B G R A into G R A and the next pixel's B. One byte less
        // is copied so that the read ends with the row: 4 texels copy 15 bytes, not 16. Without
        // the rowBytes test, 0 - 1 would become a huge size_t.
        for (int y = 0; y < rows && rowBytes > 0; ++y)
            std::memcpy(dst + static_cast<std::ptrdiff_t>(y) * locked.Pitch,
                        bits + static_cast<std::ptrdiff_t>(y) * stride + 1, static_cast<std::size_t>(rowBytes - 1));
    } else if (rowBytes > 0) {
        // Past the caches: the texture is read next by another thread, likely
        // on another core (the copy is fenced before the unlock hands it on).
        tq::mpeg::StreamRows(bits, stride, dst, locked.Pitch, static_cast<std::size_t>(rowBytes), rows);
    }
    if (FAILED(texture->UnlockRect(0)))
        return D3D_CANNOT_UNLOCK;
    return 0;
}

// Finds the size the picture takes when fitted and zoomed, then expresses the destination's edges
// in coordinates of that size. Fitting aspect 1024 x 576 inside 720 x 540 first gives w = 960, too
// wide, so w = 720 and h = 405. At zoom 1 and vMax 1, dv = -135 / 810, about -0.167, and v runs
// from -0.167 to 1.167: the excess makes the bars.
void CD3DTextureSource::ComputeTexCoords(SIZE dest, SIZE image, int fitMode, int whole, SIZE aspect, float zoom,
                                         POINT offset)
{
    CSingleLock lock(&m_lock, TRUE);
    float uMax = 1.0f, vMax = 1.0f;
    if (!whole) {
        // Texels beyond the picture are padding: 720 columns in a 1024 wide texture end at u =
        // 0.703.
        if (m_texWidth > image.cx && m_texWidth > 0)
            uMax = static_cast<float>(image.cx) / static_cast<float>(m_texWidth);
        if (m_texHeight > image.cy && m_texHeight > 0)
            vMax = static_cast<float>(image.cy) / static_cast<float>(m_texHeight);
    }
    int w = dest.cx, h = dest.cy;
    // An aspect without a side cannot be fitted: such pictures stretch.
    if (aspect.cx > 0 && aspect.cy > 0) {
        if (fitMode == FIT_INSIDE) {
            w = aspect.cx * dest.cy / aspect.cy;
            if (w > dest.cx) {
                w = dest.cx;
                h = dest.cx * aspect.cy / aspect.cx;
            }
        } else if (fitMode == FIT_CROP) {
            w = aspect.cx * dest.cy / aspect.cy;
            if (w < dest.cx) {
                w = dest.cx;
                h = dest.cx * aspect.cy / aspect.cx;
            }
        }
    }
    const int W = static_cast<int>(static_cast<float>(w) * zoom);
    const int H = static_cast<int>(static_cast<float>(h) * zoom);
    // Half of the excess is cut off at each side: zoom 2 on a stretched width of 400 gives W =
    // 800, du = 0.25 and u from 0.25 to 0.75.
    const float du = static_cast<float>(W - dest.cx) / static_cast<float>(2 * W) * uMax;
    const float spanU = uMax - 2.0f * du;
    // The offset is a percentage of the visible span. A positive one lowers the coordinates, which
    // moves the picture right and, in v, up.
    const float shiftU = spanU * static_cast<float>(offset.x) * 0.01f;
    m_uMin = du - shiftU;
    m_uMax = uMax - du - shiftU;
    const float dv = static_cast<float>(H - dest.cy) / static_cast<float>(2 * H) * vMax;
    const float spanV = vMax - 2.0f * dv;
    const float shiftV = spanV * static_cast<float>(offset.y) * 0.01f;
    m_vMin = dv - shiftV;
    m_vMax = vMax - dv - shiftV;
}

void CD3DTextureSource::SetDestSize(SIZE dest)
{
    if (m_imageSize.cx == 0 && m_imageSize.cy == 0)
        return;
    ComputeTexCoords(dest, m_imageSize, m_fitMode, m_whole, m_aspect, m_zoom, m_offset);
}

void CD3DTextureSource::GetTexCoords(float& uMin, float& vMax, float& uMax, float& vMin)
{
    CSingleLock lock(&m_lock, TRUE);
    uMin = m_uMin;
    vMax = m_vMax;
    uMax = m_uMax;
    vMin = m_vMin;
}

int CD3DTextureSource::SetupStage(DWORD stage, float& uMin, float& vMax, float& uMax, float& vMin)
{
    GetTexCoords(uMin, vMax, uMax, vMin);
    IDirect3DDevice8* d = m_pDevice;
    d->SetTexture(stage, m_pTexture);
    d->SetTextureStageState(stage, D3DTSS_MAGFILTER, D3DTEXF_LINEAR);
    d->SetTextureStageState(stage, D3DTSS_MINFILTER, D3DTEXF_LINEAR);
    d->SetTextureStageState(stage, D3DTSS_MIPFILTER, D3DTEXF_NONE);
    // Coordinates outside 0 to 1 must read the transparent border colour; wrapping or clamping
    // would repeat or smear the picture across the bars.
    d->SetTextureStageState(stage, D3DTSS_ADDRESSU, D3DTADDRESS_BORDER);
    d->SetTextureStageState(stage, D3DTSS_ADDRESSV, D3DTADDRESS_BORDER);
    d->SetTextureStageState(stage, D3DTSS_BORDERCOLOR, 0);
    DWORD colorArg1, colorArg2, colorOp, alphaArg1, alphaArg2, alphaOp;
    // A mask scales the result of the earlier stages, colour and alpha alike, by its own alpha: a
    // level of 128 leaves about half.
    if (m_mask) {
        colorArg1 = D3DTA_TEXTURE | D3DTA_ALPHAREPLICATE;
        colorArg2 = D3DTA_CURRENT;
        colorOp = D3DTOP_MODULATE;
        alphaArg1 = D3DTA_TEXTURE;
        alphaArg2 = D3DTA_CURRENT;
        alphaOp = D3DTOP_MODULATE;
    } else if (m_tint) {
        // The vertex colour supplies the hue; the texture contributes just its alpha, as the
        // strength.
        colorArg1 = D3DTA_DIFFUSE;
        colorArg2 = D3DTA_TEXTURE | D3DTA_ALPHAREPLICATE;
        colorOp = D3DTOP_MODULATE;
        alphaArg1 = D3DTA_DIFFUSE;
        alphaArg2 = D3DTA_TEXTURE;
        alphaOp = D3DTOP_MODULATE;
    } else {
        // The picture is blended over the earlier stages by its alpha. ADDSMOOTH computes a + b -
        // a * b, so two alphas of 0.5 give 0.75 and the result stays within 1.
        colorArg1 = D3DTA_TEXTURE;
        colorArg2 = D3DTA_CURRENT;
        colorOp = D3DTOP_BLENDTEXTUREALPHA;
        alphaArg1 = D3DTA_TEXTURE;
        alphaArg2 = D3DTA_CURRENT;
        alphaOp = D3DTOP_ADDSMOOTH;
    }
    d->SetTextureStageState(stage, D3DTSS_COLORARG1, colorArg1);
    d->SetTextureStageState(stage, D3DTSS_COLORARG2, colorArg2);
    d->SetTextureStageState(stage, D3DTSS_COLOROP, colorOp);
    d->SetTextureStageState(stage, D3DTSS_ALPHAARG1, alphaArg1);
    d->SetTextureStageState(stage, D3DTSS_ALPHAARG2, alphaArg2);
    d->SetTextureStageState(stage, D3DTSS_ALPHAOP, alphaOp);
    return 0;
}
