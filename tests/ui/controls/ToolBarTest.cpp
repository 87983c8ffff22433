// The editors' tool bar: command texts from the language module, text
// labels, combo boxes on buttons, right-click and the waiting list.

#include "ControlsTestSupport.h"
#include "platform/kit/CExtCmdManager.h"
#include "platform/lang/CLangModule.h"
#include "platform/win/CWinApp.h"
#include "ui/controls/CCtrlToolBar.h"
#include "ui/controls/CExtComboBox2.h"

#include <QFile>
#include <QIcon>
#include <QImage>
#include <QTemporaryDir>
#include <QToolButton>

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>

namespace {

constexpr UINT kKeyNotify = WM_USER + 60;

struct ToolBarFixture : ::testing::Test {
    QTemporaryDir dir;
    std::unique_ptr<CWinApp> app;
    TestParent parent;

    void SetUp() override
    {
        // A strip of four 16 x 16 cells, one colour each.
        QImage strip(4 * 16, 16, QImage::Format_ARGB32);
        for (int x = 0; x < strip.width(); ++x) {
            for (int y = 0; y < 16; ++y)
                strip.setPixel(x, y, kCellColours[x / 16]);
        }
        ASSERT_TRUE(strip.save(dir.path() + QStringLiteral("/bar.png"), "PNG"));
        QFile res(dir.path() + QStringLiteral("/bar.res"));
        ASSERT_TRUE(res.open(QIODevice::WriteOnly));
        res.write("[strings]\n40001 = Open\\nOpens a file\n40002 = NoNewline\n40004 = Save\\nSaves\n"
                  "[toolbar 500]\nbitmap bar.png\nsize 16 16\nbuttons 40001 0 40002 40003 40004\n");
        res.close();
        ASSERT_TRUE(CLangModule::Get().LoadFile(res.fileName().toStdString()));
        // A profile of the test's own: the command manager lives as long as
        // the process.
        const std::string name = ::testing::UnitTest::GetInstance()->current_test_info()->name();
        app = std::make_unique<CWinApp>(CString(name.c_str()));
        ASSERT_TRUE(parent.Make());
    }
    void TearDown() override
    {
        app.reset();
        const char* source = std::getenv("TQ_SOURCE_DIR");
        const std::string root = source ? source : TQ_TEST_SOURCE_DIR;
        CLangModule::Get().LoadFile(root + "/resources/lang/thornquaileENU.res");
    }
    static CExtCmdItem* Command(UINT id) { return g_CmdManager->CmdGetPtr(CCtrlToolBar::ProfileName(), id); }
    static constexpr QRgb kCellColours[4] = {0xFFC80000, 0xFF00A000, 0xFF0000C8, 0xFF808000};
    // The colour in the middle of the icon a button shows; 0 with none.
    static QRgb IconColour(const CCtrlToolBar& bar, UINT id)
    {
        const QToolButton* button = bar.ButtonWidget(id);
        if (!button || button->icon().isNull())
            return 0;
        return button->icon().pixmap(16, 16).toImage().convertToFormat(QImage::Format_ARGB32).pixel(8, 8);
    }
};

TEST_F(ToolBarFixture, CommandTextsLabelsCombosAndRightClick)
{
    g_CmdManager->ProfileSetup(CCtrlToolBar::ProfileName(), parent.m_hWnd);
    CCtrlToolBar bar;
    CExtComboBox2* combo = bar.AddComboBox(40003, CString(u"Pick"), CBS_DROPDOWNLIST, 120, 200);
    ASSERT_NE(combo, nullptr);
    bar.SetButtonTextMode(40001, 1);
    bar.AddButton(40001);
    bar.AddButton(40002);
    ASSERT_TRUE(bar.Create(500, WS_VISIBLE, &parent, 0xE801, kKeyNotify, 0));
    EXPECT_EQ(bar.GetButtonCount(), 4);
    // The kit asks the bar for its buttons' size: at least 23 x 22 here,
    // the style's own size on a plain kit bar.
    const QToolButton* openButton = bar.ButtonWidget(40001);
    ASSERT_NE(openButton, nullptr);
    EXPECT_EQ(openButton->minimumSize(), QSize(23, 22));
    const CExtToolControlBar& kitBar = bar;
    EXPECT_EQ(kitBar.CalcDefaultButtonSize().cx, 23);
    EXPECT_EQ(kitBar.CalcDefaultButtonSize().cy, 22);
    EXPECT_EQ(CExtToolControlBar().CalcDefaultButtonSize().cx, 0);
    // Each button shows its cell of the strip from the start, though the
    // cells are cut after the buttons are made.
    const UINT ids[] = {40001, 40002, 40003, 40004};
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(IconColour(bar, ids[i]), kCellColours[i]) << ids[i];

    // Two parts: the first one everywhere; with text mode on it is the label
    // and the tip is empty.
    CExtCmdItem* open = Command(40001);
    ASSERT_NE(open, nullptr);
    EXPECT_EQ(open->m_sMenuText, CString(u"Open"));
    EXPECT_EQ(open->m_sTipStatus, CString(u"Open"));
    EXPECT_TRUE(open->m_sTipTool.IsEmpty());
    EXPECT_EQ(bar.GetButtonText(40001), CString(u"Open"));
    EXPECT_EQ(bar.ButtonWidget(40001)->toolButtonStyle(), Qt::ToolButtonTextBesideIcon);
    EXPECT_TRUE(bar.ButtonWidget(40001)->toolTip().isEmpty());
    // No newline: empty texts.
    CExtCmdItem* plain = Command(40002);
    ASSERT_NE(plain, nullptr);
    EXPECT_TRUE(plain->m_sMenuText.IsEmpty());
    EXPECT_TRUE(plain->m_sTipStatus.IsEmpty());
    EXPECT_TRUE(plain->m_sTipTool.IsEmpty());

    // The combo sits on its button; its CBN_SELENDOK reaches the owner.
    ASSERT_NE(combo->m_hWnd, nullptr);
    EXPECT_EQ(combo->GetParent(), &bar);
    parent.log.clear();
    const WPARAM selEndOk = MAKEWPARAM(40003, CBN_SELENDOK);
    bar.SendMessage(WM_COMMAND, selEndOk, reinterpret_cast<LPARAM>(combo->m_hWnd));
    ASSERT_EQ(parent.Count(WM_COMMAND), 1);
    EXPECT_EQ(parent.log.back().wParam, selEndOk);
    // Another control's notification is not passed on that way.
    bar.SendMessage(WM_COMMAND, selEndOk, reinterpret_cast<LPARAM>(parent.m_hWnd));
    EXPECT_EQ(parent.Count(WM_COMMAND), 1);

    // Right-click shows nothing and asks nothing.
    EXPECT_EQ(bar.SendMessage(WM_RBUTTONUP, 0, MAKELPARAM(5, 5)), 0);
    EXPECT_EQ(parent.Count(WM_CONTEXTMENU), 0);
}

TEST_F(ToolBarFixture, BarsWaitForTheProfile)
{
    CCtrlToolBar bar;
    bar.AddButton(40004);
    ASSERT_TRUE(bar.Create(500, WS_VISIBLE, &parent, 0xE802, 0, 1));
    EXPECT_EQ(Command(40004), nullptr);
    g_CmdManager->ProfileSetup(CCtrlToolBar::ProfileName(), parent.m_hWnd);
    EXPECT_EQ(CCtrlToolBar::RegisterCommands(nullptr), 4);
    CExtCmdItem* save = Command(40004);
    ASSERT_NE(save, nullptr);
    EXPECT_EQ(save->m_sMenuText, CString(u"Save"));
    EXPECT_EQ(bar.GetButtonText(40004), CString(u"Save"));
    EXPECT_EQ(IconColour(bar, 40004), kCellColours[3]) << "the icon comes with the profile";
    EXPECT_EQ(CCtrlToolBar::RegisterCommands(nullptr), 0);  // the list is empty now
}

// A bar of static storage (a pane kept for the whole run) still waiting for
// the profile at exit: the waiting list was made after the bar, so it would
// be destroyed first; the bar's destructor must still find it whole. Run in a
// fresh process, where no bar has waited yet.
TEST_F(ToolBarFixture, AStaticBarWaitingAtExitLeavesTheListWhole)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            static CCtrlToolBar bar;
            bar.AddButton(40004);
            CCtrlToolBar::RegisterCommands(&bar);
            std::exit(0);
        },
        ::testing::ExitedWithCode(0), "");
}

// An editor pane (no frame) holding its own bar: it answers for the buttons.
class EditorPane : public CWnd {
public:
    void OnUpdateOpen(CCmdUI* ui) { ui->Enable(FALSE); }
    void OnSave() {}
    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(EditorPane, CWnd)
    ON_UPDATE_COMMAND_UI(40001, OnUpdateOpen)
    ON_COMMAND(40004, OnSave)
END_MESSAGE_MAP()

TEST_F(ToolBarFixture, ButtonsUpdateAgainstTheWindowHoldingTheBar)
{
    EditorPane pane;
    ASSERT_TRUE(pane.CreateEx(0, nullptr, u"pane", WS_CHILD | WS_VISIBLE, RECT{0, 0, 300, 200}, &parent, 1));
    CCtrlToolBar bar;
    ASSERT_TRUE(bar.Create(500, WS_VISIBLE, &pane, 0xE803, 0, 0));
    bar.SendMessage(WM_IDLEUPDATECMDUI, TRUE);
    EXPECT_FALSE(bar.IsButtonEnabled(40001)) << "the pane's update handler";
    EXPECT_FALSE(bar.IsButtonEnabled(40002)) << "no handler anywhere";
    EXPECT_TRUE(bar.IsButtonEnabled(40004)) << "the pane's command handler";
}

}  // namespace
