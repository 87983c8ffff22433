/*
 * Draws textured rectangles as two-triangle fans, creates loaded texture sources for images,
 * layers and videos, and places text on an item. The drawing rectangles have y pointing up, while
 * text extents and offsets have y pointing down, so PlaceText converts between the two. The
 * factory functions hand a source over only after it has loaded, and the caller then owns it.
 */
#include "create/CD3DDrawHelpers.h"

#include "create/CD3DImageTexture.h"
#include "create/CD3DMediaObjTexture.h"

#include "assets/mpeg/CAssetMpeg.h"

#include <cstdlib>
#include <cstring>
#include <memory>

namespace d3ddraw {

HRESULT DrawFan(IDirect3DDevice8* device, const RECT& rect, DWORD diffuse, const StageCoords* coords, int pairs)
{
    const float edges[4] = {static_cast<float>(rect.left), static_cast<float>(rect.top),
                            static_cast<float>(rect.right), static_cast<float>(rect.bottom)};
    return DrawFan(device, edges, diffuse, coords, pairs);
}

HRESULT DrawFan(IDirect3DDevice8* device, const float (&edges)[4], DWORD diffuse, const StageCoords* coords,
                int pairs)
{
    // Position (3 floats), diffuse, then the coordinate pairs.
    constexpr int kMaxPairs = 3;
    // The uv pairs must stay last and the members in this order: the packing below copies only the
    // first bytes of each vertex, and these have to match the vertex format.
    struct Vertex {
        float x, y, z;
        DWORD diffuse;
        float uv[kMaxPairs][2];
    };
    const float l = edges[0], t = edges[1], r = edges[2], b = edges[3];
    const float xs[4] = {l, r, r, l};
    const float ys[4] = {t, t, b, b};
    Vertex fan[4] = {};
    for (int i = 0; i < 4; ++i) {
        fan[i].x = xs[i];
        fan[i].y = ys[i];
        fan[i].z = 1.0f;
        fan[i].diffuse = diffuse;
        for (int s = 0; s < pairs && s < kMaxPairs; ++s) {
            const StageCoords& c = coords[s];
            // The corners run upper-left, upper-right, lower-right, lower-left, so the top edge
            // takes vMax and the bottom edge vMin.
            const float us[4] = {c.uMin, c.uMax, c.uMax, c.uMin};
            const float vs[4] = {c.vMax, c.vMax, c.vMin, c.vMin};
            fan[i].uv[s][0] = us[i];
            fan[i].uv[s][1] = vs[i];
        }
    }
    // Pack to the format's stride.
    const UINT stride = 16u + 8u * static_cast<UINT>(pairs);
    unsigned char packed[4 * (16 + 8 * kMaxPairs)];
    for (int i = 0; i < 4; ++i)
        std::memcpy(packed + i * stride, &fan[i], stride);
    // Direct3D 8 takes a vertex format code here in place of a shader: two pairs give 0x42 + 0x200
    // = 0x242, which is kFvfPicture.
    device->SetVertexShader(0x42u + 0x100u * static_cast<DWORD>(pairs));
    return device->DrawPrimitiveUP(D3DPT_TRIANGLEFAN, 2, packed, stride);
}

void DisableStage(IDirect3DDevice8* device, DWORD stage)
{
    device->SetTextureStageState(stage, D3DTSS_COLOROP, D3DTOP_DISABLE);
    device->SetTextureStageState(stage, D3DTSS_ALPHAOP, D3DTOP_DISABLE);
}

// The absolute values matter because top is above bottom in a y-up rectangle: left -100, top 50,
// right 100, bottom -50 gives 200 by 100.
SIZE RectSize(const RECT& rect)
{
    return SIZE{std::abs(rect.right - rect.left), std::abs(rect.top - rect.bottom)};
}

int MakeImageSource(IDirect3DDevice8* device, CImageSource* image, SIZE dest, int fitMode, int mask, float zoom,
                    POINT offset, CD3DTextureSource*& out)
{
    out = nullptr;
    auto source = std::make_unique<CD3DImageTexture>(device);
    // On an early return the unique_ptr deletes the half-loaded source, and `out` stays null.
    if (int r = source->LoadImage(image, dest, fitMode, mask, zoom, offset))
        return r;
    out = source.release();
    return 0;
}

int MakeLayerSource(IDirect3DDevice8* device, CLayeredImage* layered, LPCTSTR layerName, SIZE dest, int fitMode,
                    int mask, float zoom, POINT offset, CD3DTextureSource*& out)
{
    out = nullptr;
    auto source = std::make_unique<CD3DLayerTexture>(device);
    if (int r = source->LoadLayer(layered, layerName, dest, fitMode, mask, zoom, offset))
        return r;
    out = source.release();
    return 0;
}

int UsedFrameCount(CMpegVideo& video)
{
    // The index request has to succeed before the count is read; a request already made is not
    // repeated.
    if (!video.IsIndexRequested() && video.SetIndexRequested(true) != 0)
        return -1;
    int code = 0;
    return video.GetFrameCount(code);
}

int MakeVideoSource(IDirect3DDevice8* device, CD3DClock* clock, CMpegVideo* video, int start, int end,
                    int loopOffset, double duration_s, SIZE dest, int fitMode, int mask, float zoom, POINT offset,
                    CD3DTextureSource*& out)
{
    out = nullptr;
    // The end is exclusive, so 10 to 11 is a single picture. It becomes a still, which needs no
    // clock and ignores loopOffset and duration_s.
    if (end == start + 1) {
        auto still = std::make_unique<CD3DImageTexture>(device);
        if (int r = still->LoadVideoFrame(video, start, dest, fitMode, mask, zoom, offset))
            return r;
        out = still.release();
        return 0;
    }
    auto moving = std::make_unique<CD3DMediaObjTexture>(device, clock);
    if (int r = moving->Load(video, start, end, loopOffset, duration_s, dest, fitMode, mask, zoom, offset))
        return r;
    out = moving.release();
    return 0;
}

RECT PlaceText(const RECT& item, const RECT& text, POINT offset)
{
    RECT r = text;
    // An empty text extent comes back as it is, neither moved nor flipped.
    if (r.right <= r.left || r.bottom <= r.top)
        return r;
    // With y pointing down the item runs from -top to -bottom.
    const LONG dx = (item.left + item.right) / 2 - (text.left + text.right) / 2 + offset.x;
    // For an item of left -100, top 50, right 100, bottom -50, a text of 0, 0, 80, 20 and an
    // offset of (5, 10), dx is 0 - 40 + 5 = -35 and dy is 0 - 10 + 10 = 0. The result is left -35,
    // top 0, right 45, bottom -20.
    const LONG dy = ((-item.top) + (-item.bottom)) / 2 - (text.top + text.bottom) / 2 + offset.y;
    const LONG downTop = text.top + dy, downBottom = text.bottom + dy;
    r.left = text.left + dx;
    r.right = text.right + dx;
    // Negating turns the y-down edges back to y-up, as the drawing rectangles expect.
    r.top = -downTop;
    r.bottom = -downBottom;
    return r;
}

}  // namespace d3ddraw
