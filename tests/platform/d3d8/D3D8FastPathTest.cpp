// The fast paths for flat-coloured single-stage quads (texels read 1:1, and
// scaled quads sampled through per-column and per-row taps) must give the
// general per-pixel path's pixels exactly, whole or in row bands. Each case
// is drawn twice, once as the device chooses and once with the fast paths
// switched off.

#include "tests/platform/d3d8/D3D8TestDevice.h"

#include <functional>
#include <algorithm>
#include <cmath>
#include <random>
#include <string>

namespace {

// Texels of every kind the stages treat apart: opaque, transparent, between.
std::vector<std::uint32_t> MixedTexels(int w, int h, unsigned seed)
{
    std::mt19937 random(seed);
    std::vector<std::uint32_t> texels(static_cast<std::size_t>(w) * h);
    for (std::uint32_t& t : texels) {
        // A quarter of the texels are opaque and a quarter transparent; the other half get a
        // random alpha.
        const unsigned kind = random() % 4;
        const std::uint32_t a = kind == 0 ? 255 : kind == 1 ? 0 : random() % 256;
        // The colour is drawn independently of the alpha, so channels may exceed it. With a source
        // factor of one, the blend can then pass 255 and has to be held there, which this data
        // exercises too.
        t = (a << 24) | (random() & 0xFFFFFFu);
    }
    return texels;
}

// Rows of opaque, transparent and mixed runs of 1 to 13 texels, as buttons
// and captions are.
std::vector<std::uint32_t> RunTexels(int w, int h, unsigned seed)
{
    std::mt19937 random(seed);
    const std::vector<std::uint32_t> mixed = MixedTexels(w, h, seed);
    std::vector<std::uint32_t> texels(static_cast<std::size_t>(w) * h);
    // The index moves on in the inner loop only. A run may cross the end of a row, and the inner
    // bound stops the last run at the final texel.
    for (std::size_t i = 0; i < texels.size();) {
        const unsigned kind = random() % 3;
        for (std::size_t n = 1 + random() % 13; n > 0 && i < texels.size(); --n, ++i) {
            const std::uint32_t colour = random() & 0xFFFFFFu;
            // Transparent runs keep random colour bytes under their zero alpha, so a path that
            // skips them on alpha alone differs from one that adds their colour.
            texels[i] = kind == 0 ? 0xFF000000u | colour : kind == 1 ? colour : mixed[i];
        }
    }
    return texels;
}

// What stage 0 computes: the texel alone, the texel laid over the diffuse colour, or the diffuse
// colour scaled by the texel's alpha as a mask. SetStates turns these into device states.
enum class Op { Select, Plain, Modulate };
// The source factor: blending off, one, or the source alpha. The destination factor is the inverse
// source alpha in both blended modes.
enum class Blend { Off, Premultiplied, SrcAlpha };

// One quad with its texture size and states. The cases are written as positional lists, so a new
// field belongs at the end with a default; put in the middle, it would shift the values of the
// existing cases.
struct Case {
    const char* name;
    float x0, y0, x1, y1;  // screen corners
    float u0, v0, u1, v1;  // texture coordinates at the upper left and lower right
    int texW, texH;
    Op op = Op::Plain;
    DWORD filter = D3DTEXF_LINEAR;
    Blend blend = Blend::Premultiplied;
    // Zero is transparent black, which leaves nothing under the texels for Op::Plain and would
    // make everything zero for Op::Modulate.
    DWORD diffuse = 0;
    DWORD address = D3DTADDRESS_BORDER;
    D3DFORMAT format = D3DFMT_A8R8G8B8;
    float turn = 0;  // radians about the quad's centre
    bool fast = true;  // a fast path takes it
    bool runs = false;  // texels in runs (RunTexels) rather than mixed one by one
};

// Sets every state that a case can vary, so one device can draw several cases in a row without
// anything left over from the one before.
void SetStates(D3D8TestDevice& dev, const Case& c)
{
    switch (c.op) {
    case Op::Select:
        // The second arguments are left alone here, because selecting the first argument does not
        // read them.
        dev->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
        dev->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
        dev->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_SELECTARG1);
        dev->SetTextureStageState(0, D3DTSS_ALPHAARG1, D3DTA_TEXTURE);
        break;
    case Op::Plain:
        dev->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_BLENDTEXTUREALPHA);
        dev->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
        dev->SetTextureStageState(0, D3DTSS_COLORARG2, D3DTA_CURRENT);
        dev->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_ADDSMOOTH);
        dev->SetTextureStageState(0, D3DTSS_ALPHAARG1, D3DTA_TEXTURE);
        dev->SetTextureStageState(0, D3DTSS_ALPHAARG2, D3DTA_CURRENT);
        break;
    case Op::Modulate:
        dev->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_MODULATE);
        // Alpha replicate puts the texel's alpha into all its colour channels, so the texture acts
        // as a mask and the colour comes from the diffuse value.
        dev->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE | D3DTA_ALPHAREPLICATE);
        dev->SetTextureStageState(0, D3DTSS_COLORARG2, D3DTA_DIFFUSE);
        dev->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_MODULATE);
        dev->SetTextureStageState(0, D3DTSS_ALPHAARG1, D3DTA_TEXTURE);
        dev->SetTextureStageState(0, D3DTSS_ALPHAARG2, D3DTA_DIFFUSE);
        break;
    }
    dev->SetTextureStageState(0, D3DTSS_MAGFILTER, c.filter);
    dev->SetTextureStageState(0, D3DTSS_MINFILTER, c.filter);
    dev->SetTextureStageState(0, D3DTSS_ADDRESSU, c.address);
    dev->SetTextureStageState(0, D3DTSS_ADDRESSV, c.address);
    // A half transparent border whose channels all differ, so a sample taken beyond the texture's
    // edge shows up in the pixels and so does a mix-up of channels.
    dev->SetTextureStageState(0, D3DTSS_BORDERCOLOR, 0x80102030);
    // Disabling stage 1 ends the chain after the first stage, which the fast paths require.
    dev->SetTextureStageState(1, D3DTSS_COLOROP, D3DTOP_DISABLE);
    dev->SetRenderState(D3DRS_ALPHABLENDENABLE, c.blend != Blend::Off);
    // The factors are set even when blending is off; they have no effect then, and the next case
    // sets its own.
    dev->SetRenderState(D3DRS_SRCBLEND, c.blend == Blend::SrcAlpha ? D3DBLEND_SRCALPHA : D3DBLEND_ONE);
    dev->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
}

// Makes a texture in the case's format from row by row texels. The caller gets the only reference
// taken here and has to release it.
IDirect3DTexture8* MakeTexture(D3D8TestDevice& dev, const Case& c, const std::vector<std::uint32_t>& texels)
{
    IDirect3DTexture8* texture = nullptr;
    EXPECT_EQ(dev->CreateTexture(c.texW, c.texH, 1, 0, c.format, D3DPOOL_MANAGED, &texture), D3D_OK);
    D3DLOCKED_RECT locked;
    EXPECT_EQ(texture->LockRect(0, &locked, nullptr, 0), D3D_OK);
    // Copies texel by texel because the rows in the lock are Pitch bytes apart, which need not
    // equal the texture's width; the source rows are packed.
    for (int y = 0; y < c.texH; ++y)
        for (int x = 0; x < c.texW; ++x)
            static_cast<std::uint32_t*>(locked.pBits)[y * (locked.Pitch / 4) + x] =
                texels[static_cast<std::size_t>(y) * c.texW + x];
    texture->UnlockRect(0);
    return texture;
}

// Draws the case's quad as a fan of two triangles, turned about its centre if asked. Texture,
// states and scene are up to the caller.
void DrawCase(D3D8TestDevice& dev, const Case& c)
{
    const float cx = (c.x0 + c.x1) / 2, cy = (c.y0 + c.y1) / 2;
    const float cs = std::cos(c.turn), sn = std::sin(c.turn);
    // The corners go round from the upper left by way of the upper right, lower right and lower
    // left. The texture coordinates use the same order, and the fan needs it for its two triangles
    // to fill the quad.
    const float xs[4] = {c.x0, c.x1, c.x1, c.x0}, ys[4] = {c.y0, c.y0, c.y1, c.y1};
    const float us[4] = {c.u0, c.u1, c.u1, c.u0}, vs[4] = {c.v0, c.v0, c.v1, c.v1};
    TestVertex fan[4];
    for (int i = 0; i < 4; ++i) {
        // An ordinary rotation about the centre. Without a turn the cosine is 1 and the sine 0, so
        // the corner stays where the case put it.
        const float x = cx + (xs[i] - cx) * cs - (ys[i] - cy) * sn;
        const float y = cy + (xs[i] - cx) * sn + (ys[i] - cy) * cs;
        fan[i] = TestVertex{dev.X(x), dev.Y(y), 1.0f, c.diffuse, us[i], vs[i]};
    }
    dev->SetVertexShader(0x142);
    EXPECT_EQ(dev->DrawPrimitiveUP(D3DPT_TRIANGLEFAN, 2, fan, sizeof(TestVertex)), D3D_OK);
}

}  // namespace

TEST(D3D8FastPath, QuadsGiveTheGeneralPathsPixels)
{
    constexpr float kCanvas = 15.0f / 16.0f;  // a 768-wide canvas on 720 pixels
    // At 15/16, 160 texels fall on 150 pixels while 96 rows stay 96 rows, so a button is scaled
    // along one axis only. A caption of 143 texels comes to 134.0625 pixels, so both of its side
    // edges fall between pixel boundaries.
    const Case cases[] = {
        {"1:1 plain", 7, 5, 47, 35, 0, 0, 1, 1, 40, 30},
        {"1:1 select, blending off", 7, 5, 47, 35, 0, 0, 1, 1, 40, 30, Op::Select, D3DTEXF_LINEAR, Blend::Off},
        {"1:1 modulate, point", 7, 5, 47, 35, 0, 0, 1, 1, 40, 30, Op::Modulate, D3DTEXF_POINT,
         Blend::Premultiplied, 0xC0FFA040},
        {"1:1 flipped, opaque format", 3, 2, 60, 41, 0, 1, 1, 0, 57, 39, Op::Plain, D3DTEXF_LINEAR,
         Blend::Premultiplied, 0, D3DTADDRESS_BORDER, D3DFMT_X8R8G8B8},
        {"1:1 mirrored, clipped on every side", -5, -4, 70, 52, 1, 0, 0, 1, 75, 56},
        {"button 160x96 on 150x96", 60, 10, 60 + 160 * kCanvas, 106, 0, 0, 1, 1, 160, 96},
        {"caption 143x37 on 134x37, odd corner", 68.0625f, 7, 68.0625f + 143 * kCanvas, 44, 0, 0, 1, 1, 143, 37},
        {"button, blending off", 3, 3, 3 + 160 * kCanvas, 99, 0, 0, 1, 1, 160, 96, Op::Plain, D3DTEXF_LINEAR,
         Blend::Off},
        {"button, source alpha blending", 3, 3, 3 + 160 * kCanvas, 99, 0, 0, 1, 1, 160, 96, Op::Plain,
         D3DTEXF_LINEAR, Blend::SrcAlpha},
        {"button, diffuse under the texels", 3, 3, 3 + 160 * kCanvas, 99, 0, 0, 1, 1, 160, 96, Op::Plain,
         D3DTEXF_LINEAR, Blend::Premultiplied, 0x80204060},
        {"select, point, scaled", 4.5f, 6.25f, 91.75f, 77.5f, 0, 0, 1, 1, 33, 21, Op::Select, D3DTEXF_POINT},
        {"modulate (mask), scaled", 4, 6, 90, 78, 0, 0, 1, 1, 45, 61, Op::Modulate, D3DTEXF_LINEAR,
         Blend::Premultiplied, 0xFF30C0F0},
        {"magnified 17x13 on 83x70", 2.3f, 3.7f, 85.3f, 73.7f, 0, 0, 1, 1, 17, 13},
        {"reduced 127x93 on 41x37", 9, 9, 50, 46, 0, 0, 1, 1, 127, 93},
        {"flipped and scaled", 10, 8, 81, 60, 1, 1, 0, 0, 64, 48},
        {"clipped scaled", -20, -13, 110, 97, 0, 0, 1, 1, 91, 77},
        {"zoomed part, wrapping", 1, 1, 95, 79, -0.3f, -0.2f, 1.4f, 1.25f, 31, 29, Op::Plain, D3DTEXF_LINEAR,
         Blend::Premultiplied, 0, D3DTADDRESS_WRAP},
        {"zoomed part, clamped", 1, 1, 95, 79, -0.3f, -0.2f, 1.4f, 1.25f, 31, 29, Op::Plain, D3DTEXF_LINEAR,
         Blend::Premultiplied, 0, D3DTADDRESS_CLAMP},
        {"zoomed part, border, point", 1, 1, 95, 79, -0.3f, -0.2f, 1.4f, 1.25f, 31, 29, Op::Plain, D3DTEXF_POINT},
        {"one pixel", 40.25f, 30.5f, 41.25f, 31.5f, 0, 0, 1, 1, 3, 3},
        {"one row", 5, 30, 90, 31, 0, 0, 1, 1, 50, 1},
        // Turned quads: the coordinates change along both axes, so the taps
        // are computed per pixel.
        {"turned a little", 20, 15, 76, 65, 0, 0, 1, 1, 40, 35, Op::Plain, D3DTEXF_LINEAR, Blend::Premultiplied,
         0, D3DTADDRESS_BORDER, D3DFMT_A8R8G8B8, 0.01f},
        {"turned", 20, 15, 76, 65, 0, 0, 1, 1, 40, 35, Op::Select, D3DTEXF_LINEAR, Blend::Premultiplied, 0,
         D3DTADDRESS_BORDER, D3DFMT_A8R8G8B8, 0.7f},
    };
    unsigned seed = 11;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        D3D8TestDevice dev(96, 80);
        IDirect3DTexture8* texture = MakeTexture(dev, c, MixedTexels(c.texW, c.texH, seed++));
        dev->SetTexture(0, texture);
        SetStates(dev, c);
        // One frame of the case from a known background. Everything but the path is the same in
        // both calls, so any difference between the results comes from the path.
        auto draw = [&](bool general) {
            D3DTestGeneralPathOnly(general);
            // The background has an alpha of 0x90, so how the target's own alpha is blended is
            // compared as well.
            dev->Clear(0, nullptr, D3DCLEAR_TARGET, 0x90405060, 1.0f, 0);
            const long before = D3DTestFastTriangles();
            dev->BeginScene();
            DrawCase(dev, c);
            dev->EndScene();
            // Checks that the intended path really ran. Without this, a fast path that never took
            // the quad would compare the general path with itself and pass.
            EXPECT_EQ(D3DTestFastTriangles() > before, !general && c.fast);
            // The switch is not tied to the device, so it is put back at once; left on, it would
            // turn later tests into general path tests.
            D3DTestGeneralPathOnly(false);
            return dev.Pixels();
        };
        const std::vector<std::uint32_t> fast = draw(false);
        const std::vector<std::uint32_t> general = draw(true);
        ASSERT_EQ(fast.size(), general.size());
        // Counts all differences but remembers only the first, so a failure gives one readable
        // line instead of thousands. Index 1000, for example, is printed as (40, 10) on the 96
        // wide target.
        std::size_t differing = 0, first = 0;
        for (std::size_t i = 0; i < fast.size(); ++i)
            if (fast[i] != general[i] && differing++ == 0)
                first = i;
        EXPECT_EQ(differing, 0u) << "first at (" << first % 96 << ", " << first / 96 << "): " << std::hex
                                 << fast[first] << " against " << general[first];
        // The case draws something besides the clear colour.
        std::size_t drawn = 0;
        // Guards the comparison itself: two empty frames would be equal too.
        for (std::uint32_t p : general)
            drawn += p != 0x90405060u;
        EXPECT_GT(drawn, 0u);
        dev->SetTexture(0, nullptr);
        texture->Release();
    }
}

// A scaled quad drawn again over the same texels is drawn from the samples
// kept from before: over another background (one colour, or a picture whose
// pixels differ one by one), after the texels changed, and with another
// texture at the same place it still gives the general path's pixels.
TEST(D3D8FastPath, ScaledQuadsDrawnAgainGiveTheGeneralPathsPixels)
{
    constexpr float kCanvas = 15.0f / 16.0f;
    // Scaled or turned quads only, in a spread of operations, filters and blendings, since the
    // samples that are kept stand for what the stage gives before it is blended with a background.
    const Case cases[] = {
        {"button 160x96 on 150x96", 60, 10, 60 + 160 * kCanvas, 106, 0, 0, 1, 1, 160, 96},
        {"caption, diffuse under the texels", 68.0625f, 7, 68.0625f + 143 * kCanvas, 44, 0, 0, 1, 1, 143, 37,
         Op::Plain, D3DTEXF_LINEAR, Blend::Premultiplied, 0x80204060},
        {"modulate (mask), point", 4, 6, 90, 78, 0, 0, 1, 1, 45, 61, Op::Modulate, D3DTEXF_POINT,
         Blend::Premultiplied, 0xFF30C0F0},
        {"zoomed part, wrapping, blending off", 1, 1, 95, 79, -0.3f, -0.2f, 1.4f, 1.25f, 31, 29, Op::Select,
         D3DTEXF_LINEAR, Blend::Off, 0, D3DTADDRESS_WRAP},
        {"clipped, opaque format", -20, -13, 110, 97, 0, 0, 1, 1, 91, 77, Op::Plain, D3DTEXF_LINEAR,
         Blend::SrcAlpha, 0, D3DTADDRESS_BORDER, D3DFMT_X8R8G8B8},
        {"turned a little", 20, 15, 76, 65, 0, 0, 1, 1, 40, 35, Op::Plain, D3DTEXF_LINEAR, Blend::Premultiplied, 0,
         D3DTADDRESS_BORDER, D3DFMT_A8R8G8B8, 0.01f},
        {"button in runs, point", 3, 5, 3 + 89 * kCanvas, 71, 0, 0, 1, 1, 89, 66, Op::Plain, D3DTEXF_POINT,
         Blend::Premultiplied, 0, D3DTADDRESS_BORDER, D3DFMT_A8R8G8B8, 0, true, true},
        {"caption in runs, odd corner", 7.0625f, 9, 7.0625f + 83 * kCanvas, 46, 0, 0, 1, 1, 83, 37, Op::Plain,
         D3DTEXF_LINEAR, Blend::Premultiplied, 0, D3DTADDRESS_BORDER, D3DFMT_A8R8G8B8, 0, true, true},
    };
    unsigned seed = 70;
    // Picks the texel pattern that the case asks for; the running seed keeps the two textures of a
    // case different.
    auto texels = [](const Case& c, unsigned seed) {
        return c.runs ? RunTexels(c.texW, c.texH, seed) : MixedTexels(c.texW, c.texH, seed);
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        D3D8TestDevice dev(96, 80);
        IDirect3DTexture8* first = MakeTexture(dev, c, texels(c, seed++));
        IDirect3DTexture8* second = MakeTexture(dev, c, texels(c, seed++));
        SetStates(dev, c);
        // The background is a parameter because kept samples must not contain any of it: the same
        // samples have to come out right over every colour and over a picture.
        auto draw = [&](IDirect3DTexture8* texture, D3DCOLOR background, bool general, bool picture = false) {
            D3DTestGeneralPathOnly(general);
            dev->SetTexture(0, texture);
            dev->Clear(0, nullptr, D3DCLEAR_TARGET, background, 1.0f, 0);
            if (picture) {
                IDirect3DSurface8* target = nullptr;
                dev->GetRenderTarget(&target);
                D3DLOCKED_RECT locked;
                EXPECT_EQ(target->LockRect(&locked, nullptr, 0), D3D_OK);
                // A fixed seed, so the fast and the general draw start from the same picture.
                const std::vector<std::uint32_t> pixels = MixedTexels(96, 80, 7);
                // Overwrites the cleared target in one copy of 96 x 80 pixels, which relies on its
                // rows being packed.
                std::copy(pixels.begin(), pixels.end(), static_cast<std::uint32_t*>(locked.pBits));
                target->UnlockRect();
                target->Release();
            }
            dev->BeginScene();
            DrawCase(dev, c);
            dev->EndScene();
            D3DTestGeneralPathOnly(false);
            return dev.Pixels();
        };
        // The general path gives the reference before anything is drawn the fast way, so it owes
        // nothing to kept samples.
        const std::vector<std::uint32_t> expected = draw(first, 0x90405060, true);
        // Three rounds cover the life of the samples: texels seen for the first time, samples kept
        // at the second draw, and samples reused at the third. Each has to give the same pixels.
        for (int round = 0; round < 3; ++round)
            EXPECT_EQ(draw(first, 0x90405060, false), expected) << "round " << round;
        const long reused = D3DTestReusedSamples();
        EXPECT_GT(reused, 0) << "the third draw reuses what the second sampled";
        // The order in which these two draws run does not matter: each sets the path, clears the
        // target and resets the switch by itself.
        EXPECT_EQ(draw(first, 0xFF10E020, false), draw(first, 0xFF10E020, true)) << "another background";
        // A higher count shows that the samples survived the change of background; sampling afresh
        // would give the right pixels too, but not this count.
        EXPECT_GT(D3DTestReusedSamples(), reused);
        EXPECT_EQ(draw(first, 0, false, true), draw(first, 0, true, true)) << "over a picture";
        // Same place, size and states, only other texels: samples looked up by the quad's geometry
        // alone would show the first texture here.
        EXPECT_EQ(draw(second, 0x90405060, false), draw(second, 0x90405060, true)) << "another texture";
        // New texels in the first texture: its kept samples must not show.
        D3DLOCKED_RECT locked;
        ASSERT_EQ(first->LockRect(0, &locked, nullptr, 0), D3D_OK);
        // Inverts every second row including its alpha, so opaque texels become transparent and
        // the other way round, while the rows between stay the same.
        for (int y = 0; y < c.texH; y += 2)
            for (int x = 0; x < c.texW; ++x)
                static_cast<std::uint32_t*>(locked.pBits)[y * (locked.Pitch / 4) + x] ^= 0xFFFFFFFFu;
        first->UnlockRect(0);
        const std::vector<std::uint32_t> changed = draw(first, 0x90405060, true);
        // Makes sure that the new texels are visible at all; otherwise showing old samples would
        // go unnoticed below.
        EXPECT_NE(changed, expected);
        // Again three rounds, because the samples of the new texels are built up and reused in
        // turn, and old ones could come back at any of these draws.
        for (int round = 0; round < 3; ++round)
            EXPECT_EQ(draw(first, 0x90405060, false), changed) << "changed texels, round " << round;
        dev->SetTexture(0, nullptr);
        first->Release();
        second->Release();
    }
}

// Samples kept for a texture go once nothing can draw its texels again: the
// texture filled anew, or released.
TEST(D3D8FastPath, SamplesKeptForTexelsNoLongerDrawnAreDropped)
{
    const Case c{"button 160x96 on 150x96", 60, 10, 60 + 150, 106, 0, 0, 1, 1, 160, 96};
    // 160 x 96 texels of 4 bytes make 61440 bytes. This is the least that the store must hold for
    // the texture, and the least that must go again.
    const std::size_t ours = static_cast<std::size_t>(c.texW) * c.texH * 4;
    D3D8TestDevice dev(96, 80);
    IDirect3DTexture8* texture = MakeTexture(dev, c, MixedTexels(c.texW, c.texH, 90));
    SetStates(dev, c);
    // Draws without clearing or reading the pixels, since this test looks only at how much the
    // store keeps.
    const auto draw = [&](IDirect3DTexture8* with) {
        dev->SetTexture(0, with);
        dev->BeginScene();
        DrawCase(dev, c);
        dev->EndScene();
    };
    // Two draws of the same texels are needed before their samples are kept. Answers the total
    // held by the store, which may include more than this texture's share.
    const auto keep = [&] {
        for (int round = 0; round < 2; ++round)
            draw(texture);
        return D3DTestKeptSampleBytes();
    };
    // The order of the steps matters: the second gives up the texture for good, and the first
    // still needs it to be drawn.
    const struct {
        const char* what;
        std::function<void()> change;
    } steps[] = {
        {"filled anew",
         [&] {
             D3DLOCKED_RECT locked;
             ASSERT_EQ(texture->LockRect(0, &locked, nullptr, 0), D3D_OK);
             // One changed byte is enough: the point is that the texels are published anew, not
             // how much they differ.
             static_cast<std::uint32_t*>(locked.pBits)[0] ^= 0xFFu;
             texture->UnlockRect(0);
         }},
        {"released",
         [&] {
             // The texture is unbound before it is released, so the device does not go on holding
             // a texture that the test has finished with.
             dev->SetTexture(0, nullptr);
             texture->Release();
             texture = nullptr;
         }},
    };
    unsigned seed = 91;
    for (const auto& step : steps) {
        const std::size_t kept = keep();
        ASSERT_GE(kept, ours) << step.what;
        step.change();
        // Draws of scaled triangles look over the store now and then; a
        // texture seen once keeps nothing.
        for (int probe = 0; probe < 20; ++probe) {
            // Each probe is a new texture with new texels, drawn once and released, so the probes
            // add nothing to the total that is compared below.
            IDirect3DTexture8* other = MakeTexture(dev, c, MixedTexels(c.texW, c.texH, seed++));
            draw(other);
            dev->SetTexture(0, nullptr);
            other->Release();
        }
        // The total has to fall by at least this texture's share. If 70000 bytes were kept, no
        // more than 8560 may remain.
        EXPECT_LE(D3DTestKeptSampleBytes() + ours, kept) << step.what;
    }
}

// Opaque texels but one transparent texel in every n-th row (0: none).
std::vector<std::uint32_t> OpaqueTexels(int w, int h, unsigned seed, int n)
{
    std::mt19937 random(seed);
    std::vector<std::uint32_t> texels(static_cast<std::size_t>(w) * h);
    for (std::uint32_t& t : texels)
        t = 0xFF000000u | (random() & 0xFFFFFFu);
    // The test for n comes first because a step of 0 would never reach the last row. With 48 rows,
    // n = 5 marks rows 0, 5 and so on up to 45, and n = 47 marks just the first and the last.
    for (int y = 0; n > 0 && y < h; y += n)
        texels[static_cast<std::size_t>(y) * w + random() % static_cast<unsigned>(w)] = 0x40102030u;
    return texels;
}

// A clear waits for what is drawn next: opaque texels copied 1:1 over it
// need no fill under them, and everything else (blending, other paths,
// rows and columns the quads leave, the pixels read afterwards) sees the
// clear colour, as when the clear fills at once.
TEST(D3D8FastPath, DrawsOverAWaitingClearGiveTheGeneralPathsPixels)
{
    // A whole frame rather than one quad, because what a waiting clear may leave out depends on
    // everything drawn after it. An empty list of quads is a frame with the clear alone.
    struct Frame {
        const char* name;
        std::vector<Case> quads;
        int transparentRows = 0;  // see OpaqueTexels
        D3DVIEWPORT8 viewport{0, 0, 64, 48, 0, 1};
        // Rows per band for the fast draw; 0 leaves the choice to the device.
        int bandRows = 0;
        bool clearTwice = false;  // a clear of the left half first
    };
    // Covers the 64 x 48 target exactly at 1:1, the one situation in which no pixel of the clear
    // need show. The variants below each change one thing about it.
    const Case whole{"", 0, 0, 64, 48, 0, 0, 1, 1, 64, 48};
    Case select = whole;
    select.op = Op::Select;
    select.blend = Blend::Off;
    Case mirrored = whole;
    mirrored.u0 = 1;
    mirrored.u1 = 0;
    // In this format the alpha byte does not count, so texels with low alpha bytes must still
    // cover the clear as opaque ones do.
    Case opaqueFormat = whole;
    opaqueFormat.format = D3DFMT_X8R8G8B8;
    const Case middle{"", 8, 0, 56, 48, 0, 0, 1, 1, 48, 48};
    const Case top{"", 0, 0, 64, 20, 0, 0, 1, 1, 64, 20};
    // Covers the target just as fully, but from 60 x 45 texels, so it is not a 1:1 copy.
    const Case scaled{"", 0, 0, 64, 48, 0, 0, 1, 1, 60, 45};
    // 20 x 15/16 makes the button 18.75 pixels wide, so its right edge ends within a pixel and it
    // is scaled rather than copied.
    const Case button{"", 10, 12, 10 + 20 * 15.0f / 16, 30, 0, 0, 1, 1, 20, 18};
    const Frame frames[] = {
        {"opaque background", {whole}},
        {"opaque background, blending off", {select}},
        {"opaque background, then a scaled button", {whole, button}},
        {"background with transparent texels", {whole, button}, 5},
        {"a transparent texel in the first and last rows", {whole}, 47},
        {"opaque by format, some alpha bytes below 255", {opaqueFormat, button}, 3},
        {"mirrored background", {mirrored}},
        {"background in the middle columns", {middle}},
        {"background over the top rows", {top, button}},
        {"scaled background", {scaled}},
        {"a button before the background", {button, whole}},
        {"background in bands of 7 rows", {whole, button}, 3, {0, 0, 64, 48, 0, 1}, 7},
        {"background in a smaller viewport", {whole}, 0, {5, 4, 50, 37, 0, 1}},
        {"two clears", {whole}, 0, {0, 0, 64, 48, 0, 1}, 0, true},
        {"nothing drawn", {}},
    };
    unsigned seed = 90;
    for (const Frame& f : frames) {
        SCOPED_TRACE(f.name);
        D3D8TestDevice dev(64, 48);
        std::vector<IDirect3DTexture8*> textures;
        for (const Case& c : f.quads)
            textures.push_back(MakeTexture(dev, c, OpaqueTexels(c.texW, c.texH, seed++, f.transparentRows)));
        // Draws the whole frame on one path. Both runs use the same device and textures, so the
        // second also starts on a target that was already drawn to.
        auto draw = [&](bool general) {
            D3DTestGeneralPathOnly(general);
            D3DTestBandRows(general ? 0 : f.bandRows);
            D3DVIEWPORT8 all{0, 0, 64, 48, 0, 1};
            dev->SetViewport(&all);
            // Fills the full target with another colour first. In the frame with a smaller
            // viewport, the pixels outside it have to keep this colour, and a later clear that
            // spread too far would show.
            dev->Clear(0, nullptr, D3DCLEAR_TARGET, 0x11223344, 1.0f, 0);
            dev->SetViewport(&f.viewport);
            if (f.clearTwice) {
                // This clear is still waiting when the next one covers it. The later colour must
                // win on the left half as well.
                const D3DRECT left{0, 0, 32, 48};
                dev->Clear(1, &left, D3DCLEAR_TARGET, 0xFF0000FF, 1.0f, 0);
            }
            dev->Clear(0, nullptr, D3DCLEAR_TARGET, 0x90405060, 1.0f, 0);
            dev->BeginScene();
            for (std::size_t i = 0; i < f.quads.size(); ++i) {
                dev->SetTexture(0, textures[i]);
                SetStates(dev, f.quads[i]);
                DrawCase(dev, f.quads[i]);
            }
            dev->EndScene();
            D3DTestGeneralPathOnly(false);
            D3DTestBandRows(0);
            // Reading the pixels is itself a use of the target: with nothing drawn, this is what
            // has to bring out the waiting clear.
            return dev.Pixels();
        };
        const std::vector<std::uint32_t> general = draw(true);
        EXPECT_EQ(draw(false), general);
        if (f.quads.empty()) {
            EXPECT_EQ(general[0], 0x90405060u) << "a clear with nothing drawn after it shows";
        }
        dev->SetTexture(0, nullptr);
        for (IDirect3DTexture8* texture : textures)
            texture->Release();
    }
}

// Checks the limits of the fast paths from the other side: a quad with a varying colour and one
// with two stages must both leave the counter of fast triangles alone.
TEST(D3D8FastPath, QuadsOfSeveralColoursOrStagesTakeTheGeneralPath)
{
    D3D8TestDevice dev(32, 32);
    IDirect3DTexture8* texture = dev.Texture(8, 8, MixedTexels(8, 8, 3));
    dev->SetTexture(0, texture);
    Case c{"", 2, 2, 30, 30, 0, 0, 1, 1, 8, 8};
    // Also disables stage 1, so the first quad is kept off the fast path by its colours alone.
    SetStates(dev, c);
    const long before = D3DTestFastTriangles();
    dev->BeginScene();
    // Black and white alternate around the corners, so the diffuse colour has to be interpolated
    // across both triangles.
    const TestVertex fan[4] = {{dev.X(2), dev.Y(2), 1, 0xFF000000, 0, 0},
                               {dev.X(30), dev.Y(2), 1, 0xFFFFFFFF, 1, 0},
                               {dev.X(30), dev.Y(30), 1, 0xFF000000, 1, 1},
                               {dev.X(2), dev.Y(30), 1, 0xFFFFFFFF, 0, 1}};
    dev->SetVertexShader(0x142);
    EXPECT_EQ(dev->DrawPrimitiveUP(D3DPT_TRIANGLEFAN, 2, fan, sizeof(TestVertex)), D3D_OK);
    // A second stage after the first.
    dev->SetTextureStageState(1, D3DTSS_COLOROP, D3DTOP_MODULATE);
    // The second stage scales the result of the first by the texture factor.
    dev->SetTextureStageState(1, D3DTSS_COLORARG1, D3DTA_CURRENT);
    dev->SetTextureStageState(1, D3DTSS_COLORARG2, D3DTA_TFACTOR);
    // This quad has one colour at all corners, so only the second stage can be what sends it down
    // the general path.
    dev.Quad(2, 2, 30, 30, 0);
    dev->EndScene();
    EXPECT_EQ(D3DTestFastTriangles(), before);
    dev->SetTexture(0, nullptr);
    texture->Release();
}

// Random quads look for combinations that the hand-written cases miss. The generator has a fixed
// seed, so a failing round can be repeated by its number.
TEST(D3D8FastPath, ManyPlacementsGiveTheGeneralPathsPixels)
{
    // Corners on 1/16 pixel and coordinates on 1/64 texel: exact fractions
    // that put many samples on the weights' rounding points.
    std::mt19937 random(5);
    long fastTriangles = 0;
    auto pick = [&](int n) { return static_cast<int>(random() % static_cast<unsigned>(n)); };
    for (int round = 0; round < 150; ++round) {
        Case c{"", 0, 0, 0, 0, 0, 0, 1, 1, 1 + pick(70), 1 + pick(50)};
        // The left edge lies between -10 and 49.9375 and the top between -10 and 39.9375, so many
        // quads are clipped at the target's edges.
        c.x0 = static_cast<float>(pick(60 * 16) - 10 * 16) / 16;
        c.y0 = static_cast<float>(pick(50 * 16) - 10 * 16) / 16;
        // At least 1/16 of a pixel wide and high, so a quad never has zero size, though it may be
        // too thin to reach a pixel centre. That is why no drawn pixels are demanded here.
        c.x1 = c.x0 + static_cast<float>(1 + pick(80 * 16)) / 16;
        c.y1 = c.y0 + static_cast<float>(1 + pick(60 * 16)) / 16;
        // Half of the rounds keep the whole texture, 0 to 1. The others start between -0.25 and
        // 0.734375 and end between 0.25 and 1.734375, so they can pass the texture's edges or run
        // backwards.
        if (pick(2)) {
            c.u0 = static_cast<float>(pick(64) - 16) / 64;
            c.v0 = static_cast<float>(pick(64) - 16) / 64;
            c.u1 = static_cast<float>(pick(96) + 16) / 64;
            c.v1 = static_cast<float>(pick(96) + 16) / 64;
        }
        c.op = static_cast<Op>(pick(3));
        // Two rounds in three sample linearly, where rounding of the weights matters; the rest
        // take the nearest texel.
        c.filter = pick(3) ? D3DTEXF_LINEAR : D3DTEXF_POINT;
        c.blend = static_cast<Blend>(pick(3));
        // Half of the quads have no diffuse colour; the others get random bytes, alpha included.
        c.diffuse = pick(2) ? 0u : static_cast<DWORD>(random());
        const DWORD addresses[3] = {D3DTADDRESS_WRAP, D3DTADDRESS_CLAMP, D3DTADDRESS_BORDER};
        c.address = addresses[pick(3)];
        SCOPED_TRACE(round);
        D3D8TestDevice dev(96, 80);
        IDirect3DTexture8* texture = MakeTexture(dev, c, MixedTexels(c.texW, c.texH, static_cast<unsigned>(round)));
        dev->SetTexture(0, texture);
        SetStates(dev, c);
        auto draw = [&](bool general) {
            D3DTestGeneralPathOnly(general);
            // The fast draw in row bands of 1-8 rows, or as the device chooses (0).
            D3DTestBandRows(general ? 0 : round % 9);
            dev->Clear(0, nullptr, D3DCLEAR_TARGET, 0x90405060, 1.0f, 0);
            dev->BeginScene();
            DrawCase(dev, c);
            dev->EndScene();
            D3DTestGeneralPathOnly(false);
            D3DTestBandRows(0);
            return dev.Pixels();
        };
        const std::vector<std::uint32_t> fast = draw(false);
        fastTriangles += D3DTestFastTriangles();
        EXPECT_EQ(fast, draw(true));
        dev->SetTexture(0, nullptr);
        texture->Release();
    }
    EXPECT_GT(fastTriangles, 150);
}

// A frame the size of a menu: the clear and the quads go to the device's
// workers in row bands; the frame equals the general path's drawn in one
// pass.
TEST(D3D8FastPath, AMenuSizedFrameInRowBandsGivesTheGeneralPathsPixels)
{
    // Three kinds of work in one frame: a background scaled down the rows, a 1:1 copy, and a
    // turned, wrapping quad. Later quads blend over earlier ones, so the bands also have to keep
    // the drawing order.
    const Case quads[] = {
        // The background: 576 rows fitted into 540, letterboxed (border rows transparent).
        {"background", 0, 18, 720, 558, 0, 0, 1, 1, 720, 576, Op::Plain, D3DTEXF_LINEAR, Blend::Premultiplied, 0,
         D3DTADDRESS_BORDER},
        {"1:1 picture", 64, 96, 224, 192, 0, 0, 1, 1, 160, 96},
        {"magnified, turned", 300, 200, 700, 560, 0, 0, 1, 1, 37, 29, Op::Select, D3DTEXF_LINEAR,
         Blend::Premultiplied, 0, D3DTADDRESS_WRAP, D3DFMT_A8R8G8B8, 0.3f},
    };
    D3D8TestDevice dev(720, 576);
    std::vector<IDirect3DTexture8*> textures;
    unsigned seed = 40;
    for (const Case& c : quads)
        textures.push_back(MakeTexture(dev, c, MixedTexels(c.texW, c.texH, seed++)));
    // Sets the states again before each quad, because the quads differ in operation, address mode
    // and turn.
    auto frame = [&](bool general) {
        D3DTestGeneralPathOnly(general);
        // Bands of the rows the device chose when it banded large draws itself.
        D3DTestBandRows(general ? 0 : 72);
        dev->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000, 1.0f, 0);
        // All quads go into one scene, between one clear and one read of the pixels, as in a real
        // frame.
        dev->BeginScene();
        for (std::size_t i = 0; i < std::size(quads); ++i) {
            dev->SetTexture(0, textures[i]);
            SetStates(dev, quads[i]);
            DrawCase(dev, quads[i]);
        }
        dev->EndScene();
        D3DTestGeneralPathOnly(false);
        D3DTestBandRows(0);
        return dev.Pixels();
    };
    const std::vector<std::uint32_t> general = frame(true);
    // Twice: the second frame reuses the workers the first one woke.
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        EXPECT_EQ(frame(false), general);
    }
    // Row 5 lies above the background's top edge at row 18, and no other quad reaches that far up,
    // so only the clear can have set this pixel.
    EXPECT_EQ(general[5 * 720 + 5], 0xFF000000u) << "the letterbox shows the clear colour";
    dev->SetTexture(0, nullptr);
    for (IDirect3DTexture8* texture : textures)
        texture->Release();
}

TEST(D3D8FastPath, PremultipliedBlendingOfEveryAlphaAndChannelPair)
{
    // Each channel of the blend runs on its own: s + round(d x (255 - a) / 255),
    // held at 255. Every source alpha with every pair of source and
    // destination values, in every channel.
    D3D8TestDevice dev(256, 256);
    IDirect3DSurface8* target = nullptr;
    dev->GetRenderTarget(&target);
    // Red and green are y and x here but x and y in the source, so the 65536 pixels hold each pair
    // of values once. Blue pairs 7x with x + y, both modulo 256; as 7 is odd, each pair occurs
    // once there too.
    auto destination = [](std::uint32_t x, std::uint32_t y) {
        return (y << 24) | (y << 16) | (x << 8) | ((x * 7) & 255);
    };
    std::vector<std::uint32_t> texels(256 * 256);
    // Selecting the texel and drawing 1:1 over the whole target hands each texel to the blend
    // unchanged, so the result depends on nothing but the blend.
    Case c{"", 0, 0, 256, 256, 0, 0, 1, 1, 256, 256, Op::Select};
    SetStates(dev, c);
    std::size_t wrong = 0;
    // One pass for each source alpha, 256 passes of 65536 pixels. In the alpha channel the source
    // value is the alpha itself, met by each destination alpha in turn.
    for (std::uint32_t a = 0; a < 256; ++a) {
        for (std::uint32_t y = 0; y < 256; ++y)
            for (std::uint32_t x = 0; x < 256; ++x)
                texels[y * 256 + x] = (a << 24) | (x << 16) | (y << 8) | ((x + y) & 255);
        IDirect3DTexture8* texture = dev.Texture(256, 256, texels);
        dev->SetTexture(0, texture);
        D3DLOCKED_RECT locked;
        // The destination is written anew for every alpha, since the pass before has blended over
        // it.
        ASSERT_EQ(target->LockRect(&locked, nullptr, 0), D3D_OK);
        for (std::uint32_t y = 0; y < 256; ++y)
            for (std::uint32_t x = 0; x < 256; ++x)
                static_cast<std::uint32_t*>(locked.pBits)[y * 256 + x] = destination(x, y);
        target->UnlockRect();
        dev->BeginScene();
        DrawCase(dev, c);
        dev->EndScene();
        const std::vector<std::uint32_t> out = dev.Pixels();
        for (std::uint32_t y = 0; y < 256; ++y)
            for (std::uint32_t x = 0; x < 256; ++x) {
                const std::uint32_t s = texels[y * 256 + x], d = destination(x, y);
                std::uint32_t expected = 0;
                for (int i = 0; i < 32; i += 8) {
                    // Adding 127 before dividing by 255 rounds to the nearest value. With s = 100,
                    // d = 200 and a = 128, 200 x 127 = 25400 gives 100 and v is 200; with a = 0
                    // the sum would be 300 and is held at 255.
                    const std::uint32_t v = ((s >> i) & 255) + (((d >> i) & 255) * (255 - a) + 127) / 255;
                    expected |= std::min(v, 255u) << i;
                }
                // Counted instead of checked one by one, because the loops compare more than 16
                // million pixels.
                wrong += out[y * 256 + x] != expected;
            }
        dev->SetTexture(0, nullptr);
        texture->Release();
    }
    EXPECT_EQ(wrong, 0u);
    target->Release();
}

namespace {

// Where a line's colour comes from. The first two give one colour along the whole line; the other
// two vary along it and have to stay on the general path.
enum class Shading { Diffuse, Complement, TwoColours, Textured };

// A set of lines with its states and what is expected of them. As with Case, the lists are
// positional, so the order of the fields matters.
struct LineCase {
    const char* name;
    D3DPRIMITIVETYPE type;
    std::vector<std::pair<float, float>> points;  // screen positions
    DWORD colour;
    Shading shading = Shading::Diffuse;
    Blend blend = Blend::Premultiplied;
    bool fast = true;    // the one-colour path takes it
    // Kept apart from fast, because lines can be taken by the fast path and still change nothing,
    // as when they lie outside the viewport.
    bool draws = true;   // some pixel changes
    D3DVIEWPORT8 viewport{0, 0, 96, 80, 0, 1};  // the points are placed as if it were all of the target
};

// Sets every state that differs between line cases, because they all share one device and are
// drawn one after another.
void SetLineStates(D3D8TestDevice& dev, const LineCase& c, IDirect3DTexture8* texture)
{
    dev->SetTexture(0, c.shading == Shading::Textured ? texture : nullptr);
    dev->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
    // The complement applies to the colour argument only and leaves the alpha alone: 0xFF102030 is
    // drawn as 0xFFEFDFCF.
    dev->SetTextureStageState(0, D3DTSS_COLORARG1,
                              c.shading == Shading::Textured     ? D3DTA_TEXTURE
                              : c.shading == Shading::Complement ? D3DTA_DIFFUSE | D3DTA_COMPLEMENT
                                                                 : D3DTA_DIFFUSE);
    dev->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_SELECTARG1);
    dev->SetTextureStageState(0, D3DTSS_ALPHAARG1, c.shading == Shading::Textured ? D3DTA_TEXTURE : D3DTA_DIFFUSE);
    dev->SetTextureStageState(1, D3DTSS_COLOROP, D3DTOP_DISABLE);
    dev->SetRenderState(D3DRS_ALPHABLENDENABLE, c.blend != Blend::Off);
    dev->SetRenderState(D3DRS_SRCBLEND, c.blend == Blend::SrcAlpha ? D3DBLEND_SRCALPHA : D3DBLEND_ONE);
    dev->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
    dev->SetViewport(&c.viewport);
}

// Turns the points into vertices and draws them as separate lines or as one strip.
void DrawLines(D3D8TestDevice& dev, const LineCase& c)
{
    std::vector<TestVertex> vertices;
    for (std::size_t i = 0; i < c.points.size(); ++i) {
        // Every second point has red and blue inverted, so 0xFF2040FF alternates with 0xFFDF4000
        // and each line runs between two colours.
        const DWORD colour = c.shading == Shading::TwoColours && i % 2 ? c.colour ^ 0x00FF00FFu : c.colour;
        // The u coordinate grows by 0.1 from point to point, so a textured line passes over
        // several texels instead of showing a single one.
        vertices.push_back(TestVertex{dev.X(c.points[i].first), dev.Y(c.points[i].second), 1.0f, colour,
                                      0.1f * static_cast<float>(i), 0.7f});
    }
    // In a list, two points make a line, so 4 points give 2. In a strip, each point after the
    // first adds one, so the 5 points of the outline give 4. The strip needs at least one point,
    // or the unsigned count would wrap.
    const UINT count = static_cast<UINT>(c.type == D3DPT_LINELIST ? vertices.size() / 2 : vertices.size() - 1);
    dev->SetVertexShader(0x142);
    EXPECT_EQ(dev->DrawPrimitiveUP(c.type, count, vertices.data(), sizeof(TestVertex)), D3D_OK);
}

// Draws c as the device chooses and with the general path alone; both
// must give the same pixels. Answers how many pixels changed.
std::size_t ExpectLinesAsTheGeneralPath(const LineCase& c, IDirect3DTexture8* texture, D3D8TestDevice& dev)
{
    // Set once for both draws; the draw function changes only the viewport, the path and the
    // target's contents.
    SetLineStates(dev, c, texture);
    auto draw = [&](bool general) {
        D3DTestGeneralPathOnly(general);
        // The clear covers the full target before the case's own viewport is set, so a line that
        // strays outside that viewport lands on a known colour and is found.
        const D3DVIEWPORT8 whole{0, 0, 96, 80, 0, 1};
        dev->SetViewport(&whole);
        dev->Clear(0, nullptr, D3DCLEAR_TARGET, 0x90405060, 1.0f, 0);
        dev->SetViewport(&c.viewport);
        const long before = D3DTestFastLines();
        dev->BeginScene();
        DrawLines(dev, c);
        dev->EndScene();
        // The counter has to move exactly when the fast path is allowed and expected, so equal
        // pixels cannot come from drawing on the general path twice.
        EXPECT_EQ(D3DTestFastLines() > before, !general && c.fast);
        D3DTestGeneralPathOnly(false);
        return dev.Pixels();
    };
    const std::vector<std::uint32_t> fast = draw(false);
    const std::vector<std::uint32_t> general = draw(true);
    EXPECT_EQ(fast, general);
    // Counting on the general path's frame is enough, since the fast one was just required to
    // match it.
    std::size_t drawn = 0;
    for (std::uint32_t p : general)
        drawn += p != 0x90405060u;
    return drawn;
}

}  // namespace

TEST(D3D8FastPath, OneColourLinesGiveTheGeneralPathsPixels)
{
    // The first corner is repeated at the end because a strip does not close itself.
    const std::vector<std::pair<float, float>> outline = {
        {10.3f, 4.7f}, {61.8f, 4.7f}, {61.8f, 40.5f}, {10.3f, 40.5f}, {10.3f, 4.7f}};
    // The first cases run along rows and columns, on and between pixel boundaries and past the
    // target's edges. Premultiplied transparent black adds nothing and keeps the whole background,
    // so it is drawn yet changes no pixel.
    const LineCase cases[] = {
        {"horizontal, half alpha", D3DPT_LINELIST, {{2.5f, 10.5f}, {60.25f, 10.5f}}, 0x80FF4020},
        {"vertical upward, blending off, through the edges", D3DPT_LINELIST, {{30.5f, 95}, {30.5f, -7}}, 0x80FF4020,
         Shading::Diffuse, Blend::Off},
        {"on pixel boundaries", D3DPT_LINELIST, {{4, 12}, {50, 12}, {20, 3}, {20, 70}}, 0xFF00C0FF},
        {"right to left, negative side", D3DPT_LINELIST, {{90.75f, 33.25f}, {-20, 33.25f}}, 0xC0C0C0C0},
        {"outline, complemented", D3DPT_LINESTRIP, outline, 0xFF102030, Shading::Complement},
        {"outline, source alpha blending", D3DPT_LINESTRIP, outline, 0x60A0B0C0, Shading::Diffuse,
         Blend::SrcAlpha},
        {"outline in a narrow viewport", D3DPT_LINESTRIP, outline, 0xFFFF0000, Shading::Diffuse,
         Blend::Premultiplied, true, true, D3DVIEWPORT8{20, 10, 30, 20, 0, 1}},
        {"rows outside the viewport", D3DPT_LINELIST, {{0, -10}, {96, -10}, {0, 95}, {96, 95}}, 0xFFFF0000,
         Shading::Diffuse, Blend::Premultiplied, true, false, D3DVIEWPORT8{0, 10, 96, 50, 0, 1}},
        {"transparent black, premultiplied", D3DPT_LINELIST, {{3, 9.5f}, {80, 9.5f}}, 0, Shading::Diffuse,
         Blend::Premultiplied, true, false},
        {"diagonal", D3DPT_LINELIST, {{3.2f, 4.1f}, {70.6f, 51.9f}, {80, 2}, {60.5f, 78}}, 0xA0306090},
        {"two colours", D3DPT_LINELIST, {{2.5f, 10.5f}, {60.25f, 10.5f}}, 0xFF2040FF, Shading::TwoColours,
         Blend::Premultiplied, false},
        {"textured", D3DPT_LINESTRIP, outline, 0xFFFFFFFF, Shading::Textured, Blend::Premultiplied, false},
    };
    D3D8TestDevice dev(96, 80);
    IDirect3DTexture8* texture = dev.Texture(8, 8, MixedTexels(8, 8, 7));
    for (const LineCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Works both ways: lines that should show must change a pixel, and those outside the
        // viewport or fully transparent must not.
        EXPECT_EQ(ExpectLinesAsTheGeneralPath(c, texture, dev) > 0, c.draws);
    }
    // Many placements: ends on 1/16 pixel, mostly axis-aligned, every blending.
    std::mt19937 random(9);
    auto pick = [&](int n) { return static_cast<int>(random() % static_cast<unsigned>(n)); };
    // Reaches 20 pixels beyond the target on either side. Across its 96 pixels the values run from
    // -20 to 115.9375.
    auto coordinate = [&](int pixels) { return static_cast<float>(pick((pixels + 40) * 16) - 20 * 16) / 16; };
    for (int round = 0; round < 60; ++round) {
        // Odd rounds draw 10 separate lines from the 20 points, even rounds a strip of 19.
        LineCase c{"", round % 2 ? D3DPT_LINELIST : D3DPT_LINESTRIP, {}, static_cast<DWORD>(random())};
        // Only the shadings with a single colour are chosen, because the case keeps its default of
        // expecting the fast path.
        c.shading = pick(2) ? Shading::Diffuse : Shading::Complement;
        c.blend = static_cast<Blend>(pick(3));
        for (int i = 0; i < 20; ++i) {
            float x = coordinate(96), y = coordinate(80);
            // Mostly along the previous end's row or column.
            if (i > 0 && pick(4) != 0) {
                // Three points in four get here and share one coordinate with the point before,
                // which makes the line between them vertical or horizontal; the others usually
                // give slanted lines.
                if (pick(2))
                    x = c.points.back().first;
                else
                    y = c.points.back().second;
            }
            c.points.emplace_back(x, y);
        }
        SCOPED_TRACE(round);
        // The number of changed pixels is not used: a random colour or placement may rightly leave
        // nothing to see.
        ExpectLinesAsTheGeneralPath(c, texture, dev);
    }
    texture->Release();
}
