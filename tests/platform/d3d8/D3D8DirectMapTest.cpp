// Quads that map texels 1:1 onto pixels are read texel by texel; they must
// give the pixels of the general path exactly. The general path is forced by
// moving the coordinates by a ten-thousandth of a texel, which changes no
// sample's weights.

#include "tests/platform/d3d8/D3D8TestDevice.h"

#include <random>

namespace {

// Makes texels whose colour channels never exceed their alpha, as blending with a source factor of
// one expects. The same seed gives the same texels again, which the test uses to look one up
// later.
std::vector<std::uint32_t> Premultiplied(int w, int h, unsigned seed)
{
    std::mt19937 random(seed);
    std::vector<std::uint32_t> texels(static_cast<std::size_t>(w) * h);
    for (std::uint32_t& t : texels) {
        // One texel in four is opaque, one in four of the rest is transparent, and the others get
        // a random alpha, so the extremes come up far more often than by chance.
        const std::uint32_t a = random() % 4 == 0 ? 255 : random() % 4 == 0 ? 0 : random() % 256;
        std::uint32_t c = a << 24;
        for (int shift = 0; shift < 24; shift += 8)
            c |= (a ? random() % (a + 1) : 0) << shift;
        t = c;
    }
    return texels;
}

// One texture stage's operations and arguments, in the order in which the test hands them to the
// device.
struct StageSetup {
    const char* name;
    DWORD colorOp, colorArg1, colorArg2, alphaOp, alphaArg1, alphaArg2;
};

}  // namespace

TEST(D3D8DirectMap, OneToOneQuadsGiveTheGeneralPathsPixels)
{
    constexpr int kW = 40, kH = 30;
    const StageSetup setups[] = {
        {"select", D3DTOP_SELECTARG1, D3DTA_TEXTURE, D3DTA_CURRENT, D3DTOP_SELECTARG1, D3DTA_TEXTURE, D3DTA_CURRENT},
        {"plain", D3DTOP_BLENDTEXTUREALPHA, D3DTA_TEXTURE, D3DTA_CURRENT, D3DTOP_ADDSMOOTH, D3DTA_TEXTURE,
         D3DTA_CURRENT},
        {"modulate", D3DTOP_MODULATE, D3DTA_TEXTURE, D3DTA_DIFFUSE, D3DTOP_MODULATE, D3DTA_TEXTURE, D3DTA_DIFFUSE},
    };
    for (const StageSetup& setup : setups) {
        for (DWORD filter : {D3DTEXF_LINEAR, D3DTEXF_POINT}) {
            for (bool flipped : {false, true}) {
                // A new device for each combination, so no state of the previous one can decide
                // which path is taken.
                D3D8TestDevice dev(64, 48);
                IDirect3DTexture8* texture = dev.Texture(kW, kH, Premultiplied(kW, kH, 7));
                dev->SetTexture(0, texture);
                dev->SetTextureStageState(0, D3DTSS_COLOROP, setup.colorOp);
                dev->SetTextureStageState(0, D3DTSS_COLORARG1, setup.colorArg1);
                dev->SetTextureStageState(0, D3DTSS_COLORARG2, setup.colorArg2);
                dev->SetTextureStageState(0, D3DTSS_ALPHAOP, setup.alphaOp);
                dev->SetTextureStageState(0, D3DTSS_ALPHAARG1, setup.alphaArg1);
                dev->SetTextureStageState(0, D3DTSS_ALPHAARG2, setup.alphaArg2);
                dev->SetTextureStageState(0, D3DTSS_MAGFILTER, filter);
                dev->SetTextureStageState(0, D3DTSS_MINFILTER, filter);
                dev->SetTextureStageState(1, D3DTSS_COLOROP, D3DTOP_DISABLE);
                dev->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
                dev->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_ONE);
                dev->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
                // Flipping swaps the v coordinates of the top and bottom edges; the quad still
                // maps one texel to one pixel, but with the rows read upwards.
                const float v0 = flipped ? 1.0f : 0.0f, v1 = flipped ? 0.0f : 1.0f;
                auto draw = [&](float nudge) {
                    dev->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF405060, 1.0f, 0);
                    dev->BeginScene();
                    // The quad is as large as the texture, 40 x 30, with its corner on whole
                    // pixels. The nudge moves all four coordinates alike, so the scale stays 1:1
                    // and only the offset changes.
                    dev.Quad(7, 5, 7 + kW, 5 + kH, 0xC0FFA040, nudge, v0 + nudge, 1.0f + nudge, v1 + nudge);
                    dev->EndScene();
                    return dev.Pixels();
                };
                const std::vector<std::uint32_t> direct = draw(0.0f);
                // Divided by the width of 40, the nudge is 0.0000025 in texture coordinates: a
                // ten-thousandth of a texel across, and less down the 30 rows.
                const std::vector<std::uint32_t> general = draw(1e-4f / kW);
                EXPECT_EQ(direct, general) << setup.name << " filter " << filter << " flipped " << flipped;
                // The texels really land on the pixels.
                if (std::string(setup.name) == "select") {
                    const std::vector<std::uint32_t> texels = Premultiplied(kW, kH, 7);
                    // Pixel (12, 8) lies 5 columns and 3 rows into the quad, so it shows texel (5,
                    // 3), or (5, 26) when the rows are flipped.
                    const std::uint32_t t = texels[static_cast<std::size_t>(flipped ? kH - 1 - 3 : 3) * kW + 5];
                    // Blending adds some of the background to any texel that is not opaque, so
                    // only an opaque one can be compared with its pixel directly.
                    if ((t >> 24) == 0xFF) {
                        EXPECT_EQ(direct[static_cast<std::size_t>(5 + 3) * 64 + 7 + 5], t);
                    }
                }
                dev->SetTexture(0, nullptr);
                texture->Release();
            }
        }
    }
}
