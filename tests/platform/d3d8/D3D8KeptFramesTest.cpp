// A device that keeps its frames draws and presents only what changed, and
// what it presents is what drawing every frame whole presents: two devices
// draw the same frames, one of them keeping them.

#include "platform/d3d8/D3D8Hooks.h"
#include "tests/platform/d3d8/D3D8TestDevice.h"

#include "platform/gdi/CGdiObject.h"

#include <QImage>

#include <cstring>
#include <random>
#include <string>

namespace {

// Both tests size their devices by these values, and X and Y divide by them, so a device of
// another size would show the shapes stretched.
constexpr UINT kWidth = 192;
constexpr UINT kHeight = 128;

// What a frame shows: a backdrop stretched with linear filtering, a picture
// copied texel for texel, a half-transparent quad, an outline, lines across
// the whole frame and a caption. Everything but the backdrop can move.
struct Frame {
    // Upper left corner in pixels. Draw makes the quad 20 x 12, the size of the picture texture,
    // which is what lets point sampling copy it; the outline follows the same corner.
    int pictureX = 10, pictureY = 8;
    int glassX = 40;
    int lineX = 30;  // negative: no vertical line
    int captionX = 4;
    // The cross's horizontal line lies at half this value: column 100 puts it on row 50.
    int crossX = -1;  // negative: no marker cross (one line list across the whole frame)
    std::u16string caption = u"Name";
    DWORD glassColour = 0x80204060;
    // Nothing puts the old texels back, so the frames after such a step still show the new
    // backdrop.
    bool newBackdrop = false;  // the backdrop's texels change before this frame
};

// One device with textures and a font of its own, so a change made through one fixture cannot
// reach the other. The test releases the pointers by hand, the device after what was made from it.
struct Fixture {
    HWND window;
    IDirect3DDevice8* device = nullptr;
    IDirect3DTexture8* backdrop = nullptr;
    IDirect3DTexture8* picture = nullptr;
    ID3DXFont* font = nullptr;
};

// Writes an opaque pattern that depends on position and seed, so a shifted or stale texel shows.
// With seed 7, texel (0, 0) is 0xFF070707 and texel (1, 0) is 0xFF2C0707, since 37 + 7 = 0x2C. The
// size passed must not exceed the texture's.
void Fill(IDirect3DTexture8* texture, UINT w, UINT h, std::uint32_t seed)
{
    D3DLOCKED_RECT locked;
    ASSERT_EQ(texture->LockRect(0, &locked, nullptr, 0), D3D_OK);
    // Pitch counts bytes and may be larger than the row of texels, so it is divided by 4 to step
    // through 32-bit texels.
    for (UINT y = 0; y < h; ++y)
        for (UINT x = 0; x < w; ++x)
            static_cast<std::uint32_t*>(locked.pBits)[y * (static_cast<UINT>(locked.Pitch) / 4) + x] =
                0xFF000000u | ((x * 37 + seed) & 0xFF) << 16 | ((y * 53 + seed) & 0xFF) << 8 | ((x * y + seed) & 0xFF);
    texture->UnlockRect(0);
}

// The member order and the stride of sizeof(Vertex) have to agree with the vertex format 0x142
// that Quad and Lines set before drawing.
struct Vertex {
    float x, y, z;
    DWORD colour;
    float u, v;
};

// Pixel positions become clip coordinates: X(0) is -1, X(96) is 0 and X(192) is 1. This holds
// because the tests here set no transform.
float X(float sx)
{
    return sx * 2.0f / kWidth - 1.0f;
}
// Clip space points up and pixel rows run down, hence the flip: Y(0) is 1 and Y(128) is -1.
float Y(float sy)
{
    return 1.0f - sy * 2.0f / kHeight;
}

// Covers the pixels from (x0, y0) up to but not including (x1, y1), with the texture running once
// across. The texture, stage and blend state are whatever the caller set last.
void Quad(IDirect3DDevice8* d, float x0, float y0, float x1, float y1, DWORD colour)
{
    const Vertex fan[4] = {{X(x0), Y(y0), 1, colour, 0, 0}, {X(x1), Y(y0), 1, colour, 1, 0},
                           {X(x1), Y(y1), 1, colour, 1, 1}, {X(x0), Y(y1), 1, colour, 0, 1}};
    d->SetVertexShader(0x142);
    EXPECT_EQ(d->DrawPrimitiveUP(D3DPT_TRIANGLEFAN, 2, fan, sizeof(Vertex)), D3D_OK);
}

// The count is of lines, not vertices: a strip of 5 points has 4 lines, a list of 4 points has 2.
void Lines(IDirect3DDevice8* d, D3DPRIMITIVETYPE type, std::vector<Vertex> v, UINT count)
{
    d->SetVertexShader(0x142);
    EXPECT_EQ(d->DrawPrimitiveUP(type, count, v.data(), sizeof(Vertex)), D3D_OK);
}

// Draws one complete frame and presents it. It takes no account of earlier frames, so both devices
// get identical calls and any skipping is the kept device's own doing.
void Draw(Fixture& f, const Frame& frame)
{
    IDirect3DDevice8* d = f.device;
    // Each device has its own backdrop, so each call refills one. Seed 99 instead of 7 changes
    // texels under the whole frame, which is why that step expects no partial drawing.
    if (frame.newBackdrop)
        Fill(f.backdrop, 24, 16, 99);
    d->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF101010, 1.0f, 0);
    d->BeginScene();
    // The previous frame ended with blending on; the backdrop and the picture are to replace what
    // lies under them.
    d->SetRenderState(D3DRS_ALPHABLENDENABLE, FALSE);
    d->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_ONE);
    d->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_ZERO);
    d->SetTexture(0, f.backdrop);
    // The 24 x 16 backdrop is magnified 8 times to 192 x 128, so most pixels mix neighbouring
    // texels. A part drawn again has to sample at the same places as the whole quad did.
    d->SetTextureStageState(0, D3DTSS_MAGFILTER, D3DTEXF_LINEAR);
    d->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
    d->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_SELECTARG1);
    Quad(d, 0, 0, kWidth, kHeight, 0xFFFFFFFF);
    d->SetTexture(0, f.picture);
    d->SetTextureStageState(0, D3DTSS_MAGFILTER, D3DTEXF_POINT);
    Quad(d, float(frame.pictureX), float(frame.pictureY), float(frame.pictureX + 20), float(frame.pictureY + 12),
         0xFFFFFFFF);
    // From here on colours come from the vertices, so argument 1, which the stage selects, is
    // switched from texture to diffuse.
    d->SetTexture(0, nullptr);
    d->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_DIFFUSE);
    d->SetTextureStageState(0, D3DTSS_ALPHAARG1, D3DTA_DIFFUSE);
    // Blended shapes depend on what is under them. Drawing the glass again over its own old pixels
    // would tint them twice, so a partial frame must rebuild everything below it first.
    d->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
    d->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
    d->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
    Quad(d, float(frame.glassX), 20, float(frame.glassX + 30), 50, frame.glassColour);
    // The outline runs along the quad's edges, and a line on a pixel edge takes the column to its
    // right or the row below. With pictureX 10 the quad fills columns 10 to 29 and the right line
    // falls on column 30, so the changed area reaches past the picture.
    const float l = float(frame.pictureX), t = float(frame.pictureY), r = l + 20, b = t + 12;
    Lines(d, D3DPT_LINESTRIP,
          {{X(l), Y(t), 1, 0xC0C07F00, 0, 0}, {X(r), Y(t), 1, 0xC0C07F00, 0, 0}, {X(r), Y(b), 1, 0xC0C07F00, 0, 0},
           {X(l), Y(b), 1, 0xC0C07F00, 0, 0}, {X(l), Y(t), 1, 0xC0C07F00, 0, 0}},
          4);
    if (frame.lineX >= 0)
        Lines(d, D3DPT_LINELIST,
              {{X(float(frame.lineX)), Y(0), 1, 0xC0007FC0, 0, 0}, {X(float(frame.lineX)), Y(kHeight), 1, 0xC0007FC0, 0, 0}},
              1);
    // This line is the same in each frame but crosses the glass, whose rows run from 20 to 50, and
    // any vertical line, so it has to be blended again wherever those change.
    Lines(d, D3DPT_LINELIST, {{X(0), Y(40), 1, 0xC07FC000, 0, 0}, {X(kWidth), Y(40), 1, 0xC07FC000, 0, 0}}, 1);
    if (frame.crossX >= 0) {
        const float cx = float(frame.crossX), cy = float(frame.crossX) / 2;
        Lines(d, D3DPT_LINELIST,
              {{X(cx), Y(0), 1, 0xC0FF00FF, 0, 0}, {X(cx), Y(kHeight), 1, 0xC0FF00FF, 0, 0},
               {X(0), Y(cy), 1, 0xC0FF00FF, 0, 0}, {X(kWidth), Y(cy), 1, 0xC0FF00FF, 0, 0}},
              2);
    }
    // With DT_NOCLIP the text may run past this 40 x 10 box, so the box does not bound the pixels
    // a caption touches.
    RECT place{frame.captionX, 52, frame.captionX + 40, 62};
    EXPECT_GT(f.font->DrawTextW(frame.caption.c_str(), -1, &place, DT_NOPREFIX | DT_NOCLIP, 0xC0C0C0C0), 0);
    // The next frame's backdrop selects argument 1 without setting it. Left at diffuse, it would
    // come out plain white.
    d->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
    d->SetTextureStageState(0, D3DTSS_ALPHAARG1, D3DTA_TEXTURE);
    d->EndScene();
    EXPECT_EQ(d->Present(nullptr, nullptr, nullptr, nullptr), D3D_OK);
}

}  // namespace

TEST(D3D8KeptFrames, PresentOnlyWhatChangedAndShowWhatWholeFramesShow)
{
    IDirect3D8* d3d = Direct3DCreate8(D3D_SDK_VERSION);
    CFont gdiFont;
    ASSERT_TRUE(gdiFont.CreatePointFont(90, u"Arial"));
    // The handles are plain numbers that tell the two outputs apart when the last frame is fetched
    // by window, so they must differ.
    Fixture whole{reinterpret_cast<HWND>(0x5101)}, kept{reinterpret_cast<HWND>(0x5102)};
    for (Fixture* f : {&whole, &kept}) {
        D3DPRESENT_PARAMETERS pp;
        pp.BackBufferWidth = kWidth;
        pp.BackBufferHeight = kHeight;
        pp.BackBufferFormat = D3DFMT_X8R8G8B8;
        pp.Windowed = TRUE;
        pp.hDeviceWindow = f->window;
        ASSERT_EQ(d3d->CreateDevice(0, D3DDEVTYPE_HAL, f->window, 0, &pp, &f->device), D3D_OK);
        f->device->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
        ASSERT_EQ(f->device->CreateTexture(24, 16, 1, 0, D3DFMT_X8R8G8B8, D3DPOOL_MANAGED, &f->backdrop), D3D_OK);
        ASSERT_EQ(f->device->CreateTexture(20, 12, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &f->picture), D3D_OK);
        Fill(f->backdrop, 24, 16, 7);
        Fill(f->picture, 20, 12, 200);
        ASSERT_EQ(D3DXCreateFont(f->device, static_cast<HFONT>(gdiFont.GetSafeHandle()), &f->font), D3D_OK);
    }
    // This call is the one difference between the two devices; the other one serves as the
    // reference.
    D3DKeepFrames(kept.device, true);

    // What the kept device is expected to do for a frame. With both flags false, the whole frame
    // is drawn again.
    struct Step {
        const char* what;
        Frame frame;
        bool partial;  // only part of the frame is drawn again
        bool nothing;  // nothing is drawn again
    };
    // The flags hold for a step only after the one before it, so order matters. Fields not named
    // fall back to their defaults: "caption moves" also returns the picture to (10, 8) and
    // restores the glass colour and the text.
    const Step steps[] = {
        {"first frame", Frame{}, false, false},
        {"the same again", Frame{}, false, true},
        {"picture moves", Frame{.pictureX = 13, .pictureY = 9}, true, false},
        {"picture moves onto the glass", Frame{.pictureX = 35, .pictureY = 25}, true, false},
        {"glass changes colour", Frame{.pictureX = 35, .pictureY = 25, .glassColour = 0x40FF0000}, true, false},
        {"line moves", Frame{.pictureX = 35, .pictureY = 25, .lineX = 70, .glassColour = 0x40FF0000}, true, false},
        {"line goes", Frame{.pictureX = 35, .pictureY = 25, .lineX = -1, .glassColour = 0x40FF0000}, true, false},
        {"caption changes", Frame{.pictureX = 35, .pictureY = 25, .lineX = -1, .caption = u"Other"}, true, false},
        {"caption moves", Frame{.lineX = -1, .captionX = 50}, true, false},
        {"backdrop texels change", Frame{.lineX = -1, .captionX = 50, .newBackdrop = true}, false, false},
        {"then a small move", Frame{.pictureX = 11, .lineX = -1, .captionX = 50}, true, false},
        // Lines across the frame: only the lines are drawn again, not their box.
        {"a marker cross appears", Frame{.pictureX = 11, .lineX = -1, .captionX = 50, .crossX = 100}, true, false},
        {"the cross moves", Frame{.pictureX = 11, .lineX = -1, .captionX = 50, .crossX = 120}, true, false},
        {"the cross goes", Frame{.pictureX = 11, .lineX = -1, .captionX = 50}, true, false},
    };
    const QRect all(0, 0, int(kWidth), int(kHeight));
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        Draw(whole, step.frame);
        Draw(kept, step.frame);
        const std::vector<RECT> drawn = D3DTestLastDrawnRects(kept.device);
        EXPECT_EQ(drawn.empty(), step.nothing);
        // Partial means that something was drawn and that no rectangle is the whole frame.
        bool partial = !drawn.empty();
        // RECT excludes its right and bottom edge while QRect's corner points are inclusive, hence
        // the - 1: (0, 0, 192, 128) becomes the points (0, 0) and (191, 127), which equals all.
        for (const RECT& r : drawn)
            partial = partial && QRect(QPoint(r.left, r.top), QPoint(r.right - 1, r.bottom - 1)) != all;
        EXPECT_EQ(partial, step.partial);
        const QImage shown = D3DHeadlessLastFrame(kept.window);
        const QImage expected = D3DHeadlessLastFrame(whole.window);
        // A size mismatch ends the test; differing pixels only fail the step, and the later ones
        // still run.
        ASSERT_EQ(shown.size(), expected.size());
        EXPECT_TRUE(shown == expected);
    }
    // Reading the back buffer sees every pending draw.
    for (Fixture* f : {&whole, &kept}) {
        // No Present follows, so locking the render target is what has to bring these draws into
        // the pixels. The blending Draw left on does no harm, as the picture is opaque.
        f->device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF101010, 1.0f, 0);
        f->device->SetTexture(0, f->picture);
        Quad(f->device, 60, 8, 80, 20, 0xFFFFFFFF);
    }
    IDirect3DSurface8* surfaces[2] = {};
    whole.device->GetRenderTarget(&surfaces[0]);
    kept.device->GetRenderTarget(&surfaces[1]);
    D3DLOCKED_RECT locked[2];
    ASSERT_EQ(surfaces[0]->LockRect(&locked[0], nullptr, D3DLOCK_READONLY), D3D_OK);
    ASSERT_EQ(surfaces[1]->LockRect(&locked[1], nullptr, D3DLOCK_READONLY), D3D_OK);
    // Compares the rows as one block, which relies on a pitch of exactly kWidth * 4 bytes.
    EXPECT_EQ(std::memcmp(locked[0].pBits, locked[1].pBits, kWidth * kHeight * 4), 0);
    for (int i = 0; i < 2; ++i) {
        surfaces[i]->UnlockRect();
        surfaces[i]->Release();
    }
    for (Fixture* f : {&whole, &kept}) {
        f->font->Release();
        f->picture->Release();
        f->backdrop->Release();
        f->device->Release();
    }
    d3d->Release();
}

// Frames of random translucent quads and crosses of lines, some across the
// whole frame, each changing a little from the one before: the kept device
// shows exactly what drawing whole frames shows, drawing only parts of most.
TEST(D3D8KeptFrames, RandomFramesShowWhatWholeFramesShow)
{
    IDirect3D8* d3d = Direct3DCreate8(D3D_SDK_VERSION);
    const HWND windows[2] = {reinterpret_cast<HWND>(0x5201), reinterpret_cast<HWND>(0x5202)};
    IDirect3DDevice8* devices[2] = {};
    for (int i = 0; i < 2; ++i) {
        D3DPRESENT_PARAMETERS pp;
        pp.BackBufferWidth = kWidth;
        pp.BackBufferHeight = kHeight;
        pp.BackBufferFormat = D3DFMT_X8R8G8B8;
        pp.Windowed = TRUE;
        pp.hDeviceWindow = windows[i];
        ASSERT_EQ(d3d->CreateDevice(0, D3DDEVTYPE_HAL, windows[i], 0, &pp, &devices[i]), D3D_OK);
        IDirect3DDevice8* d = devices[i];
        // This state is set once and nothing in the loop changes it, so each frame blends plain
        // vertex colours by their alpha.
        d->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
        d->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
        d->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
        d->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
        d->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
        d->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_DIFFUSE);
        d->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_SELECTARG1);
        d->SetTextureStageState(0, D3DTSS_ALPHAARG1, D3DTA_DIFFUSE);
    }
    D3DKeepFrames(devices[1], true);
    // For a quad, (x, y) is the upper left corner and w, h the size. For a cross, (x, y) is the
    // centre and w, h the half lengths, so toggling lines moves the covered area although the
    // numbers stay.
    struct Shape {
        bool lines;
        float x, y, w, h;
        DWORD colour;
    };
    // The fixed seed repeats the same sequence, so a frame number reported by a failure can be
    // reached again.
    std::mt19937 random(17);
    // Gives 0 to n - 1; n must be above zero.
    auto pick = [&](int n) { return static_cast<int>(random() % static_cast<unsigned>(n)); };
    std::vector<Shape> shapes;
    // Alpha is 0x40, 0x80 or 0xC0, never opaque, so a wrong drawing order or a shape drawn twice
    // changes the colour. Shapes may run past the frame's edges.
    for (int i = 0; i < 12; ++i)
        shapes.push_back(Shape{pick(3) == 0, float(pick(kWidth)), float(pick(kHeight)), float(1 + pick(60)),
                               float(1 + pick(40)), 0x40000000u * DWORD(1 + pick(3)) | DWORD(random() & 0xFFFFFF)});
    int partial = 0;
    for (int frame = 0; frame < 60; ++frame) {
        SCOPED_TRACE(frame);
        // One or two shapes move, grow or change colour; a line list may span the frame.
        for (int k = 1 + pick(2); k > 0; --k) {
            Shape& s = shapes[std::size_t(pick(int(shapes.size())))];
            switch (pick(4)) {
            case 0: s.x += float(pick(9) - 4); s.y += float(pick(7) - 3); break;
            // A half length of kWidth reaches both sides of the frame from any x between 0 and
            // kWidth.
            case 1: s.w = s.lines && pick(2) ? float(kWidth) : float(1 + pick(60)); break;
            // The exclusive or leaves alpha alone, and a second hit brings the old colour back.
            case 2: s.colour ^= 0x00305000; break;
            default: s.lines = !s.lines; break;
            }
        }
        for (IDirect3DDevice8* d : devices) {
            d->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF202020, 1.0f, 0);
            d->BeginScene();
            for (const Shape& s : shapes) {
                if (s.lines)
                    // A cross: one line along x, one along y, through (x, y).
                    Lines(d, D3DPT_LINELIST,
                          {{X(s.x - s.w), Y(s.y), 1, s.colour, 0, 0}, {X(s.x + s.w), Y(s.y), 1, s.colour, 0, 0},
                           {X(s.x), Y(s.y - s.h), 1, s.colour, 0, 0}, {X(s.x), Y(s.y + s.h), 1, s.colour, 0, 0}},
                          2);
                else
                    Quad(d, s.x, s.y, s.x + s.w, s.y + s.h, s.colour);
            }
            d->EndScene();
            EXPECT_EQ(d->Present(nullptr, nullptr, nullptr, nullptr), D3D_OK);
        }
        const std::vector<RECT> drawn = D3DTestLastDrawnRects(devices[1]);
        // Adds 1 when something was drawn and it was either several rectangles or one smaller than
        // the frame. A frame in which nothing was drawn does not count.
        partial += !drawn.empty() && (drawn.size() > 1 || drawn[0].right - drawn[0].left < LONG(kWidth) ||
                                      drawn[0].bottom - drawn[0].top < LONG(kHeight));
        ASSERT_TRUE(D3DHeadlessLastFrame(windows[1]) == D3DHeadlessLastFrame(windows[0]));
    }
    // Without this, a device that redraws everything each time would pass on equal pixels alone.
    // More than half of the 60 frames have to be partial.
    EXPECT_GT(partial, 30);
    for (IDirect3DDevice8* d : devices)
        d->Release();
    d3d->Release();
}
