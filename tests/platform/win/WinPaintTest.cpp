// Painting: WM_PAINT draws into the window's picture; contexts outside
// WM_PAINT show over it; invalidation clips the paint context.

#include "tests/platform/win/WinTestWindow.h"

#include "platform/win/WinDC.h"
#include "platform/win/WinHost.h"
#include "platform/win/WinUser.h"

#include <QImage>

#include <gtest/gtest.h>

namespace {

class PaintingWnd : public LoggingWnd {
public:
    COLORREF color = RGB(255, 0, 0);
    int paints = 0;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        if (message == WM_PAINT) {
            ++paints;
            CPaintDC dc(this);
            RECT client;
            GetClientRect(&client);
            dc.FillSolidRect(&client, color);
            return 0;
        }
        return LoggingWnd::WindowProc(message, wParam, lParam);
    }
};

QRgb At(const QImage& image, int x, int y)
{
    return image.pixel(x, y) & 0xFFFFFF;
}

struct PaintFixture : ::testing::Test {
    PaintingWnd wnd;
    void SetUp() override
    {
        ASSERT_TRUE(wnd.CreateEx(0, nullptr, u"paint", WS_POPUP, RECT{0, 0, 60, 40}, nullptr, 0));
        wnd.ShowWindow(SW_SHOW);
    }
    QImage Grab() { return WinHost::FromWnd(&wnd)->Widget()->grab().toImage(); }
};

TEST_F(PaintFixture, FillInPaintAppearsInTheGrab)
{
    const QImage image = Grab();
    EXPECT_GE(wnd.paints, 1);
    EXPECT_EQ(At(image, 0, 0), 0xFF0000u);
    EXPECT_EQ(At(image, 59, 39), 0xFF0000u);
}

TEST_F(PaintFixture, InvalidationClipsThePaintContext)
{
    Grab();
    wnd.color = RGB(0, 0, 255);
    const RECT part{10, 10, 20, 15};
    wnd.InvalidateRect(&part, FALSE);
    RECT update;
    EXPECT_TRUE(wnd.GetUpdateRect(&update));
    wnd.UpdateWindow();
    const QImage image = Grab();
    EXPECT_EQ(At(image, 10, 10), 0x0000FFu);
    EXPECT_EQ(At(image, 19, 14), 0x0000FFu);
    EXPECT_EQ(At(image, 20, 14), 0xFF0000u);
    EXPECT_EQ(At(image, 9, 10), 0xFF0000u);
    EXPECT_FALSE(wnd.GetUpdateRect(&update));
}

TEST_F(PaintFixture, PatInvertTwiceRestoresEveryPixel)
{
    const QImage before = Grab();
    for (int round = 0; round < 2; ++round) {
        CClientDC dc(&wnd);
        dc.PatBlt(5, 5, 30, 20, DSTINVERT);
        if (round == 0) {
            EXPECT_EQ(At(Grab(), 6, 6), 0x00FFFFu) << "the inversion shows over the picture";
        }
    }
    {
        CWindowDC dc(&wnd);
        dc.SetROP2(R2_NOT);
        dc.MoveTo(0, 3);
        dc.LineTo(50, 3);
        dc.MoveTo(0, 3);
        dc.LineTo(50, 3);
    }
    EXPECT_EQ(Grab(), before);
    EXPECT_EQ(wnd.paints, 1) << "drawing outside WM_PAINT sends no WM_PAINT";
}

TEST_F(PaintFixture, EraseUsesTheClassBrushBeforePaint)
{
    std::vector<LoggedMessage> log;
    LoggingWnd plain;
    plain.log = &log;
    ASSERT_TRUE(plain.CreateEx(0, nullptr, u"plain", WS_POPUP, RECT{0, 0, 20, 20}, nullptr, 0));
    plain.ShowWindow(SW_SHOW);
    const QImage image = WinHost::FromWnd(&plain)->Widget()->grab().toImage();
    EXPECT_EQ(Only(log, {WM_PAINT, WM_ERASEBKGND}), (std::vector<UINT>{WM_PAINT, WM_ERASEBKGND}));
    EXPECT_EQ(At(image, 5, 5), 0xFFFFFFu);
}

TEST_F(PaintFixture, ScrollWindowMovesThePictureAndInvalidatesTheRest)
{
    Grab();
    {
        CClientDC dc(&wnd);
        dc.FillSolidRect(0, 0, 10, 10, RGB(0, 255, 0));
    }
    wnd.color = RGB(0, 0, 0);
    wnd.ScrollWindow(5, 0);
    RECT update;
    ASSERT_TRUE(wnd.GetUpdateRect(&update));
    EXPECT_EQ(update.left, 0);
    EXPECT_EQ(update.right, 5);
    const QImage image = Grab();
    EXPECT_EQ(At(image, 12, 5), 0x00FF00u);
    EXPECT_EQ(At(image, 2, 5), 0x000000u);
}

}  // namespace

#include "platform/d3d8/D3D8.h"
#include "platform/d3d8/D3D8Testing.h"

#include <thread>

namespace {

// A frame presented by the software device, from a worker thread, lands in
// the window's picture stretched over the client area.
TEST(WinPresenterTest, PresentedFrameShowsInTheWindow)
{
    WinHost::InstallRenderingHooks();
    CWnd view;
    ASSERT_TRUE(view.CreateEx(0, nullptr, u"view", WS_POPUP | WS_VISIBLE, RECT{0, 0, 40, 30}, nullptr, 0));
    IDirect3D8* d3d = Direct3DCreate8(D3D_SDK_VERSION);
    ASSERT_NE(d3d, nullptr);
    D3DPRESENT_PARAMETERS params;
    params.Windowed = TRUE;
    params.BackBufferWidth = 20;
    params.BackBufferHeight = 15;
    params.hDeviceWindow = view.m_hWnd;
    IDirect3DDevice8* device = nullptr;
    ASSERT_EQ(d3d->CreateDevice(0, D3DDEVTYPE_HAL, view.m_hWnd, D3DCREATE_SOFTWARE_VERTEXPROCESSING, &params, &device), 0);
    std::thread renderer([device] {
        device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF00FF00, 1.0f, 0);
        device->Present(nullptr, nullptr, nullptr, nullptr);
    });
    renderer.join();
    PumpMessagesUntil([&] { return (WinHost::FromWnd(&view)->Backing().pixel(39, 29) & 0xFFFFFF) == 0x00FF00; }, 5000);
    const QImage image = WinHost::FromWnd(&view)->Widget()->grab().toImage();
    EXPECT_EQ(image.pixel(0, 0) & 0xFFFFFF, 0x00FF00u);
    EXPECT_EQ(image.pixel(39, 29) & 0xFFFFFF, 0x00FF00u);
    device->Release();
    d3d->Release();
}

// A device that keeps its frames patches only what changed into the
// window's picture; the picture then holds the frame as a whole frame
// shows it, opaque, although the back buffer's alpha bytes say otherwise.
TEST(WinPresenterTest, PatchedPartsShowWhatTheWholeFrameShows)
{
    WinHost::InstallRenderingHooks();
    CWnd view;
    ASSERT_TRUE(view.CreateEx(0, nullptr, u"view", WS_POPUP | WS_VISIBLE, RECT{0, 0, 40, 30}, nullptr, 0));
    IDirect3D8* d3d = Direct3DCreate8(D3D_SDK_VERSION);
    D3DPRESENT_PARAMETERS params;
    params.Windowed = TRUE;
    params.BackBufferWidth = 40;
    params.BackBufferHeight = 30;
    params.BackBufferFormat = D3DFMT_X8R8G8B8;
    params.hDeviceWindow = view.m_hWnd;
    IDirect3DDevice8* device = nullptr;
    ASSERT_EQ(d3d->CreateDevice(0, D3DDEVTYPE_HAL, view.m_hWnd, D3DCREATE_SOFTWARE_VERTEXPROCESSING, &params, &device), 0);
    D3DKeepFrames(device, true);
    struct Vertex {
        float x, y, z;
        DWORD colour;
    };
    const auto frame = [&](float left) {
        // A clear without alpha, then a half-transparent square blended over it.
        device->Clear(0, nullptr, D3DCLEAR_TARGET, 0x00306090, 1.0f, 0);
        device->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
        device->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
        device->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
        device->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
        device->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
        device->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_DIFFUSE);
        device->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_SELECTARG1);
        device->SetTextureStageState(0, D3DTSS_ALPHAARG1, D3DTA_DIFFUSE);
        const float l = left / 20 - 1, r = (left + 8) / 20 - 1;
        const Vertex fan[4] = {{l, 0.6f, 1, 0x80FF4000}, {r, 0.6f, 1, 0x80FF4000}, {r, 0.0f, 1, 0x80FF4000},
                               {l, 0.0f, 1, 0x80FF4000}};
        device->BeginScene();
        device->SetVertexShader(0x42);
        EXPECT_EQ(device->DrawPrimitiveUP(D3DPT_TRIANGLEFAN, 2, fan, sizeof(Vertex)), D3D_OK);
        device->EndScene();
        EXPECT_EQ(device->Present(nullptr, nullptr, nullptr, nullptr), D3D_OK);
    };
    frame(4);
    frame(11);
    const std::vector<RECT> parts = D3DTestLastDrawnRects(device);
    ASSERT_FALSE(parts.empty());
    EXPECT_LT(parts[0].right - parts[0].left, 40);
    IDirect3DSurface8* buffer = nullptr;
    device->GetRenderTarget(&buffer);
    D3DLOCKED_RECT locked;
    ASSERT_EQ(buffer->LockRect(&locked, nullptr, D3DLOCK_READONLY), D3D_OK);
    const QImage& picture = WinHost::FromWnd(&view)->Backing();
    int wrong = 0, translucent = 0;
    for (int y = 0; y < 30; ++y)
        for (int x = 0; x < 40; ++x) {
            const std::uint32_t drawn = static_cast<const std::uint32_t*>(locked.pBits)[y * (locked.Pitch / 4) + x];
            translucent += (drawn >> 24) != 0xFF;
            wrong += reinterpret_cast<const std::uint32_t*>(picture.constScanLine(y))[x] != (drawn | 0xFF000000u);
        }
    buffer->UnlockRect();
    buffer->Release();
    EXPECT_GT(translucent, 0);
    EXPECT_EQ(wrong, 0);
    device->Release();
    d3d->Release();
}

}  // namespace

namespace {

// Without WS_CLIPCHILDREN the inversion covers the children as well, and a
// second one gives back every pixel of the window with its children.
// A white parent without WS_CLIPCHILDREN with a red child at (20,20)-(50,40).
struct OverChildFixture : ::testing::Test {
    PaintingWnd parent;
    PaintingWnd child;
    void SetUp() override
    {
        parent.color = RGB(255, 255, 255);
        ASSERT_TRUE(parent.CreateEx(0, nullptr, u"p", WS_POPUP | WS_VISIBLE, RECT{0, 0, 80, 60}, nullptr, 0));
        child.color = RGB(255, 0, 0);
        ASSERT_TRUE(child.CreateEx(0, nullptr, u"c", WS_CHILD | WS_VISIBLE, RECT{20, 20, 50, 40}, &parent, 1));
        ASSERT_EQ(At(Grab(), 30, 30), 0xFF0000u);
    }
    QImage Grab() { return WinHost::FromWnd(&parent)->Widget()->grab().toImage(); }
    const QImage& Backing() { return WinHost::FromWnd(&parent)->Backing(); }
};

TEST_F(OverChildFixture, InversionOverChildrenRestoresTwice)
{
    // DSTINVERT, and PATINVERT with a grey brush (a constant change that is
    // not an inversion of every bit), as tracking bars draw.
    CBrush grey;
    grey.CreateSolidBrush(RGB(192, 192, 192));
    for (const DWORD rop : {DSTINVERT, PATINVERT}) {
        SCOPED_TRACE(rop);
        const QImage before = Grab();
        const QImage backing = Backing().copy();
        {
            CClientDC dc(&parent);
            dc.SelectObject(&grey);
            dc.PatBlt(0, 0, 80, 60, rop);
        }
        const QImage drawn = Grab();
        const QRgb change = rop == DSTINVERT ? 0xFFFFFFu : 0xC0C0C0u;
        EXPECT_EQ(At(drawn, 30, 30), 0xFF0000u ^ change) << "the child changes too";
        EXPECT_EQ(At(drawn, 5, 5), 0xFFFFFFu ^ change);
        EXPECT_NE(Backing(), backing);
        {
            CClientDC dc(&parent);
            dc.SelectObject(&grey);
            dc.PatBlt(0, 0, 80, 60, rop);
        }
        EXPECT_EQ(Grab(), before);
        EXPECT_EQ(Backing(), backing) << "the window's own picture is back under the child";
    }
}

TEST_F(OverChildFixture, OpaqueFillShowsOverTheChildUntilThatAreaRepaints)
{
    const QImage backing = Backing().copy();
    {
        CClientDC dc(&parent);
        dc.FillSolidRect(10, 10, 30, 25, RGB(0, 0, 255));
    }
    QImage shown = Grab();
    EXPECT_EQ(At(shown, 30, 30), 0x0000FFu) << "the fill covers the child";
    EXPECT_EQ(At(shown, 15, 15), 0x0000FFu);
    EXPECT_EQ(At(shown, 45, 30), 0xFF0000u) << "the child beside the fill";
    EXPECT_EQ(At(shown, 60, 50), 0xFFFFFFu);
    // The picture holds what shows of the drawing; beside it, under the
    // child, the window's own picture.
    EXPECT_EQ(At(Backing(), 30, 30), 0x0000FFu);
    EXPECT_EQ(At(Backing(), 45, 30), 0xFFFFFFu);

    // Drawing over the fill again draws on what shows: the fill, not the child.
    {
        CClientDC dc(&parent);
        dc.PatBlt(25, 25, 2, 2, DSTINVERT);
    }
    EXPECT_EQ(At(Grab(), 25, 25), 0xFFFF00u);
    {
        CClientDC dc(&parent);
        dc.PatBlt(25, 25, 2, 2, DSTINVERT);
    }

    // The child paints itself again: it shows whole; the parent keeps the fill.
    child.Invalidate(FALSE);
    child.UpdateWindow();
    shown = Grab();
    EXPECT_EQ(At(shown, 30, 30), 0xFF0000u);
    EXPECT_EQ(At(shown, 25, 25), 0xFF0000u);
    EXPECT_EQ(At(shown, 15, 15), 0x0000FFu);
    EXPECT_EQ(At(Backing(), 30, 30), 0xFFFFFFu) << "the window's own picture under the child";

    // A repaint of part of the parent takes the drawing away there only.
    {
        CClientDC dc(&parent);
        dc.FillSolidRect(10, 10, 30, 25, RGB(0, 0, 255));
    }
    const RECT left{0, 0, 30, 60};
    parent.InvalidateRect(&left, FALSE);
    parent.UpdateWindow();
    shown = Grab();
    EXPECT_EQ(At(shown, 25, 25), 0xFF0000u);
    EXPECT_EQ(At(shown, 15, 15), 0xFFFFFFu);
    EXPECT_EQ(At(shown, 35, 30), 0x0000FFu) << "outside the repainted part the fill stays over the child";
    parent.Invalidate(FALSE);
    parent.UpdateWindow();
    EXPECT_EQ(At(Grab(), 35, 30), 0xFF0000u);
    EXPECT_EQ(Backing(), backing);
}

}  // namespace

// A window off the screen keeps no picture (hidden editor pages and drop-down
// windows would hold megabytes for nothing); as on the system, it is painted
// whole when it shows again.
TEST(WinHiddenPicture, AWindowOffTheScreenKeepsNoPictureAndIsPaintedWholeWhenItShows)
{
    PaintingWnd parent;
    PaintingWnd child;
    parent.color = RGB(255, 255, 255);
    child.color = RGB(255, 0, 0);
    ASSERT_TRUE(parent.CreateEx(0, nullptr, u"p", WS_POPUP, RECT{0, 0, 80, 60}, nullptr, 0));
    ASSERT_TRUE(child.CreateEx(0, nullptr, u"c", WS_CHILD | WS_VISIBLE, RECT{20, 20, 50, 40}, &parent, 1));
    auto picture = [](CWnd& wnd) -> const QImage& { return WinHost::FromWnd(&wnd)->Backing(); };
    auto grab = [&] { return WinHost::FromWnd(&parent)->Widget()->grab().toImage(); };
    // Never shown, also after a resize.
    parent.MoveWindow(0, 0, 90, 70);
    child.MoveWindow(20, 20, 40, 30);
    EXPECT_TRUE(picture(parent).isNull());
    EXPECT_TRUE(picture(child).isNull());
    parent.ShowWindow(SW_SHOW);
    ASSERT_EQ(At(grab(), 30, 30), 0xFF0000u);
    EXPECT_EQ(picture(child).size(), QSize(40, 30));

    const struct {
        const char* name;
        CWnd* hidden;
        COLORREF paint;
        QRgb shown;
    } cases[] = {{"the child hidden", &child, RGB(0, 0, 255), 0x0000FFu},
                 {"its parent hidden", &parent, RGB(0, 255, 0), 0x00FF00u}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const int paints = child.paints;
        child.color = c.paint;
        c.hidden->ShowWindow(SW_HIDE);
        EXPECT_TRUE(picture(child).isNull());
        EXPECT_EQ(picture(parent).isNull(), c.hidden == &parent);
        c.hidden->ShowWindow(SW_SHOW);
        const QImage shown = grab();
        EXPECT_GT(child.paints, paints);
        EXPECT_EQ(At(shown, 20, 20), c.shown) << "the child painted whole";
        EXPECT_EQ(At(shown, 59, 49), c.shown);
        EXPECT_EQ(At(shown, 10, 10), 0xFFFFFFu) << "the parent around it";
    }
}

namespace {

// Remembers the area each paint was asked to cover.
class ReachWnd : public PaintingWnd {
public:
    std::vector<RECT> reached;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        if (message == WM_PAINT) {
            ++paints;
            CPaintDC dc(this);
            reached.push_back(dc.m_ps.rcPaint);
            RECT client;
            GetClientRect(&client);
            dc.FillSolidRect(&client, color);
            return 0;
        }
        return LoggingWnd::WindowProc(message, wParam, lParam);
    }
};

}  // namespace

// A paint reaches only what shows of a window: a child larger than its parent
// (a canvas in a scrolled view) is painted where the parent shows it, and the
// rest when it comes into view; a parent, clipping its children or not, does
// not paint under an opaque child, and paints there once the child goes. The
// picture never holds more than was painted, yet every pixel on the screen
// shows the window.
TEST(WinPaintReach, WhatDoesNotShowIsPaintedWhenItComesIntoView)
{
    const struct {
        const char* name;
        DWORD parentStyle;
        bool parentWatched;  // else the child's paints
        RECT child;
        RECT firstReach;
        POINT moveTo;  // where the child goes next (hidden when x is negative and y is not)
        RECT nextReach;
        POINT shows;  // a parent point that shows the newly painted part
    } cases[] = {
        {"a child larger than its parent, moved", 0, false, RECT{0, 0, 200, 150}, RECT{0, 0, 40, 30},
         POINT{-100, -80}, RECT{100, 80, 140, 110}, POINT{39, 29}},
        {"a clipping parent, its child hidden", WS_CLIPCHILDREN, true, RECT{0, 0, 20, 30}, RECT{20, 0, 40, 30},
         POINT{-1, 0}, RECT{0, 0, 20, 30}, POINT{5, 5}},
        {"a parent that does not clip, its child hidden", 0, true, RECT{0, 0, 20, 30}, RECT{20, 0, 40, 30},
         POINT{-1, 0}, RECT{0, 0, 20, 30}, POINT{5, 5}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ReachWnd parent;
        ReachWnd child;
        parent.color = RGB(255, 255, 255);
        child.color = RGB(0, 255, 0);
        ASSERT_TRUE(parent.CreateEx(0, nullptr, u"p", WS_POPUP | c.parentStyle, RECT{0, 0, 40, 30}, nullptr, 0));
        ASSERT_TRUE(child.CreateEx(0, nullptr, u"c", WS_CHILD | WS_VISIBLE, c.child, &parent, 1));
        parent.ShowWindow(SW_SHOW);
        auto grab = [&] { return WinHost::FromWnd(&parent)->Widget()->grab().toImage(); };
        grab();
        ReachWnd& watched = c.parentWatched ? parent : child;
        ASSERT_FALSE(watched.reached.empty());
        EXPECT_TRUE(::EqualRect(&watched.reached.back(), &c.firstReach)) << watched.reached.back().left << ","
                                                                << watched.reached.back().right;
        watched.reached.clear();
        if (c.moveTo.x < 0 && c.moveTo.y >= 0)
            child.ShowWindow(SW_HIDE);
        else
            child.MoveWindow(c.moveTo.x, c.moveTo.y, c.child.right, c.child.bottom);
        const QImage shown = grab();
        ASSERT_FALSE(watched.reached.empty()) << "what came into view was painted";
        EXPECT_TRUE(::EqualRect(&watched.reached.back(), &c.nextReach)) << watched.reached.back().left << ","
                                                               << watched.reached.back().top;
        EXPECT_EQ(At(shown, c.shows.x, c.shows.y), c.parentWatched ? 0xFFFFFFu : 0x00FF00u);
    }
}

// The border of a window is drawn along every edge, also where no paint of
// its client area reached: a bordered child made larger shows its new edges.
TEST(WinPaintReach, ABorderShowsAlongTheNewEdgesOfAGrownWindow)
{
    PaintingWnd parent;
    PaintingWnd child;
    parent.color = RGB(255, 255, 255);
    child.color = RGB(0, 255, 0);
    ASSERT_TRUE(parent.CreateEx(0, nullptr, u"p", WS_POPUP | WS_VISIBLE, RECT{0, 0, 80, 60}, nullptr, 0));
    ASSERT_TRUE(child.CreateEx(0, nullptr, u"c", WS_CHILD | WS_VISIBLE | WS_BORDER, RECT{10, 10, 30, 30}, &parent, 1));
    auto grab = [&] { return WinHost::FromWnd(&parent)->Widget()->grab().toImage(); };
    grab();
    child.MoveWindow(10, 10, 50, 40);
    const QImage shown = grab();
    EXPECT_EQ(At(shown, 10 + 49, 10 + 20), 0x808080u) << "the right edge";
    EXPECT_EQ(At(shown, 10 + 20, 10 + 39), 0x808080u) << "the bottom edge";
    EXPECT_EQ(At(shown, 10 + 30, 10 + 30), 0x00FF00u) << "the client area";
}

// A window's own scroll bars and the corner between them are its own, as on
// the system: a page larger than the view (a canvas scrolled in it) does not
// show there, whether it was made after the bars or brought to the top, and
// its paint reaches only the client area; the corner shows the face colour.
TEST(WinPaintReach, APageLargerThanItsViewStaysOutOfTheScrollBarsAndTheirCorner)
{
    for (bool broughtToTop : {false, true}) {
        SCOPED_TRACE(broughtToTop ? "brought to the top" : "made after the bars");
        ReachWnd view;
        ReachWnd page;
        view.color = RGB(255, 255, 255);
        page.color = RGB(255, 0, 0);
        ASSERT_TRUE(view.CreateEx(0, nullptr, u"v", WS_POPUP | WS_HSCROLL | WS_VSCROLL, RECT{0, 0, 100, 80}, nullptr, 0));
        for (int bar : {SB_HORZ, SB_VERT}) {
            SCROLLINFO info;
            info.fMask = SIF_RANGE | SIF_PAGE | SIF_POS;
            info.nMin = 0;
            info.nMax = 299;
            info.nPage = 50;
            info.nPos = 0;
            view.SetScrollInfo(bar, &info);
        }
        ASSERT_TRUE(page.CreateEx(0, nullptr, u"p", WS_CHILD | WS_VISIBLE, RECT{0, 0, 300, 200}, &view, 1));
        if (broughtToTop)
            page.SetWindowPos(nullptr, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
        view.ShowWindow(SW_SHOW);
        const QImage shown = WinHost::FromWnd(&view)->Widget()->grab().toImage();
        const int bar = ::GetSystemMetrics(SM_CXVSCROLL);
        const COLORREF face = ::GetSysColor(COLOR_BTNFACE);
        EXPECT_EQ(At(shown, 100 - bar / 2, 80 - bar / 2), qRgb(GetRValue(face), GetGValue(face), GetBValue(face)) & 0xFFFFFFu)
            << "the corner";
        EXPECT_NE(At(shown, 50, 80 - bar / 2), 0xFF0000u) << "the horizontal bar";
        EXPECT_NE(At(shown, 100 - bar / 2, 40), 0xFF0000u) << "the vertical bar";
        EXPECT_EQ(At(shown, 100 - bar - 1, 80 - bar - 1), 0xFF0000u) << "the client area";
        ASSERT_FALSE(page.reached.empty());
        const RECT client{0, 0, 100 - bar, 80 - bar};
        EXPECT_TRUE(::EqualRect(&page.reached.back(), &client))
            << page.reached.back().right << "," << page.reached.back().bottom;
    }
}
