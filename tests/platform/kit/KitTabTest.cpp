// Tab strips: widths from a derived strip, a refused change keeps the tab,
// the strip style (orientation, tabs that scroll or shrink), and the
// container's style bits.

#include "platform/kit/CExtTabPageContainerWnd.h"
#include "platform/win/WinHost.h"

#include <QTabBar>
#include <QToolButton>

#include <gtest/gtest.h>

#include <string>

namespace {

// Gives the first tab 90 pixels and the others 40, whatever extent the strip passes in, so a test
// can tell that the override decides the widths.
class WideTabs : public CExtTabWnd {
public:
    int OnTabWndQueryItemExtent(int index, int) const override { return index == 0 ? 90 : 40; }
};

// An owner that logs each WM_NOTIFY code and, while refuse is set, answers TRUE to
// TCN_SELCHANGING, which forbids the change. Notifications end here and don't reach CWnd.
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
    // Comparing the whole list also shows that inserting the two tabs sent nothing and that no
    // TCN_SELCHANGE followed the refusal.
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
        // Measured afresh on each call and converted from screen to container coordinates, so the
        // numbers don't depend on where the parent window stands.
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
    // The added value 0x40 | 1 carries orientation 1, the strip at the bottom: the page now starts
    // at 0 and ends where the strip begins, at 200 minus its thickness.
    EXPECT_EQ(container.GetSafeTabWindow().OrientationGet(), 1);
    EXPECT_EQ(pageRect().top, 0);
    EXPECT_EQ(pageRect().bottom, 200 - container.GetSafeTabWindow().Thickness());

    // The orientation call writes the bits, keeping the others.
    container.OrientationSet(2);
    // The old orientation must be cleared before the new one is written: 0x41 becomes 0x42,
    // whereas merely adding 2 would give 0x43, which is orientation 3.
    EXPECT_EQ(container.GetContainerStyle(), DWORD(0x40 | 2));
    EXPECT_EQ(pageRect().left, container.GetSafeTabWindow().Thickness());
    EXPECT_EQ(static_cast<QTabBar*>(WinHost::FromWnd(&container.GetSafeTabWindow())->Widget())->shape(), QTabBar::RoundedWest);

    // Bits written directly take effect with the next layout.
    container.m_dwContainerStyle = (container.m_dwContainerStyle & ~CExtTabPageContainerWnd::ORIENTATION_MASK) | 3;
    // Moving the container forces the layout that picks up the changed bits. The width also goes
    // from 300 to 250, so the right edge checked below can only come from this pass.
    container.MoveWindow(RECT{0, 0, 250, 200});
    EXPECT_EQ(container.GetSafeTabWindow().OrientationGet(), 3);
    EXPECT_EQ(pageRect().left, 0);
    EXPECT_EQ(pageRect().right, 250 - container.GetSafeTabWindow().Thickness());

    // The strip's style through the container: orientation bits go into the
    // container style too, the other bits only into the strip's.
    const DWORD before = container.TabStripStyleGet();
    // The call returns the style as it was before the change, which is why it is compared with the
    // value read just above.
    EXPECT_EQ(container.TabStripStyleModify(CExtTabWnd::STYLE_ORIENTATION_MASK,
                                            CExtTabWnd::STYLE_BOTTOM | CExtTabWnd::STYLE_SCROLL_TABS),
              before);
    EXPECT_EQ(container.TabStripStyleGet(), CExtTabWnd::STYLE_BOTTOM | CExtTabWnd::STYLE_SCROLL_TABS);
    // Orientation 3 was replaced by 1, so 0x43 became 0x41; the scroll bit does not show up in the
    // container's own style.
    EXPECT_EQ(container.GetContainerStyle(), DWORD(0x40 | 1));
    EXPECT_EQ(pageRect().top, 0);
    EXPECT_EQ(pageRect().bottom, 200 - container.GetSafeTabWindow().Thickness());
}

TEST(KitTabTest, TheScrollBitKeepsTabWidthsAndScrollsWithoutItTabsShrinkToFit)
{
    CWnd parent;
    ASSERT_TRUE(parent.CreateEx(0, nullptr, u"p", WS_POPUP | WS_VISIBLE, RECT{0, 0, 400, 100}, nullptr, 0));
    CExtTabWnd tabs;
    ASSERT_TRUE(tabs.Create(&parent, RECT{0, 0, 300, 24}, 5));

    // The style word round-trips; bits without a meaning are kept.
    EXPECT_EQ(tabs.StripStyleGet(), CExtTabWnd::STYLE_TOP);
    // The returned old style is 0, so STYLE_TOP has no bits of its own and "top" simply means that
    // no orientation bit is set.
    EXPECT_EQ(tabs.StripStyleModify(0, CExtTabWnd::STYLE_SCROLL_TABS | CExtTabWnd::STYLE_LEFT | 0x100), 0u);
    EXPECT_EQ(tabs.OrientationGet(), 2);
    // Clearing the orientation mask and 0x100 leaves just the scroll bit, and the orientation
    // falls back to 0.
    EXPECT_EQ(tabs.StripStyleModify(CExtTabWnd::STYLE_ORIENTATION_MASK | 0x100, 0),
              CExtTabWnd::STYLE_SCROLL_TABS | CExtTabWnd::STYLE_LEFT | 0x100);
    EXPECT_EQ(tabs.StripStyleGet(), CExtTabWnd::STYLE_SCROLL_TABS);
    EXPECT_EQ(tabs.OrientationGet(), 0);

    for (int i = 0; i < 6; ++i)
        tabs.ItemInsert((u"A rather long tab title " + std::u16string(1, char16_t(u'0' + i))).c_str());
    auto* bar = static_cast<QTabBar*>(WinHost::FromWnd(&tabs)->Widget());
    // The bare width of the title in the bar's own font: a tab wider than this shows its full
    // title, a narrower one can't.
    const auto textWidth = [&](int i) { return bar->fontMetrics().horizontalAdvance(bar->tabText(i)); };
    // Counts the tool buttons inside the bar that would be visible whenever the bar is; QTabBar
    // uses two of them, one for each scroll direction.
    const auto scrollButtons = [&] {
        int shown = 0;
        for (QToolButton* button : bar->findChildren<QToolButton*>())
            shown += button->isVisibleTo(bar) ? 1 : 0;
        return shown;
    };

    // With the bit: every tab as wide as its text, the strip scrolls.
    int total = 0;
    for (int i = 0; i < 6; ++i) {
        EXPECT_GT(bar->tabRect(i).width(), textWidth(i)) << i;
        total += bar->tabRect(i).width();
    }
    // The six tabs must really exceed the 300 pixel strip, or the scrolling checks below would
    // prove nothing.
    EXPECT_GT(total, 300);
    EXPECT_EQ(scrollButtons(), 2);
    // Selecting the last tab makes the strip scroll it into view, which pushes the first tab to a
    // negative position.
    ASSERT_TRUE(tabs.SelectionSet(5));
    EXPECT_LT(bar->tabRect(0).left(), 0) << "the first tab scrolled out";
    // QRect::right() is the last pixel inside the rectangle, so a strip 300 pixels wide ends at
    // 299.
    EXPECT_LE(bar->tabRect(5).right(), 299);
    // The hit test has to take the scroll offset into account: the point is where tab 5 is drawn
    // now, not where it would be in an unscrolled strip.
    EXPECT_EQ(tabs.ItemHitTest(POINT{bar->tabRect(5).center().x(), 10}), 5);

    // Without it: the tabs shrink until they fit, no scroll buttons.
    tabs.StripStyleModify(CExtTabWnd::STYLE_SCROLL_TABS, 0);
    total = 0;
    for (int i = 0; i < 6; ++i) {
        const QRect tab = bar->tabRect(i);
        EXPECT_LT(tab.width(), textWidth(i)) << i;
        EXPECT_GE(tab.left(), 0) << i;
        EXPECT_LE(tab.right(), 299) << i;
        total += tab.width();
    }
    EXPECT_LE(total, 300);
    EXPECT_EQ(scrollButtons(), 0);
}

}  // namespace

// The container outlives the page of each round, as the page is declared inside the loop.
// DestroyWindow must therefore empty the page list; otherwise the second round would begin with a
// pointer to a page that no longer exists, and PageGetCount would not be 1.
TEST(KitTabTest, AContainerMadeAgainStartsWithoutTheDeadPages)
{
    CWnd parent;
    ASSERT_TRUE(parent.CreateEx(0, nullptr, u"tabs", WS_POPUP, RECT{0, 0, 300, 200}, nullptr, 0));
    CExtTabPageContainerWnd container;
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        ASSERT_TRUE(container.Create(&parent, RECT{0, 0, 300, 200}, 7, WS_CHILD | WS_VISIBLE));
        CWnd page;
        ASSERT_TRUE(page.CreateEx(0, nullptr, u"page", WS_CHILD, RECT{0, 0, 10, 10}, &parent, 1));
        ASSERT_TRUE(container.PageInsert(&page, u"General", -1, true));
        EXPECT_EQ(container.PageGetCount(), 1);
        EXPECT_EQ(container.PageGet(0), &page);
        container.DestroyWindow();
        EXPECT_EQ(container.PageGetCount(), 0);
    }
}
