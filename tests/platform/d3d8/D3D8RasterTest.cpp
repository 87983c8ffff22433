// Pixel-exact drawing: coverage, lines, stages, sampling and blending,
// against values each test computes from the device's written rules.

#include "tests/platform/d3d8/D3D8TestDevice.h"

#include <atomic>
#include <cmath>
#include <limits>
#include <set>
#include <thread>

namespace {

// Multiplies two channels where 255 stands for one, rounded to nearest: Mul(128, 128) is 16511 /
// 255 = 64. Multiplying by 255 returns the other value unchanged.
int Mul(int a, int b)
{
    return (a * b + 127) / 255;
}

// Nothing is masked, so each part must be within 0 to 255 or it spills into its neighbour.
std::uint32_t Argb(int a, int r, int g, int b)
{
    return (static_cast<std::uint32_t>(a) << 24) | (static_cast<std::uint32_t>(r) << 16) |
           (static_cast<std::uint32_t>(g) << 8) | static_cast<std::uint32_t>(b);
}

int Channel(std::uint32_t c, int shift)
{
    return static_cast<int>((c >> shift) & 0xFF);
}

// Turning off the first stage ends texturing, and the interpolated vertex colour reaches the
// blender as it is.
void SelectDiffuse(IDirect3DDevice8* device)
{
    device->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_DISABLE);
}

// The source is added unscaled and only the target is scaled by 1 - alpha, so colours drawn this
// way must already be multiplied by their alpha.
void PremultipliedBlend(IDirect3DDevice8* device)
{
    device->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
    device->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_ONE);
    device->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
}

}  // namespace

// A pixel is filled when its centre is inside. Edges at 2 and 6 enclose the centres 2.5 to 5.5,
// which gives columns 2 to 5 and no partly covered pixels.
TEST(D3D8Raster, FanOnPixelEdgesFillsExactlyThosePixels)
{
    D3D8TestDevice dev;
    dev->Clear(0, nullptr, D3DCLEAR_TARGET, 0, 1.0f, 0);
    SelectDiffuse(dev.Get());
    dev.Quad(2, 3, 6, 7, 0xFFFFFFFF);
    const auto px = dev.Pixels();
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x) {
            const bool inside = x >= 2 && x < 6 && y >= 3 && y < 7;
            EXPECT_EQ(px[y * 16 + x], inside ? 0xFFFFFFFFu : 0u) << x << "," << y;
        }
}

// The shared diagonal runs through the centres (0.5, 0.5), (1.5, 1.5) and so on, and each must
// belong to one triangle only. Blue is drawn second and without blending, so if it claimed the
// diagonal as well, those pixels would turn blue.
TEST(D3D8Raster, DiagonalThroughPixelCentresGoesToTheTriangleWhoseLeftEdgeItIs)
{
    D3D8TestDevice dev;
    dev->Clear(0, nullptr, D3DCLEAR_TARGET, 0, 1.0f, 0);
    SelectDiffuse(dev.Get());
    dev->SetVertexShader(0x42);
    struct V {
        float x, y, z;
        DWORD c;
    };
    // Upper right half (its diagonal is a left edge) and lower left half.
    const V upper[3] = {{dev.X(0), dev.Y(0), 1, 0xFFFF0000}, {dev.X(8), dev.Y(0), 1, 0xFFFF0000},
                        {dev.X(8), dev.Y(8), 1, 0xFFFF0000}};
    const V lower[3] = {{dev.X(0), dev.Y(0), 1, 0xFF0000FF}, {dev.X(8), dev.Y(8), 1, 0xFF0000FF},
                        {dev.X(0), dev.Y(8), 1, 0xFF0000FF}};
    dev->DrawPrimitiveUP(D3DPT_TRIANGLEFAN, 1, upper, sizeof(V));
    dev->DrawPrimitiveUP(D3DPT_TRIANGLEFAN, 1, lower, sizeof(V));
    const auto px = dev.Pixels();
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x)
            EXPECT_EQ(px[y * 16 + x], x >= y ? 0xFFFF0000u : 0xFF0000FFu) << x << "," << y;
    // Column 8 starts at the right edge of the upper triangle, so it stays clear.
    EXPECT_EQ(px[8], 0u);
}

TEST(D3D8Raster, SlantedEdgesFollowTheTopLeftRule)
{
    // A triangle whose edges pass through pixel centres and lie between them:
    // each centre is tested against the edges with exact integer arithmetic.
    D3D8TestDevice dev;
    dev->Clear(0, nullptr, D3DCLEAR_TARGET, 0, 1.0f, 0);
    SelectDiffuse(dev.Get());
    dev->SetVertexShader(0x42);
    struct V {
        float x, y, z;
        DWORD c;
    };
    // The corners are multiples of one half, so doubling makes them whole: (3, 1), (27, 13), (9,
    // 25). They are listed clockwise on screen, which gives the edge function below its sign.
    const double pts[3][2] = {{1.5, 0.5}, {13.5, 6.5}, {4.5, 12.5}};
    V tri[3];
    for (int i = 0; i < 3; ++i)
        tri[i] = {dev.X(static_cast<float>(pts[i][0])), dev.Y(static_cast<float>(pts[i][1])), 1, 0xFFFFFFFF};
    dev->DrawPrimitiveUP(D3DPT_TRIANGLEFAN, 1, tri, sizeof(V));
    const auto px = dev.Pixels();
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x) {
            // Twice the coordinates keep everything integral.
            const long cx = 2 * x + 1, cy = 2 * y + 1;
            bool inside = true;
            for (int i = 0; i < 3; ++i) {
                const long ax = std::lround(2 * pts[i][0]), ay = std::lround(2 * pts[i][1]);
                const long bx = std::lround(2 * pts[(i + 1) % 3][0]), by = std::lround(2 * pts[(i + 1) % 3][1]);
                // Cross product of the edge with the vector to the centre: positive inside, zero
                // on the edge. Pixel (1, 0) has its doubled centre (3, 1) on the first corner, so
                // e is 0 for the first edge.
                const long e = (bx - ax) * (cy - ay) - (by - ay) * (cx - ax);
                // In clockwise order a left edge runs up the screen and a top edge runs to the
                // right. The first edge goes down, from 1 to 13, so it is neither and pixel (1, 0)
                // stays empty.
                const bool topLeft = (by - ay) < 0 || ((by - ay) == 0 && (bx - ax) > 0);
                inside = inside && (e > 0 || (e == 0 && topLeft));
            }
            EXPECT_EQ(px[y * 16 + x], inside ? 0xFFFFFFFFu : 0u) << x << "," << y;
        }
}

TEST(D3D8Raster, AdjacentHalfAlphaFansLeaveNoSeam)
{
    D3D8TestDevice dev;
    dev->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000, 1.0f, 0);
    SelectDiffuse(dev.Get());
    PremultipliedBlend(dev.Get());
    // Two quads sharing a slanted edge through fractional positions.
    dev->SetVertexShader(0x42);
    struct V {
        float x, y, z;
        DWORD c;
    };
    // Half-transparent grey, already multiplied by its alpha as the blend requires.
    const DWORD c = 0x80808080;
    // Both quads name the shared edge by the same two points, (9.3, 0) and (5.7, 16), so its
    // position rounds alike for both.
    const V left[4] = {{dev.X(0), dev.Y(0), 1, c}, {dev.X(9.3f), dev.Y(0), 1, c}, {dev.X(5.7f), dev.Y(16), 1, c},
                       {dev.X(0), dev.Y(16), 1, c}};
    const V right[4] = {{dev.X(9.3f), dev.Y(0), 1, c}, {dev.X(16), dev.Y(0), 1, c}, {dev.X(16), dev.Y(16), 1, c},
                        {dev.X(5.7f), dev.Y(16), 1, c}};
    dev->DrawPrimitiveUP(D3DPT_TRIANGLEFAN, 2, left, sizeof(V));
    dev->DrawPrimitiveUP(D3DPT_TRIANGLEFAN, 2, right, sizeof(V));
    // Covered once, black becomes 128 + 0 = 128, and alpha 128 + 127 = 255. A pixel covered twice
    // would reach 128 + 64 = 192 and one missed would stay black, so a single expected value
    // catches both.
    const int v = Mul(0x80, 255) + Mul(0, 127);
    const std::uint32_t expected = Argb(std::min(255, 0x80 + Mul(255, 127)), v, v, v);
    for (std::uint32_t p : dev.Pixels())
        ASSERT_EQ(p, expected);
}

TEST(D3D8Raster, PremultipliedBlendOfHalfRedOverBlue)
{
    D3D8TestDevice dev;
    dev->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF0000FF, 1.0f, 0);
    SelectDiffuse(dev.Get());
    PremultipliedBlend(dev.Get());
    dev.Quad(0, 0, 16, 16, 0x80800000);
    // Red is 128 + 0, blue is 0 + Mul(255, 127) = 127, and alpha is 128 + 127 = 255.
    EXPECT_EQ(dev.At(5, 5), 0xFF80007Fu);
}

TEST(D3D8Raster, StageOperations)
{
    // As a 1 x 1 texture this gives the same sample across the quad, so neither filtering nor
    // position affects the result.
    const std::uint32_t texel = 0x80FF8040;
    struct Row {
        const char* name;
        DWORD colorOp, colorArg1, colorArg2, alphaOp, alphaArg1, alphaArg2;
        DWORD diffuse;
        std::uint32_t expected;
    };
    const int ta = 0x80, tr = 0xFF, tg = 0x80, tb = 0x40;
    // In the first stage D3DTA_CURRENT means the diffuse colour. In the plain mode row that is 0,
    // so the blend keeps only texture times texture alpha and the smooth add leaves alpha at 0x80:
    // the result is 0x80804020.
    const Row rows[] = {
        {"modulate texture and diffuse", D3DTOP_MODULATE, D3DTA_TEXTURE, D3DTA_DIFFUSE, D3DTOP_MODULATE,
         D3DTA_TEXTURE, D3DTA_DIFFUSE, 0xC0808080,
         Argb(Mul(ta, 0xC0), Mul(tr, 0x80), Mul(tg, 0x80), Mul(tb, 0x80))},
        {"plain mode with diffuse 0 gives premultiplied colour", D3DTOP_BLENDTEXTUREALPHA, D3DTA_TEXTURE,
         D3DTA_CURRENT, D3DTOP_ADDSMOOTH, D3DTA_TEXTURE, D3DTA_CURRENT, 0x00000000,
         Argb(ta, Mul(tr, ta), Mul(tg, ta), Mul(tb, ta))},
        {"mask mode multiplies by texture alpha", D3DTOP_MODULATE, D3DTA_TEXTURE | D3DTA_ALPHAREPLICATE,
         D3DTA_CURRENT, D3DTOP_MODULATE, D3DTA_TEXTURE, D3DTA_CURRENT, 0xFF204060,
         Argb(ta, Mul(0x20, ta), Mul(0x40, ta), Mul(0x60, ta))},
        {"complement", D3DTOP_SELECTARG1, D3DTA_TEXTURE | D3DTA_COMPLEMENT, D3DTA_CURRENT, D3DTOP_SELECTARG1,
         D3DTA_TEXTURE | D3DTA_COMPLEMENT, D3DTA_CURRENT, 0, Argb(255 - ta, 255 - tr, 255 - tg, 255 - tb)},
        {"disabled alpha keeps the diffuse alpha", D3DTOP_SELECTARG1, D3DTA_TEXTURE, D3DTA_CURRENT,
         D3DTOP_DISABLE, D3DTA_TEXTURE, D3DTA_CURRENT, 0x33000000, Argb(0x33, tr, tg, tb)},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // A new device for each row keeps one row's stage settings out of the next.
        D3D8TestDevice dev;
        IDirect3DTexture8* texture = dev.Texture(1, 1, {texel});
        dev->SetTexture(0, texture);
        dev->SetTextureStageState(0, D3DTSS_COLOROP, row.colorOp);
        dev->SetTextureStageState(0, D3DTSS_COLORARG1, row.colorArg1);
        dev->SetTextureStageState(0, D3DTSS_COLORARG2, row.colorArg2);
        dev->SetTextureStageState(0, D3DTSS_ALPHAOP, row.alphaOp);
        dev->SetTextureStageState(0, D3DTSS_ALPHAARG1, row.alphaArg1);
        dev->SetTextureStageState(0, D3DTSS_ALPHAARG2, row.alphaArg2);
        dev.Quad(0, 0, 16, 16, row.diffuse);
        EXPECT_EQ(dev.At(7, 7), row.expected);
        texture->Release();
    }
}

TEST(D3D8Raster, TextureFactorScalesColourAndAlpha)
{
    D3D8TestDevice dev;
    IDirect3DTexture8* texture = dev.Texture(1, 1, {0xFFC86432});
    dev->SetTexture(0, texture);
    dev->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
    dev->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_SELECTARG1);
    // The multiplication copies 128 into all four bytes, giving 0x80808080, so colour and alpha
    // are scaled alike.
    dev->SetRenderState(D3DRS_TEXTUREFACTOR, 128u * 0x01010101u);
    // The second stage takes the first one's output as D3DTA_CURRENT and needs no texture of its
    // own.
    dev->SetTextureStageState(1, D3DTSS_COLOROP, D3DTOP_MODULATE);
    dev->SetTextureStageState(1, D3DTSS_COLORARG1, D3DTA_CURRENT);
    dev->SetTextureStageState(1, D3DTSS_COLORARG2, D3DTA_TFACTOR);
    dev->SetTextureStageState(1, D3DTSS_ALPHAOP, D3DTOP_MODULATE);
    dev->SetTextureStageState(1, D3DTSS_ALPHAARG1, D3DTA_CURRENT);
    dev->SetTextureStageState(1, D3DTSS_ALPHAARG2, D3DTA_TFACTOR);
    dev.Quad(0, 0, 16, 16, 0);
    // Worked out, 255, 200, 100 and 50 become 128, 100, 50 and 25.
    EXPECT_EQ(dev.At(3, 3), Argb(Mul(255, 128), Mul(0xC8, 128), Mul(0x64, 128), Mul(0x32, 128)));
    texture->Release();
}

namespace {

// Each channel changes at its own rate, so a swapped channel or a neighbouring texel shows. Red
// reaches 240 and green falls to 60 at i = 15, so only blue needs the mask.
std::vector<std::uint32_t> FourByFour()
{
    std::vector<std::uint32_t> texels(16);
    for (int i = 0; i < 16; ++i)
        texels[i] = Argb(255, 16 * i, 255 - 13 * i, (37 * i) & 0xFF);
    return texels;
}

// Selects argument 1 without setting it, so it relies on the stage still having its default, the
// texture. Both filters are set so that the result does not depend on whether the quad enlarges or
// shrinks the texture.
void ShowTexture(IDirect3DDevice8* device, IDirect3DTexture8* texture, DWORD filter, DWORD address)
{
    device->SetTexture(0, texture);
    device->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
    device->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_SELECTARG1);
    device->SetTextureStageState(0, D3DTSS_MAGFILTER, filter);
    device->SetTextureStageState(0, D3DTSS_MINFILTER, filter);
    device->SetTextureStageState(0, D3DTSS_ADDRESSU, address);
    device->SetTextureStageState(0, D3DTSS_ADDRESSV, address);
}

}  // namespace

TEST(D3D8Raster, LinearTextureOneToOneReproducesItsTexels)
{
    D3D8TestDevice dev;
    const auto texels = FourByFour();
    IDirect3DTexture8* texture = dev.Texture(4, 4, texels);
    // With the border mode, a sampling position off by a fraction of a texel would mix the border
    // colour into the outer texels, so the edges test the alignment too.
    ShowTexture(dev.Get(), texture, D3DTEXF_LINEAR, D3DTADDRESS_BORDER);
    dev.Quad(0, 0, 4, 4, 0);
    const auto px = dev.Pixels();
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x)
            EXPECT_EQ(px[y * 16 + x], texels[y * 4 + x]) << x << "," << y;
    texture->Release();
}

TEST(D3D8Raster, LinearTextureAtTwiceTheSizeGivesBilinearValues)
{
    D3D8TestDevice dev;
    const auto texels = FourByFour();
    IDirect3DTexture8* texture = dev.Texture(4, 4, texels);
    ShowTexture(dev.Get(), texture, D3DTEXF_LINEAR, D3DTADDRESS_CLAMP);
    dev.Quad(0, 0, 8, 8, 0);
    const auto px = dev.Pixels();
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x) {
            // Centre x + 0.5 samples at (x + 0.5) / 2 - 0.5: quarter steps.
            const double tx = (x + 0.5) / 2 - 0.5, ty = (y + 0.5) / 2 - 0.5;
            // The position starts at -0.25, and only floor gives texel -1 with weight 0.75; a
            // plain cast would give 0.
            const int x0 = static_cast<int>(std::floor(tx)), y0 = static_cast<int>(std::floor(ty));
            // Weights count in 256ths. At twice the size they come out as 192 or 64: pixel 0 has
            // 0.75 and pixel 1 has 0.25.
            const int wx = static_cast<int>(std::lround((tx - x0) * 256)), wy = static_cast<int>(std::lround((ty - y0) * 256));
            // Indices -1 and 4 fall back to the edge texels, as the clamp mode does.
            auto tex = [&](int i, int j) { return texels[std::clamp(j, 0, 3) * 4 + std::clamp(i, 0, 3)]; };
            std::uint32_t expected = 0;
            for (int shift = 0; shift < 32; shift += 8) {
                // The four weights add up to 65536, so adding 32768 before the shift rounds to
                // nearest. The largest sum stays far below the range of int.
                const int v = (Channel(tex(x0, y0), shift) * (256 - wx) * (256 - wy) +
                               Channel(tex(x0 + 1, y0), shift) * wx * (256 - wy) +
                               Channel(tex(x0, y0 + 1), shift) * (256 - wx) * wy +
                               Channel(tex(x0 + 1, y0 + 1), shift) * wx * wy + 32768) >> 16;
                expected |= static_cast<std::uint32_t>(v) << shift;
            }
            EXPECT_EQ(px[y * 16 + x], expected) << x << "," << y;
        }
    texture->Release();
}

TEST(D3D8Raster, BorderAddressingLeavesTheOutsideTransparent)
{
    D3D8TestDevice dev;
    dev->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF00FF00, 1.0f, 0);
    IDirect3DTexture8* texture = dev.Texture(4, 4, std::vector<std::uint32_t>(16, 0xFFFF0000));
    ShowTexture(dev.Get(), texture, D3DTEXF_POINT, D3DTADDRESS_BORDER);
    dev->SetTextureStageState(0, D3DTSS_BORDERCOLOR, 0);
    // Outside the texture the sample is 0, and with a diffuse of 0 the stage yields colour 0 and
    // alpha 0. The premultiplied blend then adds nothing and keeps the green target.
    dev->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_BLENDTEXTUREALPHA);
    dev->SetTextureStageState(0, D3DTSS_COLORARG2, D3DTA_CURRENT);
    dev->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_ADDSMOOTH);
    dev->SetTextureStageState(0, D3DTSS_ALPHAARG2, D3DTA_CURRENT);
    PremultipliedBlend(dev.Get());
    // u and v run from -0.5 to 1.5 over 8 pixels: the middle 4 x 4 show the texture.
    dev.Quad(4, 4, 12, 12, 0, -0.5f, -0.5f, 1.5f, 1.5f);
    const auto px = dev.Pixels();
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x) {
            // Each pixel advances u by 2 / 8 = 0.25, so from column 4 at -0.5 it reaches 0 at
            // column 6 and 1 at column 10; v does the same by rows.
            const bool picture = x >= 6 && x < 10 && y >= 6 && y < 10;
            EXPECT_EQ(px[y * 16 + x], picture ? 0xFFFF0000u : 0xFF00FF00u) << x << "," << y;
        }
    texture->Release();
}

// The projection is centred on the origin with y upwards, so x runs from -32 to 32 and y from 24
// down to -24. The unit square at (-32, 24) is therefore the first pixel, and an offset of a whole
// pixel would leave it empty or fill another.
TEST(D3D8Raster, OrthoProjectionPutsTheUpperLeftCornerAtPixelZero)
{
    D3D8TestDevice dev(64, 48);
    dev->Clear(0, nullptr, D3DCLEAR_TARGET, 0, 1.0f, 0);
    D3DXMATRIX projection;
    D3DXMatrixOrthoLH(&projection, 64, 48, 0, 1);
    dev->SetTransform(D3DTS_PROJECTION, &projection);
    SelectDiffuse(dev.Get());
    dev->SetVertexShader(0x42);
    struct V {
        float x, y, z;
        DWORD c;
    };
    const V fan[4] = {{-32, 24, 1, 0xFFFFFFFF}, {-31, 24, 1, 0xFFFFFFFF}, {-31, 23, 1, 0xFFFFFFFF},
                      {-32, 23, 1, 0xFFFFFFFF}};
    dev->DrawPrimitiveUP(D3DPT_TRIANGLEFAN, 2, fan, sizeof(V));
    const auto px = dev.Pixels();
    for (std::size_t i = 0; i < px.size(); ++i)
        EXPECT_EQ(px[i], i == 0 ? 0xFFFFFFFFu : 0u) << i;
}

TEST(D3D8Raster, LinesLeaveOutTheirLastPixelAndClosedStripsDrawEachCornerOnce)
{
    struct V {
        float x, y, z;
        DWORD c;
    };
    // Points are in pixel units with fractions; pixels holds the expected (column, row) pairs.
    // Anything not listed must keep the background, so extra pixels fail as well as missing ones.
    struct Row {
        const char* name;
        D3DPRIMITIVETYPE type;
        std::vector<std::pair<float, float>> points;
        std::set<std::pair<int, int>> pixels;
    };
    // In the closed rectangle each line leaves its last pixel for the next to start on, and the
    // final line stops short of the first corner. That gives 10 pixels for an outline 4 wide and 3
    // high.
    const Row rows[] = {
        {"horizontal through centres", D3DPT_LINELIST, {{1.5f, 2.5f}, {5.5f, 2.5f}},
         {{1, 2}, {2, 2}, {3, 2}, {4, 2}}},
        {"on a pixel edge takes the row below", D3DPT_LINELIST, {{1, 4}, {5, 4}}, {{1, 4}, {2, 4}, {3, 4}, {4, 4}}},
        {"vertical edge takes the column right", D3DPT_LINELIST, {{3, 1}, {3, 4}}, {{3, 1}, {3, 2}, {3, 3}}},
        {"closed rectangle", D3DPT_LINESTRIP,
         {{2.5f, 2.5f}, {5.5f, 2.5f}, {5.5f, 4.5f}, {2.5f, 4.5f}, {2.5f, 2.5f}},
         {{2, 2}, {3, 2}, {4, 2}, {5, 2}, {5, 3}, {5, 4}, {4, 4}, {3, 4}, {2, 4}, {2, 3}}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        D3D8TestDevice dev;
        dev->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000, 1.0f, 0);
        SelectDiffuse(dev.Get());
        PremultipliedBlend(dev.Get());
        dev->SetVertexShader(0x42);
        std::vector<V> vertices;
        for (const auto& p : row.points)
            vertices.push_back({dev.X(p.first), dev.Y(p.second), 1, 0x40404040});
        // A list uses two vertices for each line, while a strip of 5 points makes 4 lines.
        const UINT count = row.type == D3DPT_LINELIST ? static_cast<UINT>(vertices.size() / 2)
                                                      : static_cast<UINT>(vertices.size() - 1);
        dev->DrawPrimitiveUP(row.type, count, vertices.data(), sizeof(V));
        // Quarter-alpha grey: a pixel drawn twice would come out brighter.
        const int once = 0x40 + Mul(0, 255 - 0x40);
        // One pass over opaque black gives 0xFF404040; a second would raise the grey from 64 to 64
        // + 48 = 112.
        const std::uint32_t drawn = Argb(0x40 + Mul(255, 255 - 0x40), once, once, once);
        const auto px = dev.Pixels();
        for (int y = 0; y < 16; ++y)
            for (int x = 0; x < 16; ++x)
                EXPECT_EQ(px[y * 16 + x], row.pixels.count({x, y}) ? drawn : 0xFF000000u) << x << "," << y;
    }
}

TEST(D3D8Raster, NanAndHugeCoordinatesNeverWriteOutsideTheViewport)
{
    D3D8TestDevice dev;
    dev->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF123456, 1.0f, 0);
    // The viewport covers columns and rows 4 to 11, so the target has room on all sides for a
    // stray write to show.
    D3DVIEWPORT8 vp{4, 4, 8, 8, 0, 1};
    ASSERT_EQ(dev->SetViewport(&vp), D3D_OK);
    SelectDiffuse(dev.Get());
    dev->SetVertexShader(0x42);
    struct V {
        float x, y, z;
        DWORD c;
    };
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const V huge[4] = {{-1e30f, 1e30f, 1, 0xFFFFFFFF}, {1e30f, 1e30f, 1, 0xFFFFFFFF}, {1e30f, -1e30f, 1, 0xFFFFFFFF},
                       {-1e30f, -1e30f, 1, 0xFFFFFFFF}};
    // One vertex is not a number, so comparisons with it are false and bounds checks written as a
    // plain less or greater may not catch it.
    const V bad[3] = {{nan, 0, 1, 0xFFFF0000}, {1, 1, 1, 0xFFFF0000}, {-1, 1, 1, 0xFFFF0000}};
    dev->DrawPrimitiveUP(D3DPT_TRIANGLEFAN, 2, huge, sizeof(V));
    dev->DrawPrimitiveUP(D3DPT_TRIANGLEFAN, 1, bad, sizeof(V));
    dev->DrawPrimitiveUP(D3DPT_LINESTRIP, 3, huge, sizeof(V));
    // Far outside the guard band precision goes, but never the bounds; a
    // large quad still covers the whole viewport.
    const V large[4] = {{-1e4f, 1e4f, 1, 0xFFFFFFFF}, {1e4f, 1e4f, 1, 0xFFFFFFFF}, {1e4f, -1e4f, 1, 0xFFFFFFFF},
                        {-1e4f, -1e4f, 1, 0xFFFFFFFF}};
    // Drawn last so that it covers whatever the earlier draws left inside the viewport. Those are
    // thus checked only for pixels outside it.
    dev->DrawPrimitiveUP(D3DPT_TRIANGLEFAN, 2, large, sizeof(V));
    const auto px = dev.Pixels();
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x) {
            const bool inside = x >= 4 && x < 12 && y >= 4 && y < 12;
            EXPECT_EQ(px[y * 16 + x], inside ? 0xFFFFFFFFu : 0xFF123456u) << x << "," << y;
        }
}

TEST(D3D8Raster, ZOfExactlyOneDrawsAndBeyondIsClipped)
{
    D3D8TestDevice dev;
    dev->Clear(0, nullptr, D3DCLEAR_TARGET, 0, 1.0f, 0);
    SelectDiffuse(dev.Get());
    dev.Quad(0, 0, 4, 4, 0xFFFFFFFF);  // z = 1.0
    dev->SetVertexShader(0x42);
    struct V {
        float x, y, z;
        DWORD c;
    };
    // Lies just beyond the far limit of 1. Pixel (14, 10) is inside this triangle's outline, so it
    // would be white if the depth were ignored.
    const V far[3] = {{dev.X(8), dev.Y(8), 1.01f, 0xFFFFFFFF}, {dev.X(16), dev.Y(8), 1.01f, 0xFFFFFFFF},
                      {dev.X(16), dev.Y(16), 1.01f, 0xFFFFFFFF}};
    dev->DrawPrimitiveUP(D3DPT_TRIANGLEFAN, 1, far, sizeof(V));
    EXPECT_EQ(dev.At(1, 1), 0xFFFFFFFFu);
    EXPECT_EQ(dev.At(14, 10), 0u);
}

TEST(D3D8Raster, TheSameFrameTwiceIsByteIdentical)
{
    // Each call builds its own device and texture, so equal pixels cannot come from state or
    // memory carried over from the first run.
    auto frame = [] {
        D3D8TestDevice dev(32, 32);
        dev->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF203040, 1.0f, 0);
        IDirect3DTexture8* texture = dev.Texture(4, 4, FourByFour());
        ShowTexture(dev.Get(), texture, D3DTEXF_LINEAR, D3DTADDRESS_BORDER);
        PremultipliedBlend(dev.Get());
        // Fractional corners and texture coordinates bring in rounding at each step, and v ends at
        // 1.1, so the bottom rows sample the border as well.
        dev.Quad(1.3f, 2.7f, 29.1f, 25.9f, 0x80402010, 0.1f, 0.2f, 0.9f, 1.1f);
        auto px = dev.Pixels();
        texture->Release();
        return px;
    };
    EXPECT_EQ(frame(), frame());
}

// One thread keeps refilling the texture in a single colour while the other draws it. A fill seen
// halfway would put two colours into one frame.
TEST(D3D8Raster, TextureFilledOnAnotherThreadIsNeverSeenTorn)
{
    D3D8TestDevice dev;
    IDirect3DTexture8* texture = dev.Texture(16, 16, std::vector<std::uint32_t>(256, 0xFFFF0000));
    ShowTexture(dev.Get(), texture, D3DTEXF_POINT, D3DTADDRESS_WRAP);
    std::atomic<bool> stop{false};
    std::thread filler([&] {
        for (int n = 0; !stop; ++n) {
            D3DLOCKED_RECT locked;
            if (texture->LockRect(0, &locked, nullptr, 0) != D3D_OK)
                continue;
            // The texture starts red and the first fill is blue, so with each lock granted, every
            // fill changes all the texels.
            const std::uint32_t colour = n % 2 ? 0xFFFF0000 : 0xFF0000FF;
            // Writes 256 texels in one run, which relies on rows of 16 texels following each other
            // without padding.
            for (int i = 0; i < 256; ++i) {
                // The yield halfway lets the drawing thread run while the texture holds both
                // colours, which makes a torn read far more likely to show.
                static_cast<std::uint32_t*>(locked.pBits)[i] = colour;
                if (i == 128)
                    std::this_thread::yield();
            }
            texture->UnlockRect(0);
        }
    });
    for (int frame = 0; frame < 500; ++frame) {
        dev.Quad(0, 0, 16, 16, 0);
        const auto px = dev.Pixels();
        // Either colour is right, since nothing fixes which fill a frame meets; what matters is
        // that the other pixels match the first.
        ASSERT_TRUE(px[0] == 0xFFFF0000u || px[0] == 0xFF0000FFu);
        for (std::uint32_t p : px)
            ASSERT_EQ(p, px[0]) << "frame " << frame;
    }
    // The filler loops until it sees this flag, so it must be set before join. The texture is
    // released only after the join because the filler still locks it until then.
    stop = true;
    filler.join();
    texture->Release();
}
