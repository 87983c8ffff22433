/*
 * Drives CWnd through real window handles and checks which handler a message reaches, in what
 * order creation and destruction call into an object, and how subclassing and hosts join in. The
 * map handlers return distinct numbers, so the result of SendMessage tells which entry answered.
 * Steps without a result append a line to the shared Log(), and the tests compare the whole list,
 * so an extra, missing or misplaced call fails. The fixture empties that log before each test.
 */
#include "platform/msg/CWnd.h"

#include "tests/platform/msg/MsgTestApp.h"

#include <string>
#include <thread>
#include <vector>

namespace {

// Private messages: one only the base maps, one both map, one neither.
constexpr UINT kBaseOnly = WM_USER + 1;
constexpr UINT kShared = WM_USER + 2;
constexpr UINT kUnhandled = WM_USER + 3;

// The id is assigned at run time, so it can't be a constant like the three above. The static
// registers it on the first call, whoever makes it, and the returned reference names storage that
// lasts for the whole program.
UINT& ProjectChanged()
{
    static UINT id = RegisterWindowMessage(u"CGlobal::WM_PROJECT_CHANGED");
    return id;
}

std::vector<std::string>& Log()
{
    static std::vector<std::string> log;
    return log;
}

class CBaseWnd : public CWnd {
protected:
    LRESULT OnBaseOnly(WPARAM, LPARAM) { return 10; }
    LRESULT OnShared(WPARAM, LPARAM) { return 11; }
    void OnDestroy()
    {
        // The control id is read while the handle still exists; PostNcDestroy runs after it is
        // gone and logs the object's own m_id. A window with control id 201 and m_id 2 logs
        // "destroy 201", then "gone 2".
        Log().push_back("destroy " + std::to_string(GetDlgCtrlID()));
        CWnd::OnDestroy();
    }
    void PostNcDestroy() override { Log().push_back("gone " + std::to_string(m_id)); }
    DECLARE_MESSAGE_MAP()

public:
    int m_id = 0;
};

BEGIN_MESSAGE_MAP(CBaseWnd, CWnd)
    ON_MESSAGE(kBaseOnly, OnBaseOnly)
    ON_MESSAGE(kShared, OnShared)
    ON_WM_DESTROY()
END_MESSAGE_MAP()

class CFrameWnd : public CBaseWnd {
public:
    int m_saved = 0;
    bool m_failCreate = false;

protected:
    // Not virtual, it merely hides the base handler. It wins because the lookup tries this class's
    // map before CBaseWnd's.
    LRESULT OnShared(WPARAM, LPARAM) { return 21; }
    LRESULT OnProjectChanged(WPARAM wParam, LPARAM) { return LRESULT(wParam) + 100; }
    void OnFileSave() { ++m_saved; }
    // Logs the creation parameter as a number, then decides the outcome: -1 makes the creation
    // call fail, 0 lets it go on.
    int OnCreate(LPCREATESTRUCT cs)
    {
        Log().push_back("create " + std::to_string(reinterpret_cast<std::uintptr_t>(cs->lpCreateParams)));
        return m_failCreate ? -1 : 0;
    }
    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(CFrameWnd, CBaseWnd)
    ON_MESSAGE(kShared, OnShared)
    ON_REGISTERED_MESSAGE(ProjectChanged(), OnProjectChanged)
    ON_COMMAND(57603, OnFileSave)
    ON_WM_CREATE()
END_MESSAGE_MAP()

class MsgMapTest : public MsgTest {
protected:
    void SetUp() override { Log().clear(); }
};

}  // namespace

TEST_F(MsgMapTest, DerivedMapsFallBackToBaseThenDefault)
{
    CFrameWnd frame;
    ASSERT_TRUE(frame.CreateEx(0, nullptr, u"Thornquaile", 0, RECT{0, 0, 640, 480}, nullptr, 0,
                               reinterpret_cast<LPVOID>(std::uintptr_t(7))));
    EXPECT_EQ(Log(), std::vector<std::string>{"create 7"});
    struct Row {
        const char* name;
        UINT message;
        WPARAM wParam;
        LRESULT expected;
    };
    // The window's title "Thornquaile" has 11 characters, which is the last row's result.
    const Row rows[] = {
        {"derived entry wins over the base's", kShared, 0, 21},
        {"base entry when the derived map has none", kBaseOnly, 0, 10},
        {"registered message", ProjectChanged(), 1, 101},
        {"nothing handles it: default procedure", kUnhandled, 0, 0},
        {"default keeps the text length", WM_GETTEXTLENGTH, 0, 11},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(frame.SendMessage(row.message, row.wParam), row.expected);
    }
    // The low word is the command id, the high word the notification code. 57604 has no entry, so
    // m_saved stays at 1.
    frame.SendMessage(WM_COMMAND, MAKEWPARAM(57603, 0));
    frame.SendMessage(WM_COMMAND, MAKEWPARAM(57604, 0));
    EXPECT_EQ(frame.m_saved, 1) << "only its own id";
    frame.SendMessage(WM_COMMAND, MAKEWPARAM(57603, 1));
    EXPECT_EQ(frame.m_saved, 2) << "an accelerator's code 1 without a control is a plain command";

    frame.SetWindowText(u"Disc \u00e9");
    CString text;
    frame.GetWindowText(text);
    EXPECT_EQ(text, u"Disc \u00e9");
    // Room for three characters and the terminator: the six-character text is cut to "Dis", and
    // the returned 3 leaves the terminator out.
    char16_t small[4];
    EXPECT_EQ(frame.GetWindowText(small, 4), 3);
    EXPECT_EQ(std::u16string(small), u"Dis");
}

TEST_F(MsgMapTest, CreateFailsWhenOnCreateRefuses)
{
    CFrameWnd frame;
    frame.m_failCreate = true;
    EXPECT_FALSE(frame.CreateEx(0, nullptr, u"x", 0, RECT{}, nullptr, 0));
    EXPECT_EQ(frame.m_hWnd, nullptr);
    // A refused creation must leave the object reusable, so the same frame is created again once
    // OnCreate agrees.
    frame.m_failCreate = false;
    EXPECT_TRUE(frame.CreateMessageWindow());
    EXPECT_FALSE(frame.CreateMessageWindow()) << "one handle per object";
}

TEST_F(MsgMapTest, DestroyRunsChildrenThenTheParentsFinalCall)
{
    CBaseWnd parent, first, second;
    parent.m_id = 1;
    first.m_id = 2;
    second.m_id = 3;
    ASSERT_TRUE(parent.CreateMessageWindow(u"parent", nullptr, 100));
    ASSERT_TRUE(first.CreateMessageWindow(u"first", &parent, 201));
    ASSERT_TRUE(second.CreateMessageWindow(u"second", &parent, 202));
    EXPECT_EQ(parent.GetDlgItem(202), &second);
    EXPECT_EQ(parent.GetDlgItem(999), nullptr);
    EXPECT_EQ(second.GetParent(), &parent);
    EXPECT_EQ(second.GetOwner(), &parent) << "the parent stands in for a missing owner";
    // This changes the owner but not the parent, and the destruction below still follows the
    // parent: second goes down with it, after first.
    second.SetOwner(&first);
    EXPECT_EQ(second.GetOwner(), &first);

    const HWND handles[] = {parent.m_hWnd, first.m_hWnd, second.m_hWnd};
    ASSERT_TRUE(parent.DestroyWindow());
    // The parent hears of its destruction first, then each child in creation order runs through
    // both its steps, and the parent's final call closes the list.
    EXPECT_EQ(Log(), (std::vector<std::string>{"destroy 100", "destroy 201", "gone 2", "destroy 202", "gone 3",
                                               "gone 1"}));
    for (HWND hwnd : handles)
        EXPECT_FALSE(::IsWindow(hwnd));
    EXPECT_EQ(parent.m_hWnd, nullptr);
    ASSERT_TRUE(parent.CreateMessageWindow());
    for (HWND hwnd : handles)
        EXPECT_NE(parent.m_hWnd, hwnd) << "handles are not reused";
}

namespace {

// A window procedure is a plain function with no object to keep state in, so the next procedure in
// the chain is kept here.
WNDPROC g_previous = nullptr;

// Answers one message itself and hands the rest down the chain.
LRESULT InterceptProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == kBaseOnly)
        return 77;
    return CallWindowProc(g_previous, hwnd, message, wParam, lParam);
}

}  // namespace

TEST_F(MsgMapTest, SubclassingChainsThePreviousProcedure)
{
    CFrameWnd frame;
    ASSERT_TRUE(frame.CreateMessageWindow());
    g_previous = reinterpret_cast<WNDPROC>(
        SetWindowLongPtr(frame.m_hWnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&InterceptProc)));
    ASSERT_NE(g_previous, nullptr);
    EXPECT_EQ(frame.SendMessage(kBaseOnly), 77);
    EXPECT_EQ(frame.SendMessage(kShared), 21) << "the object's own map still runs behind the chain";
    SetWindowLongPtr(frame.m_hWnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(g_previous));
    EXPECT_EQ(frame.SendMessage(kBaseOnly), 10);
}

// An object that subclasses a window (a message box's hook) does not take the
// displaced object's keys away: the walk asks both, the subclassing one first.
TEST_F(MsgMapTest, PreTranslateReachesTheSubclassedObject)
{
    struct CKeyWnd : CWnd {
        BOOL m_consume = FALSE;
        int m_asked = 0;
        BOOL PreTranslateMessage(MSG*) override
        {
            ++m_asked;
            return m_consume;
        }
    };
    CKeyWnd dialog;
    // At first hook declines and dialog consumes, so the walk can return TRUE only if it goes on
    // past hook.
    dialog.m_consume = TRUE;
    ASSERT_TRUE(dialog.CreateMessageWindow());
    CKeyWnd hook;
    ASSERT_TRUE(hook.SubclassWindow(dialog.m_hWnd));
    MSG msg{};
    msg.hwnd = dialog.m_hWnd;
    msg.message = WM_KEYDOWN;
    msg.wParam = 'Y';
    EXPECT_TRUE(CWnd::WalkPreTranslateTree(nullptr, &msg));
    EXPECT_EQ(hook.m_asked, 1);
    EXPECT_EQ(dialog.m_asked, 1);
    hook.m_consume = TRUE;
    EXPECT_TRUE(CWnd::WalkPreTranslateTree(nullptr, &msg));
    EXPECT_EQ(dialog.m_asked, 1) << "the subclassing object consumed the key first";
    hook.UnsubclassWindow();
    dialog.DestroyWindow();
}

// A host is attached by the factory to windows made with CreateEx, never to
// message-only windows, follows the window's state and is released with the handle.
TEST_F(MsgMapTest, HostFactoryAttachesTheVisibleSide)
{
    // The factory allocates it and it deletes itself when told that the handle is gone, so nothing
    // may use it after that call.
    struct Host : CWndHost {
        std::vector<std::string>* log;
        void OnHandleDestroyed(CWnd*) override
        {
            log->push_back("released");
            delete this;
        }
        void OnShow(CWnd*, bool visible) override { log->push_back(visible ? "show" : "hide"); }
        void OnMove(CWnd*, const RECT& r) override { log->push_back("move " + std::to_string(r.right)); }
        void OnInvalidate(CWnd*, const RECT* r, bool) override
        {
            log->push_back(std::string("invalidate ") + (r ? "part" : "all")
                           + (::GetCurrentThreadId() == uiThread ? " here" : " elsewhere"));
        }
        DWORD uiThread = ::GetCurrentThreadId();
        // A fixed size unlike the window's own 10 or 30, so a right edge of 5 can come only from
        // the host.
        bool GetClientRect(const CWnd*, RECT* r) const override
        {
            *r = RECT{0, 0, 5, 5};
            return true;
        }
    };
    CWnd::SetHostFactory([](CWnd*, const CREATESTRUCT&) -> CWndHost* {
        auto* host = new Host;
        host->log = &Log();
        return host;
    });
    CWnd message;
    ASSERT_TRUE(message.CreateMessageWindow());
    EXPECT_EQ(message.GetHost(), nullptr);
    {
        // The inner scope ends the window before the log is compared; that is where "released"
        // comes from.
        CWnd visible;
        ASSERT_TRUE(visible.CreateEx(0, nullptr, u"pane", 0, RECT{0, 0, 10, 10}, nullptr, 0));
        ASSERT_NE(visible.GetHost(), nullptr);
        visible.ShowWindow(SW_SHOW);
        visible.ShowWindow(SW_SHOWNA);
        visible.MoveWindow(0, 0, 30, 20);
        RECT client;
        visible.GetClientRect(&client);
        EXPECT_EQ(client.right, 5);
        const RECT part{1, 1, 2, 2};
        visible.InvalidateRect(&part);
        std::thread timerThread([&] { visible.Invalidate(); });  // as a preview clock does
        timerThread.join();
        // The other thread's Invalidate is handed to the window's thread, which must run its
        // messages to receive it. It is the fifth entry, after "move 10", "show", "move 30" and
        // the partial invalidation; waiting for it keeps it ahead of "hide".
        PumpMessagesUntil([] { return Log().size() >= 5; }, 5000);
        visible.ShowWindow(SW_HIDE);
    }
    // The factory is set for the whole class, so leaving it in place would give hosts to windows
    // of later tests.
    CWnd::SetHostFactory(nullptr);
    // The host hears the created window's place before it first shows.
    EXPECT_EQ(Log(), (std::vector<std::string>{"move 10", "show", "move 30", "invalidate part here",
                                               "invalidate all here", "hide", "released"}));
}
