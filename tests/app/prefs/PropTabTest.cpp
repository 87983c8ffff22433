// The tabbed dialog base: start page, Enter, Apply of the visible page only,
// Cancel after Apply, a page that keeps its size in a shrunk or enlarged
// dialog.

#include "platform/win/CModalResponder.h"
#include "platform/win/WinHost.h"
#include "ui/controls/CCtrlEdit.h"
#include "ui/shell/CDlgPropTab.h"

#include <QApplication>
#include <QTest>
#include <QWidget>

#include <gtest/gtest.h>

namespace {

// Runs a three-page tab dialog modally and checks it from the inside. Each test loads a driver
// into CModalResponder before calling DoModal; the driver receives the live dialog, sends it the
// commands a user's clicks would send, reads the state, and ends the modal run with Cancel. The
// pages count their Apply and Load calls and are members of the dialog object on the test's stack,
// so the counts can still be read after DoModal returns.
const ExtLayoutEntry kPageLayout[] = {
    ExtLayoutEntry(ExtLayoutEntry::kVertical | ExtLayoutEntry::kRest, 0, 0x00040004),
    ExtLayoutEntry(ExtLayoutEntry::kFixed, 4096, 20),
    ExtLayoutEntry(ExtLayoutEntry::kGroupEnd, 0, 0),
    ExtLayoutEntry(0, 0, 0),
};

// Counts the calls the dialog base makes, so a test can tell which pages were applied or loaded
// and how often.
class CountingPage : public CDlgPropTabPage {
public:
    CountingPage() : CDlgPropTabPage(kPageLayout) {}
    void Apply() override { ++applied; }
    void Load() override { ++loaded; }
    // The base window must exist before the child field can be created in it, so a failed base
    // call returns -1 at once. The field's id, 4096, is the one the fixed entry of kPageLayout
    // names; change both together. Its rectangle starts empty.
    int OnCreate(LPCREATESTRUCT create) override
    {
        if (CDlgPropTabPage::OnCreate(create) == -1)
            return -1;
        field.Create(WS_CHILD | WS_VISIBLE | WS_BORDER | WS_TABSTOP, RECT{0, 0, 0, 0}, this, 4096);
        Load();
        return 0;
    }
    int applied = 0;
    int loaded = 0;
    CCtrlEdit field;
};

class CountingDialog : public CDlgPropTab {
public:
    CountingDialog() : CDlgPropTab(u"Counting", nullptr) {}
    int GetPageCount() override { return 3; }
    // Hands out the address of a member, so the dialog object keeps ownership and nothing may
    // delete a page.
    CDlgPropTabPage* CreatePage(int index, CString& title) override
    {
        title.Format(u"Page %d", index);
        return &pages[index];
    }
    CountingPage pages[3];
};

int Applied(const CountingDialog& dialog, int page)
{
    return dialog.pages[page].applied;
}

}  // namespace

TEST(PropTabTest, StartPageOutsideTheRangeOpensTheFirstTab)
{
    struct Row {
        const char* name;
        int start;
        int shown;
    };
    // With three pages the valid starts are 0 to 2. The count itself, 3, is the nearest value past
    // the end and falls back to tab 0, as -1 and 7 do.
    const Row rows[] = {{"zero", 0, 0}, {"negative", -1, 0}, {"second", 1, 1}, {"last", 2, 2},
                        {"the count", 3, 0}, {"beyond", 7, 0}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        CountingDialog dialog;
        dialog.SetStartPage(row.start);
        // No row expects -2, so a driver that never ran cannot pass for a correct start page.
        int shown = -2;
        bool visible = false;
        CModalResponder::Get().LoadDriver(CModalResponder::Kind::Dialog, [&](CWnd* d) {
            auto* tabs = static_cast<CountingDialog*>(d);
            shown = tabs->GetTabContainer().PageSelectionGet();
            // The page's host window is asked as well as the tab selection, since a tab could be
            // selected while its page stays hidden.
            visible = tabs->pages[row.shown].GetHostWnd()->IsWindowVisible() != FALSE;
            d->SendMessage(WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
        });
        EXPECT_EQ(dialog.DoModal(), IDCANCEL);
        EXPECT_EQ(shown, row.shown);
        EXPECT_TRUE(visible);
        // Each page is loaded exactly once, the two that were not shown included.
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(dialog.pages[i].loaded, 1);
    }
}

TEST(PropTabTest, EnterNeitherClosesNorAppliesApplyTakesTheVisiblePageAndCancelKeepsIt)
{
    CountingDialog dialog;
    // Starts on the middle page, so that applying the first page, or all of them, would show up in
    // the counts.
    dialog.SetStartPage(1);
    bool openAfterEnter = false;
    CModalResponder::Get().LoadDriver(CModalResponder::Kind::Dialog, [&](CWnd* d) {
        auto* tabs = static_cast<CountingDialog*>(d);
        CCtrlEdit& field = tabs->pages[1].field;
        field.SetFocus();
        // Return goes to the edit field first and then to the dialog itself, because the two may
        // handle the key by different paths.
        QTest::keyClick(WinHost::FromWnd(&field)->Widget(), Qt::Key_Return);
        QTest::keyClick(WinHost::FromWnd(d)->Widget(), Qt::Key_Return);
        // Lets queued events run before visibility is read; a close that was merely posted would
        // otherwise go unnoticed.
        QApplication::processEvents();
        openAfterEnter = ::IsWindowVisible(d->m_hWnd) != FALSE;
        EXPECT_EQ(Applied(*tabs, 0) + Applied(*tabs, 1) + Applied(*tabs, 2), 0);
        // Apply leaves the dialog open, so a second command is needed to end the modal run.
        d->SendMessage(WM_COMMAND, MAKEWPARAM(CDlgPropTab::ID_APPLY, BN_CLICKED), 0);
        EXPECT_TRUE(::IsWindowVisible(d->m_hWnd));
        d->SendMessage(WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
    });
    // The earlier Apply does not change the result, and Cancel does not undo it: the counts stay
    // 0, 1, 0.
    EXPECT_EQ(dialog.DoModal(), IDCANCEL);
    EXPECT_TRUE(openAfterEnter);
    EXPECT_EQ(Applied(dialog, 0), 0);
    EXPECT_EQ(Applied(dialog, 1), 1);
    EXPECT_EQ(Applied(dialog, 2), 0);

    // OK applies every page once, in order.
    CountingDialog all;
    CModalResponder::Get().LoadButton(CModalResponder::Kind::Dialog, IDOK);
    EXPECT_EQ(all.DoModal(), IDOK);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(Applied(all, i), 1) << i;
}

TEST(PropTabTest, APageKeepsItsSizeScrolledWhenShrunkCentredWhenEnlarged)
{
    CountingDialog dialog;
    CModalResponder::Get().LoadDriver(CModalResponder::Kind::Dialog, [&](CWnd* d) {
        auto* tabs = static_cast<CountingDialog*>(d);
        CountingPage& page = tabs->pages[0];
        CRect frame;
        d->GetWindowRect(&frame);
        EXPECT_EQ(frame.Width(), CDlgPropTab::kWidth);
        EXPECT_EQ(frame.Height(), CDlgPropTab::kHeight);
        EXPECT_TRUE(d->GetStyle() & WS_THICKFRAME);

        // Gives the page's rectangle in the scroller's client coordinates, so left and top read
        // directly as the page's offset inside the scroller.
        auto pageRect = [&] {
            CRect rect;
            page.GetWindowRect(&rect);
            page.GetScroller().ScreenToClient(&rect);
            return rect;
        };
        auto buttonRect = [&](int id) {
            CRect rect;
            d->GetDlgItem(id)->GetWindowRect(&rect);
            return rect;
        };

        // SWP_NOMOVE makes the two zeros for the position meaningless; just the size changes.
        d->SetWindowPos(nullptr, 0, 0, 300, 200, SWP_NOMOVE | SWP_NOZORDER);
        CRect shrunk = pageRect();
        EXPECT_EQ(shrunk.Width(), CDlgPropTabPage::kDefaultWidth);
        EXPECT_EQ(shrunk.Height(), CDlgPropTabPage::kDefaultHeight);
        SCROLLINFO info;
        page.GetScroller().GetScrollInfo(SB_VERT, &info, SIF_RANGE | SIF_PAGE);
        // A scroll page smaller than the page's full height means part of it is out of view and
        // must be reached by scrolling. The width is checked the same way below.
        EXPECT_LT(int(info.nPage), CDlgPropTabPage::kDefaultHeight);
        page.GetScroller().GetScrollInfo(SB_HORZ, &info, SIF_RANGE | SIF_PAGE);
        EXPECT_LT(int(info.nPage), CDlgPropTabPage::kDefaultWidth);
        // The buttons must stay usable in the small dialog: at least 70 by 24 each.
        for (int id : {IDOK, IDCANCEL, int(CDlgPropTab::ID_APPLY)}) {
            EXPECT_GE(buttonRect(id).Width(), 70) << id;
            EXPECT_GE(buttonRect(id).Height(), 24) << id;
        }

        d->SetWindowPos(nullptr, 0, 0, 900, 700, SWP_NOMOVE | SWP_NOZORDER);
        CRect scroller;
        page.GetScroller().GetClientRect(&scroller);
        CRect big = pageRect();
        EXPECT_EQ(big.Width(), CDlgPropTabPage::kDefaultWidth);
        // Half the leftover space lies on each side. An odd leftover such as 301 gives 150 in
        // integer division, and the tolerance of 1 accepts either rounding.
        EXPECT_NEAR(big.left, (scroller.Width() - big.Width()) / 2, 1);
        EXPECT_NEAR(big.top, (scroller.Height() - big.Height()) / 2, 1);
        d->SendMessage(WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
    });
    EXPECT_EQ(dialog.DoModal(), IDCANCEL);
}
