// A disc wired on the DVD map and in the play-list editor, built and played.
// Every link is set through the editors' own paths: drags in link mode (a
// one-button menu's body, a track's end, the disc's first play, play-list
// entries), the connect popup of a three-button menu, the map's link list,
// and track drops, reordering and Delete in the play-list editor. The build
// task writes the disc and the navigation replay plays it: each arrival
// follows a link the map draws, and the play list plays its tracks in the
// order the play-list editor left them.

#include "tests/create/pipeline/BuildTestSupport.h"

#include "DvdMapTestSupport.h"
#include "EditorsTestSupport.h"
#include "ui/editors/CWndDvdMapEditor.h"
#include "ui/editors/CWndPlaylsEditor.h"

#include "model/import/ProjectDescription.h"
#include "model/menus/CDvdMenu.h"
#include "model/menus/CDvdMenuButton.h"
#include "model/tracks/CDvdPlayList.h"
#include "model/tracks/CDvdTrack.h"
#include "platform/win/CModalResponder.h"
#include "platform/win/CWinApp.h"
#include "tests/fixtures/TestMedia.h"
#include "ui/controls/CWndDropMenu.h"

#include <gtest/gtest.h>

#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace {

using buildtest::Capture;
using buildtest::U;
namespace fs = std::filesystem;

// Two still menus of one and three buttons and three one-second tracks,
// nothing linked: the editors do all the wiring.
const char* const kDescription = R"(<?xml version="1.0" encoding="ISO-8859-1"?>
<dvd type="pal" wide="false">
  <name>Wired on the map</name>
  <menus>
    <menu>
      <name>One</name>
      <bkgnd size="720,576">pictures/back.png</bkgnd>
      <buttons>
        <button><name>Only</name><pos>90,80,270,140</pos><widget>shapes/button.dsh</widget></button>
      </buttons>
    </menu>
    <menu>
      <name>Three</name>
      <bkgnd size="720,576">pictures/back.png</bkgnd>
      <buttons>
        <button><name>First</name><pos>90,80,270,140</pos><widget>shapes/button.dsh</widget></button>
        <button><name>Second</name><pos>90,180,270,240</pos><widget>shapes/button.dsh</widget></button>
        <button><name>Third</name><pos>90,280,270,340</pos><widget>shapes/button.dsh</widget></button>
      </buttons>
    </menu>
  </menus>
  <tracks>
    <track><name>T1</name><video>movies/t1.m2v</video></track>
    <track><name>T2</name><video>movies/t2.m2v</video></track>
    <track><name>T3</name><video>movies/t3.m2v</video></track>
  </tracks>
</dvd>
)";

const char* const kShape = "[SHAPEDEF]\nname=Frame\n"
                           "[SHAPE]\nasset=button.png\n"
                           "[MASK]\nasset=button_mask.png\n";

// The replay's arrivals without the stream fields: "<domain> title <t>
// chapter <c> pgc <p> button <b>", and its refusals and stops as they stand.
std::string Arrivals(const std::string& output)
{
    std::string lines;
    std::istringstream in(output);
    for (std::string line; std::getline(in, line);) {
        if (line.rfind("VMGM ", 0) == 0 || line.rfind("VTS ", 0) == 0 || line.rfind("VTSM ", 0) == 0 ||
            line.rfind("FP ", 0) == 0) {
            lines += line.substr(0, line.find(" audio ")) + "\n";
        } else {
            for (const char* lead : {"refused", "stop", "limit", "error"})
                if (line.rfind(lead, 0) == 0)
                    lines += line + "\n";
        }
    }
    return lines;
}

class MapDiscTest : public buildtest::BuildTest {
protected:
    void SetUp() override
    {
        BuildTest::SetUp();
        ASSERT_FALSE(HasFatalFailure());
        const fs::path folder = m_root / "media";
        for (const char* sub : {"pictures", "shapes", "movies"})
            fs::create_directories(folder / sub);
        const auto in = [&](const char* name) { return (folder / name).string(); };
        const std::string video =
            " -c:v mpeg2video -g 10 -bf 2 -b:v 4M -maxrate 9M -bufsize 1835k -aspect 4:3 -f mpeg2video";
        ASSERT_TRUE(fixtures::RunCommandsTogether({
            fixtures::PictureCommand("color=c=navy:s=720x576", in("pictures/back.png")),
            fixtures::PictureCommand("color=c=white:s=64x32", in("shapes/button.png")),
            fixtures::PictureCommand("color=c=black:s=64x32", in("shapes/button_mask.png")),
            fixtures::FfmpegCommand("-f lavfi -i testsrc=size=720x576:rate=25:duration=1" + video, in("movies/t1.m2v")),
            fixtures::FfmpegCommand("-f lavfi -i smptebars=size=720x576:rate=25:duration=1" + video,
                                    in("movies/t2.m2v")),
            fixtures::FfmpegCommand("-f lavfi -i rgbtestsrc=size=720x576:rate=25:duration=1" + video,
                                    in("movies/t3.m2v")),
        }));
        ASSERT_TRUE(fixtures::WriteTextFile(in("shapes/button.dsh"), kShape));
        ASSERT_TRUE(fixtures::WriteTextFile(in("disc.xml"), kDescription));
        ASSERT_TRUE(LoadProjectDescription(m_project, U(in("disc.xml"))));
        ASSERT_EQ(m_project.GetMenuCount(), 2);
        ASSERT_EQ(m_project.GetTrackCount(), 3);

        // The editors as the view has them: both listening, one main window.
        CGlobal::Instance().SetDocument(&m_project, &m_document);
        m_app = std::make_unique<CWinApp>();
        ASSERT_TRUE(m_frame.CreateEx(0, nullptr, u"main", WS_POPUP | WS_VISIBLE, RECT{0, 0, 1300, 1000}, nullptr, 0));
        m_app->m_pMainWnd = &m_frame;
        ASSERT_TRUE(m_map.Create(&m_frame, UINT(-1)));
        m_map.MoveWindow(0, 0, 1300, 650, FALSE);
        ASSERT_TRUE(m_lists.Create(WS_CHILD | WS_VISIBLE, &m_frame));
        m_lists.MoveWindow(0, 650, 1300, 350, TRUE);
        CGlobal::Instance().SetListener(&m_map, CWndDvdMapEditor::kListenerSlot);
        CGlobal::Instance().SetListener(&m_lists, CWndPlaylsEditor::kListenerSlot);
        CGlobal::Instance().NotifyChange(nullptr, ChangeHint::REFRESH, 0);
        editorstest::Pump();
        CWndDropMenu::s_flashPauseMs = 0;
    }
    void TearDown() override
    {
        CWndDropMenu::s_flashPauseMs = 125;
        for (int slot = 0; slot < CGlobal::kListenerSlots; ++slot)
            CGlobal::Instance().SetListener(nullptr, slot);
        if (m_lists.m_hWnd)
            m_lists.DestroyWindow();
        if (m_map.m_hWnd)
            m_map.DestroyWindow();
        if (m_app)
            m_app->m_pMainWnd = nullptr;
        if (m_frame.m_hWnd)
            m_frame.DestroyWindow();
        m_app.reset();
        CGlobal::Instance().ClearSelection();
        EXPECT_EQ(CModalResponder::Get().Clear(), 0u);
        BuildTest::TearDown();
    }

    CWndDvdMapCanvas& Canvas() { return m_map.GetCanvas(); }
    POINT Centre(const void* object)
    {
        RECT r;
        Canvas().FindNodeOf(object)->GetRect(&r, Canvas().GetZoom());
        return POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
    }
    // A link dragged from one node onto another, as the mouse does it.
    void DragLink(const void* from, const void* to)
    {
        const POINT a = Centre(from);
        const POINT b = Centre(to);
        Canvas().SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(a.x, a.y));
        Canvas().SendMessage(WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM((a.x + b.x) / 2, (a.y + b.y) / 2));
        Canvas().SendMessage(WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(b.x, b.y));
        Canvas().SendMessage(WM_LBUTTONUP, 0, MAKELPARAM(b.x, b.y));
        editorstest::Pump();
    }
    // A click on the connect popup's entry.
    void ClickPopupEntry(int index)
    {
        CWndDropMenu& popup = Canvas().GetConnectPopup();
        ASSERT_TRUE(popup.IsWindowVisible());
        const RECT r = popup.ItemRect(index);
        const LPARAM at = MAKELPARAM((r.left + r.right) / 2, (r.top + r.bottom) / 2);
        popup.SendMessage(WM_MOUSEMOVE, 0, at);
        popup.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, at);
        editorstest::Pump();
    }
    // Selects a node and chooses a target for one of its link-list rows from
    // the in-place combo's own list.
    void ChooseInLinkList(CDvdProjObj* object, int slot, CDvdTgtProjObj* target)
    {
        CCanvasModel& model = Canvas().GetModel();
        model.Select(nullptr, FALSE, TRUE);
        model.Select(Canvas().FindNodeOf(object), TRUE, TRUE);
        CCtrlList2& list = m_map.GetLinkList();
        const int row = slot + 1; // below the object's heading
        ASSERT_EQ(m_map.GetRowRecord(row)->object, object);
        ASSERT_EQ(m_map.GetRowRecord(row)->slot, slot);
        const ListCellData* cell = list.GetCell(row, 1);
        ASSERT_NE(cell, nullptr);
        ASSERT_NE(cell->editor, nullptr);
        cell->editor->BeginEdit(row, 1, CRect(100, 20 * row, 200, 20 * row + 18), list.GetItemData(row));
        CWndInspCommon_TgtCombo& combo = m_map.GetTargetCombo();
        const std::vector<CObject*>& targets = combo.GetTargets();
        std::size_t index = targets.size();
        for (std::size_t i = 0; i < targets.size(); ++i)
            if (dynamic_cast<CDvdTgtProjObj*>(targets[i]) == target)
                index = i;
        ASSERT_LT(index, targets.size());
        combo.OnItemCommand(UINT(8193 + index));
        editorstest::Pump();
    }
    // The play-list editor's rows selected and dragged onto a row of the
    // entry list (-1: below the rows).
    void DragRows(CCtrlReportList& from, std::initializer_list<int> rows, int dropRow)
    {
        for (int i = 0; i < from.GetItemCount(); ++i)
            from.SetItemState(i, 0, LVIS_SELECTED);
        for (int row : rows)
            from.SetItemState(row, LVIS_SELECTED, LVIS_SELECTED);
        CListCtrl& entries = m_lists.GetEntryList();
        RECT rect{};
        if (dropRow >= 0) {
            ASSERT_TRUE(entries.GetItemRect(dropRow, &rect, LVIR_BOUNDS));
        } else {
            entries.GetClientRect(&rect);
            rect.top = rect.bottom - 12;
        }
        POINT point{rect.left + 20, (rect.top + rect.bottom) / 2};
        entries.ClientToScreen(&point);
        CModalResponder::Get().LoadDrop(entries.m_hWnd, point);
        NMHDR header{};
        LRESULT result = 0;
        from.OnBeginDrag(&header, &result);
        editorstest::Pump();
    }
    std::vector<CDvdTgtProjObj*> Entries(CDvdPlayList* list) const
    {
        std::vector<CDvdTgtProjObj*> out;
        for (POSITION pos = list->GetHeadPosition(); pos;)
            out.push_back(list->GetNext(pos));
        return out;
    }

    editorstest::CountingDocument m_document;
    std::unique_ptr<CWinApp> m_app;
    CWnd m_frame;
    CWndDvdMapEditor m_map;
    CWndPlaylsEditor m_lists;
};

TEST_F(MapDiscTest, TheBuiltDiscPlaysAlongTheLinksTheMapShows)
{
    CDvdMenu* one = m_project.GetMenuAt(0);
    CDvdMenu* three = m_project.GetMenuAt(1);
    CDvdTrack* t[3] = {m_project.GetTrackAt(0), m_project.GetTrackAt(1), m_project.GetTrackAt(2)};

    // The play list from the map's tool bar; then link mode.
    m_map.SendMessage(WM_COMMAND, CWndDvdMapEditor::ID_NEW_PLAYLIST, 0);
    ASSERT_EQ(m_project.GetPlayListCount(), 1);
    CDvdPlayList* list = m_project.GetPlayListAt(0);
    m_map.GetToolBar().DeliverButtonCommand(CWndDvdMapEditor::ID_LINK_MODE);
    ASSERT_EQ(Canvas().GetMode() & CWndDvdMapCanvas::MODE_MOVE, 0);

    // Drags: the disc's first play, the one-button menu's body, a track's end,
    // two play-list entries.
    DragLink(&m_project, one);
    DragLink(one, t[0]);
    DragLink(t[0], three);
    DragLink(list, t[0]);
    DragLink(list, t[2]);
    // The three-button menu through its popup: the second entry onto track 2,
    // the first onto the play list.
    DragLink(three, t[1]);
    ASSERT_EQ(Canvas().GetConnectPopup().GetItemCount(), 3);
    ASSERT_NO_FATAL_FAILURE(ClickPopupEntry(1));
    DragLink(three, list);
    ASSERT_NO_FATAL_FAILURE(ClickPopupEntry(0));
    // The link list: the third button back to menu One, track 2's and the
    // play list's ends.
    ASSERT_NO_FATAL_FAILURE(ChooseInLinkList(three, 2 + 2, one));
    ASSERT_NO_FATAL_FAILURE(ChooseInLinkList(t[1], 0, one));
    ASSERT_NO_FATAL_FAILURE(ChooseInLinkList(list, 0, three));

    // The play-list editor: track 2 dropped below the entries ([1, 3, 2]),
    // track 3 moved before track 1 ([3, 1, 2]) and track 2 deleted ([3, 1]).
    ASSERT_EQ(m_project.GetCurrentPlayList(), list);
    ASSERT_EQ(Entries(list), (std::vector<CDvdTgtProjObj*>{t[0], t[2]}));
    ASSERT_NO_FATAL_FAILURE(DragRows(m_lists.GetTrackList(), {1}, -1));
    ASSERT_EQ(Entries(list), (std::vector<CDvdTgtProjObj*>{t[0], t[2], t[1]}));
    ASSERT_NO_FATAL_FAILURE(DragRows(m_lists.GetEntryList(), {1}, 0));
    ASSERT_EQ(Entries(list), (std::vector<CDvdTgtProjObj*>{t[2], t[0], t[1]}));
    m_lists.GetEntryList().SetItemState(0, 0, LVIS_SELECTED);
    m_lists.GetEntryList().SetItemState(1, 0, LVIS_SELECTED);
    m_lists.GetEntryList().SetItemState(2, LVIS_SELECTED, LVIS_SELECTED);
    NMLVKEYDOWN key{};
    key.hdr.hwndFrom = m_lists.GetEntryList().m_hWnd;
    key.hdr.idFrom = CWndPlaylsEditor::kEntryListId;
    key.hdr.code = LVN_KEYDOWN;
    key.wVKey = VK_DELETE;
    m_lists.SendMessage(WM_NOTIFY, CWndPlaylsEditor::kEntryListId, reinterpret_cast<LPARAM>(&key));
    editorstest::Pump();
    ASSERT_EQ(Entries(list), (std::vector<CDvdTgtProjObj*>{t[2], t[0]}));

    // What the editors wrote, link by link, and each drawn on the map (at its
    // source anchor and at its target's, in its colour) with every link shown.
    struct Link {
        const char* name;
        bool held;
        CDvdProjObj* from;
        CDvdProjObj* to;
        int a, b;
        COLORREF colour;
    };
    const Link links[] = {
        {"first play", m_project.GetFirstPlay() == one, &m_project, one, 8, 9, CCanvasMapObj::kGrey},
        {"One's button", one->GetButtonAt(0)->GetTarget() == t[0], one, t[0], 2, 3, CWndDvdMapCanvas::kButtonLink},
        {"T1's end", t[0]->GetTarget() == three, t[0], three, 0, 1, CCanvasMapObj::kGrey},
        {"Three's second button", three->GetButtonAt(1)->GetTarget() == t[1], three, t[1], 2, 3,
         CWndDvdMapCanvas::kButtonLink},
        {"Three's first button", three->GetButtonAt(0)->GetTarget() == list, three, list, 2, 3,
         CWndDvdMapCanvas::kButtonLink},
        {"Three's third button", three->GetButtonAt(2)->GetTarget() == one, three, one, 2, 3,
         CWndDvdMapCanvas::kButtonLink},
        {"T2's end", t[1]->GetTarget() == one, t[1], one, 0, 1, CCanvasMapObj::kGrey},
        {"the play list's end", list->GetTarget() == three, list, three, 0, 1, CCanvasMapObj::kGrey},
        {"the play list's first entry", Entries(list).front() == t[2], list, t[2], 6, 7, CWndDvdMapCanvas::kEntryLink},
        {"the play list's second entry", Entries(list).back() == t[0], list, t[0], 6, 7,
         CWndDvdMapCanvas::kEntryLink},
    };
    enum { kFirstPlay, kOneButton, kT1End, kThreeSecond, kThreeFirst, kThreeThird, kT2End, kListEnd, kEntry1, kEntry2 };
    EXPECT_EQ(three->GetButtonAt(0)->GetTarget(), list);
    EXPECT_EQ(t[2]->GetTarget(), nullptr);
    Canvas().SetMode(Canvas().GetMode() | CWndDvdMapCanvas::MODE_MAIN_LINKS | CWndDvdMapCanvas::MODE_ALL_LINKS);
    const QImage map = maptest::PaintMap(Canvas());
    for (const Link& link : links) {
        SCOPED_TRACE(link.name);
        EXPECT_TRUE(link.held);
        POINT s, e;
        Canvas().FindNodeOf(link.from)->GetAnchor(link.a, &s, nullptr);
        Canvas().FindNodeOf(link.to)->GetAnchor(link.b, &e, nullptr);
        EXPECT_TRUE(maptest::Near(map, s, link.colour));
        EXPECT_TRUE(maptest::Near(map, e, link.colour));
    }
    // The edits reached the document.
    EXPECT_GT(m_document.modified, 0);

    ASSERT_TRUE(Build());
    const buildtest::Row* end = m_owner.End();
    ASSERT_NE(end, nullptr);
    ASSERT_EQ(end->value, CProgressTask::OUTCOME_DONE) << end->text;

#ifdef TQ_NAV_REPLAY
    // The video manager's PGCs: the play list, then the menus in project
    // order; titles are the tracks in order.
    const auto objectOf = [&](const std::string& line) -> CDvdProjObj* {
        int title = 0, chapter = 0, pgc = 0, button = 0;
        char domain[8] = {};
        if (std::sscanf(line.c_str(), "%7s title %d chapter %d pgc %d button %d", domain, &title, &chapter, &pgc,
                        &button) != 5)
            return nullptr;
        if (std::string(domain) == "VTS")
            return title >= 1 && title <= 3 ? t[title - 1] : nullptr;
        if (std::string(domain) == "VMGM")
            return pgc == 1 ? static_cast<CDvdProjObj*>(list) : pgc == 2 ? one : pgc == 3 ? three : nullptr;
        return nullptr;
    };
    const std::string replay = std::string(TQ_NAV_REPLAY) + " '" + OutputFolder().string() + "' ";
    struct Arrival {
        const char* line;
        int link; // the link it follows
    };
    // The one-button menu lights its button however it is reached.
    const Arrival menuOne{"VMGM title 0 chapter 0 pgc 2 button 1", kFirstPlay};
    const struct {
        const char* script;
        std::vector<Arrival> arrivals;
    } rows[] = {
        {"", {menuOne}},
        {"activate",
         {menuOne, {"VTS title 1 chapter 1 pgc 1 button 1", kOneButton},
          {"VMGM title 0 chapter 0 pgc 3 button 1", kT1End}}},
        {"activate select 2 activate",
         {menuOne, {"VTS title 1 chapter 1 pgc 1 button 1", kOneButton},
          {"VMGM title 0 chapter 0 pgc 3 button 1", kT1End}, {"VTS title 2 chapter 1 pgc 1 button 2", kThreeSecond},
          {"VMGM title 0 chapter 0 pgc 2 button 1", kT2End}}},
        // The play list: track 3, then track 1, then its end.
        {"activate activate",
         {menuOne, {"VTS title 1 chapter 1 pgc 1 button 1", kOneButton},
          {"VMGM title 0 chapter 0 pgc 3 button 1", kT1End}, {"VTS title 3 chapter 1 pgc 1 button 1", kEntry1},
          {"VTS title 1 chapter 1 pgc 1 button 1", kEntry2}, {"VMGM title 0 chapter 0 pgc 3 button 1", kListEnd}}},
        {"activate select 3 activate",
         {menuOne, {"VTS title 1 chapter 1 pgc 1 button 1", kOneButton},
          {"VMGM title 0 chapter 0 pgc 3 button 1", kT1End}, {"VMGM title 0 chapter 0 pgc 2 button 1", kThreeThird}}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.script);
        std::string expected;
        for (const Arrival& arrival : row.arrivals) {
            expected += std::string(arrival.line) + "\n";
            // The arrival is the object the link it follows leads to ...
            EXPECT_EQ(objectOf(arrival.line), links[arrival.link].to) << arrival.line;
        }
        EXPECT_EQ(Arrivals(Capture(replay + row.script + " 2>/dev/null")), expected);
    }
    // ... and the play list's entry links lead from the menu button that starts it.
    EXPECT_EQ(links[kThreeFirst].to, links[kEntry1].from);
#else
    GTEST_FAIL() << "the navigation replay program was not built (libdvdnav-dev missing)";
#endif
}

} // namespace
