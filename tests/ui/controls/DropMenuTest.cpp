// Drop menus: the popup strip's items, layout, paint and choices, and the
// base of the windows that offer it during a drag.

#include "ControlsTestSupport.h"
#include "core/state/CGlobal.h"
#include "model/menus/CMenuItemDropSite.h"
#include "platform/win/CFrameWnd.h"
#include "platform/win/CMenu.h"
#include "platform/win/CWinApp.h"
#include "ui/controls/CWndDropMenu.h"

#include <QMimeData>
#include <QUrl>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

constexpr UINT kDropCommand = WM_USER + 5;

class PromptFrame : public CFrameWnd {
public:
    // Commands from 400 have no prompt.
    void GetMessageString(UINT id, CString& text) const override
    {
        text.Empty();
        if (id >= 400)
            return;
        text = CString(u"Prompt for ");
        text += CString(std::to_string(id).c_str());
    }
};

class Handler : public CDropHandler {
public:
    static inline int alive = 0;
    Handler() { ++alive; }
    ~Handler() override { --alive; }
    BOOL Accepts(DWORD kinds) override { return (kinds & 8) != 0; }
};

// What a window got through its drop message.
struct Posted {
    WPARAM handler = 0;
    LPARAM command = 0;
    int count = 0;
};

struct DropMenuFixture : ::testing::Test {
    std::unique_ptr<CWinApp> app;
    PromptFrame frame;
    QMimeData mime;
    COleDataObject data;

    void SetUp() override
    {
        CWndDropMenu::s_flashPauseMs = 1;
        app = std::make_unique<CWinApp>();
        ASSERT_TRUE(frame.CreateEx(0, nullptr, u"main", WS_POPUP | WS_VISIBLE, RECT{0, 0, 300, 200}, nullptr, 0));
        app->m_pMainWnd = &frame;
        CDropHandlerFactory::SetCreator([](COleDataObject* d) -> CDropHandler* {
            CStringList files;
            return GetDropFiles(d, files) ? new Handler : nullptr;
        });
        mime.setUrls({QUrl::fromLocalFile(QStringLiteral("/a.wav"))});
        data.Attach(&mime);
    }
    void TearDown() override
    {
        CDropHandlerFactory::SetCreator(nullptr);
        app->m_pMainWnd = nullptr;
        frame.DestroyWindow();
        app.reset();
        EXPECT_EQ(Handler::alive, 0);
    }
    // A menu of the given ids (0: a separator).
    static void Fill(CMenu& menu, const std::vector<UINT>& ids)
    {
        menu.CreatePopupMenu();
        for (UINT id : ids) {
            if (id == 0) {
                menu.AppendMenu(MF_SEPARATOR);
                continue;
            }
            CString title(u"Command ");
            title += CString(std::to_string(id).c_str());
            menu.AppendMenu(MF_STRING, id, title);
        }
    }
};

class Receiver : public CWnd {
public:
    Posted got;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        if (message == kDropCommand) {
            got.handler = wParam;
            got.command = lParam;
            ++got.count;
            if (wParam)
                reinterpret_cast<CDropHandler*>(wParam)->DeleteChain();
            return 0;
        }
        return CWnd::WindowProc(message, wParam, lParam);
    }
};

TEST_F(DropMenuFixture, ItemsDefaultCommandAndSize)
{
    CWndDropMenu popup;
    ASSERT_TRUE(popup.Create(nullptr, RECT{0, 0, 200, 200}, kDropCommand, WS_POPUP, 1));
    EXPECT_EQ(popup.GetExStyle() & WS_EX_TOOLWINDOW, WS_EX_TOOLWINDOW);
    EXPECT_EQ(popup.GetExStyle() & WS_EX_LAYERED, WS_EX_LAYERED);
    EXPECT_NEAR(WinHost::FromWnd(&popup)->Widget()->window()->windowOpacity(), 229 / 255.0, 0.01);

    // Size without items: 16 high.
    EXPECT_EQ(popup.LoadMenuItems(nullptr), 1);
    CMenu separators;
    Fill(separators, {0, 0});
    EXPECT_EQ(popup.LoadMenuItems(&separators), 1);
    EXPECT_EQ(popup.GetItemCount(), 0);
    CRect rect;
    popup.GetWindowRect(&rect);
    EXPECT_EQ(rect.Height(), 16);

    struct Case {
        const char* name;
        std::vector<UINT> ids;
        int defaultItem;  // by command, 0 for none
        int items;
        int defaultCommand;
    };
    const std::vector<Case> cases = {
        {"one command", {300}, 0, 1, 300},
        {"two without a default", {300, 0, 301}, 0, 2, 0},
        {"a default", {300, 301, 302}, 302, 3, 302},
        {"no prompts", {400, 401}, 0, 2, 0},
        {"one entry without a prompt", {300, 400, 301}, 0, 3, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CMenu menu;
        Fill(menu, c.ids);
        if (c.defaultItem)
            menu.SetDefaultItem(UINT(c.defaultItem));
        ASSERT_EQ(popup.LoadMenuItems(&menu), 1);
        EXPECT_EQ(popup.GetItemCount(), c.items);
        EXPECT_EQ(popup.GetDefaultCommand(), c.defaultCommand);

        CDC* dc = popup.GetDC();
        int w = 0;
        int h = 0;
        int lines = 0;
        for (UINT id : c.ids) {
            if (!id)
                continue;
            CString title;
            menu.GetMenuString(id, title, MF_BYCOMMAND);
            CString prompt;
            frame.GetMessageString(id, prompt);
            dc->SelectObject(CGlobal::Instance().GetFont(3, 10, true, false));
            const SIZE t = dc->GetTextExtent(title);
            dc->SelectObject(CGlobal::Instance().GetFont(3, 8, false, false));
            const SIZE p = dc->GetTextExtent(prompt);
            w = std::max({w, int(t.cx), int(p.cx)});
            h = std::max({h, int(t.cy), int(p.cy)});
            lines += prompt.IsEmpty() ? 1 : 2;
        }
        popup.ReleaseDC(dc);
        popup.GetWindowRect(&rect);
        EXPECT_EQ(rect.Width(), w + 24);
        // An entry is a line high for its title and one for its prompt, 8 more,
        // with 6 between entries.
        EXPECT_EQ(rect.Height(), std::max(0, lines * h + 14 * c.items - 6) + 16);
        int below = 8;
        for (int i = 0; i < c.items; ++i) {
            const RECT entry = popup.ItemRect(i);
            EXPECT_EQ(entry.top, below) << "entry " << i;
            below = entry.bottom + 6;
        }
    }

    // Without a main window nothing loads.
    app->m_pMainWnd = nullptr;
    CMenu menu;
    Fill(menu, {300});
    EXPECT_EQ(popup.LoadMenuItems(&menu), 0);
    EXPECT_EQ(popup.GetItemCount(), 0);
}

TEST_F(DropMenuFixture, EntriesPaintInTheirColours)
{
    CWndDropMenu popup;
    ASSERT_TRUE(popup.Create(nullptr, RECT{0, 0, 200, 200}, kDropCommand, WS_POPUP, 1));
    CMenu menu;
    Fill(menu, {300, 301});
    popup.LoadMenuItems(&menu);
    popup.ShowAt(TRUE, 50, 50);
    const RECT second = popup.ItemRect(1);
    popup.OnDragOver(&data, 0, CPoint(second.left + 1, second.top + 1));
    EXPECT_EQ(popup.GetHoverIndex(), 1);
    const QImage image = Grab(&popup);
    const RECT first = popup.ItemRect(0);
    EXPECT_EQ(PixelAt(image, 2, 2), CWndDropMenu::kBackground);
    EXPECT_EQ(PixelAt(image, first.left + 1, first.top + 1), CWndDropMenu::kEntry);
    EXPECT_EQ(PixelAt(image, second.right - 2, second.bottom - 2), CWndDropMenu::kHighlight);
    EXPECT_EQ(PixelAt(image, first.left, first.bottom + 3), CWndDropMenu::kBackground);  // the gap
    EXPECT_EQ(popup.HitTest(first.left, first.bottom + 3), -1);
    popup.ShowAt(FALSE, 0, 0);
}

TEST_F(DropMenuFixture, DropOnAnEntryPostsItsCommandWithTheScreenPoint)
{
    Receiver owner;
    ASSERT_TRUE(owner.CreateEx(0, nullptr, u"owner", WS_POPUP, RECT{0, 0, 10, 10}, nullptr, 0));
    CWndDropMenu popup;
    ASSERT_TRUE(popup.Create(nullptr, RECT{0, 0, 200, 200}, kDropCommand, WS_POPUP, 1));
    popup.SetOwner(&owner);
    CMenu menu;
    Fill(menu, {300, 301});
    popup.LoadMenuItems(&menu);
    popup.ShowAt(TRUE, 110, 60);
    const RECT second = popup.ItemRect(1);
    const CPoint at(second.left + 3, second.top + 3);
    popup.OnDragEnter(&data, 0, at);
    EXPECT_TRUE(popup.OnDrop(&data, DROPEFFECT_COPY, at));
    EXPECT_FALSE(popup.IsWindowVisible());
    QApplication::processEvents();
    ASSERT_EQ(owner.got.count, 1);
    EXPECT_EQ(owner.got.command, 301);

    // Between two entries: nothing is posted and the handler is freed.
    const RECT first = popup.ItemRect(0);
    popup.OnDragOver(&data, 0, CPoint(first.left, first.bottom + 2));
    EXPECT_TRUE(popup.OnDrop(&data, DROPEFFECT_COPY, CPoint(first.left, first.bottom + 2)));
    QApplication::processEvents();
    EXPECT_EQ(owner.got.count, 1);
    // Esc never reaches the popup.
    MSG esc;
    esc.hwnd = popup.m_hWnd;
    esc.message = WM_KEYDOWN;
    esc.wParam = VK_ESCAPE;
    EXPECT_TRUE(popup.PreTranslateMessage(&esc));
}

TEST_F(DropMenuFixture, PostedHandlerCarriesTheScreenDropPoint)
{
    class Keeper : public CWnd {
    public:
        int x = 0, y = 0, command = 0;
        LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override
        {
            if (message == kDropCommand && wParam) {
                auto* handler = reinterpret_cast<CDropHandler*>(wParam);
                x = handler->m_dropX;
                y = handler->m_dropY;
                command = int(lParam);
                handler->DeleteChain();
                return 0;
            }
            return CWnd::WindowProc(message, wParam, lParam);
        }
    } owner;
    ASSERT_TRUE(owner.CreateEx(0, nullptr, u"owner", WS_POPUP, RECT{40, 30, 100, 100}, nullptr, 0));
    CWndDropMenu popup;
    ASSERT_TRUE(popup.Create(nullptr, RECT{0, 0, 200, 200}, kDropCommand, WS_POPUP, 1));
    popup.SetOwner(&owner);
    CMenu menu;
    Fill(menu, {300});
    popup.LoadMenuItems(&menu);
    popup.PostDefaultDrop(&data, CPoint(5, 7));
    QApplication::processEvents();
    EXPECT_EQ(owner.command, 300);
    EXPECT_EQ(owner.x, 45);
    EXPECT_EQ(owner.y, 37);

    popup.ShowAt(TRUE, 200, 100);
    const RECT entry = popup.ItemRect(0);
    const CPoint at(entry.left + 2, entry.top + 2);
    popup.OnDragOver(&data, 0, at);
    popup.OnDrop(&data, DROPEFFECT_COPY, at);
    QApplication::processEvents();
    POINT screen = at;
    popup.ClientToScreen(&screen);
    EXPECT_EQ(owner.x, screen.x);
    EXPECT_EQ(owner.y, screen.y);
}

TEST_F(DropMenuFixture, ClickMenuHoldsTheMainChildrenUntilChosenByKeyOrClickOrLeft)
{
    CWnd child;
    ASSERT_TRUE(child.CreateEx(0, nullptr, u"child", WS_CHILD | WS_VISIBLE, RECT{0, 0, 20, 20}, &frame, 4));
    Receiver owner;
    ASSERT_TRUE(owner.CreateEx(0, nullptr, u"owner", WS_POPUP, RECT{0, 0, 10, 10}, nullptr, 0));
    CWndDropMenu popup;
    ASSERT_TRUE(popup.Create(nullptr, RECT{0, 0, 200, 200}, kDropCommand, WS_POPUP, 0));
    EXPECT_FALSE(popup.IsDropTargetRegistered());
    popup.SetOwner(&owner);
    CMenu menu;
    Fill(menu, {300, 301, 302});
    popup.LoadMenuItems(&menu);
    const auto centre = [&](int i) {
        const RECT r = popup.ItemRect(i);
        return MAKELPARAM((r.left + r.right) / 2, (r.top + r.bottom) / 2);
    };
    popup.ShowAt(TRUE, 60, 60);
    EXPECT_FALSE(child.IsWindowEnabled());
    CRect rect;
    popup.GetWindowRect(&rect);
    EXPECT_EQ(rect.left, 50);
    EXPECT_EQ(rect.top, 50);
    popup.SendMessage(WM_MOUSEMOVE, 0, centre(0));
    EXPECT_EQ(popup.GetHoverIndex(), 0);
    popup.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, centre(0));
    EXPECT_FALSE(popup.IsWindowVisible());
    EXPECT_TRUE(child.IsWindowEnabled());
    QApplication::processEvents();
    ASSERT_EQ(owner.got.count, 1);
    EXPECT_EQ(owner.got.handler, 0u);
    EXPECT_EQ(owner.got.command, 300);

    struct Row {
        const char* name;
        std::vector<UINT> keys;
        int command;  // 0: left without a choice
    };
    const Row rows[] = {
        {"Down highlights the first entry", {VK_DOWN, VK_RETURN}, 300},
        {"Up highlights the last entry", {VK_UP, VK_RETURN}, 302},
        {"Down past the last comes round to the first", {VK_DOWN, VK_DOWN, VK_DOWN, VK_DOWN, VK_RETURN}, 300},
        {"Up and Down step back and on", {VK_DOWN, VK_DOWN, VK_UP, VK_DOWN, VK_DOWN, VK_RETURN}, 302},
        {"Escape leaves a highlighted entry unchosen", {VK_DOWN, VK_ESCAPE}, 0},
        {"Return with nothing highlighted waits", {VK_RETURN, VK_ESCAPE}, 0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        owner.got = {};
        popup.ShowAt(TRUE, 60, 60);
        ASSERT_FALSE(child.IsWindowEnabled());
        for (UINT key : row.keys)
            popup.SendMessage(WM_KEYDOWN, key, 1);
        EXPECT_FALSE(popup.IsWindowVisible());
        EXPECT_TRUE(child.IsWindowEnabled());
        QApplication::processEvents();
        EXPECT_EQ(owner.got.count, row.command ? 1 : 0);
        EXPECT_EQ(owner.got.command, row.command);
    }

    // The second entry chosen by a move and a click; the next menu, loaded
    // afresh as its owner does, gets its one move (the pointer jumped onto
    // it) at the same place and then the click.
    for (int time = 0; time < 2; ++time) {
        SCOPED_TRACE(time);
        owner.got = {};
        popup.LoadMenuItems(&menu);
        popup.ShowAt(TRUE, 60, 60);
        popup.SendMessage(WM_MOUSEMOVE, 0, centre(1));
        EXPECT_EQ(popup.GetHoverIndex(), 1);
        popup.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, centre(1));
        QApplication::processEvents();
        EXPECT_EQ(owner.got.command, 301);
    }
    // The next menu shows with nothing highlighted.
    popup.ShowAt(TRUE, 60, 60);
    EXPECT_EQ(popup.GetHoverIndex(), -1);
    popup.ShowAt(FALSE, 0, 0);
}

class MenuWnd : public CWndDropWithMenu {
public:
    std::vector<std::pair<int, int>> commands;  // (command, key)
    CMenu one;
    CMenu two;
    MenuWnd()
    {
        DropMenuFixture::Fill(one, {300});
        DropMenuFixture::Fill(two, {310, 311});
    }
    DWORD GetDropKinds() override { return 8; }
    int HitTest(int x, int) override { return x < 100 ? 1 : x < 200 ? 2 : 0; }
    CMenu* GetDropMenu(CDropHandler*, int key) override { return key == 1 ? &one : key == 2 ? &two : nullptr; }
    void OnDropCommand(int command, CDropHandler* handler, int key) override
    {
        EXPECT_NE(handler, nullptr);
        commands.emplace_back(command, key);
    }
};

TEST_F(DropMenuFixture, WindowWithMenuDelaysShowsAndDrops)
{
    MenuWnd wnd;
    ASSERT_TRUE(wnd.CreateEx(0, nullptr, u"bars", WS_POPUP | WS_VISIBLE, RECT{100, 100, 400, 200}, nullptr, 0));
    ASSERT_NE(wnd.GetPopup().m_hWnd, nullptr);
    EXPECT_EQ(wnd.GetPopup().GetOwner(), &wnd);

    // One command, no default: a straight drop runs it.
    EXPECT_EQ(wnd.OnDragEnter(&data, 0, CPoint(10, 10)), DROPEFFECT_COPY);
    EXPECT_EQ(wnd.OnDragOver(&data, 0, CPoint(10, 10)), DROPEFFECT_COPY);
    EXPECT_EQ(wnd.GetPendingDelay(), 500u);
    EXPECT_TRUE(wnd.OnDrop(&data, DROPEFFECT_COPY, CPoint(10, 10)));
    QApplication::processEvents();
    ASSERT_EQ(wnd.commands.size(), 1u);
    EXPECT_EQ(wnd.commands[0], std::make_pair(300, 1));
    EXPECT_EQ(wnd.GetMenuKey(), 0);

    // No menu at the spot: no effect.
    wnd.OnDragEnter(&data, 0, CPoint(250, 10));
    EXPECT_EQ(wnd.OnDragOver(&data, 0, CPoint(250, 10)), DROPEFFECT_NONE);

    // Another key restarts the delay with its menu; the timer shows it.
    wnd.OnDragEnter(&data, 0, CPoint(10, 10));
    wnd.OnDragOver(&data, 0, CPoint(10, 10));
    wnd.OnDragOver(&data, 0, CPoint(150, 10));
    EXPECT_EQ(wnd.GetMenuKey(), 2);
    EXPECT_EQ(wnd.GetPendingDelay(), 500u);
    EXPECT_EQ(wnd.GetPopup().GetItemCount(), 2);
    wnd.SendMessage(WM_TIMER, 1);
    EXPECT_TRUE(wnd.GetPopup().IsWindowVisible());
    CRect shown;
    wnd.GetPopup().GetWindowRect(&shown);
    EXPECT_EQ(shown.left, 100 + 150 - 10);
    EXPECT_EQ(shown.top, 100 + 10 - 10);
    EXPECT_EQ(wnd.GetPendingDelay(), 0u);
    // Within the grown area nothing changes; beyond it the popup hides and
    // comes back after 250 ms.
    wnd.OnDragOver(&data, 0, CPoint(150 + 20, shown.Height() + 30));
    EXPECT_TRUE(wnd.GetPopup().IsWindowVisible());
    EXPECT_EQ(wnd.GetPendingDelay(), 0u);
    wnd.OnDragOver(&data, 0, CPoint(150, shown.Height() + 45));
    EXPECT_FALSE(wnd.GetPopup().IsWindowVisible());
    EXPECT_EQ(wnd.GetPendingDelay(), 250u);
    // A drop beside a shown popup does nothing.
    wnd.SendMessage(WM_TIMER, 1);
    EXPECT_FALSE(wnd.OnDrop(&data, DROPEFFECT_COPY, CPoint(150, 10)));
    EXPECT_FALSE(wnd.GetPopup().IsWindowVisible());
    QApplication::processEvents();
    EXPECT_EQ(wnd.commands.size(), 1u);
}

TEST_F(DropMenuFixture, PopupNearTheScreenEdgeOpensLeftAndAbove)
{
    MenuWnd wnd;
    const int cx = GetSystemMetrics(SM_CXSCREEN);
    const int cy = GetSystemMetrics(SM_CYSCREEN);
    ASSERT_TRUE(wnd.CreateEx(0, nullptr, u"bars", WS_POPUP | WS_VISIBLE, RECT{cx - 160, cy - 20, cx, cy}, nullptr, 0));
    wnd.OnDragEnter(&data, 0, CPoint(150, 10));
    wnd.OnDragOver(&data, 0, CPoint(150, 10));
    wnd.SendMessage(WM_TIMER, 1);
    CRect shown;
    wnd.GetPopup().GetWindowRect(&shown);
    RECT client;
    wnd.GetPopup().GetClientRect(&client);
    EXPECT_EQ(shown.left, cx - 10 - client.right + 10);
    EXPECT_EQ(shown.top, cy - 10 - client.bottom + 10);
    wnd.OnDragLeave();
}

}  // namespace
