// Video textures: rates and frame numbers, the decoder thread following a
// frame clock, a clock that hands out no client and a clock that goes first.

#include "tests/create/CreateTestSupport.h"
#include "tests/create/SceneTestSupport.h"

#include "core/text/DvdErr.h"
#include "create/CD3DClock.h"
#include "create/CD3DMediaObjTexture.h"

#include <cstdint>
#include <memory>
#include <vector>

using namespace scenetest;

namespace {

class NoClientClock : public CD3DFrameClock {
public:
    CD3DClockClient* AddClient() override { return nullptr; }
};

class D3DVideoTexture : public SceneTest {
protected:
    /// 120 frames at 25 fps, frame i in colour i.
    CMpegVideo* Clip()
    {
        CMpegVideo* video = VideoOf(Video("clip.mpg", 32, 32, 120, 25.0, [](int i) { return FrameColours(120)[i]; }));
        EXPECT_NE(video, nullptr);
        return video;
    }
    /// The colour of the texture's first texel.
    static std::uint32_t Texel(CD3DMediaObjTexture& texture)
    {
        D3DLOCKED_RECT locked;
        EXPECT_EQ(texture.GetTexture()->LockRect(0, &locked, nullptr, D3DLOCK_READONLY), D3D_OK);
        const std::uint32_t c = static_cast<const std::uint32_t*>(locked.pBits)[0];
        texture.GetTexture()->UnlockRect(0);
        return c;
    }
};

}  // namespace

TEST_F(D3DVideoTexture, RatesAndFrameNumbers)
{
    EngineDevice dev(16, 16);
    CMpegVideo* video = Clip();
    ASSERT_NE(video, nullptr);
    struct Row {
        double fps;  // of the clock; < 0: no clock
        int start, end, offset;
        double duration;
        double rate;
    };
    const Row rows[] = {
        {25.0, 0, 0, 0, -1.0, 1.0},     // the video's own speed on a clock of its rate
        {10.0, 0, 100, 0, 2.0, 5.0},    // 100 frames in 2 s at 10 clock frames per second
        {25.0, 0, 100, 0, 0.0, 0.0},    // no duration: the first frame stays
        {0.0, 0, 100, 0, -1.0, 0.0},    // a clock without frame rate freezes instead of dividing
        {0.0, 0, 100, 0, 2.0, 0.0},
        {-1.0, 0, 100, 0, -1.0, 0.0},   // no clock
    };
    for (const Row& row : rows) {
        CD3DFrameClock clock;
        clock.SetFps(row.fps);
        clock.SetFrameCount(500);
        CD3DMediaObjTexture texture(dev.Get(), row.fps < 0 ? nullptr : &clock);
        ASSERT_EQ(texture.Load(video, row.start, row.end, row.offset, row.duration, SIZE{16, 16}, 3, 0, 1.0f,
                               POINT{0, 0}),
                  0);
        EXPECT_DOUBLE_EQ(texture.GetRate(), row.rate) << row.fps << " " << row.duration;
        EXPECT_EQ(texture.IsRunning(), row.fps >= 0);
        if (row.rate == 0.0) {
            EXPECT_EQ(texture.FrameFor(77), 0);
        }
    }

    CD3DFrameClock clock;
    clock.SetFps(25.0);
    clock.SetFrameCount(500);
    CD3DMediaObjTexture texture(dev.Get(), &clock);
    ASSERT_EQ(texture.Load(video, 10, 40, 5, -1.0, SIZE{16, 16}, 3, 0, 1.0f, POINT{0, 0}), 0);
    for (int t : {0, 1, 24, 25, 26, 54, 100})
        EXPECT_EQ(texture.FrameFor(t), (t + 5) % 30 + 10) << t;
    // Duration 0 keeps start + offset.
    texture.SetRange(10, 40, 5, 0.0);
    EXPECT_EQ(texture.FrameFor(99), 15);
    // A very short duration gives a huge rate; the frame stays in the range.
    texture.SetRange(0, 100, 0, 1e-300);
    for (int t : {1, 7, 1000}) {
        const int frame = texture.FrameFor(t);
        EXPECT_GE(frame, 0);
        EXPECT_LT(frame, 100);
    }
    // A range shorter than one frame shows its start frame.
    texture.SetRange(30, 20, 0, -1.0);
    EXPECT_EQ(texture.FrameFor(0), 30);
    EXPECT_EQ(texture.FrameFor(9), 30);
}

TEST_F(D3DVideoTexture, ThreadFollowsTheClockAndEndsWhenTheClockGoesFirst)
{
    EngineDevice dev(16, 16);
    CMpegVideo* video = Clip();
    ASSERT_NE(video, nullptr);
    const std::vector<std::uint32_t> colours = FrameColours(120);
    auto clock = std::make_unique<CD3DFrameClock>();
    clock->SetFps(25.0);
    clock->SetFrameCount(120);
    auto texture = std::make_unique<CD3DMediaObjTexture>(dev.Get(), clock.get());
    ASSERT_EQ(texture->Load(video, 0, 0, 0, -1.0, SIZE{16, 16}, 3, 0, 1.0f, POINT{0, 0}), 0);
    EXPECT_TRUE(texture->IsRunning());
    EXPECT_EQ(Nearest(Texel(*texture), colours), 0);
    // The clock returns only once the texture shows the new frame.
    for (int frame : {1, 2, 3, 40, 41, 7}) {
        ASSERT_EQ(clock->Seek(frame, TRUE), 0);
        EXPECT_EQ(Nearest(Texel(*texture), colours), frame);
    }
    ASSERT_EQ(clock->Step(), 0);
    EXPECT_EQ(Nearest(Texel(*texture), colours), 8);
    clock.reset();
    // The thread saw the stopped client and dropped the clock; the texture
    // keeps its last frame and its destruction waits for nothing.
    EXPECT_EQ(texture->GetClock(), nullptr);
    EXPECT_EQ(Nearest(Texel(*texture), colours), 8);
    texture.reset();
}

TEST_F(D3DVideoTexture, ShownFrameHoldsUntilTheClockMovesOn)
{
    // A clock at about half the video's rate, as the track preview runs:
    // its steps land on every second frame only.
    EngineDevice dev(16, 16);
    CMpegVideo* video = Clip();
    ASSERT_NE(video, nullptr);
    const std::vector<std::uint32_t> colours = FrameColours(120);
    CD3DFrameClock clock;
    clock.SetFps(1000.0 / 81);
    clock.SetFrameCount(60);
    CD3DMediaObjTexture texture(dev.Get(), &clock);
    ASSERT_EQ(texture.Load(video, 0, 0, 0, -1.0, SIZE{16, 16}, 3, 0, 1.0f, POINT{0, 0}), 0);
    ASSERT_EQ(clock.Seek(18, TRUE), 0);
    EXPECT_EQ(Nearest(Texel(texture), colours), texture.FrameFor(18));
    ASSERT_NE(texture.FrameFor(18), 37);
    ASSERT_NE(texture.FrameFor(19), 37);
    EXPECT_EQ(texture.ShowFrame(37), 0);
    EXPECT_EQ(Nearest(Texel(texture), colours), 37);
    // A frame past the end leaves the picture.
    EXPECT_NE(texture.ShowFrame(500), 0);
    EXPECT_EQ(Nearest(Texel(texture), colours), 37);
    // The next step of the clock shows its own frame again.
    ASSERT_EQ(clock.Step(), 0);
    EXPECT_EQ(Nearest(Texel(texture), colours), texture.FrameFor(19));
}

TEST_F(D3DVideoTexture, FramesDecodedAheadHoldTheBytesOfTheFrameDecodedAlone)
{
    EngineDevice dev(16, 16);
    CMpegVideo* video = Clip();
    ASSERT_NE(video, nullptr);
    struct Row {
        int start, end, offset;
        double duration;
        int mask;  // masked textures are copied through a bitmap, the others decoded into
        int loop;  // the clock goes round twice
    };
    const Row rows[] = {
        {10, 40, 5, -1.0, 0, 0},  // the video's own speed, wrapping inside the range
        {0, 20, 0, 2.0, 0, 1},    // 20 frames in 50 clock frames: each shown two or three times
        {0, 100, 3, 0.8, 1, 0},   // 100 frames in 20 clock frames: five a step
        {5, 30, 0, 0.0, 1, 1},    // no duration: one frame throughout
    };
    constexpr int kCount = 30;
    const auto bytes = [](IDirect3DTexture8* texture) {
        D3DSURFACE_DESC desc;
        texture->GetLevelDesc(0, &desc);
        D3DLOCKED_RECT locked;
        EXPECT_EQ(texture->LockRect(0, &locked, nullptr, D3DLOCK_READONLY), D3D_OK);
        const auto* first = static_cast<const std::uint8_t*>(locked.pBits);
        std::vector<std::uint8_t> out(first, first + static_cast<std::size_t>(locked.Pitch) * desc.Height);
        texture->UnlockRect(0);
        return out;
    };
    for (const Row& row : rows) {
        CD3DFrameClock clock;
        clock.SetFps(25.0);
        clock.SetFrameCount(kCount);
        clock.SetLoop(row.loop);
        CD3DMediaObjTexture texture(dev.Get(), &clock);
        ASSERT_EQ(texture.Load(video, row.start, row.end, row.offset, row.duration, SIZE{16, 16}, 3, row.mask,
                               1.0f, POINT{0, 0}),
                  0);
        for (int step = 0; step < kCount * (row.loop ? 2 : 1); ++step) {
            if (step > 0) {
                ASSERT_EQ(clock.Step(), 0) << step;
            }
            const int frame = texture.FrameFor(step % kCount);
            // The same frame decoded on the spot by a texture without clock or thread.
            CD3DMediaObjTexture alone(dev.Get(), nullptr);
            ASSERT_EQ(alone.Load(video, frame, frame + 1, 0, -1.0, SIZE{16, 16}, 3, row.mask, 1.0f, POINT{0, 0}),
                      0);
            ASSERT_EQ(bytes(texture.GetTexture()), bytes(alone.GetTexture()))
                << "row " << row.start << "-" << row.end << ", clock frame " << step << ", video frame " << frame;
        }
    }
    // Loaded again while its thread runs, with the frame it shows: the thread
    // stops first, and the new texture holds that frame too.
    CD3DFrameClock clock;
    clock.SetFps(25.0);
    clock.SetFrameCount(kCount);
    CD3DMediaObjTexture texture(dev.Get(), &clock);
    CD3DMediaObjTexture alone(dev.Get(), nullptr);
    for (CD3DMediaObjTexture* t : {&texture, &texture, &alone})
        ASSERT_EQ(t->Load(video, 12, 40, 0, -1.0, SIZE{16, 16}, 3, 0, 1.0f, POINT{0, 0}), 0);
    EXPECT_TRUE(texture.IsRunning());
    EXPECT_EQ(bytes(texture.GetTexture()), bytes(alone.GetTexture()));
}

TEST_F(D3DVideoTexture, ClockWithoutClientGives107AtOnce)
{
    EngineDevice dev(16, 16);
    CMpegVideo* video = Clip();
    ASSERT_NE(video, nullptr);
    NoClientClock clock;
    clock.SetFps(25.0);
    clock.SetFrameCount(120);
    CD3DMediaObjTexture texture(dev.Get(), &clock);
    EXPECT_EQ(texture.Load(video, 0, 0, 0, -1.0, SIZE{16, 16}, 3, 0, 1.0f, POINT{0, 0}), THREAD_CREATION_ERR);
    EXPECT_FALSE(texture.IsRunning());
    // Starting again gives the same answer; the ended thread was joined.
    EXPECT_EQ(texture.StartThread(), THREAD_CREATION_ERR);
}
