// Windows built as a program builds them: each made at its final size, put
// into its parent before the top level shows, nothing resized afterwards.
// What each window then holds must be what a later resize would give.

#include "tests/platform/win/WinTestWindow.h"

#include "platform/mfc/CRect.h"
#include "platform/win/CListCtrl.h"
#include "platform/win/WinControls.h"
#include "platform/win/WinHost.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QCloseEvent>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QTest>
#include <QTimer>
#include <QWindow>

#include <functional>

#include <gtest/gtest.h>

namespace {

// The host found for the window is used without a check, so ask for a widget only after the window
// has been created.
QWidget* WidgetOf(CWnd& wnd)
{
    return WinHost::FromWnd(&wnd)->Widget();
}

// Picks the client sizes out of a message log in the order they arrived. WM_SIZE packs the width
// in the low word of lParam and the height in the high word: 0x00C6012A becomes {298, 198}.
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
    // Declared before the frame, which keeps a pointer to it, so the log is still there while the
    // frame is torn down.
    std::vector<LoggedMessage> log;
    LoggingWnd frame;
    frame.log = &log;
    // The size handler lays out a child it makes on the first call: neither
    // that nor moving itself to the same size brings a second WM_SIZE.
    CWnd pane;
    frame.handler = [&](UINT message, WPARAM, LPARAM lParam, LRESULT*) {
        if (message != WM_SIZE)
            return false;
        // The new client area, with its origin at zero, is the rectangle the pane has to fill.
        const RECT inside{0, 0, LOWORD(DWORD_PTR(lParam)), HIWORD(DWORD_PTR(lParam))};
        // The pane's handle tells the first WM_SIZE from later ones: the first makes the pane,
        // later ones lay it out again.
        if (!pane.m_hWnd) {
            pane.CreateEx(0, nullptr, u"pane", WS_CHILD | WS_VISIBLE, inside, &frame, 1);
            // The same place and size as the creation rectangle (310 - 10 = 300, 210 - 10 = 200).
            // The pane already exists here, so if this call did bring another WM_SIZE, the nested
            // call would take the layout branch instead of creating the pane twice.
            frame.MoveWindow(10, 10, 300, 200);
        } else {
            pane.MoveWindow(inside);
        }
        return true;
    };
    // The rectangle gives edges, not extents: 10 to 310 and 10 to 210 make a window of 300 by 200.
    ASSERT_TRUE(frame.CreateEx(0, nullptr, u"frame", WS_POPUP | WS_VISIBLE | WS_BORDER, RECT{10, 10, 310, 210},
                               nullptr, 0));
    // Comparing the whole filtered list checks the order and also fails if one of the three
    // messages comes twice.
    EXPECT_EQ(Only(log, {WM_CREATE, WM_SIZE, WM_SHOWWINDOW}),
              (std::vector<UINT>{WM_CREATE, WM_SIZE, WM_SHOWWINDOW}));
    // The border takes one pixel on each side: 300 - 2 = 298 and 200 - 2 = 198.
    EXPECT_EQ(Sizes(log), (std::vector<std::pair<int, int>>{{298, 198}})) << "the client size, once";
    ASSERT_TRUE(pane.m_hWnd);
    RECT rect;
    // The pane was made from inside the frame's own creation, so this also shows that the first
    // WM_SIZE already carried the final client size.
    pane.GetClientRect(&rect);
    EXPECT_EQ(rect.right, 298);
    EXPECT_EQ(rect.bottom, 198);
    // Drops what creation logged, so the next check sees just what the move brings.
    log.clear();
    // The place and the height stay and the width alone grows, giving a client width of 400 - 2 =
    // 398.
    frame.MoveWindow(10, 10, 400, 200);
    EXPECT_EQ(Sizes(log), (std::vector<std::pair<int, int>>{{398, 198}})) << "then only on a change";

    // A window made empty waits for its first size.
    std::vector<LoggedMessage> emptyLog;
    LoggingWnd empty;
    empty.log = &emptyLog;
    // Made without WS_VISIBLE too, so the size it hears later cannot come from being shown.
    ASSERT_TRUE(empty.CreateEx(0, nullptr, u"e", WS_CHILD, RECT{0, 0, 0, 0}, &frame, 2));
    EXPECT_TRUE(Sizes(emptyLog).empty());
    // Without a border the client area is the whole window, so 50 by 20 arrives unreduced.
    empty.MoveWindow(0, 0, 50, 20);
    EXPECT_EQ(Sizes(emptyLog), (std::vector<std::pair<int, int>>{{50, 20}}));
}

// Maximising or dragging a border resizes the top level in Qt first: the
// window still hears its new client size once, and lays out its children.
TEST(WinBuildOrderTest, TopLevelResizedByTheWindowManagerHearsItsNewSize)
{
    // The size is changed from the Qt side here, the opposite direction to MoveWindow, and has to
    // come back as a window message.
    std::vector<LoggedMessage> log;
    LoggingWnd frame;
    frame.log = &log;
    ASSERT_TRUE(frame.CreateEx(0, nullptr, u"frame", WS_POPUP | WS_VISIBLE | WS_BORDER, RECT{10, 10, 310, 210},
                               nullptr, 0));
    log.clear();
    // Calls the Qt widget directly, past the window class. The outer size of 500 by 400 leaves 498
    // by 398 inside the border.
    WidgetOf(frame)->resize(500, 400);
    // Lets queued events run before the log is read, so a second WM_SIZE arriving late would be
    // caught as well.
    QCoreApplication::processEvents();
    EXPECT_EQ(Sizes(log), (std::vector<std::pair<int, int>>{{498, 398}}));
    RECT rect;
    // The size the window answers when asked must agree with the one its message told.
    frame.GetClientRect(&rect);
    EXPECT_EQ(rect.right, 498);
    frame.DestroyWindow();
}

// The window manager's close box is input: a top level disabled while its
// own modal question is open hears nothing of it, and closes once enabled.
TEST(WinBuildOrderTest, CloseBoxOfADisabledTopLevelIsIgnored)
{
    std::vector<LoggedMessage> log;
    LoggingWnd frame;
    frame.log = &log;
    // Reporting WM_CLOSE as handled keeps it from the default handling, which would destroy the
    // window and leave nothing for the later checks to look at.
    frame.handler = [](UINT message, WPARAM, LPARAM, LRESULT* result) {
        *result = 0;
        return message == WM_CLOSE;  // stays, so the second close can be seen
    };
    ASSERT_TRUE(frame.CreateEx(0, nullptr, u"frame", WS_POPUP | WS_VISIBLE | WS_BORDER, RECT{10, 10, 310, 210},
                               nullptr, 0));
    // Disabled before the log is cleared, so the log starts empty for the close that follows.
    frame.EnableWindow(FALSE);
    log.clear();
    WidgetOf(frame)->close();
    EXPECT_TRUE(Only(log, {WM_CLOSE}).empty());
    // Qt hides a widget whose close event is accepted. Still being visible shows that the close
    // was turned down, not merely left out of the log.
    EXPECT_TRUE(frame.IsWindowVisible());
    frame.EnableWindow(TRUE);
    // The same call on the enabled frame now reaches the handler, which shows that the silence
    // before came from the disabled state.
    WidgetOf(frame)->close();
    EXPECT_EQ(Only(log, {WM_CLOSE}), std::vector<UINT>{WM_CLOSE});
    frame.DestroyWindow();
}

// The close handler asks first (a modal box: the frame disabled, a loop of its
// own); the window manager's close box, pressed again meanwhile, must neither
// close the frame's window under the question nor ask a second time.
TEST(WinBuildOrderTest, ACloseWhileTheCloseHandlerAsksLeavesTheWindow)
{
    std::vector<LoggedMessage> log;
    LoggingWnd frame;
    frame.log = &log;
    // Sends the close event to the widget's QWindow, where a close from the platform arrives,
    // instead of calling close() on the widget. The frame must have been shown, since the window
    // handle is used unchecked.
    auto windowManagerClose = [&frame] {
        QCloseEvent close;
        QCoreApplication::sendEvent(WidgetOf(frame)->windowHandle(), &close);
    };
    // Filled in by the handler and checked at the end, because what matters is the state of the
    // window while the question is still open.
    bool stillShown = false;
    // Stands in for a modal question: the outer close enters here, the frame is disabled, and a
    // second close is sent from inside. Nothing in the handler stops recursion, so if the disabled
    // frame passed that close on, the handler would enter itself again and again.
    frame.handler = [&](UINT message, WPARAM, LPARAM, LRESULT* result) {
        if (message != WM_CLOSE)
            return false;
        *result = 0;
        frame.EnableWindow(FALSE);
        windowManagerClose();
        // Runs whatever the second close may have queued, so that a delayed teardown has happened
        // before the state is read.
        QCoreApplication::processEvents();
        // Looks at the QWindow and at the platform window behind it separately, since a close can
        // destroy the platform window while the Qt objects live on.
        stillShown = WidgetOf(frame)->windowHandle() && WidgetOf(frame)->windowHandle()->handle() &&
                     frame.IsWindowVisible();
        // The frame is enabled again before the outer close goes on, as a modal box does for its
        // owner when it ends.
        frame.EnableWindow(TRUE);
        return true;  // answered No: the frame stays
    };
    ASSERT_TRUE(frame.CreateEx(0, nullptr, u"frame", WS_POPUP | WS_VISIBLE | WS_BORDER, RECT{10, 10, 310, 210},
                               nullptr, 0));
    log.clear();
    windowManagerClose();
    QCoreApplication::processEvents();
    // Two closes were sent and one WM_CLOSE is expected: the first one. The inner one must leave
    // no trace in the log.
    EXPECT_EQ(Only(log, {WM_CLOSE}), std::vector<UINT>{WM_CLOSE});
    EXPECT_TRUE(stillShown) << "the frame's window went while its close handler was asking";
    EXPECT_TRUE(frame.IsWindowVisible());
    frame.DestroyWindow();
}

// Both children start under one hidden window and move to another, which is shown last, so their
// visibility has to be carried over the change of parent.
TEST(WinBuildOrderTest, ChildPutUnderAHiddenTopLevelShowsWithIt)
{
    CWnd holder;
    ASSERT_TRUE(holder.CreateEx(0, nullptr, u"holder", WS_POPUP, RECT{0, 0, 100, 100}, nullptr, 0));
    CWnd top;
    ASSERT_TRUE(top.CreateEx(0, nullptr, u"top", WS_POPUP, RECT{0, 0, 200, 200}, nullptr, 0));
    CWnd page, hidden;
    // With WS_VISIBLE under a hidden parent, the page is meant to show but cannot be seen yet.
    // That wish is what has to survive the move.
    ASSERT_TRUE(page.CreateEx(0, nullptr, u"page", WS_CHILD | WS_VISIBLE, RECT{0, 0, 50, 50}, &holder, 1));
    ASSERT_TRUE(hidden.CreateEx(0, nullptr, u"hidden", WS_CHILD, RECT{0, 0, 50, 50}, &holder, 2));
    // Qt hides a widget when its parent changes, so the wish to be shown must come from the
    // window's style and not from the widget's state.
    page.SetParent(&top);
    hidden.SetParent(&top);
    // The one call that shows anything: the page has to follow its new parent without a ShowWindow
    // of its own.
    top.ShowWindow(SW_SHOW);
    // Checks the style bit, the window's own answer and the Qt widget in turn, since the three
    // could disagree after the move.
    EXPECT_TRUE(page.GetStyle() & WS_VISIBLE);
    EXPECT_TRUE(page.IsWindowVisible());
    EXPECT_TRUE(WidgetOf(page)->isVisible());
    EXPECT_EQ(WidgetOf(page)->parentWidget(), WidgetOf(top));
    EXPECT_FALSE(hidden.IsWindowVisible());
    EXPECT_FALSE(WidgetOf(hidden)->isVisible()) << "a hidden child stays hidden";
}

// A drop-down opened under a button is a pop-up the button owns: its place
// is on the screen, whoever owns it, as a child's is within its parent.
TEST(WinBuildOrderTest, OwnedPopUpAnswersItsScreenRectangle)
{
    // The button's corner lies on the screen at 100 + 40 = 140 and 80 + 30 = 110, and its bottom
    // edge at 80 + 54 = 134, where the first pop-up below starts.
    CWnd top;
    ASSERT_TRUE(top.CreateEx(0, nullptr, u"top", WS_POPUP, RECT{100, 80, 500, 380}, nullptr, 0));
    CWnd button;
    ASSERT_TRUE(button.CreateEx(0, nullptr, u"button", WS_CHILD | WS_VISIBLE, RECT{40, 30, 120, 54}, &top, 1));
    // The pop-ups expect the rectangle they were given, whatever their owner. The child counts
    // from the button's corner at (140, 110): 5 + 140 = 145, 6 + 110 = 116, 25 + 140 = 165, 16 +
    // 110 = 126.
    const struct {
        DWORD style;
        CWnd* parent;
        RECT rect;
        RECT screen;
    } rows[] = {
        {WS_POPUP, &button, RECT{140, 134, 228, 274}, RECT{140, 134, 228, 274}},
        {WS_POPUP, &top, RECT{300, 200, 360, 240}, RECT{300, 200, 360, 240}},
        {WS_CHILD, &button, RECT{5, 6, 25, 16}, RECT{145, 116, 165, 126}},
    };
    for (const auto& row : rows) {
        CWnd wnd;
        ASSERT_TRUE(wnd.CreateEx(0, nullptr, u"w", row.style, row.rect, row.parent, 0));
        RECT got;
        wnd.GetWindowRect(&got);
        EXPECT_EQ(got.left, row.screen.left) << row.style;
        EXPECT_EQ(got.top, row.screen.top) << row.style;
        EXPECT_EQ(got.right, row.screen.right) << row.style;
        EXPECT_EQ(got.bottom, row.screen.bottom) << row.style;
        wnd.DestroyWindow();
    }
}

TEST(WinBuildOrderTest, TitledListColumnsAreStringItems)
{
    CWnd parent;
    ASSERT_TRUE(parent.CreateEx(0, nullptr, u"p", WS_POPUP, RECT{0, 0, 300, 100}, nullptr, 0));
    CListCtrl list;
    ASSERT_TRUE(list.Create(WS_CHILD | WS_VISIBLE | LVS_REPORT, RECT{0, 0, 300, 100}, &parent, 1));
    list.InsertColumn(0, u"Name", LVCFMT_LEFT, 100);
    list.InsertColumn(1, u"Size", LVCFMT_RIGHT, 60);
    // Goes in as a raw message with a mask that names the width alone, so this column has no
    // title.
    LVCOLUMN untitled;
    untitled.mask = LVCF_WIDTH;
    untitled.cx = 40;
    list.SendMessage(LVM_INSERTCOLUMN, 2, reinterpret_cast<LPARAM>(&untitled));
    // Reads a column's format flags from the list's header control, asking for the format and
    // nothing else.
    const auto format = [&](int column) {
        HDITEM item;
        item.mask = HDI_FORMAT;
        list.GetHeaderCtrl()->SendMessage(HDM_GETITEM, WPARAM(column), reinterpret_cast<LPARAM>(&item));
        return item.fmt;
    };
    EXPECT_EQ(format(0), HDF_STRING | HDF_LEFT);
    EXPECT_EQ(format(1), HDF_STRING | HDF_RIGHT);
    // HDF_LEFT is zero, so this check demands that no flag is set, HDF_STRING included.
    EXPECT_EQ(format(2), HDF_LEFT);
    // A new alignment keeps the title; a title set later makes a string item.
    LVCOLUMN change;
    change.mask = LVCF_FMT;
    change.fmt = LVCFMT_CENTER;
    // The message carries no title, so the string flag in the answer has to come from the title
    // the column already holds.
    list.SendMessage(LVM_SETCOLUMN, 0, reinterpret_cast<LPARAM>(&change));
    EXPECT_EQ(format(0), HDF_STRING | HDF_CENTER);
    // The column structure takes a pointer to writable text, so the title lives in a string of its
    // own that outlasts the message.
    std::u16string title = u"Kind";
    // The mask now names the text alone. The centred format is still in the structure but must be
    // ignored, which is why column 2 stays left-aligned.
    change.mask = LVCF_TEXT;
    change.pszText = title.data();
    list.SendMessage(LVM_SETCOLUMN, 2, reinterpret_cast<LPARAM>(&change));
    EXPECT_EQ(format(2), HDF_STRING | HDF_LEFT);
}

TEST(WinBuildOrderTest, DropDownComboIsOneLineItsRectangleTheList)
{
    CWnd parent;
    ASSERT_TRUE(parent.CreateEx(0, nullptr, u"p", WS_POPUP, RECT{0, 0, 300, 300}, nullptr, 0));
    // Both drop-down styles must follow the same rules, whether or not the field can be typed
    // into.
    for (const DWORD kind : {CBS_DROPDOWN, CBS_DROPDOWNLIST}) {
        SCOPED_TRACE(kind);
        CComboBox combo;
        // A width of 130 - 10 = 120 belongs to the box. The height of 210 - 20 = 190 is kept for
        // the dropped state.
        ASSERT_TRUE(combo.Create(WS_CHILD | WS_VISIBLE | kind, RECT{10, 20, 130, 210}, &parent, 1));
        // Index -1 asks for the height of the selection field instead of a list item. The box is
        // expected to be 6 pixels taller than that field.
        const int box = int(combo.SendMessage(CB_GETITEMHEIGHT, WPARAM(-1))) + 6;
        CRect rect;
        combo.GetWindowRect(&rect);
        EXPECT_EQ(rect.Width(), 120);
        EXPECT_EQ(rect.Height(), box);
        EXPECT_EQ(WidgetOf(combo)->height(), box);
        CRect dropped;
        ASSERT_TRUE(combo.SendMessage(CB_GETDROPPEDCONTROLRECT, 0, reinterpret_cast<LPARAM>(&dropped)));
        // The dropped rectangle starts at the box's own corner, so its height of 190 covers the
        // box and the list together.
        EXPECT_EQ(dropped.TopLeft(), rect.TopLeft());
        EXPECT_EQ(dropped.Height(), 190);
        // A move without a size keeps the drop height; a new height is the list's.
        combo.SetWindowPos(nullptr, 5, 5, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
        combo.SendMessage(CB_GETDROPPEDCONTROLRECT, 0, reinterpret_cast<LPARAM>(&dropped));
        // The move passed zero for both extents. Had SWP_NOSIZE not been honoured, the drop height
        // would be lost here.
        EXPECT_EQ(dropped.Height(), 190);
        // The width of 150 changes the box, while the height of 300 goes to the dropped rectangle
        // and leaves the box as it was.
        combo.MoveWindow(5, 5, 150, 300);
        combo.GetWindowRect(&rect);
        EXPECT_EQ(rect.Width(), 150);
        EXPECT_EQ(rect.Height(), box);
        combo.SendMessage(CB_GETDROPPEDCONTROLRECT, 0, reinterpret_cast<LPARAM>(&dropped));
        EXPECT_EQ(dropped.Height(), 300);
        // A taller selection field grows the box, not the list.
        combo.SendMessage(CB_SETITEMHEIGHT, WPARAM(-1), 20);
        combo.GetWindowRect(&rect);
        // A field of 20 pixels plus the same 6 makes 26.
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

// A window whose procedure refuses pastes, as a filtering edit may.
template <class Base>
class NoPaste : public Base {
public:
    // Filled before the refusal is decided, so refused pastes are recorded too.
    std::vector<UINT> clipboardMessages;
    // Refuses from the start; a test that wants the paste taken has to clear it.
    bool refuse = true;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        if (message == WM_PASTE || message == WM_CUT || message == WM_COPY || message == WM_CLEAR) {
            clipboardMessages.push_back(message);
            // Returning without calling the base class is what refuses the paste. The other three
            // messages are recorded and still do their work.
            if (message == WM_PASTE && refuse)
                return 0;
        }
        return Base::WindowProc(message, wParam, lParam);
    }
};
using NoPasteEdit = NoPaste<CEdit>;

TEST(WinBuildOrderTest, PasteKeysGoThroughTheClipboardMessages)
{
    CWnd parent;
    ASSERT_TRUE(parent.CreateEx(0, nullptr, u"p", WS_POPUP | WS_VISIBLE, RECT{0, 0, 200, 50}, nullptr, 0));
    NoPasteEdit edit;
    ASSERT_TRUE(edit.Create(WS_CHILD | WS_VISIBLE, RECT{0, 0, 150, 24}, &parent, 1));
    edit.SetWindowText(u"12");
    // Differs from the edit's text, so a paste that slipped through would show.
    QApplication::clipboard()->setText(QStringLiteral("abc"));
    // The cast holds because the edit is made without ES_MULTILINE; a multi-line one has another
    // widget class.
    auto* line = static_cast<QLineEdit*>(WidgetOf(edit));
    line->setFocus();
    // The selection serves both halves of the test: a paste getting through would replace the
    // whole text, and the cut further down takes it all, since refused pastes leave it selected.
    line->selectAll();
    QTest::keyClick(line, Qt::Key_V, Qt::ControlModifier);
    QTest::keyClick(line, Qt::Key_Insert, Qt::ShiftModifier);
    CString text;
    edit.GetWindowText(text);
    EXPECT_EQ(text, CString(u"12")) << "the refused pastes changed nothing";
    QTest::keyClick(line, Qt::Key_X, Qt::ControlModifier);
    // The exact list shows that each key press brought one message and that the cut came last.
    EXPECT_EQ(edit.clipboardMessages, (std::vector<UINT>{WM_PASTE, WM_PASTE, WM_CUT}));
    edit.GetWindowText(text);
    EXPECT_EQ(text, CString());
    // The cut passed on to the base class, so the old text has moved to the clipboard in place of
    // "abc".
    EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("12"));
    // A read-only edit copies but neither cuts nor pastes.
    edit.SetWindowText(u"34");
    edit.SetReadOnly(TRUE);
    // From 0 to -1 selects everything, so a cut or clear that ignored the read-only state would
    // empty the edit.
    edit.SetSel(0, -1);
    edit.SendMessage(WM_CUT);
    edit.SendMessage(WM_CLEAR);
    edit.GetWindowText(text);
    EXPECT_EQ(text, CString(u"34"));
}

// Opens the widget's context menu and picks the command with the given
// text (before its shortcut) from it.
void PickFromContextMenu(QWidget* widget, const QString& command)
{
    bool picked = false;
    // Queued before the event is sent, because the pick has to run inside the menu's own event
    // loop while sendEvent is still waiting. The captured references depend on that too: they must
    // not be used after this function returns.
    QTimer::singleShot(0, widget, [&] {
        // With no menu open, nothing is picked and the check at the end reports it.
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        if (!menu)
            return;
        for (QAction* action : menu->actions()) {
            // Cuts the text at the tab, so "&Paste" followed by a tab and a shortcut matches
            // "&Paste". The ampersand is part of the comparison, and a disabled command does not
            // count as found.
            if (action->text().section(QLatin1Char('\t'), 0, 0) == command && action->isEnabled()) {
                picked = true;
                action->trigger();
                break;
            }
        }
        // Triggering an action from code leaves the menu open, so it is closed by hand, also when
        // no command matched; otherwise the menu's loop would go on waiting.
        menu->close();
    });
    QContextMenuEvent event(QContextMenuEvent::Keyboard, QPoint(5, 5), widget->mapToGlobal(QPoint(5, 5)));
    QApplication::sendEvent(widget, &event);
    EXPECT_TRUE(picked) << qPrintable(command) << " was in the menu";
}

// Every way of pasting, in each kind of edit, reaches the window as
// WM_PASTE: a window refusing it keeps its text, one taking it gets the
// clipboard's.
TEST(WinBuildOrderTest, EveryPasteGoesThroughTheWindow)
{
    CWnd parent;
    ASSERT_TRUE(parent.CreateEx(0, nullptr, u"p", WS_POPUP | WS_VISIBLE, RECT{0, 0, 300, 200}, nullptr, 0));
    // Pasting with the middle button takes the mouse selection, which not every platform has.
    const bool selection = QApplication::clipboard()->supportsSelection();
    struct Way {
        // Named for the trace, and also compared below to skip the middle click where there is no
        // mouse selection.
        const char* name;
        std::function<void(QWidget* edit, QWidget* surface)> paste;
    };
    // Keys and the context menu go to the edit itself, the click to the surface that receives the
    // mouse. The two are the same widget except in a multi-line edit.
    const Way ways[] = {
        {"Ctrl+V", [](QWidget* edit, QWidget*) { QTest::keyClick(edit, Qt::Key_V, Qt::ControlModifier); }},
        {"Shift+Insert", [](QWidget* edit, QWidget*) { QTest::keyClick(edit, Qt::Key_Insert, Qt::ShiftModifier); }},
        {"context menu", [](QWidget* edit, QWidget*) { PickFromContextMenu(edit, QStringLiteral("&Paste")); }},
        {"middle click", [](QWidget*, QWidget* surface) { QTest::mouseClick(surface, Qt::MiddleButton, {}, QPoint(4, 4)); }},
    };
    enum Kind { Line, Multi, Combo };
    for (const Kind kind : {Line, Multi, Combo}) {
        SCOPED_TRACE(testing::Message() << "kind " << kind);
        // Both objects exist in each round but one of them gets a window. The pointers below lead
        // to that one, since the two template classes share no base that has these members.
        NoPaste<CEdit> edit;
        NoPaste<CComboBox> combo;
        CWnd* wnd = &edit;
        std::vector<UINT>* messages = &edit.clipboardMessages;
        bool* refuse = &edit.refuse;
        if (kind == Combo) {
            ASSERT_TRUE(combo.Create(WS_CHILD | WS_VISIBLE | CBS_DROPDOWN, RECT{0, 0, 150, 120}, &parent, 1));
            wnd = &combo;
            messages = &combo.clipboardMessages;
            refuse = &combo.refuse;
        } else {
            ASSERT_TRUE(edit.Create(WS_CHILD | WS_VISIBLE | (kind == Multi ? ES_MULTILINE : 0),
                                    RECT{0, 0, 150, 60}, &parent, 1));
        }
        // The target takes focus, keys and the menu, the surface takes the click: for a combo box
        // both are its inner line edit, for a multi-line edit the surface is the viewport.
        QWidget* target = WidgetOf(*wnd);
        QWidget* surface = target;
        if (kind == Combo)
            target = surface = static_cast<QComboBox*>(target)->lineEdit();
        else if (kind == Multi)
            surface = static_cast<QPlainTextEdit*>(target)->viewport();
        QApplication::clipboard()->setText(QStringLiteral("abc"));
        // The mouse selection gets the same text, so one check on the result fits all the ways.
        if (selection)
            QApplication::clipboard()->setText(QStringLiteral("abc"), QClipboard::Selection);
        // An edit and a combo box select their text through different calls; this hides the
        // difference from the loops below.
        const auto selectAll = [&] {
            if (kind == Combo)
                combo.SetEditSel(0, -1);
            else
                edit.SetSel(0, -1);
        };
        for (const Way& way : ways) {
            if (std::string_view(way.name) == "middle click" && !selection)
                continue;  // no mouse selection to paste on this platform
            SCOPED_TRACE(way.name);
            // Text, selection and recorded messages are set afresh in each round, so the refused
            // paste leaves nothing behind for the one that is taken.
            for (const bool refused : {true, false}) {
                *refuse = refused;
                messages->clear();
                wnd->SetWindowText(u"12");
                selectAll();
                target->setFocus();
                way.paste(target, surface);
                // One WM_PASTE is expected whether it is refused or not: none would mean a way
                // round the window, two a paste told twice.
                EXPECT_EQ(*messages, std::vector<UINT>{WM_PASTE});
                CString text;
                wnd->GetWindowText(text);
                // The taken paste is searched for and not compared whole, because a click may move
                // the caret first, so the text can land beside the old one instead of replacing
                // it.
                if (refused)
                    EXPECT_EQ(text, CString(u"12")) << "a refused paste changes nothing";
                else
                    EXPECT_NE(text.Find(u"abc"), -1) << "a paste taken inserts the clipboard's text";
            }
        }
        // The menu's other commands go the same way.
        const struct {
            // Must match the menu's text to the letter, ampersand included.
            const char* command;
            UINT message;
        } others[] = {{"Cu&t", WM_CUT}, {"Delete", WM_CLEAR}};
        for (const auto& other : others) {
            wnd->SetWindowText(u"34");
            // Both commands act on a selection. With all of "34" selected, an empty text
            // afterwards shows that the command did its work.
            selectAll();
            // Cleared after the text and selection are set, so what remains is what the menu
            // brought.
            messages->clear();
            PickFromContextMenu(target, QString::fromLatin1(other.command));
            EXPECT_EQ(*messages, std::vector<UINT>{other.message}) << other.command;
            CString text;
            wnd->GetWindowText(text);
            EXPECT_EQ(text, CString()) << other.command << " took the selection";
        }
    }
}

}  // namespace
