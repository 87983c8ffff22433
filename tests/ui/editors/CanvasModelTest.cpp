// The canvas model and its tools: hit order, zoom, selection gestures,
// drawing new menu items, Delete, drawing order and snapping while moving.

#include "ui/editors/CCanvasGuides.h"
#include "ui/editors/CCanvasMenuModel.h"
#include "ui/editors/CCanvasMenuObj.h"
#include "ui/editors/CCanvasModel.h"

#include "core/state/CGlobal.h"
#include "core/text/CResString.h"
#include "model/menus/CDvdMenu.h"
#include "model/menus/CDvdMenuButton.h"
#include "model/menus/CDvdMenuText.h"
#include "model/objects/CDvdProject.h"
#include "platform/win/WinUser.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// A canvas object of plain behaviour: its name identifies it in the recorded calls, and MoveBy
// shifts the rectangle by the bare offset, whatever the flag says. Places in the tests can so be
// worked out by hand.
class TestObj : public CCanvasObj {
public:
    TestObj(CCanvasModel* model, const char* name, RECT rect) : CCanvasObj(model), name(name) { SetRect(rect); }
    void MoveBy(SIZE offset, BOOL) override { m_rect.OffsetRect(offset.cx, offset.cy); }
    std::string name;
};

// Records every listener call as a short line.
class Recorder : public CCanvasListener {
public:
    std::vector<std::string> calls;
    // A failed cast and a null pointer both give null here, so the second test tells them apart:
    // an object of another class is an item, no object is none.
    static std::string Name(CCanvasObj* object)
    {
        if (auto* test = dynamic_cast<TestObj*>(object))
            return test->name;
        return object ? "item" : "none";
    }
    void OnRedrawObject(CCanvasObj* o) override { calls.push_back("redraw " + Name(o)); }
    void OnMoveEnd() override { calls.push_back("moveEnd"); }
    void OnMoving(BOOL inProgress) override { calls.push_back(inProgress ? "moving" : "moved"); }
    // Left out of the record, like drops and drag feedback, so tests that compare the whole list
    // do not depend on it.
    void OnItemChanged(CCanvasObj*) override {}
    void OnObjectAdded(CCanvasObj* o) override { calls.push_back("added " + Name(o)); }
    void OnObjectRemoved(CCanvasObj* o) override { calls.push_back("removed " + Name(o)); }
    void OnSelectionChanged(CCanvasObj* o, BOOL added) override
    {
        calls.push_back(std::string(added ? "select+ " : "select ") + Name(o));
    }
    void OnSelectAll() override { calls.push_back("selectAll"); }
    void OnDeselected(CCanvasObj* o) override { calls.push_back("deselect " + Name(o)); }
    void OnOrderChanged(CCanvasObj* o, CCanvasObj* other, BOOL toFront) override
    {
        calls.push_back("order " + Name(o) + (toFront ? " after " : " before ") + Name(other));
    }
    void OnActivate(CCanvasObj* o) override { calls.push_back("activate " + Name(o)); }
    void OnDrop(CCanvasObj*, int, CCanvasObj*) override {}
    void OnContextMenu(CCanvasObj* o, int, int) override { calls.push_back("context " + Name(o)); }
    void OnRubberBand(const RECT& r) override
    {
        // An empty rectangle means that the band is taken away.
        calls.push_back(CRect(r).IsRectEmpty() ? "band off" : "band");
    }
    void OnDragFeedback(CCanvasObj*, int, int, int, CCanvasObj*, int, int) override {}
    BOOL GetDragStart(CCanvasObj*, int, POINT*) override { return FALSE; }
};

struct ModelFixture : ::testing::Test {
    // Before the model: a model given the guides still clears them when it goes.
    CCanvasMarkerSet horizontal;
    CCanvasMarkerSet vertical;
    CCanvasGuides guides{&horizontal, &vertical};
    CCanvasModel model;
    Recorder recorder;

    void SetUp() override { model.SetListener(&recorder); }
    // Objects go on the end of the list, which is the front in hit order, so the order of the Add
    // calls decides who covers whom.
    TestObj* Add(const char* name, RECT rect)
    {
        auto* object = new TestObj(&model, name, rect);
        model.AddObject(object);
        return object;
    }
    std::vector<std::string> SelectionNames() const
    {
        std::vector<std::string> names;
        for (CCanvasObj* o : model.GetSelection())
            names.push_back(Recorder::Name(o));
        return names;
    }
    std::vector<std::string> OrderNames() const
    {
        std::vector<std::string> names;
        for (CCanvasObj* o : model.GetObjects())
            names.push_back(Recorder::Name(o));
        return names;
    }
    void Click(UINT flags, POINT p)
    {
        model.OnButtonDown(flags, p);
        model.OnButtonUp(flags, p);
    }
    // One press, a single move and the release at the target. Only the move carries MK_LBUTTON,
    // added to the modifiers in flags.
    void Drag(UINT flags, POINT from, POINT to)
    {
        model.OnButtonDown(flags, from);
        model.OnMouseMove(flags | MK_LBUTTON, to);
        model.OnButtonUp(flags, to);
    }
};

TEST_F(ModelFixture, OverlapPicksTheLaterObjectUntilTheOtherIsBroughtToFront)
{
    TestObj* a = Add("a", {0, 0, 50, 50});
    TestObj* b = Add("b", {25, 25, 75, 75});
    EXPECT_EQ(model.HitTest({30, 30}), b);
    recorder.calls.clear();
    model.BringToEnd(a, TRUE);
    EXPECT_EQ(model.HitTest({30, 30}), a);
    // The whole list is compared: a reorder is told once, together with the object that the moved
    // one was put after.
    EXPECT_EQ(recorder.calls, std::vector<std::string>{"order a after b"});
    // Already at that end: nothing.
    model.BringToEnd(a, TRUE);
    model.BringToEnd(b, FALSE);
    EXPECT_EQ(recorder.calls.size(), 1u);
    EXPECT_EQ(model.HitTest({60, 60}), b);
    EXPECT_EQ(model.HitTest({80, 80}), nullptr);
}

TEST_F(ModelFixture, ZoomRoundsDrawingAndTruncatesHits)
{
    TestObj* a = Add("a", {1, 1, 3, 3});
    RECT drawn;
    // 1 * 1.5 and 3 * 1.5 are 1.5 and 4.5, rounded to 2 and 5 for drawing.
    a->GetRect(&drawn, 1.5);
    EXPECT_TRUE(CRect(drawn) == CRect(2, 2, 5, 5));
    struct Hit {
        POINT p;
        int expected;
    };
    // For hits the same edges are cut to 1 and 4, with the far edge outside. So (1, 1) hits
    // although drawing starts at 2, and (4, 4) misses although it is drawn.
    for (const Hit& h : {Hit{{1, 1}, 1}, Hit{{3, 3}, 1}, Hit{{4, 4}, 0}, Hit{{0, 1}, 0}}) {
        SCOPED_TRACE(h.p.x);
        EXPECT_EQ(a->HitTest(h.p.x, h.p.y, FALSE, 1.5), h.expected);
    }
    model.SetZoom(1.5);
    EXPECT_EQ(model.HitTest({3, 3}), a);
}

TEST_F(ModelFixture, ClicksCtrlClicksAndRubberBands)
{
    TestObj* a = Add("a", {0, 0, 10, 10});
    Add("b", {20, 0, 30, 10});
    Add("c", {40, 0, 50, 10});
    // A click on a selected object without moving leaves it the only one.
    model.SelectAll();
    Click(0, {5, 5});
    EXPECT_EQ(SelectionNames(), std::vector<std::string>{"a"});
    // Ctrl-click on a selected object deselects it at the press.
    Click(MK_CONTROL, {25, 5});
    EXPECT_EQ(SelectionNames(), (std::vector<std::string>{"a", "b"}));
    // Press and release are sent apart to look in between: a must go at the press, and the release
    // must not select it again.
    model.OnButtonDown(MK_CONTROL, {5, 5});
    EXPECT_EQ(SelectionNames(), std::vector<std::string>{"b"});
    model.OnButtonUp(MK_CONTROL, {5, 5});
    EXPECT_FALSE(model.IsSelected(a));
    // A rubber band replaces the selection, with or without a modifier held.
    for (UINT flags : {UINT(0), UINT(MK_SHIFT), UINT(MK_CONTROL)}) {
        SCOPED_TRACE(flags);
        model.SelectAll();
        // Spans b and c but not a, which ends at 10. All three were selected before, so a band
        // that only added would keep a.
        Drag(flags, {15, -5}, {55, 15});
        EXPECT_EQ(SelectionNames(), (std::vector<std::string>{"b", "c"}));
    }
    // A rubber band without a move changes nothing more; a click on empty
    // space clears the selection.
    Click(MK_SHIFT, {60, 60});
    EXPECT_EQ(SelectionNames(), (std::vector<std::string>{"b", "c"}));
    Click(0, {60, 60});
    EXPECT_TRUE(model.GetSelection().empty());
    // A double click on the only selected object activates it.
    recorder.calls.clear();
    Click(0, {5, 5});
    model.OnDoubleClick(0, {5, 5});
    EXPECT_EQ(recorder.calls.back(), "activate a");
}

TEST_F(ModelFixture, DeleteRemovesEverySelectedObject)
{
    Add("a", {0, 0, 10, 10});
    Add("b", {20, 0, 30, 10});
    Add("c", {40, 0, 50, 10});
    Add("d", {60, 0, 70, 10});
    // Reaches to 55, so a, b and c are in the band and d, starting at 60, is not.
    Drag(0, {-5, -5}, {55, 15});
    ASSERT_EQ(model.GetSelection().size(), 3u);
    model.OnKeyDown('A', 1, 0);
    EXPECT_EQ(model.GetObjects().size(), 4u);
    recorder.calls.clear();
    model.OnKeyDown(VK_DELETE, 1, 0);
    EXPECT_EQ(OrderNames(), std::vector<std::string>{"d"});
    EXPECT_TRUE(model.GetSelection().empty());
    // The selected objects lie next to each other in the list, so a loop that skipped one after
    // each removal would show here. Nothing but the removals is reported, no deselection either.
    EXPECT_EQ(recorder.calls, (std::vector<std::string>{"removed a", "removed b", "removed c"}));
}

TEST_F(ModelFixture, StepOrderMovesPastTheNextOverlapOnly)
{
    TestObj* a = Add("a", {0, 0, 20, 20});
    Add("b", {100, 100, 120, 120});  // overlaps nothing
    Add("c", {10, 10, 30, 30});
    model.Select(a, FALSE, FALSE);
    // a overlaps c but not b, so one step forward passes b as well and puts a right after c in the
    // list.
    model.StepOrder(TRUE);
    EXPECT_EQ(OrderNames(), (std::vector<std::string>{"b", "c", "a"}));
    model.StepOrder(TRUE);  // already in front of every overlap
    EXPECT_EQ(OrderNames(), (std::vector<std::string>{"b", "c", "a"}));
    // Backwards the next overlap is c again, and a stops just before it, still after b.
    model.StepOrder(FALSE);
    EXPECT_EQ(OrderNames(), (std::vector<std::string>{"b", "a", "c"}));
    // Two selected: nothing.
    model.SelectAll();
    model.StepOrder(TRUE);
    EXPECT_EQ(OrderNames(), (std::vector<std::string>{"b", "a", "c"}));
}

TEST_F(ModelFixture, MovingSnapsOntoTheOtherObjectsEdges)
{
    model.SetGuides(&guides);
    horizontal.SetSnapDistance(10);
    vertical.SetSnapDistance(10);
    TestObj* a = Add("a", {100, 100, 200, 150});
    Add("b", {300, 100, 400, 150});
    model.Select(a, FALSE, FALSE);
    recorder.calls.clear();

    // 195 to the right brings a's left edge within 5 of b's: it lands on it.
    model.OnButtonDown(0, {150, 120});
    model.OnMouseMove(MK_LBUTTON, {345, 120});
    // The mouse moved by 195, which would give a left edge of 295; the snap makes it a move by
    // 200. Top and bottom stay, as the mouse kept its height.
    EXPECT_TRUE(a->Rect() == CRect(300, 100, 400, 150));
    std::vector<int> snapped;
    ASSERT_TRUE(horizontal.GetSnappedPositions(snapped));
    // Both objects are 100 wide, so left edge, middle and right edge meet at once and all are
    // reported.
    EXPECT_EQ(snapped, (std::vector<int>{300, 350, 400}));
    // The grip stays where the snap put it: 3 pixels more keep it on b.
    model.OnMouseMove(MK_LBUTTON, {348, 120});
    // The mouse is now 198 from the press, which alone would put the edge at 298, again within 10
    // of b's.
    EXPECT_TRUE(a->Rect() == CRect(300, 100, 400, 150));
    model.OnButtonUp(0, {348, 120});
    EXPECT_EQ(recorder.calls.back(), "moveEnd");
    EXPECT_FALSE(horizontal.GetSnappedPositions(snapped));
    // Markers follow the object.
    model.UpdateObject(a);
    EXPECT_EQ(horizontal.GetObjectMarkers()[0]->position, 300);
    model.RemoveAll();
    EXPECT_EQ(model.GetObjects().size(), 0u);
}

// ---- The menu canvas's model -------------------------------------------------------

class NullDocument : public CGlobalDocument {
public:
    // The tests look at the menu and the canvas only, so the modified state is dropped.
    void SetModifiedFlag(BOOL) override {}
    CString GetPathName() const override { return CString(); }
};

// Gestures sent to the model change the items of a real menu in a project. The canvas objects, the
// guide markers and the listener calls have to follow that menu, and the tests check them against
// each other.
struct MenuModelFixture : ::testing::Test {
    CDvdProject project;
    NullDocument document;
    CDvdMenu* menu = nullptr;
    CCanvasMarkerSet horizontal;
    CCanvasMarkerSet vertical;
    CCanvasGuides guides{&horizontal, &vertical};
    CCanvasMenuModel model;
    Recorder recorder;

    void SetUp() override
    {
        CGlobal::Instance().SetDocument(&project, &document);
        menu = project.AddMenu(-1, nullptr);
        model.SetListener(&recorder);
        model.SetGuides(&guides);
        // The menu has no items yet, so the canvas objects in the tests come from the gestures
        // alone.
        model.Attach(menu);
    }
    void TearDown() override
    {
        // The model lets go of the menu first, while the project is still the global document.
        model.Attach(nullptr);
        CGlobal::Instance().SetDocument(nullptr, nullptr);
    }
    void Drag(UINT flags, POINT from, POINT to)
    {
        model.OnButtonDown(flags, from);
        model.OnMouseMove(flags | MK_LBUTTON, to);
        model.OnButtonUp(flags, to);
    }
    // GetNextItem moves pos on and makes it null after the last item, which ends the loop. The
    // kinds come in the menu's own order.
    std::vector<int> Kinds() const
    {
        std::vector<int> kinds;
        for (POSITION pos = menu->GetFirstItemPosition(); pos;)
            kinds.push_back(menu->GetNextItem(pos)->GetKind());
        return kinds;
    }
};

TEST_F(MenuModelFixture, EmptySpaceDrawsButtonsAndDropZonesTextsAndRubberBands)
{
    Drag(0, {10, 10}, {19, 50});  // 9 x 40: too narrow
    // A drag 9 across adds nothing, while the next one, 10 by 10, is just enough for a button.
    EXPECT_EQ(menu->GetItemCount(), 0);
    EXPECT_EQ(recorder.calls.back(), "select none");

    Drag(0, {10, 10}, {20, 20});
    Drag(MK_SHIFT, {100, 10}, {150, 60});
    ASSERT_EQ(Kinds(), (std::vector<int>{CDvdMenuObj::KIND_BUTTON, CDvdMenuObj::KIND_DROPZONE}));
    EXPECT_TRUE(CRect(menu->GetButtonAt(0)->GetBounds()) == CRect(10, 10, 20, 20));
    ASSERT_EQ(model.GetObjects().size(), 2u);
    // A newly drawn item becomes the only selected one.
    EXPECT_EQ(model.GetSelection(), std::vector<CCanvasObj*>{model.GetObjects()[1]});
    EXPECT_EQ(horizontal.GetObjectMarkers().size(), 6u);

    // With Ctrl the press starts a rubber band instead.
    Drag(MK_CONTROL, {0, 0}, {30, 30});
    EXPECT_EQ(menu->GetItemCount(), 2);
    EXPECT_EQ(model.GetSelection(), std::vector<CCanvasObj*>{model.GetObjects()[0]});

    // A double click on empty space inserts a text, centred on the point.
    model.OnDoubleClick(0, {300, 200});
    ASSERT_EQ(menu->GetItemCount(), 3);
    POSITION last = menu->GetFirstItemPosition();
    CDvdMenuObj* item = nullptr;
    while (last)
        item = menu->GetNextItem(last);
    ASSERT_EQ(item->GetKind(), CDvdMenuObj::KIND_TEXT);
    EXPECT_EQ(CString(static_cast<CDvdMenuText*>(item)->GetText().GetText()), CResString(462));
    EXPECT_EQ(static_cast<CDvdMenuText*>(item)->GetAnchor().x, 300);
}

TEST_F(MenuModelFixture, HandlesResizeTheItemWithTheirCursor)
{
    Drag(0, {100, 100}, {200, 180});
    ASSERT_EQ(model.GetSelection().size(), 1u);
    auto* object = static_cast<CCanvasMenuObj*>(model.GetSelection()[0]);
    // Handle 1 is the top-left corner: the diagonal size cursor.
    model.OnButtonDown(0, {100, 100});
    EXPECT_EQ(CursorShapeId(GetCursor()), 32642u);
    model.OnMouseMove(MK_LBUTTON, {90, 95});
    model.OnButtonUp(0, {90, 95});
    // Only the dragged corner moves; the opposite one stays at (200, 180). The menu item behind
    // the object must have the same bounds once the button is up.
    EXPECT_TRUE(object->Rect() == CRect(90, 95, 200, 180));
    EXPECT_TRUE(CRect(object->GetItem()->GetBounds()) == CRect(90, 95, 200, 180));
    EXPECT_EQ(recorder.calls.back(), "moveEnd");
    // Handle 3, the top-right corner, has the other diagonal.
    model.OnMouseMove(0, {200, 95});
    // No button is down: hovering over a handle of the selected item is enough to set the cursor.
    EXPECT_EQ(CursorShapeId(GetCursor()), 32643u);
}

TEST_F(MenuModelFixture, RemovingAndReorderingFollowTheMenu)
{
    Drag(0, {0, 0}, {50, 50});
    Drag(0, {100, 0}, {150, 50});
    Drag(0, {200, 0}, {250, 50});
    CDvdMenuObj* first = menu->GetButtonAt(0);
    model.BringToEnd(model.Lookup(first), TRUE);
    // The menu itself is reordered, not just the canvas: of three buttons the first is now at
    // index 2.
    EXPECT_EQ(menu->GetButtonAt(2), first);
    EXPECT_EQ(model.GetObjects().back(), model.Lookup(first));

    model.SelectAll();
    model.OnKeyDown(VK_DELETE, 1, 0);
    // Delete on the canvas takes the items out of the menu, and with them go their canvas objects,
    // markers and lookup entries.
    EXPECT_EQ(menu->GetItemCount(), 0);
    EXPECT_TRUE(model.GetObjects().empty());
    EXPECT_TRUE(horizontal.GetObjectMarkers().empty());
    EXPECT_EQ(model.Lookup(first), nullptr);
}

}  // namespace
