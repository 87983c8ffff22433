// The toggle window shows one of its two children, sizes both and passes
// notifications on to its parent.

#include "ControlsTestSupport.h"
#include "platform/win/CListCtrl.h"
#include "ui/controls/CToggleWnd.h"

#include <gtest/gtest.h>

namespace {

TEST(ToggleWndTest, ShowsOneChildAtATime)
{
    TestParent parent;
    ASSERT_TRUE(parent.Make());
    CToggleWnd toggle;
    ASSERT_TRUE(toggle.Create(&parent, RECT{0, 0, 100, 80}, WS_CHILD | WS_VISIBLE, 5));
    CWnd a;
    CWnd b;
    ASSERT_TRUE(a.CreateEx(0, nullptr, u"a", WS_CHILD | WS_VISIBLE, RECT{0, 0, 10, 10}, &toggle, 1));
    ASSERT_TRUE(b.CreateEx(0, nullptr, u"b", WS_CHILD | WS_VISIBLE, RECT{0, 0, 10, 10}, &toggle, 2));
    toggle.SetWindows(&a, &b, &a);
    EXPECT_EQ(a.GetOwner(), &parent);
    EXPECT_EQ(b.GetOwner(), &parent);
    EXPECT_TRUE(a.IsWindowVisible());
    EXPECT_FALSE(b.IsWindowVisible());

    toggle.ShowWnd(&a);  // already shown: nothing changes
    EXPECT_TRUE(a.IsWindowVisible());
    toggle.Toggle();
    EXPECT_FALSE(a.IsWindowVisible());
    EXPECT_TRUE(b.IsWindowVisible());
    toggle.Toggle();
    EXPECT_TRUE(a.IsWindowVisible());
    EXPECT_FALSE(b.IsWindowVisible());
    toggle.ShowWnd(&b);
    EXPECT_EQ(toggle.GetShown(), &b);

    toggle.MoveWindow(0, 0, 140, 90);
    for (CWnd* w : {&a, &b}) {
        RECT r;
        w->GetClientRect(&r);
        EXPECT_EQ(r.right, 140);
        EXPECT_EQ(r.bottom, 90);
    }

    // A child's notification reaches the parent with the parent's answer;
    // one without a control id does not.
    parent.answer = [](UINT message, WPARAM, LPARAM, LRESULT* result) {
        if (message != WM_NOTIFY)
            return false;
        *result = 42;
        return true;
    };
    NMHDR header{};
    header.hwndFrom = a.m_hWnd;
    header.idFrom = 1;
    header.code = NM_CLICK;
    EXPECT_EQ(toggle.SendMessage(WM_NOTIFY, 1, reinterpret_cast<LPARAM>(&header)), 42);
    EXPECT_EQ(parent.Count(WM_NOTIFY), 1);
    toggle.SendMessage(WM_NOTIFY, 0, reinterpret_cast<LPARAM>(&header));
    EXPECT_EQ(parent.Count(WM_NOTIFY), 1);
}

}  // namespace
