// Window relations: subclassing, the create hook, z-order, class names.

#include "tests/platform/win/WinTestWindow.h"

#include "platform/registry/CRegStore.h"
#include "platform/win/WinClass.h"
#include "platform/win/WinHost.h"

#include <QApplication>
#include <QCursor>
#include <QTimer>

#include <gtest/gtest.h>

namespace {

// What keeps settings read while painting in memory: every run of the
// interface thread's loop, waiting or not, begins a new read pass.
TEST(WinWindowTest, EachRunOfTheLoopBeginsASettingsReadPass)
{
    const std::uint64_t first = CRegStore::CurrentReadPass();
    QCoreApplication::processEvents();
    const std::uint64_t second = CRegStore::CurrentReadPass();
    EXPECT_NE(second, 0u);
    EXPECT_NE(second, first);
    QTimer::singleShot(0, [] {});
    QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    EXPECT_NE(CRegStore::CurrentReadPass(), second);
}

TEST(WinWindowTest, CreateHookSubclassesOnlyTheNextWindow)
{
    std::vector<LoggedMessage> hookLog;
    LoggingWnd hook;
    hook.log = &hookLog;
    CWnd::HookWindowCreate(&hook);
    CWnd box;
    ASSERT_TRUE(box.CreateEx(0, u"Button", u"ok", WS_POPUP, RECT{0, 0, 10, 10}, nullptr, 0));
    EXPECT_EQ(hook.m_hWnd, box.m_hWnd);
    EXPECT_EQ(CWnd::FromHandle(box.m_hWnd), &hook);
    EXPECT_EQ(Only(hookLog, {WM_NCCREATE, WM_CREATE}), (std::vector<UINT>{WM_NCCREATE, WM_CREATE}));
    EXPECT_EQ(box.SendMessage(WM_SETTEXT, 0, reinterpret_cast<LPARAM>(u"yes")), TRUE);
    CString text;
    box.GetWindowText(text);
    EXPECT_EQ(text, CString(u"yes")) << "the subclassed object's default is the original procedure";
    CWnd after;
    ASSERT_TRUE(after.CreateEx(0, nullptr, u"next", WS_POPUP, RECT{0, 0, 10, 10}, nullptr, 0));
    EXPECT_EQ(CWnd::FromHandle(after.m_hWnd), &after);
    TCHAR name[10];
    EXPECT_EQ(hook.GetClassName(name, 10), 6);
    EXPECT_EQ(std::u16string(name), u"Button");
    EXPECT_EQ(hook.UnsubclassWindow(), box.m_hWnd);
    EXPECT_EQ(CWnd::FromHandle(box.m_hWnd), &box);
}

TEST(WinWindowTest, ZOrderListsSiblingsTopFirst)
{
    CWnd parent, a, b, c;
    ASSERT_TRUE(parent.CreateEx(0, nullptr, u"p", WS_POPUP, RECT{0, 0, 50, 50}, nullptr, 0));
    for (CWnd* w : {&a, &b, &c})
        ASSERT_TRUE(w->CreateEx(0, nullptr, u"c", WS_CHILD, RECT{0, 0, 5, 5}, &parent, 1));
    EXPECT_EQ(parent.GetWindow(GW_CHILD), &a);
    EXPECT_EQ(a.GetWindow(GW_HWNDNEXT), &b);
    c.SetWindowPos(nullptr, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
    EXPECT_EQ(parent.GetWindow(GW_CHILD), &c);
    a.SetWindowPos(&b, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
    EXPECT_EQ(b.GetWindow(GW_HWNDNEXT), &a);
    EXPECT_EQ(a.GetWindow(GW_HWNDPREV), &b);
    EXPECT_EQ(a.GetTopLevelParent(), &parent);
    EXPECT_TRUE(parent.IsChild(&a));
    CWnd other;
    ASSERT_TRUE(other.CreateEx(0, nullptr, u"o", WS_POPUP, RECT{0, 0, 50, 50}, nullptr, 0));
    a.SetParent(&other);
    EXPECT_EQ(other.GetWindow(GW_CHILD), &a);
    EXPECT_EQ(a.GetParent(), &other);
}

TEST(WinWindowTest, OwnScrollBarsKeepThePositionInRange)
{
    CWnd wnd;
    ASSERT_TRUE(wnd.CreateEx(0, nullptr, u"s", WS_POPUP | WS_VSCROLL, RECT{0, 0, 100, 100}, nullptr, 0));
    SCROLLINFO info;
    info.fMask = SIF_RANGE | SIF_PAGE | SIF_POS;
    info.nMin = 0;
    info.nMax = 99;
    info.nPage = 10;
    info.nPos = 500;
    wnd.SetScrollInfo(SB_VERT, &info);
    EXPECT_EQ(wnd.GetScrollPos(SB_VERT), 90);
    RECT client;
    wnd.GetClientRect(&client);
    EXPECT_EQ(client.right, 100 - 17);
    {
        CWaitCursor wait;
        ASSERT_NE(QApplication::overrideCursor(), nullptr);
        EXPECT_EQ(QApplication::overrideCursor()->shape(), Qt::WaitCursor);
    }
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    OSVERSIONINFO version;
    ASSERT_TRUE(GetVersionEx(&version));
    EXPECT_EQ(version.dwMajorVersion, 5u);
    EXPECT_EQ(version.dwMinorVersion, 1u);
}

// A dialog frame is a dialog to the desktop: its title bar has the buttons its
// styles name, and without WS_THICKFRAME it keeps the size the program gives
// it (so the window manager offers no maximising or resizing). Other top
// levels stay plain windows.
TEST(WinWindowTest, ADialogFrameHasTheTitleBarButtonsItsStylesName)
{
    const DWORD dialog = WS_POPUP | WS_CAPTION;
    const struct {
        const char* name;
        DWORD style;
        bool close, minimise, maximise, fixed;
    } cases[] = {
        {"close box", dialog | WS_SYSMENU, true, false, false, true},
        {"no close box", dialog, false, false, false, true},
        {"minimise box", dialog | WS_SYSMENU | WS_MINIMIZEBOX, true, true, false, true},
        {"resizable", dialog | WS_SYSMENU | WS_THICKFRAME | WS_MAXIMIZEBOX, true, false, true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CWnd wnd;
        ASSERT_TRUE(wnd.CreateEx(WS_EX_DLGMODALFRAME, nullptr, u"d", c.style, RECT{10, 10, 110, 60}, nullptr, 0));
        const QWidget* widget = WinHost::FromWnd(&wnd)->Widget();
        const Qt::WindowFlags flags = widget->windowFlags();
        EXPECT_EQ(widget->windowType(), Qt::Dialog);
        EXPECT_EQ(bool(flags & Qt::WindowCloseButtonHint), c.close);
        EXPECT_EQ(bool(flags & Qt::WindowMinimizeButtonHint), c.minimise);
        EXPECT_EQ(bool(flags & Qt::WindowMaximizeButtonHint), c.maximise);
        wnd.MoveWindow(20, 20, 160, 100);
        EXPECT_EQ(widget->size(), QSize(160, 100)) << "the program still sizes it";
        EXPECT_EQ(widget->minimumSize() == widget->maximumSize(), c.fixed);
    }
    CWnd dialogBox;
    ASSERT_TRUE(dialogBox.CreateEx(WS_EX_DLGMODALFRAME, nullptr, u"d", dialog | WS_SYSMENU, RECT{0, 0, 50, 50}, nullptr, 0));
    dialogBox.ModifyStyle(WS_SYSMENU, 0);
    EXPECT_FALSE(WinHost::FromWnd(&dialogBox)->Widget()->windowFlags() & Qt::WindowCloseButtonHint)
        << "the close box goes with WS_SYSMENU";
    CWnd plain;
    ASSERT_TRUE(plain.CreateEx(0, nullptr, u"w", dialog | WS_SYSMENU, RECT{0, 0, 50, 50}, nullptr, 0));
    EXPECT_EQ(WinHost::FromWnd(&plain)->Widget()->windowType(), Qt::Window);
}

}  // namespace
