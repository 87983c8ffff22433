// Texture sources: fitting a picture into a rectangle, textures larger than
// asked, recolouring, text alpha and the fill failures.

#include "tests/create/CreateTestSupport.h"

#include "core/text/DvdErr.h"
#include "create/CD3DImageTexture.h"
#include "create/CD3DTextTexture.h"
#include "model/menus/CDvdText.h"

#include <map>

namespace {

// The tests give a texture source a picture, a text or raw texels and then check two things: the
// texture coordinates it reports and the texels it holds. Read collects the four coordinates into
// one struct. Texels copies level 0 of the texture out under a read lock, so a test can index it
// freely afterwards. Failures are armed just before the call that is to meet them.
struct Coords {
    float uMin, vMax, uMax, vMin;
};

Coords Read(CD3DTextureSource& source)
{
    Coords c{};
    source.GetTexCoords(c.uMin, c.vMax, c.uMax, c.vMin);
    return c;
}

// The texels come back row after row, so (x, y) is at y * GetTextureWidth() + x. This counts the
// texture's own width, not the picture's, and assumes rows without padding.
std::vector<std::uint32_t> Texels(CD3DTextureSource& source)
{
    D3DLOCKED_RECT locked;
    EXPECT_EQ(source.GetTexture()->LockRect(0, &locked, nullptr, D3DLOCK_READONLY), D3D_OK);
    const auto* bits = static_cast<const std::uint32_t*>(locked.pBits);
    // The copy has to be made before UnlockRect, as pBits is valid only while the level is locked.
    std::vector<std::uint32_t> out(bits, bits + source.GetTextureWidth() * source.GetTextureHeight());
    source.GetTexture()->UnlockRect(0);
    return out;
}

}  // namespace

TEST(D3DTextureSource, FitsA300By200PictureInto400By400)
{
    EngineDevice dev(8, 8);
    // A 300 x 200 picture scaled to 400 wide is 266 high, cut down from 266.67. dv is -134 / 532,
    // about -0.252, so v runs from -0.252 to 1.252 and the parts outside 0 to 1 are the bars.
    const float dv = (266.0f - 400.0f) / (2.0f * 266.0f);
    struct Row {
        const char* name;
        int mode;
        float zoom;
        POINT offset;
        Coords expected;
    };
    const Row rows[] = {
        {"stretch", 1, 1.0f, {0, 0}, {0.0f, 1.0f, 1.0f, 0.0f}},
        {"fit inside: 400 x 266, transparent bars", 2, 1.0f, {0, 0}, {0.0f, 1.0f - dv, 1.0f, dv}},
        {"fill and crop: 600 x 400, a sixth cut each side", 3, 1.0f, {0, 0}, {1.0f / 6, 1.0f, 5.0f / 6, 0.0f}},
        {"zoom 2 shows the central half", 1, 2.0f, {0, 0}, {0.25f, 0.75f, 0.75f, 0.25f}},
        {"offset 50 shifts by half the span", 1, 2.0f, {50, 50}, {0.0f, 0.5f, 0.5f, 0.0f}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        CD3DImageTexture source(dev.Get());
        // The texture is exactly as large as the picture, so coordinate 1 is the picture's edge
        // and the expected values need no further scaling.
        ASSERT_EQ(source.CreateTexture(300, 200), 0);
        source.ComputeTexCoords(SIZE{400, 400}, SIZE{300, 200}, row.mode, 0, SIZE{300, 200}, row.zoom, row.offset);
        const Coords c = Read(source);
        EXPECT_NEAR(c.uMin, row.expected.uMin, 1e-6);
        EXPECT_NEAR(c.vMax, row.expected.vMax, 1e-6);
        EXPECT_NEAR(c.uMax, row.expected.uMax, 1e-6);
        EXPECT_NEAR(c.vMin, row.expected.vMin, 1e-6);
    }
}

TEST(D3DTextureSource, RecolouredPictureKeepsTheTopLeftBlockOfALargerTexture)
{
    EngineDevice dev(8, 8);
    // With rounding on, a request for 300 x 200 yields 512 x 256, the next powers of two.
    D3DTestRoundTexturesToPow2(true);
    // Top half 0xFF0000FF, bottom half 0xFF00FF00.
    MemoryImage image(300, 200, [](int, int y) { return y < 100 ? 0xFF0000FFu : 0xFF00FF00u; });
    // The two arrays work in pairs: from[i] is replaced by to[i], alpha included.
    const std::uint32_t from[2] = {0xFF0000FF, 0xFF00FF00};
    const std::uint32_t to[2] = {0x80112233, 0x40445566};
    CD3DImageTexture source(dev.Get());
    ASSERT_EQ(source.LoadRecoloured(&image, SIZE{300, 200}, from, to, 2, 0, 1.0f, POINT{0, 0}), 0);
    EXPECT_EQ(source.GetTextureWidth(), 512);
    EXPECT_EQ(source.GetTextureHeight(), 256);
    const Coords c = Read(source);
    // The coordinates end where the picture ends: 300 / 512 is about 0.586 and 200 / 256 about
    // 0.781.
    EXPECT_FLOAT_EQ(c.uMax, 300.0f / 512.0f);
    EXPECT_FLOAT_EQ(c.vMax, 200.0f / 256.0f);
    EXPECT_FLOAT_EQ(c.uMin, 0.0f);
    EXPECT_FLOAT_EQ(c.vMin, 0.0f);
    const auto texels = Texels(source);
    EXPECT_EQ(texels[0], 0x40445566u) << "texture row 0 holds the bottom line";
    // This is the last texel of the picture's block, column 299 of row 199. It has the recoloured
    // top half because the rows are stored bottom up.
    EXPECT_EQ(texels[199 * 512 + 299], 0x80112233u);
    EXPECT_EQ(texels[199 * 512 + 300], 0u) << "outside the picture the texture stays empty";
    EXPECT_EQ(texels[200 * 512], 0u);
}

TEST(D3DTextureSource, TextAlphaIsBodyAlphaOnLettersAndOutlineAlphaOnTheOutline)
{
    EngineDevice dev(8, 8);
    CDvdText text;
    text.SetText(u"HOW");
    text.SetSize(28);
    // Both colours have a zero top byte, so the alphas found below come from the 200 and 100
    // passed to LoadText.
    text.SetColor(0x000000FF);
    text.SetOutlineWidth(3);
    text.SetOutlineColor(0x00FFFFFF);
    CD3DTextTexture source(dev.Get());
    ASSERT_EQ(source.LoadText(&text, 200, 100, FALSE), 0);
    const RECT extent = text.CalcRect(nullptr, FALSE);
    EXPECT_EQ(source.GetTextureWidth(), extent.right - extent.left);
    std::map<int, int> alphas;
    for (std::uint32_t t : Texels(source))
        ++alphas[static_cast<int>(t >> 24)];
    // A missing alpha is inserted as 0 by the map, so the check fails cleanly. Alpha 0 is the area
    // around the letters.
    EXPECT_GT(alphas[200], 0);
    EXPECT_GT(alphas[100], 0);
    EXPECT_GT(alphas[0], 0);
    const Coords c = Read(source);
    EXPECT_FLOAT_EQ(c.uMax, 1.0f);
    EXPECT_FLOAT_EQ(c.vMax, 1.0f);
}

TEST(D3DTextureSource, LockAndUnlockFailures)
{
    EngineDevice dev(8, 8);
    CD3DImageTexture source(dev.Get());
    ASSERT_EQ(source.CreateTexture(2, 2), 0);
    const std::uint32_t bits[4] = {1, 2, 3, 4};
    const auto* bytes = reinterpret_cast<const BYTE*>(bits);
    // The armed failure is used up by one call: the next Fill gets its lock and so reaches the
    // failing UnlockRect.
    D3DTestFailNext(D3DTestCall::LockRect, E_FAIL);
    EXPECT_EQ(source.Fill(bytes, 2, 2, 8), D3D_CANNOT_GET_LOCK);
    D3DTestFailNext(D3DTestCall::UnlockRect, E_FAIL);
    EXPECT_EQ(source.Fill(bytes, 2, 2, 8), D3D_CANNOT_UNLOCK);
    D3DTestFailNext(D3DTestCall::CreateTexture, E_OUTOFMEMORY);
    EXPECT_EQ(source.CreateTexture(2, 2), D3D_CANNOT_CREATE_TEXTURE);
    EXPECT_EQ(source.CreateTexture(9000, 2), D3D_CANNOT_CREATE_TEXTURE) << "the helper clamps; smaller than asked";
}
