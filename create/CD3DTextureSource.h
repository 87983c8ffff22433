#pragma once
// A texture source owns one Direct3D texture holding one picture (a still
// image, a layer of a layered image, a video frame or a rendered text),
// remembers how the picture is fitted into the rectangle of the drawable
// that shows it, and binds itself to a texture stage when that drawable
// draws.
//
// Pictures arrive as 32-bit bottom-up bitmaps and are copied into the
// texture from their first memory row, so texture row 0 holds the picture's
// bottom line; drawables put vMax at their upper edge, which shows it upright.
//
// Fit modes: 1 stretch, 2 fit inside (transparent bars), 3 fill and crop.
// Failures: 805 D3D_CANNOT_CREATE_TEXTURE, 813 D3D_CANNOT_GET_LOCK, 814
// D3D_CANNOT_UNLOCK.

#include "platform/d3d8/D3D8.h"
#include "platform/msg/CSync.h"

class CD3DTextureSource {
public:
    static constexpr int FIT_STRETCH = 1;
    static constexpr int FIT_INSIDE = 2;
    static constexpr int FIT_CROP = 3;

    explicit CD3DTextureSource(IDirect3DDevice8* device);
    virtual ~CD3DTextureSource() = 0;
    CD3DTextureSource(const CD3DTextureSource&) = delete;
    CD3DTextureSource& operator=(const CD3DTextureSource&) = delete;

    /// A one-level A8R8G8B8 managed texture of at least width x height; 805
    /// when it cannot be made or comes out smaller.
    int CreateTexture(int width, int height);
    /// Copies the top-left block the picture and the texture share, row by
    /// row from bits (the picture's first memory row), the source advancing by
    /// stride. In mask or tint mode every row is copied one byte late, so a
    /// texel's alpha takes the blue of the next pixel (grey masks keep their
    /// level) and the last texel of a row keeps the alpha it had. Rows
    /// copied as they are bypass the caches (the texels are read next by the
    /// drawing thread, not by this one).
    int Fill(const BYTE* bits, int width, int height, int stride);
    /// Recomputes the coordinates (see the fit modes); no result.
    void ComputeTexCoords(SIZE dest, SIZE image, int fitMode, int whole, SIZE aspect, float zoom, POINT offset);
    /// Recomputes for a new destination size once a picture is loaded.
    void SetDestSize(SIZE dest);
    /// Binds the texture to stage and sets the stage's states for the mode;
    /// the coordinates of the picture's corners come back. Always 0.
    int SetupStage(DWORD stage, float& uMin, float& vMax, float& uMax, float& vMin);

    IDirect3DTexture8* GetTexture() const { return m_pTexture; }
    int GetTextureWidth() const { return m_texWidth; }
    int GetTextureHeight() const { return m_texHeight; }
    void GetTexCoords(float& uMin, float& vMax, float& uMax, float& vMin);
    void SetMask(int mask) { m_mask = mask; }
    void SetTint(int tint) { m_tint = tint; }

protected:
    /// Fill into another texture of this source's size.
    int FillTexture(IDirect3DTexture8* texture, const BYTE* bits, int width, int height, int stride);

    float m_uMin = 0.0f;
    float m_vMax = 1.0f;
    float m_uMax = 1.0f;
    float m_vMin = 0.0f;
    CCriticalSection m_lock;  // guards the four coordinates
    int m_mask = 0;
    int m_tint = 0;
    IDirect3DDevice8* m_pDevice;
    IDirect3DTexture8* m_pTexture = nullptr;
    int m_texWidth = 0;
    int m_texHeight = 0;
    SIZE m_imageSize{0, 0};  // (0, 0): no picture yet
    int m_fitMode = FIT_STRETCH;
    int m_whole = 0;
    SIZE m_aspect{0, 0};
    float m_zoom = 1.0f;
    POINT m_offset{0, 0};
};
