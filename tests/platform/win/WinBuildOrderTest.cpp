// Windows built as a program builds them: each made at its final size, put
// into its parent before the top level shows, nothing resized afterwards.
// What each window then holds must be what a later resize would give.

#include "tests/platform/win/WinTestWindow.h"

#include "platform/mfc/CRect.h"
#include "platform/win/CListCtrl.h"
#include "platform/win/WinControls.h"
#include "platform/win/WinHost.h"

#include <QApplication>
#include <QClipboard>
#include <QLineEdit>
#include <QTest>

#include <gtest/gtest.h>

namespace {

QWidget* WidgetOf(CWnd& wnd)
{
    return WinHost::FromWnd(&wnd)->Widget();
}

std::vector<std::pair<int, int>> Sizes(const std::vector<LoggedMessage>& log)
{
    std::vector<std::pair<int, int>> sizes;
    for (const LoggedMessage& m : log) {
        if (m.message == WM_SIZE)
            sizes.emplace_back(LOWORD(DWORD_PTR(m.lParam)), HIWORD(DWORD_PTR(m.lParam)));
    }
    return sizes;
}

TEST(WinBuildOrderTest, WindowMadeAtItsSizeHasOneSizeBeforeItShows)
{
    std::vector<LoggedMessage> log;
    LoggingWnd frame;
    frame.log = &log;
    // The size handler lays out a child it makes on the first call: neither
    // that nor moving itself to the same size brings a second WM_SIZE.
    CWnd pane;
    frame.handler = [&](UINT message, WPARAM, LPARAM lParam, LRESULT*) {
        if (message != WM_SIZE)
            return false;
        const RECT inside{0, 0, LOWORD(DWORD_PTR(lParam)), HIWORD(DWORD_PTR(lParam))};
        if (!pane.m_hWnd) {
            pane.CreateEx(0, nullptr, u"pane", WS_CHILD | WS_VISIBLE, inside, &frame, 1);
            frame.MoveWindow(10, 10, 300, 200);
        } else {
            pane.MoveWindow(inside);
        }
        return true;
    };
    ASSERT_TRUE(frame.CreateEx(0, nullptr, u"frame", WS_POPUP | WS_VISIBLE | WS_BORDER, RECT{10, 10, 310, 210},
                               nullptr, 0));
    EXPECT_EQ(Only(log, {WM_CREATE, WM_SIZE, WM_SHOWWINDOW}),
              (std::vector<UINT>{WM_CREATE, WM_SIZE, WM_SHOWWINDOW}));
    EXPECT_EQ(Sizes(log), (std::vector<std::pair<int, int>>{{298, 198}})) << "the client size, once";
    ASSERT_TRUE(pane.m_hWnd);
    RECT rect;
    pane.GetClientRect(&rect);
    EXPECT_EQ(rect.right, 298);
    EXPECT_EQ(rect.bottom, 198);
    log.clear();
    frame.MoveWindow(10, 10, 400, 200);
    EXPECT_EQ(Sizes(log), (std::vector<std::pair<int, int>>{{398, 198}})) << "then only on a change";

    // A window made empty waits for its first size.
    std::vector<LoggedMessage> emptyLog;
    LoggingWnd empty;
    empty.log = &emptyLog;
    ASSERT_TRUE(empty.CreateEx(0, nullptr, u"e", WS_CHILD, RECT{0, 0, 0, 0}, &frame, 2));
    EXPECT_TRUE(Sizes(emptyLog).empty());
    empty.MoveWindow(0, 0, 50, 20);
    EXPECT_EQ(Sizes(emptyLog), (std::vector<std::pair<int, int>>{{50, 20}}));
}

TEST(WinBuildOrderTest, ChildPutUnderAHiddenTopLevelShowsWithIt)
{
    CWnd holder;
    ASSERT_TRUE(holder.CreateEx(0, nullptr, u"holder", WS_POPUP, RECT{0, 0, 100, 100}, nullptr, 0));
    CWnd top;
    ASSERT_TRUE(top.CreateEx(0, nullptr, u"top", WS_POPUP, RECT{0, 0, 200, 200}, nullptr, 0));
    CWnd page, hidden;
    ASSERT_TRUE(page.CreateEx(0, nullptr, u"page", WS_CHILD | WS_VISIBLE, RECT{0, 0, 50, 50}, &holder, 1));
    ASSERT_TRUE(hidden.CreateEx(0, nullptr, u"hidden", WS_CHILD, RECT{0, 0, 50, 50}, &holder, 2));
    page.SetParent(&top);
    hidden.SetParent(&top);
    top.ShowWindow(SW_SHOW);
    EXPECT_TRUE(page.GetStyle() & WS_VISIBLE);
    EXPECT_TRUE(page.IsWindowVisible());
    EXPECT_TRUE(WidgetOf(page)->isVisible());
    EXPECT_EQ(WidgetOf(page)->parentWidget(), WidgetOf(top));
    EXPECT_FALSE(hidden.IsWindowVisible());
    EXPECT_FALSE(WidgetOf(hidden)->isVisible()) << "a hidden child stays hidden";
}

TEST(WinBuildOrderTest, TitledListColumnsAreStringItems)
{
    CWnd parent;
    ASSERT_TRUE(parent.CreateEx(0, nullptr, u"p", WS_POPUP, RECT{0, 0, 300, 100}, nullptr, 0));
    CListCtrl list;
    ASSERT_TRUE(list.Create(WS_CHILD | WS_VISIBLE | LVS_REPORT, RECT{0, 0, 300, 100}, &parent, 1));
    list.InsertColumn(0, u"Name", LVCFMT_LEFT, 100);
    list.InsertColumn(1, u"Size", LVCFMT_RIGHT, 60);
    LVCOLUMN untitled;
    untitled.mask = LVCF_WIDTH;
    untitled.cx = 40;
    list.SendMessage(LVM_INSERTCOLUMN, 2, reinterpret_cast<LPARAM>(&untitled));
    const auto format = [&](int column) {
        HDITEM item;
        item.mask = HDI_FORMAT;
        list.GetHeaderCtrl()->SendMessage(HDM_GETITEM, WPARAM(column), reinterpret_cast<LPARAM>(&item));
        return item.fmt;
    };
    EXPECT_EQ(format(0), HDF_STRING | HDF_LEFT);
    EXPECT_EQ(format(1), HDF_STRING | HDF_RIGHT);
    EXPECT_EQ(format(2), HDF_LEFT);
    // A new alignment keeps the title; a title set later makes a string item.
    LVCOLUMN change;
    change.mask = LVCF_FMT;
    change.fmt = LVCFMT_CENTER;
    list.SendMessage(LVM_SETCOLUMN, 0, reinterpret_cast<LPARAM>(&change));
    EXPECT_EQ(format(0), HDF_STRING | HDF_CENTER);
    std::u16string title = u"Kind";
    change.mask = LVCF_TEXT;
    change.pszText = title.data();
    list.SendMessage(LVM_SETCOLUMN, 2, reinterpret_cast<LPARAM>(&change));
    EXPECT_EQ(format(2), HDF_STRING | HDF_LEFT);
}

TEST(WinBuildOrderTest, DropDownComboIsOneLineItsRectangleTheList)
{
    CWnd parent;
    ASSERT_TRUE(parent.CreateEx(0, nullptr, u"p", WS_POPUP, RECT{0, 0, 300, 300}, nullptr, 0));
    for (const DWORD kind : {CBS_DROPDOWN, CBS_DROPDOWNLIST}) {
        SCOPED_TRACE(kind);
        CComboBox combo;
        ASSERT_TRUE(combo.Create(WS_CHILD | WS_VISIBLE | kind, RECT{10, 20, 130, 210}, &parent, 1));
        const int box = int(combo.SendMessage(CB_GETITEMHEIGHT, WPARAM(-1))) + 6;
        CRect rect;
        combo.GetWindowRect(&rect);
        EXPECT_EQ(rect.Width(), 120);
        EXPECT_EQ(rect.Height(), box);
        EXPECT_EQ(WidgetOf(combo)->height(), box);
        CRect dropped;
        ASSERT_TRUE(combo.SendMessage(CB_GETDROPPEDCONTROLRECT, 0, reinterpret_cast<LPARAM>(&dropped)));
        EXPECT_EQ(dropped.TopLeft(), rect.TopLeft());
        EXPECT_EQ(dropped.Height(), 190);
        // A move without a size keeps the drop height; a new height is the list's.
        combo.SetWindowPos(nullptr, 5, 5, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
        combo.SendMessage(CB_GETDROPPEDCONTROLRECT, 0, reinterpret_cast<LPARAM>(&dropped));
        EXPECT_EQ(dropped.Height(), 190);
        combo.MoveWindow(5, 5, 150, 300);
        combo.GetWindowRect(&rect);
        EXPECT_EQ(rect.Width(), 150);
        EXPECT_EQ(rect.Height(), box);
        combo.SendMessage(CB_GETDROPPEDCONTROLRECT, 0, reinterpret_cast<LPARAM>(&dropped));
        EXPECT_EQ(dropped.Height(), 300);
        // A taller selection field grows the box, not the list.
        combo.SendMessage(CB_SETITEMHEIGHT, WPARAM(-1), 20);
        combo.GetWindowRect(&rect);
        EXPECT_EQ(rect.Height(), 26);
        combo.SendMessage(CB_GETDROPPEDCONTROLRECT, 0, reinterpret_cast<LPARAM>(&dropped));
        EXPECT_EQ(dropped.Height(), 300);
    }
    CComboBox simple;
    ASSERT_TRUE(simple.Create(WS_CHILD | WS_VISIBLE | CBS_SIMPLE, RECT{0, 0, 120, 150}, &parent, 2));
    CRect rect;
    simple.GetWindowRect(&rect);
    EXPECT_EQ(rect.Height(), 150) << "a simple combo shows its list: the whole rectangle";
}

// An edit whose window procedure refuses pastes, as a filtering edit may.
class NoPasteEdit : public CEdit {
public:
    std::vector<UINT> clipboardMessages;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        if (message == WM_PASTE || message == WM_CUT || message == WM_COPY || message == WM_CLEAR) {
            clipboardMessages.push_back(message);
            if (message == WM_PASTE)
                return 0;
        }
        return CEdit::WindowProc(message, wParam, lParam);
    }
};

TEST(WinBuildOrderTest, PasteKeysGoThroughTheClipboardMessages)
{
    CWnd parent;
    ASSERT_TRUE(parent.CreateEx(0, nullptr, u"p", WS_POPUP | WS_VISIBLE, RECT{0, 0, 200, 50}, nullptr, 0));
    NoPasteEdit edit;
    ASSERT_TRUE(edit.Create(WS_CHILD | WS_VISIBLE, RECT{0, 0, 150, 24}, &parent, 1));
    edit.SetWindowText(u"12");
    QApplication::clipboard()->setText(QStringLiteral("abc"));
    auto* line = static_cast<QLineEdit*>(WidgetOf(edit));
    line->setFocus();
    line->selectAll();
    QTest::keyClick(line, Qt::Key_V, Qt::ControlModifier);
    QTest::keyClick(line, Qt::Key_Insert, Qt::ShiftModifier);
    CString text;
    edit.GetWindowText(text);
    EXPECT_EQ(text, CString(u"12")) << "the refused pastes changed nothing";
    QTest::keyClick(line, Qt::Key_X, Qt::ControlModifier);
    EXPECT_EQ(edit.clipboardMessages, (std::vector<UINT>{WM_PASTE, WM_PASTE, WM_CUT}));
    edit.GetWindowText(text);
    EXPECT_EQ(text, CString());
    EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("12"));
    // A read-only edit copies but neither cuts nor pastes.
    edit.SetWindowText(u"34");
    edit.SetReadOnly(TRUE);
    edit.SetSel(0, -1);
    edit.SendMessage(WM_CUT);
    edit.SendMessage(WM_CLEAR);
    edit.GetWindowText(text);
    EXPECT_EQ(text, CString(u"34"));
}

}  // namespace
