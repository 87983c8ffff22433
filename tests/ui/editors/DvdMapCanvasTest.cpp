// The DVD map's nodes and canvas over a project built in code: placement on
// the cell grid, moving and snapping, linking rules and hints, links drawn
// in their colours, connecting by dragging (end targets, first play, button
// targets through the connect popup, play-list entries), the context menu,
// copy and paste, and one undo step per edit.

#include "DvdMapTestSupport.h"
#include "EditorsTestSupport.h"
#include "ui/editors/CCanvasMapObj.h"
#include "ui/editors/CWndDvdMapCanvas.h"
#include "ui/editors/CWndDvdMapEditor.h"

#include "core/state/CGlobal.h"
#include "core/state/CUndoHistory.h"
#include "core/text/CResString.h"
#include "model/menus/CDvdMenu.h"
#include "model/menus/CDvdMenuButton.h"
#include "model/objects/CDvdProject.h"
#include "model/tracks/CDvdPlayList.h"
#include "model/tracks/CDvdTrack.h"
#include "model/tracks/CDvdTrackMark.h"
#include "platform/gdi/CDC.h"
#include "platform/win/CModalResponder.h"
#include "platform/win/CWinApp.h"
#include "platform/win/WinUser.h"

#include <QImage>

#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <utility>
#include <vector>

namespace {

using editorstest::Pump;

// The canvas is told these messages in Create and sends them back to its owner, which sorts what
// it hears by them.
constexpr UINT kChange = CWndDvdMapEditor::WM_CANVAS_CHANGE;
constexpr UINT kSelection = CWndDvdMapEditor::WM_CANVAS_SELECTION;
constexpr UINT kActivate = CWndDvdMapEditor::WM_CANVAS_ACTIVATE;

// The canvas's owner: reports each change as the DVD map editor does and
// records the three messages.
class MapOwner : public CWnd {
public:
    // Hint and parameter of each change, in the order they came. For a menu or track hint the
    // parameter is the object's index.
    std::vector<std::pair<UINT, LPARAM>> changes;
    std::vector<WPARAM> activated;
    int selections = 0;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        if (message == kChange) {
            changes.emplace_back(UINT(wParam), lParam);
            // Passed on to the project's listeners, so that one such as PasteFollower can hear of
            // a new menu.
            CGlobal::Instance().NotifyChange(nullptr, UINT(wParam), lParam);
            return 0;
        }
        if (message == kSelection) {
            ++selections;
            return 0;
        }
        if (message == kActivate) {
            activated.push_back(wParam);
            return 0;
        }
        return CWnd::WindowProc(message, wParam, lParam);
    }
};

// A listener that adds the node of a pasted object, as the editor does.
struct PasteFollower : CProjectListener {
    CWndDvdMapCanvas* canvas = nullptr;
    void OnProjectChange(CProjectListener*, UINT hint, LPARAM parameter) override
    {
        // The parameter is the new menu's index, and 0 stands for menus, as in RemoveNodeAt. Other
        // hints, or a follower without a canvas, do nothing.
        if (canvas && hint == ChangeHint::MENU_ADDED)
            canvas->AddNodeAt(0, int(parameter));
    }
};

// Puts the canvas into an owner window over a bound project. A test builds its objects in code,
// then calls Rebuild to make their nodes, and only after that asks for nodes and centres or drags
// between them.
struct MapFixture : maptest::BoundMapTest {
    MapOwner owner;
    CWndDvdMapCanvas canvas;

    void SetUp() override
    {
        ASSERT_TRUE(Bind(owner, RECT{0, 0, 1300, 900}));
        ASSERT_TRUE(canvas.Create(&owner, RECT{0, 0, 1300, 900}, WS_CHILD | WS_VISIBLE, 4097, kChange, kSelection,
                                  kActivate));
    }
    void TearDown() override
    {
        // The canvas window goes while its owner and the bound project are still there.
        canvas.DestroyWindow();
        Unbind(owner);
    }

    // AddItem gets a prototype that dies with this call, so the button to use is the one it
    // returns.
    static CDvdMenuButton* AddButton(CDvdMenu* menu, int x)
    {
        CDvdMenuButton prototype;
        prototype.SetButtonRect(RECT{x, 10, x + 50, 40});
        return static_cast<CDvdMenuButton*>(menu->AddItem(&prototype, -1));
    }
    static CDvdMenu* MenuWith(CDvdProject& project, int buttons)
    {
        CDvdMenu* menu = project.AddMenu(-1, nullptr);
        for (int i = 0; i < buttons; ++i)
            AddButton(menu, 10 + 60 * i);
        return menu;
    }
    CCanvasMapObj* Node(const void* object) { return canvas.FindNodeOf(object); }
    // Window coordinates at the canvas's present zoom, fit for mouse messages. The object must
    // have a node, so Rebuild has to run first.
    POINT Centre(const void* object)
    {
        RECT r;
        Node(object)->GetRect(&r, canvas.GetZoom());
        return POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
    }
    void Press(UINT message, POINT p, UINT flags = MK_LBUTTON)
    {
        canvas.SendMessage(message, flags, MAKELPARAM(p.x, p.y));
    }
    // A link dragged from one point to another in link mode.
    void DragLink(POINT from, POINT to)
    {
        // Without MODE_MOVE a press on a node starts a link instead of moving it. The bit stays
        // off for the rest of the test.
        canvas.SetMode(canvas.GetMode() & ~CWndDvdMapCanvas::MODE_MOVE);
        Press(WM_LBUTTONDOWN, from);
        Press(WM_MOUSEMOVE, POINT{(from.x + to.x) / 2, (from.y + to.y) / 2});
        Press(WM_MOUSEMOVE, to);
        Press(WM_LBUTTONUP, to, 0);
    }
    QImage Paint() { return maptest::PaintMap(canvas); }
    static COLORREF At(const QImage& image, int x, int y) { return maptest::At(image, x, y); }
    template <class Edit>
    ::testing::AssertionResult OneUndoStep(Edit edit)
    {
        return editorstest::OneUndoStep(project.GetUndoHistory(), document, edit);
    }
};

// ---- Nodes ------------------------------------------------------------------------------------

TEST_F(MapFixture, UnplacedNodesFillTheRowsOfTheirKinds)
{
    std::vector<CDvdProjObj*> menus;
    for (int i = 0; i < 9; ++i)
        menus.push_back(project.AddMenu(-1, nullptr));
    std::vector<CDvdProjObj*> tracks;
    for (int i = 0; i < 3; ++i)
        tracks.push_back(project.AddTrack(-1, nullptr));
    std::vector<CDvdProjObj*> lists;
    for (int i = 0; i < 2; ++i)
        lists.push_back(project.AddPlayList(-1, nullptr));
    owner.selections = 0;
    canvas.Rebuild();
    // Each node added selects it; the owner hears of the selection once.
    EXPECT_EQ(owner.selections, 1);

    struct Row {
        const CDvdProjObj* object;
        int column, row;
    };
    // The disc has the first cell. Menus fill the 8 columns of row 1 and the ninth wraps to the
    // start of row 2; the tracks share that row and so begin at column 1. Play lists start at
    // column 0 of row 3.
    std::vector<Row> rows = {{&project, 0, 0}};
    for (int i = 0; i < 8; ++i)
        rows.push_back({menus[std::size_t(i)], i, 1});
    rows.push_back({menus[8], 0, 2});
    for (int i = 0; i < 3; ++i)
        rows.push_back({tracks[std::size_t(i)], i + 1, 2});
    rows.push_back({lists[0], 0, 3});
    rows.push_back({lists[1], 1, 3});
    for (const Row& row : rows) {
        SCOPED_TRACE(std::string(CString(row.object->GetName()).ToUtf8()));
        const RECT expected = CCanvasMapObj::CellRect(row.column, row.row);
        const RECT placed = row.object->GetRect();
        EXPECT_EQ(CRect(placed), CRect(expected));
    }
    // Cells are 118 x 96 with 30 free on the left and top, leaving 88 x 66 for the node: column 1,
    // row 2 is (148, 222) to (236, 288).
    EXPECT_EQ(CRect(CCanvasMapObj::CellRect(1, 2)), CRect(30 + 118, 96 * 2 + 30, 2 * 118, 3 * 96));
    // A placed node keeps its place in a rebuild.
    const RECT kept{500, 600, 588, 666};
    // (500, 600) is no cell corner, as column 4 starts at 502, so a rebuild that realigned placed
    // nodes would show.
    tracks[0]->SetRect(&kept);
    canvas.Rebuild();
    EXPECT_EQ(CRect(tracks[0]->GetRect()), CRect(kept));
}

TEST_F(MapFixture, ReleasedNodesSnapToFreeCellsOrStayOnTheMap)
{
    CDvdMenu* first = project.AddMenu(-1, nullptr);
    CDvdMenu* second = project.AddMenu(-1, nullptr);
    canvas.Rebuild();
    CCanvasMapObj* node = Node(second);
    ASSERT_EQ(CRect(second->GetRect()), CRect(CCanvasMapObj::CellRect(1, 1)));
    struct Case {
        const char* name;
        bool snap;
        SIZE offset;
        RECT expected;
    };
    // The second case in numbers: the node goes from (148, 126) to (404, 404), its centre is (448,
    // 437), and dividing by 118 and 96 gives column 3, row 4. In the last case a place below zero
    // is raised to 0 and the size of 88 x 66 is kept.
    const Case cases[] = {
        // Onto the first menu's cell: the growing square is searched column by
        // column; (0, 0) holds the disc, so (0, 2) is the nearest free cell.
        {"snapping onto a taken cell", true, {-118, 0}, CCanvasMapObj::CellRect(0, 2)},
        {"snapping over free space: the cell under the centre", true, {2 * 118 + 20, 3 * 96 - 10},
         CCanvasMapObj::CellRect(3, 4)},
        {"without snapping a negative place moves onto the map", false, {-1000, -1000}, {0, 0, 88, 66}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const RECT start = CCanvasMapObj::CellRect(1, 1);
        second->SetRect(&start);
        canvas.SetMode(c.snap ? 27 : 27 & ~CWndDvdMapCanvas::MODE_SNAP);
        // TRUE makes this the move at the release, the one that looks for a cell when snapping is
        // on.
        node->MoveBy(c.offset, TRUE);
        EXPECT_EQ(CRect(second->GetRect()), CRect(c.expected));
    }
    EXPECT_EQ(CRect(first->GetRect()), CRect(CCanvasMapObj::CellRect(0, 1)));
    // Offsets are screen pixels: at zoom 0.5 they count twice.
    canvas.SetZoom(0.5);
    canvas.SetMode(27 & ~CWndDvdMapCanvas::MODE_SNAP);
    const RECT start = CCanvasMapObj::CellRect(1, 1);
    second->SetRect(&start);
    node->MoveBy(SIZE{10, -10}, FALSE);
    // 10 / 0.5 is 20 on the map, added to left and taken from top.
    EXPECT_EQ(second->GetRect().left, start.left + 20);
    EXPECT_EQ(second->GetRect().top, start.top - 20);
}

TEST_F(MapFixture, ANodeMoveIsOneUndoStepWithoutAHint)
{
    CDvdMenu* menu = project.AddMenu(-1, nullptr);
    canvas.Rebuild();
    const POINT from = Centre(menu);
    EXPECT_TRUE(OneUndoStep([&] {
        Press(WM_LBUTTONDOWN, from);
        Press(WM_MOUSEMOVE, POINT{from.x + 300, from.y + 200});
        Press(WM_LBUTTONUP, POINT{from.x + 300, from.y + 200}, 0);
    }));
    EXPECT_NE(CRect(menu->GetRect()), CRect(CCanvasMapObj::CellRect(0, 1)));
    // A new place changes no link or content, so it goes into the undo history without a message
    // to the owner.
    EXPECT_TRUE(owner.changes.empty());
}

TEST_F(MapFixture, LinkingRulesAndHints)
{
    CDvdMenu* none = MenuWith(project, 0);
    CDvdMenu* one = MenuWith(project, 1);
    CDvdTrack* track = project.AddTrack(-1, nullptr);
    CDvdPlayList* list = project.AddPlayList(-1, nullptr);
    canvas.Rebuild();
    CCanvasMapObj* disc = canvas.GetDiscNode();
    struct Case {
        CCanvasMapObj* from;
        int handle;
        CCanvasMapObj* to;
        BOOL allowed;
        UINT hint;
    };
    // handle 0 is the node's body and 1 its handle. Permission and hint are separate: a menu
    // without buttons refuses a link from its body to a track but still has text 90 for it, while
    // hint 0 goes with refusals that have no text. From its handle the same menu may link.
    const Case cases[] = {
        {Node(track), 1, disc, FALSE, 0},
        {Node(none), 0, Node(track), FALSE, 90},
        {Node(none), 1, Node(track), TRUE, 95},
        {Node(one), 0, Node(track), TRUE, 92},
        {Node(one), 0, Node(list), TRUE, 91},
        {Node(list), 0, Node(track), TRUE, 99},
        {Node(list), 0, Node(one), FALSE, 0},
        {disc, 0, Node(one), TRUE, 96},
        {Node(track), 1, Node(list), TRUE, 94},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.hint);
        EXPECT_EQ(c.from->CanDropOn(c.to, c.handle), c.allowed);
        const auto* menu = dynamic_cast<CDvdMenu*>(c.from->GetObject());
        EXPECT_EQ(CCanvasMapObj::HintText(c.from->GetKind(), c.handle > 0, menu && menu->GetButtonCount() > 0,
                                          c.to->GetKind()),
                  c.hint);
    }
    // A press on a track starts at its handle; elsewhere only on the handle.
    const POINT centre = Centre(track);
    EXPECT_EQ(Node(track)->HitTestDragStart(centre.x, centre.y, 1.0), 1);
    EXPECT_EQ(Node(one)->HitTestDragStart(Centre(one).x, Centre(one).y, 1.0), 0);
    POINT handle;
    ASSERT_TRUE(Node(one)->GetHandlePoint(1, &handle));
    EXPECT_EQ(Node(one)->HitTestDragStart(handle.x, handle.y, 1.0), 1);
    // The handle's cursor is the language module's picture.
    HCURSOR cursor = LoadCursor(nullptr, MAKEINTRESOURCE(UINT(Node(one)->GetHandleCursor(1))));
    ASSERT_NE(cursor, nullptr);
    EXPECT_EQ(CursorShapeId(cursor), CCanvasMapObj::kHandleCursor);
}

using maptest::Near;

TEST_F(MapFixture, EveryLinkOfTheModelIsDrawnInItsColourAndNothingElse)
{
    CDvdMenu* one = MenuWith(project, 1);
    CDvdMenu* three = MenuWith(project, 3);
    CDvdMenu* none = MenuWith(project, 0);
    CDvdTrack* t1 = project.AddTrack(-1, nullptr);
    CDvdTrack* t2 = project.AddTrack(-1, nullptr);
    CDvdTrack* t3 = project.AddTrack(-1, nullptr);
    CDvdPlayList* p1 = project.AddPlayList(-1, nullptr);
    CDvdPlayList* p2 = project.AddPlayList(-1, nullptr);
    // From here on links of several kinds are set: first play, button, end target, play-list entry
    // and chapter mark. The table below repeats them by hand, so a link added here needs a row
    // there.
    project.SetFirstPlay(one);
    one->GetButtonAt(0)->SetTarget(t1);
    three->GetButtonAt(1)->SetTarget(t2);
    three->GetButtonAt(2)->SetTarget(none);
    t1->SetTarget(three);
    p1->InsertAt(t1, -1);
    p1->InsertAt(t3, -1);
    p2->SetTarget(none);
    CDvdTrackMark* mark = t2->AddMark(0, 100, u"chapter");
    ASSERT_NE(mark, nullptr);
    mark->SetTarget(one);
    // Remote keys and return targets are not map links.
    project.SetLinkSlotTarget(1, t3);

    // Expected links: source, anchor types, colour, all-links only.
    struct Link {
        CDvdProjObj* from;
        CDvdProjObj* to;
        int a, b;
        COLORREF colour;
        bool allOnly;
    };
    // The source anchor type goes with the kind of link: 2 for buttons, 4 for marks, 6 for
    // entries, 8 for first play and 0 for end targets. The rows for marks and entries appear only
    // with MODE_ALL_LINKS.
    const Link links[] = {
        {&project, one, 8, 9, CCanvasMapObj::kGrey, false},
        {one, t1, 2, 3, CWndDvdMapCanvas::kButtonLink, false},
        {three, t2, 2, 3, CWndDvdMapCanvas::kButtonLink, false},
        {three, none, 2, 3, CWndDvdMapCanvas::kButtonLink, false},
        {t1, three, 0, 1, CCanvasMapObj::kGrey, false},
        {p2, none, 0, 1, CCanvasMapObj::kGrey, false},
        {t2, one, 4, 5, CWndDvdMapCanvas::kMarkLink, true},
        {p1, t1, 6, 7, CWndDvdMapCanvas::kEntryLink, true},
        {p1, t3, 6, 7, CWndDvdMapCanvas::kEntryLink, true},
    };
    canvas.Rebuild();
    for (double zoom : {1.0, 0.5}) {
        for (int mode : {27, 27 | CWndDvdMapCanvas::MODE_ALL_LINKS}) {
            SCOPED_TRACE(zoom);
            SCOPED_TRACE(mode);
            canvas.SetZoom(zoom);
            canvas.SetMode(mode);
            const QImage image = Paint();
            const bool all = (mode & CWndDvdMapCanvas::MODE_ALL_LINKS) != 0;
            int drawnColours = 0;
            for (const Link& link : links) {
                // Every link starts at its source anchor (a dot there for a
                // bottom anchor, the line back into the handle for a side one).
                POINT s;
                canvas.FindNodeOf(link.from)->GetAnchor(link.a, &s, nullptr);
                // GetAnchor gives map coordinates, while the picture is in zoomed pixels.
                const POINT probe{int(s.x * zoom), int(s.y * zoom)};
                const bool shown = !link.allOnly || all;
                // Checked in both directions: a link of the all-links group must be missing in the
                // plain mode, not merely present in the other.
                EXPECT_EQ(Near(image, probe, link.colour), shown) << CString(link.from->GetName()).ToUtf8() << " -> "
                                                                   << CString(link.to->GetName()).ToUtf8();
                drawnColours += shown ? 1 : 0;
            }
            EXPECT_GT(drawnColours, 0);
            // The remote key's target (track 3) gets no grey link from the disc's side anchor.
            POINT keyAnchor;
            canvas.GetDiscNode()->GetAnchor(0, &keyAnchor, nullptr);
            EXPECT_FALSE(Near(image, POINT{int(keyAnchor.x * zoom), int(keyAnchor.y * zoom)}, CCanvasMapObj::kGrey));
        }
    }
}

TEST_F(MapFixture, TinyZoomDrawsNoRoutedLinksAndASelfLinkIsAHalfCircle)
{
    CDvdMenu* menu = MenuWith(project, 1);
    CDvdTrack* track = project.AddTrack(-1, nullptr);
    track->SetTarget(menu);
    menu->GetButtonAt(0)->SetTarget(menu);
    canvas.Rebuild();
    canvas.SetZoom(0.04);
    QImage tiny = Paint();
    // Counts grey pixels over the whole picture. Walking it as one run of QRgb needs 32 bits a
    // pixel, which leaves no gap between the rows.
    EXPECT_EQ(std::count(reinterpret_cast<const QRgb*>(tiny.constBits()),
                         reinterpret_cast<const QRgb*>(tiny.constBits()) + tiny.width() * tiny.height(),
                         qRgb(0x88, 0x88, 0x88)),
              0);
    canvas.SetZoom(1.0);
    const QImage image = Paint();
    POINT s;
    canvas.FindNodeOf(menu)->GetAnchor(2, &s, nullptr);
    // The arc runs from the anchor to a point 2 * r to its right, so its lowest point is (x + 8, y
    // + 8), with y growing downwards.
    const int r = 8;
    // The lower half of the circle of radius r right of the anchor, not its upper half.
    EXPECT_TRUE(Near(image, POINT{s.x + r, s.y + r}, CWndDvdMapCanvas::kButtonLink));
    EXPECT_FALSE(Near(image, POINT{s.x + r, s.y - r}, CWndDvdMapCanvas::kButtonLink));
    // The arrowhead at the arc's end points down.
    EXPECT_TRUE(Near(image, POINT{s.x + 2 * r, s.y + 6}, CWndDvdMapCanvas::kButtonLink));
}

TEST_F(MapFixture, NodeBodyIsAGradientWithARedFrameWhenSelected)
{
    CDvdTrack* track = project.AddTrack(-1, nullptr);
    canvas.Rebuild();
    canvas.GetModel().Select(Node(track), FALSE, FALSE);
    const QImage image = Paint();
    const RECT r = track->GetRect();
    const int x = (r.left + r.right) / 2;
    EXPECT_EQ(At(image, r.left, r.top + 10), CCanvasMapObj::kSelection);
    // The frame is two pixels thick on this side, which is why the gradient is read from left + 3
    // and from rows 2 to 63 of 66.
    EXPECT_EQ(At(image, r.left + 1, r.top + 10), CCanvasMapObj::kSelection);
    // Row y of the 66 rows mixes the kind's colours by y / 66, per channel.
    auto gradient = [](int y) {
        // One channel, cut to a whole number: row 33 is half way between the top and bottom
        // colours. The shifts 0, 8 and 16 pick red, green and blue of a COLORREF.
        auto mix = [y](int shift) {
            const int top = int((CCanvasMapObj::kTrackTop >> shift) & 0xFF);
            const int bottom = int((CCanvasMapObj::kTrackBottom >> shift) & 0xFF);
            return int(y / 66.0 * (bottom - top) + top);
        };
        return RGB(mix(0), mix(8), mix(16));
    };
    for (int y : {2, 33, 63})
        EXPECT_EQ(At(image, r.left + 3, r.top + y), gradient(y)) << y;
    // Guards the test itself: with two equal colours a flat fill would pass.
    EXPECT_NE(gradient(2), gradient(63));
    // The thumbnail area without a picture: framed in black.
    EXPECT_EQ(At(image, x, r.top + 6), RGB(0, 0, 0));
}

// ---- Connecting -----------------------------------------------------------------------------------

TEST_F(MapFixture, ATracksLinkDroppedOnEmptySpaceClearsItsEndTarget)
{
    CDvdMenu* menu = MenuWith(project, 1);
    CDvdTrack* track = project.AddTrack(-1, nullptr);
    track->SetTarget(menu);
    canvas.Rebuild();
    // (1200, 800) is away from the nodes, and dropping there is an edit of its own, not a cancel.
    EXPECT_TRUE(OneUndoStep([&] { DragLink(Centre(track), POINT{1200, 800}); }));
    EXPECT_EQ(track->GetTarget(), nullptr);
    ASSERT_EQ(owner.changes.size(), 1u);
    EXPECT_EQ(owner.changes[0], std::make_pair(ChangeHint::TRACK_CHANGED, LPARAM(0)));
    // The tool returns to link mode's drag tool after the release.
    EXPECT_EQ(canvas.GetModel().GetCurrentTool(), 3);
    // Nothing left to clear: nothing is sent.
    DragLink(Centre(track), POINT{1200, 800});
    EXPECT_EQ(owner.changes.size(), 1u);
}

TEST_F(MapFixture, AThreeButtonMenuConnectsThroughThePopup)
{
    CDvdMenu* menu = MenuWith(project, 3);
    CDvdTrack* track = project.AddTrack(-1, nullptr);
    canvas.Rebuild();
    // The drag starts at the body of a menu with several buttons, so the drop does not say which
    // one is meant. The canvas asks and changes nothing yet.
    DragLink(Centre(menu), Centre(track));
    CWndDropMenu& popup = canvas.GetConnectPopup();
    ASSERT_EQ(popup.GetItemCount(), 3);
    EXPECT_TRUE(popup.IsWindowVisible());
    for (int i = 0; i < 3; ++i) {
        CString expected;
        expected.Format(u"Connect %s to %s", LPCTSTR(menu->GetButtonAt(i)->GetDisplayName()), track->GetName());
        EXPECT_EQ(popup.GetItemTitle(i), expected);
    }
    EXPECT_TRUE(owner.changes.empty());

    // Escape changes nothing.
    canvas.SendMessage(WM_KEYDOWN, VK_ESCAPE, 0);
    EXPECT_FALSE(popup.IsWindowVisible());
    // A choice that arrives after Escape finds no pending menu and has no effect.
    canvas.SendMessage(CWndDvdMapCanvas::WM_CONNECT_CHOICE, 0, 2);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(menu->GetButtonAt(i)->GetTarget(), nullptr);
    EXPECT_TRUE(owner.changes.empty());

    // The second choice sets the second button, once.
    DragLink(Centre(menu), Centre(track));
    // Empties the update region, so the one found afterwards comes from the choice and not from
    // the drag.
    canvas.ValidateRect(nullptr);
    EXPECT_TRUE(OneUndoStep([&] { canvas.SendMessage(CWndDvdMapCanvas::WM_CONNECT_CHOICE, 0, 2); }));
    // The map is painted again with the new link.
    RECT update;
    EXPECT_TRUE(canvas.GetUpdateRect(&update));
    // Choices count from 1: 2 is the button at index 1.
    EXPECT_EQ(menu->GetButtonAt(1)->GetTarget(), track);
    EXPECT_EQ(menu->GetButtonAt(0)->GetTarget(), nullptr);
    ASSERT_EQ(owner.changes.size(), 1u);
    EXPECT_EQ(owner.changes[0], std::make_pair(ChangeHint::MENU_CHANGED, LPARAM(0)));
    EXPECT_EQ(canvas.GetPendingMenu(), nullptr);
    // The pending connect was used up by the earlier choice, so this one reaches no button.
    canvas.SendMessage(CWndDvdMapCanvas::WM_CONNECT_CHOICE, 0, 3);
    EXPECT_EQ(menu->GetButtonAt(2)->GetTarget(), nullptr);
}

TEST_F(MapFixture, APendingConnectIsForgottenWhenItsMenuGoes)
{
    CDvdMenu* menu = MenuWith(project, 2);
    CDvdTrack* track = project.AddTrack(-1, nullptr);
    canvas.Rebuild();
    DragLink(Centre(menu), Centre(track));
    ASSERT_EQ(canvas.GetPendingMenu(), menu);
    // Deleted elsewhere: the editor passes the hint on as a node removal.
    const int index = project.GetMenuIndex(menu);
    // The index was taken before this, since the menu cannot be looked up once it is deleted. From
    // here on the menu pointer is dead and no longer used.
    project.DeleteMenu(menu);
    canvas.RemoveNodeAt(0, index);
    EXPECT_EQ(canvas.GetPendingMenu(), nullptr);
    EXPECT_FALSE(canvas.GetConnectPopup().IsWindowVisible());
    // Without the reset, this choice would go to a button of the deleted menu.
    canvas.SendMessage(CWndDvdMapCanvas::WM_CONNECT_CHOICE, 0, 1);
    EXPECT_TRUE(owner.changes.empty());
}

TEST_F(MapFixture, OtherDropsConnectByTheSourcesKind)
{
    CDvdMenu* one = MenuWith(project, 1);
    CDvdMenu* none = MenuWith(project, 0);
    CDvdTrack* track = project.AddTrack(-1, nullptr);
    CDvdPlayList* list = project.AddPlayList(-1, nullptr);
    canvas.Rebuild();

    // With a single button there is nothing to ask: the link goes to it without the popup.
    DragLink(Centre(one), Centre(track));
    EXPECT_EQ(one->GetButtonAt(0)->GetTarget(), track);
    // Refused, because a menu without buttons gives no link from its body. The play list dropped
    // on a menu further down is refused as well.
    DragLink(Centre(none), Centre(track));
    EXPECT_EQ(none->GetTarget(), nullptr);
    DragLink(Centre(&project), Centre(none));
    EXPECT_EQ(project.GetFirstPlay(), none);
    DragLink(Centre(list), Centre(one));
    EXPECT_EQ(list->GetCount(), 0);
    // The two refused drops send nothing, so just the accepted ones are here, in order.
    const std::vector<std::pair<UINT, LPARAM>> expected = {{ChangeHint::MENU_CHANGED, 0},
                                                           {ChangeHint::PROJECT_TARGETS, 0}};
    EXPECT_EQ(owner.changes, expected);
}

TEST_F(MapFixture, PlayListDropsAppendEntriesAndShowEveryLink)
{
    CDvdTrack* track = project.AddTrack(-1, nullptr);
    CDvdPlayList* list = project.AddPlayList(-1, nullptr);
    list->InsertAt(track, -1);
    list->RemoveAll();
    canvas.Rebuild();
    canvas.SetMode(27 & ~CWndDvdMapCanvas::MODE_MAIN_LINKS);
    EXPECT_TRUE(OneUndoStep([&] { DragLink(Centre(list), Centre(track)); }));
    // The same track again: a drop appends an entry and does not mind duplicates.
    DragLink(Centre(list), Centre(track));
    EXPECT_EQ(list->GetCount(), 2);
    const int links = CWndDvdMapCanvas::MODE_MAIN_LINKS | CWndDvdMapCanvas::MODE_ALL_LINKS;
    // The main links were off before. Entry links show only with all links on, so the drop turns
    // on both bits and the new link can be seen.
    EXPECT_EQ(canvas.GetMode() & links, links);
    const std::vector<std::pair<UINT, LPARAM>> expected(2, {ChangeHint::PLAYLIST_CHANGED, 0});
    EXPECT_EQ(owner.changes, expected);
}

TEST_F(MapFixture, WithLinksHiddenAChangeShowsTheMainLinks)
{
    CDvdTrack* a = project.AddTrack(-1, nullptr);
    CDvdTrack* b = project.AddTrack(-1, nullptr);
    canvas.Rebuild();
    canvas.SetMode(27 & ~(CWndDvdMapCanvas::MODE_MAIN_LINKS | CWndDvdMapCanvas::MODE_ALL_LINKS));
    DragLink(Centre(a), Centre(b));
    EXPECT_EQ(a->GetTarget(), b);
    // An end target belongs to the main links, so these are turned on, without the all-links bit
    // that a play-list drop adds.
    EXPECT_EQ(canvas.GetMode() & 6, CWndDvdMapCanvas::MODE_MAIN_LINKS);
}

TEST_F(MapFixture, RightClickSelectsActivatesAndOpensTheContextMenu)
{
    CDvdTrack* track = project.AddTrack(-1, nullptr);
    project.AddTrack(-1, nullptr);
    canvas.Rebuild();
    // The context menu is modal; the answer 0 is queued beforehand so that it closes without a
    // command.
    CModalResponder::Get().LoadCommand(0);
    Press(WM_RBUTTONUP, Centre(track), 0);
    ASSERT_EQ(canvas.GetModel().GetSelection().size(), 1u);
    EXPECT_EQ(canvas.GetModel().GetSelection().front(), Node(track));
    ASSERT_EQ(owner.activated.size(), 1u);
    // The pointer is turned into the base class before it becomes a number, because the base part
    // can lie at another address than the track.
    EXPECT_EQ(owner.activated[0], reinterpret_cast<WPARAM>(static_cast<CDvdProjObj*>(track)));
    // The queued answer is used up, so the context menu did open.
    EXPECT_EQ(CModalResponder::Get().Pending(), 0u);
}

TEST_F(MapFixture, CopyThenPasteAddsAMenuInTheFirstFreeMenuCell)
{
    CDvdMenu* menu = MenuWith(project, 2);
    project.AddMenu(-1, nullptr);
    canvas.Rebuild();
    PasteFollower follower;
    follower.canvas = &canvas;
    // Must be registered before the paste, or the new menu gets no node and the check below fails.
    CGlobal::Instance().SetListener(&follower, 1);
    canvas.GetModel().Select(Node(menu), FALSE, FALSE);
    canvas.SendMessage(WM_COMMAND, CWndDvdMapCanvas::ID_EDIT_COPY, 0);
    canvas.SendMessage(WM_COMMAND, CWndDvdMapCanvas::ID_EDIT_PASTE, 0);
    ASSERT_EQ(project.GetMenuCount(), 3);
    CDvdMenu* copy = project.GetMenuAt(2);
    EXPECT_EQ(copy->GetButtonCount(), 2);
    ASSERT_NE(Node(copy), nullptr);
    // The two menus hold columns 0 and 1 of row 1, so column 2 is the first free cell.
    EXPECT_EQ(CRect(copy->GetRect()), CRect(CCanvasMapObj::CellRect(2, 1)));
}

TEST_F(MapFixture, DeletingManyNodesIsOneUndoStepAndKeepsTheDisc)
{
    for (int i = 0; i < 6; ++i)
        project.AddTrack(-1, nullptr);
    canvas.Rebuild();
    canvas.SendMessage(WM_COMMAND, CWndDvdMapCanvas::ID_EDIT_SELECT_ALL, 0);
    // Six deletions from one key press have to end up in a single undo step, and the disc has to
    // be passed over.
    EXPECT_TRUE(OneUndoStep([&] { canvas.SendMessage(WM_KEYDOWN, VK_DELETE, 0); }));
    EXPECT_EQ(project.GetTrackCount(), 0);
    ASSERT_EQ(canvas.GetModel().GetObjects().size(), 1u);
    EXPECT_EQ(canvas.GetModel().GetObjects().front(), canvas.GetDiscNode());
    // Every removal was still reported (TRACK_REMOVED with the index it had).
    EXPECT_EQ(owner.changes.size(), 6u);
    // One Undo brings back all six, so the removals were recorded together.
    ASSERT_TRUE(project.GetUndoHistory().Undo());
    EXPECT_EQ(project.GetTrackCount(), 6);
}

}  // namespace
