// Menu items: the handle table, resizing about the centre, hit tests, free
// texts placed by their anchor and the background's overlay.

#include "CDvdMenuTestSupport.h"

#include "model/menus/CDvdMenu.h"
#include "model/menus/CDvdMenuBackgnd.h"
#include "model/menus/CDvdMenuButton.h"
#include "model/menus/CDvdMenuDropZone.h"
#include "model/menus/CDvdMenuText.h"

#include <string>

namespace {

// Hands the tests a heap-built zone whose frame is already set. They later read the outcome
// through GetBounds, so they rely on a drop zone's frame and its bounds being the same rectangle.
std::unique_ptr<CDvdMenuDropZone> Zone(RECT r)
{
    auto zone = std::make_unique<CDvdMenuDropZone>();
    zone->SetFrameRect(r);
    return zone;
}

} // namespace

TEST(CDvdMenuObjTest, HandleTable)
{
    CDvdMenuDropZone zone;
    // Both extents are odd on purpose, which fixes the rounding of the midpoints: (10 + 51) / 2
    // gives 30 and (20 + 61) / 2 gives 40.
    zone.SetFrameRect({10, 20, 51, 61});
    struct Row {
        int handle;
        POINT point;
        int cursor;
    };
    // Handles are numbered clockwise from the top left, odd ones on corners and even ones on edge
    // midpoints. Opposite handles such as 1 and 5, or 2 and 6, resize along the same line and so
    // share a cursor.
    const Row rows[] = {
        {1, {10, 20}, 32642}, {2, {30, 20}, 32645}, {3, {51, 20}, 32643}, {4, {51, 40}, 32644},
        {5, {51, 61}, 32642}, {6, {30, 61}, 32645}, {7, {10, 61}, 32643}, {8, {10, 40}, 32644},
    };
    EXPECT_EQ(zone.GetHandleCount(), 8);
    for (const Row& row : rows) {
        SCOPED_TRACE(row.handle);
        POINT p{};
        ASSERT_TRUE(zone.GetHandlePoint(row.handle, &p));
        EXPECT_EQ(p.x, row.point.x);
        EXPECT_EQ(p.y, row.point.y);
        RECT r{};
        ASSERT_TRUE(zone.GetHandleRect(row.handle, &r));
        EXPECT_EQ(r.left, p.x - 3);
        EXPECT_EQ(r.bottom, p.y + 3);
        EXPECT_EQ(zone.GetHandleCursor(row.handle), row.cursor);
    }
    // 0 and 9 lie just outside the valid range 1 to 8. The cursor for a bad handle equals that of
    // handles 1 and 5, so a caller must use the result of GetHandlePoint or GetHandleRect to tell
    // a bad handle.
    for (int bad : {0, 9}) {
        POINT p{};
        RECT r{};
        EXPECT_FALSE(zone.GetHandlePoint(bad, &p));
        EXPECT_FALSE(zone.GetHandleRect(bad, &r));
        EXPECT_EQ(zone.GetHandleCursor(bad), 32642);
    }
    // The handle is valid here, so the FALSE comes from the missing output pointer alone.
    EXPECT_FALSE(zone.GetHandlePoint(1, nullptr));
}

TEST(CDvdMenuObjTest, MovingHandlesNeverCrossesTheOppositeEdge)
{
    struct Row {
        const char* name;
        int handle;
        LONG x, y;
        RECT expected;
    };
    // An edge dragged past its opposite stops one unit short of it: right moved to 5 with left at
    // 10 becomes 11, and left moved to 80 with right at 50 becomes 49. An edge handle ignores the
    // other coordinate, so y = 0 on handle 4 leaves top at 10, while a corner applies both.
    const Row rows[] = {
        {"right past left", 4, 5, 0, {10, 10, 11, 50}},
        {"left past right", 8, 80, 0, {49, 10, 50, 50}},
        {"top past bottom", 2, 0, 70, {10, 49, 50, 50}},
        {"bottom past top", 6, 0, 0, {10, 10, 50, 11}},
        {"corner", 1, 0, 5, {0, 5, 50, 50}},
        {"bottom right", 5, 60, 70, {10, 10, 60, 70}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // A fresh zone for each row keeps one drag from changing the start of the next.
        auto zone = Zone({10, 10, 50, 50});
        zone->MoveHandle(row.handle, row.x, row.y);
        const RECT b = zone->GetBounds();
        EXPECT_EQ(b.left, row.expected.left);
        EXPECT_EQ(b.top, row.expected.top);
        EXPECT_EQ(b.right, row.expected.right);
        EXPECT_EQ(b.bottom, row.expected.bottom);
    }
}

TEST(CDvdMenuObjTest, ResizeKeepsTheCentreAndRefusesEmptyResults)
{
    auto zone = Zone({10, 10, 50, 50});
    // A size of 0 means "keep this dimension", so 0, 0 succeeds without changing anything. With a
    // width of 60 the centre x of 30 stays put, giving 30 - 30 = 0 and 30 + 30 = 60, and the
    // height is left alone.
    EXPECT_TRUE(zone->Resize(0, 0));
    EXPECT_EQ(zone->GetBounds().right, 50);
    EXPECT_TRUE(zone->Resize(60, 0));
    EXPECT_EQ(zone->GetBounds().left, 0);
    EXPECT_EQ(zone->GetBounds().right, 60);
    EXPECT_EQ(zone->GetBounds().top, 10);
    EXPECT_FALSE(zone->Resize(0xFFFFFFFFu, 0)); // a width far beyond any canvas
    // A refused resize must leave the rectangle of the last successful one, not a half-applied
    // result.
    EXPECT_EQ(zone->GetBounds().right, 60);
}

TEST(CDvdMenuObjTest, HitTestsExcludeRightAndBottomEdges)
{
    auto zone = Zone({10, 10, 50, 50});
    // With FALSE the item's body is tested and a hit is merely nonzero; with TRUE the handles are
    // tested and the result is the handle's number.
    EXPECT_NE(zone->HitTest(10, 10, FALSE), 0);
    EXPECT_EQ(zone->HitTest(50, 20, FALSE), 0);
    EXPECT_EQ(zone->HitTest(20, 50, FALSE), 0);
    // Handle 1 sits at (10, 10): x - 3 hits it, x + 3 does not.
    EXPECT_EQ(zone->HitTest(7, 10, TRUE), 1);
    EXPECT_EQ(zone->HitTest(13, 10, TRUE), 0);

    CDvdMenuText text;
    EXPECT_EQ(text.HitTest(0, 0, TRUE), 0);
    EXPECT_EQ(text.GetHandleCount(), 0);
}

TEST(CDvdMenuObjTest, FreeTextSitsOnItsAnchor)
{
    CDvdMenuText text;
    RECT b = text.GetBounds();
    // A text with nothing to draw still has a 1 by 1 rectangle, so its bounds are never empty
    // here.
    EXPECT_EQ(b.right - b.left, 1);
    EXPECT_EQ(b.bottom - b.top, 1);
    // The anchor is set while the text is still empty. The later SetText goes through the inner
    // text object, yet the item's bounds must follow it and grow evenly around the anchor.
    text.SetAnchor({200, 100});
    text.GetText().SetText(u"Play all");
    b = text.GetBounds();
    EXPECT_GT(b.right - b.left, 10);
    // Integer halving absorbs an odd width: edges that add up to 401 still give 200.
    EXPECT_EQ((b.left + b.right) / 2, 200);
    EXPECT_EQ((b.top + b.bottom) / 2, 100);
    text.Offset(5, -5);
    EXPECT_EQ(text.GetAnchor().x, 205);
    // b still holds the bounds from before the Offset, so the difference is exactly the distance
    // moved.
    EXPECT_EQ(text.GetBounds().left, b.left + 5);

    // Reading places the item by its anchor whatever bounds it had.
    const Bytes bytes = StoreBytes([&](CArchive& ar) { text.Serialize(ar); });
    CDvdMenuText read;
    // These bounds are wrong on purpose. Had reading kept them, the centre would be 450 and not
    // the stored anchor's 205.
    read.SetBounds({0, 0, 900, 900});
    LoadBytes(bytes, [&](CArchive& ar) { read.Serialize(ar); });
    EXPECT_EQ(read.GetAnchor().x, 205);
    EXPECT_EQ(MenuRect::Centre(read.GetBounds()).x, 205);
    EXPECT_EQ(MenuRect::Width(read.GetBounds()), MenuRect::Width(b));
    EXPECT_EQ(StoreBytes([&](CArchive& ar) { read.Serialize(ar); }), bytes);
}

TEST(CDvdMenuObjTest, FreeTextResizeFitsTheFont)
{
    CDvdMenuText text;
    text.GetText().SetText(u"Chapters");
    const UINT before = text.GetText().GetSize();
    // Resizing a free text changes its font size to suit the box. When no fit is possible, as with
    // 3 by 3, the call returns FALSE and the earlier bounds stay.
    EXPECT_TRUE(text.Resize(400, 200));
    EXPECT_GT(text.GetText().GetSize(), before);
    const RECT fitted = text.GetBounds();
    EXPECT_FALSE(text.Resize(3, 3));
    EXPECT_EQ(text.GetBounds().right, fitted.right);
}

TEST(CDvdMenuObjTest, BackgroundOverlayAndDropSites)
{
    CDvdMenuBackgnd background;
    EXPECT_EQ(background.GetOverlay(), nullptr);
    // The four distinct values act as markers: a background without an overlay must leave the
    // caller's rectangle untouched.
    RECT unchanged{1, 2, 3, 4};
    background.GetFrameRect(unchanged);
    EXPECT_EQ(unchanged.right, 3);
    EXPECT_EQ(background.GetWidget(), nullptr);
    EXPECT_TRUE(background.IsMaskUsable());

    // The background takes no drop; each other site asks the handler's
    // operation for its own kind, passing the window and the command on.
    struct Handler : CDropHandler {
        std::string calls;
        CWnd* window = nullptr;
        BOOL DropOnMenu(CWnd* w, CDvdMenu*, UINT c) override { return Note(w, "menu", c); }
        BOOL DropOnDropZone(CWnd* w, CDvdMenuDropZone*, UINT c) override { return Note(w, "zone", c); }
        BOOL DropOnButton(CWnd* w, CDvdMenuButton*, UINT c) override { return Note(w, "button", c); }
        // Logs the kind of site with the command and accepts command 7 alone, so the tests can see
        // both that the right operation ran and that its answer came back through DoDropCommand.
        BOOL Note(CWnd* w, const char* what, UINT command)
        {
            window = w;
            calls += std::string(what) + std::to_string(command) + ";";
            return command == 7;
        }
    } handler;
    auto* window = reinterpret_cast<CWnd*>(&handler);  // only passed through, never used
    EXPECT_EQ(background.DoDropCommand(window, &handler, 7), 0);
    CDvdMenuDropZone zone;
    CDvdMenuButton button;
    CDvdMenu menu;
    EXPECT_EQ(zone.DoDropCommand(window, &handler, 7), 1);
    EXPECT_EQ(button.DoDropCommand(window, &handler, 8), 0);
    EXPECT_EQ(menu.DoDropCommand(window, &handler, 7), 1);
    // The log starts with the zone, which shows that the background returned 0 without calling the
    // handler at all.
    EXPECT_EQ(handler.calls, "zone7;button8;menu7;");
    EXPECT_EQ(handler.window, window);
    EXPECT_EQ(zone.DoDropCommand(window, nullptr, 7), 0);
    EXPECT_EQ(zone.GetDropMenu(window, &handler), nullptr);
    // The base handler offers no menu and takes every drop doing nothing.
    CDropHandler plain;
    EXPECT_EQ(button.GetDropMenu(window, &plain), nullptr);
    EXPECT_EQ(button.DoDropCommand(window, &plain, 1), 1);
    EXPECT_EQ(plain.GetCreatedTrack(), nullptr);
    EXPECT_NE(plain.ApplyToButton(&button), 0);
}

TEST(CDvdMenuObjTest, DropZoneRecordRoundTripsAndClones)
{
    auto zone = Zone({-4, 8, 120, 99});
    zone->SetName(u"Frame");
    const Bytes bytes = StoreBytes([&](CArchive& ar) { zone->Serialize(ar); });
    CDvdMenuDropZone read;
    LoadBytes(bytes, [&](CArchive& ar) { read.Serialize(ar); });
    EXPECT_EQ(read.GetBounds().left, -4);
    EXPECT_EQ(StoreBytes([&](CArchive& ar) { read.Serialize(ar); }), bytes);

    // Clone gives its caller a new object to own, hence the unique_ptr. The copy belongs to no
    // menu until it is added to one.
    std::unique_ptr<CDvdMenuDropZone> clone(static_cast<CDvdMenuDropZone*>(zone->Clone()));
    EXPECT_TRUE(CString(clone->GetName()) == u"Frame");
    EXPECT_EQ(clone->GetBounds().bottom, 99);
    EXPECT_EQ(clone->GetOwnerMenu(), nullptr);
}

TEST(CDvdMenuObjTest, StoredCoordinatesAreHeldInRange)
{
    // A damaged file's extreme coordinates must not overflow the geometry.
    auto zone = Zone({-2147483647 - 1, -5, 2147483647, 40});
    const Bytes bytes = StoreBytes([&](CArchive& ar) { zone->Serialize(ar); });
    CDvdMenuDropZone read;
    LoadBytes(bytes, [&](CArchive& ar) { read.Serialize(ar); });
    EXPECT_EQ(read.GetBounds().left, -MenuRect::kMaxStoredCoord);
    EXPECT_EQ(read.GetBounds().right, MenuRect::kMaxStoredCoord);
    EXPECT_EQ(read.GetBounds().top, -5);
    POINT centre{};
    // The range is symmetric, so the top edge's midpoint is the sum of -kMaxStoredCoord and
    // kMaxStoredCoord, halved, which is 0.
    EXPECT_TRUE(read.GetHandlePoint(2, &centre));
    EXPECT_EQ(centre.x, 0);
}
