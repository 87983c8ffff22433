#pragma once
// Fixtures of the scene tests: media made in a private home (pictures with
// ImageMagick, MPEG-2 videos with the ffmpeg tool from frames of one flat
// colour each) and resolved by the program's asset manager, the pixels of an
// off-screen renderer and the nearest of a set of colours.

#include "tests/assets/AssetTestSupport.h"

#include "assets/core/CAssetManager.h"
#include "assets/mpeg/CAssetMpeg.h"
#include "create/CD3DRenderToBuffer.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

namespace scenetest {

using assettest::U;

/// ARGB 0xFFRRGGBB.
inline std::uint32_t Rgb(int r, int g, int b)
{
    return 0xFF000000u | static_cast<std::uint32_t>(r) << 16 | static_cast<std::uint32_t>(g) << 8 |
           static_cast<std::uint32_t>(b);
}

/// Sum of the absolute channel differences of two ARGB colours.
inline int Distance(std::uint32_t a, std::uint32_t b)
{
    int d = 0;
    for (int shift = 0; shift < 32; shift += 8)
        d += std::abs(static_cast<int>((a >> shift) & 0xFF) - static_cast<int>((b >> shift) & 0xFF));
    return d;
}

/// The index of the colour nearest to c.
inline int Nearest(std::uint32_t c, const std::vector<std::uint32_t>& colours)
{
    int best = 0;
    for (int i = 1; i < static_cast<int>(colours.size()); ++i)
        if (Distance(c, colours[static_cast<std::size_t>(i)]) < Distance(c, colours[static_cast<std::size_t>(best)]))
            best = i;
    return best;
}

/// Flat frame colours at least 48 apart in one channel.
inline std::vector<std::uint32_t> FrameColours(int count)
{
    std::vector<std::uint32_t> colours;
    for (int i = 0; i < count; ++i)
        colours.push_back(Rgb(24 + (i % 5) * 48, 24 + ((i / 5) % 5) * 48, 40 + ((i / 25) % 4) * 56));
    return colours;
}

/// One picture read from the renderer: w x h pixels, rows top-down.
struct Frame {
    int w = 0;
    int h = 0;
    std::vector<std::uint32_t> pixels;
    std::uint32_t At(int x, int y) const { return pixels[static_cast<std::size_t>(y) * w + x]; }
};

inline int Read(CD3DRenderToBuffer& renderer, Frame& frame)
{
    frame.w = renderer.GetWidth();
    frame.h = renderer.GetHeight();
    frame.pixels.assign(static_cast<std::size_t>(frame.w) * frame.h, 0xDEADBEEF);
    return renderer.ReadFrame(reinterpret_cast<std::uint8_t*>(frame.pixels.data()), frame.w, frame.h, frame.w * 4,
                              0, 0);
}

/// A fresh home with the program's asset manager and the video kind.
class SceneTest : public assettest::AssetTest {
protected:
    void SetUp() override
    {
        AssetTest::SetUp();
        RegisterMpegAssetKind();
        CAssetManager::Instance().Purge(true, true);
    }
    void TearDown() override
    {
        CAssetManager::Instance().Purge(true, true);
        AssetTest::TearDown();
    }
    CAssetToken Token(const std::string& name)
    {
        CAssetToken token;
        EXPECT_EQ(CAssetManager::Instance().MakeToken(U(Media(name)), token), 0) << name;
        return token;
    }
    /// A PNG made by ImageMagick from recipe ("-size 8x8 xc:red").
    CAssetToken Picture(const std::string& recipe, const std::string& name)
    {
        EXPECT_TRUE(assettest::MakePicture(recipe, "PNG32:" + Media(name))) << name;
        return Token(name);
    }
    /// An MPEG-2 program stream of w x h at fps whose frame i is colour(i).
    CAssetToken Video(const std::string& name, int w, int h, int frames, double fps,
                      const std::function<std::uint32_t(int)>& colour, bool wide = false)
    {
        const std::string raw = Media(name + ".rgb");
        {
            std::FILE* out = std::fopen(raw.c_str(), "wb");
            EXPECT_NE(out, nullptr);
            std::vector<unsigned char> picture(static_cast<std::size_t>(w) * h * 3);
            for (int i = 0; i < frames; ++i) {
                const std::uint32_t c = colour(i);
                for (std::size_t p = 0; p < picture.size(); p += 3) {
                    picture[p] = static_cast<unsigned char>(c >> 16);
                    picture[p + 1] = static_cast<unsigned char>(c >> 8);
                    picture[p + 2] = static_cast<unsigned char>(c);
                }
                std::fwrite(picture.data(), 1, picture.size(), out);
            }
            std::fclose(out);
        }
        const std::string command = "ffmpeg -nostdin -loglevel error -y -f rawvideo -pix_fmt rgb24 -s " +
                                    std::to_string(w) + "x" + std::to_string(h) + " -r " + std::to_string(fps) +
                                    " -i " + raw + " -c:v mpeg2video -qscale:v 2 -g 12 -bf 2 -pix_fmt yuv420p" +
                                    " -aspect " + (wide ? "16:9" : "4:3") + " -f mpeg " + Media(name);
        EXPECT_EQ(std::system(command.c_str()), 0) << command;
        std::remove(raw.c_str());
        return Token(name);
    }
    /// The video interface of a token.
    CMpegVideo* VideoOf(const CAssetToken& token)
    {
        CAsset* asset = CAssetManager::Instance().GetAsset(token);
        return asset ? dynamic_cast<CMpegVideo*>(asset->GetInterface(ASSET_CAP_MPEG_VIDEO)) : nullptr;
    }
};

}  // namespace scenetest
