/*
 * Turns pictures from the asset interfaces into Direct3D textures along one path: get a bitmap,
 * create a texture, copy the pixels, then compute texture coordinates for the destination. Plain
 * images and layers are stretched to the texture's size, while recoloured pictures and video
 * frames are copied at their own size. The loaders return 0 or the first error code, and
 * ComputeTexCoords comes last because it reads the sizes, zoom and offset stored before it.
 */
#include "create/CD3DImageTexture.h"

#include "assets/filters/CFilterColorMap.h"
#include "assets/filters/CFilterResizeStretch.h"
#include "assets/loaders/CAssetImage.h"
#include "assets/loaders/CAssetLayered.h"
#include "assets/mpeg/CAssetMpeg.h"
#include "core/text/DvdErr.h"
#include "platform/imaging/PLDIBSection.h"
#include "platform/imaging/PLTextException.h"

namespace {

// Copies a bitmap into the source's texture from its first memory row.
int FillBitmap(CD3DTextureSource& source, PLBmp& bitmap)
{
    // The row pitch passed below is width times 4, so the bitmap must hold 32-bit pixels in
    // unpadded rows: 720 pixels make 2880 bytes.
    if (!bitmap.GetBits())
        return D3D_CANNOT_GET_LOCK;
    return source.Fill(bitmap.GetBits(), bitmap.GetWidth(), bitmap.GetHeight(), bitmap.GetWidth() * 4);
}

}  // namespace

int CD3DImageTexture::LoadImage(CImageSource* image, SIZE dest, int fitMode, int mask, float zoom, POINT offset)
{
    m_mask = mask;
    if (int r = CreateTexture(dest.cx, dest.cy))
        return r;
    PLDIBSection bitmap;
    // The stretch targets m_texWidth by m_texHeight, not dest, so the texture has to be created
    // first.
    const CFilterResizeStretch stretch(m_texWidth, m_texHeight);
    if (int r = image->GetImage(bitmap, &stretch))
        return r;
    if (int r = FillBitmap(*this, bitmap))
        return r;
    // The bitmap already has the texture's size, so the picture's own size is asked for
    // separately. A 1024x768 image shown at 200x100 still enters the fit calculation as 1024x768.
    int w = 0, h = 0;
    if (int r = image->GetSize(w, h))
        return r;
    m_imageSize = m_aspect = SIZE{w, h};
    m_zoom = zoom;
    m_fitMode = fitMode;
    m_whole = 1;
    m_offset = offset;
    ComputeTexCoords(dest, m_imageSize, m_fitMode, m_whole, m_aspect, m_zoom, m_offset);
    return 0;
}

int CD3DImageTexture::LoadRecoloured(CImageSource* image, SIZE dest, const std::uint32_t* from,
                                     const std::uint32_t* to, int count, std::uint32_t fill, float zoom, POINT offset)
{
    m_fitMode = FIT_STRETCH;
    m_whole = 0;
    m_mask = 0;
    int w = 0, h = 0;
    // The size is needed first here, because the texture is made as large as the image. Mapping
    // unstretched pixels also keeps out blended colours, which would match no table entry and turn
    // into the fill.
    if (int r = image->GetSize(w, h))
        return r;
    m_imageSize = m_aspect = SIZE{w, h};
    if (int r = CreateTexture(w, h))
        return r;
    PLDIBSection bitmap;
    // A negative count becomes 0 before the cast; -1 would otherwise turn into 4294967295 entries.
    const CFilterColorMap map(from, to, static_cast<std::uint32_t>(count < 0 ? 0 : count), fill);
    if (int r = image->GetImage(bitmap, &map))
        return r;
    if (int r = FillBitmap(*this, bitmap))
        return r;
    m_zoom = zoom;
    m_offset = offset;
    ComputeTexCoords(dest, m_imageSize, m_fitMode, m_whole, m_aspect, m_zoom, m_offset);
    return 0;
}

int CD3DImageTexture::LoadVideoFrame(CMpegVideo* video, int frame, SIZE dest, int fitMode, int mask, float zoom,
                                     POINT offset)
{
    m_mask = mask;
    m_zoom = zoom;
    m_offset = offset;
    int w = 0, h = 0;
    if (int r = video->GetSize(w, h))
        return r;
    m_imageSize = SIZE{w, h};
    m_fitMode = fitMode;
    m_whole = 0;
    // The display shape is kept apart from the pixel size: a wide 720x576 frame has a pixel ratio
    // of 1.25 but is fitted as 16:9, about 1.78.
    m_aspect = video->IsWide() ? SIZE{16, 9} : SIZE{4, 3};
    if (int r = CreateTexture(w, h))
        return r;
    PLDIBSection bitmap;
    if (int r = video->DecodeFrame(frame, bitmap))
        return r;
    if (int r = FillBitmap(*this, bitmap))
        return r;
    ComputeTexCoords(dest, m_imageSize, m_fitMode, m_whole, m_aspect, m_zoom, m_offset);
    return 0;
}

int CD3DLayerTexture::FillFrom(PLBmp& bitmap)
{
    return FillBitmap(*this, bitmap);
}

int CD3DLayerTexture::LoadLayer(CLayeredImage* layered, LPCTSTR layerName, SIZE dest, int fitMode, int mask,
                                float zoom, POINT offset)
{
    m_mask = mask;
    if (int r = CreateTexture(dest.cx, dest.cy))
        return r;
    // The layer comes on a canvas of the document's size, which gives the
    // picture size; then it is stretched to the texture.
    PLDIBSection layer;
    // The unstretched layer stays alive next to the stretched copy because its width and height
    // are read again below.
    if (int r = layered->GetLayer(layer, layerName))
        return r;
    PLDIBSection bitmap;
    try {
        bitmap.CreateFilteredCopy(layer, CFilterResizeStretch(m_texWidth, m_texHeight));
    } catch (const PLTextException&) {
        return IMAGE_LIB_ERR;
    }
    if (int r = FillFrom(bitmap))
        return r;
    m_imageSize = m_aspect = SIZE{layer.GetWidth(), layer.GetHeight()};
    m_zoom = zoom;
    m_fitMode = fitMode;
    m_whole = 1;
    m_offset = offset;
    ComputeTexCoords(dest, m_imageSize, m_fitMode, m_whole, m_aspect, m_zoom, m_offset);
    return 0;
}

int CD3DLayerTexture::LoadRecolouredLayer(CLayeredImage* layered, LPCTSTR layerName, SIZE dest,
                                          const std::uint32_t* from, const std::uint32_t* to, int count,
                                          std::uint32_t fill, float zoom, POINT offset)
{
    m_fitMode = FIT_STRETCH;
    m_whole = 0;
    m_mask = 0;
    PLDIBSection bitmap;
    const CFilterColorMap map(from, to, static_cast<std::uint32_t>(count < 0 ? 0 : count), fill);
    // The layer is rendered before the texture exists, since its size is known only from the
    // resulting bitmap.
    if (int r = layered->GetLayer(bitmap, layerName, &map))
        return r;
    m_imageSize = m_aspect = SIZE{bitmap.GetWidth(), bitmap.GetHeight()};
    if (int r = CreateTexture(bitmap.GetWidth(), bitmap.GetHeight()))
        return r;
    if (int r = FillFrom(bitmap))
        return r;
    m_zoom = zoom;
    m_offset = offset;
    ComputeTexCoords(dest, m_imageSize, m_fitMode, m_whole, m_aspect, m_zoom, m_offset);
    return 0;
}
