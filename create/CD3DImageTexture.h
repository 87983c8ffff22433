#pragma once
// Still texture sources: a still image (plain, recoloured) or one MPEG frame
// (CD3DImageTexture) and one named layer of a layered image
// (CD3DLayerTexture). Each loads once; a new picture means a new source.
// Failures of the asset interfaces (decode, render) come back unchanged.

#include "create/CD3DTextureSource.h"
#include "platform/mfc/WinTypes.h"

#include <cstdint>

class CImageSource;
class CLayeredImage;
class CMpegVideo;
class PLBmp;

class CD3DImageTexture : public CD3DTextureSource {
public:
    explicit CD3DImageTexture(IDirect3DDevice8* device) : CD3DTextureSource(device) {}
    ~CD3DImageTexture() override = default;

    /// The image stretched to a texture of the destination size, shown with
    /// fitMode against the image's own size.
    int LoadImage(CImageSource* image, SIZE dest, int fitMode, int mask, float zoom, POINT offset);
    /// The image at its own size through the colour map (every pixel the fill
    /// colour, except the source colours, which become their destinations).
    int LoadRecoloured(CImageSource* image, SIZE dest, const std::uint32_t* from, const std::uint32_t* to, int count,
                       std::uint32_t fill, float zoom, POINT offset);
    /// Frame `frame` of the video at its frame size; aspect 16:9 or 4:3.
    int LoadVideoFrame(CMpegVideo* video, int frame, SIZE dest, int fitMode, int mask, float zoom, POINT offset);
};

class CD3DLayerTexture : public CD3DTextureSource {
public:
    explicit CD3DLayerTexture(IDirect3DDevice8* device) : CD3DTextureSource(device) {}
    ~CD3DLayerTexture() override = default;

    /// The layer (on a canvas of the document's size) stretched to a texture
    /// of the destination size; 416 for a layer the document does not have.
    int LoadLayer(CLayeredImage* layered, LPCTSTR layerName, SIZE dest, int fitMode, int mask, float zoom,
                  POINT offset);
    int LoadRecolouredLayer(CLayeredImage* layered, LPCTSTR layerName, SIZE dest, const std::uint32_t* from,
                            const std::uint32_t* to, int count, std::uint32_t fill, float zoom, POINT offset);

private:
    int FillFrom(PLBmp& bitmap);
};
