// Input: Qt events become the window's messages in the platform's order.

#include "tests/platform/win/WinTestWindow.h"

#include "platform/win/WinClass.h"
#include "platform/win/WinHost.h"

#include <QTest>

#include <gtest/gtest.h>

namespace {

// Drives a top window and its child with synthetic Qt input and direct window calls, then checks
// which messages were logged. Both windows append to one shared log, so the tests can compare
// order across the windows as well as parameters. The fixture builds and shows the pair and then
// clears the log, so a test sees only what it caused. A test then filters the log by message or
// walks it to check wParam and lParam. The helper here turns an origin and a size into the edges a
// RECT holds.
RECT Rect(int x, int y, int cx, int cy)
{
    return RECT{x, y, x + cx, y + cy};
}

struct InputFixture : ::testing::Test {
    // Declared before the windows, so it is destroyed after them and the pointers they hold to it
    // stay valid to the end.
    std::vector<LoggedMessage> log;
    LoggingWnd top;
    LoggingWnd child;

    void SetUp() override
    {
        WNDCLASS wc;
        // Windows of a class with this style get WM_LBUTTONDBLCLK for the second press; without it
        // they would get another WM_LBUTTONDOWN.
        wc.style = CS_DBLCLKS;
        wc.hCursor = LoadCursor(nullptr, IDC_HAND);
        wc.lpszClassName = u"TestClicks";
        RegisterClass(&wc);
        top.log = &log;
        child.log = &log;
        ASSERT_TRUE(top.CreateEx(0, nullptr, u"top", WS_OVERLAPPED | WS_VISIBLE, Rect(100, 50, 200, 150), nullptr, 0));
        // The rectangle is relative to the parent, so the child starts at screen point (110, 70).
        // The border leaves 98 of its 100 pixels of width for the client area.
        ASSERT_TRUE(child.CreateEx(0, u"TestClicks", u"child", WS_CHILD | WS_BORDER, Rect(10, 20, 100, 80), &top, 7));
        top.ShowWindow(SW_SHOW);
        child.ShowWindow(SW_SHOW);
        log.clear();
    }
    QWidget* ChildWidget() { return WinHost::FromWnd(&child)->Widget(); }
};

TEST_F(InputFixture, ClickGivesHitTestCursorThenButtonsWithTheClientPoint)
{
    QTest::mouseClick(ChildWidget(), Qt::LeftButton, Qt::NoModifier, QPoint(11, 21));
    const auto seen = Only(log, {WM_NCHITTEST, WM_SETCURSOR, WM_LBUTTONDOWN, WM_LBUTTONUP});
    // Press and release each give the same run: a hit test, WM_SETCURSOR to the child and then to
    // the parent, and the button message last.
    EXPECT_EQ(seen, (std::vector<UINT>{WM_NCHITTEST, WM_SETCURSOR, WM_SETCURSOR, WM_LBUTTONDOWN, WM_NCHITTEST,
                                       WM_SETCURSOR, WM_SETCURSOR, WM_LBUTTONUP}));
    // The parent is asked about the cursor before the child's class cursor is set.
    std::vector<HWND> cursorOrder;
    for (const auto& m : log) {
        if (m.message == WM_SETCURSOR)
            cursorOrder.push_back(m.hwnd);
    }
    ASSERT_GE(cursorOrder.size(), 2u);
    EXPECT_EQ(cursorOrder[0], child.m_hWnd);
    EXPECT_EQ(cursorOrder[1], top.m_hWnd);
    // 32649 is the number behind IDC_HAND, the cursor of the child's class.
    EXPECT_EQ(CursorShapeId(GetCursor()), 32649u);
    for (const auto& m : log) {
        if (m.message == WM_LBUTTONDOWN) {
            EXPECT_EQ(m.wParam, MK_LBUTTON);
            // One pixel of border: widget point (11, 21) is client point (10, 20).
            EXPECT_EQ(LOWORD(DWORD_PTR(m.lParam)), 10);
            EXPECT_EQ(HIWORD(DWORD_PTR(m.lParam)), 20);
        }
        // The flags describe the state after the event, so the released button is no longer in
        // wParam.
        if (m.message == WM_LBUTTONUP) {
            EXPECT_EQ(m.wParam, 0u);
        }
        // Hit tests carry screen coordinates, here (121, 91), while button messages carry client
        // ones. The cast to SHORT keeps the sign, as screen coordinates can be negative.
        if (m.message == WM_NCHITTEST) {
            // Screen point: top at (100, 50), child at (10, 20) inside it.
            EXPECT_EQ(SHORT(LOWORD(DWORD_PTR(m.lParam))), 100 + 10 + 11);
            EXPECT_EQ(SHORT(HIWORD(DWORD_PTR(m.lParam))), 50 + 20 + 21);
        }
    }
}

TEST_F(InputFixture, DoubleClickGivesDownUpDoubleUp)
{
    // What a test tool can make of a double click: a click, Qt's
    // double-click event, a release.
    QTest::mouseClick(ChildWidget(), Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
    QTest::mouseDClick(ChildWidget(), Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
    QTest::mouseRelease(ChildWidget(), Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
    EXPECT_EQ(Only(log, {WM_LBUTTONDOWN, WM_LBUTTONUP, WM_LBUTTONDBLCLK}),
              (std::vector<UINT>{WM_LBUTTONDOWN, WM_LBUTTONUP, WM_LBUTTONDBLCLK, WM_LBUTTONUP}));
}

TEST_F(InputFixture, TypedLetterGivesKeyDownThenChar)
{
    QTest::keyClick(ChildWidget(), Qt::Key_A);
    std::vector<LoggedMessage> keys;
    for (const auto& m : log) {
        if (m.message == WM_KEYDOWN || m.message == WM_CHAR || m.message == WM_KEYUP)
            keys.push_back(m);
    }
    ASSERT_EQ(keys.size(), 3u);
    EXPECT_EQ(keys[0].message, WM_KEYDOWN);
    // WM_KEYDOWN carries the virtual key, 0x41 for either case of the letter; WM_CHAR carries the
    // character, lower case because no shift is held.
    EXPECT_EQ(keys[0].wParam, 0x41u);
    EXPECT_EQ(keys[1].message, WM_CHAR);
    EXPECT_EQ(keys[1].wParam, WPARAM(u'a'));
    EXPECT_EQ(keys[2].message, WM_KEYUP);
}

TEST_F(InputFixture, ConsumingParentEndsPreTranslation)
{
    std::vector<HWND> asked;
    child.preTranslate = [&](MSG* msg) {
        asked.push_back(child.m_hWnd);
        // No key message equals WM_NULL, so the child declines each key and the question moves on
        // to its parent.
        return msg->message == WM_NULL;
    };
    top.preTranslate = [&](MSG* msg) {
        asked.push_back(top.m_hWnd);
        return msg->message == WM_KEYDOWN;
    };
    QTest::keyClick(ChildWidget(), Qt::Key_B);
    // WM_KEYUP is left out of the filter, since the parent consumes only WM_KEYDOWN.
    EXPECT_EQ(Only(log, {WM_KEYDOWN, WM_CHAR}), std::vector<UINT>{}) << "consumed keys reach no window";
    ASSERT_GE(asked.size(), 2u);
    EXPECT_EQ(asked[0], child.m_hWnd);
    EXPECT_EQ(asked[1], top.m_hWnd);
}

TEST_F(InputFixture, FocusMessagesNameTheOtherWindow)
{
    // The parent takes the focus first, so that the child has a window to take it from and both
    // messages are sent.
    top.SetFocus();
    log.clear();
    child.SetFocus();
    ASSERT_EQ(Only(log, {WM_KILLFOCUS, WM_SETFOCUS}), (std::vector<UINT>{WM_KILLFOCUS, WM_SETFOCUS}));
    for (const auto& m : log) {
        // Each focus message names the other side: the loser is told who gains the focus, the
        // gainer who lost it.
        if (m.message == WM_KILLFOCUS) {
            EXPECT_EQ(reinterpret_cast<HWND>(m.wParam), child.m_hWnd);
        }
        if (m.message == WM_SETFOCUS) {
            EXPECT_EQ(reinterpret_cast<HWND>(m.wParam), top.m_hWnd);
        }
    }
    EXPECT_EQ(CWnd::GetFocus(), &child);
    child.SetCapture();
    top.SetCapture();
    bool changed = false;
    // WM_CAPTURECHANGED goes to the window that loses the capture, with the new owner in lParam.
    for (const auto& m : log)
        changed = changed || (m.message == WM_CAPTURECHANGED && m.hwnd == child.m_hWnd
                              && reinterpret_cast<HWND>(m.lParam) == top.m_hWnd);
    EXPECT_TRUE(changed);
    CWnd::ReleaseCapture();
    EXPECT_EQ(CWnd::GetCapture(), nullptr);
}

TEST_F(InputFixture, GeometryIsInScreenCoordinatesAndSizeIsSent)
{
    RECT r;
    child.GetWindowRect(&r);
    EXPECT_EQ(r.left, 110);
    EXPECT_EQ(r.top, 70);
    EXPECT_EQ(r.right - r.left, 100);
    RECT client;
    child.GetClientRect(&client);
    EXPECT_EQ(client.right, 98) << "a WS_BORDER window loses one pixel on each side";
    child.MoveWindow(0, 0, 50, 40);
    std::vector<LoggedMessage> sizes;
    for (const auto& m : log) {
        if (m.message == WM_SIZE)
            sizes.push_back(m);
    }
    ASSERT_EQ(sizes.size(), 1u);
    // WM_SIZE carries the client size, so the border comes off both ways: 50 - 2 = 48 and 40 - 2 =
    // 38.
    EXPECT_EQ(LOWORD(DWORD_PTR(sizes[0].lParam)), 48);
    EXPECT_EQ(HIWORD(DWORD_PTR(sizes[0].lParam)), 38);
    EXPECT_EQ(GetSystemMetrics(SM_CXVSCROLL), 17);
    EXPECT_EQ(GetSystemMetrics(SM_CXDRAG), 4);
    EXPECT_EQ(GetSystemMetrics(SM_CXSMICON), 16);
}

TEST_F(InputFixture, PostedKeyGetsTheWidgetsOwnHandling)
{
    // A plain window ignores keys; the message still reaches its procedure.
    child.PostMessage(WM_KEYDOWN, VK_LEFT, 1);
    // Posting only queues the message; the window procedure sees it once the queue is pumped.
    PumpPendingMessages();
    EXPECT_EQ(Only(log, {WM_KEYDOWN}), std::vector<UINT>{WM_KEYDOWN});
}

}  // namespace
