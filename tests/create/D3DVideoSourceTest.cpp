// Video layers of a quad: a range of one frame makes a still of that frame
// (no video texture); a longer range makes the video texture, which shows
// the frame the clock's current frame maps to.

#include "tests/assets/AssetTestSupport.h"
#include "tests/assets/mpeg/MpegTestMedia.h"
#include "tests/create/CreateTestSupport.h"

#include "assets/core/CAssetManager.h"
#include "assets/mpeg/CAssetMpeg.h"
#include "assets/mpeg/CMpegIndexRunner.h"
#include "core/tasks/CProgressTask.h"
#include "create/CD3DClock.h"
#include "create/CD3DImageTexture.h"
#include "create/CD3DMediaObjTexture.h"

using namespace assettest;

namespace {

class InlineRunner : public CMpegIndexRunner {
public:
    void RunJob(CProgressTask& job, const CString&, bool) override
    {
        if (job.Start(nullptr))
            job.WaitUntilIdle();
    }
};

class D3DVideoSourceTest : public AssetTest {
protected:
    void SetUp() override
    {
        AssetTest::SetUp();
        RegisterMpegAssetKind();
        SetMpegIndexRunner(&runner);
    }
    void TearDown() override
    {
        SetMpegIndexRunner(nullptr);
        AssetTest::TearDown();
    }
    InlineRunner runner;
};

// The green channel of the texel in the middle of the picture.
int MiddleGrey(CD3DTextureSource& source, int w, int h)
{
    D3DLOCKED_RECT locked;
    EXPECT_EQ(source.GetTexture()->LockRect(0, &locked, nullptr, D3DLOCK_READONLY), D3D_OK);
    const std::uint32_t texel = static_cast<const std::uint32_t*>(locked.pBits)[(h / 2) * (locked.Pitch / 4) + w / 2];
    source.GetTexture()->UnlockRect(0);
    return static_cast<int>((texel >> 8) & 0xFF);
}

}  // namespace

TEST_F(D3DVideoSourceTest, OneFrameRangeIsAStillAndLongerRangesFollowTheClock)
{
    fs::copy_file(mpegtest::ProgramStream(), Media("clip.vob"));
    CAssetToken token;
    ASSERT_EQ(manager->MakeToken(U(Media("clip.vob")), token), 0);
    CAsset* asset = manager->GetAsset(token);
    ASSERT_NE(asset, nullptr);
    auto* video = dynamic_cast<CMpegVideo*>(asset->GetInterface(ASSET_CAP_MPEG_VIDEO));
    ASSERT_NE(video, nullptr);

    EngineDevice dev(16, 16);
    CD3DFrameClock clock;
    clock.SetFps(25.0);
    clock.SetFrameCount(50);
    CD3DQuad quad;
    quad.SetDevice(dev.Get());
    quad.SetClock(&clock);
    quad.SetRect(RECT{-8, 8, 8, -8});

    // Frame n has luma 16 + 4n: frame 40 is a light grey.
    ASSERT_EQ(quad.SetVideo(0, video, 40, 41, 0, -1.0, 1, 1.0f, POINT{0, 0}), 0);
    auto* still = dynamic_cast<CD3DImageTexture*>(quad.GetSource(0));
    ASSERT_NE(still, nullptr) << "a one-frame range is a still";
    const int light = MiddleGrey(*still, 720, 576);

    // The whole clip at the clock's frame 0 shows frame 0, black.
    ASSERT_EQ(quad.SetVideo(0, video, 0, 50, 0, -1.0, 1, 1.0f, POINT{0, 0}), 0);
    auto* moving = dynamic_cast<CD3DMediaObjTexture*>(quad.GetSource(0));
    ASSERT_NE(moving, nullptr);
    const int dark = MiddleGrey(*moving, 720, 576);
    EXPECT_GT(light, dark + 100);

    // At the clock's frame 40 (same rate as the video) it shows frame 40.
    clock.Seek(40, 1);
    ASSERT_EQ(moving->Update(), 0);
    EXPECT_NEAR(MiddleGrey(*moving, 720, 576), light, 2);
}
