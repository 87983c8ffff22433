// The off-screen renderer: opening again, frames read with offsets into the
// buffer or the surface, offsets beyond either, failures of the device layer
// and the render states it sets.

#include "tests/create/CreateTestSupport.h"
#include "tests/create/SceneTestSupport.h"

#include "core/text/DvdErr.h"
#include "create/CD3DQuad.h"
#include "create/CD3DTextureSource.h"
#include "create/CD3DRenderToBuffer.h"

#include <memory>

using namespace scenetest;

namespace {

/// pixel (x, y) of a 16 x 12 frame: red x, green y.
std::uint32_t Pattern(int x, int y)
{
    // Every pixel has its own value, so a copy shifted by a single row or column is detected. The
    // largest channels are 15 * 10 = 150 and 11 * 10 = 110, which fit a byte.
    return 0xFF000000u | static_cast<std::uint32_t>(x * 10) << 16 | static_cast<std::uint32_t>(y * 10) << 8;
}

/// One picture quad over the whole 16 x 12 scene.
class PatternScene : public CD3DScene {
public:
    // Reset is called here because virtual calls still reach this class's Clear and m_quad still
    // exists. Neither would hold in the base class destructor.
    ~PatternScene() override { Reset(TRUE, TRUE); }
    int Build() override
    {
        BeginBuild();
        // Without a source the build succeeds and leaves the scene empty.
        if (!GetSource())
            return 0;
        // One scene unit equals one pixel, so the quad from -8 to 8 and 6 to -6 covers the frame
        // exactly and the image is copied without scaling.
        SetProjection(16, 12);
        // The list receives a plain pointer while m_quad keeps ownership, so the quad has to live
        // until Clear. It is added only after its image was set; otherwise the error code goes
        // back to the caller.
        return BuildDrawables([&](CD3DDrawList& list) {
            m_quad = std::make_unique<CD3DQuad>();
            m_quad->SetDevice(GetDevice());
            m_quad->SetRect(RECT{-8, 6, 8, -6});
            if (int r = m_quad->SetImage(0, &m_image, CD3DTextureSource::FIT_STRETCH, 1.0f, POINT{0, 0}))
                return r;
            list.push_back(m_quad.get());
            return 0;
        });
    }
    void Clear() override { m_quad.reset(); }

private:
    MemoryImage m_image{16, 12, &Pattern};
    std::unique_ptr<CD3DQuad> m_quad;
};

// Members are destroyed in reverse order, so the scene goes before the renderer it was added to.
struct Opened {
    CD3DRenderToBuffer renderer;
    PatternScene scene;
    TestSource source;
    Opened()
    {
        // The clear colour is blue and Pattern has no blue at all, so any pixel the quad misses
        // fails the comparison.
        EXPECT_EQ(renderer.Open(SIZE{16, 12}, 25.0, 5, 0xFF0000FF, SIZE{0, 0}), 0);
        scene.SetSource(&source);
        EXPECT_EQ(renderer.AddScene(&scene), 0);
    }
};

}  // namespace

TEST(D3DRenderToBuffer, OffsetsMoveTheCopyAndOffsetsBeyondCopyNothing)
{
    Opened o;
    constexpr std::uint32_t kUntouched = 0x01010101;
    // The last six fields give the expected copy: where it starts in the buffer, which surface
    // pixel goes there, and its size.
    struct Row {
        int bufferW, bufferH, x, y;
        int firstX, firstY;  // where surface pixel (sx0, sy0) lands
        int sx0, sy0;
        int copiedW, copiedH;
    };
    // A positive offset skips surface pixels and a negative one moves the copy into the buffer.
    // With 5, -2, surface columns 5..15 start at buffer column 0 and rows 0..9 start at row 2,
    // giving 11 x 10 pixels.
    const Row rows[] = {
        {16, 12, 0, 0, 0, 0, 0, 0, 16, 12},
        {16, 12, -4, 0, 4, 0, 0, 0, 12, 12},   // 12 pixels per row, 4 in
        {16, 12, 0, 3, 0, 0, 0, 3, 16, 9},     // the top three rows skipped
        {16, 12, 5, -2, 0, 2, 5, 0, 11, 10},
        {10, 6, 0, 0, 0, 0, 0, 0, 10, 6},      // a smaller buffer
        {16, 12, 16, 0, 0, 0, 0, 0, 0, 0},     // at or beyond the frame: nothing
        {16, 12, 40, 50, 0, 0, 0, 0, 0, 0},
        {16, 12, -16, 0, 0, 0, 0, 0, 0, 0},    // at or beyond the buffer: nothing
        {16, 12, 0, -30, 0, 0, 0, 0, 0, 0},
    };
    for (const Row& row : rows) {
        std::vector<std::uint32_t> buffer(static_cast<std::size_t>(row.bufferW) * row.bufferH, kUntouched);
        // There are more rows in the table than the five frames the renderer was opened with, so
        // each read starts again at frame 0.
        ASSERT_EQ(o.renderer.Seek(0), 0);
        // The result is 0 even when the offsets leave nothing to copy; only the untouched buffer
        // shows the difference.
        ASSERT_EQ(o.renderer.ReadFrame(reinterpret_cast<std::uint8_t*>(buffer.data()), row.bufferW, row.bufferH,
                                       row.bufferW * 4, row.x, row.y),
                  0);
        for (int by = 0; by < row.bufferH; ++by) {
            for (int bx = 0; bx < row.bufferW; ++bx) {
                const int dx = bx - row.firstX, dy = by - row.firstY;
                const bool copied = dx >= 0 && dy >= 0 && dx < row.copiedW && dy < row.copiedH;
                const std::uint32_t expected = copied ? Pattern(row.sx0 + dx, row.sy0 + dy) : kUntouched;
                ASSERT_EQ(buffer[static_cast<std::size_t>(by) * row.bufferW + bx], expected)
                    << row.x << "," << row.y << " at " << bx << "," << by;
            }
        }
    }
    // A negative stride writes upwards from the last row of a bottom-up buffer.
    std::vector<std::uint32_t> buffer(16 * 12, kUntouched);
    ASSERT_EQ(o.renderer.Seek(0), 0);
    // The pointer addresses the start of the last row and the stride of -64 bytes steps back 16
    // pixels a row, so surface row 0 ends up in buffer row 11 and row 11 in row 0.
    ASSERT_EQ(o.renderer.ReadFrame(reinterpret_cast<std::uint8_t*>(buffer.data() + 11 * 16), 16, 12, -64, 0, 0), 0);
    EXPECT_EQ(buffer[11 * 16 + 3], Pattern(3, 0));
    EXPECT_EQ(buffer[0 * 16 + 3], Pattern(3, 11));
}

TEST(D3DRenderToBuffer, OpenAgainKeepsOrReplacesTheSurface)
{
    CD3DRenderToBuffer renderer;
    ASSERT_EQ(renderer.Open(SIZE{16, 12}, 25.0, 5, 0, SIZE{0, 0}), 0);
    // Kept only to compare addresses after the next Open; it is neither used nor released.
    IDirect3DSurface8* first = renderer.GetSurface();
    IDirect3DDevice8* device = renderer.GetDevice();
    // The size is unchanged, so the surface stays while the frame rate and the count are taken
    // over.
    ASSERT_EQ(renderer.Open(SIZE{16, 12}, 10.0, 7, 0, SIZE{0, 0}), 0);
    EXPECT_EQ(renderer.GetSurface(), first);
    EXPECT_EQ(renderer.GetFrameCount(), 7);
    EXPECT_DOUBLE_EQ(renderer.GetClock().GetFps(), 10.0);
    // A new size needs another surface but must keep the device, otherwise whatever was created on
    // that device would be lost.
    ASSERT_EQ(renderer.Open(SIZE{20, 8}, 10.0, 7, 0, SIZE{0, 0}), 0);
    EXPECT_EQ(renderer.GetDevice(), device);
    EXPECT_EQ(renderer.GetWidth(), 20);
    EXPECT_EQ(renderer.GetHeight(), 8);
    // The states the scenes draw with.
    DWORD value = 0;
    device->GetRenderState(D3DRS_CULLMODE, &value);
    EXPECT_EQ(value, static_cast<DWORD>(D3DCULL_NONE));
    device->GetRenderState(D3DRS_DESTBLEND, &value);
    EXPECT_EQ(value, static_cast<DWORD>(D3DBLEND_INVSRCALPHA));
}

TEST(D3DRenderToBuffer, FailuresOfTheDeviceLayer)
{
    struct Row {
        D3DTestCall call;
        int result;
    };
    // Each row makes one device layer call fail and names the error Open has to turn it into. Two
    // different calls share the code for a device that cannot be created.
    for (const Row& row : {Row{D3DTestCall::Create, D3D_INIT_ERR},
                           Row{D3DTestCall::DisplayMode, D3D_CANNOT_CREATE_DEVICE},
                           Row{D3DTestCall::CreateDevice, D3D_CANNOT_CREATE_DEVICE},
                           Row{D3DTestCall::CreateRenderTarget, D3D_CANNOT_CREATE_SURFACE},
                           Row{D3DTestCall::SetRenderTarget, D3D_CANNOT_SET_RENDERTARGET}}) {
        CD3DRenderToBuffer renderer;
        // Set right before Open, so that Open is what runs into the failure.
        D3DTestFailNext(row.call, D3DERR_INVALIDCALL);
        EXPECT_EQ(renderer.Open(SIZE{16, 12}, 25.0, 9, 0, SIZE{0, 0}), row.result) << static_cast<int>(row.call);
        // Whatever the result the clock is set.
        EXPECT_EQ(renderer.GetFrameCount(), 9);
        // Clears the test layer's state so that nothing from this row reaches the next.
        D3DTestReset();
    }
    // A frame whose read-back failed stays pending and is rendered again.
    Opened o;
    std::vector<std::uint32_t> buffer(16 * 12, 0);
    D3DTestFailNext(D3DTestCall::LockRect, D3DERR_INVALIDCALL);
    // The failed read leaves the clock at frame 0. The retry delivers that same frame and still
    // leaves it at 0; only the read after it moves to 1, so the clock advances at the start of a
    // read that follows a successful one.
    EXPECT_EQ(o.renderer.ReadFrame(reinterpret_cast<std::uint8_t*>(buffer.data()), 16, 12, 64, 0, 0), -110);
    EXPECT_EQ(o.renderer.GetClock().GetFrame(), 0);
    EXPECT_EQ(o.renderer.ReadFrame(reinterpret_cast<std::uint8_t*>(buffer.data()), 16, 12, 64, 0, 0), 0);
    EXPECT_EQ(o.renderer.GetClock().GetFrame(), 0);
    EXPECT_EQ(buffer[5], Pattern(5, 0));
    EXPECT_EQ(o.renderer.ReadFrame(reinterpret_cast<std::uint8_t*>(buffer.data()), 16, 12, 64, 0, 0), 0);
    EXPECT_EQ(o.renderer.GetClock().GetFrame(), 1);
    D3DTestReset();
}
