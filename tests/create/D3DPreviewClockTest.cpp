// The preview clock follows the audio graph's position on the null output's
// manual clock, seeks the graph with it and stops it at the end.

#include "tests/assets/AssetTestSupport.h"
#include "tests/platform/dshow/DShowMedia.h"

#include "assets/audio/CDShowAudioGraph.h"
#include "assets/core/CAssetManager.h"
#include "core/text/DvdErr.h"
#include "create/CD3DPreviewClock.h"
#include "platform/dshow/DShowClock.h"

using namespace assettest;

namespace {

constexpr LONGLONG kMs = 1000000;  // nanoseconds

class D3DPreviewClockTest : public AssetTest {
protected:
    void TearDown() override
    {
        DShowSetClock(nullptr);
        AssetTest::TearDown();
    }
};

}  // namespace

TEST_F(D3DPreviewClockTest, FollowsTheAudioGraphsPosition)
{
    const std::string wave = dshowtest::Wave3s();
    ASSERT_FALSE(wave.empty()) << "ffmpeg made no fixture";
    CDShowManualClock audioClock;
    DShowSetClock(&audioClock);
    CAssetManager::Instance().Purge(true, true);
    CAssetToken token;
    ASSERT_EQ(CAssetManager::Instance().MakeToken(U(wave), token), 0);
    CDShowAudioGraph graph;
    ASSERT_EQ(graph.Open(token, 0), 0);

    CD3DPreviewClock clock(0);
    clock.SetAudio(&graph);
    ASSERT_EQ(clock.SetInterval(100), 0);
    EXPECT_EQ(clock.GetFrameDuration(), 1000000);
    ASSERT_EQ(clock.SetFrameCount(30), 0);  // 3 s of pictures at 10 a second
    ASSERT_EQ(clock.Start(), 0);
    ASSERT_EQ(clock.Stop(), 0) << "the timer is not needed: steps are made by hand";
    ASSERT_EQ(graph.Run(), 0);

    audioClock.Advance(500 * kMs);
    EXPECT_EQ(clock.Step(), 0);
    EXPECT_EQ(clock.GetFrame(), 5);
    EXPECT_EQ(clock.Seek(20, 0), 0);
    LONGLONG position = 0;
    ASSERT_EQ(graph.GetPosition(position), 0);
    EXPECT_EQ(position, 20000000);
    audioClock.Advance(350 * kMs);
    EXPECT_EQ(clock.Step(), 0);
    EXPECT_EQ(clock.GetFrame(), 23);
    // Past the sound's end the clock advances one frame per step.
    audioClock.Advance(2000 * kMs);
    EXPECT_EQ(clock.Step(), 0);
    EXPECT_EQ(clock.GetFrame(), 24);
    // The end of a clip that does not loop stops the graph there.
    EXPECT_EQ(clock.Seek(30, 0), END_OF_STREAM);
    EXPECT_EQ(clock.GetFrame(), 29);
    ASSERT_EQ(graph.GetPosition(position), 0);
    EXPECT_EQ(position, 29000000);
    audioClock.Advance(500 * kMs);
    ASSERT_EQ(graph.GetPosition(position), 0);
    EXPECT_EQ(position, 29000000);
    clock.SetAudio(nullptr);
    graph.Close();
}
