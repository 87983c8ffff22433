// Frame windows under a window manager: a frame asked for at a rectangle has
// its whole frame there (the title bar on the screen, the client smaller by
// the frame); GetWindowRect and GetWindowPlacement give the rectangle back; a
// placement saved and restored, run after run, stays where it was; a move the
// window manager makes is what the window then reports; a child of the
// desktop (a drop strip) shows where it is put, left alone by the window
// manager and without taking the activation. The screen is read through a
// connection of the check's own, as another client sees it.
//
//   tq_win_frame_placement_check      (inside an X session with a window manager)
// Exit status: 0 all held, 1 one did not (said on stderr).

#include "platform/win/CFrameWnd.h"
#include "platform/win/WinHost.h"
#include "tests/fixtures/XcbSupport.h"

#include <QApplication>
#include <QElapsedTimer>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>

namespace {

constexpr DWORD kOverlappedWindow = 0x00CF0000;

struct Seen {
    RECT frame{};          // the window manager's frame on the screen
    RECT extents{};        // its border widths: left, top, right, bottom
    bool framed = false;   // the window manager has framed the window
};

xcb_connection_t* g_x = nullptr;

// The frame as the screen has it: the client's place on the root window,
// widened by the frame extents the window manager published.
Seen ScreenFrame(CWnd& wnd)
{
    Seen seen;
    const xcb_window_t window = xcb_window_t(WinHost::FromWnd(&wnd)->Widget()->winId());
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(g_x)).data->root;
    auto* geometry = xcb_get_geometry_reply(g_x, xcb_get_geometry(g_x, window), nullptr);
    auto* place = xcb_translate_coordinates_reply(g_x, xcb_translate_coordinates(g_x, window, root, 0, 0), nullptr);
    const xcb_atom_t extentsAtom = xcbtool::Atom(g_x, "_NET_FRAME_EXTENTS");
    auto* extents = xcb_get_property_reply(
        g_x, xcb_get_property(g_x, 0, window, extentsAtom, XCB_ATOM_CARDINAL, 0, 4), nullptr);
    if (geometry && place && extents && xcb_get_property_value_length(extents) == 16) {
        const auto* e = static_cast<const uint32_t*>(xcb_get_property_value(extents));
        seen.extents = RECT{LONG(e[0]), LONG(e[2]), LONG(e[1]), LONG(e[3])};
        seen.frame = RECT{place->dst_x - seen.extents.left, place->dst_y - seen.extents.top,
                          place->dst_x + geometry->width + seen.extents.right,
                          place->dst_y + geometry->height + seen.extents.bottom};
        seen.framed = e[0] + e[1] + e[2] + e[3] > 0;
    }
    std::free(geometry);
    std::free(place);
    std::free(extents);
    return seen;
}

// Runs the event loop until the condition holds (up to 10 s).
bool WaitFor(const std::function<bool()>& holds)
{
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < 10000) {
        QApplication::processEvents(QEventLoop::AllEvents, 20);
        if (holds())
            return true;
    }
    return false;
}

int g_failures = 0;

void Check(bool ok, const char* what, const RECT& got, const RECT& expected)
{
    if (ok)
        return;
    ++g_failures;
    std::fprintf(stderr, "FAIL: %s: (%ld,%ld)-(%ld,%ld), expected (%ld,%ld)-(%ld,%ld)\n", what, long(got.left),
                 long(got.top), long(got.right), long(got.bottom), long(expected.left), long(expected.top),
                 long(expected.right), long(expected.bottom));
}

// Shows the frame and waits until the screen has its whole frame at rect;
// then the window's own rectangles must agree with the screen.
void ExpectPlaced(CFrameWnd& frame, const RECT& rect, const char* what)
{
    Seen seen;
    WaitFor([&] {
        seen = ScreenFrame(frame);
        return seen.framed && ::EqualRect(&seen.frame, &rect);
    });
    if (!seen.framed) {
        ++g_failures;
        std::fprintf(stderr, "FAIL: %s: the window manager gave no frame\n", what);
        return;
    }
    Check(::EqualRect(&seen.frame, &rect), what, seen.frame, rect);
    RECT window;
    frame.GetWindowRect(&window);
    Check(::EqualRect(&window, &rect), "GetWindowRect", window, rect);
    // The client area lies inside the window manager's frame, less the
    // window's own thin border.
    POINT origin{0, 0};
    frame.ClientToScreen(&origin);
    const LONG border = origin.x - rect.left - seen.extents.left;
    const RECT corner{origin.x, origin.y, 0, 0};
    const RECT inside{rect.left + seen.extents.left + border, rect.top + seen.extents.top + border, 0, 0};
    Check(border >= 0 && border <= 2 && ::EqualRect(&corner, &inside), "ClientToScreen of the client's corner", corner,
          inside);
    RECT client;
    frame.GetClientRect(&client);
    const RECT inner{0, 0, rect.right - rect.left - seen.extents.left - seen.extents.right - 2 * border,
                     rect.bottom - rect.top - seen.extents.top - seen.extents.bottom - 2 * border};
    Check(::EqualRect(&client, &inner), "GetClientRect: the frame less its borders", client, inner);
}

std::unique_ptr<CFrameWnd> NewFrame(const RECT& rect)
{
    auto frame = std::make_unique<CFrameWnd>();
    if (!frame->CreateEx(0, nullptr, u"Placement", kOverlappedWindow, rect, nullptr, 0)) {
        std::fprintf(stderr, "FAIL: the frame was not made\n");
        std::exit(1);
    }
    return frame;
}

}  // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    WinHost::Install();
    g_x = xcbtool::Connect();
    if (!g_x)
        return 1;

    // Made at its place and size, as a program's main frame is.
    const RECT asked{40, 30, 840, 630};
    auto frame = NewFrame(asked);
    frame->ShowWindow(SW_SHOW);
    ExpectPlaced(*frame, asked, "a new frame's whole frame on the screen");

    // The window manager moves the frame (as a user's drag does): the window
    // reports the frame's new place and its size unchanged.
    const RECT before = ScreenFrame(*frame).frame;
    const xcb_window_t window = xcb_window_t(WinHost::FromWnd(frame.get())->Widget()->winId());
    const uint32_t to[] = {uint32_t(before.left + 120), uint32_t(before.top + 90)};
    xcb_configure_window(g_x, window, XCB_CONFIG_WINDOW_X | XCB_CONFIG_WINDOW_Y, to);
    xcb_flush(g_x);
    Seen moved;
    WaitFor([&] {
        moved = ScreenFrame(*frame);
        RECT reported;
        frame->GetWindowRect(&reported);
        return !::EqualRect(&moved.frame, &before) && ::EqualRect(&reported, &moved.frame);
    });
    RECT reported;
    frame->GetWindowRect(&reported);
    Check(!::EqualRect(&moved.frame, &before), "the window manager's move", moved.frame, before);
    Check(::EqualRect(&reported, &moved.frame), "GetWindowRect after the window manager's move", reported, moved.frame);
    Check(reported.right - reported.left == 800 && reported.bottom - reported.top == 600,
          "the moved frame keeps its size", reported, asked);

    // Saved at the end of a run, restored at the start of the next (made at
    // the default place first, as LoadFrame does): no creep, run after run.
    WINDOWPLACEMENT saved;
    frame->GetWindowPlacement(&saved);
    frame->DestroyWindow();
    for (int run = 0; run < 3; ++run) {
        frame = NewFrame(RECT{0, 0, 800, 600});
        frame->SetWindowPlacement(&saved);
        ExpectPlaced(*frame, saved.rcNormalPosition, "a restored placement on the screen");
        WINDOWPLACEMENT again;
        frame->GetWindowPlacement(&again);
        Check(::EqualRect(&again.rcNormalPosition, &saved.rcNormalPosition), "the placement saved again",
              again.rcNormalPosition, saved.rcNormalPosition);
        saved = again;
        frame->DestroyWindow();
    }

    // A child of the desktop (a drop strip) shows over the active frame
    // without taking the activation, and the window manager leaves it alone.
    frame = NewFrame(asked);
    frame->ShowWindow(SW_SHOW);
    ExpectPlaced(*frame, asked, "the frame under the desktop child");
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(g_x)).data->root;
    const xcb_window_t frameWindow = xcb_window_t(WinHost::FromWnd(frame.get())->Widget()->winId());
    const auto active = [&] {
        const xcb_atom_t atom = xcbtool::Atom(g_x, "_NET_ACTIVE_WINDOW");
        auto* reply = xcb_get_property_reply(g_x, xcb_get_property(g_x, 0, root, atom, XCB_ATOM_WINDOW, 0, 1), nullptr);
        xcb_window_t window = 0;
        if (reply && xcb_get_property_value_length(reply) == 4)
            window = *static_cast<const xcb_window_t*>(xcb_get_property_value(reply));
        std::free(reply);
        return window;
    };
    if (!WaitFor([&] { return active() == frameWindow; })) {
        ++g_failures;
        std::fprintf(stderr, "FAIL: the shown frame never became the active window\n");
    }
    CWnd strip;
    strip.CreateEx(WS_EX_TOOLWINDOW, nullptr, u"Strip", WS_CHILD, RECT{300, 300, 500, 400}, nullptr, 0);
    strip.ShowWindow(SW_SHOWNA);
    const xcb_window_t stripWindow = xcb_window_t(WinHost::FromWnd(&strip)->Widget()->winId());
    bool mapped = false;
    WaitFor([&] {
        auto* attributes = xcb_get_window_attributes_reply(g_x, xcb_get_window_attributes(g_x, stripWindow), nullptr);
        mapped = attributes && attributes->map_state == XCB_MAP_STATE_VIEWABLE;
        std::free(attributes);
        return mapped;
    });
    // A second for a window manager to take a window it manages.
    QElapsedTimer settle;
    settle.start();
    while (settle.elapsed() < 1000)
        QApplication::processEvents(QEventLoop::AllEvents, 20);
    auto* attributes = xcb_get_window_attributes_reply(g_x, xcb_get_window_attributes(g_x, stripWindow), nullptr);
    const bool unmanaged = attributes && attributes->override_redirect;
    std::free(attributes);
    auto* place =
        xcb_translate_coordinates_reply(g_x, xcb_translate_coordinates(g_x, stripWindow, root, 0, 0), nullptr);
    const RECT at{place ? place->dst_x : -1, place ? place->dst_y : -1, 0, 0};
    std::free(place);
    if (!mapped || !unmanaged || active() != frameWindow) {
        ++g_failures;
        std::fprintf(stderr, "FAIL: the desktop child: shown %d, left alone by the window manager %d, frame still active %d\n",
                     int(mapped), int(unmanaged), int(active() == frameWindow));
    }
    const RECT stripAt{300, 300, 0, 0};
    Check(::EqualRect(&at, &stripAt), "the desktop child's place", at, stripAt);
    strip.DestroyWindow();
    frame->DestroyWindow();
    frame.reset();
    xcb_disconnect(g_x);
    return g_failures == 0 ? 0 : 1;
}
