// Tab strips: widths from a derived strip, and a refused change keeps the tab.

#include "platform/kit/CExtTabPageContainerWnd.h"
#include "platform/win/WinHost.h"

#include <QTabBar>

#include <gtest/gtest.h>

namespace {

class WideTabs : public CExtTabWnd {
public:
    int OnTabWndQueryItemExtent(int index, int) const override { return index == 0 ? 90 : 40; }
};

class RefusingParent : public CWnd {
public:
    bool refuse = true;
    std::vector<UINT> codes;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        if (message == WM_NOTIFY) {
            const UINT code = reinterpret_cast<NMHDR*>(lParam)->code;
            codes.push_back(code);
            return code == TCN_SELCHANGING && refuse ? TRUE : 0;
        }
        return CWnd::WindowProc(message, wParam, lParam);
    }
};

TEST(KitTabTest, DerivedWidthsAndTheQueryBeforeAChange)
{
    RefusingParent parent;
    ASSERT_TRUE(parent.CreateEx(0, nullptr, u"p", WS_POPUP | WS_VISIBLE, RECT{0, 0, 300, 100}, nullptr, 0));
    WideTabs tabs;
    ASSERT_TRUE(tabs.Create(&parent, RECT{0, 0, 300, 24}, 5));
    tabs.ItemInsert(u"Widgets");
    tabs.ItemInsert(u"Assets");
    auto* bar = static_cast<QTabBar*>(WinHost::FromWnd(&tabs)->Widget());
    EXPECT_EQ(bar->tabRect(0).width(), 90);
    EXPECT_EQ(bar->tabRect(1).width(), 40);
    bar->setCurrentIndex(1);  // as a click does
    EXPECT_EQ(tabs.SelectionGet(), 0) << "the owner refused";
    EXPECT_EQ(parent.codes, std::vector<UINT>{TCN_SELCHANGING});
    parent.refuse = false;
    bar->setCurrentIndex(1);
    EXPECT_EQ(tabs.SelectionGet(), 1);
    EXPECT_EQ(parent.codes.back(), TCN_SELCHANGE);
}

TEST(KitTabTest, TheContainerStyleOrientationBitsPlaceTheStrip)
{
    CWnd parent;
    ASSERT_TRUE(parent.CreateEx(0, nullptr, u"tabs", WS_POPUP, RECT{0, 0, 300, 200}, nullptr, 0));
    CExtTabPageContainerWnd container;
    ASSERT_TRUE(container.Create(&parent, RECT{0, 0, 300, 200}));
    CWnd page;
    ASSERT_TRUE(page.CreateEx(0, nullptr, u"page", WS_CHILD, RECT{0, 0, 10, 10}, &parent, 0));
    ASSERT_TRUE(container.PageInsert(&page, u"One"));

    // Where the page sits (container client coordinates) for each orientation.
    const auto pageRect = [&] {
        RECT r;
        page.GetWindowRect(&r);
        container.ScreenToClient(&r);
        return r;
    };
    const int thickness = container.GetSafeTabWindow().Thickness();
    EXPECT_EQ(container.GetContainerStyle() & CExtTabPageContainerWnd::ORIENTATION_MASK, 0u);
    EXPECT_EQ(pageRect().top, thickness);

    // Bits set through the style call take effect at once; the other bits stay.
    container.ModifyContainerStyle(0, 0x40 | 1);
    EXPECT_EQ(container.GetSafeTabWindow().OrientationGet(), 1);
    EXPECT_EQ(pageRect().top, 0);
    EXPECT_EQ(pageRect().bottom, 200 - container.GetSafeTabWindow().Thickness());

    // The orientation call writes the bits, keeping the others.
    container.OrientationSet(2);
    EXPECT_EQ(container.GetContainerStyle(), DWORD(0x40 | 2));
    EXPECT_EQ(pageRect().left, container.GetSafeTabWindow().Thickness());
    EXPECT_EQ(static_cast<QTabBar*>(WinHost::FromWnd(&container.GetSafeTabWindow())->Widget())->shape(), QTabBar::RoundedWest);

    // Bits written directly take effect with the next layout.
    container.m_dwContainerStyle = (container.m_dwContainerStyle & ~CExtTabPageContainerWnd::ORIENTATION_MASK) | 3;
    container.MoveWindow(RECT{0, 0, 250, 200});
    EXPECT_EQ(container.GetSafeTabWindow().OrientationGet(), 3);
    EXPECT_EQ(pageRect().left, 0);
    EXPECT_EQ(pageRect().right, 250 - container.GetSafeTabWindow().Thickness());
}

}  // namespace
