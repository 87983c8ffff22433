// Editing the menu canvas: 1,000 moves of one button of a 30-button menu,
// each updating that button's drawable on the picture layer and rendering,
// against rebuilding the whole picture layer for every move. Prints both
// times, per move, and their ratio.
//
//   bench_create_canvas_edit [work folder, default /tmp/tq-bench-canvas]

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

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>

namespace fs = std::filesystem;

namespace {

constexpr int kButtons = 30, kMoves = 1000;

double Seconds(std::chrono::steady_clock::time_point since)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

CAssetToken Picture(const fs::path& path, int index)
{
    if (!fs::exists(path)) {
        QImage image(96, 48, QImage::Format_ARGB32);
        image.fill(QColor::fromHsv((index * 37) % 360, 200, 220));
        QPainter painter(&image);
        painter.setBrush(Qt::white);
        painter.drawEllipse(QRect(30, 8, 36, 32));
        painter.end();
        image.save(QString::fromStdString(path.string()));
    }
    CAssetToken token;
    if (CAssetManager::Instance().MakeToken(CString::FromUtf8(path.string()), token) != 0)
        std::fprintf(stderr, "no token for %s\n", path.c_str());
    return token;
}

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
    device->SetTransform(D3DTS_PROJECTION, D3DXMatrixOrthoLH(&m, float(width), float(height), 0, 1));
    device->SetRenderState(D3DRS_ZENABLE, D3DZB_FALSE);
    device->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
    device->SetRenderState(D3DRS_LIGHTING, FALSE);
    device->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
    device->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_ONE);
    device->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
    return device;
}

void Move(CDvdMenuButton* button, int step)
{
    const LONG x = 40 + (step % 40) * 4;
    button->SetButtonRect(RECT{x, 40, x + 96, 88});
}

}  // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    const fs::path folder = argc > 1 ? fs::path(argv[1]) : fs::path("/tmp/tq-bench-canvas");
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
        auto* button = static_cast<CDvdMenuButton*>(menu.AddItem(&prototype, -1));
        if (i == 0)
            moved = button;
    }

    IDirect3D8* d3d = Direct3DCreate8(D3D_SDK_VERSION);
    IDirect3DDevice8* device = MakeDevice(d3d, menu.GetCanvasWidth(), menu.GetCanvasHeight());
    if (!device) {
        std::fprintf(stderr, "no device\n");
        return 1;
    }
    CD3DView view;
    view.SetDevice(device, nullptr);

    // One move at a time: the moved button's drawable only.
    double edit = 0;
    {
        CCanvasMediaScene layer;
        layer.SetSource(&menu);
        view.AddScene(&layer);
        view.Render(FALSE, 0);
        const auto start = std::chrono::steady_clock::now();
        for (int step = 0; step < kMoves; ++step) {
            Move(moved, step);
            layer.UpdateItem(moved);
            view.Render(FALSE, 0);
        }
        edit = Seconds(start);
        view.ReleaseScenes(TRUE);
    }
    // The whole picture layer built again for every move.
    double rebuild = 0;
    {
        const auto start = std::chrono::steady_clock::now();
        for (int step = 0; step < kMoves; ++step) {
            Move(moved, step);
            CCanvasMediaScene layer;
            layer.SetSource(&menu);
            view.AddScene(&layer);
            view.Render(FALSE, 0);
            view.ReleaseScenes(TRUE);
        }
        rebuild = Seconds(start);
    }
    view.SetDevice(nullptr, nullptr);
    device->Release();
    d3d->Release();

    std::printf("canvas edit, %d buttons, %d moves of one button\n", kButtons, kMoves);
    std::printf("  update + render: %8.3f s  (%7.3f ms a move)\n", edit, 1000.0 * edit / kMoves);
    std::printf("  rebuild + render: %7.3f s  (%7.3f ms a move)\n", rebuild, 1000.0 * rebuild / kMoves);
    std::printf("  rebuilding takes %.1f times as long\n", edit > 0 ? rebuild / edit : 0.0);
    return 0;
}
