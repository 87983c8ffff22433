// Device life: creation, presentation and loss, texture creation through
// the helper library, fonts, the error trace and the test hooks.

#include "platform/d3d8/D3D8Hooks.h"
#include "platform/d3d8/D3D8Private.h"
#include "tests/platform/d3d8/D3D8TestDevice.h"

#include "platform/gdi/CGdiObject.h"

#include <QImage>

#include <algorithm>
#include <atomic>
#include <thread>

// Refusals stand next to successes along the creation chain: a version one too high gives null,
// adapter 1 fails the check that adapter 0 passes, and a device is refused before one is made.
TEST(D3D8Device, AdapterModeAndDeviceType)
{
    IDirect3D8* d3d = Direct3DCreate8(D3D_SDK_VERSION);
    ASSERT_NE(d3d, nullptr);
    EXPECT_EQ(Direct3DCreate8(D3D_SDK_VERSION + 1), nullptr);
    D3DDISPLAYMODE mode;
    ASSERT_EQ(d3d->GetAdapterDisplayMode(0, &mode), D3D_OK);
    EXPECT_GT(mode.Width, 0u);
    EXPECT_EQ(mode.Format, D3DFMT_X8R8G8B8);
    EXPECT_EQ(d3d->CheckDeviceType(0, D3DDEVTYPE_HAL, mode.Format, D3DFMT_A8R8G8B8, TRUE), D3D_OK);
    EXPECT_NE(d3d->CheckDeviceType(1, D3DDEVTYPE_HAL, mode.Format, D3DFMT_A8R8G8B8, TRUE), D3D_OK);
    D3DPRESENT_PARAMETERS pp;
    pp.Windowed = TRUE;
    pp.BackBufferWidth = 1;
    pp.BackBufferHeight = 1;
    // Both CreateDevice calls use the same parameters except this flag, so the automatic depth
    // buffer alone decides between refusal and success. The refused call must also leave the null
    // pointer as it was, since callers may test the pointer instead of the result.
    pp.EnableAutoDepthStencil = TRUE;
    IDirect3DDevice8* device = nullptr;
    EXPECT_NE(d3d->CreateDevice(0, D3DDEVTYPE_HAL, nullptr, 0, &pp, &device), D3D_OK);
    EXPECT_EQ(device, nullptr);
    pp.EnableAutoDepthStencil = FALSE;
    ASSERT_EQ(d3d->CreateDevice(0, D3DDEVTYPE_HAL, nullptr, 0, &pp, &device), D3D_OK);
    // The test never assigns BackBufferFormat; it expects the structure to hold the display mode's
    // format once the device exists.
    EXPECT_EQ(pp.BackBufferFormat, mode.Format);
    device->Release();
    d3d->Release();
}

TEST(D3D8Device, PresentHandsTheFrameToTheHeadlessPresenter)
{
    D3D8TestDevice dev(4, 3);
    // The headless frames are reached through free functions rather than through the device, so a
    // frame left by an earlier test could otherwise satisfy the checks below.
    D3DHeadlessClearFrames();
    // The four bytes differ (FF, 33, 66, 99), so channels swapped on the way from the target to
    // the QImage would change the pixel read below.
    dev->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF336699, 1.0f, 0);
    ASSERT_EQ(dev->Present(nullptr, nullptr, nullptr, nullptr), D3D_OK);
    const QImage frame = D3DHeadlessLastFrame(nullptr);
    ASSERT_EQ(frame.size(), QSize(4, 3));
    EXPECT_EQ(frame.pixel(2, 1), 0xFF336699u);
}

// Takes one device through loss, reset and recovery, then through a single planted failure. The
// steps build on each other, so their order matters.
TEST(D3D8Device, LostDeviceAndFailingPresent)
{
    D3D8TestDevice dev;
    D3DTestLoseDevice(dev.Get());
    EXPECT_EQ(dev->Present(nullptr, nullptr, nullptr, nullptr), D3DERR_DEVICELOST);
    // Asking moves the state on: the first call after the loss answers that the device is lost,
    // the second that it can be reset, with nothing done in between. A caller that polls until it
    // sees DEVICENOTRESET and then resets depends on this step.
    EXPECT_EQ(dev->TestCooperativeLevel(), D3DERR_DEVICELOST);
    EXPECT_EQ(dev->TestCooperativeLevel(), D3DERR_DEVICENOTRESET);
    D3DPRESENT_PARAMETERS pp;
    pp.Windowed = TRUE;
    pp.BackBufferWidth = 8;
    pp.BackBufferHeight = 8;
    ASSERT_EQ(dev->Reset(&pp), D3D_OK);
    EXPECT_EQ(dev->TestCooperativeLevel(), D3D_OK);
    EXPECT_EQ(dev->Present(nullptr, nullptr, nullptr, nullptr), D3D_OK);
    // The planted failure is used up by one Present. The call after it succeeds without a Reset,
    // so a failed Present by itself does not count as a lost device.
    D3DTestFailNext(D3DTestCall::Present, D3DERR_INVALIDCALL);
    EXPECT_EQ(dev->Present(nullptr, nullptr, nullptr, nullptr), D3DERR_INVALIDCALL);
    EXPECT_EQ(dev->Present(nullptr, nullptr, nullptr, nullptr), D3D_OK);
}

// Sizes go through the D3DX helper, which may change them before the device sees them; the level's
// description tells what was really made.
TEST(D3D8Device, TexturesAreZeroAndSizedAsTheHelperSays)
{
    D3D8TestDevice dev;
    struct Row {
        const char* name;
        UINT w, h;
        bool pow2;
        UINT expectW, expectH;
    };
    const Row rows[] = {
        {"zero becomes one", 0, 5, false, 1, 5},
        {"over 8192 is clamped", 9000, 3, false, 8192, 3},
        {"rounded up when the driver does", 300, 200, true, 512, 256},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // Set for every row, so the setting of one row cannot carry over into the next. With
        // rounding on, each side goes up to its own next power of two: 300 x 200 becomes 512 x
        // 256.
        D3DTestRoundTexturesToPow2(row.pow2);
        // The count of created textures runs on across rows, so only its difference says anything
        // about this call.
        const long before = D3DTestTexturesCreated();
        IDirect3DTexture8* texture = nullptr;
        ASSERT_EQ(D3DXCreateTexture(dev.Get(), row.w, row.h, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &texture), D3D_OK);
        EXPECT_EQ(D3DTestTexturesCreated(), before + 1);
        D3DSURFACE_DESC desc;
        ASSERT_EQ(texture->GetLevelDesc(0, &desc), D3D_OK);
        EXPECT_EQ(desc.Width, row.expectW);
        EXPECT_EQ(desc.Height, row.expectH);
        D3DLOCKED_RECT locked;
        ASSERT_EQ(texture->LockRect(0, &locked, nullptr, D3DLOCK_READONLY), D3D_OK);
        // Looks at the last texel of the size reported, not of the size asked for: for 512 x 256
        // that is index 131071. The storage must therefore cover the rounded size and be zero up
        // to its end. The index relies on rows without padding.
        EXPECT_EQ(static_cast<const std::uint32_t*>(locked.pBits)[desc.Width * desc.Height - 1], 0u);
        // A level that is already locked refuses a second lock, even when the first is read-only.
        // The single UnlockRect below belongs to the first lock.
        EXPECT_EQ(texture->LockRect(0, &locked, nullptr, 0), D3DERR_INVALIDCALL);
        texture->UnlockRect(0);
        texture->Release();
    }
    // The failure is planted in the device's CreateTexture but observed through the helper, which
    // has to pass the error on unchanged and leave the caller's pointer null.
    D3DTestFailNext(D3DTestCall::CreateTexture, E_OUTOFMEMORY);
    IDirect3DTexture8* texture = nullptr;
    EXPECT_EQ(D3DXCreateTexture(dev.Get(), 4, 4, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &texture), E_OUTOFMEMORY);
    EXPECT_EQ(texture, nullptr);
}

TEST(D3D8Device, RenderTargetDrawsAndReadsBack)
{
    D3D8TestDevice dev;
    IDirect3DSurface8* surface = nullptr;
    ASSERT_EQ(dev->CreateRenderTarget(5, 7, D3DFMT_A8R8G8B8, D3DMULTISAMPLE_NONE, TRUE, &surface), D3D_OK);
    ASSERT_EQ(dev->SetRenderTarget(surface, nullptr), D3D_OK);
    // The viewport is expected to follow the new target without a SetViewport call. Clear stays
    // within the viewport, so an old, smaller one would leave part of the surface unfilled.
    D3DVIEWPORT8 vp;
    dev->GetViewport(&vp);
    EXPECT_EQ(vp.Width, 5u);
    EXPECT_EQ(vp.Height, 7u);
    dev->Clear(0, nullptr, D3DCLEAR_TARGET, 0x80112233, 1.0f, 0);
    D3DLOCKED_RECT locked;
    ASSERT_EQ(surface->LockRect(&locked, nullptr, D3DLOCK_READONLY), D3D_OK);
    // Five pixels of 4 bytes make 20 bytes a row, so the rows are packed and the last pixel is
    // index 34. Its alpha of 0x80 comes back with the colour bytes unscaled: a clear stores the
    // value as given.
    EXPECT_EQ(locked.Pitch, 20);
    EXPECT_EQ(static_cast<const std::uint32_t*>(locked.pBits)[5 * 7 - 1], 0x80112233u);
    surface->UnlockRect();
    surface->Release();
}

TEST(D3D8Device, FontTextLiesInsideItsCalculatedRectangleInItsColour)
{
    D3D8TestDevice dev(160, 60);
    dev->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000, 1.0f, 0);
    CFont gdiFont;
    ASSERT_TRUE(gdiFont.CreatePointFont(120, u"Arial"));
    ID3DXFont* font = nullptr;
    ASSERT_EQ(D3DXCreateFont(dev.Get(), static_cast<HFONT>(gdiFont.GetSafeHandle()), &font), D3D_OK);
    // Starts as an empty rectangle at (20, 10). DT_CALCRECT draws nothing; it keeps the upper left
    // corner and moves the right and bottom edges out to fit the text.
    RECT rect{20, 10, 20, 10};
    const int height = font->DrawTextW(u"Hello", -1, &rect, DT_CALCRECT | DT_NOPREFIX, 0xFFFF0000);
    ASSERT_GT(height, 0);
    EXPECT_EQ(rect.left, 20);
    EXPECT_EQ(rect.top, 10);
    EXPECT_GT(rect.right, 30);
    ASSERT_EQ(font->Begin(), D3D_OK);
    // The drawing call gets a copy, because rect has to stay the calculated bounds that the pixels
    // are checked against.
    RECT place = rect;
    // DT_NOCLIP matters here: with clipping, text that ran past its rectangle would be cut off,
    // and the check for pixels outside could not see it.
    EXPECT_EQ(font->DrawTextW(u"Hello", -1, &place, DT_NOPREFIX | DT_NOCLIP, 0xFFFF0000), height);
    font->End();
    const auto px = dev.Pixels();
    int full = 0;
    for (int y = 0; y < 60; ++y)
        for (int x = 0; x < 160; ++x) {
            const std::uint32_t p = px[y * 160 + x];
            if (p == 0xFF000000u)
                continue;
            EXPECT_TRUE(x >= rect.left && x < rect.right && y >= rect.top && y < rect.bottom) << x << "," << y;
            // Smoothed glyph edges may be a darker red, since they mix red with the black
            // background, but green and blue have to stay zero.
            EXPECT_EQ(p & 0x0000FFFFu, 0u) << "only red";
            // Counts pixels of the full text colour. At least one is required, otherwise text that
            // is faint all over would pass the checks above.
            full += (p == 0xFFFF0000u);
        }
    EXPECT_GT(full, 0);
    font->Release();
}

namespace {
// The hook is a plain function pointer and cannot capture a counter, so the count is global. It is
// atomic because a box raised on the worker thread would be counted there.
std::atomic<int> g_boxes{0};
void CountBox(LPCWSTR)
{
    ++g_boxes;
}
}  // namespace

TEST(D3D8Device, TraceBoxOnlyOnTheInterfaceThread)
{
    D3DSetTraceBoxHook(&CountBox);
    g_boxes = 0;
    // TRUE asks for a box, yet from a thread other than the test's own none may appear. The join
    // comes before the count is read, so the trace has finished by then.
    std::thread worker([] { DXTraceW(".\\create\\D3DMediaObjTexture", 178, E_FAIL, u"Could not lock", TRUE); });
    worker.join();
    EXPECT_EQ(g_boxes, 0);
    // The trace hands back the error it was given, with or without a box, so callers can return
    // its result directly.
    EXPECT_EQ(DXTraceW("file", 1, D3DERR_DEVICELOST, u"text", FALSE), D3DERR_DEVICELOST);
    EXPECT_EQ(g_boxes, 0);
    DXTraceW("file", 2, D3DERR_DEVICELOST, u"text", TRUE);
    EXPECT_EQ(g_boxes, 1);
    D3DSetTraceBoxHook(nullptr);
    EXPECT_EQ(QString::fromUtf16(DXGetErrorString8(D3DERR_DEVICELOST)), QStringLiteral("D3DERR_DEVICELOST"));
}

namespace {
// A presenter that presents again from inside, as a window repainting at
// once would.
class RecordingPresenter : public ID3DPresenter {
public:
    explicit RecordingPresenter(IDirect3DDevice8* device) : m_device(device) {}
    void PresentFrame(HWND window, const QImage& frame) override
    {
        m_window = window;
        m_last = frame;
        // The frame and the count are stored before the nested Present. That call enters here
        // again, finds the count at 1, raises it to 2 and stops; if the count were raised after
        // the call, the nesting would not end.
        if (++m_frames == 1)
            m_device->Present(nullptr, nullptr, nullptr, nullptr);
    }
    // Borrowed: the presenter neither adds a reference nor releases one, so the device has to
    // outlive it.
    IDirect3DDevice8* m_device;
    HWND m_window = nullptr;
    QImage m_last;
    int m_frames = 0;
};
}  // namespace

TEST(D3D8Device, RegisteredPresenterTakesTheFramesAndMayPresentAgain)
{
    D3D8TestDevice dev(3, 2);
    D3DHeadlessClearFrames();
    RecordingPresenter presenter(dev.Get());
    D3DSetPresenter(&presenter);
    dev->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF0000FF, 1.0f, 0);
    // The outer Present must still succeed although a second one ran inside it. A lock held across
    // the presenter call that one thread cannot take twice would hang here.
    EXPECT_EQ(dev->Present(nullptr, nullptr, nullptr, nullptr), D3D_OK);
    // The presenter is a local object, so it is unregistered before the scope ends; a pointer left
    // behind would dangle at the next Present.
    D3DSetPresenter(nullptr);
    EXPECT_EQ(presenter.m_frames, 2);
    EXPECT_EQ(presenter.m_last.pixel(2, 1), 0xFF0000FFu);
    EXPECT_TRUE(D3DHeadlessLastFrame(nullptr).isNull()) << "the headless presenter saw nothing";
}

// A texture filled once (an image, a still frame) holds its texels once; one
// filled again and again (a video) keeps one spare set for the next fill, no more.
TEST(D3D8Device, ATextureKeepsASpareSetOnlyOnceItIsFilledAgain)
{
    D3D8TestDevice dev(4, 3);
    const struct {
        const char* name;
        // The flags of the locks to make, in order. The held counts follow from a 3 x 2 texture:
        // one set is 6 texels, a set and its spare are 12, and five fills still hold 12.
        std::vector<DWORD> fills;
        std::size_t held;
    } cases[] = {
        {"created only", {}, 6},
        {"one discarding fill", {D3DLOCK_DISCARD}, 6},
        {"one plain fill", {0}, 6},
        {"two discarding fills", {D3DLOCK_DISCARD, D3DLOCK_DISCARD}, 12},
        {"a plain fill, then a discarding one", {0, D3DLOCK_DISCARD}, 12},
        {"five discarding fills", {D3DLOCK_DISCARD, D3DLOCK_DISCARD, D3DLOCK_DISCARD, D3DLOCK_DISCARD, D3DLOCK_DISCARD}, 12},
    };
    for (const auto& c : cases) {
        IDirect3DTexture8* texture = nullptr;
        ASSERT_EQ(dev->CreateTexture(3, 2, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &texture), D3D_OK);
        // Doubles as the number of fills so far: 0 means that the texture was only created and
        // must read as zeros.
        std::uint32_t value = 0;
        for (const DWORD flags : c.fills) {
            D3DLOCKED_RECT locked;
            ASSERT_EQ(texture->LockRect(0, &locked, nullptr, flags), D3D_OK);
            ++value;
            // Each fill writes its own numbers, so leftovers of another fill would show: the
            // second writes 20 to 25, the fifth 50 to 55.
            for (int i = 0; i < 6; ++i)
                static_cast<std::uint32_t*>(locked.pBits)[i] = value * 10 + static_cast<std::uint32_t>(i);
            texture->UnlockRect(0);
        }
        // Taken before the read-only lock below, so the figure comes from the fills alone.
        EXPECT_EQ(texture->Store().HeldTexels(), c.held) << c.name;
        D3DLOCKED_RECT locked;
        ASSERT_EQ(texture->LockRect(0, &locked, nullptr, D3DLOCK_READONLY), D3D_OK);
        for (std::uint32_t i = 0; i < 6; ++i)
            EXPECT_EQ(static_cast<const std::uint32_t*>(locked.pBits)[i], value == 0 ? 0u : value * 10 + i) << c.name;
        texture->UnlockRect(0);
        texture->Release();
    }
}

// A video texture is filled frame after frame on its decoder thread while the
// render thread draws from snapshots of it and lets them go. Each snapshot
// stays whole while it is read, and the pixels of an earlier fill are written
// again only after their last reader is done with them (the thread checker
// sees that order); the store still keeps its one spare set.
TEST(D3D8Device, SnapshotsStayWholeWhileAnotherThreadFillsTheTextureAgainAndAgain)
{
    D3D8TestDevice dev(4, 3);
    constexpr UINT kSide = 64;
    constexpr std::size_t kTexels = kSide * kSide;
    IDirect3DTexture8* texture = nullptr;
    ASSERT_EQ(dev->CreateTexture(kSide, kSide, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &texture), D3D_OK);
    // Both threads use the store through the texture, which is why the texture is released only
    // after the decoder has been joined.
    d3d8_detail::PixelStore& store = texture->Store();
    std::atomic<bool> filled{false};
    std::thread decoder([&] {
        for (std::uint32_t frame = 1; frame <= 3000; ++frame) {
            D3DLOCKED_RECT locked;
            // Nothing is cleared first because the fill below overwrites every texel; whatever the
            // lock hands out is gone before the unlock publishes it.
            if (texture->LockRect(0, &locked, nullptr, D3DLOCK_DISCARD | D3DLOCK_UNCLEARED) != D3D_OK) {
                ADD_FAILURE() << "lock refused at frame " << frame;
                break;
            }
            // A frame is one value throughout, so a snapshot that mixes two frames holds unequal
            // texels. The zeros from before the first frame are uniform as well.
            std::fill_n(static_cast<std::uint32_t*>(locked.pBits), kTexels, frame);
            EXPECT_EQ(texture->UnlockRect(0), D3D_OK);
        }
        // Reached after a refused lock too, since that case breaks out of the loop instead of
        // returning. If it were skipped, the reading loop below would never end.
        filled = true;
    });
    std::vector<std::uint32_t> read(kTexels);
    std::size_t torn = 0;
    while (!filled) {
        {
            const std::shared_ptr<const d3d8_detail::PixelStore::Pixels> pixels = store.Snapshot();
            std::copy(pixels->begin(), pixels->end(), read.begin());
            // Read again: nothing may have changed under the snapshot meanwhile.
            torn += !std::equal(pixels->begin(), pixels->end(), read.begin());
        }
        // Checked after letting go, while the decoder may take those pixels back.
        torn += std::count_if(read.begin(), read.end(), [&](std::uint32_t v) { return v != read.front(); }) != 0;
    }
    decoder.join();
    EXPECT_EQ(torn, 0u);
    // Two sets of 64 x 64 texels, 8192 in all: the published one and one spare, however many
    // frames were filled while snapshots were held.
    EXPECT_EQ(store.HeldTexels(), 2 * kTexels);
    texture->Release();
}

TEST(D3D8Device, ReadOnlyLocksSeeNoLaterDrawingAndDiscardingLocksPublishWhatIsWritten)
{
    D3D8TestDevice dev(4, 3);
    IDirect3DSurface8* surface = nullptr;
    // GetRenderTarget hands out a reference of its own, which the Release further down gives back.
    dev->GetRenderTarget(&surface);
    dev->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF112233, 1.0f, 0);
    D3DLOCKED_RECT locked;
    ASSERT_EQ(surface->LockRect(&locked, nullptr, D3DLOCK_READONLY), D3D_OK);
    // Drawing while the read-only lock is held leaves the locked pixels as they were.
    dev->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF445566, 1.0f, 0);
    // Index 11 is the last pixel of the 4 x 3 target, (3, 2), the same one that is read after the
    // unlock with the newer colour.
    EXPECT_EQ(static_cast<const std::uint32_t*>(locked.pBits)[11], 0xFF112233u);
    surface->UnlockRect();
    EXPECT_EQ(dev.At(3, 2), 0xFF445566u);
    surface->Release();

    IDirect3DTexture8* texture = dev.Texture(2, 2, {1, 2, 3, 4});
    // Several rounds are needed for the store to take replaced texels back. They write 0 to 3, 10
    // to 13 and 20 to 23, so what an earlier round left behind differs from both the expected
    // zeros and the new values.
    for (std::uint32_t round = 0; round < 3; ++round) {
        ASSERT_EQ(texture->LockRect(0, &locked, nullptr, D3DLOCK_DISCARD), D3D_OK);
        // Cleared, also when the store takes back the texels an earlier round replaced.
        for (std::uint32_t i = 0; i < 4; ++i)
            EXPECT_EQ(static_cast<const std::uint32_t*>(locked.pBits)[i], 0u);
        for (std::uint32_t i = 0; i < 4; ++i)
            static_cast<std::uint32_t*>(locked.pBits)[i] = 10 * round + i;
        texture->UnlockRect(0);
        ASSERT_EQ(texture->LockRect(0, &locked, nullptr, D3DLOCK_READONLY), D3D_OK);
        for (std::uint32_t i = 0; i < 4; ++i)
            EXPECT_EQ(static_cast<const std::uint32_t*>(locked.pBits)[i], 10 * round + i);
        texture->UnlockRect(0);
    }
    // A lock without discarding starts from the published texels.
    ASSERT_EQ(texture->LockRect(0, &locked, nullptr, 0), D3D_OK);
    static_cast<std::uint32_t*>(locked.pBits)[0] = 99;
    texture->UnlockRect(0);
    ASSERT_EQ(texture->LockRect(0, &locked, nullptr, D3DLOCK_READONLY), D3D_OK);
    EXPECT_EQ(static_cast<const std::uint32_t*>(locked.pBits)[0], 99u);
    // Texel 3 was not written under the last lock, so it still holds 10 x 2 + 3 = 23 from the
    // final round.
    EXPECT_EQ(static_cast<const std::uint32_t*>(locked.pBits)[3], 23u);
    texture->UnlockRect(0);
    texture->Release();
}

TEST(D3D8Device, UnclearedDiscardingLocksPublishWhatIsWrittenAndOnlyAtTheUnlock)
{
    D3D8TestDevice dev(2, 2);
    IDirect3DTexture8* texture = dev.Texture(2, 2, {0xFF000001, 0xFF000002, 0xFF000003, 0xFF000004});
    dev->SetTexture(0, texture);
    // Selecting the first argument, the texture by default, passes the texel straight to the
    // pixel, so the target can be compared with the texels directly.
    dev->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
    dev->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_SELECTARG1);
    // Holds what was last published. It moves on only after the unlock, so the first comparison of
    // a round still expects the texels of the round before.
    std::vector<std::uint32_t> shown = {0xFF000001, 0xFF000002, 0xFF000003, 0xFF000004};
    for (std::uint32_t round = 1; round <= 4; ++round) {
        D3DLOCKED_RECT locked;
        ASSERT_EQ(texture->LockRect(0, &locked, nullptr, D3DLOCK_DISCARD | D3DLOCK_UNCLEARED), D3D_OK);
        // Every texel is written, because an uncleared lock promises nothing about what is there.
        // The value carries round and index: texel 3 of round 2 is 0xFF000203.
        for (std::uint32_t i = 0; i < 4; ++i)
            static_cast<std::uint32_t*>(locked.pBits)[i] = 0xFF000000u | (round << 8) | i;
        // Drawn while the lock is held, the texture still shows what was published.
        dev.Quad(0, 0, 2, 2, 0xFFFFFFFF);
        EXPECT_EQ(dev.Pixels(), shown) << "round " << round;
        texture->UnlockRect(0);
        for (std::uint32_t i = 0; i < 4; ++i)
            shown[i] = 0xFF000000u | (round << 8) | i;
        dev.Quad(0, 0, 2, 2, 0xFFFFFFFF);
        EXPECT_EQ(dev.Pixels(), shown) << "round " << round;
    }
    dev->SetTexture(0, nullptr);
    texture->Release();
}
