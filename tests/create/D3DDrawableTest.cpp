// Drawables: quads with and without pictures, masks, highlight fading, the
// two item forms and text rebuilding.

#include "tests/create/CreateTestSupport.h"

#include "create/CD3DHighlightQuad.h"
#include "create/CD3DItemDrawable.h"
#include "create/CD3DTextureSource.h"
#include "model/menus/CDvdText.h"

#include <cstdlib>

namespace {

// Top exceeds bottom because scene y grows upwards from the centre; kPixels below counts downwards
// from the top left corner instead.
const RECT kWhole{-8, 8, 8, -8};     // the whole 16 x 16 scene, centred
const RECT kPixels{0, 0, 16, 16};
constexpr POINT kNoOffset{0, 0};

// Product of two channel bytes where 255 stands for one, rounded to the nearest step by the added
// 127. Mul(0x40, 128) is (8192 + 127) / 255 = 32.
int Mul(int a, int b)
{
    return (a * b + 127) / 255;
}

// Each value must already lie in 0..255, since nothing is masked. The casts come before the shifts
// because an alpha of 128 or more shifted by 24 does not fit a signed int.
std::uint32_t Argb(int a, int r, int g, int b)
{
    return (static_cast<std::uint32_t>(a) << 24) | (static_cast<std::uint32_t>(r) << 16) |
           (static_cast<std::uint32_t>(g) << 8) | static_cast<std::uint32_t>(b);
}

}  // namespace

TEST(D3DDrawable, QuadWithNeitherPictureNorColourDrawsNothing)
{
    EngineDevice dev(16, 16);
    CD3DQuad quad;
    quad.SetDevice(dev.Get());
    quad.SetRect(kWhole);
    // The target starts out as this colour, so a single blended or overwritten pixel would differ
    // from it.
    for (std::uint32_t p : dev.DrawOver(quad, 0xFF123456))
        ASSERT_EQ(p, 0xFF123456u);
}

TEST(D3DDrawable, QuadWithMaskAndColourDrawsTheColourThroughTheMask)
{
    EngineDevice dev(16, 16);
    CD3DQuad quad;
    quad.SetDevice(dev.Get());
    quad.SetRect(kWhole);
    quad.SetColour(0xFFFF0000);
    // A grey mask: the one-byte shift puts the grey (blue) into alpha; the
    // last texel of each row keeps the new texture's zero alpha.
    MemoryImage mask = Solid(16, 16, 0xFF808080);
    // Only layer 1 gets a picture. Layer 0 stays empty, so the red has to come from SetColour.
    ASSERT_EQ(quad.SetImage(1, &mask, CD3DTextureSource::FIT_STRETCH, 1.0f, kNoOffset), 0);
    // Over a zero target the background adds nothing: red becomes Mul(0x80, 255) = 128 and alpha
    // stays 0x80, except in column 15, where the mask's alpha is zero.
    const auto px = dev.DrawOver(quad, 0);
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x)
            EXPECT_EQ(px[y * 16 + x], x < 15 ? Argb(0x80, Mul(0x80, 255), 0, 0) : 0u) << x << "," << y;
}

TEST(D3DDrawable, HighlightAlphaScalesColourAndAlpha)
{
    EngineDevice dev(16, 16);
    MemoryImage image = Solid(16, 16, 0xFF4080C0);
    CD3DHighlightQuad quad;
    quad.SetDevice(dev.Get());
    quad.SetRect(kWhole);
    ASSERT_EQ(quad.SetImage(&image, nullptr, nullptr, 0, 0), 0);
    EXPECT_EQ(dev.DrawOver(quad)[7 * 16 + 7], 0xFF4080C0u);
    quad.SetAlpha(128);
    // With alpha 128 the channels 255, 0x40, 0x80 and 0xC0 become 128, 32, 64 and 96, so colour is
    // scaled along with alpha.
    EXPECT_EQ(dev.DrawOver(quad)[7 * 16 + 7], Argb(Mul(255, 128), Mul(0x40, 128), Mul(0x80, 128), Mul(0xC0, 128)));
    // Neither the device nor the rectangle is set again after this, so the last draw also depends
    // on both surviving Release.
    quad.Release();
    quad.SetColour(0x80402010);
    EXPECT_EQ(dev.DrawOver(quad)[3 * 16 + 3], 0x80402010u) << "without an image the diffuse colour";
}

TEST(D3DDrawable, SinglePassWithOnlyTheOverlayUsesStageZero)
{
    EngineDevice dev(16, 16);
    MemoryImage overlay = Solid(16, 16, 0xFF00C000);
    CD3DItemSinglePass item;
    item.SetDevice(dev.Get());
    item.SetRect(kWhole, kPixels);
    ASSERT_EQ(item.SetImage(CD3DItemBase::LAYER_OVERLAY, &overlay, 1.0f, kNoOffset), 0);
    const auto px = dev.DrawOver(item);
    EXPECT_EQ(px[5 * 16 + 5], 0xFF00C000u);
    // GetTexture adds a reference to the texture it returns, so the pointer has to be released
    // once it has been compared.
    IDirect3DTexture8* bound = nullptr;
    dev->GetTexture(0, &bound);
    EXPECT_EQ(bound, item.GetSource(CD3DItemBase::LAYER_OVERLAY)->GetTexture());
    if (bound)
        bound->Release();
    DWORD op = 0;
    // Stage 1 has to be switched off, otherwise it would go on combining something with the
    // overlay from stage 0.
    dev->GetTextureStageState(1, D3DTSS_COLOROP, &op);
    EXPECT_EQ(op, static_cast<DWORD>(D3DTOP_DISABLE));
}

TEST(D3DDrawable, BothItemFormsDrawTheSamePictureWithinOnePerChannel)
{
    // The factors keep every channel within a byte: 16 * 15 is 240 here, and the mask below falls
    // from 255 to 255 - 12 * 15 = 75. The overlay alternates between two partial alphas like a
    // chessboard, so all three layers contribute to the result.
    MemoryImage picture(16, 16, [](int x, int y) { return Argb(255, 16 * x, 16 * y, 200); });
    MemoryImage mask(16, 16, [](int x, int) { const int g = 255 - 12 * x; return Argb(255, g, g, g); });
    MemoryImage overlay(16, 16, [](int x, int y) { return Argb((x + y) % 2 ? 96 : 200, 250, 30, 90); });
    std::vector<std::uint32_t> frames[2];
    for (int form = 0; form < 2; ++form) {
        // Each form gets a fresh device, so states left by the first cannot influence the second.
        // The item is declared after the device and is therefore destroyed before it.
        EngineDevice dev(16, 16);
        std::unique_ptr<CD3DItemBase> item;
        if (form == 0)
            item = std::make_unique<CD3DItemSinglePass>();
        else
            item = std::make_unique<CD3DItemTwoPass>();
        item->SetDevice(dev.Get());
        item->SetRect(kWhole, kPixels);
        ASSERT_EQ(item->SetImage(CD3DItemBase::LAYER_PICTURE, &picture, 1.0f, kNoOffset), 0);
        ASSERT_EQ(item->SetImage(CD3DItemBase::LAYER_MASK, &mask, 1.0f, kNoOffset), 0);
        ASSERT_EQ(item->SetImage(CD3DItemBase::LAYER_OVERLAY, &overlay, 1.0f, kNoOffset), 0);
        frames[form] = dev.DrawOver(*item, 0xFF204060);
    }
    for (std::size_t i = 0; i < frames[0].size(); ++i)
        for (int shift = 0; shift < 32; shift += 8) {
            // The channels are turned into int before subtracting, since an unsigned difference
            // would wrap when the second is larger. A difference of one is accepted because the
            // two forms may round at different points.
            const int a = static_cast<int>((frames[0][i] >> shift) & 0xFF);
            const int b = static_cast<int>((frames[1][i] >> shift) & 0xFF);
            ASSERT_LE(std::abs(a - b), 1) << "pixel " << i << " channel " << shift / 8;
        }
}

TEST(D3DDrawable, TheSameTextTwiceIsNotRebuilt)
{
    EngineDevice dev(64, 32);
    CDvdText text;
    text.SetText(u"Play");
    text.SetSize(14);
    CD3DItemTwoPass item;
    CD3DHighlightQuad highlight;
    item.SetDevice(dev.Get());
    highlight.SetDevice(dev.Get());
    item.SetRect(RECT{-32, 16, 32, -16}, RECT{0, 0, 64, 32});
    highlight.SetRect(RECT{-32, 16, 32, -16});
    // One call and the number of textures it may create. The steps depend on their order, because
    // each one meets the text left by the step before.
    struct Step {
        const char* name;
        std::function<int()> set;
        long textures;
    };
    CDvdText other(text);
    other.SetText(u"Stop");
    // "item same" changes only the offset and must create nothing, so moving a text does not
    // rebuild it. "item other" keeps that offset and changes the words, which costs one texture.
    // The lambdas hold references to the locals above.
    const Step steps[] = {
        {"item first", [&] { return item.SetText(&text, kNoOffset); }, 1},
        {"item same", [&] { return item.SetText(&text, POINT{2, 3}); }, 0},
        {"item other", [&] { return item.SetText(&other, POINT{2, 3}); }, 1},
        {"highlight first", [&] { return highlight.SetText(&text, kNoOffset, 255, 128); }, 1},
        {"highlight same", [&] { return highlight.SetText(&text, POINT{1, 1}, 255, 128); }, 0},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        // The counter is not tied to one object, so only its growth across the step is compared.
        const long before = D3DTestTexturesCreated();
        ASSERT_EQ(step.set(), 0);
        EXPECT_EQ(D3DTestTexturesCreated() - before, step.textures);
    }
    // The text lies centred on the item: something is drawn at the middle
    // row, nothing in the corners.
    const auto px = dev.DrawOver(item, 0);
    // The target was zero, so any other value is text. Index 0 is the top left pixel and 64 * 32 -
    // 1 the bottom right one.
    EXPECT_EQ(px[0], 0u);
    EXPECT_EQ(px[64 * 32 - 1], 0u);
    int drawn = 0;
    for (std::uint32_t p : px)
        drawn += p != 0;
    EXPECT_GT(drawn, 0);
}

TEST(D3DDrawable, ItemFormComesFromTheSettingReadOnce)
{
    // "SinglePassBlend" defaults to "0": two passes for the whole process.
    CD3DItemDrawable item;
    EXPECT_FALSE(CD3DItemDrawable::IsSinglePass());
    // The cast gives null for any other form, so this confirms the object actually made and not
    // just the flag.
    EXPECT_NE(dynamic_cast<CD3DItemTwoPass*>(item.GetImpl()), nullptr);
    EngineDevice dev(16, 16);
    MemoryImage picture = Solid(16, 16, 0xFF3060A0);
    item.SetDevice(dev.Get());
    item.SetRect(kWhole, kPixels);
    ASSERT_EQ(item.SetImage(CD3DItemBase::LAYER_PICTURE, &picture, 1.0f, kNoOffset), 0);
    EXPECT_EQ(dev.DrawOver(item)[8 * 16 + 8], 0xFF3060A0u);
}
