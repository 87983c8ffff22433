// Buttons with arrows set by hand, copied on the menu canvas and pasted into
// another menu, alone and together with the buttons their arrows name; the
// project saved and opened again, the properties read, the disc built and
// played: each arrow moves the highlight where the properties say, and an
// arrow the properties show as none keeps it on the button. A project whose
// file holds an arrow to another menu's button (as pastes once left them)
// opens with that arrow none and writes no such arrow either.
// Buttons that jump to each other, copied and cut together and pasted into
// another menu: on the disc the copy's jump leads to the original, the cut
// one's to the button pasted with it.

#include "tests/create/pipeline/BuildTestSupport.h"

#include "EditorsTestSupport.h"
#include "ProjectFileSupport.h"
#include "ui/editors/CCanvasMenuObj.h"
#include "ui/editors/CWndMenuCanvas.h"
#include "ui/editors/CWndMenuEditor.h"

#include "model/import/ProjectDescription.h"
#include "model/menus/CDvdMenu.h"
#include "model/menus/CDvdMenuButton.h"
#include "platform/win/CModalResponder.h"
#include "platform/win/CWinApp.h"
#include "tests/fixtures/TestMedia.h"
#include "ui/inspector/CWndInspBtnGen.h"
#include "ui/inspector/CWndInspButton.h"
#include "ui/inspector/CWndProperties.h"

#include <gtest/gtest.h>

#include <QString>

#include <cstdio>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace {

using buildtest::Capture;
using buildtest::U;
namespace fs = std::filesystem;

// Menu One: three buttons, the third with arrows set by hand; menu Two: one
// button. Every button plays the track.
const char* const kDescription = R"(<?xml version="1.0" encoding="ISO-8859-1"?>
<dvd type="pal" wide="false">
  <name>Arrows pasted</name>
  <menus>
    <menu>
      <name>One</name>
      <bkgnd size="720,576">back.png</bkgnd>
      <buttons>
        <button><name>Top</name><pos>90,80,270,140</pos><target type="3" index0="0"/></button>
        <button><name>Side</name><pos>400,280,580,340</pos><target type="3" index0="0"/></button>
        <button><name>Low</name><pos>90,280,270,340</pos><target type="3" index0="0"/></button>
      </buttons>
    </menu>
    <menu>
      <name>Two</name>
      <bkgnd size="720,576">back.png</bkgnd>
      <buttons>
        <button><name>Home</name><pos>90,430,270,490</pos><target type="3" index0="0"/></button>
      </buttons>
    </menu>
    <menu>
      <name>Three</name>
      <bkgnd size="720,576">back.png</bkgnd>
      <buttons>
        <button><name>Xb</name><pos>90,80,270,140</pos><target type="3" index0="0"/></button>
        <button><name>Yb</name><pos>400,80,580,140</pos><target type="3" index0="0"/></button>
        <button><name>Stay</name><pos>90,430,270,490</pos><target type="3" index0="0"/></button>
      </buttons>
    </menu>
  </menus>
  <tracks>
    <track><name>T1</name><video>t1.m2v</video></track>
  </tracks>
</dvd>
)";

const char* const kDirections[CDvdMenuButton::DIR_COUNT] = {"up", "down", "left", "right"};

class MenuPasteDiscTest : public buildtest::BuildTest {
protected:
    void SetUp() override
    {
        BuildTest::SetUp();
        ASSERT_FALSE(HasFatalFailure());
        const fs::path folder = m_root / "media";
        fs::create_directories(folder);
        const auto in = [&](const char* name) { return (folder / name).string(); };
        ASSERT_TRUE(fixtures::RunCommandsTogether({
            fixtures::PictureCommand("color=c=navy:s=720x576", in("back.png")),
            fixtures::FfmpegCommand("-f lavfi -i testsrc=size=720x576:rate=25:duration=1 -c:v mpeg2video -g 10 "
                                    "-b:v 4M -maxrate 9M -bufsize 1835k -aspect 4:3 -f mpeg2video",
                                    in("t1.m2v")),
        }));
        ASSERT_TRUE(fixtures::WriteTextFile(in("disc.xml"), kDescription));
        ASSERT_TRUE(LoadProjectDescription(m_project, U(in("disc.xml"))));
        ASSERT_EQ(m_project.GetMenuCount(), 3);

        CGlobal::Instance().SetDocument(&m_project, &m_document);
        m_app = std::make_unique<CWinApp>();
        ASSERT_TRUE(m_frame.CreateEx(0, nullptr, u"main", WS_POPUP | WS_VISIBLE, RECT{0, 0, 1300, 800}, nullptr, 0));
        m_app->m_pMainWnd = &m_frame;
        ASSERT_TRUE(m_editor.Create(WS_CHILD | WS_VISIBLE, &m_frame));
        m_editor.MoveWindow(0, 0, 900, 800);
        ASSERT_TRUE(m_host.Create(&m_frame, RECT{900, 0, 1300, 800}, WS_CHILD | WS_VISIBLE));
        CGlobal::Instance().SetListener(&m_editor, 4);
        CGlobal::Instance().SetListener(&m_host, 2);
        CGlobal::Instance().NotifyChange(nullptr, ChangeHint::REFRESH, 0);
        editorstest::Pump();
    }
    void TearDown() override
    {
        m_editor.ShowMenu(nullptr);
        CGlobal::Instance().SetCurrentObject(nullptr);
        editorstest::ReleaseGlobal();
        if (m_app)
            m_app->m_pMainWnd = nullptr;
        for (CWnd* window : {static_cast<CWnd*>(&m_host), static_cast<CWnd*>(&m_editor), &m_frame})
            if (window->m_hWnd)
                window->DestroyWindow();
        m_app.reset();
        BuildTest::TearDown();
    }

    CWndMenuCanvas& Canvas() { return m_editor.GetCanvas(); }
    void Show(CDvdMenu* menu)
    {
        m_project.SetCurrentMenu(menu);
        CGlobal::Instance().NotifyChange(nullptr, ChangeHint::REFRESH, 0);
        editorstest::Pump();
        ASSERT_EQ(Canvas().GetMenu(), menu);
    }
    // The buttons chosen on the canvas, as a click and Shift+clicks leave them.
    void Choose(std::initializer_list<CDvdMenuButton*> buttons)
    {
        CCanvasMenuModel& model = Canvas().GetModel();
        model.Select(nullptr, FALSE, TRUE);
        for (CDvdMenuButton* button : buttons)
            model.Select(model.Lookup(button), TRUE, TRUE);
        editorstest::Pump();
    }
    void Command(UINT id)
    {
        Canvas().SendMessage(WM_COMMAND, id, 0);
        editorstest::Pump();
    }
    // What the properties' four arrow choosers read for the button.
    std::vector<std::string> PaneArrows(CDvdMenuButton* button)
    {
        CGlobal::Instance().SetCurrentObject(button->GetKindTag());
        editorstest::Pump();
        CWndInspButton* pane = nullptr;
        for (CWndInspector* shown : CWndProperties::Panes())
            if (auto* found = dynamic_cast<CWndInspButton*>(shown))
                pane = found;
        std::vector<std::string> arrows;
        if (!pane)
            return arrows;
        for (int d = 0; d < CDvdMenuButton::DIR_COUNT; ++d) {
            CWndInspBtn_TgtBtn& chooser = pane->GetGeneralPage().GetNeighbourButton(d);
            CString text;
            chooser.m_button.GetWindowText(text);
            arrows.push_back(text == chooser.GetNoneText() ? std::string() : buildtest::S(text));
        }
        return arrows;
    }

    editorstest::CountingDocument m_document;
    std::unique_ptr<CWinApp> m_app;
    CWnd m_frame;
    CWndMenuEditor m_editor;
    CWndProperties m_host;
};

TEST_F(MenuPasteDiscTest, PastedArrowsLeadWhereThePropertiesSayOnTheBuiltDisc)
{
    CDvdMenu* one = m_project.GetMenuAt(0);
    CDvdMenu* two = m_project.GetMenuAt(1);
    CDvdMenuButton* top = one->GetButtonAt(0);
    CDvdMenuButton* side = one->GetButtonAt(1);
    CDvdMenuButton* low = one->GetButtonAt(2);
    low->SetAutoNavigation(FALSE);
    low->SetNeighbour(CDvdMenuButton::DIR_UP, top);
    low->SetNeighbour(CDvdMenuButton::DIR_RIGHT, side);
    m_project.SetFirstPlay(two);

    // Low alone, then the three together, copied and pasted into Two.
    ASSERT_NO_FATAL_FAILURE(Show(one));
    Choose({low});
    Command(CWndMenuCanvas::ID_COPY);
    ASSERT_NO_FATAL_FAILURE(Show(two));
    Command(CWndMenuCanvas::ID_PASTE);
    ASSERT_EQ(two->GetButtonCount(), 2);
    ASSERT_NO_FATAL_FAILURE(Show(one));
    Choose({top, side, low});
    Command(CWndMenuCanvas::ID_COPY);
    ASSERT_NO_FATAL_FAILURE(Show(two));
    Command(CWndMenuCanvas::ID_PASTE);
    ASSERT_EQ(two->GetButtonCount(), 5);
    // Home's arrow to One's Side, as a file written before pastes mapped
    // arrows holds it.
    CDvdMenuButton* home = two->GetButtonAt(0);
    home->SetAutoNavigation(FALSE);
    home->SetNeighbour(CDvdMenuButton::DIR_DOWN, side);

    // Saved and opened again.
    const QString file = QString::fromStdString((m_root / "pasted.dvd").string());
    ASSERT_TRUE(session::SaveProject(m_project, file));
    CGlobal::Instance().SetCurrentObject(nullptr);
    ASSERT_TRUE(session::ReadProject(m_project, file));
    CGlobal::Instance().NotifyChange(nullptr, ChangeHint::REFRESH, 0);
    editorstest::Pump();
    two = m_project.GetMenuAt(1);
    ASSERT_NE(two, nullptr);
    ASSERT_EQ(two->GetButtonCount(), 5);

    // Two's buttons with arrows set by hand: Home, Low pasted alone (no
    // arrows: the buttons they named stay in One), Low pasted with Top and
    // Side (its arrows name those copies).
    struct Row {
        const char* name;
        int index;
        std::vector<int> arrows; // the button each arrow names in Two, -1 none
    };
    const Row rows[] = {
        {"Home", 0, {-1, -1, -1, -1}},
        {"Low pasted alone", 1, {-1, -1, -1, -1}},
        {"Low pasted with its neighbours", 4, {2, -1, -1, 3}},
    };
    std::vector<std::vector<std::string>> shown;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        CDvdMenuButton* button = two->GetButtonAt(row.index);
        EXPECT_FALSE(button->GetAutoNavigation());
        std::vector<std::string> expected;
        for (int named : row.arrows)
            expected.push_back(named < 0 ? std::string() : buildtest::S(CString(two->GetButtonAt(named)->GetName())));
        shown.push_back(PaneArrows(button));
        EXPECT_EQ(shown.back(), expected);
    }

    ASSERT_TRUE(Build());
    const buildtest::Row* end = m_owner.End();
    ASSERT_NE(end, nullptr);
    ASSERT_EQ(end->value, CProgressTask::OUTCOME_DONE) << end->text;

#ifdef TQ_NAV_REPLAY
    // Two is the first play; its buttons are numbered in its order from 1.
    // Every arrow of every button names a button of Two, never 0.
    const std::string replay = std::string(TQ_NAV_REPLAY) + " '" + OutputFolder().string() + "' ";
    std::map<int, std::vector<int>> written;
    std::istringstream arrows(Capture(replay + "arrows 2>/dev/null"));
    for (std::string line; std::getline(arrows, line);) {
        int number = 0;
        std::vector<int> to(CDvdMenuButton::DIR_COUNT);
        if (std::sscanf(line.c_str(), "arrows %d up %d down %d left %d right %d", &number, &to[0], &to[1], &to[2],
                        &to[3]) == 5)
            written[number] = to;
    }
    ASSERT_EQ(written.size(), std::size_t(two->GetButtonCount()));
    for (const auto& [number, to] : written)
        for (int named : to)
            EXPECT_TRUE(named >= 1 && named <= two->GetButtonCount()) << "button " << number << " names " << named;
    for (std::size_t r = 0; r < std::size(rows); ++r) {
        const Row& row = rows[r];
        SCOPED_TRACE(row.name);
        const int number = row.index + 1;
        for (int d = 0; d < CDvdMenuButton::DIR_COUNT; ++d) {
            SCOPED_TRACE(kDirections[d]);
            // The button the pane names, by its number; none keeps the
            // highlight on the button itself.
            int expected = number;
            for (int k = 0; k < two->GetButtonCount(); ++k)
                if (!shown[r][std::size_t(d)].empty() &&
                    buildtest::S(CString(two->GetButtonAt(k)->GetName())) == shown[r][std::size_t(d)])
                    expected = k + 1;
            EXPECT_EQ(written[number][std::size_t(d)], expected);
            const std::string said =
                Capture(replay + "select " + std::to_string(number) + " " + kDirections[d] + " 2>/dev/null");
            EXPECT_NE(said.find("highlight " + std::to_string(expected) + "\n"), std::string::npos) << said;
        }
    }
#else
    GTEST_FAIL() << "the navigation replay program was not built (libdvdnav-dev missing)";
#endif
}

TEST_F(MenuPasteDiscTest, CutButtonsJumpToEachOtherAndCopiesToTheOriginalsOnTheBuiltDisc)
{
    CDvdMenu* one = m_project.GetMenuAt(0);
    CDvdMenu* two = m_project.GetMenuAt(1);
    CDvdMenu* three = m_project.GetMenuAt(2);
    CDvdMenuButton* top = one->GetButtonAt(0);
    CDvdMenuButton* side = one->GetButtonAt(1);
    CDvdMenuButton* xb = three->GetButtonAt(0);
    CDvdMenuButton* yb = three->GetButtonAt(1);
    top->SetTarget(side->GetTargetProxy());
    xb->SetTarget(yb->GetTargetProxy());
    m_project.SetFirstPlay(two);

    // Top and Side copied into Two; Xb and Yb cut from Three into Two. No
    // box: nothing was lost.
    ASSERT_NO_FATAL_FAILURE(Show(one));
    Choose({top, side});
    Command(CWndMenuCanvas::ID_COPY);
    ASSERT_NO_FATAL_FAILURE(Show(two));
    Command(CWndMenuCanvas::ID_PASTE);
    ASSERT_NO_FATAL_FAILURE(Show(three));
    Choose({xb, yb});
    Command(CWndMenuCanvas::ID_CUT);
    ASSERT_EQ(three->GetButtonCount(), 1);
    ASSERT_NO_FATAL_FAILURE(Show(two));
    Command(CWndMenuCanvas::ID_PASTE);
    ASSERT_EQ(two->GetButtonCount(), 5);
    EXPECT_EQ(two->GetButtonAt(1)->GetTarget(), side->PeekTargetProxy());
    EXPECT_EQ(two->GetButtonAt(3)->GetTarget(), two->GetButtonAt(4)->PeekTargetProxy());
    EXPECT_NE(two->GetButtonAt(3)->GetTarget(), nullptr);

    const QString file = QString::fromStdString((m_root / "cut.dvd").string());
    ASSERT_TRUE(session::SaveProject(m_project, file));
    CGlobal::Instance().SetCurrentObject(nullptr);
    ASSERT_TRUE(session::ReadProject(m_project, file));
    CGlobal::Instance().NotifyChange(nullptr, ChangeHint::REFRESH, 0);
    editorstest::Pump();
    ASSERT_TRUE(Build());
    const buildtest::Row* end = m_owner.End();
    ASSERT_NE(end, nullptr);
    ASSERT_EQ(end->value, CProgressTask::OUTCOME_DONE) << end->text;

#ifdef TQ_NAV_REPLAY
    // The menus are the video manager's PGCs in project order; Two, the
    // first play, is PGC 2 and its buttons are numbered in its order from 1.
    const std::string replay = std::string(TQ_NAV_REPLAY) + " '" + OutputFolder().string() + "' ";
    const struct {
        const char* name;
        const char* script;
        const char* arrival; // the last line played
    } rows[] = {
        {"copied Top", "select 2 activate", "VMGM title 0 chapter 0 pgc 1 button 2 "},
        {"cut Xb", "select 4 activate", "VMGM title 0 chapter 0 pgc 2 button 5 "},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        const std::string said = Capture(replay + row.script + " 2>/dev/null");
        std::string last;
        std::istringstream lines(said);
        for (std::string line; std::getline(lines, line);)
            if (!line.empty())
                last = line;
        EXPECT_EQ(last.rfind(row.arrival, 0), 0u) << said;
    }
#else
    GTEST_FAIL() << "the navigation replay program was not built (libdvdnav-dev missing)";
#endif
}

} // namespace
