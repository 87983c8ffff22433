// The drag tree: the start delay, where an item may land, the branch copy,
// drops on nothing, the edge scrolling and Esc.

#include "ControlsTestSupport.h"
#include "platform/msg/MsgCore.h"
#include "platform/win/WinResources.h"
#include "ui/controls/CCtrlDragTree.h"

#include <QLabel>

#include <gtest/gtest.h>

namespace {

class Tree : public CCtrlDragTree {
public:
    int linesUp = 0;
    int linesDown = 0;
    void Age() { m_lastButtonDown = GetTickCount() - 200; }
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        if (message == WM_VSCROLL)
            ++(LOWORD(wParam) == SB_LINEUP ? linesUp : linesDown);
        return CCtrlDragTree::WindowProc(message, wParam, lParam);
    }
};

struct DragTreeFixture : ::testing::Test {
    TestParent parent;
    Tree tree;
    HTREEITEM a = nullptr, a1 = nullptr, a2 = nullptr, b = nullptr;

    void SetUp() override
    {
        ASSERT_TRUE(parent.Make());
        ASSERT_TRUE(tree.Create(WS_CHILD | WS_VISIBLE | TVS_LINESATROOT, RECT{0, 0, 200, 200}, &parent, 3));
        a = tree.InsertItem(u"A");
        a1 = tree.InsertItem(u"A1", a);
        a2 = tree.InsertItem(u"A2", a);
        b = tree.InsertItem(u"B");
        tree.SetItemData(a, 11);
        tree.SetItemData(a1, 12);
        tree.SetItemState(a1, 2 << 12, TVIS_STATEIMAGEMASK);
        TVITEM image;
        image.mask = TVIF_IMAGE | TVIF_SELECTEDIMAGE;
        image.hItem = a2;
        image.iImage = 3;
        image.iSelectedImage = 4;
        tree.SetItem(&image);
        tree.Expand(a, TVE_EXPAND);
        QApplication::processEvents();
    }
    CPoint Centre(HTREEITEM item)
    {
        RECT r{};
        tree.GetItemRect(item, &r, TRUE);
        return CPoint((r.left + r.right) / 2, (r.top + r.bottom) / 2 + 2);
    }
    void BeginDrag(HTREEITEM item, bool aged = true)
    {
        const CPoint at = Centre(item);
        tree.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(at.x, at.y));
        if (aged)
            tree.Age();
        NMTREEVIEW begin{};
        begin.hdr.hwndFrom = tree.m_hWnd;
        begin.hdr.idFrom = 3;
        begin.hdr.code = TVN_BEGINDRAGW;
        begin.itemNew.hItem = item;
        begin.ptDrag = at;
        parent.SendMessage(WM_NOTIFY, 3, reinterpret_cast<LPARAM>(&begin));
    }
    void Move(CPoint at) { tree.SendMessage(WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(at.x, at.y)); }
    void Release(CPoint at) { tree.SendMessage(WM_LBUTTONUP, 0, MAKELPARAM(at.x, at.y)); }
};

TEST_F(DragTreeFixture, DragsStartOnlyAfter80Ms)
{
    BeginDrag(a, false);
    EXPECT_FALSE(tree.IsDragging());
    BeginDrag(a);
    EXPECT_TRUE(tree.IsDragging());
    Release(Centre(a));
}

TEST_F(DragTreeFixture, ThePictureCoversTheItemWhereItWasTakenAndFollowsThePointer)
{
    // The picture shows the item as it is drawn: taken under the pointer, it
    // lies over the item's own place, and moves with the pointer.
    for (HTREEITEM item : {a, a1}) {
        SCOPED_TRACE(tree.GetItemText(item).GetString() == CString(u"A") ? "top level" : "second level");
        RECT label{};
        ASSERT_TRUE(tree.GetItemRect(item, &label, TRUE));
        BeginDrag(item);
        ASSERT_TRUE(tree.IsDragging());
        ASSERT_NE(CImageList::DragWindow(), nullptr);
        POINT corner{label.left, label.top};
        tree.ClientToScreen(&corner);
        EXPECT_EQ(CImageList::DragWindow()->pos(), QPoint(corner.x, corner.y));
        // The pointer's moves are the tree's client points.
        const CPoint at = Centre(item);
        Move(CPoint(at.x + 7, at.y + 30));
        EXPECT_EQ(CImageList::DragWindow()->pos(), QPoint(corner.x + 7, corner.y + 30));
        Release(CPoint(at.x + 7, at.y + 30));
        EXPECT_EQ(CImageList::DragWindow(), nullptr) << "the picture stays after the drop";
    }
}

TEST_F(DragTreeFixture, SelfAndDescendantsRefuseTheDrop)
{
    BeginDrag(a);
    ASSERT_TRUE(tree.IsDragging());
    Move(Centre(a1));
    EXPECT_EQ(tree.GetDropTarget(), nullptr);
    Move(Centre(a));
    EXPECT_EQ(tree.GetDropTarget(), nullptr);
    Release(Centre(a));
    EXPECT_EQ(tree.GetCount(), 4u);
    EXPECT_EQ(tree.GetParentItem(a1), a);
}

TEST_F(DragTreeFixture, DropMovesTheWholeBranch)
{
    BeginDrag(a);
    Move(Centre(b));
    EXPECT_EQ(tree.GetDropTarget(), b);
    EXPECT_EQ(tree.GetDropHilightItem(), b);
    EXPECT_EQ(tree.GetItemState(b, TVIS_DROPHILITED), TVIS_DROPHILITED);
    Release(Centre(b));
    EXPECT_FALSE(tree.IsDragging());
    EXPECT_EQ(tree.GetDropHilightItem(), nullptr);
    ASSERT_EQ(tree.GetCount(), 4u);
    EXPECT_EQ(tree.GetRootItem(), b);
    HTREEITEM copy = tree.GetChildItem(b);
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(tree.GetItemText(copy), CString(u"A"));
    EXPECT_EQ(tree.GetItemData(copy), 11u);
    EXPECT_EQ(tree.GetSelectedItem(), copy);
    HTREEITEM c1 = tree.GetChildItem(copy);
    ASSERT_NE(c1, nullptr);
    EXPECT_EQ(tree.GetItemText(c1), CString(u"A1"));
    EXPECT_EQ(tree.GetItemData(c1), 12u);
    EXPECT_EQ(tree.GetItemState(c1, TVIS_STATEIMAGEMASK), 2u << 12);
    HTREEITEM c2 = tree.GetNextSiblingItem(c1);
    ASSERT_NE(c2, nullptr);
    TVITEM image;
    image.mask = TVIF_IMAGE | TVIF_SELECTEDIMAGE;
    image.hItem = c2;
    ASSERT_TRUE(tree.GetItem(&image));
    EXPECT_EQ(image.iImage, 3);
    EXPECT_EQ(image.iSelectedImage, 4);
}

TEST_F(DragTreeFixture, ReleaseOverNothingAndEscCancel)
{
    BeginDrag(b);
    Move(CPoint(100, 190));  // empty space below the items
    EXPECT_EQ(tree.GetDropTarget(), nullptr);
    EXPECT_EQ(tree.GetDropHilightItem(), nullptr);
    Release(CPoint(100, 190));
    EXPECT_EQ(tree.GetCount(), 4u);
    EXPECT_EQ(tree.GetRootItem(), a);

    BeginDrag(b);
    Move(Centre(a));
    EXPECT_EQ(tree.GetDropTarget(), a);
    MSG esc;
    esc.hwnd = tree.m_hWnd;
    esc.message = WM_KEYDOWN;
    esc.wParam = VK_ESCAPE;
    EXPECT_TRUE(tree.PreTranslateMessage(&esc));
    EXPECT_FALSE(tree.IsDragging());
    Release(Centre(a));
    EXPECT_EQ(tree.GetCount(), 4u);
    EXPECT_EQ(tree.GetParentItem(b), nullptr);
}

TEST_F(DragTreeFixture, ReleaseOutsideTheTreeDropsNothing)
{
    // The pointer passes over an item, then leaves the tree for a window
    // beside it (right of the tree, or below it) and is released there, with
    // the tree's timer ticking meanwhile as it does in a real drag.
    struct Case {
        const char* name;
        CPoint outside;
        bool movedOut;  // a move reached the tree outside before the release
    };
    const Case cases[] = {
        {"moved out to the right", CPoint(260, 20), true},
        {"released out to the right at once", CPoint(260, 20), false},
        {"moved out below, beside the bottom edge", CPoint(300, 260), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        BeginDrag(b);
        Move(Centre(a));
        ASSERT_EQ(tree.GetDropTarget(), a);
        POINT screen = c.outside;
        tree.ClientToScreen(&screen);
        SetCursorPos(screen.x, screen.y);
        if (c.movedOut) {
            Move(c.outside);
            EXPECT_EQ(tree.GetDropTarget(), nullptr);
            EXPECT_EQ(tree.GetDropHilightItem(), nullptr);
        }
        tree.linesDown = 0;
        for (int i = 0; i < 12; ++i)
            tree.SendMessage(WM_TIMER, CCtrlDragTree::kScrollTimer);
        EXPECT_EQ(tree.linesDown, 0) << "the tree scrolled for a pointer beside it";
        Release(c.outside);
        EXPECT_FALSE(tree.IsDragging());
        EXPECT_EQ(tree.GetCount(), 4u);
        EXPECT_EQ(tree.GetRootItem(), a);
        EXPECT_EQ(tree.GetNextSiblingItem(a), b);
        EXPECT_EQ(tree.GetParentItem(b), nullptr);
    }
}

TEST_F(DragTreeFixture, EdgeScrollingEverySixthTickOrEveryTick)
{
    struct Case {
        const char* name;
        int y;  // client y of the pointer
        int ticks;
        int linesUp;
    };
    const Case cases[] = {
        {"5 pixels inside the top", 5, 12, 2},
        {"125 pixels above", -125, 4, 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        BeginDrag(b);
        ASSERT_TRUE(tree.IsDragging());
        POINT screen{50, c.y};
        tree.ClientToScreen(&screen);
        SetCursorPos(screen.x, screen.y);
        tree.linesUp = 0;
        for (int i = 0; i < c.ticks; ++i)
            tree.SendMessage(WM_TIMER, CCtrlDragTree::kScrollTimer);
        EXPECT_EQ(tree.linesUp, c.linesUp);
        EXPECT_EQ(tree.linesDown, 0);
        MSG esc;
        esc.hwnd = tree.m_hWnd;
        esc.message = WM_KEYDOWN;
        esc.wParam = VK_ESCAPE;
        tree.PreTranslateMessage(&esc);
    }
}

}  // namespace
