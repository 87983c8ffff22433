// The menu-style dialog as the chapter-menu command opens it: the template
// picked on its page, the range option and the return target reach the menus.

#include "tests/ui/shell/DropTestSupport.h"

#include "app/CDlgMenuStyle.h"
#include "core/text/CResString.h"
#include "model/tracks/CDvdTrack.h"
#include "ui/shell/FileCommands.h"

#include <filesystem>

namespace {

using droptest::SuiteMedia;

// Checks that choices made in the menu-style dialog reach the chapter menus built from it.
// Registering the dialog in SetUp makes CreateChapterMenus open it; the driver then picks a
// template, the range option and a return target before pressing OK, and the test inspects the new
// menus in the project. A last test opens the dialog directly and measures its layout. The
// background video is made once for the suite, while templates are written for the test that needs
// them.
class MenuStyleTest : public droptest::DropTest {
protected:
    static void SetUpTestSuite() { ASSERT_TRUE(fixtures::RunCommandsTogether({SuiteMedia::VideoCommand(1, "bg.mpg")})); }
    void SetUp() override
    {
        DropTest::SetUp();
        RegisterMenuStyleDialog();
    }
    void TearDown() override
    {
        SetChapterMenuRunner(nullptr);
        DropTest::TearDown();
    }
    /// A chapter-menu template of `buttons` target buttons over a background.
    void WriteTemplate(const std::string& name, int buttons, const std::string& background)
    {
        // The template's ICON section refers to this picture, so it is made first.
        Picture("-size 8x8 xc:white", "icon.png");
        std::string body = "[MENUDEF]\nname=" + name + "\nwidth=720\nheight=540\n[ICON]\nasset=icon.png\n[BKGND]\nasset=" +
                           background + "\n[BUTTONS]\nnum=" + std::to_string(buttons) + "\n";
        // Buttons are numbered from 1 and placed 60 apart with a width of 50: button 1 starts at
        // 60, button 2 at 120, with a gap of 10 between them.
        for (int i = 1; i <= buttons; ++i)
            body += "[BUTTON" + std::to_string(i) + "]\nposx=" + std::to_string(60 * i) + "\nposy=40\nwidth=50\nheight=30\n";
        assettest::WriteText(Media(name), body);
    }
    static void PickTarget(CWndWizMenuTarget& page, CDvdTgtProjObj* target)
    {
        CWndInspCommon_TgtCombo& combo = page.GetTargetCombo();
        // Rebuilds the list first so that it holds the project's present objects; the search below
        // compares pointers.
        combo.Rebuild();
        const auto& targets = combo.GetTargets();
        const auto at = std::find(targets.begin(), targets.end(), static_cast<CObject*>(target));
        ASSERT_NE(at, targets.end());
        // A choice arrives as a command id, the first item's id plus the index in the list: the
        // third target is ID_FIRST_ITEM + 2.
        combo.OnItemCommand(CCtrlComboBtn::ID_FIRST_ITEM + UINT(at - targets.begin()));
    }
};

TEST_F(MenuStyleTest, TheChosenStyleRangeAndReturnTargetReachTheChapterMenus)
{
    // A hard link puts the suite's video in this test's media folder without copying its data.
    std::filesystem::create_hard_link(SuiteMedia::Path("bg.mpg"), Media("bg.mpg"));
    WriteTemplate("one.dms", 1, "bg.mpg");
    WriteTemplate("two.dms", 2, "bg.mpg");
    CDvdTrack* track = project.AddTrack(-1, nullptr);
    track->SetName(u"Film");
    // Marks fall at 0, 5, 10 and 15.
    for (int i = 0; i < 4; ++i)
        track->AddMark(0, 5 * i, nullptr);

    for (const BOOL range : {FALSE, TRUE}) {
        SCOPED_TRACE(range);
        // The second pass adds to the menus of the first, so positions are counted from here.
        const int before = project.GetMenuCount();
        CModalResponder::Get().LoadDriver(CModalResponder::Kind::Dialog, [&](CWnd* dialog) {
            auto& page = static_cast<CDlgMenuStyle*>(dialog)->GetPage();
            EXPECT_EQ(page.GetTemplates().GetMasks(), std::vector<CString>{u"*.dms"});
            for (const char* name : {"one.dms", "two.dms"})
                EXPECT_EQ(page.GetTemplates().AddItem(Token(name), page.GetTemplates().GetItemCount()), 1);
            // Picks the last item, two.dms, which was just added after one.dms.
            page.ChooseTemplate(page.GetTemplates().GetItemCount() - 1);
            auto* option = static_cast<CButton*>(page.GetDlgItem(CWndWizMenu::ID_OPTION));
            option->SetCheck(range ? 1 : 0);
            // SetCheck changes the button without notifying its parent, so the command a real
            // click would send is sent by hand.
            page.SendMessage(WM_COMMAND, CWndWizMenu::ID_OPTION, 0);
            PickTarget(page, menu);
            EXPECT_EQ(page.GetTarget(), menu);
            dialog->SendMessage(WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
        });
        // Four marks, two a page: the picked template, not the first.
        ASSERT_EQ(CreateChapterMenus(track), 2);
        ASSERT_EQ(project.GetMenuCount(), before + 2);
        CDvdMenu* first = project.GetMenuAt(before);
        EXPECT_EQ(first->CountButtonsWithNumber(0), 2);
        EXPECT_EQ(first->GetReturnTarget(), menu);
        // Without the range option the background shows its poster picture:
        // a still menu, which does not loop; with it the menu moves and loops.
        EXPECT_EQ(first->IsStill(), range == FALSE);
        // A moving menu loops by having itself as its target; a still one has no target.
        EXPECT_EQ(first->GetTarget(), range ? first : nullptr);
    }

    // Cancel makes nothing.
    const int before = project.GetMenuCount();
    // Zero menus reported and an unchanged count show that Cancel left no partial result in the
    // project.
    CModalResponder::Get().LoadButton(CModalResponder::Kind::Dialog, IDCANCEL);
    EXPECT_EQ(CreateChapterMenus(track), 0);
    EXPECT_EQ(project.GetMenuCount(), before);
}

TEST_F(MenuStyleTest, TheDialogIsBuiltWholeAtItsSize)
{
    CModalResponder::Get().LoadDriver(CModalResponder::Kind::Dialog, [](CWnd* dialog) {
        CRect window;
        dialog->GetWindowRect(&window);
        // Compares the outer window size, frame and caption included, while the checks on the page
        // and buttons use client coordinates.
        EXPECT_EQ(window.Size(), CSize(CDlgMenuStyle::kWidth, CDlgMenuStyle::kHeight));
        CString caption;
        dialog->GetWindowText(caption);
        EXPECT_EQ(caption, CResString(547));
        CRect page, ok, cancel, client;
        dialog->GetClientRect(&client);
        dialog->GetDlgItem(CDlgMenuStyle::ID_PAGE)->GetWindowRect(&page);
        dialog->GetDlgItem(IDOK)->GetWindowRect(&ok);
        dialog->GetDlgItem(IDCANCEL)->GetWindowRect(&cancel);
        // GetWindowRect gives screen coordinates; the conversion makes these rectangles comparable
        // with the client rectangle.
        dialog->ScreenToClient(&page);
        dialog->ScreenToClient(&ok);
        dialog->ScreenToClient(&cancel);
        // The page fills the dialog within 20-pixel margins; the buttons sit
        // bottom right, 70 x 28, 20 apart.
        EXPECT_EQ(page.TopLeft(), CPoint(20, 20));
        EXPECT_EQ(page.right, client.right - 20);
        EXPECT_EQ(ok.Size(), CSize(70, 28));
        EXPECT_EQ(cancel.Size(), CSize(70, 28));
        EXPECT_EQ(cancel.right, client.right - 20);
        // With a height of 28, Cancel starts at client.bottom - 48. If OK is level with it, the
        // 20-pixel gap puts the page's bottom at client.bottom - 68.
        EXPECT_EQ(cancel.bottom, client.bottom - 20);
        EXPECT_EQ(cancel.left - ok.right, 20);
        EXPECT_EQ(ok.top - page.bottom, 20);
        // The target row: the label and the combo at their sizes, 6 apart.
        auto& body = static_cast<CDlgMenuStyle*>(dialog)->GetPage();
        CRect label, combo;
        // These two stay in screen coordinates, since only widths and the distance between them
        // are compared.
        body.GetDlgItem(CWndWizMenuTarget::ID_TARGET_LABEL)->GetWindowRect(&label);
        body.GetDlgItem(CWndWizMenuTarget::ID_TARGET)->GetWindowRect(&combo);
        EXPECT_EQ(label.Width(), 100);
        EXPECT_EQ(combo.left - label.right, 6);
        EXPECT_EQ(combo.Width(), 120);
        dialog->SendMessage(WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
    });
    // Opened directly and without a parent, so no track or chapter-menu command is involved.
    CDlgMenuStyle dialog(nullptr);
    EXPECT_EQ(dialog.DoModal(), IDCANCEL);
}

}  // namespace
