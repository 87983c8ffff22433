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

}  // namespace
