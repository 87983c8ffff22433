// The view and the scene base: rendering, presenting, device changes, slots
// of deleted scenes, build failures and device loss.

#include "tests/create/CreateTestSupport.h"

#include "core/text/DvdErr.h"
#include "create/CD3DClock.h"
#include "platform/d3d8/D3D8Hooks.h"

#include <QImage>

namespace {

// 16 x 16 scene: the quad's centred rectangle covers pixels 4..11 x 4..11.
const RECT kMiddle{-4, 4, 4, -4};

// Turns a number into a window handle that is never dereferenced here. It serves as a key: the
// device presents to it, and the frame is looked up again under the same number.
HWND FakeWindow(std::uintptr_t n)
{
    return reinterpret_cast<HWND>(n);
}

}  // namespace

TEST(D3DView, WithoutScenesPresentsItsClearColour)
{
    EngineDevice dev(8, 8, FakeWindow(0x51));
    CD3DView view;
    // Nothing is attached yet, so rendering must report failure instead of touching a device.
    EXPECT_EQ(view.Render(TRUE, 0xFFFFFFFF), D3D_RENDER_FAIL);
    CD3DFrameClock clock;
    ASSERT_EQ(view.SetDevice(dev.Get(), &clock), 0);
    ASSERT_EQ(view.Render(TRUE, 0xFFAAAAAA), 0);
    const QImage frame = D3DHeadlessLastFrame(FakeWindow(0x51));
    ASSERT_EQ(frame.size(), QSize(8, 8));
    EXPECT_EQ(frame.pixel(3, 5), 0xFFAAAAAAu);
    // The clock is declared after the view and so is destroyed first; detaching here happens while
    // both still exist.
    view.SetDevice(nullptr, nullptr);
}

TEST(D3DView, SceneDrawsAfterAddingAndSlotsOfDeletedScenesAreSkipped)
{
    EngineDevice dev(16, 16);
    CD3DFrameClock clock;
    CD3DView view;
    TestSource source;
    // Allocated on the heap so the test can delete it while the view still holds its slot.
    auto* scene = new QuadScene(16, 16, {{kMiddle, 0xFF00FF00}});
    // Without a device nothing is built.
    ASSERT_EQ(view.AddScene(scene), 0);
    EXPECT_EQ(scene->SetSource(&source), 0);
    EXPECT_EQ(scene->m_builds, 0);
    ASSERT_EQ(view.SetDevice(dev.Get(), &clock), 0);
    // Attaching the device is what triggers the one build; neither adding the scene nor setting
    // its source did.
    EXPECT_EQ(scene->m_builds, 1);
    ASSERT_EQ(view.Render(FALSE, 0xFF000000), 0);
    // Scene coordinates are centred with y up, so x -4..4 becomes 8-4=4 up to 8+4=12, with 12
    // excluded. Pixels 4 and 11 are therefore inside, 3 and 12 outside.
    EXPECT_EQ(dev.At(4, 4), 0xFF00FF00u);
    EXPECT_EQ(dev.At(3, 4), 0xFF000000u);
    EXPECT_EQ(dev.At(11, 11), 0xFF00FF00u);
    EXPECT_EQ(dev.At(12, 11), 0xFF000000u);
    // The scene is deleted without being removed from the view. Its slot stays counted, and the
    // next render must pass over it and leave just the clear colour.
    delete scene;
    EXPECT_EQ(view.GetSlotCount(), 1);
    ASSERT_EQ(view.Render(FALSE, 0xFF000000), 0);
    EXPECT_EQ(dev.At(4, 4), 0xFF000000u);
    view.SetDevice(nullptr, nullptr);
}

TEST(D3DView, SceneWithoutSourceBuildsNothingAndIsNotDrawn)
{
    EngineDevice dev(16, 16);
    CD3DFrameClock clock;
    CD3DView view;
    QuadScene scene(16, 16, {{kMiddle, 0xFF00FF00}});
    view.SetDevice(dev.Get(), &clock);
    ASSERT_EQ(view.AddScene(&scene), 0);
    // A missing source is not an error: the scene still gets a slot, but one marked invalid, which
    // rendering leaves out.
    EXPECT_EQ(scene.GetSlot()->m_valid, 0);
    ASSERT_EQ(view.Render(FALSE, 0xFF000000), 0);
    EXPECT_EQ(dev.At(6, 6), 0xFF000000u);
    view.SetDevice(nullptr, nullptr);
}

TEST(D3DView, NoDeviceEmptiesEverySlotAndNewDeviceRebuildsInSlotOrder)
{
    EngineDevice dev(16, 16);
    CD3DFrameClock clock;
    CD3DView view;
    TestSource source;
    int order = 0;
    QuadScene first(16, 16, {{kMiddle, 0xFFFF0000}}, &order, 1);
    // This smaller quad covers pixels 6..9, so (7, 7) lies in both scenes and (4, 4) in the first
    // alone.
    QuadScene second(16, 16, {{RECT{-2, 2, 2, -2}, 0xFF0000FF}}, &order, 2);
    first.SetSource(&source);
    second.SetSource(&source);
    view.SetDevice(dev.Get(), &clock);
    view.AddScene(&first);
    view.AddScene(&second);
    ASSERT_EQ(view.Render(FALSE, 0), 0);
    EXPECT_EQ(dev.At(7, 7), 0xFF0000FFu) << "later scenes lie on top";
    EXPECT_EQ(dev.At(4, 4), 0xFFFF0000u);
    // Leave a texture bound on every stage, as a drawable would.
    IDirect3DTexture8* texture = nullptr;
    dev->CreateTexture(2, 2, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &texture);
    for (DWORD s = 0; s < 8; ++s)
        dev->SetTexture(s, texture);

    // Detaching must also unbind all eight stages, since a bound texture is kept referenced by the
    // device.
    ASSERT_EQ(view.SetDevice(nullptr, nullptr), 0);
    for (DWORD s = 0; s < 8; ++s) {
        IDirect3DTexture8* bound = nullptr;
        dev->GetTexture(s, &bound);
        EXPECT_EQ(bound, nullptr) << s;
    }
    texture->Release();
    for (QuadScene* scene : {&first, &second}) {
        // The scenes keep their slots while detached; the slots are just emptied, which lets the
        // next device refill them in place.
        ASSERT_NE(scene->GetSlot(), nullptr);
        EXPECT_EQ(scene->GetSlot()->m_valid, 0);
        EXPECT_TRUE(scene->GetSlot()->m_list.empty());
        EXPECT_EQ(scene->GetDevice(), nullptr);
        EXPECT_TRUE(scene->m_quads.empty());
    }
    // Cleared so that the builds made by AddScene above don't count; 12 then reads as scene 1
    // followed by scene 2.
    order = 0;
    ASSERT_EQ(view.SetDevice(dev.Get(), &clock), 0);
    EXPECT_EQ(order, 12);
    EXPECT_EQ(first.GetClock(), &clock);
    view.SetDevice(nullptr, nullptr);
}

TEST(D3DView, FailedBuildDropsTheNewSlotAndStopsASetDevice)
{
    EngineDevice dev(16, 16);
    CD3DFrameClock clock;
    CD3DView view;
    TestSource source;
    QuadScene good(16, 16, {{kMiddle, 0xFFFF0000}});
    QuadScene bad(16, 16, {});
    good.SetSource(&source);
    bad.SetSource(&source);
    bad.m_failWith = D3D_CANNOT_CREATE_TEXTURE;
    view.SetDevice(dev.Get(), &clock);
    ASSERT_EQ(view.AddScene(&good), 0);
    // AddScene passes on the build's own error code and takes back the slot it had just made,
    // leaving the good scene's slot alone.
    EXPECT_EQ(view.AddScene(&bad), D3D_CANNOT_CREATE_TEXTURE);
    EXPECT_EQ(view.GetSlotCount(), 1);
    EXPECT_EQ(bad.GetSlot(), nullptr);
    EXPECT_EQ(bad.GetDevice(), nullptr);
    // A scene without a slot cannot build drawables.
    bad.m_failWith = 0;
    // The forced failure is switched off first, so this error can come from the missing slot only.
    EXPECT_EQ(bad.Attach(dev.Get(), &clock, nullptr), D3D_CANNOT_BUILD_MEDIA_OBJ_LIST);
    bad.Reset(TRUE, TRUE);
    view.SetDevice(nullptr, nullptr);
}

TEST(D3DView, LostDeviceGives804AndOtherPresentFailures803)
{
    EngineDevice dev(8, 8);
    CD3DFrameClock clock;
    CD3DView view;
    view.SetDevice(dev.Get(), &clock);
    D3DTestLoseDevice(dev.Get());
    EXPECT_EQ(view.Render(FALSE, 0), 0) << "without present the loss is not seen";
    EXPECT_EQ(view.Render(TRUE, 0), D3D_DEVICE_LOST);
    // The two queries differ on purpose: the first still reports the device as lost, the second
    // that it can be reset. Reset is called only after that second state is reached.
    EXPECT_EQ(dev->TestCooperativeLevel(), D3DERR_DEVICELOST);
    EXPECT_EQ(dev->TestCooperativeLevel(), D3DERR_DEVICENOTRESET);
    // The view lets go of the device before the reset, because Direct3D 8 refuses to reset while
    // default-pool resources are still held.
    view.SetDevice(nullptr, nullptr);
    D3DPRESENT_PARAMETERS pp;
    pp.Windowed = TRUE;
    pp.BackBufferWidth = 8;
    pp.BackBufferHeight = 8;
    ASSERT_EQ(dev->Reset(&pp), D3D_OK);
    // A reset puts the render states back to their defaults, so they have to be set again before
    // drawing.
    dev.SetStates();
    ASSERT_EQ(view.SetDevice(dev.Get(), &clock), 0);
    EXPECT_EQ(view.Render(TRUE, 0xFF102030), 0);
    EXPECT_EQ(dev.At(1, 1), 0xFF102030u);
    // An internal driver error while presenting is reported like a lost device; the invalid call
    // below gives the plain present failure instead.
    D3DTestFailNext(D3DTestCall::Present, D3DERR_DRIVERINTERNALERROR);
    EXPECT_EQ(view.Render(TRUE, 0), D3D_DEVICE_LOST);
    D3DTestFailNext(D3DTestCall::Present, D3DERR_INVALIDCALL);
    EXPECT_EQ(view.Render(TRUE, 0), D3D_PRESENT_FAIL);
    view.SetDevice(nullptr, nullptr);
}
