// The aspect window keeps its child at the ratio, as large as fits, centred.

#include "ui/controls/CWndAspect.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Lays out a child window inside an aspect window and compares the child's rectangle with worked
// numbers. Each case makes its own windows, attaches the child, sets the ratio and then resizes.
// ChildRect turns the child's screen rectangle into the aspect window's client coordinates, so the
// expected values count from that window's corner.
RECT ChildRect(CWndAspect& aspect, CWnd& child)
{
    RECT rect;
    child.GetWindowRect(&rect);
    aspect.ScreenToClient(&rect);
    return rect;
}

TEST(AspectWnd, FitsTheChildAtTheRatio)
{
    struct Case {
        std::string name;
        int w, h, cx, cy;
        RECT expected;
    };
    // 4:3 in 400 x 400 takes the full width and 300 rows, leaving 50 above and below. 16:9 in 300
    // rows gives 533 columns; (1000 - 533) / 2 rounds down to 233, hence 233 to 766.
    const std::vector<Case> cases = {
        {"4:3 in 400 x 400", 4, 3, 400, 400, {0, 50, 400, 350}},
        {"16:9 in 1000 x 300", 16, 9, 1000, 300, {233, 0, 766, 300}},
        {"0:0 fills", 0, 0, 320, 200, {0, 0, 320, 200}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CWnd owner;
        ASSERT_TRUE(owner.CreateEx(0, nullptr, u"owner", WS_OVERLAPPED, RECT{0, 0, 50, 50}, nullptr, 0));
        CWndAspect aspect;
        ASSERT_TRUE(aspect.Create(WS_OVERLAPPED, nullptr, 0));
        CWnd child;
        ASSERT_TRUE(child.CreateEx(0, nullptr, nullptr, WS_CHILD | WS_VISIBLE, RECT{0, 0, 10, 10}, &owner, 5));
        aspect.SetChild(&child);
        EXPECT_EQ(child.GetParent(), &aspect);
        // SetChild changes the parent but must keep the former parent as the owner.
        EXPECT_EQ(child.GetOwner(), &owner);
        aspect.SetAspect(c.w, c.h);
        aspect.MoveWindow(0, 0, c.cx, c.cy);
        const RECT r = ChildRect(aspect, child);
        EXPECT_EQ(r.left, c.expected.left);
        EXPECT_EQ(r.top, c.expected.top);
        EXPECT_EQ(r.right, c.expected.right);
        EXPECT_EQ(r.bottom, c.expected.bottom);
    }
}

TEST(AspectWnd, WithoutAChildAResizeMovesNothing)
{
    CWndAspect aspect;
    ASSERT_TRUE(aspect.Create(WS_OVERLAPPED, nullptr, 0));
    CWnd child;
    ASSERT_TRUE(child.CreateEx(0, nullptr, nullptr, WS_CHILD | WS_VISIBLE, RECT{0, 0, 10, 10}, &aspect, 5));
    aspect.SetAspect(4, 3);
    aspect.SetChild(nullptr);
    aspect.MoveWindow(0, 0, 400, 400);
    const RECT r = ChildRect(aspect, child);
    EXPECT_EQ(r.left, 0);
    EXPECT_EQ(r.right, 10);
    EXPECT_EQ(r.bottom, 10);
}

}  // namespace
