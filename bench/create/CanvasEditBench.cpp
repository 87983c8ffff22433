// Editing the menu canvas: 1,000 moves of one button of a 30-button menu,
// each updating that button's drawable on the picture layer and rendering,
// against rebuilding the whole picture layer for every move, in turns. Prints
// min/median/max of each, per move, and of each turn's ratio update / rebuild
// (goal: a median of at most 0.5).
//
//   bench_create_canvas_edit [work folder, default /tmp/tq-bench-canvas] [moves a turn, default 1000]
//                            [turns, default 5]

#include "bench/BenchSupport.h"

#include "assets/core/CAssetManager.h"
#include "core/state/CGlobal.h"
#include "create/CD3DView.h"
#include "create/canvas/CCanvasLayers.h"
#include "model/menus/CDvdMenu.h"
#include "model/menus/CDvdMenuButton.h"
#include "model/menus/CMenuVisual.h"
#include "platform/d3d8/D3D8.h"
#include "platform/d3d8/D3DX8.h"

#include <QColor>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>

#include <cstdio>
#include <filesystem>
#include <string>

namespace fs = std::filesystem;

namespace {

// Thirty buttons fill a grid of six columns by five rows in main; the last one, index 29, spans x
// 600 to 696 and y 440 to 488.
constexpr int kButtons = 30;

// A picture already in the work folder is used again, so changing how it is drawn here has no
// effect until the old files are deleted.
CAssetToken Picture(const fs::path& path, int index)
{
    if (!fs::exists(path)) {
        QImage image(96, 48, QImage::Format_ARGB32);
        // A new QImage of this kind starts with undefined pixels, so the fill must come before the
        // ellipse. The hue steps by 37 degrees and wraps: index 10 gives 370 % 360 = 10. As 37 and
        // 360 share no factor, the thirty hues all differ.
        image.fill(QColor::fromHsv((index * 37) % 360, 200, 220));
        QPainter painter(&image);
        painter.setBrush(Qt::white);
        painter.drawEllipse(QRect(30, 8, 36, 32));
        painter.end();
        image.save(QString::fromStdString(path.string()));
    }
    CAssetToken token;
    if (CAssetManager::Instance().MakeToken(CString::FromUtf8(path.string()), token) != 0)
        bench::OursFailed("no token for %s", path.c_str());
    return token;
}

// Gives null when the device cannot be created; otherwise the caller owns the device and releases
// it.
IDirect3DDevice8* MakeDevice(IDirect3D8* d3d, int width, int height)
{
    D3DPRESENT_PARAMETERS pp;
    pp.BackBufferWidth = UINT(width);
    pp.BackBufferHeight = UINT(height);
    pp.BackBufferFormat = D3DFMT_A8R8G8B8;
    pp.Windowed = TRUE;
    IDirect3DDevice8* device = nullptr;
    if (d3d->CreateDevice(0, D3DDEVTYPE_HAL, nullptr, 0, &pp, &device) != D3D_OK)
        return nullptr;
    D3DXMATRIX m;
    device->SetTransform(D3DTS_WORLD, D3DXMatrixIdentity(&m));
    device->SetTransform(D3DTS_VIEW, D3DXMatrixIdentity(&m));
    // One unit is one back-buffer pixel, with the origin in the middle: a width of 720 covers x
    // from -360 to 360.
    device->SetTransform(D3DTS_PROJECTION, D3DXMatrixOrthoLH(&m, float(width), float(height), 0, 1));
    // With no depth test, drawing order alone decides what lies on top.
    device->SetRenderState(D3DRS_ZENABLE, D3DZB_FALSE);
    device->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
    device->SetRenderState(D3DRS_LIGHTING, FALSE);
    device->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
    // Source colours count as already multiplied by their alpha: 0.5 at alpha 0.5 over 0.2 gives
    // 0.5 + 0.2 * 0.5 = 0.6.
    device->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_ONE);
    device->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
    return device;
}

// Shifts the button four pixels a step, from x 40 at step 0 to 196 at step 39, then back to 40.
// Its size stays 96 x 48, so only the position changes, and both timed loops go through the same
// positions.
void Move(CDvdMenuButton* button, int step)
{
    const LONG x = 40 + (step % 40) * 4;
    button->SetButtonRect(RECT{x, 40, x + 96, 88});
}

}  // namespace

int main(int argc, char** argv)
{
    // Qt picks its platform plugin while the application object is built, so this has to be set
    // first.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    const fs::path folder = argc > 1 ? fs::path(argv[1]) : fs::path("/tmp/tq-bench-canvas");
    // Text that is no number, zero or a negative count becomes 1, which keeps the division by
    // moves valid and gives the medians at least one turn.
    const int moves = argc > 2 ? std::max(1, std::atoi(argv[2])) : 1000;
    const int turns = argc > 3 ? std::max(1, std::atoi(argv[3])) : 5;
    fs::create_directories(folder / "home");
    fs::create_directories(folder / "program");
    setenv("HOME", (folder / "home").c_str(), 1);
    CGlobal::Instance().SetProgramFolder(CString::FromUtf8((folder / "program").string()));

    CDvdMenu menu;
    menu.SetPAL(TRUE);
    menu.SetDisplayMode(0);
    CDvdMenuButton* moved = nullptr;
    for (int i = 0; i < kButtons; ++i) {
        CMenuVisual visual;
        visual.SetSource(Picture(folder / ("button" + std::to_string(i) + ".png"), i));
        CDvdMenuButton prototype;
        const LONG x = 40 + (i % 6) * 112, y = 40 + (i / 6) * 100;
        prototype.SetButtonRect(RECT{x, y, x + 96, y + 48});
        prototype.SetVisual(&visual);
        // The prototype dies at the end of this pass, so the pointer kept for moving must be the
        // item AddItem returns.
        auto* button = static_cast<CDvdMenuButton*>(menu.AddItem(&prototype, -1));
        if (i == 0)
            moved = button;
    }

    IDirect3D8* d3d = Direct3DCreate8(D3D_SDK_VERSION);
    IDirect3DDevice8* device = MakeDevice(d3d, menu.GetCanvasWidth(), menu.GetCanvasHeight());
    if (!device)
        bench::OursFailed("no device");
    CD3DView view;
    view.SetDevice(device, nullptr);

    std::vector<double> edits, rebuilds;
    for (int turn = 0; turn < turns; ++turn) {
        // One move at a time: the moved button's drawable only.
        {
            CCanvasMediaScene layer;
            layer.SetSource(&menu);
            view.AddScene(&layer);
            // This first render stays outside the clock, so the edit figure leaves out building
            // the layer.
            view.Render(FALSE, 0);
            const auto start = bench::Clock::now();
            for (int step = 0; step < moves; ++step) {
                Move(moved, step);
                // Must follow Move, since the drawable is to take up the new rectangle.
                layer.UpdateItem(moved);
                view.Render(FALSE, 0);
            }
            // Milliseconds a move: 2 s for 1000 moves gives 2.0.
            edits.push_back(1000.0 * bench::Seconds(start) / moves);
            // The view was given the address of a local layer, so it lets go before the layer
            // leaves scope.
            view.ReleaseScenes(TRUE);
        }
        // The whole picture layer built again for every move.
        {
            const auto start = bench::Clock::now();
            for (int step = 0; step < moves; ++step) {
                Move(moved, step);
                // Construction, source, adding and release all fall within the clock here, as they
                // are the cost being compared.
                CCanvasMediaScene layer;
                layer.SetSource(&menu);
                view.AddScene(&layer);
                view.Render(FALSE, 0);
                view.ReleaseScenes(TRUE);
            }
            rebuilds.push_back(1000.0 * bench::Seconds(start) / moves);
        }
    }
    // The view drops the device before the last references held here are released.
    view.SetDevice(nullptr, nullptr);
    device->Release();
    d3d->Release();

    std::printf("canvas edit, %d buttons, %d moves of one button a turn, %d turns\n", kButtons, moves, turns);
    // Each list has one entry a turn, so a ratio pairs two figures taken close together: 1 ms
    // against 4 ms gives 0.25, within the goal.
    const std::vector<double> ratios = bench::PrintTurns("update + render, a move", edits, "rebuild + render, a move",
                                                         rebuilds, "update / rebuild", "ms");
    bench::Goals goals;
    goals.AtMost("update / rebuild, median", bench::Median(ratios), 0.5);
    return goals.End();
}
