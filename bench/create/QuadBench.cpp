// Frames per second of the software device drawing a 720 x 576 frame: one
// full-frame textured quad and 40 textured 160 x 120 quads (bilinear
// sampling of 128 x 96 pictures with alpha, premultiplied blending), and the
// ratio to QPainter drawing the same pictures (smooth transform, SourceOver
// on ARGB32_Premultiplied), in turns; prints min/median/max of each and of
// each turn's ratio device / QPainter in frames per second (goal: a median
// of 1.0 or more).
//
//   bench_create_quads [frames a turn, default 500] [turns, default 5]

#include "platform/d3d8/D3D8.h"
#include "platform/d3d8/D3DX8.h"

#include "bench/BenchSupport.h"

#include <QGuiApplication>
#include <QImage>
#include <QPainter>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

// Draws the same generated pictures through the Direct3D 8 style device and through QPainter, so
// that the two frame rates can be compared. The pixel vectors are made once and copied into
// textures for one side and into QImages for the other. Both sides take their rectangles from the
// same placement functions and draw the background first, then the quads in index order. The
// device's state is set once before the timing starts, and its draw loop changes only the bound
// texture. Picture making and copying stay outside the timed loops.
constexpr int kWidth = 720, kHeight = 576, kQuads = 40, kQuadW = 160, kQuadH = 120, kPicW = 128, kPicH = 96;

// Premultiplied pixels of a picture with a soft alpha ramp.
std::vector<std::uint32_t> Picture(int w, int h, int seed)
{
    std::vector<std::uint32_t> px(static_cast<std::size_t>(w) * h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            // Alpha rises from 128 at the left edge to 254 at the right (x = 127, w = 128: 128 +
            // 16129 / 128 = 254), so no pixel is fully opaque and what lies beneath a quad always
            // shows through.
            const int a = 128 + (x * 127) / w;
            const int r = ((x + seed * 13) * 255 / w) * a / 255, g = ((y + seed * 7) % h * 255 / h) * a / 255;
            // Blue is one value for the whole picture, scaled by alpha as premultiplied pixels
            // need: seed 2 gives 74, stored as 37 where alpha is 128.
            const int b = (seed * 37 % 256) * a / 255;
            px[static_cast<std::size_t>(y) * w + x] = (static_cast<std::uint32_t>(a) << 24) | (r << 16) | (g << 8) | b;
        }
    return px;
}

// Eight quads to a row at a step of 80, half their width, so neighbours overlap and blending has
// earlier quads beneath it. Each row shifts right by 7: quad 39 starts at 4 * 7 + 560 = 588 and
// ends at 748, so both sides also clip at the right edge of the frame.
int QuadX(int i)
{
    return (i % 8) * 80 + (i / 8) * 7;
}

// Rows lie 96 apart and the quads are 120 high, so rows overlap too. The lowest quad, 39, starts
// at 384 + 21 = 405 and ends at 525, inside the frame.
int QuadY(int i)
{
    return (i / 8) * 96 + (i % 8) * 3;
}

// The field order and types must match the vertex format code that main gives to SetVertexShader;
// the size is passed as the stride with every draw.
struct Vertex {
    float x, y, z;
    DWORD diffuse;
    float u, v;
};

void Fan(IDirect3DDevice8* device, int x, int y, int w, int h)
{
    // Pixel rectangle to the centred, y-up system of the orthographic projection.
    const float l = static_cast<float>(x - kWidth / 2), r = static_cast<float>(x + w - kWidth / 2);
    // The y axis flips here: quad 39 at (588, 405) gets left 228, right 388, top -117 and bottom
    // -237.
    const float t = static_cast<float>(kHeight / 2 - y), b = static_cast<float>(kHeight / 2 - y - h);
    // Four corners in order around the rectangle make two triangles that share the first corner.
    // The diffuse colour can stay 0 because the texture stage takes colour and alpha from the
    // texture alone.
    const Vertex fan[4] = {{l, t, 1, 0, 0, 0}, {r, t, 1, 0, 1, 0}, {r, b, 1, 0, 1, 1}, {l, b, 1, 0, 0, 1}};
    device->DrawPrimitiveUP(D3DPT_TRIANGLEFAN, 2, fan, sizeof(Vertex));
}

// The caller owns the returned texture and must release it; main does so after the last turn.
IDirect3DTexture8* Texture(IDirect3DDevice8* device, const std::vector<std::uint32_t>& px, int w, int h)
{
    IDirect3DTexture8* texture = nullptr;
    D3DXCreateTexture(device, w, h, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &texture);
    D3DLOCKED_RECT locked;
    texture->LockRect(0, &locked, nullptr, 0);
    // Rows are addressed by the locked pitch, which is in bytes and may exceed the picture's
    // width, hence the division by 4 for 32-bit pixels.
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            static_cast<std::uint32_t*>(locked.pBits)[y * (locked.Pitch / 4) + x] = px[static_cast<std::size_t>(y) * w + x];
    texture->UnlockRect(0);
    return texture;
}

}  // namespace

int main(int argc, char** argv)
{
    // Must come before QGuiApplication is constructed, which is when Qt chooses its platform
    // plugin. A value already set is kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    // Text that is no number reads as 0 and is raised to 1, so the loops run at least once.
    const int frames = argc > 1 ? std::max(1, std::atoi(argv[1])) : 500;
    const int turns = argc > 2 ? std::max(1, std::atoi(argv[2])) : 5;

    // Half the frame's size each way, so drawing it enlarges it twice; the small pictures are
    // enlarged 1.25 times (128 to 160, 96 to 120).
    const auto background = Picture(kWidth / 2, kHeight / 2, 1);
    std::vector<std::vector<std::uint32_t>> pictures;
    for (int i = 0; i < kQuads; ++i)
        pictures.push_back(Picture(kPicW, kPicH, i + 2));

    // ---- Software device --------------------------------------------------
    IDirect3D8* d3d = Direct3DCreate8(D3D_SDK_VERSION);
    D3DPRESENT_PARAMETERS pp;
    // The back buffer can be a single pixel because drawing goes to the separate render target set
    // below.
    pp.BackBufferWidth = 1;
    pp.BackBufferHeight = 1;
    pp.Windowed = TRUE;
    IDirect3DDevice8* device = nullptr;
    if (!d3d || d3d->CreateDevice(0, D3DDEVTYPE_HAL, nullptr, 0, &pp, &device) != D3D_OK)
        bench::OursFailed("no device");
    IDirect3DSurface8* target = nullptr;
    device->CreateRenderTarget(kWidth, kHeight, D3DFMT_A8R8G8B8, D3DMULTISAMPLE_NONE, TRUE, &target);
    device->SetRenderTarget(target, nullptr);
    D3DXMATRIX m;
    // One unit equals one pixel, with the origin in the middle of the frame, which is what Fan's
    // coordinates assume. Its z of 1 lies on the far plane.
    device->SetTransform(D3DTS_PROJECTION, D3DXMatrixOrthoLH(&m, kWidth, kHeight, 0, 1));
    device->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
    device->SetRenderState(D3DRS_LIGHTING, FALSE);
    device->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
    // Source times one plus target times (1 - source alpha) is source-over for premultiplied
    // colours, the counterpart of QPainter's SourceOver. A source factor of alpha would apply
    // alpha twice.
    device->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_ONE);
    device->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
    device->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
    device->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
    device->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_SELECTARG1);
    device->SetTextureStageState(0, D3DTSS_ALPHAARG1, D3DTA_TEXTURE);
    device->SetTextureStageState(0, D3DTSS_MAGFILTER, D3DTEXF_LINEAR);
    device->SetTextureStageState(0, D3DTSS_MINFILTER, D3DTEXF_LINEAR);
    // Bilinear samples beyond a picture's edge mix with the border colour instead of wrapping
    // round to the opposite edge.
    device->SetTextureStageState(0, D3DTSS_ADDRESSU, D3DTADDRESS_BORDER);
    device->SetTextureStageState(0, D3DTSS_ADDRESSV, D3DTADDRESS_BORDER);
    device->SetVertexShader(0x142);
    IDirect3DTexture8* backTexture = Texture(device, background, kWidth / 2, kHeight / 2);
    std::vector<IDirect3DTexture8*> textures;
    for (const auto& px : pictures)
        textures.push_back(Texture(device, px, kPicW, kPicH));

    // ---- QPainter -------------------------------------------------------------
    QImage frame(kWidth, kHeight, QImage::Format_ARGB32_Premultiplied);
    auto image = [](const std::vector<std::uint32_t>& px, int w, int h) {
        QImage img(w, h, QImage::Format_ARGB32_Premultiplied);
        for (int y = 0; y < h; ++y)
            std::copy(px.begin() + y * w, px.begin() + (y + 1) * w, reinterpret_cast<std::uint32_t*>(img.scanLine(y)));
        return img;
    };
    const QImage backImage = image(background, kWidth / 2, kHeight / 2);
    std::vector<QImage> images;
    for (const auto& px : pictures)
        images.push_back(image(px, kPicW, kPicH));
    const auto drawPainter = [&] {
        const auto start = bench::Clock::now();
        for (int f = 0; f < frames; ++f) {
            frame.fill(0xFF000000u);
            // The painter lives for one frame: its destructor ends painting before the next fill,
            // and its set-up is part of the measured time.
            QPainter painter(&frame);
            painter.setRenderHint(QPainter::SmoothPixmapTransform);
            painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
            painter.drawImage(QRect(0, 0, kWidth, kHeight), backImage);
            for (int i = 0; i < kQuads; ++i)
                painter.drawImage(QRect(QuadX(i), QuadY(i), kQuadW, kQuadH), images[static_cast<std::size_t>(i)]);
        }
        return frames / bench::Seconds(start);
    };
    const auto drawDevice = [&] {
        const auto start = bench::Clock::now();
        for (int f = 0; f < frames; ++f) {
            // With no rectangles given, the whole target is cleared to the same opaque black that
            // the QPainter side fills.
            device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000, 1.0f, 0);
            device->BeginScene();
            device->SetTexture(0, backTexture);
            Fan(device, 0, 0, kWidth, kHeight);
            for (int i = 0; i < kQuads; ++i) {
                device->SetTexture(0, textures[static_cast<std::size_t>(i)]);
                Fan(device, QuadX(i), QuadY(i), kQuadW, kQuadH);
            }
            device->EndScene();
        }
        return frames / bench::Seconds(start);
    };
    // Both lists gain one entry a turn whichever side runs first, so equal indexes belong to the
    // same turn, as the ratio of each turn requires.
    std::vector<double> deviceFps, painterFps;
    for (int turn = 0; turn < turns; ++turn) {
        // The side that goes first changes from turn to turn.
        if (turn % 2 == 0) {
            deviceFps.push_back(drawDevice());
            painterFps.push_back(drawPainter());
        } else {
            painterFps.push_back(drawPainter());
            deviceFps.push_back(drawDevice());
        }
    }
    // Unbinds the last quad's texture so that the device no longer refers to it when the textures
    // are released; the device and the Direct3D object go last.
    device->SetTexture(0, nullptr);
    for (IDirect3DTexture8* t : textures)
        t->Release();
    backTexture->Release();
    target->Release();
    device->Release();
    d3d->Release();
    std::printf("%d frames of 720x576 + 40 quads a turn, %d turns\n", frames, turns);
    const std::vector<double> ratios = bench::PrintTurns("software device", deviceFps, "QPainter", painterFps,
                                                         "device / QPainter", "frames/s", 1);
    bench::Goals goals;
    goals.AtLeast("device / QPainter in frames per second, median", bench::Median(ratios), 1.0);
    return goals.End();
}
