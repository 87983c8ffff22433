// Layout tables over real child windows: how groups share their space, how
// windows answer size queries, and that each window works on its own copy
// of its class's table.

#include "tests/platform/win/WinTestWindow.h"

#include "ui/controls/CExtLayoutSizer.h"
#include "ui/controls/CExtLayoutWnd.h"

#include "platform/win/WinHost.h"

#include <QImage>

#include <gtest/gtest.h>

#include <cstddef>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

// Lays out real child windows from small entry tables and compares the rectangles they end up
// with. A Window creates the layout window, adds a child for each id, shows the parent and runs
// one layout. During that layout the children answer size queries from a map of fixed numbers, and
// ChildRect then reads the result in parent coordinates. The sizer tests add a drag bar to such a
// window, feed it mouse messages and look at the resize requests the parent recorded. Sizes and
// margins travel as two 16-bit halves of one DWORD, with the vertical value in the high half.
DWORD Natural(int width, int height)
{
    return (DWORD(height) << 16) | DWORD(width);
}
// Each value goes through short and WORD before it is widened, so a negative margin stays inside
// its own half. Margins(-4, 0) gives 0x0000FFFC; widening -4 directly would set the high half too
// and turn the vertical margin into -1.
DWORD Margins(int mx, int my)
{
    return (DWORD(WORD(short(my))) << 16) | DWORD(WORD(short(mx)));
}

// Returns the child's rectangle in the parent's client coordinates, the same system the tables are
// laid out in. An id without a child gives an all-zero rectangle instead of a failure.
RECT ChildRect(CWnd& parent, int id)
{
    RECT rect{};
    CWnd* child = parent.GetDlgItem(id);
    if (!child)
        return rect;
    child->GetWindowRect(&rect);
    parent.ScreenToClient(&rect);
    return rect;
}

// A layout window with children for every id of its table; each child may
// answer size queries with a fixed record change.
struct Answer {
    // A field left at -1 keeps what the request already holds, so 0 remains usable as a real
    // answer.
    int minWidth = -1, minHeight = -1, naturalWidth = -1, naturalHeight = -1;
};

// Keeps a copy of every request that reaches the window and then lets the base class handle it as
// usual, so recording does not change the layout.
class TestLayoutWnd : public CExtLayoutWnd {
public:
    explicit TestLayoutWnd(const ExtLayoutEntry* table) : CExtLayoutWnd(table) {}
    std::vector<LayoutRequest> requests;
    LRESULT OnLayoutRequest(int id, LayoutRequest* request) override
    {
        // Copied before the base class gets the pointer, so the list shows the request as it
        // arrived, whatever is written into it afterwards.
        requests.push_back(*request);
        return CExtLayoutWnd::OnLayoutRequest(id, request);
    }
};

// The children's handlers capture this object's address, so a Window has to stay where it was
// built; SizerFixture therefore holds it through a pointer.
struct Window {
    std::unique_ptr<TestLayoutWnd> wnd;
    std::vector<std::unique_ptr<LoggingWnd>> children;
    std::map<int, Answer> answers;
    int queriesSeen = 0;

    Window(const ExtLayoutEntry* table, std::vector<int> ids, int cx, int cy, std::vector<int> hidden = {},
           std::map<int, Answer> answers_ = {})
        : wnd(std::make_unique<TestLayoutWnd>(table)), answers(std::move(answers_))
    {
        // The parent must exist before the children, which are created inside it.
        EXPECT_TRUE(wnd->Create(WS_OVERLAPPED, RECT{0, 0, cx, cy}, nullptr, 0));
        for (int id : ids) {
            auto child = std::make_unique<LoggingWnd>();
            const bool visible = std::find(hidden.begin(), hidden.end(), id) == hidden.end();
            const int answerId = id;
            child->handler = [this, answerId](UINT message, WPARAM, LPARAM lParam, LRESULT* result) {
                if (message != WM_LAYOUTMGR())
                    return false;
                // Counted before the lookup, so a query to a child without an answer counts as
                // well.
                ++queriesSeen;
                auto it = answers.find(answerId);
                // A child without an entry replies 0 and leaves the request untouched; one with an
                // entry edits the size fields in place and replies 1.
                if (it == answers.end()) {
                    *result = 0;
                    return true;
                }
                auto* request = reinterpret_cast<LayoutRequest*>(lParam);
                const Answer& a = it->second;
                if (a.minWidth >= 0)
                    request->size.minWidth = a.minWidth;
                if (a.minHeight >= 0)
                    request->size.minHeight = a.minHeight;
                if (a.naturalWidth >= 0)
                    request->size.naturalWidth = a.naturalWidth;
                if (a.naturalHeight >= 0)
                    request->size.naturalHeight = a.naturalHeight;
                *result = 1;
                return true;
            };
            // Each child starts as a 1 by 1 window in the corner, so a larger rectangle found
            // later comes from the layout. The id given here is the one ChildRect looks up.
            EXPECT_TRUE(child->CreateEx(0, nullptr, nullptr, WS_CHILD | (visible ? WS_VISIBLE : 0), RECT{0, 0, 1, 1},
                                        wnd.get(), UINT(id)));
            children.push_back(std::move(child));
        }
        wnd->ShowWindow(SW_SHOW);
        // The size is passed in directly, so the expected numbers refer to cx by cy and not to
        // what the window's frame leaves free.
        wnd->RecalcLayout(SIZE_RESTORED, cx, cy);
    }
};

// Hidden children need no entry: their effect shows in where the visible rows after them begin.
struct Expected {
    int id;
    RECT rect;
};

// One table with its window size and the rectangles it must give. Ids listed as hidden are created
// without WS_VISIBLE, and answers holds the size replies by child id.
struct LayoutCase {
    std::string name;
    std::vector<ExtLayoutEntry> table;
    std::vector<int> ids;
    int cx, cy;
    std::vector<int> hidden;
    std::map<int, Answer> answers;
    std::vector<Expected> expected;
};

TEST(LayoutManager, GroupsShareTheirSpace)
{
    // Worked numbers: in the first case the buttons take 60 + 40 of 300, so the spacer gets 200
    // and they start at 200 and 260. In the short group 40 - 20 leaves the natural row 20 of its
    // 30, and the rest row is empty at 40. A margin of 8 in a width of 10 is cut to 5, so left and
    // right meet at 5. The nested group is as high as its tallest button plus both margins, 30 + 2
    // * 3 = 36, where the rest row begins. In the last case the selector's minimum of 20 beats the
    // title's 14, and the page follows the 4-pixel gap at 24.
    const std::vector<LayoutCase> cases = {
        {"rest spacer pushes natural buttons to the right end",
         {{0x23, 0, 0}, {3, -1, 0}, {4, 101, Natural(60, 20)}, {4, 102, Natural(40, 20)}, {240, -1, 0}, {0, -1, 0}},
         {101, 102}, 300, 20, {}, {},
         {{101, {200, 0, 260, 20}}, {102, {260, 0, 300, 20}}}},
        {"fixed, natural and rest rows stack from the top",
         {{0x13, 0, 0}, {1, 101, 20}, {4, 102, Natural(50, 30)}, {3, 103, 0}, {240, -1, 0}, {0, -1, 0}},
         {101, 102, 103}, 80, 100, {}, {},
         {{101, {0, 0, 80, 20}}, {102, {0, 20, 80, 50}}, {103, {0, 50, 80, 100}}}},
        {"short group: natural row grows by what is left, rest gets nothing",
         {{0x13, 0, 0}, {1, 101, 20}, {4, 102, Natural(50, 30)}, {3, 103, 0}, {240, -1, 0}, {0, -1, 0}},
         {101, 102, 103}, 80, 40, {}, {},
         {{101, {0, 0, 80, 20}}, {102, {0, 20, 80, 40}}, {103, {0, 40, 80, 40}}}},
        {"first of two rest rows keeps its minimum",
         {{0x13, 0, 0}, {3, 101, 0}, {3, 102, 0}, {240, -1, 0}, {0, -1, 0}},
         {101, 102}, 80, 100, {}, {{101, {-1, 10, -1, -1}}},
         {{101, {0, 0, 80, 10}}, {102, {0, 10, 80, 100}}}},
        {"hidden control: -20 collapses, 20 keeps its size",
         {{0x13, 0, 0}, {1, 101, DWORD(-20)}, {1, 102, 20}, {3, 103, 0}, {240, -1, 0}, {0, -1, 0}},
         {101, 102, 103}, 80, 100, {101, 102}, {},
         {{103, {0, 20, 80, 100}}}},
        {"margins are capped at half the rectangle",
         {{0x13, 0, Margins(8, 8)}, {3, 101, 0}, {240, -1, 0}, {0, -1, 0}},
         {101}, 10, 100, {}, {},
         {{101, {5, 8, 5, 92}}}},
        {"horizontal group of natural size inside a vertical group",
         {{0x13, 0, 0}, {0x24, 0, Margins(0, 3)}, {4, 101, Natural(50, 25)}, {4, 102, Natural(40, 30)}, {240, -1, 0},
          {3, 103, 0}, {240, -1, 0}, {0, -1, 0}},
         {101, 102, 103}, 300, 200, {}, {},
         {{101, {0, 3, 50, 33}}, {102, {50, 3, 90, 33}}, {103, {0, 36, 300, 200}}}},
        {"title, page selector and page (4096-4098)",
         {{0x13, 0, 0}, {0x24, 0, 0}, {4, 4096, 0}, {1, -1, 4}, {3, 4097, 0}, {240, -1, 0}, {1, -1, 4},
          {3, 4098, 0}, {240, -1, 0}, {0, -1, 0}},
         {4096, 4097, 4098}, 300, 200, {}, {{4096, {-1, -1, 60, 14}}, {4097, {-1, -1, -1, 20}}},
         {{4096, {0, 0, 60, 20}}, {4097, {64, 0, 300, 20}}, {4098, {0, 24, 300, 200}}}},
    };
    for (const LayoutCase& c : cases) {
        SCOPED_TRACE(c.name);
        Window w(c.table.data(), c.ids, c.cx, c.cy, c.hidden, c.answers);
        // The first pass checks the layout that the Window constructor already ran.
        for (int pass = 0; pass < 2; ++pass) {
            // A second layout of the same size gives the same rectangles.
            if (pass == 1)
                w.wnd->RecalcLayout(SIZE_RESTORED, c.cx, c.cy);
            for (const Expected& e : c.expected) {
                SCOPED_TRACE(e.id);
                const RECT r = ChildRect(*w.wnd, e.id);
                EXPECT_EQ(r.left, e.rect.left);
                EXPECT_EQ(r.top, e.rect.top);
                EXPECT_EQ(r.right, e.rect.right);
                EXPECT_EQ(r.bottom, e.rect.bottom);
            }
        }
    }
}

TEST(LayoutManager, MarginsAndMaximumsInMeasurement)
{
    // A negative margin adds twice its size to the natural size only; the
    // summed maximum of a horizontal group stops at 0x7fff.
    const ExtLayoutEntry table[] = {{0x13, 0, 0},  {0x24, 0, Margins(-4, 0)}, {1, 101, 20}, {3, 102, 0},
                                    {3, 103, 0},   {240, -1, 0},              {240, -1, 0}, {0, -1, 0}};
    CExtLayoutManager manager(table);
    // The manager keeps its entries in table order, so the one after the root is the inner
    // horizontal group and its rows follow at +1, +2 and +3.
    ExtLayoutEntry* group = manager.Root() + 1;
    LayoutSizeInfo s;
    // Without a window there are no children to ask, so the figures come from the table alone.
    manager.Measure(&s, group, nullptr);
    // The fixed row brings 20 and the two rest rows add nothing to the minimum or natural width.
    // The margin of -4 then raises the natural width to 28 and leaves the minimum at 20.
    EXPECT_EQ(s.minWidth, 20);
    EXPECT_EQ(s.naturalWidth, 20 + 8);
    EXPECT_EQ(s.maxWidth, 0x7fff);
    EXPECT_EQ(manager.FindEntry(103), group + 3);
    EXPECT_EQ(manager.FindEntry(999), nullptr);
    // The links join rows of the same group only: the inner group is alone in the root and has no
    // next, while its own rows point at each other.
    EXPECT_EQ(group->next, nullptr);
    EXPECT_EQ((group + 1)->next, group + 2);
    EXPECT_EQ((group + 2)->prev, group + 1);
}

TEST(LayoutManager, RequestHasItsByteLayout)
{
    // Three 4-byte fields come first, then eight 4-byte sizes from offset 12, which makes 12 + 32
    // = 44. A field added or moved would shift what both ends of the message read.
    EXPECT_EQ(sizeof(LayoutRequest), 44u);
    EXPECT_EQ(offsetof(LayoutRequest, reserved), 0u);
    EXPECT_EQ(offsetof(LayoutRequest, id), 4u);
    EXPECT_EQ(offsetof(LayoutRequest, kind), 8u);
    EXPECT_EQ(offsetof(LayoutRequest, size) + offsetof(LayoutSizeInfo, availWidth), 12u);
    EXPECT_EQ(offsetof(LayoutRequest, size) + offsetof(LayoutSizeInfo, naturalWidth), 20u);
    EXPECT_EQ(offsetof(LayoutRequest, size) + offsetof(LayoutSizeInfo, minHeight), 32u);
    EXPECT_EQ(offsetof(LayoutRequest, size) + offsetof(LayoutSizeInfo, maxHeight), 40u);
    LayoutRequest r;
    r.resize.dx = 3;
    r.resize.dy = -7;
    // The resize distances share their bytes with the size record, so dx starts at 12 and dy at
    // 16. In little-endian order -7 is stored as F9 FF FF FF, hence 0xF9 in the first byte.
    const auto* bytes = reinterpret_cast<const unsigned char*>(&r);
    EXPECT_EQ(bytes[12], 3);
    EXPECT_EQ(bytes[16], 0xF9);
    // Registering the same name again yields the same message number, so this ties the helper to
    // that exact string.
    EXPECT_EQ(RegisterWindowMessage(u"WM_LAYOUTMGR"), WM_LAYOUTMGR());
}

TEST(LayoutManager, SizeQueryToPlainLayoutWindowReachesTheChild)
{
    // The row has no size of its own, so the height of 12 checked below can only come from the
    // child's answer.
    const ExtLayoutEntry table[] = {{0x13, 0, 0}, {4, 101, 0}, {240, -1, 0}, {0, -1, 0}};
    Window w(table, {101}, 100, 100, {}, {{101, {-1, -1, 30, 12}}});
    LayoutRequest query;
    query.id = 101;
    query.kind = LayoutRequest::kSizeQuery;
    EXPECT_EQ(w.wnd->SendMessage(WM_LAYOUTMGR(), 101, reinterpret_cast<LPARAM>(&query)), 0);
    EXPECT_GT(w.queriesSeen, 0);
    // The child's answer became the row's natural size.
    const RECT r = ChildRect(*w.wnd, 101);
    EXPECT_EQ(r.bottom - r.top, 12);
}

TEST(LayoutManager, MinMaxOfCaptionedSizableWindow)
{
    const ExtLayoutEntry table[] = {{0x13, 0, 0}, {1, -1, 20}, {1, -1, 30}, {240, -1, 0}, {0, -1, 0}};
    CExtLayoutWnd wnd(table);
    ASSERT_TRUE(wnd.Create(WS_OVERLAPPEDWINDOW | WS_VISIBLE, RECT{0, 0, 200, 200}, nullptr, 0));
    MINMAXINFO info{};
    // The manager is asked directly, so the record holds just what it fills in.
    wnd.GetLayoutManager().GetMinMaxInfo(&wnd, &info);
    // The table sets no width, which leaves just the two frame edges as the minimum. In height the
    // rows give 20 + 30 = 50, and caption and frame are added on top. The maximums are taken
    // without frame or caption, so the height there stays 50.
    EXPECT_EQ(info.ptMinTrackSize.x, 2 * GetSystemMetrics(SM_CXFRAME));
    EXPECT_EQ(info.ptMinTrackSize.y, 50 + GetSystemMetrics(SM_CYCAPTION) + 2 * GetSystemMetrics(SM_CYFRAME));
    EXPECT_EQ(info.ptMaxTrackSize.x, 0x7fff);
    EXPECT_EQ(info.ptMaxTrackSize.y, 50);
    // A child window gets no caption, and a hidden one no frame either.
    wnd.ShowWindow(SW_HIDE);
    wnd.GetLayoutManager().GetMinMaxInfo(&wnd, &info);
    EXPECT_EQ(info.ptMinTrackSize.y, 50);
}

// ---- Sizer -----------------------------------------------------------------

// A pane of natural height 50 above a 4-px sizer above a rest pane.
const ExtLayoutEntry kSizerTable[] = {{0x13, 0, 0}, {4, 101, Natural(100, 50)}, {1, 200, 4}, {3, 102, 0},
                                      {240, -1, 0}, {0, -1, 0}};

// Make must run before the other helpers, since w is empty until then. The sizer is declared after
// w and so is destroyed first, while the layout manager it was given still exists.
struct SizerFixture : ::testing::Test {
    std::unique_ptr<Window> w;
    CExtLayoutSizer sizer;

    void Make(std::map<int, Answer> answers = {}, bool disabled = false)
    {
        w = std::make_unique<Window>(kSizerTable, std::vector<int>{101, 102}, 200, 200, std::vector<int>{},
                                     std::move(answers));
        const RECT r{0, 50, 200, 54};
        ASSERT_TRUE(sizer.Create(WS_CHILD | WS_VISIBLE, w->wnd.get(), &w->wnd->GetLayoutManager(), 200, disabled, r));
        // Laid out again now that the sizer exists as a child for row 200. The log is cleared
        // afterwards, so later entries come from the test's own actions.
        w->wnd->RecalcLayout(SIZE_RESTORED, 200, 200);
        w->wnd->requests.clear();
    }
    // Coordinates are relative to the sizer, not the parent. On release the button is already up,
    // so its flag is left out of wParam.
    LRESULT Mouse(UINT message, int x, int y)
    {
        return sizer.SendMessage(message, message == WM_LBUTTONUP ? 0 : MK_LBUTTON, MAKELPARAM(WORD(x), WORD(y)));
    }
    std::vector<LayoutRequest> Resizes()
    {
        std::vector<LayoutRequest> out;
        // The log also holds the size queries of each layout, so only the resize requests are
        // picked out.
        for (const LayoutRequest& r : w->wnd->requests) {
            if (r.kind == LayoutRequest::kResize)
                out.push_back(r);
        }
        return out;
    }
};

TEST_F(SizerFixture, ReleaseThirtyBelowSendsOnlyTheVerticalDistance)
{
    Make();
    EXPECT_EQ(sizer.IsHorizontal(), 1);
    // Pressed at y 2 and released at y 32, which is 30 down; the 143 pixels sideways are dropped
    // for a horizontal bar. The move in between sends nothing, so one request is left at the end.
    // The upper pane grows from 50 to 80 and the lower one starts 4 pixels further, at 84.
    Mouse(WM_LBUTTONDOWN, 7, 2);
    EXPECT_TRUE(sizer.IsDragging());
    EXPECT_EQ(CWnd::GetCapture(), &sizer);
    Mouse(WM_MOUSEMOVE, 60, 20);
    Mouse(WM_LBUTTONUP, 150, 32);
    EXPECT_FALSE(sizer.IsDragging());
    EXPECT_EQ(CWnd::GetCapture(), nullptr);
    const auto resizes = Resizes();
    ASSERT_EQ(resizes.size(), 1u);
    EXPECT_EQ(resizes[0].id, 200);
    EXPECT_EQ(resizes[0].resize.dx, 0);
    EXPECT_EQ(resizes[0].resize.dy, 30);
    EXPECT_EQ(ChildRect(*w->wnd, 101).bottom, 80);
    EXPECT_EQ(ChildRect(*w->wnd, 102).top, 84);
}

TEST_F(SizerFixture, DragStopsWhereTheNeighbourKeepsItsMinimum)
{
    Make({{102, {-1, 100, -1, -1}}});
    Mouse(WM_LBUTTONDOWN, 7, 2);
    // The lower pane has 200 - 54 = 146 pixels and must keep 100, so just 46 of the 498 pixels
    // dragged are used.
    Mouse(WM_LBUTTONUP, 7, 500);
    const auto resizes = Resizes();
    ASSERT_EQ(resizes.size(), 1u);
    EXPECT_EQ(resizes[0].resize.dy, 46);
    const RECT below = ChildRect(*w->wnd, 102);
    EXPECT_EQ(below.bottom - below.top, 100);
}

TEST_F(SizerFixture, EscapeSendsNothingAndRestoresThePixels)
{
    Make();
    // The copy owns its pixels, so drawing during the drag cannot change the picture compared
    // against.
    const QImage before = WinHost::FromWnd(w->wnd.get())->Backing().copy();
    Mouse(WM_LBUTTONDOWN, 7, 2);
    Mouse(WM_MOUSEMOVE, 7, 22);
    EXPECT_NE(WinHost::FromWnd(w->wnd.get())->Backing(), before);
    // Character 27 is Escape. The drag ends at once, and the release that follows is no longer
    // taken as a drop.
    sizer.SendMessage(WM_CHAR, 27, 1);
    EXPECT_FALSE(sizer.IsDragging());
    EXPECT_EQ(WinHost::FromWnd(w->wnd.get())->Backing(), before);
    Mouse(WM_LBUTTONUP, 7, 40);
    EXPECT_TRUE(Resizes().empty());
    EXPECT_EQ(ChildRect(*w->wnd, 101).bottom, 50);
}

TEST_F(SizerFixture, DisabledSizerKeepsTheCursorAndIgnoresTheMouse)
{
    Make({}, true);
    SetCursor(LoadCursor(nullptr, IDC_HAND));
    // TRUE marks the message as handled, so no default cursor replaces the hand (32649). Once
    // enabled, the sizer sets the vertical resize arrows (32645).
    EXPECT_EQ(sizer.SendMessage(WM_SETCURSOR, WPARAM(sizer.m_hWnd), MAKELPARAM(HTCLIENT, WM_MOUSEMOVE)), TRUE);
    EXPECT_EQ(CursorShapeId(GetCursor()), 32649u);
    Mouse(WM_LBUTTONDOWN, 7, 2);
    Mouse(WM_LBUTTONUP, 7, 30);
    EXPECT_TRUE(Resizes().empty());
    sizer.SetDisabled(false);
    sizer.SendMessage(WM_SETCURSOR, WPARAM(sizer.m_hWnd), MAKELPARAM(HTCLIENT, WM_MOUSEMOVE));
    EXPECT_EQ(CursorShapeId(GetCursor()), 32645u);
}

TEST(LayoutManager, SizerDragInOneWindowLeavesAnotherOfTheSameClassAlone)
{
    Window first(kSizerTable, {101, 102}, 200, 200);
    Window second(kSizerTable, {101, 102}, 200, 200);
    LayoutRequest resize;
    resize.id = 200;
    resize.kind = LayoutRequest::kResize;
    resize.resize.dy = 25;
    // The request goes straight to the window, without a sizer. It moves the first window's pane
    // from 50 to 75; the second was built from the same table array and must still show 50.
    first.wnd->SendMessage(WM_LAYOUTMGR(), 200, reinterpret_cast<LPARAM>(&resize));
    EXPECT_EQ(ChildRect(*first.wnd, 101).bottom, 75);
    EXPECT_EQ(ChildRect(*second.wnd, 101).bottom, 50);
    // The second window's own layout still starts from its own rows.
    second.wnd->GetLayoutManager().ApplyLayout(second.wnd.get());
    EXPECT_EQ(ChildRect(*second.wnd, 102).top, 54);
    EXPECT_EQ(second.wnd->GetLayoutManager().FindEntry(101)->bottom, 50);
}

TEST(LayoutManager, SizerRowsWithoutNeighboursAreIgnored)
{
    // The sizer is the group's first row: no row before it to grow.
    const ExtLayoutEntry table[] = {{0x13, 0, 0}, {1, 200, 4}, {3, 102, 0}, {240, -1, 0}, {0, -1, 0}};
    Window w(table, {102}, 100, 100);
    // Row 200 has nothing before it, and 777 is not in the table at all. Both requests return 0
    // and leave the rest row at 4, right below the sizer.
    for (int id : {200, 777}) {
        LayoutRequest resize;
        resize.id = id;
        resize.kind = LayoutRequest::kResize;
        resize.resize.dy = 10;
        EXPECT_EQ(w.wnd->SendMessage(WM_LAYOUTMGR(), WPARAM(id), reinterpret_cast<LPARAM>(&resize)), 0);
    }
    EXPECT_EQ(ChildRect(*w.wnd, 102).top, 4);
    // A sizer for a row that has no neighbours drags without a range and
    // its request changes nothing.
    CExtLayoutSizer sizer;
    ASSERT_TRUE(sizer.Create(WS_CHILD | WS_VISIBLE, w.wnd.get(), &w.wnd->GetLayoutManager(), 200, FALSE,
                             RECT{0, 0, 100, 4}));
    // A drag of 40 pixels down, which would put the rest row at 44 if it were applied.
    sizer.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(5, 1));
    sizer.SendMessage(WM_LBUTTONUP, 0, MAKELPARAM(5, 41));
    EXPECT_EQ(ChildRect(*w.wnd, 102).top, 4);
}

}  // namespace

namespace {

TEST(LayoutManager, WindowTextExtentUsesTheWindowsFont)
{
    CWnd parent;
    ASSERT_TRUE(parent.CreateEx(0, nullptr, u"p", WS_POPUP, RECT{0, 0, 200, 100}, nullptr, 0));
    CWnd label;
    ASSERT_TRUE(label.CreateEx(0, u"Static", u"Chapter title", WS_CHILD | WS_VISIBLE, RECT{0, 0, 50, 20}, &parent, 9));
    CFont big;
    // The size is in tenths of a point, so this is a 24-point font.
    ASSERT_TRUE(big.CreatePointFont(240, u"Arial"));
    const CSize plain = GetWindowTextExtent(&label);
    EXPECT_GT(plain.cx, 0);
    label.SetFont(&big);
    const CSize large = GetWindowTextExtent(&label);
    EXPECT_GT(large.cx, plain.cx);
    EXPECT_GT(large.cy, plain.cy);
    // The same text measured in a memory DC with the same font must give exactly the same width.
    // The extent therefore depends on text and font, not on the label's width of 50.
    CDC dc;
    dc.CreateCompatibleDC(nullptr);
    dc.SelectObject(&big);
    EXPECT_EQ(large.cx, dc.GetTextExtent(CString(u"Chapter title")).cx);
    // A null window is allowed and measures as zero.
    EXPECT_EQ(GetWindowTextExtent(nullptr).cx, 0);
}

}  // namespace
